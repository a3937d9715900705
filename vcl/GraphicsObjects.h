#pragma once
// Colours and the graphics objects a canvas draws with: fonts, pens and
// brushes (unit "Graphics").

#include "vcl/Component.h"
#include "vcl/SysUtils.h"
#include "vcl/Types.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace vcl {

VCL_DECLARE_EXCEPTION(EInvalidGraphic, Exception)
VCL_DECLARE_EXCEPTION(EInvalidGraphicOperation, Exception)

/// A colour as the framework stores it: 0x00BBGGRR for an RGB value, or a
/// system colour (0xFF000000 plus its index) that `ColorToRGB` resolves.
using TColor = std::int32_t;

/// The RGB colour of three channel values.
constexpr TColor RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}
/// The system colour with index `index`.
constexpr TColor SystemColor(int index) noexcept {
    return static_cast<TColor>(0xFF000000u | static_cast<unsigned>(index));
}

inline constexpr TColor clSystemColor =
    static_cast<TColor>(0xFF000000u);                              ///< flag of the system colours
inline constexpr TColor clScrollBar = SystemColor(0);              ///< scroll bar background
inline constexpr TColor clBackground = SystemColor(1);             ///< desktop background
inline constexpr TColor clActiveCaption = SystemColor(2);          ///< active title bar
inline constexpr TColor clInactiveCaption = SystemColor(3);        ///< inactive title bar
inline constexpr TColor clMenu = SystemColor(4);                   ///< menu background
inline constexpr TColor clWindow = SystemColor(5);                 ///< window background
inline constexpr TColor clWindowFrame = SystemColor(6);            ///< window frame
inline constexpr TColor clMenuText = SystemColor(7);               ///< menu text
inline constexpr TColor clWindowText = SystemColor(8);             ///< window text
inline constexpr TColor clCaptionText = SystemColor(9);            ///< active title text
inline constexpr TColor clActiveBorder = SystemColor(10);          ///< active border
inline constexpr TColor clInactiveBorder = SystemColor(11);        ///< inactive border
inline constexpr TColor clAppWorkSpace = SystemColor(12);          ///< application workspace
inline constexpr TColor clHighlight = SystemColor(13);             ///< selection background
inline constexpr TColor clHighlightText = SystemColor(14);         ///< selection text
inline constexpr TColor clBtnFace = SystemColor(15);               ///< button face
inline constexpr TColor clBtnShadow = SystemColor(16);             ///< button shadow
inline constexpr TColor clGrayText = SystemColor(17);              ///< disabled text
inline constexpr TColor clBtnText = SystemColor(18);               ///< button text
inline constexpr TColor clInactiveCaptionText = SystemColor(19);   ///< inactive title text
inline constexpr TColor clBtnHighlight = SystemColor(20);          ///< button highlight
inline constexpr TColor cl3DDkShadow = SystemColor(21);            ///< dark 3D shadow
inline constexpr TColor cl3DLight = SystemColor(22);               ///< 3D light
inline constexpr TColor clInfoText = SystemColor(23);              ///< tooltip text
inline constexpr TColor clInfoBk = SystemColor(24);                ///< tooltip background
inline constexpr TColor clHotLight = SystemColor(26);              ///< hot-tracked item
inline constexpr TColor clGradientActiveCaption = SystemColor(27); ///< gradient of the active title
inline constexpr TColor clGradientInactiveCaption =
    SystemColor(28);                                       ///< gradient of the inactive title
inline constexpr TColor clMenuHighlight = SystemColor(29); ///< highlighted menu item
inline constexpr TColor clMenuBar = SystemColor(30);       ///< menu bar background

inline constexpr TColor clBlack = 0x000000;      ///< black
inline constexpr TColor clMaroon = 0x000080;     ///< maroon
inline constexpr TColor clGreen = 0x008000;      ///< green
inline constexpr TColor clOlive = 0x008080;      ///< olive
inline constexpr TColor clNavy = 0x800000;       ///< navy
inline constexpr TColor clPurple = 0x800080;     ///< purple
inline constexpr TColor clTeal = 0x808000;       ///< teal
inline constexpr TColor clGray = 0x808080;       ///< grey
inline constexpr TColor clSilver = 0xC0C0C0;     ///< silver
inline constexpr TColor clRed = 0x0000FF;        ///< red
inline constexpr TColor clLime = 0x00FF00;       ///< lime
inline constexpr TColor clYellow = 0x00FFFF;     ///< yellow
inline constexpr TColor clBlue = 0xFF0000;       ///< blue
inline constexpr TColor clFuchsia = 0xFF00FF;    ///< fuchsia
inline constexpr TColor clAqua = 0xFFFF00;       ///< aqua
inline constexpr TColor clLtGray = 0xC0C0C0;     ///< light grey (silver)
inline constexpr TColor clDkGray = 0x808080;     ///< dark grey (grey)
inline constexpr TColor clWhite = 0xFFFFFF;      ///< white
inline constexpr TColor clMoneyGreen = 0xC0DCC0; ///< money green
inline constexpr TColor clSkyBlue = 0xF0CAA6;    ///< sky blue
inline constexpr TColor clCream = 0xF0FBFF;      ///< cream
inline constexpr TColor clMedGray = 0xA4A0A0;    ///< medium grey
inline constexpr TColor clNone = 0x1FFFFFFF;     ///< no colour
inline constexpr TColor clDefault = 0x20000000;  ///< the default colour of the context

