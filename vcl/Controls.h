#pragma once
// The control model (unit "Controls"): controls in a parent/child tree with
// geometry, alignment, visibility, enabling, focus, one input path for
// simulated and real input, drag and drop and window procedures. Headless:
// a windowed control reaches a backend only through the active widgetset
// (vcl/widgetset/Widgetset.h).

#include "vcl/Application.h"
#include "vcl/Component.h"
#include "vcl/EventTypes.h"
#include "vcl/GraphicsCanvas.h"
#include "vcl/Types.h"
#include "vcl/widgetset/Widgetset.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TControl;
class TWinControl;
class TCustomForm;
class TPopupMenu;

namespace detail {
struct TControlSurface;
// The model's own bookkeeping across its units (not for hosts).
void ChangeFocus(TWinControl* control);
void ScreenControlGone(TControl* control) noexcept;
void ActivateForm(TCustomForm* form);
void ControlGone(TControl* control) noexcept;
} // namespace detail

// ---- Value types ------------------------------------------------------------------------

/// Where a control is placed inside its parent when the parent lays out.
enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

/// A cursor shape: 0 is the default, the framework's shapes are negative.
using TCursor = std::int16_t;
inline constexpr TCursor crDefault = 0;     ///< the control's default shape
inline constexpr TCursor crNone = -1;       ///< no cursor
inline constexpr TCursor crArrow = -2;      ///< the arrow
inline constexpr TCursor crCross = -3;      ///< a cross hair
inline constexpr TCursor crIBeam = -4;      ///< the text caret shape
inline constexpr TCursor crHourGlass = -11; ///< busy
inline constexpr TCursor crDrag = -12;      ///< dragging an object
inline constexpr TCursor crNoDrop = -13;    ///< dragging where nothing can be dropped

/// A modal result: 0 while a modal form runs, the button's answer after.
using TModalResult = std::int32_t;
inline constexpr TModalResult mrNone = 0;   ///< still running
inline constexpr TModalResult mrOk = 1;     ///< OK
inline constexpr TModalResult mrCancel = 2; ///< Cancel (also closing the form)
inline constexpr TModalResult mrAbort = 3;  ///< Abort
inline constexpr TModalResult mrRetry = 4;  ///< Retry
inline constexpr TModalResult mrIgnore = 5; ///< Ignore
inline constexpr TModalResult mrYes = 6;    ///< Yes
inline constexpr TModalResult mrNo = 7;     ///< No
inline constexpr TModalResult mrAll = 8;    ///< All

/// Members of a control's run-time state.
enum class TControlStateFlag : std::uint8_t {
    csLButtonDown,     ///< the left button went down on it
    csClicked,         ///< a click is under way
    csPalette,         ///< it handles palette changes
    csReadingState,    ///< its state is being read
    csAlignmentNeeded, ///< a layout waits for alignment to be enabled again
    csFocusing,        ///< it is getting the focus
    csCreating,        ///< its peer is being made
    csPaintCopy,       ///< it paints a copy of itself
};
/// A control's run-time state.
using TControlState = TSet<TControlStateFlag>;

/// Members of a control's style: what it does and accepts.
enum class TControlStyleFlag : std::uint8_t {
    csAcceptsControls,   ///< it may be the parent of controls at design time
    csCaptureMouse,      ///< it gets the mouse up of a down it got
    csDesignInteractive, ///< right clicks reach it at design time
    csClickEvents,       ///< a down and up on it make a click
    csFramed,            ///< it has a frame
    csSetCaption,        ///< its name becomes its caption
    csOpaque,            ///< it fills its whole client area
    csDoubleClicks,      ///< it gets double clicks
    csFixedWidth,        ///< its width does not scale
    csFixedHeight,       ///< its height does not scale
    csNoDesignVisible,   ///< hidden at design time
    csReplicatable,      ///< it can be painted as a copy
    csNoStdEvents,       ///< no standard mouse and key events
    csDisplayDragImage,  ///< it shows a drag image
    csReflector,         ///< it reflects messages to a peer
};
/// A control's style.
using TControlStyle = TSet<TControlStyleFlag>;

