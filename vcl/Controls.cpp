/*
 * Implements the tree of visual controls: parents and children, layout, visibility, colour and
 * font inheritance, focus, mouse and key messages, and painting. A windowed control keeps its
 * state in fields and mirrors it to a widgetset peer that is created on demand. Focus, mouse
 * capture, drag state and the handle map are shared through detail::Input(), so a control that
 * leaves the tree or dies must be taken out of them. Handlers can free the control that called
 * them; methods therefore hold a TObjectGuard and ask it before touching their fields again.
 * Painting is posted and merged, and layout runs at once unless it is disabled.
 */
#include "vcl/Controls.h"

#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h" // the renderer every control paints through
#include "vcl/SysUtils.h"
#include "vcl/internal/ControlSurface.h"
#include "vcl/internal/ControlsState.h"

#include <algorithm>

namespace vcl {

namespace {

constexpr const char* kAlignNames[] = {"alNone", "alTop",   "alBottom",
                                       "alLeft", "alRight", "alClient"};

constexpr const char* kControlStateNames[] = {"csLButtonDown",  "csClicked",         "csPalette",
                                              "csReadingState", "csAlignmentNeeded", "csFocusing",
                                              "csCreating",     "csPaintCopy"};
constexpr const char* kControlStyleNames[] = {
    "csAcceptsControls", "csCaptureMouse",     "csDesignInteractive",
    "csClickEvents",     "csFramed",           "csSetCaption",
    "csOpaque",          "csDoubleClicks",     "csFixedWidth",
    "csFixedHeight",     "csNoDesignVisible",  "csReplicatable",
    "csNoStdEvents",     "csDisplayDragImage", "csReflector"};

constexpr TPropInfo kControlProps[] = {
    Prop<&TControl::Align, &TControl::SetAlign>("Align", tkEnumeration, "TAlign")
        .WithNames(kAlignNames),
    Prop<&TControl::BoundsRect, &TControl::SetBoundsRect>("BoundsRect", tkRecord, "TRect")
        .AsPublic(),
    Prop<&TControl::ClientHeight, &TControl::SetClientHeight>("ClientHeight", tkInteger, "Integer"),
    Prop<&TControl::ClientOrigin>("ClientOrigin", tkRecord, "TPoint").AsPublic(),
    Prop<&TControl::ClientRect>("ClientRect", tkRecord, "TRect").AsPublic(),
    Prop<&TControl::ClientWidth, &TControl::SetClientWidth>("ClientWidth", tkInteger, "Integer"),
    Prop<&TControl::ControlState, &TControl::SetControlState>("ControlState", tkSet,
                                                              "TControlState")
        .WithNames(kControlStateNames)
        .AsPublic()
        .AsField(),
    Prop<&TControl::ControlStyle, &TControl::SetControlStyle>("ControlStyle", tkSet,
                                                              "TControlStyle")
        .WithNames(kControlStyleNames)
        .AsPublic()
        .AsField(),
    Prop<&TControl::Parent, &TControl::SetParent>("Parent", tkClass, "TWinControl")
        .WithClass(TWinControl::StaticClass()),
    Prop<&TControl::ShowHint, &TControl::SetShowHint>("ShowHint", tkEnumeration, "Boolean"),
    Prop<&TControl::Visible, &TControl::SetVisible>("Visible", tkEnumeration, "Boolean")
        .WithDefault(1),
    Prop<&TControl::Enabled, &TControl::SetEnabled>("Enabled", tkEnumeration, "Boolean")
        .WithDefault(1),
    Prop<&TControl::WindowProc, &TControl::SetWindowProc>("WindowProc", tkMethod, "TWndMethod"),
    Prop<&TControl::Left, &TControl::SetLeft>("Left", tkInteger, "Integer"),
    Prop<&TControl::Top, &TControl::SetTop>("Top", tkInteger, "Integer"),
    Prop<&TControl::Width, &TControl::SetWidth>("Width", tkInteger, "Integer"),
    Prop<&TControl::Height, &TControl::SetHeight>("Height", tkInteger, "Integer"),
    Prop<&TControl::Cursor, &TControl::SetCursor>("Cursor", tkInteger, "TCursor").WithDefault(0),
    Prop<&TControl::Hint, &TControl::SetHint>("Hint", tkLString, "string").AsField(),
};

// Reading Handle through this table has an effect: the getter creates the peer, and with it the
// parent's, if there is none yet. The TabOrder default of -1 is the value its getter gives for a
// control without a parent.
constexpr TPropInfo kWinControlProps[] = {
    Prop<&TWinControl::Brush>("Brush", tkClass, "TBrush").WithClass(TBrush::StaticClass()),
    Prop<&TWinControl::ControlCount>("ControlCount", tkInteger, "Integer"),
    Prop<&TWinControl::Handle>("Handle", tkInteger, "HWnd"),
    Prop<&TWinControl::ParentWindow, &TWinControl::SetParentWindow>("ParentWindow", tkInteger,
                                                                    "HWnd"),
    Prop<&TWinControl::Showing>("Showing", tkEnumeration, "Boolean"),
    Prop<&TWinControl::TabOrder, &TWinControl::SetTabOrder>("TabOrder", tkInteger, "TTabOrder")
        .WithDefault(-1),
    Prop<&TWinControl::TabStop, &TWinControl::SetTabStop>("TabStop", tkEnumeration, "Boolean")
        .WithDefault(0),
    Prop<&TWinControl::HelpContext, &TWinControl::SetHelpContext>("HelpContext", tkInteger,
                                                                  "THelpContext")
        .WithDefault(0)
        .AsField(),
};

std::string CaptionOf(const THintWindow* w) {
    return w->Caption();
}
void SetCaptionOf(THintWindow* w, const std::string& v) {
    w->SetCaption(v);
}
std::int32_t ColorOf(const THintWindow* w) {
    return w->Color();
}
TCanvas* CanvasOf(const THintWindow* w) {
    return w->Canvas();
}
void SetColorOf(THintWindow* w, std::int32_t v) {
    w->SetColor(v);
}

constexpr TPropInfo kHintWindowProps[] = {
    Prop<&CaptionOf, &SetCaptionOf>("Caption", tkLString, "TCaption"),
    Prop<&ColorOf, &SetColorOf>("Color", tkInteger, "TColor"),
    Prop<&CanvasOf>("Canvas", tkClass, "TCanvas").WithClass(TCanvas::StaticClass()),
};

// The owner argument is ignored, since a drag object is not a component and cannot be put in an
// owner's list.
TObject* CreateDragObject(TComponent*) {
    return new TDragObject;
}
TObject* CreateControlCanvas(TComponent*) {
    return new TControlCanvas;
}

constexpr TPropInfo kControlCanvasProps[] = {
    Prop<&TControlCanvas::Control, &TControlCanvas::SetControl>("Control", tkClass, "TControl")
        .WithClass(TControl::StaticClass()),
};
// Starts without a control, but its constructor still registers it in the shared list.
TObject* CreateDragControlObject(TComponent*) {
    return new TDragControlObject(nullptr);
}

constexpr TPropInfo kDragControlObjectProps[] = {
    Prop<&TDragControlObject::Control>("Control", tkClass, "TControl").AsPublic(),
};

// ---- Methods scripts call ---------------------------------------------------------------------
// Simulated input takes the same path as a window's; keys are passed by
// value and the key a handler left is returned.

std::uint16_t KeyDownOf(TWinControl* c, std::uint16_t key, TShiftState shift) {
    c->KeyDown(key, shift);
    return key;
}
std::uint16_t KeyUpOf(TWinControl* c, std::uint16_t key, TShiftState shift) {
    c->KeyUp(key, shift);
    return key;
}
// A character as a one-character text; "" once a handler dropped it.
std::string KeyPressOf(TWinControl* c, std::string key) {
    // The size is counted in bytes, so an empty text and a character encoded in several bytes are
    // both refused.
    if (key.size() != 1) throw EArgumentException("KeyPress takes one character");
    char k = key[0];
    c->KeyPress(k);
    // A handler drops the character by setting it to zero, which comes back as an empty text and
    // not as a text holding a zero byte.
    return k ? std::string(1, k) : std::string();
}

constexpr TMethodInfo kDragObjectMethods[] = {
    Method<&TDragObject::DragPos>("DragPos"),
    Method<&TDragObject::DragTarget>("DragTarget"),
};

constexpr TMethodInfo kControlMethods[] = {
    Method<&TControl::Show>("Show"),
    Method<&TControl::Hide>("Hide"),
    Method<&TControl::Click>("Click"),
    Method<&TControl::DblClick>("DblClick"),
    Method<&TControl::BringToFront>("BringToFront"),
    Method<&TControl::SendToBack>("SendToBack"),
    Method<&TControl::Invalidate>("Invalidate"),
    Method<&TControl::Repaint>("Repaint"),
    Method<&TControl::Update>("Update"),
    Method<&TControl::SetBounds>("SetBounds"),
    Method<&TControl::ClientToScreen>("ClientToScreen"),
    Method<&TControl::ScreenToClient>("ScreenToClient"),
    Method<&TControl::Perform>("Perform", 0, 0),
    Method<&TControl::MouseDown>("MouseDown"),
    Method<&TControl::MouseMove>("MouseMove"),
    Method<&TControl::MouseUp>("MouseUp"),
    Method<&TControl::BeginDrag>("BeginDrag", false),
    Method<&TControl::EndDrag>("EndDrag", true),
    Method<&TControl::Dragging>("Dragging"),
    // Renders the control and everything visible inside it headless: into a
    // bitmap (which takes its size), or onto a canvas at a place.
    Method<static_cast<void (*)(TControl*, TBitmap*)>(&PaintTo)>("PaintTo"),
    Method<static_cast<void (*)(TControl*, TCanvas*, int, int)>(&PaintTo)>("PaintTo"),
};

constexpr TMethodInfo kWinControlMethods[] = {
    Method<&TWinControl::Controls>("Controls"),
    Method<&TWinControl::ContainsControl>("ContainsControl"),
    Method<&TWinControl::CanFocus>("CanFocus"),
    Method<&TWinControl::SetFocus>("SetFocus"),
    Method<&TWinControl::Focused>("Focused"),
    Method<&TWinControl::SelectNext>("SelectNext"),
    Method<&KeyDownOf>("KeyDown"),
    Method<&KeyPressOf>("KeyPress"),
    Method<&KeyUpOf>("KeyUp"),
    Method<&TWinControl::PostMessage>("PostMessage", 0, 0),
    Method<&TWinControl::Realign>("Realign"),
    Method<&TWinControl::DisableAlign>("DisableAlign"),
    Method<&TWinControl::EnableAlign>("EnableAlign"),
};

constexpr TMethodInfo kControlCanvasMethods[] = {
    Method<&TControlCanvas::FreeHandle>("FreeHandle"),
};

constexpr TMethodInfo kHintWindowMethods[] = {
    Method<&THintWindow::ActivateHint>("ActivateHint"),
    Method<&THintWindow::ReleaseHandle>("ReleaseHandle"),
};

} // namespace

VCL_DEFINE_CLASS_METHODS(TDragObject, TObject, "Controls", {}, false, CreateDragObject,
                         kDragObjectMethods)
VCL_DEFINE_CLASS(TDragControlObject, TDragObject, "Controls", kDragControlObjectProps, false,
                 CreateDragControlObject)
VCL_DEFINE_CLASS_METHODS(TControl, TComponent, "Controls", kControlProps, true,
                         ComponentCreator<TControl>, kControlMethods)
VCL_DEFINE_CLASS_METHODS(TWinControl, TControl, "Controls", kWinControlProps, true,
                         ComponentCreator<TWinControl>, kWinControlMethods)
VCL_DEFINE_CLASS_METHODS(TControlCanvas, TCanvas, "Controls", kControlCanvasProps, true,
                         CreateControlCanvas, kControlCanvasMethods)
VCL_DEFINE_CLASS(TGraphicControl, TControl, "Controls", {}, true, ComponentCreator<TGraphicControl>)
VCL_DEFINE_CLASS(TCustomControl, TWinControl, "Controls", {}, true,
                 ComponentCreator<TCustomControl>)
VCL_DEFINE_CLASS_METHODS(THintWindow, TCustomControl, "Controls", kHintWindowProps, true,
                         ComponentCreator<THintWindow>, kHintWindowMethods)

namespace detail {

// Called at the end of TControl's destructor, when the derived parts no longer exist. It therefore
// compares addresses and clears the shared references, without calling methods on the control.
void ControlGone(TControl* control) noexcept {
    TInputState& in = Input();
    if (SameObject(in.Focused, control)) in.Focused = nullptr;
    if (in.Capture == control) in.Capture = nullptr;
    if (in.DragTarget == control) {
        in.DragTarget = nullptr;
        in.DragAccepted = false;
    }
    if (in.DragControl == control) {
        // The dragged control is gone: the drag ends without a drop.
        if (in.OwnsDragObject) delete in.DragObject;
        // A drag object owned here is deleted before the walk below, because a TDragControlObject
        // takes itself out of that list in its destructor.
        in.DragObject = nullptr;
        in.OwnsDragObject = false;
        in.DragControl = nullptr;
        in.DragActive = false;
        in.DragTarget = nullptr;
    }
    for (TDragControlObject* d : in.DragControlObjects)
        if (d->Control() == control) d->control_ = nullptr;
    // Written straight to the field, as SetControl would also release the canvas handle. From here
    // on CreateHandle returns without making one.
    for (TControlCanvas* c : in.ControlCanvases)
        if (c->Control() == control) c->control_ = nullptr;
    ScreenControlGone(control);
}

} // namespace detail

// ---- Drag objects ---------------------------------------------------------------------------

TCursor TDragObject::GetDragCursor(bool accepted, std::int32_t, std::int32_t) {
    return accepted ? crDrag : crNoDrop;
}

TDragControlObject::TDragControlObject(TControl* control) : control_(control) {
    // Registered so that ControlGone can clear the pointer when the control dies before this
    // object.
    detail::Input().DragControlObjects.push_back(this);
}

TDragControlObject::~TDragControlObject() {
    auto& list = detail::Input().DragControlObjects;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

// ---- TControl: tree and geometry ------------------------------------------------------------

TControl::TControl(TComponent* owner) : TComponent(owner), font_(std::make_unique<TFont>()) {
    font_->OnChange.Bind(this, &TControl::FontChanged);
}

void TControl::FontChanged(TObject*) {
    // Both a direct edit of the font and the copy from the parent arrive here. The flag tells them
    // apart: a direct edit ends the link to the parent's font, a copy keeps it.
    if (!takingParentFont_) parentFont_ = false;
    Invalidate();
    // A child that takes the font gets its own change event, which passes the font on to its
    // children in turn.
    if (auto* w = AsWinControl())
        for (TControl* c : w->controls_)
            if (c->parentFont_) c->TakeParentFont();
}

void TControl::TakeParentFont() {
    if (!parent_) return;
    // Clears the flag on every way out. If it stayed set after a failed Assign, later direct edits
    // would no longer end the link to the parent.
    struct Taking {
        bool& Flag;
        explicit Taking(bool& f) : Flag(f) { Flag = true; }
        ~Taking() { Flag = false; }
    } taking(takingParentFont_);
    font_->Assign(parent_->font_.get());
}

void TControl::SetParentFont(bool value) {
    parentFont_ = value;
    // Without a parent nothing is copied yet; InsertControl does it later because parentFont_ is
    // set. Switching the flag off keeps the font the control has now.
    if (value) TakeParentFont();
}

TControl::~TControl() {
    // TComponent's destructor sets this flag too, but it runs after this body, and the parent is
    // told before that.
    state_.Include(TComponentStateFlag::csDestroying);
    if (parent_) {
        try {
            parent_->RemoveControl(this);
        } catch (...) {
            // The control has left the parent's lists before the parent
            // re-aligns what is left; a layout that fails there waits for
            // the parent's next change, as a destructor cannot fail.
        }
    }
    // Done after leaving the parent, so nothing that the parent's layout or handlers stored about
    // this control in the shared state stays behind.
    detail::ControlGone(this);
}

bool TControl::IsInside(const TControl* ancestor) const noexcept {
    // The walk starts at the control itself, so a control counts as inside itself.
    for (const TControl* p = this; p; p = p->parent_)
        if (p == ancestor) return true;
    return false;
}

void TControl::SetParent(TWinControl* parent) {
    if (parent == parent_) return;
    // A cycle would make the walks up the parent chain, such as IsInside and Showing, run forever.
    if (parent && parent->IsInside(this))
        throw EInvalidOperation(
            "A control cannot have itself or one of its children as its parent");
    if (parent_) parent_->RemoveControl(this);
    if (parent) parent->InsertControl(this);
}

void TControl::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                         std::int32_t height) {
    // Negative sizes become zero before the comparison, so setting -5 on a control of width 0
    // counts as no change.
    width = std::max(width, 0);
    height = std::max(height, 0);
    // Ends early without events, which also keeps a layout that places everything where it already
    // is from raising OnResize.
    if (left == left_ && top == top_ && width == width_ && height == height_) return;
    // Has to be worked out before the fields are overwritten.
    const bool sized = width != width_ || height != height_;
    left_ = left;
    top_ = top;
    width_ = width;
    height_ = height;
    TObjectGuard guard(this);
    if (auto* w = AsWinControl()) {
        w->PeerBounds();
        // Children depend on the size alone, so a plain move does not lay them out again. Their
        // handlers may free this control, hence the check that follows.
        if (sized) w->Realign();
        if (!guard.Alive()) return;
    }
    // The parent may correct the bounds at once: an alTop control set to width 50 where the layout
    // area is 200 wide is put back to 200 by a nested SetBounds.
    if (align_ != TAlign::alNone) RequestAlign();
    if (guard.Alive() && sized) {
        // Comes before Resize so that an OnResize handler which draws does not use a canvas made
        // for the old size.
        SizeChanged();
        Resize();
    }
}

TPoint TControl::ClientOrigin() const {
    // A control without a parent takes its own position as screen coordinates, and the sum up the
    // chain starts there: a form at 100, a panel at 10 in it and a button at 5 in that give 115.
    if (!parent_) return TPoint{left_, top_};
    const TPoint p = parent_->ClientOrigin();
    return TPoint{WrapAdd(p.X, left_), WrapAdd(p.Y, top_)};
}

TPoint TControl::ClientToScreen(TPoint p) const {
    const TPoint o = ClientOrigin();
    return TPoint{WrapAdd(p.X, o.X), WrapAdd(p.Y, o.Y)};
}

TPoint TControl::ScreenToClient(TPoint p) const {
    const TPoint o = ClientOrigin();
    return TPoint{WrapSub(p.X, o.X), WrapSub(p.Y, o.Y)};
}

void TControl::SetAlign(TAlign value) {
    if (value == align_) return;
    const TAlign old = align_;
    align_ = value;
    // Siblings share the remaining space, so the whole parent is laid out again, both when a
    // control joins an edge and when it lets go of one.
    if (parent_ && (old != TAlign::alNone || value != TAlign::alNone)) parent_->Realign();
}

void TControl::RequestAlign() {
    // The parent's own layout calls SetBounds on its aligned children, which leads back here;
    // asking again in the middle of it is skipped.
    if (parent_ && !parent_->aligning_) parent_->Realign();
}

void TControl::SetVisible(bool value) {
    if (value == visible_) return;
    visible_ = value;
    TObjectGuard guard(this);
    // The field is already changed when the message goes out, so a handler that reads Visible sees
    // the new value.
    VisibleChanged();
    if (!guard.Alive()) return;
    if (!value) {
        // Hidden: the focus cannot stay inside.
        if (auto* f = detail::Input().Focused; f && f->IsInside(this)) detail::ChangeFocus(nullptr);
        // ChangeFocus may have run handlers, so the capture is read afresh. Until the guard is
        // asked again, this serves as an address to compare with and no field is read.
        if (detail::Input().Capture && detail::Input().Capture->IsInside(this))
            detail::Input().Capture = nullptr;
    }
    if (guard.Alive() && align_ != TAlign::alNone) RequestAlign();
    // The parent is invalidated directly, since the control's own Invalidate passes nothing up
    // once it is hidden.
    if (guard.Alive() && parent_) parent_->Invalidate();
}

void TControl::VisibleChanged() {
    Perform(CM_VISIBLECHANGED, visible_ ? 1 : 0);
}

void TControl::SetEnabled(bool value) {
    if (value == enabled_) return;
    enabled_ = value;
    TObjectGuard guard(this);
    Perform(CM_ENABLEDCHANGED);
    if (!guard.Alive()) return;
    if (!value) {
        // A disabled control takes the focus away from everything inside it too, as CanFocus tests
        // the whole parent chain.
        if (auto* f = detail::Input().Focused; f && f->IsInside(this)) detail::ChangeFocus(nullptr);
        if (detail::Input().Capture && detail::Input().Capture->IsInside(this))
            detail::Input().Capture = nullptr;
    }
    if (guard.Alive()) Invalidate();
}

bool TControl::TakesInput() const noexcept {
    return detail::TakesInput(this);
}

void TControl::SetCaption(const std::string& value) {
    if (value == caption_) return;
    caption_ = value;
    TObjectGuard guard(this);
    Perform(CM_TEXTCHANGED);
    if (guard.Alive()) Invalidate();
}

bool TControl::ShowHint() const noexcept {
    // The question climbs for as long as each control follows its parent; at the top, where there
    // is none, the control's own value counts.
    if (parentShowHint_) return parent_ ? parent_->ShowHint() : showHint_;
    return showHint_;
}

TColor TControl::Color() const noexcept {
    return parentColor_ && parent_ ? parent_->Color() : color_;
}

void TControl::SetColor(TColor value) {
    // Setting a colour ends the link to the parent's colour even when the value equals the stored
    // one.
    parentColor_ = false;
    if (value == color_) return;
    color_ = value;
    ColorChanged();
}

void TControl::SetParentColor(bool value) {
    if (value == parentColor_) return;
    // The control's own colour stays stored while the parent's is followed, so switching the link
    // off brings it back.
    parentColor_ = value;
    ColorChanged();
}

void TControl::BringToFront() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    auto it = std::find(list.begin(), list.end(), this);
    // The last entry is the front one. In A B C D, bringing B to the front gives A C D B; the
    // others keep their order, and the tab order is a separate list that stays as it is.
    std::rotate(it, it + 1, list.end());
    parent_->Invalidate();
}

