#pragma once
// What the graphics classes share about cairo: a canvas's drawing context,
// colour conversion, and access to the surfaces behind bitmaps. Not part of
// the installed interface; cairo and pango stay out of the public headers.

#include "vcl/GraphicsCanvas.h"
#include "vcl/GraphicsImages.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdint>
#include <string>

namespace vcl::detail {

/// A canvas's live drawing state: the surface it draws on (referenced),
/// the cairo context, the text layout and the font revision it was built for.
struct TCanvasContext {
    cairo_surface_t* Surface = nullptr;
    cairo_t* Cr = nullptr;
    PangoLayout* Layout = nullptr;
    const TFont* LayoutFont = nullptr;
    unsigned LayoutRevision = 0;
    std::intptr_t Handle = 0;
    bool OwnsHandle = false;
    std::string MeasuredText;  // the last text measured with the layout's font
    PangoRectangle Measured{}; // its logical extents
    bool MeasureValid = false;

    TCanvasContext(cairo_surface_t* surface, std::intptr_t handle);
    ~TCanvasContext();
    TCanvasContext(const TCanvasContext&) = delete;
    TCanvasContext& operator=(const TCanvasContext&) = delete;

    /// Gives `canvas` a context on `surface` (replacing any it had).
    static void Attach(TCanvas& canvas, cairo_surface_t* surface);
    /// The canvas's context, created when first needed; raises
    /// EInvalidOperation "Canvas does not allow drawing" when there is none.
    static TCanvasContext& Of(TCanvas& canvas) { return canvas.Context(); }
    /// The layout with the canvas's current font applied.
    PangoLayout* LayoutFor(const TFont& font);
    /// Logical extents of `text` in `font`; the last text measured is kept
    /// until the text or the font changes.
    const PangoRectangle& Measure(const TFont& font, const std::string& text);
};

/// cairo's RGB24 / ARGB32 pixel (0xAARRGGBB, premultiplied) of an opaque colour.
inline std::uint32_t ToPixel(TColor color) noexcept {
    auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
    return 0xFF000000u | ((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF);
}
/// The colour of a cairo pixel (alpha undone; a transparent pixel reads black).
TColor FromPixel(std::uint32_t pixel, cairo_format_t format) noexcept;
/// Sets `cr`'s source to an opaque colour.
void SetSourceColor(cairo_t* cr, TColor color) noexcept;

/// The surfaces inside the shared images and their holders.
struct TImageAccess {
    static cairo_surface_t*& Surface(TSharedImage& image) noexcept { return image.surface_; }
    static cairo_surface_t* Surface(const TSharedImage* image) noexcept {
        return image ? image->surface_ : nullptr;
    }
    static TBitmapImage* Image(const TBitmap& bitmap) noexcept { return bitmap.image_; }
    static void Unshare(TBitmap& bitmap) { bitmap.Unshare(); }
};

/// How a copy mode combines a copied image with the destination.
cairo_operator_t CopyOperator(TCopyMode mode) noexcept;

/// The image surface of a bitmap (null when it is empty), unshared first
/// when `forWriting`.
cairo_surface_t* BitmapSurface(TBitmap* bitmap, bool forWriting);

} // namespace vcl::detail