/// Whether a mouse down starts a drag by itself.
enum class TDragMode : std::uint8_t { dmManual, dmAutomatic };

// ---- Messages a control handles -------------------------------------------------------------

inline constexpr std::uint32_t WM_PAINT = 0x000F;     ///< paint what was invalidated
inline constexpr std::uint32_t WM_CLOSE = 0x0010;     ///< a form is asked to close
inline constexpr std::uint32_t WM_SETFOCUS = 0x0007;  ///< the control got the focus
inline constexpr std::uint32_t WM_KILLFOCUS = 0x0008; ///< the control lost the focus
inline constexpr std::uint32_t WM_KEYDOWN =
    0x0100; ///< a key went down (WParam: key, LParam: shift bits)
inline constexpr std::uint32_t WM_KEYUP =
    0x0101; ///< a key went up (WParam: key, LParam: shift bits)
inline constexpr std::uint32_t WM_CHAR = 0x0102; ///< a character was typed (WParam: the character)
inline constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;   ///< the mouse moved
inline constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201; ///< a mouse button went down
inline constexpr std::uint32_t WM_LBUTTONUP = 0x0202;   ///< a mouse button went up
inline constexpr std::uint32_t CM_BASE = 0xB000; ///< first of the framework's control messages
inline constexpr std::uint32_t CM_ENABLEDCHANGED = CM_BASE + 3; ///< `Enabled` changed
/// Enter or Escape that the focused control left: offered to each windowed
/// control of the window (WParam the key) until one sets Result non-zero.
inline constexpr std::uint32_t CM_DIALOGKEY = CM_BASE + 5;
inline constexpr std::uint32_t CM_VISIBLECHANGED = CM_BASE + 9; ///< `Visible` changed
inline constexpr std::uint32_t CM_TEXTCHANGED = CM_BASE + 18;   ///< the caption changed
inline constexpr std::uint32_t CM_RELEASE =
    CM_BASE + 33; ///< free the form now (posted by `Release`)

/// Virtual key codes the model itself looks at.
inline constexpr std::uint16_t VK_TAB = 0x09;    ///< Tab: focus the next control
inline constexpr std::uint16_t VK_RETURN = 0x0D; ///< Enter
inline constexpr std::uint16_t VK_ESCAPE = 0x1B; ///< Escape

/// The framework's mouse messages, by button (LParam packs x and y, WParam
/// the shift bits) — see `TControl::WndProc`.
inline constexpr std::uint32_t MouseDownMessage(TMouseButton b) noexcept {
    return b == TMouseButton::mbLeft ? 0x0201u : b == TMouseButton::mbRight ? 0x0204u : 0x0207u;
}

// ---- Drag objects -----------------------------------------------------------------------------

/// What is being dragged. A `TStartDragEvent` handler may supply its own;
/// otherwise a `TDragControlObject` for the dragged control is made.
class TDragObject : public TObject {
    VCL_DECLARE_CLASS(TDragObject)
public:
    /// A drag object of no control.
    TDragObject() = default;
    /// Where the mouse was last, in screen coordinates.
    TPoint DragPos() const noexcept { return dragPos_; }
    /// The control it is over now (null when none).
    TControl* DragTarget() const noexcept { return dragTarget_; }
    /// The cursor to show over `target`; crDrag when it accepts, else crNoDrop.
    virtual TCursor GetDragCursor(bool accepted, std::int32_t x, std::int32_t y);
    /// Records where the drag is now (the input path calls it).
    void DragMoved(TPoint pos, TControl* target) noexcept {
        dragPos_ = pos;
        dragTarget_ = target;
    }

private:
    TPoint dragPos_;
    TControl* dragTarget_ = nullptr;
};

/// Drags one control: event handlers see the control as the source. The
/// stored control reads nil once it is freed.
class TDragControlObject : public TDragObject {
    VCL_DECLARE_CLASS(TDragControlObject)
public:
    /// Drags `control` (may be null).
    explicit TDragControlObject(TControl* control);
    /// Forgets the control.
    ~TDragControlObject() override;
    /// The dragged control (null once freed).
    TControl* Control() const noexcept { return control_; }

private:
    friend void detail::ControlGone(TControl* control) noexcept;
    TControl* control_;
};

