/*
 * Keeps the process-wide choice of widgetset and implements the display-free one that stands in
 * when none is installed. The choice is one atomic pointer, where null means the headless
 * instance, so callers get a usable object either way. The headless methods only read and write a
 * map of peer records keyed by handle, which `CreatePeer` fills and `DestroyPeer` empties. Font
 * names come from fontconfig, bound by symbol name at run time, with a fixed list when that yields
 * nothing.
 */
#include "vcl/widgetset/HeadlessWidgetset.h"

#include "vcl/OS.h"

#include <algorithm>
#include <atomic>
#include <set>

namespace vcl {

namespace {
// Read from other threads too (waking the loop up).
std::atomic<TWidgetset*> gActive{nullptr};

// The fontconfig calls used, by the C names the library exports.
struct FcApi {
    void* (*InitLoadConfigAndFonts)();
    void* (*PatternCreate)();
    void (*PatternDestroy)(void*);
    void* (*ObjectSetBuild)(const char*, ...);
    void (*ObjectSetDestroy)(void*);
    void* (*FontList)(void*, void*, void*);
    void (*FontSetDestroy)(void*);
    int (*PatternGetString)(void*, const char*, int, unsigned char**);
    void (*ConfigDestroy)(void*);
};

// FcFontSet's layout: count, capacity, patterns.
struct FcFontSetView {
    int nfont;
    int sfont;
    void** fonts;
};
} // namespace

// The pointer is loaded once into a local, so an exchange on another thread cannot turn it null
// between the test and the use.
TWidgetset& Widgetset() {
    TWidgetset* active = gActive.load();
    return active ? *active : HeadlessWidgetset();
}

TWidgetset* SetWidgetset(TWidgetset* widgetset) {
    TWidgetset* previous = gActive.exchange(widgetset);
    return previous ? previous : &HeadlessWidgetset();
}

std::vector<std::string> FontconfigFamilies() {
    // Kept mapped: fontconfig keeps caches that outlive this call.
    HMODULE lib = LoadLibrary("libfontconfig.so.1", true);
    if (!lib) return {};
    FcApi fc{};
    // The cast takes its type from the member being filled. One missing symbol ends the `&&` chain
    // below, and the result is then an empty list.
    auto bind = [&](auto& fn, const char* name) {
        fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(GetProcAddress(lib, name));
        return fn != nullptr;
    };
    std::set<std::string> families;
    if (bind(fc.InitLoadConfigAndFonts, "FcInitLoadConfigAndFonts") &&
        bind(fc.PatternCreate, "FcPatternCreate") && bind(fc.PatternDestroy, "FcPatternDestroy") &&
        bind(fc.ObjectSetBuild, "FcObjectSetBuild") &&
        bind(fc.ObjectSetDestroy, "FcObjectSetDestroy") && bind(fc.FontList, "FcFontList") &&
        bind(fc.FontSetDestroy, "FcFontSetDestroy") &&
        bind(fc.PatternGetString, "FcPatternGetString") &&
        bind(fc.ConfigDestroy, "FcConfigDestroy")) {
        if (void* config = fc.InitLoadConfigAndFonts()) {
            void* pattern = fc.PatternCreate();
            // The variadic call reads names up to a null `char*`, so the terminator is passed with
            // exactly that type.
            void* objects = fc.ObjectSetBuild("family", static_cast<char*>(nullptr));
            if (pattern && objects) {
                if (auto* set =
                        static_cast<FcFontSetView*>(fc.FontList(config, pattern, objects))) {
                    for (int i = 0; i < set->nfont; ++i) {
                        unsigned char* name = nullptr;
                        // Result 0 means a match. The string belongs to the pattern, so it is
                        // copied into the set before `FontSetDestroy` frees it; index 0 takes just
                        // the first family name of each font.
                        if (fc.PatternGetString(set->fonts[i], "family", 0, &name) == 0 && name)
                            families.insert(reinterpret_cast<const char*>(name));
                    }
                    fc.FontSetDestroy(set);
                }
            }
            if (objects) fc.ObjectSetDestroy(objects);
            if (pattern) fc.PatternDestroy(pattern);
            fc.ConfigDestroy(config);
        }
    }
    FreeLibrary(lib);
    return {families.begin(), families.end()};
}

// ---- THeadlessWidgetset ------------------------------------------------------

THeadlessWidgetset& HeadlessWidgetset() {
    static THeadlessWidgetset headless;
    return headless;
}

THandle THeadlessWidgetset::CreatePeer(TWinControl* control) {
    // Handles count up and are not reused: the first is 65536, the next 65537, even if the first
    // was destroyed meanwhile.
    const THandle h = next_++;
    peers_[h].Control = control;
    return h;
}

void THeadlessWidgetset::DestroyPeer(THandle peer) {
    peers_.erase(peer);
    if (focused_ == peer) focused_ = 0;
}

// Uses `find`, as the other setters do, because `operator[]` would create a record for an unknown
// handle and raise `PeerCount`.
void THeadlessWidgetset::SetPeerParent(THandle peer, THandle parent) {
    if (auto it = peers_.find(peer); it != peers_.end()) it->second.Parent = parent;
}

void THeadlessWidgetset::SetPeerBounds(THandle peer, const TRect& bounds) {
    if (auto it = peers_.find(peer); it != peers_.end()) it->second.Bounds = bounds;
}

void THeadlessWidgetset::SetPeerVisible(THandle peer, bool visible) {
    if (auto it = peers_.find(peer); it != peers_.end()) it->second.Visible = visible;
}

void THeadlessWidgetset::SetPeerEnabled(THandle peer, bool enabled) {
    if (auto it = peers_.find(peer); it != peers_.end()) it->second.Enabled = enabled;
}

void THeadlessWidgetset::SetPeerText(THandle peer, const std::string& text) {
    if (auto it = peers_.find(peer); it != peers_.end()) it->second.Text = text;
}

// The area is ignored: two requests for the same rectangle count as two.
void THeadlessWidgetset::InvalidatePeer(THandle peer, const TRect&) {
    if (auto it = peers_.find(peer); it != peers_.end()) ++it->second.Invalidations;
}

// An unknown handle, 0 included, leaves the focus where it was.
void THeadlessWidgetset::FocusPeer(THandle peer) {
    if (peers_.contains(peer)) focused_ = peer;
}

std::vector<std::string> THeadlessWidgetset::FontFamilies() const {
    std::vector<std::string> families = FontconfigFamilies();
    if (families.empty())
        families = {"Courier New",
                    "DejaVu Sans",
                    "DejaVu Sans Mono",
                    "DejaVu Serif",
                    "Liberation Mono",
                    "Liberation Sans",
                    "Liberation Serif",
                    "Monospace",
                    "Sans",
                    "Serif"};
    return families;
}

// The pointer stays valid while other peers come and go, since map nodes do not move, but dies
// with its own peer.
const THeadlessWidgetset::TPeer* THeadlessWidgetset::Peer(THandle peer) const {
    auto it = peers_.find(peer);
    return it == peers_.end() ? nullptr : &it->second;
}

} // namespace vcl
