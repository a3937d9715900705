#pragma once
// The canvas: a drawing surface with a pen, a brush and a font (unit
// "Graphics"). Drawing goes through cairo, text through pango.

#include "vcl/GraphicsObjects.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>

namespace vcl {

/// How `CopyRect` and `Draw` combine the source with the destination
/// (raster operation codes). cmSrcCopy, cmNotSrcCopy, cmBlackness,
/// cmWhiteness and cmDstInvert are exact; cmSrcInvert combines by
/// difference, cmSrcAnd by multiplying, cmSrcPaint by lightening; any other
/// code copies.
using TCopyMode = std::int32_t;
inline constexpr TCopyMode cmBlackness = 0x00000042;   ///< fill black
inline constexpr TCopyMode cmDstInvert = 0x00550009;   ///< invert the destination
inline constexpr TCopyMode cmMergeCopy = 0x00C000CA;   ///< source AND pattern
inline constexpr TCopyMode cmMergePaint = 0x00BB0226;  ///< NOT source OR destination
inline constexpr TCopyMode cmNotSrcCopy = 0x00330008;  ///< NOT source
inline constexpr TCopyMode cmNotSrcErase = 0x001100A6; ///< NOT (source OR destination)
inline constexpr TCopyMode cmPatCopy = 0x00F00021;     ///< pattern
inline constexpr TCopyMode cmPatInvert = 0x005A0049;   ///< pattern XOR destination
inline constexpr TCopyMode cmPatPaint = 0x00FB0A09;    ///< pattern OR NOT source OR destination
inline constexpr TCopyMode cmSrcAnd = 0x008800C6;      ///< source AND destination
inline constexpr TCopyMode cmSrcCopy = 0x00CC0020;     ///< source
inline constexpr TCopyMode cmSrcErase = 0x00440328;    ///< source AND NOT destination
inline constexpr TCopyMode cmSrcInvert = 0x00660046;   ///< source XOR destination
inline constexpr TCopyMode cmSrcPaint = 0x00EE0086;    ///< source OR destination
inline constexpr TCopyMode cmWhiteness = 0x00FF0062;   ///< fill white

/// `Pixels` of a point outside the surface.
inline constexpr TColor CLR_INVALID = -1;

namespace detail {
struct TCanvasContext;
}

/// A drawing surface. Coordinates are pixels; right and bottom edges of
/// rectangles are exclusive and lines leave out their last point, as the
/// framework draws. Shapes are filled with `Brush` (not when bsClear) and
/// outlined with `Pen` (not when psClear); text uses `Font`, on a `Brush`
/// background unless the brush is clear. Each drawing operation fires
/// `OnChanging` before and `OnChange` after it.
///
/// A plain canvas has nothing to draw on: drawing raises EInvalidOperation
/// "Canvas does not allow drawing". Bitmaps and metafiles give their canvases
/// a surface; `SetHandle` with another canvas's `Handle` shares its surface.
class TCanvas : public TPersistent {
    VCL_DECLARE_CLASS(TCanvas)
public:
    /// A canvas with the default font, pen and brush and no surface.
    TCanvas();
    /// Releases the drawing context and the handle number.
    ~TCanvas() override;

    /// Arc of the ellipse bounded by (x1, y1)-(x2, y2), counter-clockwise
    /// from the ray to (x3, y3) to the ray to (x4, y4).
    void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    /// The arc closed by its chord, filled.
    void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    /// The arc closed through the centre, filled.
    void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
    /// Ellipse inside the rectangle, filled.
    void Ellipse(int x1, int y1, int x2, int y2);
    /// Ellipse inside `r`, filled.
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    /// Rectangle, filled and outlined.
    void Rectangle(int x1, int y1, int x2, int y2);
    /// Rectangle `r`, filled and outlined.
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    /// Rectangle with corners rounded by ellipses `x3` wide and `y3` high.
    void RoundRect(int x1, int y1, int x2, int y2, int x3, int y3);
    /// Fills `r` with the brush (no outline).
    void FillRect(const TRect& r);
    /// A one-pixel border inside `r` in the brush.
    void FrameRect(const TRect& r);
    /// Moves the pen without drawing.
    void MoveTo(int x, int y);
    /// A line from the pen position to (x, y), which becomes the position.
    void LineTo(int x, int y);
    /// Closed, filled polygon through `points`.
    void Polygon(std::span<const TPoint> points);
    /// Connected lines through `points` (the pen position is not used).
    void Polyline(std::span<const TPoint> points);
    /// `text` with its top left at (x, y); the pen moves to its end.
    void TextOut(int x, int y, const std::string& text);
    /// `text` at (x, y), clipped to `r`, which is filled first unless the
    /// brush is clear.
    void TextRect(const TRect& r, int x, int y, const std::string& text);
    /// Width in pixels of `text` in the current font.
    int TextWidth(const std::string& text);
    /// Height in pixels of `text` in the current font.
    int TextHeight(const std::string& text);
    /// Draws `graphic` at its own size with its top left at (x, y).
    void Draw(int x, int y, TGraphic* graphic);
    /// Draws `graphic` scaled into `r`.
    void StretchDraw(const TRect& r, TGraphic* graphic);
    /// Copies `source` of `canvas` into `dest` (scaled), combined by `CopyMode`.
    void CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source);