// ---- TControl ---------------------------------------------------------------------------------

/// The base of every control: a rectangle in a windowed parent, with
/// alignment, visibility, enabling, hints, colours, cursors, mouse input,
/// clicks and drag and drop. Publishes the framework's control properties.
class TControl : public TComponent {
    VCL_DECLARE_CLASS(TControl)
public:
    /// A control owned by `owner`, without a parent.
    explicit TControl(TComponent* owner);
    /// Leaves its parent and forgets every reference the model held to it
    /// (focus, mouse capture, drag state, drag objects).
    ~TControl() override;

    // Tree
    /// The windowed parent (null when none).
    TWinControl* Parent() const noexcept { return parent_; }
    /// Moves the control into `parent`'s controls (null: out of any).
    /// Refuses itself and its own descendants with EInvalidOperation
    /// "A control cannot have itself or one of its children as its parent".
    virtual void SetParent(TWinControl* parent);
    /// True when this control is `ancestor` or lies (deeply) inside it.
    bool IsInside(const TControl* ancestor) const noexcept;
    /// The control as a windowed control (null when it is not one), without
    /// the cost of a cast on the input and layout paths.
    TWinControl* AsWinControl() noexcept;

    // Geometry (relative to the parent's client area)
    /// Left edge.
    std::int32_t Left() const noexcept { return left_; }
    /// Top edge.
    std::int32_t Top() const noexcept { return top_; }
    /// Width.
    std::int32_t Width() const noexcept { return width_; }
    /// Height.
    std::int32_t Height() const noexcept { return height_; }
    /// Sets the left edge.
    void SetLeft(std::int32_t v) { SetBounds(v, top_, width_, height_); }
    /// Sets the top edge.
    void SetTop(std::int32_t v) { SetBounds(left_, v, width_, height_); }
    /// Sets the width (negative counts as 0).
    void SetWidth(std::int32_t v) { SetBounds(left_, top_, v, height_); }
    /// Sets the height (negative counts as 0).
    void SetHeight(std::int32_t v) { SetBounds(left_, top_, width_, v); }
    /// Moves and sizes at once: the peer follows, the parent lays out again
    /// when the control is aligned, `OnResize` runs when the size changed
    /// and a windowed control lays out its own children.
    virtual void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                           std::int32_t height);
    /// (Left, Top, Left + Width, Top + Height).
    TRect BoundsRect() const noexcept { return Bounds(left_, top_, width_, height_); }
    /// Sets the bounds from a rectangle.
    void SetBoundsRect(const TRect& r) { SetBounds(r.Left, r.Top, r.Width(), r.Height()); }
    /// The client area in its own coordinates (0, 0, ClientWidth, ClientHeight).
    virtual TRect ClientRect() const { return Rect(0, 0, width_, height_); }
    /// Width of the client area.
    std::int32_t ClientWidth() const { return ClientRect().Width(); }
    /// Height of the client area.
    std::int32_t ClientHeight() const { return ClientRect().Height(); }
    /// Sizes the control so that its client area is `value` wide.
    void SetClientWidth(std::int32_t value) { SetWidth(width_ - ClientWidth() + value); }
    /// Sizes the control so that its client area is `value` high.
    void SetClientHeight(std::int32_t value) { SetHeight(height_ - ClientHeight() + value); }
    /// The screen position of the client area's origin.
    virtual TPoint ClientOrigin() const;
    /// A client point of this control in screen coordinates.
    TPoint ClientToScreen(TPoint p) const;
    /// A screen point in this control's client coordinates.
    TPoint ScreenToClient(TPoint p) const;

    /// The alignment.
    TAlign Align() const noexcept { return align_; }
    /// Sets the alignment; the parent lays out again.
    void SetAlign(TAlign value);

    // State
    /// True when the control is meant to be seen.
    bool Visible() const noexcept { return visible_; }
    /// Shows or hides it (the parent lays out again).
    virtual void SetVisible(bool value);
    /// Makes it visible.
    void Show() { SetVisible(true); }
    /// Hides it.
    void Hide() { SetVisible(false); }
    /// True when the control takes input.
    bool Enabled() const noexcept { return enabled_; }
    /// Enables or disables it.
    virtual void SetEnabled(bool value);
    /// True when it and all its parents are visible and enabled and, while a
    /// form is modal, it lies in that form: only then does input reach it.
    bool TakesInput() const noexcept;
    /// The caption (a form's title, a button's text).
    const std::string& Caption() const noexcept { return caption_; }
    /// Sets the caption.
    virtual void SetCaption(const std::string& value);
    /// The cursor shown over the control.
    TCursor Cursor() const noexcept { return cursor_; }
    /// Sets the cursor.
    void SetCursor(TCursor value) noexcept { cursor_ = value; }
    /// The hint text.
    const std::string& Hint() const noexcept { return hint_; }
    /// Sets the hint text.
    void SetHint(const std::string& value) { hint_ = value; }
    /// True when the hint is shown (the parent's value while ParentShowHint).
    bool ShowHint() const noexcept;
    /// Sets ShowHint (and clears ParentShowHint).
    void SetShowHint(bool value) noexcept {
        showHint_ = value;
        parentShowHint_ = false;
    }
    /// True while ShowHint follows the parent.
    bool ParentShowHint() const noexcept { return parentShowHint_; }
    /// Makes ShowHint follow the parent (or not).
    void SetParentShowHint(bool value) noexcept { parentShowHint_ = value; }
    /// The background colour (the parent's while ParentColor).
    TColor Color() const noexcept;
    /// Sets the colour (and clears ParentColor).
    void SetColor(TColor value);
    /// True while the colour follows the parent.
    bool ParentColor() const noexcept { return parentColor_; }
    /// Makes the colour follow the parent (or not).
    void SetParentColor(bool value);
    /// The font (owned by the control; the parent's copy while ParentFont).
    TFont* Font() const noexcept { return font_.get(); }
    /// Copies `value` into the font (and clears ParentFont).
    void SetFont(TFont* value) { font_->Assign(value); }
    /// True while the font follows the parent.
    bool ParentFont() const noexcept { return parentFont_; }
    /// Makes the font follow the parent (or not); on, it copies the parent's now.
    void SetParentFont(bool value);
    /// The pop-up menu a right click shows (the nearest parent's when it
    /// has none); null when none or once the menu is freed.
    TPopupMenu* PopupMenu() const noexcept { return popupMenu_; }
    /// Sets the pop-up menu (not owned).
    void SetPopupMenu(TPopupMenu* value);
    /// The run-time state.
    TControlState ControlState() const noexcept { return controlState_; }
    /// Replaces the run-time state.
    void SetControlState(TControlState value) noexcept { controlState_ = value; }
    /// The style.
    TControlStyle ControlStyle() const noexcept { return controlStyle_; }
    /// Replaces the style.
    void SetControlStyle(TControlStyle value) noexcept { controlStyle_ = value; }
    /// Whether a mouse down starts a drag.
    TDragMode DragMode() const noexcept { return dragMode_; }
    /// Sets the drag mode.
    void SetDragMode(TDragMode value) noexcept { dragMode_ = value; }
    /// The cursor shown while dragging it over a target that accepts.
    TCursor DragCursor() const noexcept { return dragCursor_; }
    /// Sets the drag cursor.
    void SetDragCursor(TCursor value) noexcept { dragCursor_ = value; }

    // Order among the siblings
    /// Moves it in front of its siblings.
    void BringToFront();
    /// Moves it behind its siblings.
    void SendToBack();

    // Painting
    /// Asks for a repaint of the whole control (later, from the loop).
    virtual void Invalidate();
    /// Paints what is invalid now.
    virtual void Update();
    /// Invalidates and paints now.
    void Repaint() {
        Invalidate();
        Update();
    }
    /// Number of `Invalidate` calls so far (a headless host can watch repaints).
    int InvalidateCount() const noexcept { return invalidates_; }

    // Messages
    /// Hands `message` to the window procedure (a host's in front first, then
    /// the control's own); the message carries results back.
    void Dispatch(TMessage& message);
    /// Sends a message to the control's window procedure and returns its result.
    std::intptr_t Perform(std::uint32_t msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);
    /// The window procedure a host put in front of the control's own (nil
    /// when none: then `WndProc` alone handles messages).
    TWndMethod WindowProc() const noexcept { return windowProc_; }
    /// Puts `value` in front of the control's own window procedure: it sees
    /// every message first, then the control's own procedure runs, so the
    /// control keeps working. Nil restores the control's own alone.
    void SetWindowProc(TWndMethod value) noexcept { windowProc_ = value; }

    // Input: the one path for simulated and backend input. Coordinates are
    // in this control's client area; the event reaches the deepest visible,
    // enabled control under the point.
    /// A mouse button went down at (x, y); ssDouble in `shift` makes it a double click.
    void MouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    /// The mouse moved to (x, y).
    void MouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
    /// A mouse button went up at (x, y); a down and up on the same control click it.
    void MouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    /// Clicks the control (OnClick).
    virtual void Click();
    /// Double clicks the control (OnDblClick).
    virtual void DblClick();

    // Drag and drop
    /// Starts dragging (OnStartDrag). Without `immediate` the drag starts
    /// once the mouse moves.
    void BeginDrag(bool immediate);
    /// Ends a drag of this control, dropping on the control under the
    /// mouse when `drop` and it accepts (OnDragDrop, then OnEndDrag).
    void EndDrag(bool drop);
    /// True while this control is being dragged.
    bool Dragging() const noexcept;
    /// Asks whether `source` may be dropped at (x, y) (OnDragOver; without
    /// a handler nothing is accepted).
    virtual bool DragOver(TObject* source, std::int32_t x, std::int32_t y, TDragState state);
    /// Drops `source` at (x, y) (OnDragDrop).
    virtual void DragDrop(TObject* source, std::int32_t x, std::int32_t y);

    // Events
    /// A click.
    TNotifyEvent OnClick;
    /// A double click.
    TNotifyEvent OnDblClick;
    /// A mouse button went down.
    TMouseEvent OnMouseDown;
    /// The mouse moved.
    TMouseMoveEvent OnMouseMove;
    /// A mouse button went up.
    TMouseEvent OnMouseUp;
    /// The size changed.
    TNotifyEvent OnResize;
    /// Something was dropped on the control.
    TDragDropEvent OnDragDrop;
    /// Something is dragged over the control.
    TDragOverEvent OnDragOver;
    /// A drag of this control ended.
    TEndDragEvent OnEndDrag;
    /// A drag of this control starts.
    TStartDragEvent OnStartDrag;

    /// The control that a point of this control's client area falls on: the
    /// frontmost visible child containing it, searched down the tree; this
    /// control when no child does. Disabled controls are skipped unless
    /// `allowDisabled`. `x`, `y` come back in the found control's coordinates.
    TControl* ControlAtPoint(std::int32_t& x, std::int32_t& y, bool allowDisabled = false);

