// Group boxes, push buttons, check boxes, radio buttons and scroll bars.
#include "vcl/ObjectGuard.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

#include <algorithm>

namespace vcl {

// ---- TCustomGroupBox --------------------------------------------------------------------------

TCustomGroupBox::TCustomGroupBox(TComponent* owner) : TCustomControl(owner) {
    SetBounds(0, 0, 185, 105);
    SetControlStyle(ControlStyle().Include(TControlStyleFlag::csAcceptsControls));
    SetParentColor(true);
}

// The font goes onto the canvas first because TextHeight measures with whatever font is selected
// there. With a 185 by 105 client, Ctl3D on and a text height of 13, the result is (2, 15, 183,
// 103): one caption line is kept free at the top.
TRect TCustomGroupBox::AlignRect() const {
    TCanvas* canvas = Canvas();
    canvas->SetFont(Font());
    const TRect client = ClientRect();
    const int inset = Ctl3D() ? 2 : 1;
    TRect r = Rect(client.Left + inset, client.Top + canvas->TextHeight("0") + inset,
                   client.Right - inset, client.Bottom - inset);
    // A box smaller than its caption and frame collapses to an empty rectangle instead of an
    // inverted one with negative size.
    if (r.Bottom < r.Top) r.Bottom = r.Top;
    if (r.Right < r.Left) r.Right = r.Left;
    return r;
}

// ---- TButtonControl, TButton ------------------------------------------------------------------

TButtonControl::TButtonControl(TComponent* owner) : TWinControl(owner) {
    SetTabStop(true);
}

void TButtonControl::WndProc(TMessage& message) {
    // The inherited handler can run code that frees this button, so the guard is asked before any
    // further use of it.
    TObjectGuard guard(this);
    TWinControl::WndProc(message);
    if (!guard.Alive()) return;
    // Space clicks on release, not on press. BM_CLICK comes from code rather than the keyboard, so
    // it also has to pass TakesInput().
    if (message.Msg == WM_KEYUP && message.WParam == VK_SPACE)
        Click();
    else if (message.Msg == BM_CLICK && TakesInput())
        Click();
}

TButton::TButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 75, 25);
    SetColor(clBtnFace);
}

void TButton::SetDefault(bool value) {
    if (value == default_) return;
    default_ = value;
    Invalidate();
}

void TButton::Click() {
    // The form learns the answer first, so a handler already sees it.
    if (TCustomForm* form = GetParentForm(this)) form->ModalResult = modalResult_;
    // Nothing of the button is touched after this call, since a click handler may free it.
    TButtonControl::Click();
}

void TButton::WndProc(TMessage& message) {
    if (message.Msg == CM_DIALOGKEY) {
        const auto key = static_cast<std::uint16_t>(message.WParam);
        bool active = false;
        if (key == VK_RETURN) {
            // A focused button takes Enter itself; otherwise the Default one does.
            TCustomForm* form = GetParentForm(this);
            // The cast gives null for an active control that is not a TButton, such as a check
            // box, so Enter then falls to the Default button.
            auto* focused = form ? dynamic_cast<TButton*>(form->ActiveControl()) : nullptr;
            // With OK as Default and Cancel focused, Cancel tests true and OK tests false, so
            // Enter reaches one of them, not both.
            active = focused && focused->Focused() ? focused == this : default_;
        } else if (key == VK_ESCAPE) {
            // Escape ignores the focus: the cancel_ flag alone decides.
            active = cancel_;
        }
        if (active && TakesInput()) {
            // The key is marked as handled before Click, because the handler may free the button.
            message.Result = 1;
            Click();
        }
        return;
    }
    TButtonControl::WndProc(message);
}

// ---- TCustomCheckBox --------------------------------------------------------------------------

TCustomCheckBox::TCustomCheckBox(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 97, 17);
    SetParentColor(true);
}