void TControl::SendToBack() {
    if (!parent_) return;
    auto& list = parent_->controls_;
    auto it = std::find(list.begin(), list.end(), this);
    // The mirror case: in A B C D, sending C to the back gives C A B D.
    std::rotate(list.begin(), it, it + 1);
    parent_->Invalidate();
}

void TControl::Invalidate() {
    ++invalidates_;
    // A plain control has no peer to repaint, so the request climbs to the first windowed parent.
    // A hidden control passes nothing up, as it shows nothing.
    if (parent_ && visible_) parent_->Invalidate();
}

void TControl::Update() {
    if (parent_) parent_->Update();
}

void TControl::Notification(TComponent* c, TOperation op) {
    // The base call undoes the free notification in both directions, so clearing the pointer is
    // all that is left to do.
    TComponent::Notification(c, op);
    if (op == opRemove && c && c == popupMenu_) popupMenu_ = nullptr;
}

void TControl::SetPopupMenu(TPopupMenu* value) {
    if (value == popupMenu_) return;
    // The old link goes first. The new one makes Notification clear popupMenu_ when the menu is
    // freed; a menu with the same owner needs no link, as the owner passes the news on.
    if (popupMenu_) popupMenu_->RemoveFreeNotification(this);
    popupMenu_ = value;
    if (value) value->FreeNotification(this);
}