    /// Colour of a pixel; CLR_INVALID outside the surface or when the
    /// surface holds no pixels (a metafile).
    TColor Pixels(int x, int y);
    /// Sets one pixel (outside the surface: nothing).
    void SetPixels(int x, int y, TColor color);

    /// Pen position.
    TPoint PenPos() const noexcept { return penPos_; }
    /// Moves the pen.
    void SetPenPos(TPoint value) { MoveTo(value.X, value.Y); }
    /// The area drawing reaches (the surface, or the clip), a new value on each read.
    TRect ClipRect();

    /// The drawing context's number (made when first needed); 0 when the
    /// canvas has nothing to draw on.
    std::intptr_t Handle();
    /// Writes the number: 0 releases the drawing context, another canvas's
    /// handle shares its surface, any other number is only stored (drawing
    /// then raises as on a plain canvas).
    void SetHandle(std::intptr_t value);
    /// True when the canvas holds a drawing context.
    bool HandleAllocated() const noexcept;

    /// Number of `Lock` calls not yet matched by `Unlock`.
    int LockCount() const noexcept { return lockCount_; }
    /// Takes the canvas for the calling thread (nested locks count).
    void Lock();
    /// True when the canvas was free and is now locked.
    bool TryLock();
    /// Releases one lock.
    void Unlock();

    /// How CopyRect and Draw combine pixels (default cmSrcCopy).
    TCopyMode CopyMode() const noexcept { return copyMode_; }
    /// Sets `CopyMode`.
    void SetCopyMode(TCopyMode value) noexcept { copyMode_ = value; }

    /// The font (owned by the canvas).
    TFont* Font() const noexcept { return font_.get(); }
    /// Copies `value` into the font.
    void SetFont(TFont* value) { font_->Assign(value); }
    /// The pen (owned by the canvas).
    TPen* Pen() const noexcept { return pen_.get(); }
    /// Copies `value` into the pen.
    void SetPen(TPen* value) { pen_->Assign(value); }
    /// The brush (owned by the canvas).
    TBrush* Brush() const noexcept { return brush_.get(); }
    /// Copies `value` into the brush.
    void SetBrush(TBrush* value) { brush_->Assign(value); }

    /// Drops the cached drawing state (font layout) so it is rebuilt.
    void Refresh();

    TNotifyEvent OnChange;   ///< after each drawing operation
    TNotifyEvent OnChanging; ///< before each drawing operation

protected:
    /// Fires `OnChanging`.
    virtual void Changing();
    /// Fires `OnChange`.
    virtual void Changed();
    /// Gives the canvas its surface when one is first needed; the plain
    /// canvas has none.
    virtual void CreateHandle() {}
    /// Drops the drawing context (the surface's holder calls it before it
    /// replaces the surface).
    void FreeContext() noexcept;

private:
    friend struct detail::TCanvasContext;
    detail::TCanvasContext& Context(); // raises when there is nothing to draw on
    template <class F> void Paint(F&& draw);

    std::unique_ptr<TFont> font_;
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    std::unique_ptr<detail::TCanvasContext> context_;
    std::intptr_t storedHandle_ = 0;
    TPoint penPos_;
    TCopyMode copyMode_ = cmSrcCopy;
    int lockCount_ = 0;
    std::recursive_mutex lock_;
};

} // namespace vcl
