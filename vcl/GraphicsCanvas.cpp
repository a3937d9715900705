/*
 * Draws shapes, text, images and single pixels for a canvas through Cairo and Pango, and publishes
 * the canvas to scripts through property and method tables. A context on a surface is made on
 * first use; it carries the Cairo state, a registered handle number and a cached text layout.
 * Drawing methods pass a lambda to Paint, which fires OnChanging, saves the Cairo state, draws,
 * restores the state and fires OnChange. Inside the lambda, pen and brush helpers set source and
 * operator first, then path helpers build the geometry to fill or stroke. Fills use pixel edges
 * while outlines are moved half a pixel inwards, so one-pixel strokes land on whole pixels.
 */
#include "vcl/GraphicsCanvas.h"

#include "vcl/GraphicsImages.h"
#include "vcl/internal/GraphicsCairo.h"
#include "vcl/internal/GraphicsHandles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace vcl {

namespace {

// The handle and the clip rectangle are made on first use, hence the
// non-const accessors.
std::intptr_t CanvasHandle(const TCanvas* c) {
    return const_cast<TCanvas*>(c)->Handle();
}
void SetCanvasHandle(TCanvas* c, std::intptr_t value) {
    c->SetHandle(value);
}
TRect CanvasClipRect(const TCanvas* c) {
    return const_cast<TCanvas*>(c)->ClipRect();
}

// Point lists reach the canvas from scripts as packed little-endian 32-bit
// (x, y) pairs; a trailing partial pair is ignored.
std::vector<TPoint> UnpackPoints(const TByteString& data) {
    // The integer division drops a partial pair: 20 bytes give 2 points and the last 4 bytes are
    // left unread.
    std::vector<TPoint> points(data.Data.size() / 8);
    for (std::size_t i = 0; i < points.size(); ++i) {
        std::int32_t xy[2];
        // Copied rather than cast, because a byte string promises no alignment for 32-bit reads.
        // The bytes are taken in host order.
        std::memcpy(xy, data.Data.data() + i * 8, sizeof xy);
        points[i] = TPoint{xy[0], xy[1]};
    }
    return points;
}
void PackedPolygon(TCanvas* c, TByteString data) {
    c->Polygon(UnpackPoints(data));
}
void PackedPolyline(TCanvas* c, TByteString data) {
    c->Polyline(UnpackPoints(data));
}
void RectangleOf(TCanvas* c, int x1, int y1, int x2, int y2) {
    c->Rectangle(x1, y1, x2, y2);
}
void EllipseOf(TCanvas* c, int x1, int y1, int x2, int y2) {
    c->Ellipse(x1, y1, x2, y2);
}

// Rows in the order scripts compare names with. Font, Pen and Brush are the
// canvas's own objects: a write copies the given one into them (Assign).
constexpr TPropInfo kCanvasProps[] = {
    Prop<&CanvasClipRect>("ClipRect", tkRecord, "TRect").AsPublic(),
    Prop<&CanvasHandle, &SetCanvasHandle>("Handle", tkInteger, "HDC").AsPublic().AsNotStored(),
    Prop<&TCanvas::LockCount>("LockCount", tkInteger, "Integer").AsPublic(),
    Prop<&TCanvas::PenPos, &TCanvas::SetPenPos>("PenPos", tkRecord, "TPoint").AsPublic(),
    Prop<&TCanvas::OnChange, &TCanvas::OnChange>("OnChange", tkMethod, "TNotifyEvent"),
    Prop<&TCanvas::OnChanging, &TCanvas::OnChanging>("OnChanging", tkMethod, "TNotifyEvent"),
    Prop<&TCanvas::Brush, &TCanvas::SetBrush>("Brush", tkClass, "TBrush")
        .WithClass(TBrush::StaticClass()),
    Prop<&TCanvas::CopyMode, &TCanvas::SetCopyMode>("CopyMode", tkInteger, "TCopyMode")
        .WithDefault(cmSrcCopy)
        .AsField(),
    Prop<&TCanvas::Font, &TCanvas::SetFont>("Font", tkClass, "TFont")
        .WithClass(TFont::StaticClass()),
    Prop<&TCanvas::Pen, &TCanvas::SetPen>("Pen", tkClass, "TPen").WithClass(TPen::StaticClass()),
};
constexpr TMethodInfo kCanvasMethods[] = {
    Method<&TCanvas::MoveTo>("MoveTo"),
    Method<&TCanvas::LineTo>("LineTo"),
    Method<&RectangleOf>("Rectangle"),
    Method<&TCanvas::FillRect>("FillRect"),
    Method<&TCanvas::FrameRect>("FrameRect"),
    Method<&EllipseOf>("Ellipse"),
    Method<&TCanvas::RoundRect>("RoundRect"),
    Method<&TCanvas::Arc>("Arc"),
    Method<&TCanvas::Pie>("Pie"),
    Method<&TCanvas::Chord>("Chord"),
    Method<&PackedPolygon>("PackedPolygon"),
    Method<&PackedPolyline>("PackedPolyline"),
    Method<&TCanvas::TextOut>("TextOut"),
    Method<&TCanvas::TextRect>("TextRect"),
    Method<&TCanvas::TextWidth>("TextWidth"),
    Method<&TCanvas::TextHeight>("TextHeight"),
    Method<&TCanvas::Draw>("Draw"),
    Method<&TCanvas::StretchDraw>("StretchDraw"),
    Method<&TCanvas::CopyRect>("CopyRect"),
    Method<&TCanvas::Pixels>("Pixels"),
    Method<&TCanvas::SetPixels>("SetPixels"),
    Method<&TCanvas::Lock>("Lock"),
    Method<&TCanvas::TryLock>("TryLock"),
    Method<&TCanvas::Unlock>("Unlock"),
    Method<&TCanvas::Refresh>("Refresh"),
};

// The component argument is unused: a canvas is no component and gets no owner here.
TObject* NewCanvas(TComponent*) {
    return new TCanvas;
}

// The operator and colour a raster mode draws with; false: draw nothing.
bool ApplyMode(cairo_t* cr, TPenMode mode, TColor& color) {
    cairo_operator_t op = CAIRO_OPERATOR_OVER;
    switch (mode) {
    case pmNop:
        return false;
    case pmBlack:
        color = clBlack;
        break;
    case pmWhite:
        color = clWhite;
        break;
    case pmCopy:
        break;
    case pmNotCopy:
        // ColorToRGB comes first so that the bits inverted are real channels, and the mask clears
        // the top byte again. Red, 0x0000FF, becomes 0xFFFF00.
        color = ~ColorToRGB(color) & 0xFFFFFF;
        break;
    case pmNot:
        // The difference from white is 255 minus the ground, which inverts it: a channel of 200
        // becomes 55, and drawing again brings back 200.
        color = clWhite;
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case pmXor:
        // Cairo has no bitwise operators. The absolute difference equals an exclusive or where the
        // pen's channel is 0 (ground kept) or 255 (ground inverted); channels in between give
        // other values than a bitwise operation would.
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case pmNotXor:
        // Inverting the pen first is enough, since not (pen xor ground) equals (not pen) xor
        // ground.
        color = ~ColorToRGB(color) & 0xFFFFFF;
        op = CAIRO_OPERATOR_DIFFERENCE;
        break;
    case pmMerge:
    case pmMergePenNot:
    case pmMergeNotPen:
    case pmNotMerge:
        op = CAIRO_OPERATOR_LIGHTEN;
        break;
    case pmMask:
    case pmMaskPenNot:
    case pmMaskNotPen:
    case pmNotMask:
        op = CAIRO_OPERATOR_DARKEN;
        break;
    }
    // The operator stays set on the context after this returns. Paint's restore puts it back, so
    // this must run inside a Paint callback.
    cairo_set_operator(cr, op);
    return true;
}

// An 8x8 tile of a hatch in `color` on transparent ground (GDI draws hatches
// with a transparent background).
cairo_pattern_t* HatchPattern(TBrushStyle style, TColor color) {
    cairo_surface_t* tile = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 8, 8);
    cairo_t* t = cairo_create(tile);
    // Without this the one-pixel lines and squares of the tile could get soft edges, which would
    // show in each repeat.
    cairo_set_antialias(t, CAIRO_ANTIALIAS_NONE);
    detail::SetSourceColor(t, color);
    cairo_set_line_width(t, 1);
    auto horizontal = [&] {
        // A line of width 1 centred on 3.5 covers exactly pixel row 3; at 3 it would straddle rows
        // 2 and 3. The vertical line does the same for columns.
        cairo_move_to(t, 0, 3.5);
        cairo_line_to(t, 8, 3.5);
    };
    auto vertical = [&] {
        cairo_move_to(t, 3.5, 0);
        cairo_line_to(t, 3.5, 8);
    };
    auto forward = [&] {
        // Single pixels from (0, 7) up to (7, 0). The next tile up and to the right starts where
        // this one ends, so the diagonal runs on without a gap.
        for (int i = 0; i < 8; ++i)
            cairo_rectangle(t, i, 7 - i, 1, 1);
    };
    auto backward = [&] {
        // The other diagonal, from (0, 0) down to (7, 7). It shares no pixel with the first one,
        // as i never equals 7 - i for a whole number.
        for (int i = 0; i < 8; ++i)
            cairo_rectangle(t, i, i, 1, 1);
    };
    switch (style) {
    case bsHorizontal:
        horizontal();
        break;
    case bsVertical:
        vertical();
        break;
    case bsCross:
        horizontal();
        vertical();
        break;
    case bsFDiagonal:
        forward();
        break;
    case bsBDiagonal:
        backward();
        break;
    case bsDiagCross:
        forward();
        backward();
        break;
    default:
        break;
    }
    // The diagonals are made of unit squares and have to be filled; the straight hatches are open
    // lines, which have no area and have to be stroked.
    if (style == bsFDiagonal || style == bsBDiagonal || style == bsDiagCross)
        cairo_fill(t);
    else
        cairo_stroke(t);
    cairo_destroy(t);
    cairo_pattern_t* p = cairo_pattern_create_for_surface(tile);
    // The pattern holds its own reference to the tile, so only the local one is dropped. The
    // returned pattern belongs to the caller, who must destroy it.
    cairo_surface_destroy(tile);
    // A surface pattern is not repeated by default: only one 8x8 block at the origin would be
    // painted.
    cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
    return p;
}

