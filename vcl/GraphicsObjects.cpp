/*
 * Implements the drawing tools (font, pen, brush), their property tables, colour conversions and
 * the shared handle table. Property setters compare first and store only a real difference, then
 * go through TGraphicsObject::Changed, which counts the revision and fires OnChange; the Assign
 * methods write the fields directly and report once at the end. Colours travel between number and
 * text through one name table, and system colours become plain RGB through a fixed palette.
 * Objects refer to things they do not own in two ways: free links, which the target clears when it
 * dies, and numbered handles looked up under a lock.
 */
#include "vcl/GraphicsObjects.h"

#include "vcl/GraphicsImages.h"
#include "vcl/internal/GraphicsHandles.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <unordered_map>

namespace vcl {

namespace {

constexpr const char* kFontPitchNames[] = {"fpDefault", "fpVariable", "fpFixed"};
constexpr const char* kPenModeNames[] = {
    "pmBlack",       "pmWhite",      "pmNop",         "pmNot",        "pmCopy",  "pmNotCopy",
    "pmMergePenNot", "pmMaskPenNot", "pmMergeNotPen", "pmMaskNotPen", "pmMerge", "pmNotMerge",
    "pmMask",        "pmNotMask",    "pmXor",         "pmNotXor"};
constexpr const char* kPenStyleNames[] = {"psSolid",      "psDash",  "psDot",        "psDashDot",
                                          "psDashDotDot", "psClear", "psInsideFrame"};
constexpr const char* kBrushStyleNames[] = {"bsSolid",    "bsClear",     "bsHorizontal",
                                            "bsVertical", "bsFDiagonal", "bsBDiagonal",
                                            "bsCross",    "bsDiagCross"};

constexpr const char* kFontStyleNames[] = {"fsBold", "fsItalic", "fsUnderline", "fsStrikeOut"};

// Rows in the order scripts compare names with; the published ones are the
// framework's published properties, the rest public members scripts reach.
constexpr TPropInfo kGraphicsObjectProps[] = {
    Prop<&TGraphicsObject::OnChange, &TGraphicsObject::OnChange>("OnChange", tkMethod,
                                                                 "TNotifyEvent")
        .AsPublic(),
    NotHandled("OwnerCriticalSection", "PRTLCriticalSection", false),
};
// The NotHandled rows carry only a name and a type, with no getter or setter behind them; the
// other rows bind straight to the member functions.
constexpr TPropInfo kFontProps[] = {
    NotHandled("FontAdapter", "IChangeNotifier", false),
    NotHandled("Handle", "HFont", false),
    Prop<&TFont::PixelsPerInch, &TFont::SetPixelsPerInch>("PixelsPerInch", tkInteger, "Integer")
        .AsPublic()
        .AsField(),
    Prop<&TFont::Charset, &TFont::SetCharset>("Charset", tkInteger, "TFontCharset"),
    Prop<&TFont::Color, &TFont::SetColor>("Color", tkInteger, "TColor"),
    Prop<&TFont::Height, &TFont::SetHeight>("Height", tkInteger, "Integer"),
    Prop<&TFont::Name, &TFont::SetName>("Name", tkLString, "TFontName"),
    Prop<&TFont::Pitch, &TFont::SetPitch>("Pitch", tkEnumeration, "TFontPitch")
        .WithNames(kFontPitchNames)
        .WithDefault(fpDefault),
    Prop<&TFont::Size, &TFont::SetSize>("Size", tkInteger, "Integer"),
    Prop<&TFont::Style, &TFont::SetStyle>("Style", tkSet, "TFontStyles").WithNames(kFontStyleNames),
};
constexpr TPropInfo kPenProps[] = {
    NotHandled("Handle", "HPen", false),
    Prop<&TPen::Color, &TPen::SetColor>("Color", tkInteger, "TColor").WithDefault(clBlack),
    Prop<&TPen::Mode, &TPen::SetMode>("Mode", tkEnumeration, "TPenMode")
        .WithNames(kPenModeNames)
        .WithDefault(pmCopy),
    Prop<&TPen::Style, &TPen::SetStyle>("Style", tkEnumeration, "TPenStyle")
        .WithNames(kPenStyleNames)
        .WithDefault(psSolid),
    Prop<&TPen::Width, &TPen::SetWidth>("Width", tkInteger, "Integer").WithDefault(1),
};
// Bitmap is a link to the caller's bitmap (read as nil once it is freed);
// writing it links another one.
constexpr TPropInfo kBrushProps[] = {
    Prop<&TBrush::Bitmap, &TBrush::SetBitmap>("Bitmap", tkClass, "TBitmap").AsPublic(),
    NotHandled("Handle", "HBrush", false),
    Prop<&TBrush::Color, &TBrush::SetColor>("Color", tkInteger, "TColor").WithDefault(clWhite),
    Prop<&TBrush::Style, &TBrush::SetStyle>("Style", tkEnumeration, "TBrushStyle")
        .WithNames(kBrushStyleNames)
        .WithDefault(bsSolid),
};

// The component argument is ignored, so the new object has no owner and the caller must take
// charge of the returned pointer.
template <class T> TObject* Creator(TComponent*) {
    return new T;
}

// The headless system palette, by system-colour index: the classic desktop
// scheme, so drawing in system colours gives the same pixels everywhere.
constexpr TColor kSystemColors[] = {
    RGB(212, 208, 200), RGB(58, 110, 165),  RGB(10, 36, 106),   RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0),       RGB(0, 0, 0),
    RGB(0, 0, 0),       RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106),   RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0),       RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64),    RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225), RGB(181, 181, 181), RGB(0, 0, 128),     RGB(166, 202, 240),
    RGB(192, 192, 192), RGB(49, 106, 197),  RGB(236, 233, 216),
};

