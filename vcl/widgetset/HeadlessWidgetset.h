#pragma once
// The default widgetset: no display, no windows. It allocates opaque handle
// numbers and keeps what a backend would show, so hosts and tests can look
// at it.

#include "vcl/widgetset/Widgetset.h"

#include <map>

namespace vcl {

/// A widgetset without a display: peers are records in memory.
class THeadlessWidgetset : public TWidgetset {
public:
    /// What the widgetset knows of one peer.
    struct TPeer {
        TWinControl* Control = nullptr; ///< the control it stands for
        THandle Parent = 0;             ///< its parent peer (0 at top level)
        TRect Bounds;                   ///< last bounds it was given
        bool Visible = false;           ///< shown
        bool Enabled = true;            ///< enabled
        std::string Text;               ///< last text it was given
        int Invalidations = 0;          ///< repaint requests so far
    };

    THandle CreatePeer(TWinControl* control) override;
    void DestroyPeer(THandle peer) override;
    void SetPeerParent(THandle peer, THandle parent) override;
    void SetPeerBounds(THandle peer, const TRect& bounds) override;
    void SetPeerVisible(THandle peer, bool visible) override;
    void SetPeerEnabled(THandle peer, bool enabled) override;
    void SetPeerText(THandle peer, const std::string& text) override;
    void InvalidatePeer(THandle peer, const TRect& area) override;
    void FocusPeer(THandle peer) override;
    TPoint ScreenSize() const override { return screen_; }
    int PixelsPerInch() const override { return ppi_; }
    /// Fontconfig's families, else a fixed list of common ones.
    std::vector<std::string> FontFamilies() const override;
    /// Kept in memory, shared by the process.
    std::string ClipboardText() override { return clipboard_; }
    void SetClipboardText(const std::string& text) override { clipboard_ = text; }

    /// Sets the screen size reported (default 1024 x 768).
    void SetScreenSize(TPoint size) noexcept { screen_ = size; }
    /// Sets the resolution reported (default 96).
    void SetPixelsPerInch(int value) noexcept { ppi_ = value; }
    /// The record of a live peer; null for an unknown handle.
    const TPeer* Peer(THandle peer) const;
    /// Number of live peers.
    int PeerCount() const noexcept { return static_cast<int>(peers_.size()); }
    /// The peer that last got the focus (0 when none or destroyed).
    THandle FocusedPeer() const noexcept { return focused_; }

private:
    std::map<THandle, TPeer> peers_;
    THandle next_ = 0x10000; // far from small integers a script might try
    THandle focused_ = 0;
    TPoint screen_{1024, 768};
    int ppi_ = 96;
    std::string clipboard_;
};

/// The process's headless widgetset (active unless a backend replaced it).
THeadlessWidgetset& HeadlessWidgetset();

} // namespace vcl