// Sets the source for filling with the brush; false for a clear brush.
bool UseBrush(cairo_t* cr, const TBrush& brush, TPenMode mode) {
    TColor color = brush.Color();
    if (brush.Style() == bsClear || !ApplyMode(cr, mode, color)) return false;
    if (cairo_surface_t* s = detail::BitmapSurface(brush.Bitmap(), false)) {
        // A bitmap filling itself tiles from a copy, never from the pixels
        // being written.
        bool self = s == cairo_get_target(cr);
        if (self) {
            // The copy has the format and size of the original, and is painted with the SOURCE
            // operator so that alpha is carried over unchanged rather than blended.
            cairo_surface_t* copy = cairo_surface_create_similar_image(
                s, cairo_image_surface_get_format(s), cairo_image_surface_get_width(s),
                cairo_image_surface_get_height(s));
            cairo_t* c = cairo_create(copy);
            cairo_set_source_surface(c, s, 0, 0);
            cairo_set_operator(c, CAIRO_OPERATOR_SOURCE);
            cairo_paint(c);
            cairo_destroy(c);
            s = copy;
        }
        cairo_pattern_t* p = cairo_pattern_create_for_surface(s);
        if (self) cairo_surface_destroy(s); // the pattern holds it
        cairo_pattern_set_extend(p, CAIRO_EXTEND_REPEAT);
        cairo_set_source(cr, p);
        // The context took its own reference in cairo_set_source, so the local one can go.
        cairo_pattern_destroy(p);
    } else if (brush.Style() == bsSolid) {
        detail::SetSourceColor(cr, color);
    } else {
        cairo_pattern_t* p = HatchPattern(brush.Style(), color);
        cairo_set_source(cr, p);
        cairo_pattern_destroy(p);
    }
    return true;
}

