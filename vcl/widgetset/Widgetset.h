#pragma once
// The widgetset seam: the one way from the control models to a rendering
// backend. A windowed control asks the active widgetset for its peer when
// its handle is first needed and tells it about every change a backend has
// to mirror (bounds, visibility, text, repaints, destruction). The backend
// feeds input back through the controls' own input methods (`MouseDown`,
// `KeyDown` …), so simulated and real input run the same code.

#include "vcl/Types.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace vcl {

class TPopupMenu;
class TWinControl;

/// A peer's handle: an opaque number the widgetset hands out, never a pointer.
using THandle = std::uintptr_t;

/// What a backend implements. Every call comes from the main thread.
class TWidgetset {
public:
    /// Nothing to free here.
    virtual ~TWidgetset() = default;

    /// Makes the peer of `control` and returns its handle (never 0). The
    /// control's parent (when it has one) already has its peer.
    virtual THandle CreatePeer(TWinControl* control) = 0;
    /// Destroys a peer; the handle is not used again.
    virtual void DestroyPeer(THandle peer) = 0;
    /// Moves a peer under another parent peer (0: a top-level window).
    virtual void SetPeerParent(THandle peer, THandle parent) = 0;
    /// Moves and sizes a peer; `bounds` is in its parent's client coordinates.
    virtual void SetPeerBounds(THandle peer, const TRect& bounds) = 0;
    /// Shows or hides a peer.
    virtual void SetPeerVisible(THandle peer, bool visible) = 0;
    /// Enables or disables a peer.
    virtual void SetPeerEnabled(THandle peer, bool enabled) = 0;
    /// Sets a peer's text (a form's title, a button's caption).
    virtual void SetPeerText(THandle peer, const std::string& text) = 0;
    /// Asks for a repaint of `area` (client coordinates) of a peer.
    virtual void InvalidatePeer(THandle peer, const TRect& area) = 0;
    /// Gives the keyboard focus to a peer.
    virtual void FocusPeer(THandle peer) = 0;

    /// True for a backend that shows windows: every windowed control that is
    /// showing then gets its peer at once, not only when its handle is first
    /// read (the headless widgetset waits for the read).
    virtual bool PeersWhenShowing() const noexcept { return false; }

    /// The screen's size in pixels.
    virtual TPoint ScreenSize() const = 0;
    /// The screen's resolution.
    virtual int PixelsPerInch() const = 0;
    /// The font families the screen offers, in the order to list them.
    virtual std::vector<std::string> FontFamilies() const = 0;

    /// The clipboard's text ("" when it holds none).
    virtual std::string ClipboardText() = 0;
    /// Puts `text` on the clipboard.
    virtual void SetClipboardText(const std::string& text) = 0;

    /// Shows a pop-up menu at a screen point and lets the user choose (the
    /// chosen item is clicked) before it returns. The headless widgetset
    /// shows nothing and returns at once.
    virtual void PopupMenu(TPopupMenu* menu, TPoint screen) {
        (void)menu;
        (void)screen;
    }

    // The message loop. A backend with events of its own (a display) has the
    // application's loop wait in it, so that its events, the application's
    // timers and messages posted from other threads all get their turn. The
    // headless widgetset has no events: the application then waits on its own.

    /// True when the application's loop waits through `WaitEvents`.
    virtual bool HasEvents() const noexcept { return false; }
    /// Handles the events that are already there, without waiting.
    virtual void ProcessEvents() {}
    /// Waits until an event arrives, `WakeUp` is called or `timeoutMs` passes
    /// (negative: no limit), and handles the events that arrived. `idle` (may
    /// be empty) is called with true before the wait and with false before
    /// the first event reaches the controls, or after the wait: handlers
    /// always run with whatever `idle(true)` gave up given back. True when an
    /// event reached the controls.
    virtual bool WaitEvents(int timeoutMs, const std::function<void(bool)>& idle) {
        (void)timeoutMs;
        (void)idle;
        return false;
    }
    /// Ends a `WaitEvents` early. Any thread; never blocks, never fails.
    virtual void WakeUp() noexcept {}
};

/// The active widgetset (the headless one unless a backend was installed).
TWidgetset& Widgetset();
/// Installs `widgetset` (null: the headless one) and returns the previous.
/// Install a backend before the first handle is made: peers made by one
/// widgetset are destroyed through it, but are never moved to another.
/// The caller keeps `widgetset` alive while it is installed (other threads
/// may wake it up through `Widgetset()` until it is replaced).
TWidgetset* SetWidgetset(TWidgetset* widgetset);

/// The font families fontconfig knows (loaded at run time; empty when the
/// library is missing), sorted, without duplicates.
std::vector<std::string> FontconfigFamilies();

} // namespace vcl