protected:
    /// Handles one message: the framework's default for every control.
    virtual void WndProc(TMessage& message);
    /// The size changed: OnResize.
    virtual void Resize();
    /// Fires OnMouseDown.
    virtual void DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                             std::int32_t y);
    /// Fires OnMouseMove.
    virtual void DoMouseMove(TShiftState shift, std::int32_t x, std::int32_t y);
    /// Fires OnMouseUp.
    virtual void DoMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y);
    /// Visibility changed (the control is already updated).
    virtual void VisibleChanged();
    /// The colour changed.
    virtual void ColorChanged() { Invalidate(); }
    /// The size changed (before OnResize).
    virtual void SizeChanged() {}
    /// Forgets a menu or other referenced component that goes away.
    void Notification(TComponent* c, TOperation op) override;
    /// Calls the parent's layout when this control takes part in it.
    void RequestAlign();

    TWinControl* parent_ = nullptr; ///< the windowed parent
    std::int32_t left_ = 0;         ///< left edge
    std::int32_t top_ = 0;          ///< top edge
    std::int32_t width_ = 0;        ///< width
    std::int32_t height_ = 0;       ///< height
    bool visible_ = true;           ///< meant to be seen
    std::string caption_;           ///< caption

private:
    friend class TWinControl;
    friend class TDragObject;
    void FontChanged(TObject*);
    void TakeParentFont();
    std::unique_ptr<TFont> font_;
    TPopupMenu* popupMenu_ = nullptr;
    bool windowed_ = false;
    bool takingParentFont_ = false;
    TAlign align_ = TAlign::alNone;
    bool enabled_ = true;
    TCursor cursor_ = crDefault;
    std::string hint_;
    bool showHint_ = false;
    bool parentShowHint_ = true;
    TColor color_ = clWindow;
    bool parentColor_ = false;
    bool parentFont_ = true;
    TControlState controlState_;
    TControlStyle controlStyle_{TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents,
                                TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks};
    TDragMode dragMode_ = TDragMode::dmManual;
    TCursor dragCursor_ = crDrag;
    TWndMethod windowProc_;
    int invalidates_ = 0;
};

