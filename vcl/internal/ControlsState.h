#pragma once
// Process-wide state of the control model that several of its files share:
// the focus, mouse capture, the drag under way and the registry of live
// peer handles. Main thread only.

#include "vcl/Controls.h"

#include <unordered_map>
#include <vector>

namespace vcl::detail {

struct TInputState {
    TWinControl* Focused = nullptr;  // the control with the focus
    TControl* Capture = nullptr;     // got the left button down, gets its up
    TControl* DragControl = nullptr; // the control being dragged
    TDragObject* DragObject = nullptr;
    bool OwnsDragObject = false;
    bool DragActive = false;        // started (else waits for the mouse to move)
    TControl* DragTarget = nullptr; // the control the drag is over
    bool DragAccepted = false;
    TPoint DragPos;                                      // last mouse position of the drag (screen)
    std::vector<TDragControlObject*> DragControlObjects; // live ones
    std::vector<TControlCanvas*> ControlCanvases;        // live ones
    std::vector<TCustomForm*> ModalForms;                // innermost last
    std::unordered_map<THandle, TWinControl*> Handles;   // live peers
};

// The one input state; inline because the input path asks for it on every
// message (a function-local static, so a control made during static
// initialisation still finds it).
inline TInputState& Input() {
    static TInputState state;
    return state;
}

// TControl::TakesInput for the input path, which asks it on every message:
// the control and its parents are visible and enabled and, while a form is
// modal, the top one is that form.
inline bool TakesInput(const TControl* control) noexcept {
    const TControl* top = control;
    for (const TControl* p = control; p; p = p->Parent()) {
        if (!p->Visible() || !p->Enabled()) return false;
        top = p;
    }
    const auto& modal = Input().ModalForms;
    return modal.empty() || static_cast<const void*>(top) == static_cast<const void*>(modal.back());
}

// ChangeFocus(control) moves the focus (null: nowhere): OnExit of the old
// control, the forms' activation, OnEnter of the new one.

// Forgets every reference the model holds to `control`, which is going away.
void ControlGone(TControl* control) noexcept;

// ScreenControlGone(control) forgets what forms and the screen hold of
// `control` (or of controls inside it): it leaves the tree or goes away.

// ActivateForm(form) makes `form` the active form (null: none): OnDeactivate
// of the old one, OnActivate of the new one, the screen's OnActiveFormChange.

// The focus moved: the screen's OnActiveControlChange.
void ActiveControlChanged();

// True when a windowed-control pointer and a control pointer name the same
// object. Compared as addresses: while a windowed control is being
// destroyed its dynamic type is no longer TWinControl, so no conversion
// between the two pointer types may be applied to it.
inline bool SameObject(const void* a, const void* b) noexcept {
    return a == b;
}

// True when `w` is `c` or lies inside it, safe while `c` is being destroyed.
inline bool InsideOrSame(const TWinControl* w, const TControl* c) noexcept {
    return w && (SameObject(w, c) || w->IsInside(c));
}

// Packs and unpacks the client point of a mouse message.
inline std::intptr_t PackPoint(std::int32_t x, std::int32_t y) noexcept {
    return static_cast<std::intptr_t>(
        (static_cast<std::uint64_t>(static_cast<std::uint32_t>(y)) << 32) |
        static_cast<std::uint32_t>(x));
}
inline TPoint UnpackPoint(std::intptr_t lparam) noexcept {
    const auto bits = static_cast<std::uint64_t>(lparam);
    return TPoint{static_cast<std::int32_t>(static_cast<std::uint32_t>(bits)),
                  static_cast<std::int32_t>(static_cast<std::uint32_t>(bits >> 32))};
}

} // namespace vcl::detail
