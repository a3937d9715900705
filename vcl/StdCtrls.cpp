// The class-info records and published properties of unit "StdCtrls".
// Rows every control publishes the same way are written once and shared;
// each class's table lists its rows in its published order.
#include "vcl/StdCtrls.h"

#include "vcl/Menus.h"
#include "vcl/TypInfo.h"

namespace vcl {

namespace {

// A name's index is the ordinal it stands for: alNone is 0 and alClient is 5. Inserting or moving
// a name changes the meaning of those after it, so the array has to stay in step with its
// enumeration. The same goes for the other name arrays below.
constexpr const char* kAlignNames[] = {"alNone", "alTop",   "alBottom",
                                       "alLeft", "alRight", "alClient"};
constexpr const char* kDragModeNames[] = {"dmManual", "dmAutomatic"};
// taCenter comes last, at 2, and not between the two sides. Ordinal 1 therefore reads as
// taRightJustify here, while in kLayoutNames ordinal 1 is tlCenter. Labels, memos and static texts
// use this array.
constexpr const char* kAlignmentNames[] = {"taLeftJustify", "taRightJustify", "taCenter"};
// The first two entries of kAlignmentNames with the same ordinals, for the check box and the radio
// button. Their Alignment has the type TLeftRight, which has no centred value.
constexpr const char* kLeftRightNames[] = {"taLeftJustify", "taRightJustify"};
constexpr const char* kLayoutNames[] = {"tlTop", "tlCenter", "tlBottom"};
constexpr const char* kCharCaseNames[] = {"ecNormal", "ecUpperCase", "ecLowerCase"};
// ssHorizontal is 1, ssVertical is 2 and ssBoth is 3, so the last index is also the bitwise OR of
// the two before it.
constexpr const char* kScrollStyleNames[] = {"ssNone", "ssHorizontal", "ssVertical", "ssBoth"};
// The owner-drawn styles sit at 3 and 4, after three others. In kListStyleNames the fixed and
// variable owner-drawn styles sit at 1 and 2, so a style ordinal cannot be carried over from a
// combo box to a list box.
constexpr const char* kComboStyleNames[] = {"csDropDown", "csSimple", "csDropDownList",
                                            "csOwnerDrawFixed", "csOwnerDrawVariable"};
constexpr const char* kListStyleNames[] = {"lbStandard", "lbOwnerDrawFixed", "lbOwnerDrawVariable"};
// cbGrayed, at 2, is the value a Boolean cannot express: the check box's State row can report it,
// its Checked row cannot.
constexpr const char* kCheckStateNames[] = {"cbUnchecked", "cbChecked", "cbGrayed"};
// Used by the edit, memo and list box rows. Static text has its own array, because its border type
// has a third value, sbsSunken, with no counterpart here.
constexpr const char* kBorderStyleNames[] = {"bsNone", "bsSingle"};
constexpr const char* kStaticBorderNames[] = {"sbsNone", "sbsSingle", "sbsSunken"};
constexpr const char* kScrollBarKindNames[] = {"sbHorizontal", "sbVertical"};
// Thirteen names, from imDisable at 0 to imHanguel at 12. The edit, combo box and list box rows
// share the array, so a change here reaches all three families.
constexpr const char* kImeModeNames[] = {
    "imDisable", "imClose", "imOpen",       "imDontCare",  "imSAlpha",   "imAlpha",  "imHira",
    "imSKata",   "imKata",  "imChineseOff", "imChineseOn", "imSHanguel", "imHanguel"};

// ---- Rows shared by the controls ----

constexpr TPropInfo rAlign =
    Prop<&TControl::Align, &TControl::SetAlign>("Align", tkEnumeration, "TAlign")
        .WithNames(kAlignNames);
// The two template arguments are the getter and the setter. Rows are constexpr and tables copy
// them by value at compile time, so no start-up order has to be kept between them, but a row must
// be declared above the tables that use it. Six controls list this one; edits and combo boxes
// publish Text instead.
constexpr TPropInfo rCaption =
    Prop<&TControl::Caption, &TControl::SetCaption>("Caption", tkLString, "TCaption");
// A colour is published as a plain integer, so the row needs neither names nor a class. The tables
// that list it also list rParentColor; the button and the scroll bar list neither.
constexpr TPropInfo rColor =
    Prop<&TControl::Color, &TControl::SetColor>("Color", tkInteger, "TColor");
// The accessors belong to TWinControl, so a control without a window, such as the label, cannot
// use this row. A Boolean is tkEnumeration as well, but its rows attach no name array.
constexpr TPropInfo rCtl3D =
    Prop<&TWinControl::Ctl3D, &TWinControl::SetCtl3D>("Ctl3D", tkEnumeration, "Boolean");
// The AsField mark is part of the shared row, so each table that copies the row gets the mark too.
// A control that needed DragCursor without it would need a row of its own.
constexpr TPropInfo rDragCursor =
    Prop<&TControl::DragCursor, &TControl::SetDragCursor>("DragCursor", tkInteger, "TCursor")
        .AsField();
constexpr TPropInfo rDragMode =
    Prop<&TControl::DragMode, &TControl::SetDragMode>("DragMode", tkEnumeration, "TDragMode")
        .WithNames(kDragModeNames);
constexpr TPropInfo rEnabled =
    Prop<&TControl::Enabled, &TControl::SetEnabled>("Enabled", tkEnumeration, "Boolean");
// WithClass records the class of the object the property holds. The row is constexpr, so
// `TFont::StaticClass()` has to be usable in a constant expression; a version that did work at run
// time would not compile here.
constexpr TPropInfo rFont = Prop<&TControl::Font, &TControl::SetFont>("Font", tkClass, "TFont")
                                .WithClass(TFont::StaticClass());
constexpr TPropInfo rParentColor = Prop<&TControl::ParentColor, &TControl::SetParentColor>(
    "ParentColor", tkEnumeration, "Boolean");
// Goes with rCtl3D: the eight tables that list one list the other. Keep the pair together when
// adding a control.
constexpr TPropInfo rParentCtl3D = Prop<&TWinControl::ParentCtl3D, &TWinControl::SetParentCtl3D>(
    "ParentCtl3D", tkEnumeration, "Boolean");
constexpr TPropInfo rParentFont =
    Prop<&TControl::ParentFont, &TControl::SetParentFont>("ParentFont", tkEnumeration, "Boolean");
// Goes with rShowHint in the eleven tables of the final controls, from the group box to the static
// text.
constexpr TPropInfo rParentShowHint = Prop<&TControl::ParentShowHint, &TControl::SetParentShowHint>(
    "ParentShowHint", tkEnumeration, "Boolean");
// `StaticClass()` needs the complete TPopupMenu type, so a forward declaration is not enough for
// this row.
constexpr TPropInfo rPopupMenu =
    Prop<&TControl::PopupMenu, &TControl::SetPopupMenu>("PopupMenu", tkClass, "TPopupMenu")
        .WithClass(TPopupMenu::StaticClass());
constexpr TPropInfo rShowHint =
    Prop<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint", tkEnumeration, "Boolean");
// A TWinControl member, missing from the label's table alone among the final controls.
constexpr TPropInfo rTabOrder =
    Prop<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder", tkInteger, "TTabOrder");
// Appears in the tables of the custom edit, combo box, check box and list box, and again in those
// of their descendants. A TEdit thus meets it twice along its class chain, both times with the
// same accessors.
constexpr TPropInfo rTabStop =
    Prop<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop", tkEnumeration, "Boolean");
constexpr TPropInfo rVisible =
    Prop<&TControl::Visible, &TControl::SetVisible>("Visible", tkEnumeration, "Boolean");

// Event rows name one member twice, once for reading and once for writing, where the rows above
// name a getter and a separate Set method. The scroll bar is the one final control that does not
// list this event.
constexpr TPropInfo eOnClick =
    Prop<&TControl::OnClick, &TControl::OnClick>("OnClick", tkMethod, "TNotifyEvent");
// Left out by the button, the check box and the scroll bar. The radio button does list it, so the
// check box and radio button tables differ here despite their likeness.
constexpr TPropInfo eOnDblClick =
    Prop<&TControl::OnDblClick, &TControl::OnDblClick>("OnDblClick", tkMethod, "TNotifyEvent");
constexpr TPropInfo eOnDragDrop =
    Prop<&TControl::OnDragDrop, &TControl::OnDragDrop>("OnDragDrop", tkMethod, "TDragDropEvent");
constexpr TPropInfo eOnDragOver =
    Prop<&TControl::OnDragOver, &TControl::OnDragOver>("OnDragOver", tkMethod, "TDragOverEvent");
constexpr TPropInfo eOnEndDrag =
    Prop<&TControl::OnEndDrag, &TControl::OnEndDrag>("OnEndDrag", tkMethod, "TEndDragEvent");
// Focus events belong to TWinControl, which rules out the label. The static text is a window and
// could list them, but its table does not.
constexpr TPropInfo eOnEnter =
    Prop<&TWinControl::OnEnter, &TWinControl::OnEnter>("OnEnter", tkMethod, "TNotifyEvent");
constexpr TPropInfo eOnExit =
    Prop<&TWinControl::OnExit, &TWinControl::OnExit>("OnExit", tkMethod, "TNotifyEvent");
// The three key rows go together: a table lists them all or none. The group box lists the focus
// events but no key events. Key down and key up share the type TKeyEvent, while the key press
// event has its own type and so its own handler signature.
constexpr TPropInfo eOnKeyDown =
    Prop<&TWinControl::OnKeyDown, &TWinControl::OnKeyDown>("OnKeyDown", tkMethod, "TKeyEvent");
constexpr TPropInfo eOnKeyPress = Prop<&TWinControl::OnKeyPress, &TWinControl::OnKeyPress>(
    "OnKeyPress", tkMethod, "TKeyPressEvent");
constexpr TPropInfo eOnKeyUp =
    Prop<&TWinControl::OnKeyUp, &TWinControl::OnKeyUp>("OnKeyUp", tkMethod, "TKeyEvent");
// The three mouse rows also go together, and the combo box and scroll bar tables leave them out.
// Pressing and releasing share TMouseEvent; moving has a separate type.
constexpr TPropInfo eOnMouseDown =
    Prop<&TControl::OnMouseDown, &TControl::OnMouseDown>("OnMouseDown", tkMethod, "TMouseEvent");
constexpr TPropInfo eOnMouseMove = Prop<&TControl::OnMouseMove, &TControl::OnMouseMove>(
    "OnMouseMove", tkMethod, "TMouseMoveEvent");
constexpr TPropInfo eOnMouseUp =
    Prop<&TControl::OnMouseUp, &TControl::OnMouseUp>("OnMouseUp", tkMethod, "TMouseEvent");
// Event rows stand in alphabetical order of their names, so this one closes the table of each
// final control. An added event belongs at its place in that order, not at the end.
constexpr TPropInfo eOnStartDrag = Prop<&TControl::OnStartDrag, &TControl::OnStartDrag>(
    "OnStartDrag", tkMethod, "TStartDragEvent");

// Edits and memos.
constexpr TPropInfo rEditBorderStyle =
    Prop<&TCustomEdit::BorderStyle, &TCustomEdit::SetBorderStyle>("BorderStyle", tkEnumeration,
                                                                  "TBorderStyle")
        .WithNames(kBorderStyleNames);
constexpr TPropInfo rEditHideSelection =
    Prop<&TCustomEdit::HideSelection, &TCustomEdit::SetHideSelection>("HideSelection",
                                                                      tkEnumeration, "Boolean");
// The chained calls have to sit in the initialiser, because a constexpr row cannot be changed
// afterwards.
constexpr TPropInfo rEditImeMode =
    Prop<&TCustomEdit::ImeMode, &TCustomEdit::SetImeMode>("ImeMode", tkEnumeration, "TImeMode")
        .WithNames(kImeModeNames)
        .AsField();
constexpr TPropInfo rEditImeName =
    Prop<&TCustomEdit::ImeName, &TCustomEdit::SetImeName>("ImeName", tkLString, "TImeName")
        .AsField();
// Shared by edits and memos. The combo box has a MaxLength of its own, written directly in its
// table because it is used there once.
constexpr TPropInfo rEditMaxLength =
    Prop<&TCustomEdit::MaxLength, &TCustomEdit::SetMaxLength>("MaxLength", tkInteger, "Integer");
constexpr TPropInfo rEditOEMConvert = Prop<&TCustomEdit::OEMConvert, &TCustomEdit::SetOEMConvert>(
    "OEMConvert", tkEnumeration, "Boolean");
constexpr TPropInfo rEditReadOnly =
    Prop<&TCustomEdit::ReadOnly, &TCustomEdit::SetReadOnly>("ReadOnly", tkEnumeration, "Boolean");
// Has the type TCaption like rCaption, but goes through the accessors of TCustomEdit and carries
// another name. The custom edit and edit tables list it. The memo's table does not, though TMemo
// still descends from the class that publishes it.
constexpr TPropInfo rEditText =
    Prop<&TCustomEdit::Text, &TCustomEdit::SetText>("Text", tkLString, "TCaption");
// The combo box and the scroll bar also publish an OnChange of type TNotifyEvent, but through
// their own members. This row serves the TCustomEdit family and cannot stand in for theirs.
constexpr TPropInfo eEditOnChange =
    Prop<&TCustomEdit::OnChange, &TCustomEdit::OnChange>("OnChange", tkMethod, "TNotifyEvent");

// Combo boxes and list boxes.
constexpr TPropInfo rComboItems =
    Prop<&TCustomComboBox::Items, &TCustomComboBox::SetItems>("Items", tkClass, "TStrings")
        .WithClass(TStrings::StaticClass());
// Reads like rEditImeMode but is bound to TCustomComboBox, which does not descend from
// TCustomEdit. A row has the type TPropInfo whichever class it reads, so the array type does not
// show that a row comes from the wrong family; check the accessors' class when moving rows between
// tables.
constexpr TPropInfo rComboImeMode = Prop<&TCustomComboBox::ImeMode, &TCustomComboBox::SetImeMode>(
                                        "ImeMode", tkEnumeration, "TImeMode")
                                        .WithNames(kImeModeNames)
                                        .AsField();
constexpr TPropInfo rComboImeName =
    Prop<&TCustomComboBox::ImeName, &TCustomComboBox::SetImeName>("ImeName", tkLString, "TImeName")
        .AsField();
// A named row because two tables need it, kCustomListBoxProps and kListBoxProps. The same reason
// applies to rComboItems and rMemoLines.
constexpr TPropInfo rListItems =
    Prop<&TCustomListBox::Items, &TCustomListBox::SetItems>("Items", tkClass, "TStrings")
        .WithClass(TStrings::StaticClass());
constexpr TPropInfo rListImeMode = Prop<&TCustomListBox::ImeMode, &TCustomListBox::SetImeMode>(
                                       "ImeMode", tkEnumeration, "TImeMode")
                                       .WithNames(kImeModeNames)
                                       .AsField();
// The third IME name row, bound to TCustomListBox. The three differ in their accessors alone, so a
// change to type or marks should be made in all of them.
constexpr TPropInfo rListImeName =
    Prop<&TCustomListBox::ImeName, &TCustomListBox::SetImeName>("ImeName", tkLString, "TImeName")
        .AsField();

// The mouse and drag events of a control without keys, in published order.
#define STD_MOUSE_EVENTS                                                                           \
    eOnClick, eOnDblClick, eOnDragDrop, eOnDragOver, eOnEndDrag, eOnMouseDown, eOnMouseMove,       \
        eOnMouseUp, eOnStartDrag

// ---- Tables ----

constexpr TPropInfo kGroupBoxProps[] = {
    rAlign,       rCaption,     rColor,       rCtl3D,       rDragCursor, rDragMode,
    rEnabled,     rFont,        rParentColor, rParentCtl3D, rParentFont, rParentShowHint,
    rPopupMenu,   rShowHint,    rTabOrder,    rTabStop,     rVisible,    eOnClick,
    eOnDblClick,  eOnDragDrop,  eOnDragOver,  eOnEndDrag,   eOnEnter,    eOnExit,
    eOnMouseDown, eOnMouseMove, eOnMouseUp,   eOnStartDrag,
};

// With a single template argument the row has a getter and no setter, so the canvas can be read
// but not replaced. kLabelProps does not repeat the row, which leaves TLabel to get it from its
// parent's table.
constexpr TPropInfo kCustomLabelProps[] = {
    Prop<&TGraphicControl::Canvas>("Canvas", tkClass, "TCanvas").WithClass(TCanvas::StaticClass()),
};

// The label has no window, so rows for tab order, focus and keys are absent. STD_MOUSE_EVENTS
// expands to nine rows, eOnClick to eOnStartDrag, and leaves the comma after them to the table.
// AutoSize and ShowAccelChar declare 1, that is true, as their default; Transparent and WordWrap
// declare none. Layout stands after Transparent, out of alphabetical order, so do not sort this
// table.
constexpr TPropInfo kLabelProps[] = {
    rAlign,
    Prop<&TCustomLabel::Alignment, &TCustomLabel::SetAlignment>("Alignment", tkEnumeration,
                                                                "TAlignment")
        .WithNames(kAlignmentNames),
    Prop<&TCustomLabel::AutoSize, &TCustomLabel::SetAutoSize>("AutoSize", tkEnumeration, "Boolean")
        .WithDefault(1),
    rCaption,
    rColor,
    rDragCursor,
    rDragMode,
    rEnabled,
    Prop<&TCustomLabel::FocusControl, &TCustomLabel::SetFocusControl>("FocusControl", tkClass,
                                                                      "TWinControl")
        .WithClass(TWinControl::StaticClass()),
    rFont,
    rParentColor,
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    Prop<&TCustomLabel::ShowAccelChar, &TCustomLabel::SetShowAccelChar>("ShowAccelChar",
                                                                        tkEnumeration, "Boolean")
        .WithDefault(1),
    rShowHint,
    Prop<&TCustomLabel::Transparent, &TCustomLabel::SetTransparent>("Transparent", tkEnumeration,
                                                                    "Boolean"),
    Prop<&TCustomLabel::Layout, &TCustomLabel::SetLayout>("Layout", tkEnumeration, "TTextLayout")
        .WithNames(kLayoutNames),
    rVisible,
    Prop<&TCustomLabel::WordWrap, &TCustomLabel::SetWordWrap>("WordWrap", tkEnumeration, "Boolean"),
    STD_MOUSE_EVENTS,
};

// Mostly state of a running edit: whether the text was modified and what is selected. kEditProps
// and kMemoProps leave out these first four rows, so they are published at this level. SelText is
// typed "string" where Text is "TCaption", though both are tkLString.
constexpr TPropInfo kCustomEditProps[] = {
    Prop<&TCustomEdit::Modified, &TCustomEdit::SetModified>("Modified", tkEnumeration, "Boolean"),
    Prop<&TCustomEdit::SelLength, &TCustomEdit::SetSelLength>("SelLength", tkInteger, "Integer"),
    Prop<&TCustomEdit::SelStart, &TCustomEdit::SetSelStart>("SelStart", tkInteger, "Integer"),
    Prop<&TCustomEdit::SelText, &TCustomEdit::SetSelText>("SelText", tkLString, "string"),
    rEditText,
    rTabStop,
};

// Rows written in place are those the memo does not share: AutoSelect, AutoSize, CharCase and
// PasswordChar. The rest are shared rows. PasswordChar is tkChar and its default is the character
// with code 0, not the digit '0'. AutoSelect carries both a default and the AsField mark, while
// AutoSize next to it carries the default alone.
constexpr TPropInfo kEditProps[] = {
    Prop<&TCustomEdit::AutoSelect, &TCustomEdit::SetAutoSelect>("AutoSelect", tkEnumeration,
                                                                "Boolean")
        .WithDefault(1)
        .AsField(),
    Prop<&TCustomEdit::AutoSize, &TCustomEdit::SetAutoSize>("AutoSize", tkEnumeration, "Boolean")
        .WithDefault(1),
    rEditBorderStyle,
    Prop<&TCustomEdit::CharCase, &TCustomEdit::SetCharCase>("CharCase", tkEnumeration,
                                                            "TEditCharCase")
        .WithNames(kCharCaseNames),
    rColor,
    rCtl3D,
    rDragCursor,
    rDragMode,
    rEnabled,
    rFont,
    rEditHideSelection,
    rEditImeMode,
    rEditImeName,
    rEditMaxLength,
    rEditOEMConvert,
    rParentColor,
    rParentCtl3D,
    rParentFont,
    rParentShowHint,
    Prop<&TCustomEdit::PasswordChar, &TCustomEdit::SetPasswordChar>("PasswordChar", tkChar, "Char")
        .WithDefault(0),
    rPopupMenu,
    rEditReadOnly,
    rShowHint,
    rTabOrder,
    rTabStop,
    rEditText,
    rVisible,
    eEditOnChange,
    eOnClick,
    eOnDblClick,
    eOnDragDrop,
    eOnDragOver,
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    eOnMouseDown,
    eOnMouseMove,
    eOnMouseUp,
    eOnStartDrag,
};

// Stands here and not with the shared rows above because just the next two tables use it. It has
// to stay ahead of both.
constexpr TPropInfo rMemoLines =
    Prop<&TCustomMemo::Lines, &TCustomMemo::SetLines>("Lines", tkClass, "TStrings")
        .WithClass(TStrings::StaticClass());

// Adds one row to what TCustomEdit publishes; the parent named in the class definition at the end
// supplies the rest.
constexpr TPropInfo kCustomMemoProps[] = {rMemoLines};

// Compared with the edit it drops AutoSelect, AutoSize, CharCase, PasswordChar and Text, and gains
// Align, Alignment, Lines, scroll bars, the two Want rows and WordWrap. WantReturns and WordWrap
// default to 1, while WantTabs declares no default. The label also publishes a WordWrap, but
// without a default, so the two rows cannot be merged into one shared row as they stand.
constexpr TPropInfo kMemoProps[] = {
    rAlign,
    Prop<&TCustomMemo::Alignment, &TCustomMemo::SetAlignment>("Alignment", tkEnumeration,
                                                              "TAlignment")
        .WithNames(kAlignmentNames),
    rEditBorderStyle,
    rColor,
    rCtl3D,
    rDragCursor,
    rDragMode,
    rEnabled,
    rFont,
    rEditHideSelection,
    rEditImeMode,
    rEditImeName,
    rMemoLines,
    rEditMaxLength,
    rEditOEMConvert,
    rParentColor,
    rParentCtl3D,
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    rEditReadOnly,
    Prop<&TCustomMemo::ScrollBars, &TCustomMemo::SetScrollBars>("ScrollBars", tkEnumeration,
                                                                "TScrollStyle")
        .WithNames(kScrollStyleNames),
    rShowHint,
    rTabOrder,
    rTabStop,
    rVisible,
    Prop<&TCustomMemo::WantReturns, &TCustomMemo::SetWantReturns>("WantReturns", tkEnumeration,
                                                                  "Boolean")
        .WithDefault(1)
        .AsField(),
    Prop<&TCustomMemo::WantTabs, &TCustomMemo::SetWantTabs>("WantTabs", tkEnumeration, "Boolean")
        .AsField(),
    Prop<&TCustomMemo::WordWrap, &TCustomMemo::SetWordWrap>("WordWrap", tkEnumeration, "Boolean")
        .WithDefault(1),
    eEditOnChange,
    eOnClick,
    eOnDblClick,
    eOnDragDrop,
    eOnDragOver,
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    eOnMouseDown,
    eOnMouseMove,
    eOnMouseUp,
    eOnStartDrag,
};

// Canvas has no setter and is read-only. DroppedDown, ItemIndex and the selection rows are not
// repeated in kComboBoxProps, so they are published at this level, while Items and TabStop appear
// in both tables. The selection rows look like those of the edit but need accessors of
// TCustomComboBox.
constexpr TPropInfo kCustomComboBoxProps[] = {
    Prop<&TCustomComboBox::Canvas>("Canvas", tkClass, "TCanvas").WithClass(TCanvas::StaticClass()),
    Prop<&TCustomComboBox::DroppedDown, &TCustomComboBox::SetDroppedDown>("DroppedDown",
                                                                          tkEnumeration, "Boolean"),
    rComboItems,
    Prop<&TCustomComboBox::ItemIndex, &TCustomComboBox::SetItemIndex>("ItemIndex", tkInteger,
                                                                      "Integer"),
    Prop<&TCustomComboBox::SelLength, &TCustomComboBox::SetSelLength>("SelLength", tkInteger,
                                                                      "Integer"),
    Prop<&TCustomComboBox::SelStart, &TCustomComboBox::SetSelStart>("SelStart", tkInteger,
                                                                    "Integer"),
    Prop<&TCustomComboBox::SelText, &TCustomComboBox::SetSelText>("SelText", tkLString, "string"),
    rTabStop,
};

// Order matters in two places: Style comes first, ahead of the alphabetical run, and DragMode
// precedes DragCursor, the reverse of the other tables. DropDownCount defaults to 8 and is the one
// row written here that is marked AsField. The table has OnDrawItem and OnMeasureItem, which go
// with the owner-drawn styles, and no mouse button or mouse move events.
constexpr TPropInfo kComboBoxProps[] = {
    Prop<&TCustomComboBox::Style, &TCustomComboBox::SetStyle>("Style", tkEnumeration,
                                                              "TComboBoxStyle")
        .WithNames(kComboStyleNames),
    rColor,
    rCtl3D,
    rDragMode,
    rDragCursor,
    Prop<&TCustomComboBox::DropDownCount, &TCustomComboBox::SetDropDownCount>("DropDownCount",
                                                                              tkInteger, "Integer")
        .WithDefault(8)
        .AsField(),
    rEnabled,
    rFont,
    rComboImeMode,
    rComboImeName,
    Prop<&TCustomComboBox::ItemHeight, &TCustomComboBox::SetItemHeight>("ItemHeight", tkInteger,
                                                                        "Integer"),
    rComboItems,
    Prop<&TCustomComboBox::MaxLength, &TCustomComboBox::SetMaxLength>("MaxLength", tkInteger,
                                                                      "Integer"),
    rParentColor,
    rParentCtl3D,
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    rShowHint,
    Prop<&TCustomComboBox::Sorted, &TCustomComboBox::SetSorted>("Sorted", tkEnumeration, "Boolean"),
    rTabOrder,
    rTabStop,
    Prop<&TCustomComboBox::Text, &TCustomComboBox::SetText>("Text", tkLString, "TCaption"),
    rVisible,
    Prop<&TCustomComboBox::OnChange, &TCustomComboBox::OnChange>("OnChange", tkMethod,
                                                                 "TNotifyEvent"),
    eOnClick,
    eOnDblClick,
    eOnDragDrop,
    eOnDragOver,
    Prop<&TCustomComboBox::OnDrawItem, &TCustomComboBox::OnDrawItem>("OnDrawItem", tkMethod,
                                                                     "TDrawItemEvent"),
    Prop<&TCustomComboBox::OnDropDown, &TCustomComboBox::OnDropDown>("OnDropDown", tkMethod,
                                                                     "TNotifyEvent"),
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    Prop<&TCustomComboBox::OnMeasureItem, &TCustomComboBox::OnMeasureItem>(
        "OnMeasureItem", tkMethod, "TMeasureItemEvent"),
    eOnStartDrag,
};

// Has Font and ParentFont but no colour or Ctl3D rows, and no double-click event. Cancel is marked
// AsField and Default is not, although both are plain Booleans, so do not treat the two as one
// pattern. ModalResult is an integer with its own type name and defaults to 0.
constexpr TPropInfo kButtonProps[] = {
    Prop<&TButton::Cancel, &TButton::SetCancel>("Cancel", tkEnumeration, "Boolean").AsField(),
    rCaption,
    Prop<&TButton::Default, &TButton::SetDefault>("Default", tkEnumeration, "Boolean"),
    rDragCursor,
    rDragMode,
    rEnabled,
    rFont,
    Prop<&TButton::ModalResult, &TButton::SetModalResult>("ModalResult", tkInteger, "TModalResult")
        .WithDefault(0)
        .AsField(),
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    rShowHint,
    rTabOrder,
    rTabStop,
    rVisible,
    eOnClick,
    eOnDragDrop,
    eOnDragOver,
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    eOnMouseDown,
    eOnMouseMove,
    eOnMouseUp,
    eOnStartDrag,
};

// Everything else about the check box is left to kCheckBoxProps, so a class derived straight from
// TCustomCheckBox publishes just TabStop beyond what its ancestors publish.
constexpr TPropInfo kCustomCheckBoxProps[] = {rTabStop};

// Checked and State are two rows with separate accessors, one a Boolean and one with three values.
// AllowGrayed sits beside them and is marked AsField, unlike those two. The events leave out
// OnDblClick. Alignment takes its names from kLeftRightNames, so ordinal 0 is taLeftJustify and 1
// is taRightJustify.
constexpr TPropInfo kCheckBoxProps[] = {
    Prop<&TCustomCheckBox::Alignment, &TCustomCheckBox::SetAlignment>("Alignment", tkEnumeration,
                                                                      "TLeftRight")
        .WithNames(kLeftRightNames),
    Prop<&TCustomCheckBox::AllowGrayed, &TCustomCheckBox::SetAllowGrayed>("AllowGrayed",
                                                                          tkEnumeration, "Boolean")
        .AsField(),
    rCaption,
    Prop<&TCustomCheckBox::Checked, &TCustomCheckBox::SetChecked>("Checked", tkEnumeration,
                                                                  "Boolean"),
    rColor,
    rCtl3D,
    rDragCursor,
    rDragMode,
    rEnabled,
    rFont,
    rParentColor,
    rParentCtl3D,
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    rShowHint,
    Prop<&TCustomCheckBox::State, &TCustomCheckBox::SetState>("State", tkEnumeration,
                                                              "TCheckBoxState")
        .WithNames(kCheckStateNames),
    rTabOrder,
    rTabStop,
    rVisible,
    eOnClick,
    eOnDragDrop,
    eOnDragOver,
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    eOnMouseDown,
    eOnMouseMove,
    eOnMouseUp,
    eOnStartDrag,
};

// The radio button descends from TButtonControl and not from the check box, so Alignment and
// Checked are written again with its own accessors. It has no State or AllowGrayed, and it does
// publish OnDblClick. A change meant for both controls has to be made in both tables.
constexpr TPropInfo kRadioButtonProps[] = {
    Prop<&TRadioButton::Alignment, &TRadioButton::SetAlignment>("Alignment", tkEnumeration,
                                                                "TLeftRight")
        .WithNames(kLeftRightNames),
    rCaption,
    Prop<&TRadioButton::Checked, &TRadioButton::SetChecked>("Checked", tkEnumeration, "Boolean"),
    rColor,
    rCtl3D,
    rDragCursor,
    rDragMode,
    rEnabled,
    rFont,
    rParentColor,
    rParentCtl3D,
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    rShowHint,
    rTabOrder,
    rTabStop,
    rVisible,
    eOnClick,
    eOnDblClick,
    eOnDragDrop,
    eOnDragOver,
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    eOnMouseDown,
    eOnMouseMove,
    eOnMouseUp,
    eOnStartDrag,
};

// Canvas and SelCount have a getter alone: the number of selected items can be read but not set.
// ItemIndex and TopIndex are writable. These four are not repeated in kListBoxProps, whereas Items
// and TabStop are.
constexpr TPropInfo kCustomListBoxProps[] = {
    Prop<&TCustomListBox::Canvas>("Canvas", tkClass, "TCanvas").WithClass(TCanvas::StaticClass()),
    rListItems,
    Prop<&TCustomListBox::ItemIndex, &TCustomListBox::SetItemIndex>("ItemIndex", tkInteger,
                                                                    "Integer"),
    Prop<&TCustomListBox::SelCount>("SelCount", tkInteger, "Integer"),
    Prop<&TCustomListBox::TopIndex, &TCustomListBox::SetTopIndex>("TopIndex", tkInteger, "Integer"),
    rTabStop,
};

// BorderStyle uses the same names as the edit's row but has accessors of TCustomListBox, so it is
// written out here. Columns defaults to 0 and ExtendedSelect to 1, while MultiSelect,
// IntegralHeight and Sorted declare no default. OnDrawItem falls between the drag events and
// OnMeasureItem between the key and mouse events, which keeps the events alphabetical.
constexpr TPropInfo kListBoxProps[] = {
    rAlign,
    Prop<&TCustomListBox::BorderStyle, &TCustomListBox::SetBorderStyle>(
        "BorderStyle", tkEnumeration, "TBorderStyle")
        .WithNames(kBorderStyleNames),
    rColor,
    Prop<&TCustomListBox::Columns, &TCustomListBox::SetColumns>("Columns", tkInteger, "Integer")
        .WithDefault(0),
    rCtl3D,
    rDragCursor,
    rDragMode,
    rEnabled,
    Prop<&TCustomListBox::ExtendedSelect, &TCustomListBox::SetExtendedSelect>(
        "ExtendedSelect", tkEnumeration, "Boolean")
        .WithDefault(1),
    rFont,
    rListImeMode,
    rListImeName,
    Prop<&TCustomListBox::IntegralHeight, &TCustomListBox::SetIntegralHeight>(
        "IntegralHeight", tkEnumeration, "Boolean"),
    Prop<&TCustomListBox::ItemHeight, &TCustomListBox::SetItemHeight>("ItemHeight", tkInteger,
                                                                      "Integer"),
    rListItems,
    Prop<&TCustomListBox::MultiSelect, &TCustomListBox::SetMultiSelect>("MultiSelect",
                                                                        tkEnumeration, "Boolean"),
    rParentColor,
    rParentCtl3D,
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    rShowHint,
    Prop<&TCustomListBox::Sorted, &TCustomListBox::SetSorted>("Sorted", tkEnumeration, "Boolean"),
    Prop<&TCustomListBox::Style, &TCustomListBox::SetStyle>("Style", tkEnumeration, "TListBoxStyle")
        .WithNames(kListStyleNames),
    rTabOrder,
    rTabStop,
    Prop<&TCustomListBox::TabWidth, &TCustomListBox::SetTabWidth>("TabWidth", tkInteger, "Integer"),
    rVisible,
    eOnClick,
    eOnDblClick,
    eOnDragDrop,
    eOnDragOver,
    Prop<&TCustomListBox::OnDrawItem, &TCustomListBox::OnDrawItem>("OnDrawItem", tkMethod,
                                                                   "TDrawItemEvent"),
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    Prop<&TCustomListBox::OnMeasureItem, &TCustomListBox::OnMeasureItem>("OnMeasureItem", tkMethod,
                                                                         "TMeasureItemEvent"),
    eOnMouseDown,
    eOnMouseMove,
    eOnMouseUp,
    eOnStartDrag,
};

// The declared defaults describe a range of 0 to 100 with the position at 0 and both steps at 1.
// LargeChange and SmallChange are marked AsField; Min, Max and Position are not. There is no
// custom base class, so this one table holds all of the class's own rows. It has no font, colour,
// click or mouse rows; OnChange and OnScroll are its own events.
constexpr TPropInfo kScrollBarProps[] = {
    rCtl3D,
    rDragCursor,
    rDragMode,
    rEnabled,
    Prop<&TScrollBar::Kind, &TScrollBar::SetKind>("Kind", tkEnumeration, "TScrollBarKind")
        .WithNames(kScrollBarKindNames),
    Prop<&TScrollBar::LargeChange, &TScrollBar::SetLargeChange>("LargeChange", tkInteger,
                                                                "TScrollBarInc")
        .WithDefault(1)
        .AsField(),
    Prop<&TScrollBar::Max, &TScrollBar::SetMax>("Max", tkInteger, "Integer").WithDefault(100),
    Prop<&TScrollBar::Min, &TScrollBar::SetMin>("Min", tkInteger, "Integer").WithDefault(0),
    rParentCtl3D,
    rParentShowHint,
    rPopupMenu,
    Prop<&TScrollBar::Position, &TScrollBar::SetPosition>("Position", tkInteger, "Integer")
        .WithDefault(0),
    rShowHint,
    Prop<&TScrollBar::SmallChange, &TScrollBar::SetSmallChange>("SmallChange", tkInteger,
                                                                "TScrollBarInc")
        .WithDefault(1)
        .AsField(),
    rTabOrder,
    rTabStop,
    rVisible,
    Prop<&TScrollBar::OnChange, &TScrollBar::OnChange>("OnChange", tkMethod, "TNotifyEvent"),
    eOnDragDrop,
    eOnDragOver,
    eOnEndDrag,
    eOnEnter,
    eOnExit,
    eOnKeyDown,
    eOnKeyPress,
    eOnKeyUp,
    Prop<&TScrollBar::OnScroll, &TScrollBar::OnScroll>("OnScroll", tkMethod, "TScrollEvent"),
    eOnStartDrag,
};

// Close to the label's table, but bound to TCustomStaticText, which is a window: TabOrder and
// TabStop are added, while Layout, Transparent and WordWrap are missing. BorderStyle uses the
// three static names, so ordinal 2 is sbsSunken. This is the second and last use of
// STD_MOUSE_EVENTS, which is undefined right after it.
constexpr TPropInfo kStaticTextProps[] = {
    rAlign,
    Prop<&TCustomStaticText::Alignment, &TCustomStaticText::SetAlignment>(
        "Alignment", tkEnumeration, "TAlignment")
        .WithNames(kAlignmentNames),
    Prop<&TCustomStaticText::AutoSize, &TCustomStaticText::SetAutoSize>("AutoSize", tkEnumeration,
                                                                        "Boolean")
        .WithDefault(1),
    Prop<&TCustomStaticText::BorderStyle, &TCustomStaticText::SetBorderStyle>(
        "BorderStyle", tkEnumeration, "TStaticBorderStyle")
        .WithNames(kStaticBorderNames),
    rCaption,
    rColor,
    rDragCursor,
    rDragMode,
    rEnabled,
    Prop<&TCustomStaticText::FocusControl, &TCustomStaticText::SetFocusControl>(
        "FocusControl", tkClass, "TWinControl")
        .WithClass(TWinControl::StaticClass()),
    rFont,
    rParentColor,
    rParentFont,
    rParentShowHint,
    rPopupMenu,
    Prop<&TCustomStaticText::ShowAccelChar, &TCustomStaticText::SetShowAccelChar>(
        "ShowAccelChar", tkEnumeration, "Boolean")
        .WithDefault(1),
    rShowHint,
    rTabOrder,
    rTabStop,
    rVisible,
    STD_MOUSE_EVENTS,
};

#undef STD_MOUSE_EVENTS

// ---- Methods scripts call ----

constexpr TMethodInfo kCustomEditMethods[] = {
    Method<&TCustomEdit::Clear>("Clear"),
    Method<&TCustomEdit::SelectAll>("SelectAll"),
};

// Clear is bound to TCustomComboBox's own member. The edit and list box tables bind theirs
// separately, since the three classes meet no nearer than TWinControl.
constexpr TMethodInfo kCustomComboBoxMethods[] = {
    Method<&TCustomComboBox::Clear>("Clear"),
};

// Toggle is attached to TCustomCheckBox, so the radio button, which has a different parent, does
// not get it.
constexpr TMethodInfo kCustomCheckBoxMethods[] = {
    Method<&TCustomCheckBox::Toggle>("Toggle"),
};

// Selected and SetSelected are exposed as a pair of methods and not as one property row, so a
// caller reads with the first and writes with the second. The names in quotes are what callers use
// and are independent of the C++ names, though here they match.
constexpr TMethodInfo kCustomListBoxMethods[] = {
    Method<&TCustomListBox::Clear>("Clear"),
    Method<&TCustomListBox::Selected>("Selected"),
    Method<&TCustomListBox::SetSelected>("SetSelected"),
    Method<&TCustomListBox::ItemAtPos>("ItemAtPos"),
    Method<&TCustomListBox::ItemRect>("ItemRect"),
};

// Scroll passes an extra value after its name, a 32-bit zero with its type spelled out; SetParams
// passes a name alone.
constexpr TMethodInfo kScrollBarMethods[] = {
    Method<&TScrollBar::SetParams>("SetParams"),
    Method<&TScrollBar::Scroll>("Scroll", std::int32_t{0}),
};

} // namespace

// Each definition ties a class to its parent, its unit and its property table, with {} where it
// adds no rows, as for TCustomGroupBox, TButtonControl and TCustomStaticText. The METHODS form
// takes a method table as an extra last argument. The parent named here links the tables: TMemo
// leads to TCustomMemo, then TCustomEdit, then TWinControl. It should therefore match the C++ base
// class. A new class needs its own line here, or its table stays unused.
VCL_DEFINE_CLASS(TCustomGroupBox, TCustomControl, "StdCtrls", {}, true,
                 ComponentCreator<TCustomGroupBox>)
VCL_DEFINE_CLASS(TGroupBox, TCustomGroupBox, "StdCtrls", kGroupBoxProps, true,
                 ComponentCreator<TGroupBox>)
VCL_DEFINE_CLASS(TCustomLabel, TGraphicControl, "StdCtrls", kCustomLabelProps, true,
                 ComponentCreator<TCustomLabel>)
VCL_DEFINE_CLASS(TLabel, TCustomLabel, "StdCtrls", kLabelProps, true, ComponentCreator<TLabel>)
VCL_DEFINE_CLASS_METHODS(TCustomEdit, TWinControl, "StdCtrls", kCustomEditProps, true,
                         ComponentCreator<TCustomEdit>, kCustomEditMethods)
VCL_DEFINE_CLASS(TEdit, TCustomEdit, "StdCtrls", kEditProps, true, ComponentCreator<TEdit>)
VCL_DEFINE_CLASS(TCustomMemo, TCustomEdit, "StdCtrls", kCustomMemoProps, true,
                 ComponentCreator<TCustomMemo>)
VCL_DEFINE_CLASS(TMemo, TCustomMemo, "StdCtrls", kMemoProps, true, ComponentCreator<TMemo>)
VCL_DEFINE_CLASS_METHODS(TCustomComboBox, TWinControl, "StdCtrls", kCustomComboBoxProps, true,
                         ComponentCreator<TCustomComboBox>, kCustomComboBoxMethods)
VCL_DEFINE_CLASS(TComboBox, TCustomComboBox, "StdCtrls", kComboBoxProps, true,
                 ComponentCreator<TComboBox>)
VCL_DEFINE_CLASS(TButtonControl, TWinControl, "StdCtrls", {}, true,
                 ComponentCreator<TButtonControl>)
VCL_DEFINE_CLASS(TButton, TButtonControl, "StdCtrls", kButtonProps, true, ComponentCreator<TButton>)
VCL_DEFINE_CLASS_METHODS(TCustomCheckBox, TButtonControl, "StdCtrls", kCustomCheckBoxProps, true,
                         ComponentCreator<TCustomCheckBox>, kCustomCheckBoxMethods)
VCL_DEFINE_CLASS(TCheckBox, TCustomCheckBox, "StdCtrls", kCheckBoxProps, true,
                 ComponentCreator<TCheckBox>)
VCL_DEFINE_CLASS(TRadioButton, TButtonControl, "StdCtrls", kRadioButtonProps, true,
                 ComponentCreator<TRadioButton>)
VCL_DEFINE_CLASS_METHODS(TCustomListBox, TWinControl, "StdCtrls", kCustomListBoxProps, true,
                         ComponentCreator<TCustomListBox>, kCustomListBoxMethods)
VCL_DEFINE_CLASS(TListBox, TCustomListBox, "StdCtrls", kListBoxProps, true,
                 ComponentCreator<TListBox>)
VCL_DEFINE_CLASS_METHODS(TScrollBar, TWinControl, "StdCtrls", kScrollBarProps, true,
                         ComponentCreator<TScrollBar>, kScrollBarMethods)
VCL_DEFINE_CLASS(TCustomStaticText, TWinControl, "StdCtrls", {}, true,
                 ComponentCreator<TCustomStaticText>)
VCL_DEFINE_CLASS(TStaticText, TCustomStaticText, "StdCtrls", kStaticTextProps, true,
                 ComponentCreator<TStaticText>)

} // namespace vcl