// ---- TWinControl ------------------------------------------------------------------------------

/// A control with a peer in the backend: it holds child controls, lays
/// them out by alignment, takes the focus and keyboard input, and has a
/// handle (an opaque number) made on first read.
class TWinControl : public TControl {
    VCL_DECLARE_CLASS(TWinControl)
public:
    /// A windowed control owned by `owner`.
    explicit TWinControl(TComponent* owner);
    /// A windowed control inside the backend window `parentWindow` (an
    /// opaque number; one that names no live peer means none).
    static TWinControl* CreateParented(THandle parentWindow);
    /// Frees the child controls (last first), then its peer.
    ~TWinControl() override;

    /// Number of child controls.
    int ControlCount() const noexcept { return static_cast<int>(controls_.size()); }
    /// The child at `index`, back to front; EListError "List index out of bounds (%d)".
    TControl* Controls(int index) const;
    /// The child controls, back to front.
    const std::vector<TControl*>& ControlList() const noexcept { return controls_; }
    /// Inserts `c` as the frontmost child (what `SetParent` does).
    void InsertControl(TControl* c);
    /// Takes `c` out of the children (what `SetParent(nullptr)` does).
    void RemoveControl(TControl* c);
    /// True when `c` is a direct child.
    bool ContainsControl(const TControl* c) const noexcept;