void TCustomCheckBox::SetAlignment(TLeftRight value) {
    // A check box has its text on one side or the other, so centred is folded into right-justified
    // before the comparison.
    if (value == TAlignment::taCenter) value = TAlignment::taRightJustify;
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

// The click is raised by the change of state, so assigning a new state from code raises it too.
// The call is qualified because this class's own Click would toggle the state again.
void TCustomCheckBox::SetState(TCheckBoxState value) {
    if (value == state_) return;
    state_ = value;
    TObjectGuard guard(this);
    Invalidate();
    if (guard.Alive()) TButtonControl::Click();
}

// With allowGrayed_ the cycle is unchecked, grayed, checked, unchecked. Without it the box
// alternates between two states, and a grayed state set from code still leads on to checked.
void TCustomCheckBox::Toggle() {
    switch (state_) {
    case TCheckBoxState::cbUnchecked:
        SetState(allowGrayed_ ? TCheckBoxState::cbGrayed : TCheckBoxState::cbChecked);
        break;
    case TCheckBoxState::cbChecked:
        SetState(TCheckBoxState::cbUnchecked);
        break;
    case TCheckBoxState::cbGrayed:
        SetState(TCheckBoxState::cbChecked);
        break;
    }
}

// No event is raised here directly: Toggle always changes the state, and SetState then makes the
// inherited click.
void TCustomCheckBox::Click() {
    Toggle();
}

// ---- TRadioButton -----------------------------------------------------------------------------

TRadioButton::TRadioButton(TComponent* owner) : TButtonControl(owner) {
    SetBounds(0, 0, 113, 17);
    SetParentColor(true);
}

void TRadioButton::SetAlignment(TLeftRight value) {
    if (value == TAlignment::taCenter) value = TAlignment::taRightJustify;
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

// Checking a button turns its siblings off through this same method. Those calls pass false and
// return before the sibling loop, so the recursion goes one level deep and unchecking raises no
// click.
void TRadioButton::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    // The tab stop follows the checked button, so Tab enters a group at its current choice.
    SetTabStop(value);
    TObjectGuard guard(this);
    Invalidate();
    if (!value || !guard.Alive()) return;
    // One checked per parent: the siblings turn off (a copy of the list, as
    // a sibling's handler may move controls).
    if (TWinControl* parent = Parent()) {
        const std::vector<TControl*> siblings = parent->ControlList();
        for (TControl* c : siblings) {
            // An earlier handler may have removed a control that the copied list still names.
            // Membership is tested before the cast reads through the pointer.
            if (c == this || !parent->ContainsControl(c)) continue;
            if (auto* radio = dynamic_cast<TRadioButton*>(c)) {
                radio->SetChecked(false);
                if (!guard.Alive()) return;
            }
        }
    }
    // The click comes after the siblings are off, so a handler finds the group consistent. This
    // class's own Click would only call SetChecked(true) again, which returns at once.
    TButtonControl::Click();
}

// Clicking a button that is already checked does nothing and raises no event.
void TRadioButton::Click() {
    SetChecked(true);
}

// ---- TScrollBar -------------------------------------------------------------------------------

TScrollBar::TScrollBar(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 16);
    SetTabStop(true);
}

void TScrollBar::SetKind(TScrollBarKind value) {
    if (value == kind_) return;
    kind_ = value;
    // Turning the bar swaps its sides, so 121 by 16 becomes 16 by 121. While csLoading is set the
    // bounds are left as they are.
    if (!state_.Contains(TComponentStateFlag::csLoading)) SetBounds(left_, top_, height_, width_);
    Invalidate();
}

void TScrollBar::SetParams(std::int32_t position, std::int32_t min, std::int32_t max) {
    // Thrown before any field changes, so a bad range leaves the bar as it was. It also guarantees
    // std::clamp the ordered limits it requires.
    if (max < min) throw EInvalidOperation("Scroll bar property out of range");
    position = std::clamp(position, min, max);
    min_ = min;
    max_ = max;
    // A new range alone only repaints; Change is kept for a position that really moved. Narrowing
    // to 0..20 with position 50 gives 20 and so does raise it.
    if (position == position_) {
        Invalidate();
        return;
    }
    position_ = position;
    TObjectGuard guard(this);
    Invalidate();
    if (guard.Alive()) Change();
}