void TControl::Resize() {
    OnResize(this);
}

// ---- TControl: messages ---------------------------------------------------------------------

std::intptr_t TControl::Perform(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
    // The message is handled before this returns, and Result stays 0 unless something sets it.
    TMessage message{msg, wparam, lparam, 0};
    Dispatch(message);
    return message.Result;
}

void TControl::DispatchToWindowProc(TMessage& message) {
    TObjectGuard guard(this);
    // The assigned window procedure runs first, and the control's own handling follows unless that
    // handler threw or freed the control.
    windowProc_(message);
    if (guard.Alive()) WndProc(message);
}

void TControl::WndProc(TMessage& message) {
    // Unpacked for every message, but the values have this meaning just in the mouse cases below;
    // other messages fall through to the default and ignore them.
    const TShiftState shift = TShiftState::FromBits(static_cast<std::uint32_t>(message.WParam));
    const TPoint p = detail::UnpackPoint(message.LParam);
    switch (message.Msg) {
    case 0x0201: // left button down
    case 0x0203: // left double click
        // A double click counts as a press here, so OnMouseDown fires for it as well; DblClick is
        // not called from this method.
        DoMouseDown(TMouseButton::mbLeft, shift, p.X, p.Y);
        break;
    case 0x0204:
    case 0x0206:
        DoMouseDown(TMouseButton::mbRight, shift, p.X, p.Y);
        break;
    case 0x0207:
    case 0x0209:
        DoMouseDown(TMouseButton::mbMiddle, shift, p.X, p.Y);
        break;
    case 0x0202:
        DoMouseUp(TMouseButton::mbLeft, shift, p.X, p.Y);
        break;
    case 0x0205:
        DoMouseUp(TMouseButton::mbRight, shift, p.X, p.Y);
        break;
    case 0x0208:
        DoMouseUp(TMouseButton::mbMiddle, shift, p.X, p.Y);
        break;
    case WM_MOUSEMOVE:
        DoMouseMove(shift, p.X, p.Y);
        break;
    default:
        break;
    }
}