    /// The peer's handle, made through the widgetset on first read (the
    /// parent's first).
    THandle Handle() const;
    /// True once the peer exists.
    bool HandleAllocated() const noexcept { return handle_ != 0; }
    /// The backend window outside the model this control sits in (0: none).
    THandle ParentWindow() const noexcept { return parentWindow_; }
    /// Places the control in a backend window by number; a number that names
    /// no live peer is kept but means none.
    void SetParentWindow(THandle value);
    /// True when the control and all its parents are visible.
    bool Showing() const noexcept;

    /// Lays the children out again.
    void Realign();
    /// Stops layout until the matching `EnableAlign`.
    void DisableAlign() noexcept { ++alignDisabled_; }
    /// Resumes layout; lays out when the last bracket closes and a layout was asked for.
    void EnableAlign();

    /// Position in the parent's tab order (-1 without parent).
    int TabOrder() const noexcept;
    /// Moves it in the parent's tab order (clamped).
    void SetTabOrder(int value);
    /// True when Tab stops at it.
    bool TabStop() const noexcept { return tabStop_; }
    /// Sets TabStop.
    void SetTabStop(bool value) noexcept { tabStop_ = value; }
    /// The windowed descendants in tab order (depth first).
    std::vector<TWinControl*> TabOrderList() const;
    /// Focuses the next (or previous) control after `current` in the tab
    /// order that can take the focus (and has TabStop when `checkTabStop`).
    /// Returns it, or null when none.
    TWinControl* SelectNext(TWinControl* current, bool forward, bool checkTabStop);
    /// The context number of its help topic.
    std::int32_t HelpContext() const noexcept { return helpContext_; }
    /// Sets the help context.
    void SetHelpContext(std::int32_t value) noexcept { helpContext_ = value; }
    /// True when it has a 3D look (the parent's while ParentCtl3D).
    bool Ctl3D() const noexcept { return ctl3D_; }
    /// Sets Ctl3D (and clears ParentCtl3D).
    void SetCtl3D(bool value) noexcept {
        ctl3D_ = value;
        parentCtl3D_ = false;
    }
    /// True while Ctl3D follows the parent.
    bool ParentCtl3D() const noexcept { return parentCtl3D_; }
    /// Makes Ctl3D follow the parent (or not).
    void SetParentCtl3D(bool value) noexcept { parentCtl3D_ = value; }
    /// The brush the background is filled with (owned; its colour is `Color`).
    TBrush* Brush() const noexcept { return brush_.get(); }