// Sets the source and line for stroking with the pen; false for a clear pen.
bool UsePen(cairo_t* cr, const TPen& pen) {
    TColor color = pen.Color();
    if (pen.Style() == psClear || !ApplyMode(cr, pen.Mode(), color)) return false;
    detail::SetSourceColor(cr, color);
    // Widths of 0 and below draw as one pixel.
    int width = std::max(1, pen.Width());
    cairo_set_line_width(cr, width);
    // Thin lines need butt ends, because LinePath places their end points to the half pixel and a
    // cap would add to their length. Wider lines get rounded ends and corners.
    cairo_set_line_cap(cr, width > 1 ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr, width > 1 ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    // Lengths alternate between drawn and skipped pixels: psDash draws 18 and skips 6. The counts
    // passed to cairo_set_dash below must match the sizes of these arrays.
    static constexpr double dash[] = {18, 6}, dot[] = {3, 3}, dashDot[] = {9, 6, 3, 6},
                            dashDotDot[] = {9, 3, 3, 3, 3, 3};
    switch (pen.Style()) {
    case psDash:
        cairo_set_dash(cr, dash, 2, 0);
        break;
    case psDot:
        cairo_set_dash(cr, dot, 2, 0);
        break;
    case psDashDot:
        cairo_set_dash(cr, dashDot, 4, 0);
        break;
    case psDashDotDot:
        cairo_set_dash(cr, dashDotDot, 6, 0);
        break;
    default:
        // A dash count of 0 switches dashing off, giving an unbroken line.
        cairo_set_dash(cr, nullptr, 0, 0);
        break;
    }
    return true;
}

// Fills the current path with the brush and strokes `outline` with the pen.
template <class Outline> void FillAndStroke(cairo_t* cr, const TCanvas& canvas, Outline&& outline) {
    if (UseBrush(cr, *canvas.Brush(), canvas.Pen()->Mode())) cairo_fill_preserve(cr);
    // The fill path has to go even when the brush drew nothing, or the stroke would trace it
    // together with the outline.
    cairo_new_path(cr);
    if (UsePen(cr, *canvas.Pen())) {
        outline();
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
}

// An elliptic path (or an arc of it) inside the box, inset by `inset`.
void EllipsePath(cairo_t* cr, double x1, double y1, double x2, double y2, double inset) {
    // For x from 10 to 20 the radius is 5; an inset of 0.5 makes it 4.5, so a one-pixel stroke
    // runs through 10.5 and 19.5 and stays inside the box.
    double rx = std::max(0.0, std::abs(x2 - x1) / 2 - inset),
           ry = std::max(0.0, std::abs(y2 - y1) / 2 - inset);
    // A scale of zero would put the Cairo context into an error state and stop its later drawing,
    // so a box with no area adds no path.
    if (rx <= 0 || ry <= 0) return;
    cairo_save(cr);
    cairo_translate(cr, (x1 + x2) / 2, (y1 + y2) / 2);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * std::numbers::pi);
    cairo_close_path(cr);
    // The path survives the restore but the scale does not. Stroking under the scale would stretch
    // the pen along with the ellipse.
    cairo_restore(cr);
}

enum class ArcKind { Open, Chord, Pie };

// The arc counter-clockwise (on screen) from the ray to (x3, y3) to the ray
// to (x4, y4), closed as `kind` says.
void ArcPath(cairo_t* cr, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4,
             double inset, ArcKind kind) {
    double cx = (x1 + x2) / 2.0, cy = (y1 + y2) / 2.0;
    double rx = std::abs(x2 - x1) / 2.0 - inset, ry = std::abs(y2 - y1) / 2.0 - inset;
    if (rx <= 0 || ry <= 0) return;
    // Dividing by the radii maps the rays onto the unit circle drawn below. In the box (0, 0, 20,
    // 10) with no inset, the ray to (20, 10) becomes (1, 1), which is 45 degrees, although its
    // slope on screen is flatter.
    double a1 = std::atan2((y3 - cy) / ry, (x3 - cx) / rx),
           a2 = std::atan2((y4 - cy) / ry, (x4 - cx) / rx);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_scale(cr, rx, ry);
    cairo_new_sub_path(cr);
    // With the centre as current point, the arc call first adds a line to the arc's start, and
    // closing the path adds the way back. A chord has no such point, so closing it joins the two
    // ends directly.
    if (kind == ArcKind::Pie) cairo_move_to(cr, 0, 0);
    // With y pointing down, Cairo's angles grow clockwise on screen, so the negative arc goes
    // counter-clockwise. Equal rays would give an empty arc; going a full turn back from a1 draws
    // the whole ellipse instead.
    cairo_arc_negative(cr, 0, 0, 1, a1, a1 == a2 ? a1 - 2 * std::numbers::pi : a2);
    if (kind != ArcKind::Open) cairo_close_path(cr);
    cairo_restore(cr);
}

void RoundRectPath(cairo_t* cr, double x1, double y1, double x2, double y2, double rx, double ry) {
    // Corners can take at most half of each side: a radius of 15 in a box 20 wide is cut to 10,
    // and the two corners meet. Zero radii, or a box whose sides run backwards, end as a plain
    // rectangle.
    rx = std::min(rx, (x2 - x1) / 2);
    ry = std::min(ry, (y2 - y1) / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
        return;
    }
    // Adds a quarter ellipse clockwise from the angle `from`. The arc call also draws a straight
    // line from the current point to its start, and these lines are the sides of the box.
    auto corner = [&](double cx, double cy, double from) {
        cairo_save(cr);
        cairo_translate(cr, cx, cy);
        cairo_scale(cr, rx, ry);
        cairo_arc(cr, 0, 0, 1, from, from + std::numbers::pi / 2);
        cairo_restore(cr);
    };
    cairo_new_sub_path(cr);
    // Top right, bottom right, bottom left, top left: the corners must follow each other
    // clockwise, or the joining lines would cross the shape.
    corner(x2 - rx, y1 + ry, -std::numbers::pi / 2);
    corner(x2 - rx, y2 - ry, 0);
    corner(x1 + rx, y2 - ry, std::numbers::pi / 2);
    corner(x1 + rx, y1 + ry, std::numbers::pi);
    cairo_close_path(cr);
}

// A connected line through `pts` as the framework draws it: one pixel wide,
// the first point included and the last one left out.
void LinePath(cairo_t* cr, std::span<const TPoint> pts, int width) {
    // Integer coordinates name pixels, and their centres lie half a pixel in.
    auto at = [](const TPoint& p) { return std::pair{p.X + 0.5, p.Y + 0.5}; };
    for (std::size_t i = 0; i < pts.size(); ++i) {
        auto [x, y] = at(pts[i]);
        if (width == 1 && (i == 0 || i + 1 == pts.size()) && pts.size() > 1) {
            // Shift the end points half a pixel back along their segment so
            // the butt ends cover the first pixel and stop before the last.
            const TPoint& a = i == 0 ? pts[0] : pts[i - 1];
            const TPoint& b = i == 0 ? pts[1] : pts[i];
            double dx = b.X - a.X, dy = b.Y - a.Y, len = std::hypot(dx, dy);
            // From (2, 5) to (8, 5) the ends move from 2.5 and 8.5 to 2 and 8, which covers pixels
            // 2 to 7. A segment of no length has no direction, and the test avoids dividing by
            // zero.
            if (len > 0) {
                x -= 0.5 * dx / len;
                y -= 0.5 * dy / len;
            }
        }
        if (i == 0)
            cairo_move_to(cr, x, y);
        else
            cairo_line_to(cr, x, y);
    }
}

// Inverts the colours in place and sets the top byte to 0xFF. The image must have 32-bit pixels,
// as the RGB24 snapshot made by CopyRect does.
void InvertImage(cairo_surface_t* image) {
    // Direct access needs a flush before it, so pending drawing reaches memory, and mark_dirty
    // after it, so Cairo drops what it has cached of the old pixels.
    cairo_surface_flush(image);
    unsigned char* data = cairo_image_surface_get_data(image);
    int stride = cairo_image_surface_get_stride(image), w = cairo_image_surface_get_width(image);
    for (int y = 0; y < cairo_image_surface_get_height(image); ++y) {
        auto* row =
            reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (int x = 0; x < w; ++x)
            row[x] = 0xFF000000u | (~row[x] & 0xFFFFFF);
    }
    cairo_surface_mark_dirty(image);
}

} // namespace