// Both lookups scan this table from the top, so if two names share a value, the earlier row is the
// one ColorToIdent reports, while IdentToColor still accepts either name.
constexpr TColorIdent kColorIdents[] = {
    {clBlack, "clBlack"},
    {clMaroon, "clMaroon"},
    {clGreen, "clGreen"},
    {clOlive, "clOlive"},
    {clNavy, "clNavy"},
    {clPurple, "clPurple"},
    {clTeal, "clTeal"},
    {clGray, "clGray"},
    {clSilver, "clSilver"},
    {clRed, "clRed"},
    {clLime, "clLime"},
    {clYellow, "clYellow"},
    {clBlue, "clBlue"},
    {clFuchsia, "clFuchsia"},
    {clAqua, "clAqua"},
    {clWhite, "clWhite"},
    {clMoneyGreen, "clMoneyGreen"},
    {clSkyBlue, "clSkyBlue"},
    {clCream, "clCream"},
    {clMedGray, "clMedGray"},
    {clActiveBorder, "clActiveBorder"},
    {clActiveCaption, "clActiveCaption"},
    {clAppWorkSpace, "clAppWorkSpace"},
    {clBackground, "clBackground"},
    {clBtnFace, "clBtnFace"},
    {clBtnHighlight, "clBtnHighlight"},
    {clBtnShadow, "clBtnShadow"},
    {clBtnText, "clBtnText"},
    {clCaptionText, "clCaptionText"},
    {clDefault, "clDefault"},
    {clGradientActiveCaption, "clGradientActiveCaption"},
    {clGradientInactiveCaption, "clGradientInactiveCaption"},
    {clGrayText, "clGrayText"},
    {clHighlight, "clHighlight"},
    {clHighlightText, "clHighlightText"},
    {clHotLight, "clHotLight"},
    {clInactiveBorder, "clInactiveBorder"},
    {clInactiveCaption, "clInactiveCaption"},
    {clInactiveCaptionText, "clInactiveCaptionText"},
    {clInfoBk, "clInfoBk"},
    {clInfoText, "clInfoText"},
    {clMenu, "clMenu"},
    {clMenuBar, "clMenuBar"},
    {clMenuHighlight, "clMenuHighlight"},
    {clMenuText, "clMenuText"},
    {clNone, "clNone"},
    {clScrollBar, "clScrollBar"},
    {cl3DDkShadow, "cl3DDkShadow"},
    {cl3DLight, "cl3DLight"},
    {clWindow, "clWindow"},
    {clWindowFrame, "clWindowFrame"},
    {clWindowText, "clWindowText"},
};

} // namespace

// The span views a static array, so it stays valid for the whole run and nothing has to be freed.
std::span<const TColorIdent> ColorIdents() noexcept {
    return kColorIdents;
}

// On a miss `ident` is left as it was, so callers must test the result before using it.
bool ColorToIdent(TColor color, std::string& ident) {
    for (const TColorIdent& c : kColorIdents)
        if (c.Value == color) {
            ident = c.Name;
            return true;
        }
    return false;
}

// Names match without regard to case. `color` is written only on success, which is why
// StringToColor reads its uninitialised variable solely after a true result.
bool IdentToColor(const std::string& ident, TColor& color) {
    for (const TColorIdent& c : kColorIdents)
        if (SameText(ident, c.Name)) {
            color = c.Value;
            return true;
        }
    return false;
}

std::string ColorToString(TColor color) {
    std::string ident;
    if (ColorToIdent(color, ident)) return ident;
    // The unsigned cast keeps a colour with its top bit set at eight digits instead of a negative
    // number. 0x00123456, which has no name, becomes "$00123456", and StringToColor reads that
    // form back.
    return "$" + IntToHex(static_cast<std::uint32_t>(color), 8);
}