void TControl::DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    OnMouseDown(this, button, shift, x, y);
}

void TControl::DoMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
    OnMouseMove(this, shift, x, y);
}

void TControl::DoMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    OnMouseUp(this, button, shift, x, y);
}

void TControl::Click() {
    OnClick(this);
}

void TControl::DblClick() {
    OnDblClick(this);
}

// Finds the innermost control under a point and rewrites x and y into that control's coordinates.
// For a panel at (10,20) holding a button at (15,0), the point (30,25) becomes (20,5) and then
// (5,5).
TControl* TControl::ControlAtPoint(std::int32_t& x, std::int32_t& y, bool allowDisabled) {
    auto* w = AsWinControl();
    if (!w) return this;
    const auto& list = w->controls_;
    // Walked from the back of the list, because the last child lies in front and has to win where
    // two overlap.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        TControl* c = *it;
        // A child skipped here lets the point through, to a sibling behind it or to this control.
        if (!c->visible_ || (!allowDisabled && !c->enabled_)) continue;
        // The right and bottom edges do not belong to the control: at left 10 with width 20 it
        // covers 10 to 29.
        if (x >= c->left_ && y >= c->top_ && x < c->left_ + c->width_ && y < c->top_ + c->height_) {
            x -= c->left_;
            y -= c->top_;
            return c->ControlAtPoint(x, y, allowDisabled);
        }
    }
    return this;
}