VCL_DEFINE_CLASS_METHODS(TCanvas, TPersistent, "Graphics", kCanvasProps, true, NewCanvas,
                         kCanvasMethods)

namespace detail {

// Covers the modes that combine source and ground. CopyRect draws cmBlackness, cmWhiteness and
// cmDstInvert without coming here, and inverts the snapshot itself for cmNotSrcCopy, which then
// falls to the default and is a plain copy.
cairo_operator_t CopyOperator(TCopyMode mode) noexcept {
    switch (mode) {
    case cmSrcInvert:
        return CAIRO_OPERATOR_DIFFERENCE;
    case cmSrcAnd:
        // With a black and white mask, multiplying acts like a bitwise and: white keeps the
        // ground, black clears it.
        return CAIRO_OPERATOR_MULTIPLY;
    case cmSrcPaint:
        return CAIRO_OPERATOR_LIGHTEN;
    default:
        return CAIRO_OPERATOR_SOURCE;
    }
}

// Cairo keeps ARGB32 colours multiplied by alpha, so they are divided back: red 64 at alpha 128
// gives 64 * 255 / 128 = 127. A fully transparent pixel holds no colour and would divide by zero,
// so it reads as black.
TColor FromPixel(std::uint32_t pixel, cairo_format_t format) noexcept {
    std::uint32_t r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    if (format == CAIRO_FORMAT_ARGB32) {
        std::uint32_t a = pixel >> 24;
        if (a == 0) return clBlack;
        if (a != 255) {
            r = r * 255 / a;
            g = g * 255 / a;
            b = b * 255 / a;
        }
    }
    // The channel order turns round, since TColor has red in the low byte: pixel 0xFF8000 becomes
    // 0x0080FF.
    return static_cast<TColor>(r | (g << 8) | (b << 16));
}

// Resolves the colour with ColorToRGB and sets it as a fully opaque source, with red taken from
// the low byte.
void SetSourceColor(cairo_t* cr, TColor color) noexcept {
    auto rgb = static_cast<std::uint32_t>(ColorToRGB(color));
    cairo_set_source_rgb(cr, (rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0,
                         ((rgb >> 16) & 0xFF) / 255.0);
}

// Takes its own reference to the surface, so the caller keeps and releases its own. A `handle` of
// 0 asks for a new registered number; another value is borrowed from the context that owns it.
TCanvasContext::TCanvasContext(cairo_surface_t* surface, std::intptr_t handle)
    : Surface(cairo_surface_reference(surface)), Cr(cairo_create(surface)), Handle(handle) {
    if (!Handle) {
        Handle = AllocateHandle(THandleKind::DeviceContext, this);
        OwnsHandle = true;
    }
    // Shapes are drawn pixel-exact, as the framework's device contexts draw
    // them; text keeps its grey-scale antialiasing (set on the layout).
    cairo_set_antialias(Cr, CAIRO_ANTIALIAS_NONE);
}

TCanvasContext::~TCanvasContext() {
    // Only the owner releases the number; a context that borrowed it must leave it valid for the
    // other canvas. It goes first, so the registry no longer leads to a context being torn down.
    if (OwnsHandle) ReleaseHandle(Handle);
    if (Layout) g_object_unref(Layout);
    cairo_destroy(Cr);
    cairo_surface_destroy(Surface);
}

// Replaces whatever the canvas drew on. With a null surface it is left with neither context nor
// stored handle, so its next use calls CreateHandle.
void TCanvasContext::Attach(TCanvas& canvas, cairo_surface_t* surface) {
    canvas.context_.reset();
    canvas.storedHandle_ = 0;
    if (surface) canvas.context_ = std::make_unique<TCanvasContext>(surface, 0);
}

// The layout is made once per context and restyled only when the font changes. The returned layout
// stays owned by the context and still holds the text set last.
PangoLayout* TCanvasContext::LayoutFor(const TFont& font) {
    if (!Layout) {
        Layout = pango_cairo_create_layout(Cr);
        PangoContext* pc = pango_layout_get_context(Layout);
        // Fixed options, so the same font measures the same on every run.
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
        pango_cairo_context_set_font_options(pc, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(pc, ScreenLogPixels);
        // A layout keeps results computed with its old context settings, so it must be told that
        // options and resolution changed.
        pango_layout_context_changed(Layout);
        LayoutFont = nullptr;
    }
    // The address alone is not enough, because a font can be edited in place; its revision number
    // shows that. Refresh clears LayoutFont to force this branch.
    if (LayoutFont != &font || LayoutRevision != font.Revision()) {
        PangoFontDescription* d = pango_font_description_new();
        pango_font_description_set_family(d, font.Name().c_str());
        // The sign of the height is dropped, so 16 and -16 both give 16 pixels, and 0 falls back
        // to 11. An absolute size is in device units, so the resolution does not scale it.
        int pixels = font.Height() == 0 ? 11 : std::abs(font.Height());
        pango_font_description_set_absolute_size(d, pixels * PANGO_SCALE);
        TFontStyles style = font.Style();
        pango_font_description_set_weight(d, style.Contains(fsBold) ? PANGO_WEIGHT_BOLD
                                                                    : PANGO_WEIGHT_NORMAL);
        pango_font_description_set_style(d, style.Contains(fsItalic) ? PANGO_STYLE_ITALIC
                                                                     : PANGO_STYLE_NORMAL);
        pango_layout_set_font_description(Layout, d);
        pango_font_description_free(d);
        PangoAttrList* attrs = pango_attr_list_new();
        if (style.Contains(fsUnderline))
            pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        if (style.Contains(fsStrikeOut))
            pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
        // Set even when the list is empty, otherwise the underline or strike-out of the previous
        // font would remain. The layout keeps its own reference.
        pango_layout_set_attributes(Layout, attrs);
        pango_attr_list_unref(attrs);
        LayoutFont = &font;
        LayoutRevision = font.Revision();
        // The same text has a different size in the new font, so the stored measurement may no
        // longer be used.
        MeasureValid = false;
    }
    return Layout;
}

// Also leaves `text` laid out in the layout, which TextOut and TextRect rely on when they show it.
// The result refers to a cache that the next measurement overwrites, so copy it to keep it.
const PangoRectangle& TCanvasContext::Measure(const TFont& font, const std::string& text) {
    // Must come before the cache test, since it clears MeasureValid when the font has changed.
    PangoLayout* layout = LayoutFor(font);
    if (!MeasureValid || MeasuredText != text) {
        pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
        pango_layout_get_pixel_extents(layout, nullptr, &Measured);
        MeasuredText = text;
        MeasureValid = true;
    }
    return Measured;
}

} // namespace detail

TCanvas::TCanvas()
    : font_(std::make_unique<TFont>()), pen_(std::make_unique<TPen>()),
      brush_(std::make_unique<TBrush>()) {}

TCanvas::~TCanvas() = default;

void TCanvas::Changing() {
    OnChanging(this);
}
void TCanvas::Changed() {
    OnChange(this);
}

void TCanvas::FreeContext() noexcept {
    context_.reset();
}

bool TCanvas::HandleAllocated() const noexcept {
    return context_ != nullptr;
}

detail::TCanvasContext& TCanvas::Context() {
    // A stored handle without a context is a number that led to no live canvas. It is not replaced
    // by a new context: drawing on it raises the exception below.
    if (!context_ && storedHandle_ == 0) CreateHandle();
    if (!context_) throw EInvalidOperation("Canvas does not allow drawing");
    return *context_;
}

void TCanvas::Refresh() {
    // Makes the next text call apply the font again and measure afresh; nothing is redrawn.
    if (context_) context_->LayoutFont = nullptr;
}

namespace {
// A canvas's OnChanging and OnChange handlers may free it. The drawing, and
// whatever painting its caller goes on with (a control painting itself
// draws a line after a fill), must not: they end with EInvalidOperation,
// which unwinds every caller on the canvas's side before it reaches the
// script.
void CheckCanvasAlive(const TObjectGuard& alive) {
    if (!alive.Alive()) throw EInvalidOperation("The canvas was freed by its own event handler");
}
} // namespace

// Each step can end the drawing: OnChanging may free the canvas, Context may throw when there is
// nothing to draw on, and `draw` itself may throw. In the last two cases OnChange does not fire.
template <class F> void TCanvas::Paint(F&& draw) {
    // The guard must exist before the first handler runs, or it could not tell that the canvas has
    // gone.
    TObjectGuard alive(this);
    Changing();
    CheckCanvasAlive(alive);
    // What the drawing sets up (clip, source, operator, transformation) is
    // undone after it, also when it fails half-way: the canvas's next
    // drawing starts from the canvas's own state. The context is held for
    // as long, should a handler the drawing reaches replace or free it.
    struct TRestore {
        cairo_t* Cr;
        ~TRestore() {
            cairo_restore(Cr);
            cairo_destroy(Cr);
        }
    };
    // Context may make the surface here, so `draw` callbacks can use context_ directly. If it
    // throws, nothing has been saved yet and there is nothing to undo.
    cairo_t* cr = cairo_reference(Context().Cr);
    cairo_save(cr);
    {
        TRestore restore{cr};
        draw(cr);
    }
    Changed();
    CheckCanvasAlive(alive);
}

std::intptr_t TCanvas::Handle() {
    if (!context_ && storedHandle_ == 0) CreateHandle();
    return context_ ? context_->Handle : storedHandle_;
}

void TCanvas::SetHandle(std::intptr_t value) {
    // Writing back the canvas's own handle must change nothing; going on would destroy the context
    // behind that number.
    if (context_ && context_->Handle == value) return;
    // A number is only ever looked up in the registry; another canvas's
    // live context gives us its surface, anything else is just kept.
    auto* other = static_cast<detail::TCanvasContext*>(
        detail::HandleOwner(value, detail::THandleKind::DeviceContext));
    // The extra reference keeps the surface alive while the old context is dropped, until the new
    // one has taken its own.
    cairo_surface_t* surface = other ? cairo_surface_reference(other->Surface) : nullptr;
    context_.reset();
    storedHandle_ = value;
    if (surface) {
        // Both canvases now draw on one surface, each with its own clip, source and layout.
        // Passing the non-zero value means this context does not release the number.
        context_ = std::make_unique<detail::TCanvasContext>(surface, value);
        cairo_surface_destroy(surface);
    }
}

void TCanvas::Lock() {
    lock_.lock();
    // Changed only while the lock is held, here as in TryLock and Unlock.
    ++lockCount_;
}

bool TCanvas::TryLock() {
    if (!lock_.try_lock()) return false;
    ++lockCount_;
    return true;
}

void TCanvas::Unlock() {
    // A surplus Unlock is ignored, since unlocking a mutex that is not held is undefined.
    if (lockCount_ == 0) return;
    --lockCount_;
    lock_.unlock();
}

// Only moves the pen: no context is made and no event fires.
void TCanvas::MoveTo(int x, int y) {
    penPos_ = Point(x, y);
}

void TCanvas::LineTo(int x, int y) {
    // The start is read before OnChanging fires, so a handler that moves the pen does not alter
    // this line. The pen still ends at (x, y) when a clear pen draws nothing.
    TPoint pts[] = {penPos_, Point(x, y)};
    Paint([&](cairo_t* cr) {
        if (pts[0] != pts[1] && UsePen(cr, *pen_)) {
            LinePath(cr, pts, std::max(1, pen_->Width()));
            cairo_stroke(cr);
        }
        penPos_ = pts[1]; // before OnChange, whose handler may free the canvas
    });
}

void TCanvas::Polyline(std::span<const TPoint> points) {
    // Too few points draw nothing and fire no events. Otherwise the line runs through the points
    // without using or moving the pen position.
    if (points.size() < 2) return;
    Paint([&](cairo_t* cr) {
        if (UsePen(cr, *pen_)) {
            LinePath(cr, points, std::max(1, pen_->Width()));
            cairo_stroke(cr);
        }
    });
}

void TCanvas::Polygon(std::span<const TPoint> points) {
    if (points.size() < 2) return;
    Paint([&](cairo_t* cr) {
        // Built twice: at offset 0 for the fill, whose edges lie between pixels, and at 0.5 for
        // the outline, whose centre runs through pixels.
        auto path = [&](double offset) {
            cairo_move_to(cr, points[0].X + offset, points[0].Y + offset);
            for (const TPoint& p : points.subspan(1))
                cairo_line_to(cr, p.X + offset, p.Y + offset);
            cairo_close_path(cr);
        };
        // Where the outline crosses itself, areas enclosed an even number of times stay empty,
        // such as the middle of a five-pointed star.
        cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
        path(0);
        FillAndStroke(cr, *this, [&] { path(0.5); });
    });
}

void TCanvas::Rectangle(int x1, int y1, int x2, int y2) {
    Paint([&](cairo_t* cr) {
        cairo_rectangle(cr, x1, y1, x2 - x1, y2 - y1);
        // The right and bottom edges are exclusive. For (0, 0, 10, 10) the stroke runs from 0.5 to
        // 9.5 and so covers pixels 0 and 9, inside the filled area.
        FillAndStroke(cr, *this,
                      [&] { cairo_rectangle(cr, x1 + 0.5, y1 + 0.5, x2 - x1 - 1, y2 - y1 - 1); });
    });
}

void TCanvas::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3) {
    Paint([&](cairo_t* cr) {
        // x3 and y3 are the full width and height of the corner ellipse, so they are halved into
        // radii.
        RoundRectPath(cr, x1, y1, x2, y2, x3 / 2.0, y3 / 2.0);
        FillAndStroke(cr, *this, [&] {
            RoundRectPath(cr, x1 + 0.5, y1 + 0.5, x2 - 0.5, y2 - 0.5, x3 / 2.0, y3 / 2.0);
        });
    });
}

void TCanvas::Ellipse(int x1, int y1, int x2, int y2) {
    Paint([&](cairo_t* cr) {
        EllipsePath(cr, x1, y1, x2, y2, 0);
        FillAndStroke(cr, *this, [&] { EllipsePath(cr, x1, y1, x2, y2, 0.5); });
    });
}

void TCanvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Paint([&](cairo_t* cr) {
        // An open arc encloses nothing, so only the pen is used and the brush is ignored.
        if (UsePen(cr, *pen_)) {
            ArcPath(cr, x1, y1, x2, y2, x3, y3, x4, y4, 0.5, ArcKind::Open);
            cairo_stroke(cr);
        }
    });
}

void TCanvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Paint([&](cairo_t* cr) {
        ArcPath(cr, x1, y1, x2, y2, x3, y3, x4, y4, 0, ArcKind::Chord);
        FillAndStroke(cr, *this,
                      [&] { ArcPath(cr, x1, y1, x2, y2, x3, y3, x4, y4, 0.5, ArcKind::Chord); });
    });
}

void TCanvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
    Paint([&](cairo_t* cr) {
        ArcPath(cr, x1, y1, x2, y2, x3, y3, x4, y4, 0, ArcKind::Pie);
        FillAndStroke(cr, *this,
                      [&] { ArcPath(cr, x1, y1, x2, y2, x3, y3, x4, y4, 0.5, ArcKind::Pie); });
    });
}

void TCanvas::FillRect(const TRect& r) {
    Paint([&](cairo_t* cr) {
        // The pen's mode plays no part here or in FrameRect: the brush simply replaces what is
        // there, and no outline follows.
        if (UseBrush(cr, *brush_, pmCopy)) {
            cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
            cairo_fill(cr);
        }
    });
}

void TCanvas::FrameRect(const TRect& r) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    Paint([&](cairo_t* cr) {
        if (UseBrush(cr, *brush_, pmCopy)) {
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
            // The even-odd rule cuts the inner rectangle out, leaving a ring one pixel wide: 10 by
            // 6 loses its inner 8 by 4. At a width or height of 2 or less there is no inside, and
            // the whole area is filled.
            if (r.Width() > 2 && r.Height() > 2)
                cairo_rectangle(cr, r.Left + 1, r.Top + 1, r.Width() - 2, r.Height() - 2);
            cairo_fill(cr);
        }
    });
}