    // Focus
    /// True when it and its parents are visible and enabled and its form is shown.
    bool CanFocus() const noexcept;
    /// Gives it the focus; EInvalidOperation "Cannot focus a disabled or
    /// invisible window" when it cannot take it.
    void SetFocus();
    /// True when it has the focus.
    bool Focused() const noexcept;

    // Keyboard input for this window: goes to the focused control when that
    // lies inside it (a form passes it on), with forms that have KeyPreview
    // seeing it first. A key code set to 0 by a handler goes no further.
    /// A key went down; Tab moves the focus.
    void KeyDown(std::uint16_t& key, TShiftState shift);
    /// A character was typed.
    void KeyPress(char& key);
    /// A key went up.
    void KeyUp(std::uint16_t& key, TShiftState shift);

    /// Posts a message to this control, handled by the loop through its
    /// window procedure; an exception there goes to the application's
    /// handler. False when the control is going away.
    bool PostMessage(std::uint32_t msg, std::uintptr_t wparam = 0, std::intptr_t lparam = 0);

    /// A key went down.
    TKeyEvent OnKeyDown;
    /// A character was typed.
    TKeyPressEvent OnKeyPress;
    /// A key went up.
    TKeyEvent OnKeyUp;
    /// It got the focus.
    TNotifyEvent OnEnter;
    /// It lost the focus.
    TNotifyEvent OnExit;

    /// The control a live peer handle belongs to; null for any other number.
    static TWinControl* FindControl(THandle handle) noexcept;

    void SetVisible(bool value) override;
    void SetEnabled(bool value) override;
    void SetCaption(const std::string& value) override;
    void Invalidate() override;
    void Update() override;

protected:
    /// Lays out the children in the framework's order: top, bottom, left,
    /// right, then client, each group by position.
    virtual void AlignControls(TControl* control, TRect& rect);
    /// The client area children are laid out in (its own client rect).
    virtual TRect AlignRect() const { return ClientRect(); }
    /// Paints the invalid control now (the base does nothing).
    virtual void PaintWindow();
    /// Handles focus, key and paint messages, then the control's defaults.
    void WndProc(TMessage& message) override;
    /// Fires OnKeyDown.
    virtual void DoKeyDown(std::uint16_t& key, TShiftState shift);
    /// Fires OnKeyPress.
    virtual void DoKeyPress(char& key);
    /// Fires OnKeyUp.
    virtual void DoKeyUp(std::uint16_t& key, TShiftState shift);
    /// It got the focus: OnEnter.
    virtual void DoEnter();
    /// It lost the focus: OnExit.
    virtual void DoExit();
    /// Makes the peer (through the widgetset) and gives it the model's state.
    virtual void CreateHandle() const;
    /// Destroys the peer, children first.
    void DestroyHandle() noexcept;
    /// The form this control lies in that sees keys first (null when none).
    virtual TWinControl* KeyPreviewForm() const;
    /// Keeps the brush in the control's colour.
    void ColorChanged() override;

private:
    friend class TControl;
    friend class TCustomForm;
    struct TQueue;
    void PeerBounds() const;
    std::vector<TControl*> controls_;
    std::vector<TWinControl*> tabList_;
    mutable THandle handle_ = 0;
    THandle parentWindow_ = 0;
    int alignDisabled_ = 0;
    bool aligning_ = false;
    bool tabStop_ = false;
    bool ctl3D_ = true;
    bool parentCtl3D_ = true;
    bool paintPending_ = false;
    std::int32_t helpContext_ = 0;
    std::unique_ptr<TBrush> brush_;
    std::unique_ptr<TQueue> queue_;
};

