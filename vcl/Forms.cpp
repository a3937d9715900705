/*
 * Implements the form side of the widget library: scrollable containers, forms with modal loops
 * and closing rules, data modules, designers and the process-wide screen object, plus the property
 * and method tables that expose them by name. Forms and data modules enter the screen's lists on
 * construction and leave them on destruction; those lists are plain pointers and own nothing.
 * Showing a form leads through focus or ActivateForm to the activation events, while closing runs
 * CloseQuery, then DoClose, then hides, minimises, releases or terminates. Event handlers may free
 * the form that is calling them, so the code holds a TObjectGuard across such calls and tests it
 * before touching members again.
 */
#include "vcl/Forms.h"

#include "vcl/GraphicsImages.h"
#include "vcl/Menus.h"
#include "vcl/SysUtils.h"
#include "vcl/internal/ControlsState.h"

#include <algorithm>

namespace vcl {

namespace {

// These name tables carry no values, so an entry is tied to its enumerator by position alone.
// Reordering an enum, or inserting into it, needs the same change here, or WithNames attaches the
// wrong text.
constexpr const char* kScrollBarKindNames[] = {"sbHorizontal", "sbVertical"};
constexpr const char* kBorderStyleNames[] = {"bsNone", "bsSingle"};
constexpr const char* kFormBorderStyleNames[] = {"bsNone",   "bsSingle",     "bsSizeable",
                                                 "bsDialog", "bsToolWindow", "bsSizeToolWin"};
constexpr const char* kFormStyleNames[] = {"fsNormal", "fsMDIChild", "fsMDIForm", "fsStayOnTop"};
constexpr const char* kPositionNames[] = {"poDesigned",        "poDefault",      "poDefaultPosOnly",
                                          "poDefaultSizeOnly", "poScreenCenter", "poDesktopCenter"};
constexpr const char* kWindowStateNames[] = {"wsNormal", "wsMinimized", "wsMaximized"};
constexpr const char* kPrintScaleNames[] = {"poNone", "poProportional", "poPrintToFit"};
constexpr const char* kTileModeNames[] = {"tbHorizontal", "tbVertical"};
constexpr const char* kDragModeNames[] = {"dmManual", "dmAutomatic"};
constexpr const char* kBorderIconNames[] = {"biSystemMenu", "biMinimize", "biMaximize", "biHelp"};
constexpr const char* kAlignNames[] = {"alNone", "alTop",   "alBottom",
                                       "alLeft", "alRight", "alClient"};

// An entry with a single accessor, such as ScrollPos, is read-only. Range, Position and Visible go
// through setters so that a write by name also clamps and scrolls, whereas Margin, Increment and
// Tracking name the data member for both reading and writing.
constexpr TPropInfo kControlScrollBarProps[] = {
    Prop<&TControlScrollBar::Kind>("Kind", tkEnumeration, "TScrollBarKind")
        .WithNames(kScrollBarKindNames),
    Prop<&TControlScrollBar::ScrollPos>("ScrollPos", tkInteger, "Integer"),
    Prop<&TControlScrollBar::Margin, &TControlScrollBar::Margin>("Margin", tkInteger, "Word")
        .AsField(),
    Prop<&TControlScrollBar::Increment, &TControlScrollBar::Increment>("Increment", tkInteger,
                                                                       "TScrollBarInc")
        .AsField(),
    Prop<&TControlScrollBar::Range, &TControlScrollBar::SetRange>("Range", tkInteger, "Integer"),
    Prop<&TControlScrollBar::Position, &TControlScrollBar::SetPosition>("Position", tkInteger,
                                                                        "Integer"),
    Prop<&TControlScrollBar::Tracking, &TControlScrollBar::Tracking>("Tracking", tkEnumeration,
                                                                     "Boolean")
        .AsField(),
    Prop<&TControlScrollBar::Visible, &TControlScrollBar::SetVisible>("Visible", tkEnumeration,
                                                                      "Boolean"),
};

// The bars are nested objects, so their entries carry the class that describes the inner
// properties.
constexpr TPropInfo kScrollingWinControlProps[] = {
    Prop<&TScrollingWinControl::HorzScrollBar, &TScrollingWinControl::SetHorzScrollBar>(
        "HorzScrollBar", tkClass, "TControlScrollBar")
        .WithClass(TControlScrollBar::StaticClass()),
    Prop<&TScrollingWinControl::VertScrollBar, &TScrollingWinControl::SetVertScrollBar>(
        "VertScrollBar", tkClass, "TControlScrollBar")
        .WithClass(TControlScrollBar::StaticClass()),
};

constexpr TPropInfo kScrollBoxProps[] = {
    Prop<&TScrollBox::Align, &TScrollBox::SetAlign>("Align", tkEnumeration, "TAlign")
        .WithNames(kAlignNames),
    Prop<&TScrollBox::AutoScroll, &TScrollBox::SetAutoScroll>("AutoScroll", tkEnumeration,
                                                              "Boolean"),
    Prop<&TScrollBox::BorderStyle, &TScrollBox::SetBorderStyle>("BorderStyle", tkEnumeration,
                                                                "TBorderStyle")
        .WithNames(kBorderStyleNames),
    Prop<&TScrollBox::DragCursor, &TScrollBox::SetDragCursor>("DragCursor", tkInteger, "TCursor")
        .AsField(),
    Prop<&TScrollBox::DragMode, &TScrollBox::SetDragMode>("DragMode", tkEnumeration, "TDragMode")
        .WithNames(kDragModeNames),
    Prop<&TScrollBox::Enabled, &TScrollBox::SetEnabled>("Enabled", tkEnumeration, "Boolean"),
    Prop<&TScrollBox::Color, &TScrollBox::SetColor>("Color", tkInteger, "TColor"),
    Prop<&TScrollBox::Ctl3D, &TScrollBox::SetCtl3D>("Ctl3D", tkEnumeration, "Boolean"),
    Prop<&TScrollBox::ParentColor, &TScrollBox::SetParentColor>("ParentColor", tkEnumeration,
                                                                "Boolean"),
    Prop<&TScrollBox::ParentCtl3D, &TScrollBox::SetParentCtl3D>("ParentCtl3D", tkEnumeration,
                                                                "Boolean"),
    Prop<&TScrollBox::Font, &TScrollBox::SetFont>("Font", tkClass, "TFont")
        .WithClass(TFont::StaticClass()),
    Prop<&TScrollBox::ParentFont, &TScrollBox::SetParentFont>("ParentFont", tkEnumeration,
                                                              "Boolean"),
    Prop<&TScrollBox::ParentShowHint, &TScrollBox::SetParentShowHint>("ParentShowHint",
                                                                      tkEnumeration, "Boolean"),
    Prop<&TScrollBox::PopupMenu, &TScrollBox::SetPopupMenu>("PopupMenu", tkClass, "TPopupMenu"),
    Prop<&TScrollBox::ShowHint, &TScrollBox::SetShowHint>("ShowHint", tkEnumeration, "Boolean"),
    Prop<&TScrollBox::TabOrder, &TScrollBox::SetTabOrder>("TabOrder", tkInteger, "TTabOrder"),
    Prop<&TScrollBox::TabStop, &TScrollBox::SetTabStop>("TabStop", tkEnumeration, "Boolean"),
    Prop<&TScrollBox::Visible, &TScrollBox::SetVisible>("Visible", tkEnumeration, "Boolean"),
    // The framework publishes the control events here, not on TControl.
    Prop<&TScrollBox::OnClick, &TScrollBox::OnClick>("OnClick", tkMethod, "TNotifyEvent"),
    Prop<&TScrollBox::OnDblClick, &TScrollBox::OnDblClick>("OnDblClick", tkMethod, "TNotifyEvent"),
    Prop<&TScrollBox::OnDragDrop, &TScrollBox::OnDragDrop>("OnDragDrop", tkMethod,
                                                           "TDragDropEvent"),
    Prop<&TScrollBox::OnDragOver, &TScrollBox::OnDragOver>("OnDragOver", tkMethod,
                                                           "TDragOverEvent"),
    Prop<&TScrollBox::OnEndDrag, &TScrollBox::OnEndDrag>("OnEndDrag", tkMethod, "TEndDragEvent"),
    Prop<&TScrollBox::OnEnter, &TScrollBox::OnEnter>("OnEnter", tkMethod, "TNotifyEvent"),
    Prop<&TScrollBox::OnExit, &TScrollBox::OnExit>("OnExit", tkMethod, "TNotifyEvent"),
    Prop<&TScrollBox::OnMouseDown, &TScrollBox::OnMouseDown>("OnMouseDown", tkMethod,
                                                             "TMouseEvent"),
    Prop<&TScrollBox::OnMouseMove, &TScrollBox::OnMouseMove>("OnMouseMove", tkMethod,
                                                             "TMouseMoveEvent"),
    Prop<&TScrollBox::OnMouseUp, &TScrollBox::OnMouseUp>("OnMouseUp", tkMethod, "TMouseEvent"),
    Prop<&TScrollBox::OnResize, &TScrollBox::OnResize>("OnResize", tkMethod, "TNotifyEvent"),
};

// Caption is exposed through a pair of free functions taking the object first, a form that Prop
// accepts in place of member pointers.
std::string FormCaption(const TCustomForm* f) {
    return f->Caption();
}
void SetFormCaption(TCustomForm* f, const std::string& v) {
    f->SetCaption(v);
}

// Active and Canvas have no setter and stay read-only by name. OleFormObject is entered through
// NotHandled, which supplies a name and type but no accessor.
constexpr TPropInfo kCustomFormProps[] = {
    Prop<&TCustomForm::Active>("Active", tkEnumeration, "Boolean"),
    Prop<&TCustomForm::ActiveControl, &TCustomForm::SetActiveControl>("ActiveControl", tkClass,
                                                                      "TWinControl")
        .WithClass(TWinControl::StaticClass()),
    Prop<&TCustomForm::ActiveOleControl, &TCustomForm::ActiveOleControl>("ActiveOleControl",
                                                                         tkClass, "TWinControl")
        .WithClass(TWinControl::StaticClass())
        .AsField(),
    Prop<&TCustomForm::Canvas>("Canvas", tkClass, "TCanvas").WithClass(TCanvas::StaticClass()),
    Prop<&FormCaption, &SetFormCaption>("Caption", tkLString, "TCaption"),
    Prop<&TCustomForm::Color, &TCustomForm::SetColor>("Color", tkInteger, "TColor"),
    Prop<&TCustomForm::Designer, &TCustomForm::SetDesigner>("Designer", tkClass, "TDesigner")
        .WithClass(TDesigner::StaticClass()),
    Prop<&TCustomForm::DropTarget, &TCustomForm::DropTarget>("DropTarget", tkEnumeration, "Boolean")
        .AsField(),
    Prop<&TCustomForm::Font, &TCustomForm::SetFont>("Font", tkClass, "TFont")
        .WithClass(TFont::StaticClass()),
    Prop<&TCustomForm::HelpFile, &TCustomForm::HelpFile>("HelpFile", tkLString, "string").AsField(),
    Prop<&TCustomForm::KeyPreview, &TCustomForm::KeyPreview>("KeyPreview", tkEnumeration, "Boolean")
        .AsField(),
    Prop<&TCustomForm::Menu, &TCustomForm::SetMenu>("Menu", tkClass, "TMainMenu"),
    Prop<&TCustomForm::ModalResult, &TCustomForm::ModalResult>("ModalResult", tkInteger,
                                                               "TModalResult")
        .AsField(),
    NotHandled("OleFormObject", "IOleForm", false),
    Prop<&TCustomForm::WindowState, &TCustomForm::SetWindowState>("WindowState", tkEnumeration,
                                                                  "TWindowState")
        .WithNames(kWindowStateNames),
};

// A separate pair for TForm keeps the object type of the accessors equal to the class whose table
// uses them.
std::string TFormCaption(const TForm* f) {
    return f->Caption();
}
void SetTFormCaption(TForm* f, const std::string& v) {
    f->SetCaption(v);
}

// Several properties already listed for TCustomForm, such as Caption, Menu and WindowState, appear
// again here with TForm accessors. A change to one of those entries usually has to be made in both
// tables.
constexpr TPropInfo kFormProps[] = {
    Prop<&TForm::ActiveMDIChild>("ActiveMDIChild", tkClass, "TForm")
        .WithClass(TForm::StaticClass()),
    Prop<&TForm::ClientHandle>("ClientHandle", tkInteger, "HWnd"),
    Prop<&TForm::MDIChildCount>("MDIChildCount", tkInteger, "Integer"),
    Prop<&TForm::TileMode, &TForm::TileMode>("TileMode", tkEnumeration, "TTileMode")
        .WithNames(kTileModeNames)
        .AsField(),
    Prop<&TForm::ActiveControl, &TForm::SetActiveControl>("ActiveControl", tkClass, "TWinControl")
        .WithClass(TWinControl::StaticClass()),
    Prop<&TForm::BorderIcons, &TForm::SetBorderIcons>("BorderIcons", tkSet, "TBorderIcons")
        .WithNames(kBorderIconNames),
    Prop<&TForm::BorderStyle, &TForm::SetBorderStyle>("BorderStyle", tkEnumeration,
                                                      "TFormBorderStyle")
        .WithNames(kFormBorderStyleNames),
    Prop<&TForm::AutoScroll, &TForm::SetAutoScroll>("AutoScroll", tkEnumeration, "Boolean"),
    Prop<&TFormCaption, &SetTFormCaption>("Caption", tkLString, "TCaption"),
    Prop<&TForm::ClientHeight, &TForm::SetClientHeight>("ClientHeight", tkInteger, "Integer"),
    Prop<&TForm::ClientWidth, &TForm::SetClientWidth>("ClientWidth", tkInteger, "Integer"),
    Prop<&TForm::Ctl3D, &TForm::SetCtl3D>("Ctl3D", tkEnumeration, "Boolean"),
    Prop<&TForm::Color, &TForm::SetColor>("Color", tkInteger, "TColor"),
    Prop<&TForm::Enabled, &TForm::SetEnabled>("Enabled", tkEnumeration, "Boolean"),
    Prop<&TForm::ParentFont, &TForm::SetParentFont>("ParentFont", tkEnumeration, "Boolean"),
    Prop<&TForm::Font, &TForm::SetFont>("Font", tkClass, "TFont").WithClass(TFont::StaticClass()),
    Prop<&TForm::FormStyle, &TForm::SetFormStyle>("FormStyle", tkEnumeration, "TFormStyle")
        .WithNames(kFormStyleNames),
    Prop<&TForm::Height, &TForm::SetHeight>("Height", tkInteger, "Integer"),
    Prop<&TForm::HelpFile, &TForm::HelpFile>("HelpFile", tkLString, "string").AsField(),
    Prop<&TForm::HorzScrollBar, &TForm::SetHorzScrollBar>("HorzScrollBar", tkClass,
                                                          "TControlScrollBar")
        .WithClass(TControlScrollBar::StaticClass()),
    Prop<&TForm::Icon, &TForm::SetIcon>("Icon", tkClass, "TIcon"),
    Prop<&TForm::KeyPreview, &TForm::KeyPreview>("KeyPreview", tkEnumeration, "Boolean").AsField(),
    Prop<&TForm::Menu, &TForm::SetMenu>("Menu", tkClass, "TMainMenu"),
    Prop<&TForm::ObjectMenuItem, &TForm::SetObjectMenuItem>("ObjectMenuItem", tkClass, "TMenuItem"),
    Prop<&TForm::PixelsPerInch, &TForm::SetPixelsPerInch>("PixelsPerInch", tkInteger, "Integer"),
    Prop<&TForm::PopupMenu, &TForm::SetPopupMenu>("PopupMenu", tkClass, "TPopupMenu"),
    Prop<&TForm::Position, &TForm::SetPosition>("Position", tkEnumeration, "TPosition")
        .WithNames(kPositionNames),
    Prop<&TForm::PrintScale, &TForm::PrintScale>("PrintScale", tkEnumeration, "TPrintScale")
        .WithNames(kPrintScaleNames)
        .AsField(),
    Prop<&TForm::Scaled, &TForm::SetScaled>("Scaled", tkEnumeration, "Boolean"),
    Prop<&TForm::ShowHint, &TForm::SetShowHint>("ShowHint", tkEnumeration, "Boolean"),
    Prop<&TForm::VertScrollBar, &TForm::SetVertScrollBar>("VertScrollBar", tkClass,
                                                          "TControlScrollBar")
        .WithClass(TControlScrollBar::StaticClass()),
    Prop<&TForm::Visible, &TForm::SetVisible>("Visible", tkEnumeration, "Boolean"),
    Prop<&TForm::Width, &TForm::SetWidth>("Width", tkInteger, "Integer"),
    Prop<&TForm::WindowState, &TForm::SetWindowState>("WindowState", tkEnumeration, "TWindowState")
        .WithNames(kWindowStateNames),
    Prop<&TForm::WindowMenu, &TForm::SetWindowMenu>("WindowMenu", tkClass, "TMenuItem"),
    Prop<&TForm::OnActivate, &TForm::OnActivate>("OnActivate", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnClick, &TForm::OnClick>("OnClick", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnClose, &TForm::OnClose>("OnClose", tkMethod, "TCloseEvent"),
    Prop<&TForm::OnCloseQuery, &TForm::OnCloseQuery>("OnCloseQuery", tkMethod, "TCloseQueryEvent"),
    Prop<&TForm::OnCreate, &TForm::OnCreate>("OnCreate", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnDblClick, &TForm::OnDblClick>("OnDblClick", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnDestroy, &TForm::OnDestroy>("OnDestroy", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnDeactivate, &TForm::OnDeactivate>("OnDeactivate", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnDragDrop, &TForm::OnDragDrop>("OnDragDrop", tkMethod, "TDragDropEvent"),
    Prop<&TForm::OnDragOver, &TForm::OnDragOver>("OnDragOver", tkMethod, "TDragOverEvent"),
    Prop<&TForm::OnHide, &TForm::OnHide>("OnHide", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnHelp, &TForm::OnHelp>("OnHelp", tkMethod, "THelpEvent"),
    Prop<&TForm::OnKeyDown, &TForm::OnKeyDown>("OnKeyDown", tkMethod, "TKeyEvent"),
    Prop<&TForm::OnKeyPress, &TForm::OnKeyPress>("OnKeyPress", tkMethod, "TKeyPressEvent"),
    Prop<&TForm::OnKeyUp, &TForm::OnKeyUp>("OnKeyUp", tkMethod, "TKeyEvent"),
    Prop<&TForm::OnMouseDown, &TForm::OnMouseDown>("OnMouseDown", tkMethod, "TMouseEvent"),
    Prop<&TForm::OnMouseMove, &TForm::OnMouseMove>("OnMouseMove", tkMethod, "TMouseMoveEvent"),
    Prop<&TForm::OnMouseUp, &TForm::OnMouseUp>("OnMouseUp", tkMethod, "TMouseEvent"),
    Prop<&TForm::OnPaint, &TForm::OnPaint>("OnPaint", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnResize, &TForm::OnResize>("OnResize", tkMethod, "TNotifyEvent"),
    Prop<&TForm::OnShow, &TForm::OnShow>("OnShow", tkMethod, "TNotifyEvent"),
};

// DesignOffset and DesignSize are bare record members without accessors, hence Field instead of
// Prop.
constexpr TPropInfo kDataModuleProps[] = {
    Field<&TDataModule::DesignOffset>("DesignOffset", tkRecord, "TPoint").AsPublic(),
    Field<&TDataModule::DesignSize>("DesignSize", tkRecord, "TPoint").AsPublic(),
    Prop<&TDataModule::OnCreate, &TDataModule::OnCreate>("OnCreate", tkMethod, "TNotifyEvent"),
    Prop<&TDataModule::OnDestroy, &TDataModule::OnDestroy>("OnDestroy", tkMethod, "TNotifyEvent"),
};

// Only Cursor, IconFont and the two change events can be written; the rest of the screen's state
// is reported, not set.
constexpr TPropInfo kScreenProps[] = {
    Prop<&TScreen::ActiveControl>("ActiveControl", tkClass, "TWinControl")
        .WithClass(TWinControl::StaticClass()),
    Prop<&TScreen::ActiveCustomForm>("ActiveCustomForm", tkClass, "TCustomForm")
        .WithClass(TCustomForm::StaticClass()),
    Prop<&TScreen::ActiveForm>("ActiveForm", tkClass, "TForm").WithClass(TForm::StaticClass()),
    Prop<&TScreen::CustomFormCount>("CustomFormCount", tkInteger, "Integer"),
    Prop<&TScreen::Cursor, &TScreen::SetCursor>("Cursor", tkInteger, "TCursor"),
    Prop<&TScreen::DataModuleCount>("DataModuleCount", tkInteger, "Integer"),
    Prop<&TScreen::IconFont, &TScreen::SetIconFont>("IconFont", tkClass, "TFont")
        .WithClass(TFont::StaticClass()),
    Prop<&TScreen::Fonts>("Fonts", tkClass, "TStrings").WithClass(TStrings::StaticClass()),
    Prop<&TScreen::FormCount>("FormCount", tkInteger, "Integer"),
    Prop<&TScreen::Imes>("Imes", tkClass, "TStrings").WithClass(TStrings::StaticClass()),
    Prop<&TScreen::DefaultIme>("DefaultIme", tkLString, "string"),
    NotHandled("DefaultKbLayout", "HKL", true),
    Prop<&TScreen::Height>("Height", tkInteger, "Integer"),
    Prop<&TScreen::PixelsPerInch>("PixelsPerInch", tkInteger, "Integer"),
    Prop<&TScreen::Width>("Width", tkInteger, "Integer"),
    Prop<&TScreen::OnActiveControlChange, &TScreen::OnActiveControlChange>(
        "OnActiveControlChange", tkMethod, "TNotifyEvent"),
    Prop<&TScreen::OnActiveFormChange, &TScreen::OnActiveFormChange>("OnActiveFormChange", tkMethod,
                                                                     "TNotifyEvent"),
};

// The two factories below match the creator signature but ignore the owner, since neither
// constructor takes one. The new object therefore belongs to whoever asked for it.
TObject* CreateControlScrollBar(TComponent*) {
    return new TControlScrollBar;
}
TObject* CreateDesigner(TComponent*) {
    return new TDesigner;
}

constexpr TPropInfo kDesignerProps[] = {
    Prop<&TDesigner::IsControl, &TDesigner::IsControl>("IsControl", tkEnumeration, "Boolean")
        .AsPublic(),
    Prop<&TDesigner::Form, &TDesigner::SetForm>("Form", tkClass, "TCustomForm")
        .AsPublic()
        .AsField(),
};

// ---- Methods scripts call ---------------------------------------------------------------------

constexpr TMethodInfo kScrollingWinControlMethods[] = {
    Method<&TScrollingWinControl::ScrollBy>("ScrollBy"),
};

constexpr TMethodInfo kDesignerMethods[] = {
    Method<&TDesigner::Modified>("Modified"),
};

constexpr TMethodInfo kCustomFormMethods[] = {
    Method<&TCustomForm::Show>("Show"),           Method<&TCustomForm::Hide>("Hide"),
    Method<&TCustomForm::Close>("Close"),         Method<&TCustomForm::CloseQuery>("CloseQuery"),
    Method<&TCustomForm::ShowModal>("ShowModal"), Method<&TCustomForm::Release>("Release"),
};

// The first three take an index and raise EListError when it is out of range, so scripts should
// bound their loops with the matching count property.
constexpr TMethodInfo kScreenMethods[] = {
    Method<&TScreen::Forms>("Forms"),
    Method<&TScreen::CustomForms>("CustomForms"),
    Method<&TScreen::DataModules>("DataModules"),
    Method<&TScreen::ShowsWindows>("ShowsWindows"),
};

// Live designers: a freed form is taken out of each one's Form.
std::vector<TDesigner*>& Designers() {
    // A function-local static is built on first use, so a designer constructed during static
    // initialisation still finds a valid list. The designer's constructor and destructor keep the
    // entries in step with live objects.
    static std::vector<TDesigner*> list;
    return list;
}

// Removes all entries equal to the pointer and does nothing when there are none, so erasing twice
// is harmless; ShowModal relies on that. The item is only compared, not dereferenced, so its
// object may already be gone.
template <class T> void EraseFrom(std::vector<T*>& list, const T* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}

} // namespace

// The base class named in each registration has to match the C++ base. TScreen gets nullptr where
// the others pass a factory, because Screen() makes its single instance.
VCL_DEFINE_CLASS(TControlScrollBar, TPersistent, "Forms", kControlScrollBarProps, true,
                 CreateControlScrollBar)
VCL_DEFINE_CLASS_METHODS(TScrollingWinControl, TWinControl, "Forms", kScrollingWinControlProps,
                         true, ComponentCreator<TScrollingWinControl>, kScrollingWinControlMethods)
VCL_DEFINE_CLASS(TScrollBox, TScrollingWinControl, "Forms", kScrollBoxProps, true,
                 ComponentCreator<TScrollBox>)
VCL_DEFINE_CLASS_METHODS(TDesigner, TObject, "Forms", kDesignerProps, false, CreateDesigner,
                         kDesignerMethods)
VCL_DEFINE_CLASS_METHODS(TCustomForm, TScrollingWinControl, "Forms", kCustomFormProps, true,
                         ComponentCreator<TCustomForm>, kCustomFormMethods)
VCL_DEFINE_CLASS(TForm, TCustomForm, "Forms", kFormProps, true, ComponentCreator<TForm>)
VCL_DEFINE_CLASS(TDataModule, TComponent, "Forms", kDataModuleProps, true,
                 ComponentCreator<TDataModule>)
VCL_DEFINE_CLASS_METHODS(TScreen, TComponent, "Forms", kScreenProps, true, nullptr, kScreenMethods)

// ---- TControlScrollBar, TScrollingWinControl, TScrollBox -------------------------------------

void TControlScrollBar::Assign(TPersistent* source) {
    // A null source or one of another class gives null here and is left to the base class to deal
    // with. The kind and the attached control are not copied, so a bar keeps its own axis and
    // window.
    auto* other = dynamic_cast<TControlScrollBar*>(source);
    if (!other) {
        TPersistent::Assign(source);
        return;
    }
    Increment = other->Increment;
    Margin = other->Margin;
    Tracking = other->Tracking;
    // Written directly, bypassing SetVisible.
    visible_ = other->visible_;
    // Range must come before position because SetPosition clamps to the current range. With an old
    // range of 0 and a source at range 500, position 120, the reverse order would clamp 120 to 0
    // and lose it.
    SetRange(other->range_);
    SetPosition(other->position_);
}

// The largest position still shows a full page: range 500 in a client width of 200 gives 300, and
// range 150 gives 0 because everything fits. Without a control there is no page to subtract, so
// the whole range is allowed.
std::int32_t TControlScrollBar::MaxPosition() const noexcept {
    if (!control_) return std::max(range_, 0);
    const std::int32_t page =
        kind_ == TScrollBarKind::sbHorizontal ? control_->ClientWidth() : control_->ClientHeight();
    return std::max(range_ - page, 0);
}

void TControlScrollBar::SetRange(std::int32_t value) {
    range_ = std::max(value, 0);
    // Setting the position to itself re-clamps it to the new range. With a page of 200 and
    // position 300, shrinking the range from 500 to 400 lowers the limit to 200, and the contents
    // scroll back by 100.
    SetPosition(position_);
}

void TControlScrollBar::SetPosition(std::int32_t value) {
    value = std::clamp(value, 0, MaxPosition());
    // After clamping, a request beyond either end may equal the current position; returning here
    // avoids moving and repainting the children for nothing.
    if (value == position_) return;
    // Old minus new, because contents move against the bar: going from 0 to 50 gives -50, which
    // shifts the children left or up.
    const std::int32_t delta = position_ - value;
    // Stored before the scroll, so code that runs while the children move already reads the new
    // position.
    position_ = value;
    if (control_) {
        if (kind_ == TScrollBarKind::sbHorizontal)
            control_->ScrollBy(delta, 0);
        else
            control_->ScrollBy(0, delta);
    }
}

// Each bar is owned by this control and gets a pointer back to it, which it uses to measure the
// page and to scroll. The bars cannot outlive the control, so that pointer needs no clearing.
TScrollingWinControl::TScrollingWinControl(TComponent* owner)
    : TWinControl(owner),
      horz_(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbHorizontal)),
      vert_(std::make_unique<TControlScrollBar>(this, TScrollBarKind::sbVertical)) {}

TScrollingWinControl::~TScrollingWinControl() = default;

// Moves the children only and leaves the bars' positions alone. SetPosition records its own value
// before calling this, so a direct call shifts the contents independently of the bars.
void TScrollingWinControl::ScrollBy(std::int32_t dx, std::int32_t dy) {
    // Alignment is held off for the whole loop, so that moving one child does not rearrange its
    // siblings halfway through. It has to be paired with EnableAlign below.
    DisableAlign();
    for (TControl* c : ControlList())
        c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    EnableAlign();
    Invalidate();
}

TScrollBox::TScrollBox(TComponent* owner) : TScrollingWinControl(owner) {
    SetBounds(0, 0, 185, 41);
    SetTabStop(true);
}

// ---- TCustomForm ----------------------------------------------------------------------------

TCustomForm::TCustomForm(TComponent* owner) : TScrollingWinControl(owner) {
    Init();
}

// The unnamed int only selects this overload; its value is not used.
TCustomForm::TCustomForm(TComponent* owner, int) : TScrollingWinControl(owner) {
    Init();
}

// Shared by both constructors. The canvas exists before SetBounds runs, since SizeChanged works on
// it.
void TCustomForm::Init() {
    canvas_ = std::make_unique<TControlCanvas>();
    icon_ = std::make_unique<TIcon>();
    canvas_->SetControl(this);
    // A form starts hidden. Writing the field instead of calling SetVisible keeps OnHide from
    // firing during construction.
    visible_ = false;
    SetColor(clBtnFace);
    SetBounds(0, 0, 320, 240);
    // Registration comes last, so an exception in the steps above cannot leave a pointer to a
    // half-built form in the screen's list.
    Screen().forms_.push_back(this);
}

// The form has no owner component, so nothing else frees it: the caller must delete it or call
// Release.
TCustomForm* TCustomForm::CreateParented(THandle parentWindow) {
    auto* form = new TCustomForm(nullptr);
    form->SetParentWindow(parentWindow);
    return form;
}

// Builds a real TForm instead of a TCustomForm, which also makes the result visible to
// TScreen::Forms and FormCount.
TForm* TForm::CreateParented(THandle parentWindow) {
    auto* form = new TForm(nullptr);
    form->SetParentWindow(parentWindow);
    return form;
}

TCustomForm::~TCustomForm() {
    // Set before OnDestroy so that code reached from the handler can tell that the form is going
    // away.
    state_.Include(TComponentStateFlag::csDestroying);
    // OnDestroy runs first, while the form's members and its place in the screen lists are still
    // intact. Exceptions must stop here, since one leaving a destructor ends the program; they are
    // reported with a null sender because the form is dying.
    try {
        OnDestroy(this);
    } catch (...) {
        Application().HandleException(nullptr);
    }
    TScreen& screen = Screen();
    // The active form is cleared directly and not through ActivateForm, so neither OnDeactivate
    // nor OnActiveFormChange fires for a form being destroyed. A focus that rests on the form or
    // inside it is dropped as well.
    if (screen.activeForm_ == this) {
        screen.activeForm_ = nullptr;
        if (detail::InsideOrSame(detail::Input().Focused, this)) detail::Input().Focused = nullptr;
    }
    EraseFrom(screen.forms_, this);
    // A form freed in the middle of its modal loop leaves the modal stack here; ShowModal then
    // learns of the loss from its guard.
    EraseFrom(detail::Input().ModalForms, static_cast<TCustomForm*>(this));
    for (TDesigner* d : Designers())
        if (d->form_ == this) d->form_ = nullptr;
}

namespace {
// Points `field` at `value`, moving the free notification along.
template <class T> void LinkTo(TComponent* self, T*& field, T* value) {
    // Setting the same value again must not disturb the existing subscription. Otherwise the old
    // target is unsubscribed before the field changes, and the new one will report its own
    // destruction to Notification.
    if (value == field) return;
    if (field) field->RemoveFreeNotification(self);
    field = value;
    if (value) value->FreeNotification(self);
}
} // namespace

void TCustomForm::SetMenu(TMainMenu* value) {
    LinkTo(this, menu_, value);
}
void TCustomForm::SetObjectMenuItem(TMenuItem* value) {
    LinkTo(this, objectMenuItem_, value);
}
void TCustomForm::SetWindowMenu(TMenuItem* value) {
    LinkTo(this, windowMenu_, value);
}

void TCustomForm::Notification(TComponent* c, TOperation op) {
    TScrollingWinControl::Notification(c, op);
    // Only removals matter here, and the component is merely compared by address. The checks below
    // are separate, not else-if, because one menu item may be held in both item fields.
    if (op != opRemove || !c) return;
    if (c == menu_) menu_ = nullptr;
    if (c == objectMenuItem_) objectMenuItem_ = nullptr;
    if (c == windowMenu_) windowMenu_ = nullptr;
}

void TCustomForm::SetIcon(TIcon* value) {
    // The form keeps its own TIcon for life and passes the value to its Assign, so the caller's
    // object is not adopted.
    icon_->Assign(value);
}

void TCustomForm::DoCreate() {
    if (created_) return;
    // Set before the event, so a handler that leads back here cannot fire OnCreate a second time.
    created_ = true;
    OnCreate(this);
}

void TCustomForm::VisibleChanged() {
    TScrollingWinControl::VisibleChanged();
    if (visible_)
        OnShow(this);
    else {
        // An OnHide handler may free the form, so the active-form check must not read this
        // afterwards without asking the guard. A hidden form that was active gives up activation,
        // leaving none active.
        TObjectGuard guard(this);
        OnHide(this);
        if (guard.Alive() && Screen().activeForm_ == this) detail::ActivateForm(nullptr);
    }
}

void TCustomForm::Show() {
    TObjectGuard guard(this);
    SetVisible(true);
    // SetVisible can run OnShow, whose handler may have freed the form.
    if (!guard.Alive()) return;
    BringToFront();
    // Focus goes to the remembered control if it can take it, otherwise to the first one
    // SelectNext accepts. Only when neither works is the form activated by itself, and the guard
    // is asked again because focus changes run handlers too.
    if (activeControl_ && activeControl_->CanFocus())
        activeControl_->SetFocus();
    else if (!SelectNext(nullptr, true, true) && guard.Alive())
        detail::ActivateForm(this);
}

void TCustomForm::SetActiveControl(TWinControl* value) {
    if (value == activeControl_) return;
    // The control must lie strictly inside the form; the form itself is refused. Null passes and
    // clears the reference.
    if (value && (value == this || !value->IsInside(this)))
        throw EInvalidOperation("Invalid active control");
    // On an active form the choice takes effect at once by moving the focus, and this path returns
    // without writing activeControl_ itself. On an inactive form the control is only remembered,
    // for Show to focus later.
    if (value && active_) {
        value->SetFocus();
        return;
    }
    activeControl_ = value;
}

void TCustomForm::SetPosition(TPosition value) {
    position_ = value;
    // Both centring modes use the full screen size: a 320 by 240 form on a 1920 by 1080 screen
    // lands at 800, 420. This happens once, when the value is set, so a later resize does not
    // centre it again. Other values are just stored.
    if (value == TPosition::poScreenCenter || value == TPosition::poDesktopCenter)
        SetBounds((Screen().Width() - width_) / 2, (Screen().Height() - height_) / 2, width_,
                  height_);
}

bool TCustomForm::CloseQuery() {
    // Starts as true, so a form without an OnCloseQuery handler may close.
    bool canClose = true;
    OnCloseQuery(this, canClose);
    return canClose;
}

void TCustomForm::DoClose(TCloseAction& action) {
    OnClose(this, action);
}

void TCustomForm::Close() {
    // For a modal form closing is only a request: the result is set, and the loop in ShowModal
    // notices it and runs CloseModal. Asking CloseQuery here as well would put the question to the
    // user twice.
    if (modal_) {
        ModalResult = mrCancel;
        return;
    }
    TObjectGuard guard(this);
    if (!CloseQuery() || !guard.Alive()) return;
    // The default the handler sees: an MDI child minimises, any other form hides. OnClose may
    // change it, and caNone cancels the close.
    TCloseAction action =
        formStyle_ == TFormStyle::fsMDIChild ? TCloseAction::caMinimize : TCloseAction::caHide;
    DoClose(action);
    if (!guard.Alive() || action == TCloseAction::caNone) return;
    // For the main form any action other than caNone ends the application, even caHide or
    // caMinimize.
    if (static_cast<TCustomForm*>(Application().MainForm()) == this)
        Application().Terminate();
    else if (action == TCloseAction::caHide)
        Hide();
    else if (action == TCloseAction::caMinimize)
        windowState_ = TWindowState::wsMinimized;
    else
        Release();
}

// Runs the closing questions for a modal form whose result is already set. The action starts as
// caNone, so a refused CloseQuery is treated like an OnClose handler that answers caNone.
void TCustomForm::CloseModal() {
    TObjectGuard guard(this);
    TCloseAction action = TCloseAction::caNone;
    if (CloseQuery() && guard.Alive()) {
        action = TCloseAction::caHide;
        DoClose(action);
    }
    if (!guard.Alive()) return;
    if (action == TCloseAction::caNone)
        ModalResult = mrNone;
    else if (action == TCloseAction::caFree)
        Release();
}

TModalResult TCustomForm::ShowModal() {
    // A visible form cannot become modal, and a second ShowModal on a form already in its loop is
    // refused too.
    if (visible_ || modal_) throw EInvalidOperation("Cannot make a visible window modal");
    TObjectGuard guard(this);
    modal_ = true;
    // A result left from an earlier run would otherwise end the loop on its first pass.
    ModalResult = mrNone;
    TModalResult result = mrNone;
    TApplication& app = Application();
    auto& modalForms = detail::Input().ModalForms;
    modalForms.push_back(this);
    // Leaves the modal stack however the loop ends (a freed form left it already).
    struct Pop {
        std::vector<TCustomForm*>& List;
        TCustomForm* Form;
        // Compares the pointer only, so it works even after the form has been freed.
        ~Pop() { EraseFrom(List, Form); }
    } pop{modalForms, this};
    try {
        Show();
    } catch (...) {
        // If Show fails the form must not stay marked modal, or Close would only set a result that
        // no loop reads. The stack entry is removed by Pop during unwinding.
        if (guard.Alive()) modal_ = false;
        throw;
    }
    while (guard.Alive()) {
        // Kept in a local because ModalResult cannot be read once the form is gone.
        result = ModalResult;
        // A terminating application turns into a cancel, so nested modal loops unwind instead of
        // waiting for a user choice.
        if (result == mrNone && app.Terminated()) ModalResult = result = mrCancel;
        if (result != mrNone) {
            // CloseModal may veto. For example, Close sets mrCancel, the OnCloseQuery handler
            // refuses, ModalResult returns to mrNone, and the loop goes on to the next message.
            // Any result still set afterwards ends the loop.
            CloseModal();
            if (!guard.Alive()) break;
            result = ModalResult;
            if (result != mrNone) break;
        }
        try {
            app.HandleMessage();
        } catch (...) {
            // An exception from a message handler is reported and the dialog stays open. The form
            // is named as sender only while it still exists.
            app.HandleException(guard.Alive() ? this : nullptr);
        }
        if (guard.Alive()) result = ModalResult;
    }
    // A form freed during closing still returns the result that was being processed, while one
    // freed by an ordinary message has none, and the caller gets mrCancel.
    if (!guard.Alive()) return result == mrNone ? mrCancel : result;
    // The modal state is undone before Hide, so an OnHide handler sees an ordinary form. The
    // result is a local, so it survives even if that handler frees the form.
    modal_ = false;
    EraseFrom(modalForms, static_cast<TCustomForm*>(this));
    Hide();
    return result;
}

// Destruction is deferred through the message queue, so handlers of this form still on the call
// stack can finish. The flag lets only one message be pending, which prevents a second delete, and
// it stays clear if posting fails so that the call can be repeated.
void TCustomForm::Release() {
    if (releasing_) return;
    releasing_ = PostMessage(CM_RELEASE);
}

void TCustomForm::WndProc(TMessage& message) {
    if (message.Msg == CM_RELEASE) {
        // Nothing may touch a member or call the base after this, hence the immediate return. It
        // also means a form that is released must have been created with new.
        delete this;
        return;
    }
    // Handled here without passing it on, so a window close request follows the same questions and
    // close actions as a call to Close.
    if (message.Msg == WM_CLOSE) {
        Close();
        return;
    }
    TScrollingWinControl::WndProc(message);
}

void TCustomForm::PaintWindow() {
    OnPaint(this);
}

void TCustomForm::SizeChanged() {
    // Drops the canvas handle obtained for the old size.
    if (canvas_) canvas_->FreeHandle();
}

// A null result means that no form wants to see the keys before the focused control does.
TWinControl* TCustomForm::KeyPreviewForm() const {
    return KeyPreview ? const_cast<TCustomForm*>(this) : nullptr;
}

// ---- TDataModule, TDesigner -----------------------------------------------------------------

TDataModule::TDataModule(TComponent* owner) : TComponent(owner) {
    Screen().dataModules_.push_back(this);
}

TDataModule::~TDataModule() {
    // As with forms, exceptions from the handler must not leave the destructor. The module is
    // still in the screen's list while OnDestroy runs and is removed only afterwards.
    try {
        OnDestroy(this);
    } catch (...) {
        Application().HandleException(nullptr);
    }
    EraseFrom(Screen().dataModules_, this);
}

void TDataModule::DoCreate() {
    if (created_) return;
    created_ = true;
    OnCreate(this);
}

TDesigner::TDesigner() {
    Designers().push_back(this);
}

TDesigner::~TDesigner() {
    EraseFrom(Designers(), this);
    // The link runs both ways: a dying designer clears itself from the forms, and a dying form
    // clears itself from the designers. Either one may therefore be freed first.
    for (TCustomForm* f : Screen().forms_)
        if (f->designer_ == this) f->designer_ = nullptr;
}

// ---- TScreen --------------------------------------------------------------------------------

TScreen& Screen() {
    // Never destroyed: forms may outlive static destruction in a host.
    static TScreen* screen = new TScreen;
    return *screen;
}

TScreen::TScreen() : TComponent(nullptr), iconFont_(std::make_unique<TFont>()) {
    SetProcessWide();
}
TScreen::~TScreen() = default;

int TScreen::FormCount() const noexcept {
    // The cast result counts as true when non-null, so only TForm objects are counted. With a
    // TForm, a plain TCustomForm and another TForm in the list, the answer is 2.
    return static_cast<int>(std::count_if(forms_.begin(), forms_.end(), [](const TCustomForm* f) {
        return dynamic_cast<const TForm*>(f);
    }));
}

TForm* TScreen::Forms(int index) const {
    // Counts TForm entries only, since the increment is skipped when the cast fails. In a list of
    // TForm, TCustomForm, TForm, index 1 yields the third entry. Creating or freeing a form can
    // shift these indexes.
    int i = 0;
    if (index >= 0)
        for (TCustomForm* f : forms_)
            if (auto* form = dynamic_cast<TForm*>(f); form && i++ == index) return form;
    throw EListError(Format("List index out of bounds (%d)", {index}));
}

TCustomForm* TScreen::CustomForms(int index) const {
    // The sign must be checked before the cast below, which would turn a negative index into a
    // huge one.
    if (index < 0 || index >= CustomFormCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return forms_[static_cast<std::size_t>(index)];
}

TDataModule* TScreen::DataModules(int index) const {
    if (index < 0 || index >= DataModuleCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return dataModules_[static_cast<std::size_t>(index)];
}

TForm* TScreen::ActiveForm() const noexcept {
    // Null when no form is active and also when the active one is not a TForm.
    return dynamic_cast<TForm*>(activeForm_);
}

TWinControl* TScreen::ActiveControl() const noexcept {
    return detail::Input().Focused;
}

TStrings* TScreen::Fonts() const {
    // Filled on first use and then kept, so fonts installed later do not appear. The screen owns
    // the list, and callers must not free it.
    if (!fonts_) {
        fonts_ = std::make_unique<TStringList>();
        for (const std::string& family : Widgetset().FontFamilies())
            fonts_->Add(family);
    }
    return fonts_.get();
}

TStrings* TScreen::Imes() const {
    // The list starts empty and is created on demand, so callers get an object to query and not
    // null.
    if (!imes_) imes_ = std::make_unique<TStringList>();
    return imes_.get();
}

bool TScreen::ShowsWindows() const {
    return Widgetset().PeersWhenShowing();
}
std::int32_t TScreen::Width() const {
    // The metrics are asked of the widgetset on each call and not cached here.
    return Widgetset().ScreenSize().X;
}
std::int32_t TScreen::Height() const {
    return Widgetset().ScreenSize().Y;
}
std::int32_t TScreen::PixelsPerInch() const {
    return Widgetset().PixelsPerInch();
}

// ---- Activation and references the forms hold -----------------------------------------------

namespace detail {

// Makes a form the active one, or none when given null. Handlers may activate another form or free
// one, so the state is updated before each event and checked again after it.
void ActivateForm(TCustomForm* form) {
    TScreen& screen = Screen();
    TCustomForm* old = screen.activeForm_;
    if (old == form) return;
    // Switched before OnDeactivate, so the handler of the old form already sees the new one as
    // active.
    screen.activeForm_ = form;
    if (old) {
        old->active_ = false;
        old->OnDeactivate(old);
    }
    // The old form's handler may have activated a third form or destroyed this one, whose
    // destructor clears activeForm_. If A gives way to B and A's handler activates C, then B no
    // longer matches here and is not marked active.
    if (form && screen.activeForm_ == form) {
        TObjectGuard guard(form);
        form->active_ = true;
        form->OnActivate(form);
        // When the form was freed by its own OnActivate, the change event is skipped.
        if (!guard.Alive()) return;
    }
    screen.OnActiveFormChange(&screen);
}

void ActiveControlChanged() {
    Screen().OnActiveControlChange(&Screen());
}

// Clears the references forms hold to a control that is going away, including references to
// something inside it: removing a panel also clears an active edit box placed on it. All forms are
// searched, and no events are raised.
void ScreenControlGone(TControl* control) noexcept {
    for (TCustomForm* f : Screen().forms_) {
        if (detail::InsideOrSame(f->activeControl_, control)) f->activeControl_ = nullptr;
        if (detail::InsideOrSame(f->ActiveOleControl, control)) f->ActiveOleControl = nullptr;
    }
}

} // namespace detail

} // namespace vcl