// ---- TWinControl ----------------------------------------------------------------------------

// Receives what is posted to one windowed control and hands it to the
// control's window procedure; what a handler raises goes to the application.
struct TWinControl::TQueue : TMessageTarget {
    explicit TQueue(TWinControl* control) : Control(control) {}
    // Reports the handle as it stands, 0 when there is none, and does not create a peer for it.
    std::uintptr_t MessageHandle() const noexcept override { return Control->handle_; }
    void WndProc(TMessage& message) override {
        // Kept in a local because a handler may free the control, whose destructor frees this
        // queue object too. After Perform the members can no longer be read.
        TWinControl* control = Control;
        TObjectGuard guard(control);
        try {
            message.Result = control->Perform(message.Msg, message.WParam, message.LParam);
        } catch (...) {
            // The exception is handed over even when the control is gone, then with a null sender.
            Application().HandleException(guard.Alive() ? control : nullptr);
        }
    }
    TWinControl* Control;
};

TWinControl::TWinControl(TComponent* owner) : TControl(owner), brush_(std::make_unique<TBrush>()) {
    windowed_ = true;
    brush_->SetColor(Color());
}

void TWinControl::ColorChanged() {
    // The brush is set first, so that code reacting to the colour change already finds it in the
    // new colour. Children that follow the parent's colour run through the same steps, level by
    // level.
    brush_->SetColor(Color());
    TControl::ColorChanged();
    for (TControl* c : controls_)
        if (c->parentColor_) c->ColorChanged();
}

TWinControl* TWinControl::CreateParented(THandle parentWindow) {
    // The control has neither an owner nor a parent, so no list frees it; that is left to the
    // caller.
    auto* control = new TWinControl(nullptr);
    control->SetParentWindow(parentWindow);
    return control;
}

TWinControl::~TWinControl() {
    // Set before the children go, so that removing them causes no layout and no posted paint
    // message.
    state_.Include(TComponentStateFlag::csDestroying);
    // A child control that owns this one (itself or through its owners)
    // would free it a second time: the ownership goes first.
    LeaveOwnerHeldBySelf([this](const TComponent* o) {
        auto* c = dynamic_cast<const TControl*>(o);
        return c && c->IsInside(this);
    });
    // Each child's destructor calls RemoveControl on this control, which shortens the list until
    // the loop ends.
    while (!controls_.empty())
        delete controls_.back();
    // The children have gone with their peers by now, so this releases the control's own. The
    // queue can go next because PostMessage refuses a control that is being destroyed and makes no
    // new one.
    DestroyHandle();
    queue_.reset();
    windowed_ = false; // what is left of it is a plain control
}

TControl* TWinControl::Controls(int index) const {
    if (index < 0 || index >= ControlCount())
        throw EListError(Format("List index out of bounds (%d)", {index}));
    return controls_[static_cast<std::size_t>(index)];
}

bool TWinControl::ContainsControl(const TControl* c) const noexcept {
    // Tests for a direct child; a control nested deeper gives false here, unlike IsInside.
    return c && c->parent_ == this;
}

void TWinControl::InsertControl(TControl* c) {
    if (!c || c->parent_ == this) return;
    // The old parent must let go first, since the control would otherwise stand in two lists and
    // be deleted by both.
    if (c->parent_) c->parent_->RemoveControl(c);
    c->parent_ = this;
    controls_.push_back(c);
    if (c->parentFont_) c->TakeParentFont();
    if (auto* w = c->AsWinControl()) {
        // The tab list holds windowed children alone, and a new one joins at its end.
        tabList_.push_back(w);
        // An existing peer is moved under the new parent's peer and not created again. A missing
        // one is made at once just when the widgetset wants peers for what is showing; otherwise
        // it waits for a call to Handle.
        if (handle_ && w->handle_) Widgetset().SetPeerParent(w->handle_, handle_);
        if (handle_ && !w->handle_ && w->Showing() && Widgetset().PeersWhenShowing()) w->Handle();
    }
    if (c->align_ != TAlign::alNone && c->visible_) Realign();
    Invalidate();
}