void TScrollBar::Change() {
    OnChange(this);
}

void TScrollBar::Scroll(TScrollCode code, std::int32_t trackPos) {
    // Worked out in 64 bits so that a step near the end of the 32-bit range cannot overflow before
    // it is clamped.
    std::int64_t pos = position_;
    switch (code) {
    case TScrollCode::scLineUp:
        pos -= smallChange_;
        break;
    case TScrollCode::scLineDown:
        pos += smallChange_;
        break;
    case TScrollCode::scPageUp:
        pos -= largeChange_;
        break;
    case TScrollCode::scPageDown:
        pos += largeChange_;
        break;
    case TScrollCode::scPosition:
    case TScrollCode::scTrack:
        pos = trackPos;
        break;
    case TScrollCode::scTop:
        pos = min_;
        break;
    case TScrollCode::scBottom:
        pos = max_;
        break;
    case TScrollCode::scEndScroll:
        break;
    }
    auto scrollPos = static_cast<std::int32_t>(std::clamp<std::int64_t>(pos, min_, max_));
    TObjectGuard guard(this);
    // The handler runs before the position moves, so it still finds the old one in the bar. It is
    // called for scEndScroll too, where pos stays put.
    OnScroll(this, code, scrollPos);
    if (guard.Alive()) SetPosition(scrollPos);
}

void TScrollBar::WndProc(TMessage& message) {
    TObjectGuard guard(this);
    TWinControl::WndProc(message);
    if (!guard.Alive() || message.Msg != WM_KEYDOWN) return;
    // Both arrow pairs work whatever the kind of the bar, so Left and Up each step back.
    switch (message.WParam) {
    case VK_LEFT:
    case VK_UP:
        Scroll(TScrollCode::scLineUp);
        break;
    case VK_RIGHT:
    case VK_DOWN:
        Scroll(TScrollCode::scLineDown);
        break;
    case VK_PRIOR:
        Scroll(TScrollCode::scPageUp);
        break;
    case VK_NEXT:
        Scroll(TScrollCode::scPageDown);
        break;
    case VK_HOME:
        Scroll(TScrollCode::scTop);
        break;
    case VK_END:
        Scroll(TScrollCode::scBottom);
        break;
    default:
        return;
    }
}

void TScrollBar::DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                             std::int32_t y) {
    TObjectGuard guard(this);
    TWinControl::DoMouseDown(button, shift, x, y);
    if (!guard.Alive() || button != TMouseButton::mbLeft) return;
    // The same geometry as the drawing: arrows at both ends, then the thumb.
    const bool horizontal = kind_ == TScrollBarKind::sbHorizontal;
    const int length = horizontal ? width_ : height_;
    const int thick = horizontal ? height_ : width_;
    // Limited to half the length so that the two arrows cannot overlap on a short bar.
    const int arrow = std::min(thick, length / 2);
    const int at = horizontal ? x : y;
    if (at < arrow) {
        Scroll(TScrollCode::scLineUp);
        return;
    }
    if (at >= length - arrow) {
        Scroll(TScrollCode::scLineDown);
        return;
    }
    // A 121 by 16 horizontal bar has arrows of 16, a track of 89 and a thumb of 16. At position 50
    // of 0..100 the offset is 50 * 73 / 100 = 36, so the thumb covers 52 to 67.
    const int track = length - 2 * arrow;
    const int thumb = std::min(std::max(thick, 8), std::max(track, 0));
    const long long range = static_cast<long long>(max_) - min_;
    // The product is taken in 64 bits, and an empty range puts the thumb at the start instead of
    // dividing by zero.
    const int offset =
        range > 0
            ? static_cast<int>((static_cast<long long>(position_ - min_) * (track - thumb)) / range)
            : 0;
    // Before the thumb pages back and after it pages on; a press on the thumb itself does nothing
    // here.
    if (at < arrow + offset)
        Scroll(TScrollCode::scPageUp);
    else if (at >= arrow + offset + thumb)
        Scroll(TScrollCode::scPageDown);
}

} // namespace vcl