/// The RGB value of a colour: a system colour through the headless system
/// palette (one table, the classic desktop scheme; an unknown index gives
/// black), any other colour unchanged.
TColor ColorToRGB(TColor color) noexcept;

/// A named colour: its value and identifier ("clRed").
struct TColorIdent {
    TColor Value;     ///< the colour
    const char* Name; ///< its identifier
};
/// Every named colour in the framework's order: the standard colours, then
/// clDefault, clNone and the system colours (clLtGray and clDkGray are
/// aliases and not listed).
std::span<const TColorIdent> ColorIdents() noexcept;
/// The identifier of a named colour; false when it has none.
bool ColorToIdent(TColor color, std::string& ident);
/// The colour an identifier names (ASCII case ignored); false when none.
bool IdentToColor(const std::string& ident, TColor& color);
/// The identifier of a named colour, else "$" and eight hexadecimal digits.
std::string ColorToString(TColor color);
/// The colour of an identifier or an integer ("$" hexadecimal or decimal);
/// anything else raises EConvertError "'%s' is not a valid integer value".
TColor StringToColor(const std::string& text);

/// `number * numerator / denominator`, rounded half away from zero (0 when
/// `denominator` is 0), as the framework scales sizes.
int MulDiv(int number, int numerator, int denominator) noexcept;

/// Font styles; a font's `Style` is a set of them.
enum TFontStyle { fsBold, fsItalic, fsUnderline, fsStrikeOut };
/// A set of font styles.
using TFontStyles = TSet<TFontStyle>;
/// Font pitch.
enum TFontPitch { fpDefault, fpVariable, fpFixed };
/// Character set number of a font.
using TFontCharset = std::uint8_t;
inline constexpr TFontCharset ANSI_CHARSET = 0;    ///< the ANSI character set
inline constexpr TFontCharset DEFAULT_CHARSET = 1; ///< the default character set
inline constexpr TFontCharset SYMBOL_CHARSET = 2;  ///< symbol fonts

/// Pen line styles.
enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
/// How a pen (and a brush) combines with what is there (the raster
/// operations). pmCopy, pmNotCopy, pmBlack, pmWhite, pmNop and pmNot are
/// exact; pmXor and pmNotXor combine by difference, pmMerge… by lightening
/// and pmMask… by darkening, the nearest operators cairo offers.
enum TPenMode {
    pmBlack,
    pmWhite,
    pmNop,
    pmNot,
    pmCopy,
    pmNotCopy,
    pmMergePenNot,
    pmMaskPenNot,
    pmMergeNotPen,
    pmMaskNotPen,
    pmMerge,
    pmNotMerge,
    pmMask,
    pmNotMask,
    pmXor,
    pmNotXor
};
/// Brush fill styles: solid, clear (no fill) and the hatches.
enum TBrushStyle {
    bsSolid,
    bsClear,
    bsHorizontal,
    bsVertical,
    bsFDiagonal,
    bsBDiagonal,
    bsCross,
    bsDiagCross
};

/// Screen resolution of the headless display: pixels per inch.
inline constexpr int ScreenLogPixels = 96;

class TGraphic;
class TBitmap;

namespace detail {
class TLinkTarget;

/// A reference to an object that reads null once the object is freed: the
/// object (a `TLinkTarget`) clears every link to it when it goes.
class TFreeLinkBase {
public:
    TFreeLinkBase() = default;
    ~TFreeLinkBase() { Reset(nullptr, nullptr); }
    TFreeLinkBase(const TFreeLinkBase&) = delete;            ///< links are tied to their holder
    TFreeLinkBase& operator=(const TFreeLinkBase&) = delete; ///< links are tied to their holder

protected:
    void Reset(TLinkTarget* target, void* object) noexcept;
    void* object_ = nullptr;

private:
    friend class TLinkTarget;
    TLinkTarget* target_ = nullptr;
};

/// Base of objects that `TFreeLink`s refer to.
class TLinkTarget {
public:
    TLinkTarget() = default;
    TLinkTarget(const TLinkTarget&) = delete;            ///< links are tied to the object
    TLinkTarget& operator=(const TLinkTarget&) = delete; ///< links are tied to the object

protected:
    ~TLinkTarget();

private:
    friend class TFreeLinkBase;
    std::vector<TFreeLinkBase*> links_;
};

/// A typed `TFreeLinkBase`; T derives from `TLinkTarget`.
template <class T> class TFreeLink : public TFreeLinkBase {
public:
    /// The object, or null once it is gone.
    T* Get() const noexcept { return static_cast<T*>(object_); }
    /// Links to `object` (null unlinks).
    void Set(T* object) noexcept { Reset(object, object); }
};
} // namespace detail

/// Base of fonts, pens and brushes: `OnChange` after every change.
class TGraphicsObject : public TPersistent {
    VCL_DECLARE_CLASS(TGraphicsObject)
public:
    /// An object with nothing to draw with.
    TGraphicsObject() = default;