TColor StringToColor(const std::string& text) {
    TColor color;
    if (IdentToColor(text, color)) return color;
    // Accepts "$" followed by one to eight hex digits, so the value fits 32 bits and stoul cannot
    // go out of range. Parsing as unsigned lets values with the top bit set, such as "$FF000005",
    // through. A lone "$", nine or more digits, or any other character falls on to StrToInt.
    if (text.size() > 1 && text.size() <= 9 && text[0] == '$' &&
        text.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos)
        return static_cast<TColor>(std::stoul(text.substr(1), nullptr, 16));
    return StrToInt(text);
}

VCL_DEFINE_CLASS(TGraphicsObject, TPersistent, "Graphics", kGraphicsObjectProps, true,
                 Creator<TGraphicsObject>)
VCL_DEFINE_CLASS(TFont, TGraphicsObject, "Graphics", kFontProps, true, Creator<TFont>)
VCL_DEFINE_CLASS(TPen, TGraphicsObject, "Graphics", kPenProps, true, Creator<TPen>)
VCL_DEFINE_CLASS(TBrush, TGraphicsObject, "Graphics", kBrushProps, true, Creator<TBrush>)

TColor ColorToRGB(TColor color) noexcept {
    // A top byte of FF marks a system colour; anything else is returned unchanged.
    if ((static_cast<std::uint32_t>(color) & 0xFF000000u) != 0xFF000000u) return color;
    // Only the low byte selects the entry: 0xFF000005 gives index 5, which is RGB(255, 255, 255).
    // The palette holds indexes 0 to 30, and a higher one yields black rather than reading past
    // the end.
    auto index = static_cast<std::size_t>(color & 0xFF);
    return index < std::size(kSystemColors) ? kSystemColors[index] : clBlack;
}

// Computes number * numerator / denominator, rounded to nearest with halves going away from zero.
// The product is formed in 64 bits, so two large ints cannot overflow it. A zero denominator gives
// 0.
int MulDiv(int number, int numerator, int denominator) noexcept {
    if (denominator == 0) return 0;
    long long p = static_cast<long long>(number) * numerator;
    long long q = denominator;
    // Moves the sign to the product so that the divisor is positive and half of it can be added
    // for rounding.
    if (q < 0) {
        p = -p;
        q = -q;
    }
    // Rounding works on the absolute value and the sign returns afterwards, so both signs round
    // alike: for -7 * 1 / 2, (7 + 1) / 2 is 4 and the result is -4. Adding half to the negative
    // product itself would give -3.
    long long r = (std::llabs(p) + q / 2) / q;
    return static_cast<int>(p < 0 ? -r : r);
}

namespace detail {

// Leaves the old target's list before joining the new one, so a link is listed at most once, even
// when set to the same target again. A null target just detaches and clears the object too. The
// object pointer is kept apart from the target because the TLinkTarget base may sit at a different
// address inside the object.
void TFreeLinkBase::Reset(TLinkTarget* target, void* object) noexcept {
    if (target_) {
        auto& links = target_->links_;
        links.erase(std::remove(links.begin(), links.end(), this), links.end());
    }
    target_ = target;
    object_ = target ? object : nullptr;
    if (target_) target_->links_.push_back(this);
}

TLinkTarget::~TLinkTarget() {
    // Writes the fields directly instead of calling Reset, which would erase from `links_` during
    // this loop. Holders are not notified; their link is simply null from here on.
    for (TFreeLinkBase* link : links_) {
        link->target_ = nullptr;
        link->object_ = nullptr;
    }
}

namespace {
// Maps each live handle number to its kind and owner. The table does not own the owners, so each
// number has to be released before its owner goes away.
struct THandleTable {
    std::mutex lock;
    std::intptr_t next = 0x1000;
    struct Entry {
        THandleKind kind;
        void* owner;
    };
    std::unordered_map<std::intptr_t, Entry> owners;
};
THandleTable& Handles() {
    // Built on first use, with initialisation guarded by the language, so it works even when
    // called from another static object's constructor.
    static THandleTable table;
    return table;
}
} // namespace

std::intptr_t AllocateHandle(THandleKind kind, void* owner) {
    auto& t = Handles();
    std::lock_guard guard(t.lock);
    // Numbers run 0x1000, 0x1004, 0x1008 and are not returned to a pool on release, so an old
    // handle does not come to mean a newer object. Starting above zero leaves 0 free to mean no
    // handle.
    std::intptr_t h = t.next;
    t.next += 4;
    t.owners[h] = {kind, owner};
    return h;
}

void ReleaseHandle(std::intptr_t handle) noexcept {
    auto& t = Handles();
    std::lock_guard guard(t.lock);
    // Erasing by key makes releasing 0 or an already released number harmless.
    t.owners.erase(handle);
}

// A handle of another kind is treated like an unknown one and gives null, so the caller may cast
// the result to the type that goes with `kind`. The lock covers the lookup only; keeping the owner
// alive afterwards is up to the caller.
void* HandleOwner(std::intptr_t handle, THandleKind kind) noexcept {
    auto& t = Handles();
    std::lock_guard guard(t.lock);
    auto it = t.owners.find(handle);
    return it == t.owners.end() || it->second.kind != kind ? nullptr : it->second.owner;
}

} // namespace detail