// Takes the child out of every list and shared reference before any layout runs. The focus is
// cleared directly and not through ChangeFocus, and what is left is laid out last.
void TWinControl::RemoveControl(TControl* c) {
    if (!c || c->parent_ != this) return;
    // The focus and the mouse cannot stay in a control that leaves the tree.
    if (detail::InsideOrSame(detail::Input().Focused, c)) detail::Input().Focused = nullptr;
    if (auto* cap = detail::Input().Capture; cap && cap->IsInside(c))
        detail::Input().Capture = nullptr;
    detail::ScreenControlGone(c);
    controls_.erase(std::find(controls_.begin(), controls_.end(), c));
    // Compared by address: a windowed child being destroyed is no longer a
    // TWinControl by its dynamic type (and its peer is already gone then).
    auto tab = std::find_if(tabList_.begin(), tabList_.end(),
                            [c](const TWinControl* w) { return detail::SameObject(w, c); });
    if (tab != tabList_.end()) {
        tabList_.erase(tab);
        // The peer is detached but kept, so a control on its way to another parent keeps its
        // handle.
        if (TWinControl* w = c->AsWinControl(); w && w->handle_)
            Widgetset().SetPeerParent(w->handle_, 0);
    }
    c->parent_ = nullptr;
    // A parent that is being destroyed removes its children one by one, and a layout after each
    // would be wasted work on a dying control.
    if (!state_.Contains(TComponentStateFlag::csDestroying)) {
        if (c->align_ != TAlign::alNone) Realign();
        Invalidate();
    }
}

THandle TWinControl::Handle() const {
    if (!handle_) CreateHandle();
    return handle_;
}

void TWinControl::CreateHandle() const {
    // The parent's peer has to exist first, because its handle is passed to SetPeerParent below.
    if (parent_) parent_->Handle();
    auto* self = const_cast<TWinControl*>(this);
    TWidgetset& ws = Widgetset();
    handle_ = ws.CreatePeer(self);
    // From here on FindControl can turn the handle back into this control; DestroyHandle removes
    // the entry again.
    detail::Input().Handles[handle_] = self;
    // Without a parent control the parent window counts if it belongs to a known control; any
    // other value is treated as no parent.
    THandle parentPeer =
        parent_ ? parent_->handle_ : (FindControl(parentWindow_) ? parentWindow_ : 0);
    ws.SetPeerParent(handle_, parentPeer);
    // Properties set before the peer existed were stored in fields alone, so the peer is given all
    // of them now.
    ws.SetPeerBounds(handle_, BoundsRect());
    ws.SetPeerText(handle_, caption_);
    ws.SetPeerEnabled(handle_, Enabled());
    ws.SetPeerVisible(handle_, Showing());
    if (ws.PeersWhenShowing())
        for (TWinControl* w : tabList_)
            if (!w->handle_ && w->Showing()) w->Handle();
}

void TWinControl::DestroyHandle() noexcept {
    // The walk goes down even when this control has no peer, since a child may have one. Children
    // lose theirs before the parent does.
    for (TWinControl* w : tabList_)
        w->DestroyHandle();
    if (!handle_) return;
    detail::Input().Handles.erase(handle_);
    Widgetset().DestroyPeer(handle_);
    // Back to 0, so the next call to Handle creates a new peer from the stored fields.
    handle_ = 0;
}

TWinControl* TWinControl::FindControl(THandle handle) noexcept {
    if (!handle) return nullptr;
    auto& map = detail::Input().Handles;
    auto it = map.find(handle);
    return it == map.end() ? nullptr : it->second;
}

void TWinControl::SetParentWindow(THandle value) {
    if (value == parentWindow_) return;
    parentWindow_ = value;
    // The value is stored in any case, but the peer moves just when there is no parent control,
    // which takes precedence over a parent window.
    if (handle_ && !parent_) Widgetset().SetPeerParent(handle_, FindControl(value) ? value : 0);
}

bool TWinControl::Showing() const noexcept {
    // One hidden ancestor is enough for false. Whether a peer exists plays no part.
    for (const TControl* p = this; p; p = p->parent_)
        if (!p->visible_) return false;
    return true;
}

void TWinControl::PeerBounds() const {
    if (handle_) Widgetset().SetPeerBounds(handle_, BoundsRect());
}

void TWinControl::SetVisible(bool value) {
    if (value == visible_) return;
    // Needed because the base method runs handlers that may free this control before its peer is
    // updated.
    TObjectGuard guard(this);
    TControl::SetVisible(value);
    if (!guard.Alive()) return;
    // Peers of this control and its windowed descendants follow Showing.
    struct Walk {
        static void Show(TWinControl* w) {
            // Each peer gets its own Showing and not the new value: a child that was hidden itself
            // stays hidden when its parent appears.
            if (w->handle_) Widgetset().SetPeerVisible(w->handle_, w->Showing());
            for (TWinControl* c : w->tabList_)
                Show(c);
        }
    };
    Walk::Show(this);
    // A control that was created hidden may reach its first showing without a peer, and some
    // widgetsets want one at that moment.
    if (!handle_ && Showing() && Widgetset().PeersWhenShowing()) Handle();
}

void TWinControl::SetEnabled(bool value) {
    TObjectGuard guard(this);
    TControl::SetEnabled(value);
    // The peer follows after the handlers have run, with the value that Enabled gives then.
    if (guard.Alive() && handle_) Widgetset().SetPeerEnabled(handle_, Enabled());
}

void TWinControl::SetCaption(const std::string& value) {
    TObjectGuard guard(this);
    TControl::SetCaption(value);
    if (guard.Alive() && handle_) Widgetset().SetPeerText(handle_, caption_);
}

void TWinControl::Invalidate() {
    ++invalidates_;
    if (handle_) Widgetset().InvalidatePeer(handle_, ClientRect());
    if (!paintPending_ && !state_.Contains(TComponentStateFlag::csDestroying)) {
        // Painted later, once, from the loop.
        paintPending_ = PostMessage(WM_PAINT);
    }
}