inline TWinControl* TControl::AsWinControl() noexcept {
    return windowed_ ? static_cast<TWinControl*>(this) : nullptr;
}

/// A canvas that draws on a control. Headless, its surface is an image of
/// the control's client size (readable pixels), made when first drawn on
/// and made again after the control is resized. `Control` reads nil once
/// the control is freed; a canvas of no control has nothing to draw on.
class TControlCanvas : public TCanvas {
    VCL_DECLARE_CLASS(TControlCanvas)
public:
    /// A canvas of no control.
    TControlCanvas();
    /// Forgets its control.
    ~TControlCanvas() override;
    /// The control drawn on (null when none or once freed).
    TControl* Control() const noexcept { return control_; }
    /// Draws on `value` from now on (null: nothing).
    void SetControl(TControl* value);
    /// Drops the surface (the control's size changed).
    void FreeHandle();

protected:
    /// Gives the canvas an image of the control's client size.
    void CreateHandle() override;

private:
    friend void detail::ControlGone(TControl* control) noexcept;
    TControl* control_ = nullptr;
    detail::TControlSurface* surface_ = nullptr;
};

/// A control without a peer of its own, painted by its parent.
class TGraphicControl : public TControl {
    VCL_DECLARE_CLASS(TGraphicControl)
public:
    /// A graphic control owned by `owner`.
    explicit TGraphicControl(TComponent* owner);
    /// Frees the canvas.
    ~TGraphicControl() override;
    /// The canvas it paints on (owned).
    TCanvas* Canvas() const noexcept { return canvas_.get(); }
    /// Paints it (OnPaint where a descendant publishes it); the parent calls
    /// it when it paints.
    virtual void Paint() {}

protected:
    /// Drops the canvas's surface: it is made again at the new size.
    void SizeChanged() override;

private:
    std::unique_ptr<TControlCanvas> canvas_;
};

/// A windowed control that paints itself.
class TCustomControl : public TWinControl {
    VCL_DECLARE_CLASS(TCustomControl)
public:
    /// A custom control owned by `owner`.
    explicit TCustomControl(TComponent* owner);
    /// Frees the canvas.
    ~TCustomControl() override;
    /// The canvas it paints on (owned).
    TCanvas* Canvas() const noexcept { return canvas_.get(); }
    /// Paints it (the base does nothing).
    virtual void Paint() {}
    /// Number of times it painted.
    int PaintCount() const noexcept { return paints_; }

protected:
    /// Paints through `Paint`.
    void PaintWindow() override;
    /// Drops the canvas's surface: it is made again at the new size.
    void SizeChanged() override;

private:
    std::unique_ptr<TControlCanvas> canvas_;
    int paints_ = 0;
};

/// The window a hint shows in: a caption on a coloured background.
class THintWindow : public TCustomControl {
    VCL_DECLARE_CLASS(THintWindow)
public:
    /// A hidden hint window owned by `owner`.
    explicit THintWindow(TComponent* owner);
    /// Shows `hint` at `rect` (screen coordinates).
    void ActivateHint(const TRect& rect, const std::string& hint);
    /// Hides the hint.
    void ReleaseHandle() { Hide(); }
};

/// A windowed control of class T (made without owner) inside the backend
/// window `parentWindow`: an opaque number; one that names no live peer
/// means none. What `CreateParented` does for every windowed class.
template <class T> T* CreateParented(THandle parentWindow) {
    auto* control = new T(nullptr);
    control->SetParentWindow(parentWindow);
    return control;
}

/// The form `control` lies in (the topmost form of its parent chain), or null.
TCustomForm* GetParentForm(const TControl* control) noexcept;

} // namespace vcl