void TCanvas::TextOut(int x, int y, const std::string& text) {
    Paint([&](cairo_t* cr) {
        // Taken by value because Measure returns its cache. The same call lays out the text that
        // is shown below.
        const PangoRectangle logical = context_->Measure(*font_, text);
        PangoLayout* layout = context_->Layout;
        // The ground behind the text uses the brush's colour alone, not its bitmap or hatch; a
        // clear brush leaves the ground as it is.
        if (brush_->Style() != bsClear) {
            detail::SetSourceColor(cr, brush_->Color());
            cairo_rectangle(cr, x, y, logical.width, logical.height);
            cairo_fill(cr);
        }
        detail::SetSourceColor(cr, font_->Color());
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
        // The pen ends at the right of the text, so a following TextOut at PenPos continues the
        // line. It is set before OnChange, whose handler may free the canvas.
        penPos_ = Point(x + logical.width, y);
    });
}

void TCanvas::TextRect(const TRect& r, int x, int y, const std::string& text) {
    Paint([&](cairo_t* cr) {
        cairo_rectangle(cr, r.Left, r.Top, r.Width(), r.Height());
        // The clip holds both the ground and the text inside `r`, so the paint below fills just
        // that rectangle. Paint lifts it afterwards; unlike TextOut, the pen stays where it was.
        cairo_clip(cr);
        if (brush_->Style() != bsClear) {
            detail::SetSourceColor(cr, brush_->Color());
            cairo_paint(cr);
        }
        context_->Measure(*font_, text); // lays out `text`
        PangoLayout* layout = context_->Layout;
        detail::SetSourceColor(cr, font_->Color());
        cairo_move_to(cr, x, y);
        pango_cairo_show_layout(cr, layout);
    });
}

