#pragma once
// The FLTK widgetset: forms on a real display. Every form without a parent
// is a top-level, double-buffered FLTK window that shows the form's own
// rendering (`PaintTo`, the very drawing a headless form renders to a
// bitmap), so a window and a headless picture of the same form match pixel
// for pixel. Controls inside a form have no FLTK widget of their own: the
// window feeds FLTK's mouse, keyboard, focus, resize and close events into
// the form's one input path, which finds the control they are for. A main
// menu shows as an FLTK menu bar above the form's client area.

#include "vcl/widgetset/Widgetset.h"

#include <map>
#include <memory>

class Fl_Double_Window;

namespace vcl {

class TCustomForm;

/// A widgetset that shows forms as FLTK windows. Every call comes from the
/// thread that opened it, except `WakeUp`.
class TFltkWidgetset : public TWidgetset {
public:
    /// Opens the display `DISPLAY` names (once per process: later calls
    /// share it); null when there is none or it cannot be opened (FLTK
    /// itself would end the process then). Install it with `SetWidgetset`.
    static std::unique_ptr<TFltkWidgetset> Open();
    /// Closes every window it still shows.
    ~TFltkWidgetset() override;

    THandle CreatePeer(TWinControl* control) override;
    void DestroyPeer(THandle peer) override;
    void SetPeerParent(THandle peer, THandle parent) override;
    void SetPeerBounds(THandle peer, const TRect& bounds) override;
    void SetPeerVisible(THandle peer, bool visible) override;
    void SetPeerEnabled(THandle peer, bool enabled) override;
    void SetPeerText(THandle peer, const std::string& text) override;
    void InvalidatePeer(THandle peer, const TRect& area) override;
    void FocusPeer(THandle peer) override;

    /// Yes: a shown form's window and its controls' peers exist at once.
    bool PeersWhenShowing() const noexcept override { return true; }

    /// The display's size.
    TPoint ScreenSize() const override;
    /// The display's resolution (96 when it reports none).
    int PixelsPerInch() const override;
    /// Fontconfig's families (the fonts the forms draw with).
    std::vector<std::string> FontFamilies() const override;
    /// The display's clipboard (waits up to a second for another program's).
    std::string ClipboardText() override;
    void SetClipboardText(const std::string& text) override;
    /// Shows the menu at the screen point and clicks the item chosen.
    void PopupMenu(TPopupMenu* menu, TPoint screen) override;

    bool HasEvents() const noexcept override { return true; }
    void ProcessEvents() override;
    bool WaitEvents(int timeoutMs, const std::function<void(bool)>& idle) override;
    /// Writes to an eventfd FLTK watches (not FLTK's own small awake queue).
    void WakeUp() noexcept override;

    /// The window showing `form`; null when it has none (not made yet, or
    /// the form has a parent).
    Fl_Double_Window* FormWindow(const TCustomForm* form) const;

private:
    explicit TFltkWidgetset(int wakeFd);
    class TFormWindow; // a form's window
    struct TPeer;      // what it knows of one peer
    struct TWait;      // one WaitEvents or ProcessEvents in progress

    TPeer* Find(THandle peer);
    TFormWindow* WindowOf(THandle peer);
    void MakeWindow(TPeer& peer);
    void DropWindow(TPeer& peer) noexcept;
    void SyncMenus();
    // An event is about to reach the controls: give the idle back first.
    void BeginDispatch();
    static void Woken(int fd, void* self);

    std::map<THandle, std::unique_ptr<TPeer>> peers_;
    THandle next_ = 0x10000;
    int wakeFd_ = -1;
    TWait* wait_ = nullptr; // the innermost WaitEvents / ProcessEvents
    std::string pasted_;
    bool pasteDone_ = false;
    class TPasteTarget;
    std::unique_ptr<TPasteTarget> pasteTarget_;
};

/// Installs the FLTK widgetset for the rest of the process when a display
/// can be opened (the one call a host makes to show its forms); false, with
/// the headless widgetset left active, when there is no display. Call it
/// before the first form gets its handle. Calling it again returns the
/// first call's answer.
bool UseFltkWidgetset();

} // namespace vcl