void TWinControl::Update() {
    // The posted paint message ends up here as well. After a direct Update has painted, that
    // message finds the flag down and does nothing.
    if (!paintPending_) return;
    // Cleared before painting, so an Invalidate from inside a paint handler posts a new message
    // and is not lost.
    paintPending_ = false;
    TObjectGuard guard(this);
    // The control's own surface comes first and the graphic children follow from back to front, so
    // they appear on top of it.
    PaintWindow();
    // Graphic children have no peer: they paint as part of their parent.
    for (std::size_t i = 0; guard.Alive() && i < controls_.size(); ++i)
        if (auto* g = dynamic_cast<TGraphicControl*>(controls_[i]); g && g->Visible()) g->Paint();
}

void TWinControl::PaintWindow() {}

bool TWinControl::PostMessage(std::uint32_t msg, std::uintptr_t wparam, std::intptr_t lparam) {
    if (state_.Contains(TComponentStateFlag::csDestroying)) return false;
    // Created at the first post, so a control that receives no posted messages has no queue.
    if (!queue_) queue_ = std::make_unique<TQueue>(this);
    return Application().PostMessage(queue_.get(), msg, wparam, lparam);
}

// ---- TWinControl: layout --------------------------------------------------------------------

void TWinControl::Realign() {
    if (alignDisabled_ > 0) {
        // The request is remembered and not lost: however many come in while layout is disabled,
        // EnableAlign runs one layout for them.
        controlState_.Include(TControlStateFlag::csAlignmentNeeded);
        return;
    }
    // Placing the children can lead back here through their handlers; the running layout is not
    // started a second time.
    if (aligning_ || state_.Contains(TComponentStateFlag::csDestroying)) return;
    aligning_ = true;
    TObjectGuard guard(this);
    try {
        TRect rect = AlignRect();
        AlignControls(nullptr, rect);
    } catch (...) {
        // If the flag stayed up after an exception, this control would refuse every later layout.
        if (guard.Alive()) aligning_ = false;
        throw;
    }
    if (guard.Alive()) aligning_ = false;
}

void TWinControl::EnableAlign() {
    // Calls nest: after two DisableAlign calls the second EnableAlign does the work, and one call
    // too many is ignored.
    if (alignDisabled_ > 0 && --alignDisabled_ == 0 &&
        controlState_.Contains(TControlStateFlag::csAlignmentNeeded)) {
        controlState_.Exclude(TControlStateFlag::csAlignmentNeeded);
        Realign();
    }
}

// Places the aligned children one after another and cuts each one's strip off rect. From 200 by
// 100, an alTop of height 20 and an alBottom of height 10 leave the rows 20 to 90; an alLeft of
// width 50 gets (0,20) with height 70, and alClient gets (50,20) at 150 by 70.
void TWinControl::AlignControls(TControl*, TRect& rect) {
    // One group per alignment, in the framework's order; inside a group the
    // controls keep their order on the edge they stick to (ties: back to front).
    static constexpr TAlign kOrder[] = {TAlign::alTop, TAlign::alBottom, TAlign::alLeft,
                                        TAlign::alRight, TAlign::alClient};
    std::vector<TControl*> group;
    for (TAlign align : kOrder) {
        group.clear();
        // Hidden controls take no space, so the others close the gap.
        for (TControl* c : controls_)
            if (c->align_ == align && c->visible_) group.push_back(c);
        if (group.empty()) continue;
        auto key = [align](const TControl* c) -> std::int64_t {
            switch (align) {
            case TAlign::alTop:
                return c->top_;
            case TAlign::alBottom:
                // Negated so that the lowest control sorts first and gets the outer edge: bottoms
                // of 100 and 80 give -100 and -80. The right edge works in the same way.
                return -static_cast<std::int64_t>(c->top_ + c->height_);
            case TAlign::alLeft:
                return c->left_;
            case TAlign::alRight:
                return -static_cast<std::int64_t>(c->left_ + c->width_);
            default:
                return 0;
            }
        };
        // After the first layout a group is in order already: a resize then
        // costs no sort.
        auto before = [&](const TControl* a, const TControl* b) { return key(a) < key(b); };
        if (align != TAlign::alClient && !std::is_sorted(group.begin(), group.end(), before))
            std::stable_sort(group.begin(), group.end(), before);
        // Remembered to notice whether a handler changes the number of children during the walk.
        const std::size_t count = controls_.size();
        for (TControl* c : group) {
            // Strips larger than the area can turn rect inside out: two alTop controls of height
            // 60 in 100 leave a height of -20, which is taken as 0 for those that follow.
            const std::int32_t w = std::max(rect.Width(), 0), h = std::max(rect.Height(), 0);
            switch (align) {
            case TAlign::alTop:
                c->SetBounds(rect.Left, rect.Top, w, c->height_);
                rect.Top += c->height_;
                break;
            case TAlign::alBottom:
                c->SetBounds(rect.Left, rect.Bottom - c->height_, w, c->height_);
                rect.Bottom -= c->height_;
                break;
            case TAlign::alLeft:
                c->SetBounds(rect.Left, rect.Top, c->width_, h);
                rect.Left += c->width_;
                break;
            case TAlign::alRight:
                c->SetBounds(rect.Right - c->width_, rect.Top, c->width_, h);
                rect.Right -= c->width_;
                break;
            default:
                // The rect is not reduced here, so several alClient controls all get the same area
                // and lie on top of each other.
                c->SetBounds(rect.Left, rect.Top, w, h);
                break;
            }
            // A handler (OnResize) took a control out of the tree: the group
            // may hold a freed one, so stop here; the removal laid out again.
            if (controls_.size() != count) return;
        }
    }
}

// ---- TWinControl: tab order and focus -------------------------------------------------------

int TWinControl::TabOrder() const noexcept {
    if (!parent_) return -1;
    const auto& list = parent_->tabList_;
    return static_cast<int>(std::find(list.begin(), list.end(), this) - list.begin());
}

void TWinControl::SetTabOrder(int value) {
    if (!parent_) return;
    auto& list = parent_->tabList_;
    const int n = static_cast<int>(list.size());
    // The list contains at least this control, so n - 1 is not negative. With four entries 9
    // becomes 3, and the value is the position after the move.
    value = std::clamp(value, 0, n - 1);
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin() + value, this);
}

std::vector<TWinControl*> TWinControl::TabOrderList() const {
    std::vector<TWinControl*> out;
    for (TWinControl* w : tabList_) {
        // A container comes just before its own children, so tabbing enters it and passes through
        // its content before going on to its next sibling.
        out.push_back(w);
        auto inner = w->TabOrderList();
        out.insert(out.end(), inner.begin(), inner.end());
    }
    return out;
}

