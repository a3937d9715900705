// The one input path: mouse and key input routed to the control it is for,
// clicks, focus changes and drag and drop. A backend and a test call the
// same methods. Every handler may free its own control (or its form): code
// that touches a control after firing an event checks a guard first.

#include "vcl/Controls.h"

#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/internal/ControlsState.h"

namespace vcl {

namespace {

std::uint32_t UpMessage(TMouseButton b) noexcept {
    return b == TMouseButton::mbLeft ? 0x0202u : b == TMouseButton::mbRight ? 0x0205u : 0x0208u;
}

std::uintptr_t ShiftBits(TShiftState shift) noexcept {
    return shift.Bits();
}

// The source handlers see: the dragged control for a control drag object,
// else the drag object itself.
TObject* DragSource(detail::TInputState& in) {
    if (auto* d = dynamic_cast<TDragControlObject*>(in.DragObject)) return d->Control();
    return in.DragObject;
}

void ResetDrag(detail::TInputState& in) noexcept {
    if (in.OwnsDragObject) delete in.DragObject;
    in.DragObject = nullptr;
    in.OwnsDragObject = false;
    in.DragControl = nullptr;
    in.DragActive = false;
    in.DragTarget = nullptr;
    in.DragAccepted = false;
}

// Starts a pending drag: OnStartDrag may supply the drag object.
void StartDrag(detail::TInputState& in) {
    TControl* control = in.DragControl;
    TObjectGuard guard(control);
    TDragObject* object = nullptr;
    control->OnStartDrag(control, object);
    if (!guard.Alive() || in.DragControl != control) return;
    if (object) {
        in.DragObject = object;
        in.OwnsDragObject = false;
    } else {
        in.DragObject = new TDragControlObject(control);
        in.OwnsDragObject = true;
    }
    in.DragActive = true;
}

// The drag moved to `screen` over `target` (null: over nothing).
void DragMoveTo(detail::TInputState& in, TControl* target, TPoint screen) {
    in.DragPos = screen;
    TObject* source = DragSource(in);
    if (in.DragTarget && in.DragTarget != target) {
        TControl* old = in.DragTarget;
        const TPoint p = old->ScreenToClient(screen);
        in.DragTarget = nullptr;
        in.DragAccepted = false;
        old->DragOver(source, p.X, p.Y, TDragState::dsDragLeave);
    }
    if (!target || !in.DragActive) return;
    const TPoint p = target->ScreenToClient(screen);
    const TDragState state =
        in.DragTarget == target ? TDragState::dsDragMove : TDragState::dsDragEnter;
    in.DragTarget = target;
    TObjectGuard guard(target);
    const bool accepted = target->DragOver(source, p.X, p.Y, state);
    if (guard.Alive() && in.DragTarget == target) in.DragAccepted = accepted;
    if (in.DragObject) in.DragObject->DragMoved(screen, in.DragTarget);
}

} // namespace

// ---- Mouse ----------------------------------------------------------------------------------

void TControl::MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    // The target is this control or lies inside it, so its own test covers
    // this control's visibility, enabling and modal form too.
    TControl* target = ControlAtPoint(x, y);
    if (!target || !target->TakesInput()) return;
    detail::TInputState& in = detail::Input();
    TObjectGuard guard(target);
    if (button == TMouseButton::mbLeft) {
        // A windowed control that stops Tab takes the focus from the click.
        if (auto* w = target->AsWinControl(); w && w->TabStop() && w->CanFocus() && !w->Focused()) {
            w->SetFocus();
            if (!guard.Alive()) return;
        }
        if (target->controlStyle_.Contains(TControlStyleFlag::csCaptureMouse)) in.Capture = target;
        if (target->controlStyle_.Contains(TControlStyleFlag::csClickEvents))
            target->controlState_.Include(TControlStateFlag::csClicked);
        target->controlState_.Include(TControlStateFlag::csLButtonDown);
    }
    shift.Include(button == TMouseButton::mbLeft    ? TShiftStateFlag::ssLeft
                  : button == TMouseButton::mbRight ? TShiftStateFlag::ssRight
                                                    : TShiftStateFlag::ssMiddle);
    if (shift.Contains(TShiftStateFlag::ssDouble) &&
        target->controlStyle_.Contains(TControlStyleFlag::csDoubleClicks)) {
        target->DblClick();
        if (!guard.Alive()) return;
    }
    target->Perform(MouseDownMessage(button), ShiftBits(shift), detail::PackPoint(x, y));
    if (!guard.Alive()) return;
    if (button == TMouseButton::mbLeft && target->dragMode_ == TDragMode::dmAutomatic &&
        !shift.Contains(TShiftStateFlag::ssDouble))
        target->BeginDrag(false);
}