    /// Fired after every change of a property.
    TNotifyEvent OnChange;
    /// Grows by one on every change: a holder that caches what it built from
    /// the object compares it instead of listening.
    unsigned Revision() const noexcept { return revision_; }

protected:
    /// Counts the change and fires `OnChange`.
    virtual void Changed();

private:
    unsigned revision_ = 0;
};

/// A font: name, size, style and colour of text. Defaults: "MS Sans
/// Serif" (resolved by fontconfig), 8 points at 96 pixels per inch (Height
/// -11), clWindowText, no style, default pitch and character set.
class TFont : public TGraphicsObject {
    VCL_DECLARE_CLASS(TFont)
public:
    /// The default font.
    TFont();

    /// Copies every property of another font (one change); other sources
    /// raise the assign error.
    void Assign(TPersistent* source) override;

    /// Character set.
    TFontCharset Charset() const noexcept { return charset_; }
    /// Sets `Charset`.
    void SetCharset(TFontCharset value);
    /// Text colour.
    TColor Color() const noexcept { return color_; }
    /// Sets `Color`.
    void SetColor(TColor value);
    /// Height in pixels; negative: the character height, positive: the
    /// cell height.
    int Height() const noexcept { return height_; }
    /// Sets `Height`.
    void SetHeight(int value);
    /// Family name.
    const std::string& Name() const noexcept { return name_; }
    /// Sets `Name`.
    void SetName(const std::string& value);
    /// Pitch.
    TFontPitch Pitch() const noexcept { return pitch_; }
    /// Sets `Pitch`.
    void SetPitch(TFontPitch value);
    /// Size in points, from `Height` and `PixelsPerInch`.
    int Size() const noexcept { return -MulDiv(height_, 72, pixelsPerInch_); }
    /// Sets `Size` (through `Height`).
    void SetSize(int value) { SetHeight(-MulDiv(value, pixelsPerInch_, 72)); }
    /// Styles.
    TFontStyles Style() const noexcept { return style_; }
    /// Sets `Style`.
    void SetStyle(TFontStyles value);
    /// Resolution that converts points to pixels.
    int PixelsPerInch() const noexcept { return pixelsPerInch_; }
    /// Sets `PixelsPerInch` (no change event: it changes no drawing).
    void SetPixelsPerInch(int value) noexcept { pixelsPerInch_ = value; }

private:
    template <class T> void Update(T& field, const T& value);
    std::string name_ = "MS Sans Serif";
    TColor color_ = clWindowText;
    int height_ = -11;
    int pixelsPerInch_ = ScreenLogPixels;
    TFontStyles style_;
    TFontPitch pitch_ = fpDefault;
    TFontCharset charset_ = DEFAULT_CHARSET;
};

/// A pen: how lines and outlines are drawn. Defaults: clBlack, pmCopy,
/// psSolid, width 1.
class TPen : public TGraphicsObject {
    VCL_DECLARE_CLASS(TPen)
public:
    /// The default pen.
    TPen() = default;

    /// Copies every property of another pen (one change).
    void Assign(TPersistent* source) override;

    /// Line colour.
    TColor Color() const noexcept { return color_; }
    /// Sets `Color`.
    void SetColor(TColor value);
    /// Raster operation.
    TPenMode Mode() const noexcept { return mode_; }
    /// Sets `Mode`.
    void SetMode(TPenMode value);
    /// Line style.
    TPenStyle Style() const noexcept { return style_; }
    /// Sets `Style`.
    void SetStyle(TPenStyle value);
    /// Line width in pixels (0 draws as 1).
    int Width() const noexcept { return width_; }
    /// Sets `Width`.
    void SetWidth(int value);

private:
    TColor color_ = clBlack;
    TPenMode mode_ = pmCopy;
    TPenStyle style_ = psSolid;
    int width_ = 1;
};

/// A brush: how areas are filled. Defaults: clWhite, bsSolid, no bitmap.
/// With a bitmap the area is tiled with it; the bitmap is not owned and the
/// brush reads null once it is freed.
class TBrush : public TGraphicsObject {
    VCL_DECLARE_CLASS(TBrush)
public:
    /// The default brush.
    TBrush() = default;

    /// Copies every property of another brush (one change); both then tile
    /// with the same bitmap.
    void Assign(TPersistent* source) override;

    /// The pattern bitmap (not owned), null when none or once freed.
    TBitmap* Bitmap() const noexcept { return bitmap_.Get(); }
    /// Tiles fills with `value` (null for none).
    void SetBitmap(TBitmap* value);
    /// Fill colour.
    TColor Color() const noexcept { return color_; }
    /// Sets `Color`; a clear brush becomes solid (clNone makes it clear).
    void SetColor(TColor value);
    /// Fill style.
    TBrushStyle Style() const noexcept { return style_; }
    /// Sets `Style`.
    void SetStyle(TBrushStyle value);

private:
    detail::TFreeLink<TBitmap> bitmap_;
    TColor color_ = clWhite;
    TBrushStyle style_ = bsSolid;
};

} // namespace vcl
