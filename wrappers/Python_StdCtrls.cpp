/*
 * Supplies the classes behind the script module "_StdCtrls", their creation functions, and the
 * forwarders for two owner-draw events. Since the classes fall into just two groups, with or
 * without a window, two variable templates hold the creator arrays and each class's constant
 * merely refers to the right one. The unit definition at the end takes the class table and also
 * RegisterEventForwarders, the step that makes the owner-draw events known.
 */
#include "wrappers/Python_StdCtrls.h"

#include "wrappers/internal/SiteForwarder.h"

namespace pyhost {

namespace Host_StdCtrls {
// These definitions follow the order of the header's table; the final true says that each class
// has published-property information.
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomGroupBox, vcl::TCustomGroupBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyGroupBox, vcl::TGroupBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomLabel, vcl::TCustomLabel, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyLabel, vcl::TLabel, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomEdit, vcl::TCustomEdit, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyEdit, vcl::TEdit, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomMemo, vcl::TCustomMemo, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMemo, vcl::TMemo, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomComboBox, vcl::TCustomComboBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyComboBox, vcl::TComboBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyButtonControl, vcl::TButtonControl, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyButton, vcl::TButton, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomCheckBox, vcl::TCustomCheckBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCheckBox, vcl::TCheckBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyRadioButton, vcl::TRadioButton, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomListBox, vcl::TCustomListBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyListBox, vcl::TListBox, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyScrollBar, vcl::TScrollBar, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomStaticText, vcl::TCustomStaticText, "StdCtrls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyStaticText, vcl::TStaticText, "StdCtrls", true)
} // namespace Host_StdCtrls

namespace {
using namespace Host_StdCtrls;
using Host_Controls::Parented;

// Every windowed class: `Create` with its owner (None: no owner) and
// `CreateParented` with an opaque parent window number.
template <class TPy>
constexpr TWrapCreator kWindowed[] = {Ctor<&New<TPy, vcl::TComponent*>, kCreate>(),
                                      Ctor<&Parented<TPy>, kCreateParented>()};
// A label has no window: `Create` is its only creation function.
template <class TPy>
constexpr TWrapCreator kOwnedOnly[] = {Ctor<&New<TPy, vcl::TComponent*>, kCreate>()};

// The reference keeps the array type and with it the length, here two entries; a plain auto would
// decay to a pointer and lose the count. The name must follow the table row: X(CustomGroupBox,
// ...) goes with kCustomGroupBoxCreators.
constexpr auto& kCustomGroupBoxCreators = kWindowed<TPyCustomGroupBox>;
constexpr auto& kGroupBoxCreators = kWindowed<TPyGroupBox>;
// The label classes sit under kGraphicControlWrap in the table, so they refer to the one-entry
// array.
constexpr auto& kCustomLabelCreators = kOwnedOnly<TPyCustomLabel>;
constexpr auto& kLabelCreators = kOwnedOnly<TPyLabel>;
constexpr auto& kCustomEditCreators = kWindowed<TPyCustomEdit>;
constexpr auto& kEditCreators = kWindowed<TPyEdit>;
constexpr auto& kCustomMemoCreators = kWindowed<TPyCustomMemo>;
constexpr auto& kMemoCreators = kWindowed<TPyMemo>;
constexpr auto& kCustomComboBoxCreators = kWindowed<TPyCustomComboBox>;
constexpr auto& kComboBoxCreators = kWindowed<TPyComboBox>;
// Base classes such as this one are given both creation forms too, just like the controls derived
// from them.
constexpr auto& kButtonControlCreators = kWindowed<TPyButtonControl>;
constexpr auto& kButtonCreators = kWindowed<TPyButton>;
constexpr auto& kCustomCheckBoxCreators = kWindowed<TPyCustomCheckBox>;
constexpr auto& kCheckBoxCreators = kWindowed<TPyCheckBox>;
constexpr auto& kRadioButtonCreators = kWindowed<TPyRadioButton>;
constexpr auto& kCustomListBoxCreators = kWindowed<TPyCustomListBox>;
constexpr auto& kListBoxCreators = kWindowed<TPyListBox>;
constexpr auto& kScrollBarCreators = kWindowed<TPyScrollBar>;
constexpr auto& kCustomStaticTextCreators = kWindowed<TPyCustomStaticText>;
constexpr auto& kStaticTextCreators = kWindowed<TPyStaticText>;
} // namespace

namespace {
// The owner-draw events pass a windowed control: their marshalling is known
// once this unit is, and must be before any class index of the list and
// combo boxes is built.
void RegisterEventForwarders() {
    // The text and the template argument must name the same event type. The text is an ordinary
    // string, so a misspelling in it still compiles.
    RegisterEventForwarder("TDrawItemEvent", &wrap_detail::MakeSiteForwarder<vcl::TDrawItemEvent>);
    RegisterEventForwarder("TMeasureItemEvent",
                           &wrap_detail::MakeSiteForwarder<vcl::TMeasureItemEvent>);
}
} // namespace

// The last argument is the local function above, with the plural name; it calls the singular
// RegisterEventForwarder once for each event type. The graphics and menu units pass nullptr here,
// having no such events to register.
PYHOST_DEFINE_WRAPPER_UNIT(Python_StdCtrls, TModule_StdCtrls, PYHOST_STDCTRLS_MODULE, "_StdCtrls",
                           RegisterEventForwarders)

} // namespace pyhost