void TControl::MouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
    if (!TakesInput()) return;
    detail::TInputState& in = detail::Input();
    const TPoint screen = ClientToScreen(TPoint{x, y});
    if (in.DragControl) {
        if (!in.DragActive) {
            StartDrag(in);
            if (!in.DragControl) return;
        }
        std::int32_t cx = x, cy = y;
        TControl* over = ControlAtPoint(cx, cy);
        DragMoveTo(in, over, screen);
        return;
    }
    TControl* target = in.Capture;
    TPoint p{x, y};
    if (target && target->TakesInput())
        p = target->ScreenToClient(screen);
    else
        target = ControlAtPoint(p.X, p.Y);
    if (target && target->TakesInput())
        target->Perform(WM_MOUSEMOVE, ShiftBits(shift), detail::PackPoint(p.X, p.Y));
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    detail::TInputState& in = detail::Input();
    if (button == TMouseButton::mbLeft && in.DragControl) {
        if (!TakesInput()) return;
        const TPoint screen = ClientToScreen(TPoint{x, y});
        TControl* dragged = in.DragControl;
        if (in.DragActive) {
            // The drag ends here: a drop, never a click.
            std::int32_t cx = x, cy = y;
            TControl* over = ControlAtPoint(cx, cy);
            DragMoveTo(in, over, screen);
            if (in.DragControl == dragged) dragged->EndDrag(true);
            if (in.Capture == dragged) in.Capture = nullptr;
            return;
        }
        ResetDrag(in); // it never moved: a plain click follows
    }
    TControl* target = nullptr;
    TPoint p{x, y};
    if (button == TMouseButton::mbLeft && in.Capture) {
        target = in.Capture;
        // A control that takes input inside this one vouches for this one
        // too; only a refusal, or a capture elsewhere, asks this one.
        const bool targetTakes = target->TakesInput();
        if (!(targetTakes && target->IsInside(this)) && !TakesInput()) return;
        in.Capture = nullptr;
        if (!targetTakes) return;
        p = target->ScreenToClient(ClientToScreen(p));
    } else {
        // As for a mouse down: the target's test covers this control.
        target = ControlAtPoint(p.X, p.Y);
        if (!target || !target->TakesInput()) return;
    }
    TObjectGuard guard(target);
    if (button == TMouseButton::mbLeft) {
        const bool clicked = target->controlState_.Contains(TControlStateFlag::csClicked);
        target->controlState_.Exclude(TControlStateFlag::csClicked)
            .Exclude(TControlStateFlag::csLButtonDown);
        if (clicked && p.X >= 0 && p.Y >= 0 && p.X < target->width_ && p.Y < target->height_) {
            target->Click();
            if (!guard.Alive()) return;
        }
    }
    target->Perform(UpMessage(button), ShiftBits(shift), detail::PackPoint(p.X, p.Y));
    if (button != TMouseButton::mbRight || !guard.Alive()) return;
    // A right click shows the nearest pop-up menu that pops up by itself.
    for (TControl* c = target; c; c = c->Parent())
        if (TPopupMenu* menu = c->PopupMenu()) {
            if (menu->AutoPopup()) {
                const TPoint at = target->ClientToScreen(p);
                menu->Popup(at.X, at.Y);
            }
            return;
        }
}

// ---- Drag and drop --------------------------------------------------------------------------

void TControl::BeginDrag(bool immediate) {
    detail::TInputState& in = detail::Input();
    if (in.DragControl) return;
    in.DragControl = this;
    in.DragActive = false;
    if (immediate) StartDrag(in);
}

bool TControl::Dragging() const noexcept {
    return detail::Input().DragControl == this;
}

void TControl::EndDrag(bool drop) {
    detail::TInputState& in = detail::Input();
    if (in.DragControl != this) return;
    TObjectGuard guard(this);
    controlState_.Exclude(TControlStateFlag::csClicked);
    TControl* target = in.DragActive ? in.DragTarget : nullptr;
    const bool accepted = in.DragAccepted;
    const TPoint screen = in.DragPos;
    TObject* source = DragSource(in);
    // The drag is over before any handler runs: a handler may start another.
    TDragObject* object = in.DragObject;
    const bool owned = in.OwnsDragObject;
    in.DragObject = nullptr;
    in.OwnsDragObject = false;
    ResetDrag(in);
    struct Free {
        TDragObject* Object;
        bool Owned;
        ~Free() {
            if (Owned) delete Object;
        }
    } free{object, owned};
    TControl* dropped = nullptr;
    TPoint p{};
    if (drop && target && accepted) {
        TObjectGuard targetGuard(target);
        p = target->ScreenToClient(screen);
        target->DragDrop(source, p.X, p.Y);
        if (targetGuard.Alive()) dropped = target;
    }
    if (!guard.Alive()) return;
    const TPoint q = dropped ? p : ScreenToClient(screen);
    OnEndDrag(this, dropped, q.X, q.Y);
}

bool TControl::DragOver(TObject* source, std::int32_t x, std::int32_t y, TDragState state) {
    if (!OnDragOver.Assigned()) return false;
    bool accept = true;
    OnDragOver(this, source, x, y, state, accept);
    return accept;
}

void TControl::DragDrop(TObject* source, std::int32_t x, std::int32_t y) {
    OnDragDrop(this, source, x, y);
}

// ---- Keys -----------------------------------------------------------------------------------