int TCanvas::TextWidth(const std::string& text) {
    // Measuring fires no events but needs a context, so it can create one, or raise when the
    // canvas cannot be drawn on.
    return Context().Measure(*font_, text).width;
}

int TCanvas::TextHeight(const std::string& text) {
    return Context().Measure(*font_, text).height;
}

void TCanvas::Draw(int x, int y, TGraphic* graphic) {
    if (!graphic || graphic->Empty()) return;
    StretchDraw(Bounds(x, y, graphic->Width(), graphic->Height()), graphic);
}

void TCanvas::StretchDraw(const TRect& r, TGraphic* graphic) {
    if (!graphic) return;
    // The graphic draws itself onto this canvas; Paint adds the events and undoes any state the
    // graphic leaves on the context.
    Paint([&](cairo_t*) { graphic->Draw(this, r); });
}

void TCanvas::CopyRect(const TRect& dest, TCanvas* canvas, const TRect& source) {
    if (!canvas) return;
    // Rectangles may run backwards to mirror the picture, so the sizes are made positive here
    // while the signs are used again in the scale below.
    int sw = std::abs(source.Width()), sh = std::abs(source.Height());
    Paint([&](cairo_t* cr) {
        cairo_rectangle(cr, std::min(dest.Left, dest.Right), std::min(dest.Top, dest.Bottom),
                        std::abs(dest.Width()), std::abs(dest.Height()));
        // These modes ignore the source, so they come before the test for an empty source area.
        // cmDstInvert takes the difference from white, which turns 200 into 55.
        if (copyMode_ == cmBlackness || copyMode_ == cmWhiteness || copyMode_ == cmDstInvert) {
            detail::SetSourceColor(cr, copyMode_ == cmBlackness ? clBlack : clWhite);
            cairo_set_operator(cr, copyMode_ == cmDstInvert ? CAIRO_OPERATOR_DIFFERENCE
                                                            : CAIRO_OPERATOR_SOURCE);
            cairo_fill(cr);
            return;
        }
        if (sw == 0 || sh == 0) return;
        // The source first: a canvas that cannot be drawn on raises here,
        // before there is anything to release.
        cairo_surface_t* from = detail::TCanvasContext::Of(*canvas).Surface;
        cairo_clip(cr);
        // A snapshot of the source area, so a canvas can copy onto itself.
        cairo_surface_t* snap = cairo_image_surface_create(CAIRO_FORMAT_RGB24, sw, sh);
        cairo_t* s = cairo_create(snap);
        // Shifts the source so that its top left corner falls on (0, 0) of the snapshot. Parts
        // that lie outside the source surface stay black.
        cairo_set_source_surface(s, from, -std::min(source.Left, source.Right),
                                 -std::min(source.Top, source.Bottom));
        cairo_set_operator(s, CAIRO_OPERATOR_SOURCE);
        cairo_paint(s);
        cairo_destroy(s);
        if (copyMode_ == cmNotSrcCopy) InvertImage(snap);
        cairo_translate(cr, dest.Left, dest.Top);
        cairo_scale(cr, static_cast<double>(dest.Width()) / source.Width(),
                    static_cast<double>(dest.Height()) / source.Height());
        // A negative width mirrors. With the source from 30 to 20 and the destination from 0 to 20
        // the scale is -2, and the snapshot, placed from -10 to 0, lands on 20 down to 0.
        cairo_set_source_surface(cr, snap, source.Width() < 0 ? -sw : 0,
                                 source.Height() < 0 ? -sh : 0);
        // Belongs to the source just set, so it must follow that call. Enlarged pixels stay
        // hard-edged instead of being blended.
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        cairo_set_operator(cr, detail::CopyOperator(copyMode_));
        cairo_paint(cr);
        cairo_surface_destroy(snap);
    });
}

