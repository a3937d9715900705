/*
 * Declares the wrapped subclasses of the standard controls and the table, PYHOST_STDCTRLS_MODULE,
 * that gives each one its script name, framework class and parent record. The same table drives
 * the unit's declaration here and its definition in the source file, so the two cannot list
 * different classes. A parent from this module stands in an earlier row than its children, and the
 * chains leave the module at kCustomControlWrap, kGraphicControlWrap or kWinControlWrap.
 */
#pragma once
// The wrapper module "_StdCtrls": group boxes, labels, edits, memos, combo
// boxes, buttons, check boxes, radio buttons, list boxes, scroll bars and
// static texts, each with its custom ancestor.

#include "vcl/StdCtrls.h"
#include "wrappers/Python_Controls.h"

namespace pyhost {

/// The wrapped subclasses of "_StdCtrls".
namespace Host_StdCtrls {
// The parent in the table decides how far a class's chain reaches. TPyMemo goes through CustomMemo
// and CustomEdit to kWinControlWrap, so it shares the edit's attributes. TPyRadioButton goes
// straight to ButtonControl and so does not pass through CustomCheckBox.
PYHOST_WRAPPED_SUBCLASS(TPyCustomGroupBox, vcl::TCustomGroupBox)
PYHOST_WRAPPED_SUBCLASS(TPyGroupBox, vcl::TGroupBox)
PYHOST_WRAPPED_SUBCLASS(TPyCustomLabel, vcl::TCustomLabel)
PYHOST_WRAPPED_SUBCLASS(TPyLabel, vcl::TLabel)
PYHOST_WRAPPED_SUBCLASS(TPyCustomEdit, vcl::TCustomEdit)
PYHOST_WRAPPED_SUBCLASS(TPyEdit, vcl::TEdit)
PYHOST_WRAPPED_SUBCLASS(TPyCustomMemo, vcl::TCustomMemo)
PYHOST_WRAPPED_SUBCLASS(TPyMemo, vcl::TMemo)
PYHOST_WRAPPED_SUBCLASS(TPyCustomComboBox, vcl::TCustomComboBox)
PYHOST_WRAPPED_SUBCLASS(TPyComboBox, vcl::TComboBox)
PYHOST_WRAPPED_SUBCLASS(TPyButtonControl, vcl::TButtonControl)
PYHOST_WRAPPED_SUBCLASS(TPyButton, vcl::TButton)
PYHOST_WRAPPED_SUBCLASS(TPyCustomCheckBox, vcl::TCustomCheckBox)
PYHOST_WRAPPED_SUBCLASS(TPyCheckBox, vcl::TCheckBox)
PYHOST_WRAPPED_SUBCLASS(TPyRadioButton, vcl::TRadioButton)
PYHOST_WRAPPED_SUBCLASS(TPyCustomListBox, vcl::TCustomListBox)
PYHOST_WRAPPED_SUBCLASS(TPyListBox, vcl::TListBox)
PYHOST_WRAPPED_SUBCLASS(TPyScrollBar, vcl::TScrollBar)
PYHOST_WRAPPED_SUBCLASS(TPyCustomStaticText, vcl::TCustomStaticText)
PYHOST_WRAPPED_SUBCLASS(TPyStaticText, vcl::TStaticText)
} // namespace Host_StdCtrls

/// The classes of "_StdCtrls" in registration order: X, the framework
/// class, and the parent of its attribute chain.
#define PYHOST_STDCTRLS_MODULE(X)                                                                  \
    X(CustomGroupBox, TCustomGroupBox, kCustomControlWrap)                                         \
    X(GroupBox, TGroupBox, kCustomGroupBoxWrap)                                                    \
    X(CustomLabel, TCustomLabel, kGraphicControlWrap)                                              \
    X(Label, TLabel, kCustomLabelWrap)                                                             \
    X(CustomEdit, TCustomEdit, kWinControlWrap)                                                    \
    X(Edit, TEdit, kCustomEditWrap)                                                                \
    X(CustomMemo, TCustomMemo, kCustomEditWrap)                                                    \
    X(Memo, TMemo, kCustomMemoWrap)                                                                \
    X(CustomComboBox, TCustomComboBox, kWinControlWrap)                                            \
    X(ComboBox, TComboBox, kCustomComboBoxWrap)                                                    \
    X(ButtonControl, TButtonControl, kWinControlWrap)                                              \
    X(Button, TButton, kButtonControlWrap)                                                         \
    X(CustomCheckBox, TCustomCheckBox, kButtonControlWrap)                                         \
    X(CheckBox, TCheckBox, kCustomCheckBoxWrap)                                                    \
    X(RadioButton, TRadioButton, kButtonControlWrap)                                               \
    X(CustomListBox, TCustomListBox, kWinControlWrap)                                              \
    X(ListBox, TListBox, kCustomListBoxWrap)                                                       \
    X(ScrollBar, TScrollBar, kWinControlWrap)                                                      \
    X(CustomStaticText, TCustomStaticText, kWinControlWrap)                                        \
    X(StaticText, TStaticText, kCustomStaticTextWrap)

// A row added to the table needs a subclass declaration above, and in the source file a subclass
// definition and a creators constant named after the row. The group box record declared for this
// unit also serves "_ExtCtrls", whose CustomRadioGroup row names kCustomGroupBoxWrap as its
// parent.
PYHOST_DECLARE_WRAPPER_UNIT(Python_StdCtrls, TModule_StdCtrls, PYHOST_STDCTRLS_MODULE)

} // namespace pyhost