void TGraphicsObject::Changed() {
    // Counted before the event, so a handler that looks at the revision already sees the new one.
    ++revision_;
    OnChange(this);
}

TFont::TFont() = default;

// Shared by the font setters: an equal value returns early, so OnChange does not fire for it. The
// template is defined here, so it can be used only within this source file.
template <class T> void TFont::Update(T& field, const T& value) {
    if (field == value) return;
    field = value;
    Changed();
}

void TFont::SetCharset(TFontCharset value) {
    Update(charset_, value);
}
void TFont::SetColor(TColor value) {
    Update(color_, value);
}
void TFont::SetHeight(int value) {
    Update(height_, value);
}
void TFont::SetName(const std::string& value) {
    // An empty name keeps the current family, as the framework's font does.
    if (!value.empty()) Update(name_, value);
}
void TFont::SetPitch(TFontPitch value) {
    Update(pitch_, value);
}
void TFont::SetStyle(TFontStyles value) {
    Update(style_, value);
}

// Null or a source that is not a font goes to the inherited Assign; assigning a font to itself
// does nothing. Our own resolution is kept: a height of -13 at 96 pixels per inch becomes -16 at
// 120 (1560 / 96 = 16.25, rounded, sign kept).
void TFont::Assign(TPersistent* source) {
    auto* f = dynamic_cast<TFont*>(source);
    if (!f) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (f == this) return;
    // Direct writes instead of setters give listeners a single change once the font is complete,
    // though it fires even when both fonts were already equal.
    name_ = f->name_;
    color_ = f->color_;
    // The size in points carries over; the pixel height follows our resolution.
    height_ = f->pixelsPerInch_ == pixelsPerInch_
                  ? f->height_
                  : MulDiv(f->height_, pixelsPerInch_, f->pixelsPerInch_);
    style_ = f->style_;
    pitch_ = f->pitch_;
    charset_ = f->charset_;
    Changed();
}

void TPen::SetColor(TColor value) {
    if (value != color_) {
        color_ = value;
        Changed();
    }
}
void TPen::SetMode(TPenMode value) {
    if (value != mode_) {
        mode_ = value;
        Changed();
    }
}
void TPen::SetStyle(TPenStyle value) {
    if (value != style_) {
        style_ = value;
        Changed();
    }
}
void TPen::SetWidth(int value) {
    // A negative width is ignored without an error or an event; 0 is accepted.
    if (value != width_ && value >= 0) {
        width_ = value;
        Changed();
    }
}

void TPen::Assign(TPersistent* source) {
    auto* p = dynamic_cast<TPen*>(source);
    if (!p) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (p == this) return;
    // As with fonts, the fields are copied directly, so a handler does not see a half-copied pen.
    color_ = p->color_;
    mode_ = p->mode_;
    style_ = p->style_;
    width_ = p->width_;
    Changed();
}

// Links the bitmap without taking ownership. Once that bitmap is freed the link reads null, so
// setting null then counts as no change and fires nothing.
void TBrush::SetBitmap(TBitmap* value) {
    if (value == bitmap_.Get()) return;
    bitmap_.Set(value);
    Changed();
}

void TBrush::SetColor(TColor value) {
    // Colour and style are coupled here: clNone makes the brush clear, and any other colour turns
    // a clear brush solid, while a pattern such as bsCross stays. The style therefore belongs in
    // the comparison below: setting clWhite on a white brush that SetStyle made clear still
    // changes it to bsSolid.
    TBrushStyle style = value == clNone ? bsClear : (style_ == bsClear ? bsSolid : style_);
    if (value == color_ && style == style_) return;
    color_ = value;
    style_ = style;
    Changed();
}

void TBrush::SetStyle(TBrushStyle value) {
    if (value != style_) {
        style_ = value;
        Changed();
    }
}

void TBrush::Assign(TPersistent* source) {
    auto* b = dynamic_cast<TBrush*>(source);
    if (!b) {
        TGraphicsObject::Assign(source);
        return;
    }
    if (b == this) return;
    // Both brushes then link the same bitmap; its pixels are not copied. Colour and style are
    // written directly because SetColor would turn a clear source brush with a red colour into a
    // solid one.
    bitmap_.Set(b->bitmap_.Get());
    color_ = b->color_;
    style_ = b->style_;
    Changed();
}

} // namespace vcl