TColor TCanvas::Pixels(int x, int y) {
    cairo_surface_t* s = Context().Surface;
    // Only image surfaces have pixels in memory to read. Others, and points outside the surface,
    // give CLR_INVALID rather than an exception.
    if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) return CLR_INVALID;
    if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
        y >= cairo_image_surface_get_height(s))
        return CLR_INVALID;
    // Drawing still pending in Cairo would otherwise be missing from the value read.
    cairo_surface_flush(s);
    const unsigned char* row = cairo_image_surface_get_data(s) +
                               static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
    return detail::FromPixel(reinterpret_cast<const std::uint32_t*>(row)[x],
                             cairo_image_surface_get_format(s));
}

void TCanvas::SetPixels(int x, int y, TColor color) {
    Paint([&](cairo_t* cr) {
        cairo_surface_t* s = context_->Surface;
        // Without pixel memory to write to, the pixel is drawn as a filled unit square.
        if (cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE) {
            detail::SetSourceColor(cr, color);
            cairo_rectangle(cr, x, y, 1, 1);
            cairo_fill(cr);
            return;
        }
        if (x < 0 || y < 0 || x >= cairo_image_surface_get_width(s) ||
            y >= cairo_image_surface_get_height(s))
            return;
        cairo_surface_flush(s);
        unsigned char* row = cairo_image_surface_get_data(s) +
                             static_cast<std::ptrdiff_t>(y) * cairo_image_surface_get_stride(s);
        // Written straight into memory, so neither the clip nor an operator applies. The call
        // after it tells Cairo which pixel changed; without it a stale copy could be used.
        reinterpret_cast<std::uint32_t*>(row)[x] = detail::ToPixel(color);
        cairo_surface_mark_dirty_rectangle(s, x, y, 1, 1);
    });
}

TRect TCanvas::ClipRect() {
    double x1, y1, x2, y2;
    cairo_clip_extents(Context().Cr, &x1, &y1, &x2, &y2);
    // Converting a double outside the range of a 32-bit integer is undefined, and an unbounded
    // surface can report huge extents. The limits of 1e9 fit the type.
    auto clamp = [](double v) { return static_cast<std::int32_t>(std::clamp(v, -1e9, 1e9)); };
    // Rounded outwards, so a pixel that is only partly inside the clip still counts: 2.3 to 7.1
    // becomes 2 to 8.
    return Rect(clamp(std::floor(x1)), clamp(std::floor(y1)), clamp(std::ceil(x2)),
                clamp(std::ceil(y2)));
}

} // namespace vcl