TWinControl* TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
    const std::vector<TWinControl*> list = TabOrderList();
    const int n = static_cast<int>(list.size());
    if (n == 0) return nullptr;
    int start = static_cast<int>(std::find(list.begin(), list.end(), current) - list.begin());
    // A current control that is not in the list gives n. Starting at -1 or n makes the first step
    // land on the first entry going forward and on the last going backward.
    if (start == n) start = forward ? -1 : n;
    for (int step = 1; step <= n; ++step) {
        // Adding n before the second remainder keeps the index positive when going backward: from
        // 0 in a list of 4, step 1 gives -1, then 3.
        const int i = ((start + (forward ? step : -step)) % n + n) % n;
        TWinControl* c = list[static_cast<std::size_t>(i)];
        // The last step comes round to the current control, which is left out, so when nothing
        // else qualifies the result is null and the focus stays.
        if (c != current && c->CanFocus() && (!checkTabStop || c->tabStop_)) {
            c->SetFocus();
            return c;
        }
    }
    return nullptr;
}

bool TWinControl::CanFocus() const noexcept {
    // The whole chain counts, as a control on a hidden or disabled parent cannot take the focus
    // either. No peer is required for it.
    for (const TControl* p = this; p; p = p->parent_)
        if (!p->visible_ || !p->Enabled()) return false;
    return true;
}

void TWinControl::SetFocus() {
    // Refused with an exception and not ignored; SelectNext avoids it by asking CanFocus first.
    if (!CanFocus()) throw EInvalidOperation("Cannot focus a disabled or invisible window");
    detail::ChangeFocus(this);
}

bool TWinControl::Focused() const noexcept {
    return detail::Input().Focused == this;
}

void TWinControl::DoEnter() {
    OnEnter(this);
}
void TWinControl::DoExit() {
    OnExit(this);
}

// Handles focus, paint and keyboard messages itself and returns, so these do not reach TControl.
// Everything else, the mouse included, goes on to the inherited method.
void TWinControl::WndProc(TMessage& message) {
    switch (message.Msg) {
    case WM_SETFOCUS:
        DoEnter();
        return;
    case WM_KILLFOCUS:
        DoExit();
        return;
    case WM_PAINT:
        Update();
        return;
    case WM_KEYDOWN:
    case WM_KEYUP: {
        auto key = static_cast<std::uint16_t>(message.WParam);
        // Key messages carry the shift state in LParam because WParam holds the key; in mouse
        // messages it sits in WParam.
        const TShiftState shift = TShiftState::FromBits(static_cast<std::uint32_t>(message.LParam));
        if (message.Msg == WM_KEYDOWN)
            DoKeyDown(key, shift);
        else
            DoKeyUp(key, shift);
        // A handler may change the key or set it to zero. It is written back so that the sender of
        // the message can see what was left.
        message.WParam = key;
        return;
    }
    case WM_CHAR: {
        char key = static_cast<char>(message.WParam);
        DoKeyPress(key);
        // Going through unsigned char keeps a byte above 127 from being sign-extended: 0xE9
        // becomes 233 and not a huge value.
        message.WParam = static_cast<unsigned char>(key);
        return;
    }
    default:
        TControl::WndProc(message);
    }
}

// ---- TCustomControl, THintWindow ------------------------------------------------------------

// ---- Canvases -------------------------------------------------------------------------------

TControlCanvas::TControlCanvas() {
    // Registered so that ControlGone can cut the link when the control dies before its canvas.
    detail::Input().ControlCanvases.push_back(this);
}

TControlCanvas::~TControlCanvas() {
    auto& list = detail::Input().ControlCanvases;
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // The context has to go before the surface its handle came from.
    FreeContext();
    detail::DeleteControlSurface(surface_);
}

void TControlCanvas::SetControl(TControl* value) {
    if (value == control_) return;
    control_ = value;
    // The old handle was made for the previous control and its size, so it cannot serve the new
    // one.
    FreeHandle();
}

void TControlCanvas::FreeHandle() {
    if (HandleAllocated()) SetHandle(0);
}

void TControlCanvas::CreateHandle() {
    // A canvas without a control stays without a handle.
    if (!control_) return;
    // The surface is made once and reused; releasing the handle does not free it, and each new
    // handle states the size it needs.
    if (!surface_) surface_ = detail::NewControlSurface();
    const TRect client = control_->ClientRect();
    // A control of zero width or height still gets a surface of at least one by one.
    SetHandle(detail::ControlSurfaceHandle(surface_, std::max(client.Width(), 1),
                                           std::max(client.Height(), 1)));
}

TGraphicControl::TGraphicControl(TComponent* owner)
    : TControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
    canvas_->SetControl(this);
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::SizeChanged() {
    // Dropping the handle is enough, as CreateHandle reads the client size again when the next one
    // is made.
    canvas_->FreeHandle();
}

TCustomControl::TCustomControl(TComponent* owner)
    : TWinControl(owner), canvas_(std::make_unique<TControlCanvas>()) {
    canvas_->SetControl(this);
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::SizeChanged() {
    canvas_->FreeHandle();
}

void TCustomControl::PaintWindow() {
    ++paints_;
    Paint();
}

THintWindow::THintWindow(TComponent* owner) : TCustomControl(owner) {
    // Set in the field and not through SetVisible, so a new hint window starts hidden without
    // messages or a peer.
    visible_ = false;
    // This also ends the link to the parent's colour, so the hint colour holds wherever the window
    // is placed.
    SetColor(clInfoBk);
}

void THintWindow::ActivateHint(const TRect& rect, const std::string& hint) {
    // Text and bounds are set before showing, so a hidden hint window appears in its final place
    // with its final text.
    SetCaption(hint);
    SetBoundsRect(rect);
    Show();
}

TCustomForm* GetParentForm(const TControl* control) noexcept {
    if (!control) return nullptr;
    // Climbs to the topmost control, so a form placed inside another form is passed over in favour
    // of the outer one. If the top is not a form, the result is null.
    while (control->Parent())
        control = control->Parent();
    // The class record answers as a dynamic_cast would (a class being
    // destroyed reports the class it is at), without its cost on the
    // click and focus paths.
    return Is<TCustomForm>(control) ? static_cast<TCustomForm*>(const_cast<TControl*>(control))
                                    : nullptr;
}

} // namespace vcl