namespace {

// The control keys for `window` go to: the focused control when it lies
// inside it, else the window itself.
TWinControl* KeyTarget(TWinControl* window) {
    TWinControl* focused = detail::Input().Focused;
    return focused && focused->IsInside(window) ? focused : window;
}

// Offers a dialog key the focused control left to every windowed control of
// its window, depth first, until one takes it (a Default or Cancel button);
// a taker zeroes the key. Each is guarded: a click may free any of them.
void OfferDialogKey(TWinControl* target, std::uint16_t& key) {
    TControl* top = target;
    while (top->Parent())
        top = top->Parent();
    TWinControl* window = top->AsWinControl();
    if (!window) return;
    std::vector<TWinControl*> all{window};
    for (std::size_t i = 0; i < all.size(); ++i)
        for (TControl* c : all[i]->ControlList())
            if (TWinControl* w = c->AsWinControl()) all.push_back(w);
    std::vector<std::unique_ptr<TObjectGuard>> guards;
    guards.reserve(all.size());
    for (TWinControl* w : all)
        guards.push_back(std::make_unique<TObjectGuard>(w));
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (!guards[i]->Alive()) continue;
        if (all[i]->Perform(CM_DIALOGKEY, key) != 0) {
            key = 0;
            return;
        }
    }
}

} // namespace

void TWinControl::KeyDown(std::uint16_t& key, TShiftState shift) {
    TWinControl* target = KeyTarget(this);
    if (!target->TakesInput()) return;
    TObjectGuard guard(target);
    TMessage message{WM_KEYDOWN, key, static_cast<std::intptr_t>(shift.Bits()), 0};
    target->Dispatch(message);
    key = static_cast<std::uint16_t>(message.WParam);
    if (guard.Alive() && (key == VK_RETURN || key == VK_ESCAPE) &&
        !shift.Contains(TShiftStateFlag::ssCtrl) && !shift.Contains(TShiftStateFlag::ssAlt)) {
        OfferDialogKey(target, key);
        return;
    }
    if (!guard.Alive() || key != VK_TAB || shift.Contains(TShiftStateFlag::ssCtrl) ||
        shift.Contains(TShiftStateFlag::ssAlt))
        return;
    // Tab moves the focus through the window's tab order.
    TControl* top = target;
    while (top->Parent())
        top = top->Parent();
    if (auto* window = top->AsWinControl())
        window->SelectNext(target, !shift.Contains(TShiftStateFlag::ssShift), true);
}

void TWinControl::KeyPress(char& key) {
    TWinControl* target = KeyTarget(this);
    if (!target->TakesInput()) return;
    TMessage message{WM_CHAR, static_cast<unsigned char>(key), 0, 0};
    target->Dispatch(message);
    key = static_cast<char>(message.WParam);
}

void TWinControl::KeyUp(std::uint16_t& key, TShiftState shift) {
    TWinControl* target = KeyTarget(this);
    if (!target->TakesInput()) return;
    TMessage message{WM_KEYUP, key, static_cast<std::intptr_t>(shift.Bits()), 0};
    target->Dispatch(message);
    key = static_cast<std::uint16_t>(message.WParam);
}

TWinControl* TWinControl::KeyPreviewForm() const {
    const TControl* top = this;
    while (top->Parent())
        top = top->Parent();
    auto* form = dynamic_cast<const TCustomForm*>(top);
    return form && form->KeyPreview ? const_cast<TCustomForm*>(form) : nullptr;
}

void TWinControl::DoKeyDown(std::uint16_t& key, TShiftState shift) {
    if (TWinControl* form = KeyPreviewForm(); form && form != this) {
        TObjectGuard guard(this);
        form->OnKeyDown(form, key, shift);
        if (!guard.Alive() || key == 0) return;
    }
    OnKeyDown(this, key, shift);
}

void TWinControl::DoKeyPress(char& key) {
    if (TWinControl* form = KeyPreviewForm(); form && form != this) {
        TObjectGuard guard(this);
        form->OnKeyPress(form, key);
        if (!guard.Alive() || key == 0) return;
    }
    OnKeyPress(this, key);
}

void TWinControl::DoKeyUp(std::uint16_t& key, TShiftState shift) {
    if (TWinControl* form = KeyPreviewForm(); form && form != this) {
        TObjectGuard guard(this);
        form->OnKeyUp(form, key, shift);
        if (!guard.Alive() || key == 0) return;
    }
    OnKeyUp(this, key, shift);
}

// ---- Focus ----------------------------------------------------------------------------------

namespace detail {

void ChangeFocus(TWinControl* control) {
    TInputState& in = Input();
    TWinControl* old = in.Focused;
    if (old == control) return;
    in.Focused = control;
    TObjectGuard guard(control);
    if (old) old->Perform(WM_KILLFOCUS);
    if (control && (!guard.Alive() || in.Focused != control))
        return; // a handler freed it or moved the focus on
    TCustomForm* form = GetParentForm(control);
    if (form && control != form) form->activeControl_ = control;
    if (form) ActivateForm(form);
    if (control && (!guard.Alive() || in.Focused != control)) return;
    if (control) {
        if (control->HandleAllocated()) Widgetset().FocusPeer(control->Handle());
        control->Perform(WM_SETFOCUS);
    }
    ActiveControlChanged();
}

} // namespace detail

} // namespace vcl
