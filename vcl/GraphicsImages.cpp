/*
 * Implements bitmaps, icons, metafiles and the picture that holds one of them, all on cairo
 * surfaces. A load runs from file bytes through a decoder to a new surface, which is wrapped in a
 * reference-counted image and put in place before Changed passes the news through OnChange to the
 * owning picture. Assigning between two graphics of the same class shares the image, and a bitmap
 * copies its pixels only when a canvas is about to write to them. Swapping a bitmap's image must
 * also detach its canvas, whose context is tied to the former surface. Event handlers may free the
 * object that raised them, so code that goes on after an event checks a guard first.
 */
#include "vcl/GraphicsImages.h"

#include "vcl/ObjectGuard.h"
#include "vcl/internal/GraphicsCairo.h"
#include "vcl/internal/GraphicsHandles.h"

#include <cairo-svg.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace vcl {

// The canvas of a bitmap: draws on the bitmap's pixels, copies shared
// pixels before the first change and reports changes to the bitmap.
class TBitmapCanvas : public TCanvas {
    VCL_DECLARE_CLASS(TBitmapCanvas)
public:
    explicit TBitmapCanvas(TBitmap* bitmap) : bitmap_(bitmap) {}
    // Called whenever the bitmap gets another image; the context on the former surface goes, and
    // CreateHandle attaches to the surface that is current by then.
    void Detach() noexcept { FreeContext(); }

protected:
    void CreateHandle() override {
        cairo_surface_t* s = detail::TImageAccess::Surface(bitmap_->image_);
        if (s) {
            detail::TCanvasContext::Attach(*this, s);
            return;
        }
        // An empty bitmap still has a canvas; drawing on it does nothing.
        cairo_surface_t* none = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 0, 0);
        // The local reference is dropped right after attaching, so the context has to hold the
        // surface by a reference of its own.
        detail::TCanvasContext::Attach(*this, none);
        cairo_surface_destroy(none);
    }
    void Changing() override {
        // Unshare may swap the image and free this canvas's context, so it has to run before
        // drawing gets hold of a context; otherwise the drawing would land on pixels that other
        // bitmaps share.
        bitmap_->Unshare();
        TCanvas::Changing();
    }
    void Changed() override {
        // The bitmap's OnChange handler may free the bitmap, and the bitmap owns this canvas, so
        // the base class is told only if the canvas still exists.
        TObjectGuard alive(this);
        bitmap_->Changed();
        if (alive.Alive()) TCanvas::Changed();
    }

private:
    // Not owned: the bitmap owns the canvas and destroys it first, so the pointer stays valid for
    // the canvas's whole life.
    TBitmap* bitmap_;
};

namespace {

// Fills the Create slot of a class record. The component argument is ignored, and the caller owns
// the new object.
template <class T> TObject* Creator(TComponent*) {
    return new T;
}

// Being noreturn, it lets the value-returning methods of TGraphic end without a return statement.
[[noreturn]] void Abstract() {
    throw EAbstractError("Abstract Error");
}

// An empty file gives an empty vector rather than an error; the decoders then turn it down by its
// length.
std::vector<unsigned char> ReadFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    if (!in) throw EInvalidGraphic("Cannot open file \"" + name + "\"");
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& name, const std::vector<unsigned char>& data) {
    std::ofstream out(name, std::ios::binary);
    if (!out || !out.write(reinterpret_cast<const char*>(data.data()),
                           static_cast<std::streamsize>(data.size())))
        throw EInvalidGraphic("Cannot create file \"" + name + "\"");
}

constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// The length is tested first, so memcmp does not read past the end of short data.
bool IsPng(const unsigned char* p, std::size_t n) {
    return n >= 8 && std::memcmp(p, kPngSignature, 8) == 0;
}

// A PNG from memory as an RGB24 or ARGB32 surface; null when not valid.
cairo_surface_t* DecodePng(const unsigned char* p, std::size_t n) {
    // A cursor over the caller's buffer. Nothing is copied, so the buffer must outlive the
    // decoding call.
    struct Reader {
        const unsigned char* p;
        std::size_t left;
    } reader{p, n};
    auto read = [](void* closure, unsigned char* data, unsigned int length) -> cairo_status_t {
        auto* r = static_cast<Reader*>(closure);
        // A request is met in full or refused, so a truncated PNG ends in an error status and not
        // in half-filled rows.
        if (length > r->left) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, r->p, length);
        r->p += length;
        r->left -= length;
        return CAIRO_STATUS_SUCCESS;
    };
    cairo_surface_t* s = cairo_image_surface_create_from_png_stream(read, &reader);
    // Cairo reports failure through the status of a surface object, not through a null pointer, so
    // the failed surface is tested and destroyed as well.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_format_t f = cairo_image_surface_get_format(s);
    // The pixel loops in this code read 32-bit words with 8-bit channels, so a surface of another
    // format is redrawn as RGB24 below.
    if (f == CAIRO_FORMAT_RGB24 || f == CAIRO_FORMAT_ARGB32) return s;
    cairo_surface_t* rgb = cairo_image_surface_create(
        CAIRO_FORMAT_RGB24, cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    cairo_t* cr = cairo_create(rgb);
    // Black is what shows where the source is not opaque, because RGB24 keeps no alpha.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return rgb;
}

// Reads little-endian bytes one at a time, so neither alignment nor the host's byte order matters:
// 36 00 00 00 in hex gives 54. The top byte is widened before the shift because a value of 128 or
// more would not fit a signed int.
std::uint32_t U32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24);
}
std::uint16_t U16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
// Writes the lowest byte first, the reverse of U32: 54 becomes 36 00 00 00 in hex.
void Put32(std::vector<unsigned char>& v, std::uint32_t x) {
    for (int i = 0; i < 4; ++i)
        v.push_back(static_cast<unsigned char>(x >> (8 * i)));
}
void Put16(std::vector<unsigned char>& v, std::uint16_t x) {
    v.push_back(static_cast<unsigned char>(x));
    v.push_back(static_cast<unsigned char>(x >> 8));
}

// A null Surface means the data was not valid. Otherwise the receiver owns the surface and must
// destroy it or hand it on.
struct TDecoded {
    cairo_surface_t* Surface = nullptr;
    TPixelFormat Format = pf24bit;
};

// An uncompressed Windows bitmap file (1, 4, 8, 24 or 32 bits, either row
// order); every size and offset is checked against the data first.
TDecoded DecodeBmp(const unsigned char* p, std::size_t n) {
    // 54 is the 14-byte file header plus the smallest accepted info header of 40 bytes. With that
    // much present, the fixed offsets below, up to p + 49, lie within the data.
    if (n < 54 || p[0] != 'B' || p[1] != 'M') return {};
    std::uint32_t offBits = U32(p + 10), hdr = U32(p + 14);
    if (hdr < 40 || 14 + std::size_t{hdr} > n) return {};
    std::int32_t w = static_cast<std::int32_t>(U32(p + 18)),
                 h = static_cast<std::int32_t>(U32(p + 22));
    int bpp = U16(p + 28);
    std::uint32_t comp = U32(p + 30), used = U32(p + 46);
    // A negative height marks rows stored from the top down; the fact is noted before the sign is
    // dropped.
    bool topDown = h < 0;
    if (h < 0) h = -h;
    // These limits also bound the arithmetic below: the largest 32-bit image needs 131068 * 32767
    // = 4294705156 bytes, which still fits in 32 bits.
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767) return {};
    if (!(comp == 0 || (comp == 3 && bpp == 32)) ||
        !(bpp == 1 || bpp == 4 || bpp == 8 || bpp == 24 || bpp == 32))
        return {};
    // A count of zero means a full palette, so 4 bits give 16 entries. Above 8 bits there is no
    // palette to read and the count is 0.
    std::size_t colours = bpp <= 8 ? (used ? used : (std::size_t{1} << bpp)) : 0;
    std::size_t palette = 14 + std::size_t{hdr};
    if (colours > 256 || palette + colours * 4 > n) return {};
    // Rows are padded to a multiple of four bytes. Five pixels at 24 bits are 120 bits, (120 + 31)
    // / 32 = 4 words, so 16 bytes hold 15 bytes of pixels.
    std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    // The offset is compared with n first, so that n - offBits cannot wrap around to a huge value.
    if (offBits > n || stride * std::size_t(h) > n - offBits) return {};
    // The fourth byte of a 32-bit pixel may be mere filler. If it is zero throughout, the image is
    // taken as opaque, since reading it as alpha would make the whole image invisible; a single
    // non-zero byte makes all of them count as alpha.
    bool alpha = false;
    if (bpp == 32)
        for (std::int32_t y = 0; y < h && !alpha; ++y)
            for (std::int32_t x = 0; x < w && !alpha; ++x)
                alpha = p[offBits + stride * y + 4 * x + 3] != 0;
    cairo_surface_t* s =
        cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return {};
    }
    unsigned char* data = cairo_image_surface_get_data(s);
    int dstride = cairo_image_surface_get_stride(s);
    for (std::int32_t y = 0; y < h; ++y) {
        // The surface runs from the top down. For a bottom-up file with h = 3, output row 0 comes
        // from stored row 2.
        const unsigned char* row = p + offBits + stride * std::size_t(topDown ? y : h - 1 - y);
        auto* out = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * dstride);
        for (std::int32_t x = 0; x < w; ++x) {
            std::uint32_t b, g, r, a = 255;
            if (bpp <= 8) {
                // The leftmost pixel sits in the highest bits. At 4 bits the byte 5A in hex holds
                // index 5 and then index 10; at 1 bit, x = 10 is bit 5 of the second byte.
                unsigned index = bpp == 8   ? row[x]
                                 : bpp == 4 ? (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF
                                            : (row[x / 8] >> (7 - x % 8)) & 1;
                // The palette may be shorter than the bit depth allows. An index beyond it falls
                // back to entry 0, which keeps the read inside the range checked above.
                if (index >= colours) index = 0;
                const unsigned char* c = p + palette + 4 * index;
                b = c[0], g = c[1], r = c[2];
            } else {
                const unsigned char* c = row + std::size_t(x) * (bpp / 8);
                b = c[0], g = c[1], r = c[2];
                if (alpha) {
                    a = c[3];
                    // Cairo's ARGB32 wants colours already multiplied by alpha: red 200 at alpha
                    // 128 is stored as 200 * 128 / 255 = 100.
                    r = r * a / 255, g = g * a / 255, b = b * a / 255;
                }
            }
            out[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // Cairo has to be told of pixels written behind its back, or it may go on using what it had
    // cached.
    cairo_surface_mark_dirty(s);
    // The format tells the depth of the file, not that of the surface: a 32-bit file whose fourth
    // bytes are all zero gives pf32bit together with an RGB24 surface.
    TPixelFormat f = bpp == 1    ? pf1bit
                     : bpp == 4  ? pf4bit
                     : bpp == 8  ? pf8bit
                     : bpp == 24 ? pf24bit
                                 : pf32bit;
    return {s, f};
}

// A 24-bit (32-bit for a surface with alpha) bottom-up Windows bitmap file.
std::vector<unsigned char> EncodeBmp(cairo_surface_t* s) {
    // Finishes pending drawing, so that the direct reads below see the final pixels.
    cairo_surface_flush(s);
    int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s);
    bool alpha = cairo_image_surface_get_format(s) == CAIRO_FORMAT_ARGB32;
    int bpp = alpha ? 32 : 24;
    std::size_t stride = ((std::size_t(w) * bpp + 31) / 32) * 4;
    std::vector<unsigned char> v;
    // The headers take 54 bytes and each row its padded length: 5 x 2 pixels at 24 bits make 54 +
    // 16 * 2 = 86 bytes.
    v.reserve(54 + stride * h);
    v.push_back('B');
    v.push_back('M');
    Put32(v, static_cast<std::uint32_t>(54 + stride * h));
    Put32(v, 0);
    Put32(v, 54);
    Put32(v, 40);
    Put32(v, static_cast<std::uint32_t>(w));
    // A positive height declares bottom-up rows, which is why the loop below starts at the last
    // one.
    Put32(v, static_cast<std::uint32_t>(h));
    Put16(v, 1);
    Put16(v, static_cast<std::uint16_t>(bpp));
    Put32(v, 0);
    Put32(v, static_cast<std::uint32_t>(stride * h));
    Put32(v, 3780); // 96 pixels per inch
    Put32(v, 3780);
    Put32(v, 0);
    Put32(v, 0);
    const unsigned char* data = cairo_image_surface_get_data(s);
    int sstride = cairo_image_surface_get_stride(s);
    for (int y = h - 1; y >= 0; --y) {
        auto* in = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * sstride);
        std::size_t start = v.size();
        for (int x = 0; x < w; ++x) {
            // A TColor has blue in its third byte and red in its lowest, while the file wants
            // blue, green, red; hence the shifts run from 16 down to 0.
            TColor c = detail::FromPixel(in[x], cairo_image_surface_get_format(s));
            v.push_back(static_cast<unsigned char>(c >> 16));
            v.push_back(static_cast<unsigned char>(c >> 8));
            v.push_back(static_cast<unsigned char>(c));
            if (alpha) v.push_back(static_cast<unsigned char>(in[x] >> 24));
        }
        // Fills the row up to its padded length with zeros, such as the one byte after five 24-bit
        // pixels.
        v.resize(start + stride, 0);
    }
    return v;
}

// Any failure status, a size cairo refuses included, is raised as EOutOfMemory. The caller owns
// the result.
cairo_surface_t* NewSurface(cairo_format_t format, int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(format, w, h);
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        throw EOutOfMemory("Out of memory");
    }
    return s;
}

// A copy of `src` (may be null) at the given format and size: what fits is
// kept, the rest is white.
cairo_surface_t* Resized(cairo_surface_t* src, cairo_format_t format, int w, int h) {
    // The source is neither changed nor released, so callers can go on using it and must free or
    // hand on the result.
    cairo_surface_t* s = NewSurface(format, w, h);
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (src) {
        cairo_set_source_surface(cr, src, 0, 0);
        // SOURCE replaces the white along with its alpha, so transparent source pixels stay
        // transparent instead of turning white. Filling just the source's rectangle matters too:
        // painting everywhere with this operator would wipe the white beyond it.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_rectangle(cr, 0, 0, cairo_image_surface_get_width(src),
                        cairo_image_surface_get_height(src));
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    return s;
}

// Only pf32bit has alpha. The other formats, the low depths included, are all held as RGB24, so
// moving between them needs no new surface unless the target is pf1bit.
cairo_format_t FormatFor(TPixelFormat f) {
    return f == pf32bit ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24;
}

// Reduces every pixel to black or white, whichever is nearer.
void ToMonochrome(cairo_surface_t* s) {
    if (!s) return;
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s), w = cairo_image_surface_get_width(s);
    for (int y = 0; y < cairo_image_surface_get_height(s); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < w; ++x) {
            std::uint32_t p = row[x];
            // Weighted brightness out of 255: pure green gives 255 * 587 / 1000 = 149 and turns
            // white, pure red gives 76 and turns black. Pixels that are already black or white
            // come out the same, so the pass can be repeated freely.
            std::uint32_t lum =
                (((p >> 16) & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + (p & 0xFF) * 114) / 1000;
            row[x] = lum >= 128 ? 0xFFFFFFFFu : 0xFF000000u;
        }
    }
    cairo_surface_mark_dirty(s);
}

// Paints `src` (its own size w x h) scaled into `rect` of the canvas.
void PaintScaled(TCanvas* canvas, const TRect& rect, cairo_surface_t* src, double w, double h,
                 cairo_operator_t op, bool nearest) {
    cairo_t* cr = detail::TCanvasContext::Of(*canvas).Cr;
    bool self = cairo_get_target(cr) == src;
    // The copy is separate from the target, so pixels already painted are not read back as source.
    // It belongs to this function and is destroyed at the end.
    if (self) // drawing a surface onto itself: from a copy
        src = Resized(src, cairo_image_surface_get_format(src), static_cast<int>(w),
                      static_cast<int>(h));
    cairo_save(cr);
    // A rectangle with Right < Left or Bottom < Top mirrors the image. The clip needs the
    // normalised box, while the translation and scale keep the sign: Left 10, Right 0 and w = 5
    // clip to 0..10 and scale by -2, so source column 0 starts at 10 and runs leftwards.
    cairo_rectangle(cr, std::min(rect.Left, rect.Right), std::min(rect.Top, rect.Bottom),
                    std::abs(rect.Width()), std::abs(rect.Height()));
    cairo_clip(cr);
    cairo_translate(cr, rect.Left, rect.Top);
    // The test keeps a source without area from causing a division by zero.
    if (w > 0 && h > 0) cairo_scale(cr, rect.Width() / w, rect.Height() / h);
    cairo_set_source_surface(cr, src, 0, 0);
    // The filter belongs to the source pattern, and setting a source makes a new pattern, so this
    // has to follow the line above. Without it cairo smooths the scaled pixels.
    if (nearest) cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
    cairo_set_operator(cr, op);
    cairo_paint(cr);
    // Undoes the clip, the scale, the source and the operator together, so later drawing on the
    // canvas is not affected.
    cairo_restore(cr);
    if (self) cairo_surface_destroy(src);
}

struct TFileFormat {
    std::string Extension;
    std::string Description;
    TClass Class;
};
// The list is built on the first call and grows at its end through RegisterFileFormat. Both bmp
// and png name TBitmap, which tells the two apart by content when loading.
std::vector<TFileFormat>& FileFormats() {
    static std::vector<TFileFormat> formats{
        {"bmp", "Bitmaps", TBitmap::StaticClass()},
        {"png", "Portable network graphics", TBitmap::StaticClass()},
        {"ico", "Icons", TIcon::StaticClass()},
    };
    return formats;
}

} // namespace

namespace {

// The framework keeps the properties of graphics and pictures public, not
// published: rows in the order scripts compare names with. Object-typed rows
// of a picture read its own graphic (made on first read) and write a copy.
constexpr const char* kPixelFormatNames[] = {"pfDevice", "pf1bit",  "pf4bit",  "pf8bit",  "pf15bit",
                                             "pf16bit",  "pf24bit", "pf32bit", "pfCustom"};
constexpr const char* kTransparentModeNames[] = {"tmAuto", "tmFixed"};
constexpr const char* kHandleTypeNames[] = {"bmDIB", "bmDDB"};

constexpr TPropInfo kGraphicProps[] = {
    Prop<&TGraphic::Empty>("Empty", tkEnumeration, "Boolean").AsPublic(),
    Prop<&TGraphic::Height, &TGraphic::SetHeight>("Height", tkInteger, "Integer").AsPublic(),
    Prop<&TGraphic::Modified, &TGraphic::SetModified>("Modified", tkEnumeration, "Boolean")
        .AsPublic(),
    NotHandled("Palette", "HPALETTE", false),
    Prop<&TGraphic::PaletteModified, &TGraphic::SetPaletteModified>("PaletteModified",
                                                                    tkEnumeration, "Boolean")
        .AsPublic()
        .AsField(),
    Prop<&TGraphic::Transparent, &TGraphic::SetTransparent>("Transparent", tkEnumeration, "Boolean")
        .AsPublic(),
    Prop<&TGraphic::Width, &TGraphic::SetWidth>("Width", tkInteger, "Integer").AsPublic(),
    Prop<&TGraphic::OnChange, &TGraphic::OnChange>("OnChange", tkMethod, "TNotifyEvent").AsPublic(),
    Prop<&TGraphic::OnProgress, &TGraphic::OnProgress>("OnProgress", tkMethod, "TProgressEvent")
        .AsPublic(),
};
constexpr TMethodInfo kGraphicMethods[] = {
    Method<&TGraphic::LoadFromFile>("LoadFromFile"),
    Method<&TGraphic::SaveToFile>("SaveToFile"),
};
constexpr TPropInfo kPictureProps[] = {
    Prop<&TPicture::Bitmap, &TPicture::SetBitmap>("Bitmap", tkClass, "TBitmap").AsPublic(),
    Prop<&TPicture::Graphic, &TPicture::SetGraphic>("Graphic", tkClass, "TGraphic").AsPublic(),
    NotHandled("PictureAdapter", "IChangeNotifier", false),
    Prop<&TPicture::Height>("Height", tkInteger, "Integer").AsPublic(),
    Prop<&TPicture::Icon, &TPicture::SetIcon>("Icon", tkClass, "TIcon").AsPublic(),
    Prop<&TPicture::Metafile, &TPicture::SetMetafile>("Metafile", tkClass, "TMetafile").AsPublic(),
    Prop<&TPicture::Width>("Width", tkInteger, "Integer").AsPublic(),
    Prop<&TPicture::OnChange, &TPicture::OnChange>("OnChange", tkMethod, "TNotifyEvent").AsPublic(),
    Prop<&TPicture::OnProgress, &TPicture::OnProgress>("OnProgress", tkMethod, "TProgressEvent")
        .AsPublic(),
};
constexpr TMethodInfo kPictureMethods[] = {
    Method<&TPicture::LoadFromFile>("LoadFromFile"),
    Method<&TPicture::SaveToFile>("SaveToFile"),
};
constexpr TPropInfo kMetafileProps[] = {
    Prop<&TMetafile::CreatedBy>("CreatedBy", tkLString, "string").AsPublic(),
    Prop<&TMetafile::Description>("Description", tkLString, "string").AsPublic(),
    Prop<&TMetafile::Enhanced, &TMetafile::SetEnhanced>("Enhanced", tkEnumeration, "Boolean")
        .AsPublic()
        .AsField(),
    Prop<&TMetafile::Handle, &TMetafile::SetHandle>("Handle", tkInteger, "HENHMETAFILE")
        .AsPublic()
        .AsNotStored(),
    Prop<&TMetafile::MMWidth, &TMetafile::SetMMWidth>("MMWidth", tkInteger, "Integer").AsPublic(),
    Prop<&TMetafile::MMHeight, &TMetafile::SetMMHeight>("MMHeight", tkInteger, "Integer")
        .AsPublic(),
    Prop<&TMetafile::Inch, &TMetafile::SetInch>("Inch", tkInteger, "Word").AsPublic(),
};
constexpr TPropInfo kBitmapProps[] = {
    Prop<&TBitmap::Canvas>("Canvas", tkClass, "TCanvas").AsPublic(),
    NotHandled("Handle", "HBITMAP", false),
    Prop<&TBitmap::HandleType, &TBitmap::SetHandleType>("HandleType", tkEnumeration,
                                                        "TBitmapHandleType")
        .WithNames(kHandleTypeNames)
        .AsPublic(),
    Prop<&TBitmap::IgnorePalette, &TBitmap::SetIgnorePalette>("IgnorePalette", tkEnumeration,
                                                              "Boolean")
        .AsPublic()
        .AsField(),
    NotHandled("MaskHandle", "HBITMAP", true),
    Prop<&TBitmap::Monochrome, &TBitmap::SetMonochrome>("Monochrome", tkEnumeration, "Boolean")
        .AsPublic(),
    Prop<&TBitmap::PixelFormat, &TBitmap::SetPixelFormat>("PixelFormat", tkEnumeration,
                                                          "TPixelFormat")
        .WithNames(kPixelFormatNames)
        .AsPublic(),
    Prop<&TBitmap::TransparentColor, &TBitmap::SetTransparentColor>("TransparentColor", tkInteger,
                                                                    "TColor")
        .AsPublic(),
    Prop<&TBitmap::TransparentMode, &TBitmap::SetTransparentMode>("TransparentMode", tkEnumeration,
                                                                  "TTransparentMode")
        .WithNames(kTransparentModeNames)
        .AsPublic(),
};
constexpr TPropInfo kIconProps[] = {
    NotHandled("Handle", "HICON", false),
};

} // namespace

// The creator is what TPicture uses to make a graphic from its class record. The two canvas
// classes register none, because they cannot exist without a bitmap or metafile. TGraphic itself
// can be created, but its drawing, size and file methods raise EAbstractError.
VCL_DEFINE_CLASS_METHODS(TGraphic, TPersistent, "Graphics", kGraphicProps, true, Creator<TGraphic>,
                         kGraphicMethods)
VCL_DEFINE_CLASS(TBitmapCanvas, TCanvas, "Graphics", {}, true, nullptr)
VCL_DEFINE_CLASS(TBitmap, TGraphic, "Graphics", kBitmapProps, true, Creator<TBitmap>)
VCL_DEFINE_CLASS(TIcon, TGraphic, "Graphics", kIconProps, true, Creator<TIcon>)
VCL_DEFINE_CLASS(TMetafile, TGraphic, "Graphics", kMetafileProps, true, Creator<TMetafile>)
VCL_DEFINE_CLASS(TMetafileCanvas, TCanvas, "Graphics", {}, true, nullptr)
VCL_DEFINE_CLASS_METHODS(TPicture, TPersistent, "Graphics", kPictureProps, true, Creator<TPicture>,
                         kPictureMethods)

namespace detail {
// The result is borrowed, and null for a null or empty bitmap. Unsharing comes before the surface
// is fetched because it may replace that surface; a pointer obtained without forWriting may belong
// to several bitmaps and must not be written through.
cairo_surface_t* BitmapSurface(TBitmap* bitmap, bool forWriting) {
    if (!bitmap || bitmap->Empty()) return nullptr;
    if (forWriting) TImageAccess::Unshare(*bitmap);
    return TImageAccess::Surface(TImageAccess::Image(*bitmap));
}
} // namespace detail

// ---- TGraphic ------------------------------------------------------------

bool TGraphic::Empty() const {
    Abstract();
}
int TGraphic::Width() const {
    Abstract();
}
void TGraphic::SetWidth(int) {
    Abstract();
}
int TGraphic::Height() const {
    Abstract();
}
void TGraphic::SetHeight(int) {
    Abstract();
}
void TGraphic::LoadFromFile(const std::string&) {
    Abstract();
}
void TGraphic::SaveToFile(const std::string&) {
    Abstract();
}
void TGraphic::Draw(TCanvas*, const TRect&) {
    Abstract();
}

// Setting true takes the same route as a real change and fires OnChange, even if the graphic was
// already modified. Setting false clears the flag silently.
void TGraphic::SetModified(bool value) {
    if (value)
        Changed();
    else
        modified_ = false;
}

void TGraphic::SetTransparent(bool value) {
    if (value != transparent_) {
        transparent_ = value;
        Changed();
    }
}

// The flag is set first so that a handler sees it, and nothing follows the event because the
// handler may free this object.
void TGraphic::Changed() {
    modified_ = true;
    OnChange(this);
}

void TGraphic::Progress(TProgressStage stage, std::uint8_t percent, bool redrawNow, const TRect& r,
                        const std::string& msg) {
    OnProgress(this, stage, percent, redrawNow, r, msg);
}

// ---- TBitmap -------------------------------------------------------------

TBitmap::TBitmap() : image_(new TBitmapImage) {
    // From here on image_ is only swapped for another referenced image, so the methods use it
    // without a null test. An empty bitmap has an image without a surface.
    image_->Reference();
}

TBitmap::~TBitmap() {
    // The canvas goes first, as its context refers to the image's surface.
    canvas_.reset();
    image_->Release();
}

// Takes ownership of the surface; null makes the bitmap empty. It raises no event, since Unshare
// changes nothing visible, so other callers follow it with Changed.
void TBitmap::NewImage(cairo_surface_t* surface) {
    auto* image = new TBitmapImage;
    image->Reference();
    detail::TImageAccess::Surface(*image) = surface;
    image_->Release();
    image_ = image;
    if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->Detach();
}

void TBitmap::Unshare() {
    // A count of one means no other holder, so the pixels can be changed in place.
    if (image_->RefCount() <= 1) return;
    cairo_surface_t* s = detail::TImageAccess::Surface(image_);
    NewImage(s ? Resized(s, cairo_image_surface_get_format(s), image_->Width(), image_->Height())
               : nullptr);
}

// Another bitmap shares its image, a different graphic is drawn onto white, and null empties this
// bitmap.
void TBitmap::Assign(TPersistent* source) {
    if (!source) {
        NewImage(nullptr);
        Changed();
        return;
    }
    if (auto* b = dynamic_cast<TBitmap*>(source)) {
        if (b == this) return;
        b->image_->Reference();
        image_->Release();
        image_ = b->image_;
        // The context, if there is one, still draws on the image given up above.
        if (canvas_) static_cast<TBitmapCanvas*>(canvas_.get())->Detach();
        pixelFormat_ = b->pixelFormat_;
        handleType_ = b->handleType_;
        transparentMode_ = b->transparentMode_;
        transparentColor_ = b->transparentColor_;
        // This raises OnChange itself when the flag differs, and Changed below raises it again.
        // The other fields are copied before it so that the first handler call already sees them.
        SetTransparent(b->Transparent());
        Changed();
        return;
    }
    if (auto* g = dynamic_cast<TGraphic*>(source)) {
        // Emptying first throws away the old pixels. SetSize keeps what fits, and does nothing at
        // all if the size is the same, so they would otherwise show through the transparent parts
        // of g.
        SetSize(0, 0);
        SetSize(g->Width(), g->Height());
        Canvas()->Draw(0, 0, g);
        return;
    }
    TGraphic::Assign(source);
}

// Made on first use and kept until the bitmap is destroyed; callers must not delete it. The const
// cast is needed because drawing changes the bitmap.
TCanvas* TBitmap::Canvas() const {
    if (!canvas_) canvas_ = std::make_unique<TBitmapCanvas>(const_cast<TBitmap*>(this));
    return canvas_.get();
}

bool TBitmap::Empty() const {
    // One zero dimension is enough, so an empty bitmap may still have a surface; Draw and
    // SaveToFile test for both.
    return image_->Width() == 0 || image_->Height() == 0;
}
int TBitmap::Width() const {
    return image_->Width();
}
int TBitmap::Height() const {
    return image_->Height();
}
void TBitmap::SetWidth(int value) {
    SetSize(value, Height());
}
void TBitmap::SetHeight(int value) {
    SetSize(Width(), value);
}

void TBitmap::SetSize(int width, int height) {
    width = std::max(0, width);
    height = std::max(0, height);
    if (width == Width() && height == Height()) return;
    // One non-zero dimension still gets a surface so that it is remembered: on an empty bitmap
    // SetWidth(10) gives 10 x 0, and SetHeight(5) then gives 10 x 5. Only 0 x 0 drops the surface.
    cairo_surface_t* s = width || height ? Resized(detail::TImageAccess::Surface(image_),
                                                   FormatFor(pixelFormat_), width, height)
                                         : nullptr;
    NewImage(s);
    Changed();
}

void TBitmap::SetPixelFormat(TPixelFormat value) {
    if (value == pixelFormat_) return;
    TPixelFormat old = pixelFormat_;
    pixelFormat_ = value;
    cairo_surface_t* s = detail::TImageAccess::Surface(image_);
    // Going from pf8bit to pf24bit changes only the recorded format, as both are held as RGB24.
    // When pixels do change, the work is done on a new surface, so bitmaps sharing the old image
    // keep theirs.
    if (s && (FormatFor(old) != FormatFor(value) || value == pf1bit)) {
        cairo_surface_t* converted = Resized(s, FormatFor(value), Width(), Height());
        if (value == pf1bit) ToMonochrome(converted);
        NewImage(converted);
    }
    Changed();
}

void TBitmap::Changed() {
    // Drawing may leave other colours behind, such as smoothed edges, so a 1-bit bitmap is brought
    // back to black and white before handlers look at it.
    if (pixelFormat_ == pf1bit) ToMonochrome(detail::TImageAccess::Surface(image_));
    TGraphic::Changed();
}

TColor TBitmap::TransparentColor() const {
    if (Empty()) return clDefault;
    // In automatic mode the bottom left pixel decides: for a 16 x 16 bitmap that is (0, 15). The
    // answer can therefore change with each drawing.
    if (transparentMode_ == tmAuto) return Canvas()->Pixels(0, Height() - 1);
    return transparentColor_;
}

void TBitmap::SetTransparentColor(TColor value) {
    if (value == transparentColor_) return;
    // The colour determines the mode: clDefault means automatic, anything else fixes that colour.
    transparentMode_ = value == clDefault ? tmAuto : tmFixed;
    transparentColor_ = value;
    Changed();
}

void TBitmap::SetTransparentMode(TTransparentMode value) {
    if (value == transparentMode_) return;
    // Switching to tmFixed freezes the colour that automatic mode yields at this moment. An empty
    // bitmap yields clDefault, so it stays in tmAuto.
    SetTransparentColor(value == tmAuto ? clDefault : TransparentColor());
}

void TBitmap::Draw(TCanvas* canvas, const TRect& rect) {
    cairo_surface_t* s = detail::TImageAccess::Surface(image_);
    if (!s || Empty()) return;
    if (!Transparent()) {
        PaintScaled(canvas, rect, s, Width(), Height(), detail::CopyOperator(canvas->CopyMode()),
                    true);
        return;
    }
    // Transparent: the pixels of the transparent colour are left out.
    std::uint32_t key = detail::ToPixel(TransparentColor()) & 0xFFFFFF;
    // The mask is cut into an ARGB32 copy, which leaves the bitmap's own pixels alone and also
    // lets a bitmap be drawn on its own canvas.
    cairo_surface_t* masked = Resized(s, CAIRO_FORMAT_ARGB32, Width(), Height());
    cairo_surface_flush(masked);
    unsigned char* data = cairo_image_surface_get_data(masked);
    int stride = cairo_image_surface_get_stride(masked);
    // The comparison leaves out the top byte, so alpha plays no part in the match. A word of zero
    // is a fully transparent pixel, which OVER leaves unpainted.
    for (int y = 0; y < Height(); ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
        for (int x = 0; x < Width(); ++x)
            if ((row[x] & 0xFFFFFF) == key) row[x] = 0;
    }
    cairo_surface_mark_dirty(masked);
    PaintScaled(canvas, rect, masked, Width(), Height(), CAIRO_OPERATOR_OVER, true);
    cairo_surface_destroy(masked);
}

void TBitmap::LoadFromFile(const std::string& fileName) {
    std::vector<unsigned char> data = ReadFile(fileName);
    Progress(TProgressStage::psStarting, 0, false, TRect{}, "");
    TDecoded d;
    // The content decides, not the file's extension.
    if (IsPng(data.data(), data.size())) {
        d.Surface = DecodePng(data.data(), data.size());
        if (d.Surface)
            d.Format = cairo_image_surface_get_format(d.Surface) == CAIRO_FORMAT_ARGB32 ? pf32bit
                                                                                        : pf24bit;
    } else {
        d = DecodeBmp(data.data(), data.size());
    }
    // Nothing in the bitmap has changed up to here, so invalid data leaves the former image in
    // place.
    if (!d.Surface) throw EInvalidGraphic("Bitmap image is not valid");
    Progress(TProgressStage::psRunning, 50, false, TRect{}, "");
    pixelFormat_ = d.Format;
    // The palette of a 1-bit file may hold any two colours, while pf1bit promises black and white.
    if (pixelFormat_ == pf1bit) ToMonochrome(d.Surface);
    NewImage(d.Surface);
    // Sent once the new image is in place, so a handler that redraws at this point shows it.
    Progress(TProgressStage::psEnding, 100, true, Rect(0, 0, Width(), Height()), "");
    Changed();
}

void TBitmap::SaveToFile(const std::string& fileName) {
    cairo_surface_t* s = detail::TImageAccess::Surface(image_);
    if (!s || Empty()) throw EInvalidGraphicOperation("Cannot save an empty bitmap");
    // Unlike loading, saving goes by the name: .png in any case writes a PNG, everything else a
    // Windows bitmap. Names shorter than four characters count as having no extension.
    std::string ext = fileName.size() >= 4 ? LowerCase(fileName.substr(fileName.size() - 4)) : "";
    if (ext == ".png") {
        if (cairo_surface_write_to_png(s, fileName.c_str()) != CAIRO_STATUS_SUCCESS)
            throw EInvalidGraphic("Cannot create file \"" + fileName + "\"");
        return;
    }
    WriteFile(fileName, EncodeBmp(s));
}

// ---- TIcon ---------------------------------------------------------------

TIcon::TIcon() : image_(new TIconImage) {
    image_->Reference();
    // Changing the flag goes through Changed and marks the icon as modified, so the next line has
    // to come second to leave a new icon unmodified.
    SetTransparent(true);
    SetModified(false);
}

TIcon::~TIcon() {
    image_->Release();
}

void TIcon::Assign(TPersistent* source) {
    auto* icon = dynamic_cast<TIcon*>(source);
    if (!source || icon) {
        if (icon == this) return;
        // Sharing needs no later copy here: an icon's image is not drawn into, and loading puts a
        // new image in its place.
        TIconImage* image = icon ? icon->image_ : new TIconImage;
        image->Reference();
        image_->Release();
        image_ = image;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

bool TIcon::Empty() const {
    return image_->Width() == 0;
}
int TIcon::Width() const {
    return image_->Width();
}
int TIcon::Height() const {
    return image_->Height();
}
void TIcon::SetWidth(int) {
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}
void TIcon::SetHeight(int) {
    throw EInvalidGraphicOperation("Cannot change the size of an icon");
}

void TIcon::LoadFromFile(const std::string& fileName) {
    std::vector<unsigned char> data = ReadFile(fileName);
    Progress(TProgressStage::psStarting, 0, false, TRect{}, "");
    const unsigned char* p = data.data();
    std::size_t n = data.size();
    cairo_surface_t* s = nullptr;
    if (IsPng(p, n)) {
        s = DecodePng(p, n);
    } else if (n >= 6 && U16(p) == 0 && U16(p + 2) == 1) {
        // An icon directory: take the largest entry stored as PNG.
        std::size_t count = U16(p + 4), best = 0;
        unsigned bestSize = 0;
        // The header takes 6 bytes and each entry 16. The second test stops at the last entry that
        // lies wholly in the data, whatever the count claims: 38 bytes hold two entries, as 6 + 32
        // = 38.
        for (std::size_t i = 0; i < count && 6 + 16 * (i + 1) <= n; ++i) {
            const unsigned char* e = p + 6 + 16 * i;
            std::uint32_t size = U32(e + 8), offset = U32(e + 12);
            // The width is a single byte, in which 0 stands for 256.
            unsigned side = e[0] ? e[0] : 256;
            // The offset is checked before the subtraction so that it cannot wrap. Between entries
            // of equal width the first one wins.
            if (offset <= n && size <= n - offset && IsPng(p + offset, size) && side > bestSize) {
                bestSize = side;
                best = i;
            }
        }
        // Zero means that no entry held a PNG; s then stays null and the load fails below.
        if (bestSize) {
            const unsigned char* e = p + 6 + 16 * best;
            s = DecodePng(p + U32(e + 12), U32(e + 8));
        }
    }
    if (!s) throw EInvalidGraphic("Icon image is not valid");
    // Icons are kept as ARGB32; an opaque PNG arrives as RGB24 and is converted.
    if (cairo_image_surface_get_format(s) != CAIRO_FORMAT_ARGB32) {
        cairo_surface_t* argb = Resized(s, CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(s),
                                        cairo_image_surface_get_height(s));
        cairo_surface_destroy(s);
        s = argb;
    }
    auto* image = new TIconImage;
    image->Reference();
    detail::TImageAccess::Surface(*image) = s;
    // The old image is given up only now, after decoding has succeeded, so a failed load leaves
    // the icon as it was.
    image_->Release();
    image_ = image;
    Progress(TProgressStage::psEnding, 100, true, Rect(0, 0, Width(), Height()), "");
    Changed();
}

void TIcon::SaveToFile(const std::string& fileName) {
    cairo_surface_t* s = detail::TImageAccess::Surface(image_);
    if (!s) throw EInvalidGraphicOperation("Cannot save an empty icon");
    // The output is a PNG whatever the extension, and LoadFromFile recognises it again by its
    // content.
    if (cairo_surface_write_to_png(s, fileName.c_str()) != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic("Cannot create file \"" + fileName + "\"");
}

void TIcon::Draw(TCanvas* canvas, const TRect& rect) {
    if (cairo_surface_t* s = detail::TImageAccess::Surface(image_))
        PaintScaled(canvas, rect, s, Width(), Height(), CAIRO_OPERATOR_OVER, false);
}

// ---- TMetafile -----------------------------------------------------------

namespace {
// Sizes are stored in hundredths of a millimetre while inch_ is 0, and otherwise in units of which
// inch_ make an inch.
constexpr int kHundredthMMPerInch = 2540;
}

TMetafile::TMetafile() : image_(new TMetafileImage) {
    image_->Reference();
}

TMetafile::~TMetafile() {
    // The handle stands for image_, so it is withdrawn before the reference to the image is given
    // up.
    detail::ReleaseHandle(handle_);
    image_->Release();
}

// Gives this metafile an image of its own before a change, so that others sharing the old one keep
// their size and texts. The old handle stood for the old image and goes too; Handle allocates a
// new one on demand.
void TMetafile::UniqueImage() {
    auto* image = new TMetafileImage;
    image->Reference();
    image->width_ = image_->width_;
    image->height_ = image_->height_;
    image->inch_ = image_->inch_;
    // A recording is never drawn into once made, so the copy shares it.
    if (cairo_surface_t* s = detail::TImageAccess::Surface(image_))
        detail::TImageAccess::Surface(*image) = cairo_surface_reference(s);
    image->createdBy_ = image_->createdBy_;
    image->description_ = image_->description_;
    image_->Release();
    image_ = image;
    detail::ReleaseHandle(handle_);
    handle_ = 0;
}

void TMetafile::Assign(TPersistent* source) {
    auto* m = dynamic_cast<TMetafile*>(source);
    if (!source || m) {
        if (m == this) return;
        TMetafileImage* image = m ? m->image_ : new TMetafileImage;
        image->Reference();
        image_->Release();
        image_ = image;
        detail::ReleaseHandle(handle_);
        handle_ = 0;
        // Clearing with null keeps the current setting, as there is no source to copy it from.
        if (m) enhanced_ = m->enhanced_;
        Changed();
        return;
    }
    TGraphic::Assign(source);
}

void TMetafile::Clear() {
    Assign(nullptr);
}

bool TMetafile::Empty() const {
    // Only the recording counts: a metafile that was given a size but not drawn on is still empty.
    return detail::TImageAccess::Surface(image_) == nullptr;
}

int TMetafile::Width() const {
    // With ScreenLogPixels at 96, a stored width of 2540 at inch_ 0, or of 1440 at inch_ 1440,
    // gives 96 pixels.
    return MulDiv(image_->width_, ScreenLogPixels,
                  image_->inch_ ? image_->inch_ : kHundredthMMPerInch);
}
int TMetafile::Height() const {
    return MulDiv(image_->height_, ScreenLogPixels,
                  image_->inch_ ? image_->inch_ : kHundredthMMPerInch);
}
void TMetafile::SetWidth(int value) {
    // Only the size changes, not the recording. Draw scales by the rectangle's width over this
    // one, so doubling it makes the content half as wide in the same rectangle.
    UniqueImage();
    image_->width_ =
        MulDiv(value, image_->inch_ ? image_->inch_ : kHundredthMMPerInch, ScreenLogPixels);
    Changed();
}
void TMetafile::SetHeight(int value) {
    UniqueImage();
    image_->height_ =
        MulDiv(value, image_->inch_ ? image_->inch_ : kHundredthMMPerInch, ScreenLogPixels);
    Changed();
}
// The result is in hundredths of a millimetre: a stored 720 at inch_ 1440 gives 720 * 2540 / 1440
// = 1270, which is 12.7 mm.
int TMetafile::MMWidth() const {
    return image_->inch_ ? MulDiv(image_->width_, kHundredthMMPerInch, image_->inch_)
                         : image_->width_;
}
int TMetafile::MMHeight() const {
    return image_->inch_ ? MulDiv(image_->height_, kHundredthMMPerInch, image_->inch_)
                         : image_->height_;
}
void TMetafile::SetMMWidth(int value) {
    UniqueImage();
    image_->width_ = image_->inch_ ? MulDiv(value, image_->inch_, kHundredthMMPerInch) : value;
    Changed();
}
void TMetafile::SetMMHeight(int value) {
    UniqueImage();
    image_->height_ = image_->inch_ ? MulDiv(value, image_->inch_, kHundredthMMPerInch) : value;
    Changed();
}
int TMetafile::Inch() const noexcept {
    return image_->inch_;
}
void TMetafile::SetInch(int value) {
    if (value < 0 || value == image_->inch_) return;
    // The physical size is read before the unit changes and converted back afterwards, so it stays
    // the same apart from rounding: 1270 hundredths at inch_ 0 become 720 at inch_ 1440.
    int mmw = MMWidth(), mmh = MMHeight();
    UniqueImage();
    image_->inch_ = value;
    image_->width_ = value ? MulDiv(mmw, value, kHundredthMMPerInch) : mmw;
    image_->height_ = value ? MulDiv(mmh, value, kHundredthMMPerInch) : mmh;
    Changed();
}
std::string TMetafile::CreatedBy() const {
    return image_->createdBy_;
}
std::string TMetafile::Description() const {
    return image_->description_;
}

std::intptr_t TMetafile::Handle() const {
    // Allocated on first request and remembered; an empty metafile gives 0.
    if (!handle_ && !Empty())
        handle_ = detail::AllocateHandle(detail::THandleKind::Metafile, image_);
    return handle_;
}

void TMetafile::SetHandle(std::intptr_t value) {
    if (value == 0) {
        Clear();
        return;
    }
    if (value == handle_) return;
    // Only a live metafile's number gives a recording; the number is
    // looked up, never used as an address.
    auto* image =
        static_cast<TMetafileImage*>(detail::HandleOwner(value, detail::THandleKind::Metafile));
    if (!image) throw EInvalidGraphic("Metafile is not valid");
    image->Reference();
    image_->Release();
    image_ = image;
    // The metafile's own number stood for the image just released, so it is withdrawn; the number
    // passed in still belongs to its metafile.
    detail::ReleaseHandle(handle_);
    handle_ = 0;
    Changed();
}

void TMetafile::LoadFromFile(const std::string&) {
    throw EInvalidGraphic("Metafile is not valid");
}

void TMetafile::SaveToFile(const std::string& fileName) {
    // A zero size is raised to 1, so an empty metafile is saved as a blank SVG rather than
    // refused.
    double w = std::max(1, Width()), h = std::max(1, Height());
    cairo_surface_t* svg = cairo_svg_surface_create(fileName.c_str(), w, h);
    cairo_t* cr = cairo_create(svg);
    if (cairo_surface_t* rec = detail::TImageAccess::Surface(image_)) {
        cairo_set_source_surface(cr, rec, 0, 0);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    // Finishing completes the output, so the status is read after it to catch write errors, and
    // before the surface is destroyed.
    cairo_surface_finish(svg);
    cairo_status_t status = cairo_surface_status(svg);
    cairo_surface_destroy(svg);
    if (status != CAIRO_STATUS_SUCCESS)
        throw EInvalidGraphic("Cannot create file \"" + fileName + "\"");
}

void TMetafile::Draw(TCanvas* canvas, const TRect& rect) {
    if (cairo_surface_t* rec = detail::TImageAccess::Surface(image_))
        PaintScaled(canvas, rect, rec, Width(), Height(), CAIRO_OPERATOR_OVER, false);
}

// ---- TMetafileCanvas -----------------------------------------------------

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, std::intptr_t referenceDevice)
    : TMetafileCanvas(metafile, referenceDevice, "", "") {}

TMetafileCanvas::TMetafileCanvas(TMetafile* metafile, std::intptr_t referenceDevice,
                                 const std::string& createdBy, const std::string& description)
    : referenceDevice_(referenceDevice), createdBy_(createdBy), description_(description) {
    if (!metafile) throw EInvalidGraphicOperation("A metafile canvas needs a metafile");
    metafile_.Set(metafile);
    int w = metafile->Width(), h = metafile->Height();
    cairo_rectangle_t extents{0, 0, static_cast<double>(w), static_cast<double>(h)};
    recording_ = cairo_recording_surface_create(CAIRO_CONTENT_COLOR_ALPHA,
                                                w > 0 && h > 0 ? &extents : nullptr);
    // The recording goes on from what the metafile holds.
    if (cairo_surface_t* old = detail::TImageAccess::Surface(metafile->image_)) {
        cairo_t* cr = cairo_create(recording_);
        cairo_set_source_surface(cr, old, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
    }
}

void TMetafileCanvas::CreateHandle() {
    // The recording belongs to this canvas until the destructor hands it to the metafile.
    detail::TCanvasContext::Attach(*this, recording_);
}

// Drawing reaches the metafile only here: until the canvas is destroyed, the metafile keeps its
// former recording.
TMetafileCanvas::~TMetafileCanvas() {
    FreeContext();
    TMetafile* m = metafile_.Get();
    // The metafile may have been freed before its canvas; the recording then has no taker and is
    // dropped.
    if (!m) {
        cairo_surface_destroy(recording_);
        return;
    }
    // Read before the image is replaced, as it decides whether the size is taken from the drawing.
    bool sized = m->Width() > 0 && m->Height() > 0;
    m->UniqueImage();
    TMetafileImage* image = m->image_;
    // UniqueImage took a reference to the old recording for the new image. It is released before
    // the pointer is overwritten, or that recording would leak.
    if (cairo_surface_t* old = detail::TImageAccess::Surface(*image)) cairo_surface_destroy(old);
    detail::TImageAccess::Surface(*image) = recording_;
    // Both texts are replaced even when empty, so a canvas made with the short constructor clears
    // them.
    image->createdBy_ = createdBy_;
    image->description_ = description_;
    if (!sized) {
        // No size given: the metafile covers what was drawn, from the origin.
        double x, y, w, h;
        cairo_recording_surface_ink_extents(recording_, &x, &y, &w, &h);
        // The ink may start away from the origin, and that margin counts: x = 10.2 and w = 20.5
        // end at 30.7 and give 31 pixels.
        int pw = w > 0 ? static_cast<int>(std::ceil(x + w)) : 0,
            ph = h > 0 ? static_cast<int>(std::ceil(y + h)) : 0;
        int unit = image->inch_ ? image->inch_ : kHundredthMMPerInch;
        image->width_ = MulDiv(std::max(0, pw), unit, ScreenLogPixels);
        image->height_ = MulDiv(std::max(0, ph), unit, ScreenLogPixels);
    }
    try {
        m->Changed();
    } catch (...) {
        // A destructor cannot report a handler's error; the recording is kept.
    }
}

// ---- TPicture ------------------------------------------------------------

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    OnChange(this);
}

void TPicture::GraphicChanged(TObject*) {
    // Forwards the graphic's event as the picture's own, so handlers get the picture as sender.
    Changed();
}

void TPicture::GraphicProgress(TObject*, TProgressStage stage, std::uint8_t percent, bool redrawNow,
                               const TRect& r, const std::string& msg) {
    OnProgress(this, stage, percent, redrawNow, r, msg);
}

void TPicture::Replace(std::unique_ptr<TGraphic> graphic) {
    if (graphic) {
        // Binding happens before the graphic is stored, so the handlers called by Changed below
        // already find it connected.
        graphic->OnChange.Bind(this, &TPicture::GraphicChanged);
        graphic->OnProgress.Bind(this, &TPicture::GraphicProgress);
    }
    // This destroys the former graphic, so pointers to it obtained earlier from the picture become
    // invalid. Changed comes last, as its handler may free the picture.
    graphic_ = std::move(graphic);
    Changed();
}

namespace {
// OnChange and OnProgress handlers may free the picture they are told about:
// what was going on stops there, and the caller learns it.
void CheckPictureAlive(const TObjectGuard& alive) {
    if (!alive.Alive())
        throw EInvalidGraphicOperation("The picture was freed by its own event handler");
}
} // namespace

template <class T> T* TPicture::ForceType() const {
    // A graphic of another type is not converted: asking a picture that holds an icon for its
    // Bitmap discards the icon and puts an empty bitmap in its place.
    if (auto* g = dynamic_cast<T*>(graphic_.get())) return g;
    TObjectGuard alive(this);
    const_cast<TPicture*>(this)->Replace(std::make_unique<T>());
    CheckPictureAlive(alive);
    return static_cast<T*>(graphic_.get());
}

TBitmap* TPicture::Bitmap() const {
    return ForceType<TBitmap>();
}
TIcon* TPicture::Icon() const {
    return ForceType<TIcon>();
}
TMetafile* TPicture::Metafile() const {
    return ForceType<TMetafile>();
}
int TPicture::Width() const {
    return graphic_ ? graphic_->Width() : 0;
}
int TPicture::Height() const {
    return graphic_ ? graphic_->Height() : 0;
}

void TPicture::SetGraphic(TGraphic* value) {
    // Covers both the picture's own graphic and null on an empty picture; neither raises an event.
    if (value == graphic_.get()) return;
    std::unique_ptr<TGraphic> copy;
    if (value) {
        // A subclass that cannot be made by reference (a script's wrapped
        // bitmap, say) is copied as the nearest class that can.
        TObject* made = nullptr;
        // Walks from the object's own class towards the root and stops at the first class with a
        // creator.
        for (TClass cls = value->ClassType(); cls && !made; cls = cls->Parent)
            if (cls->Create) made = cls->Create(nullptr);
        copy.reset(dynamic_cast<TGraphic*>(made));
        if (!copy) {
            // The cast failed, so copy does not own the object; it is deleted here, which is
            // harmless if none was made.
            delete made;
            throw EInvalidGraphicOperation("Cannot copy a " + value->ClassName());
        }
        // The copy is filled before it is connected and stored, so this raises no event of the
        // picture, and if it throws, the old graphic remains. The caller keeps value.
        copy->Assign(value);
    }
    Replace(std::move(copy));
}

void TPicture::Assign(TPersistent* source) {
    if (!source)
        SetGraphic(nullptr);
    else if (auto* p = dynamic_cast<TPicture*>(source))
        SetGraphic(p->Graphic());
    else if (auto* g = dynamic_cast<TGraphic*>(source))
        SetGraphic(g);
    else
        TPersistent::Assign(source);
}

void TPicture::LoadFromFile(const std::string& fileName) {
    auto dot = fileName.find_last_of('.');
    auto slash = fileName.find_last_of('/');
    // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while
    // "dir/x.PNG" gives "png".
    std::string ext = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                          ? ""
                          : LowerCase(fileName.substr(dot + 1));
    auto& formats = FileFormats();
    // Searching from the end lets a format registered later override an earlier one with the same
    // extension.
    auto it = std::find_if(formats.rbegin(), formats.rend(),
                           [&](const TFileFormat& f) { return f.Extension == ext; });
    if (it == formats.rend() || !it->Class->Create)
        throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    TObject* made = it->Class->Create(nullptr);
    std::unique_ptr<TGraphic> graphic(dynamic_cast<TGraphic*>(made));
    if (!graphic) {
        delete made;
        throw EInvalidGraphic("Unknown picture file extension (." + ext + ")");
    }
    // Only progress is connected during the load. OnChange waits for Replace, so the picture
    // reports one change and only when the new graphic is in place.
    graphic->OnProgress.Bind(this, &TPicture::GraphicProgress);
    TObjectGuard alive(this);
    graphic->LoadFromFile(fileName);
    // A progress handler may have freed the picture. The graphic is still local at this point, so
    // the load could finish and the object is released by the throw.
    CheckPictureAlive(alive);
    Replace(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& fileName) {
    // A picture without a graphic writes no file and raises no error.
    if (graphic_) graphic_->SaveToFile(fileName);
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  TClass graphicClass) {
    // LoadFromFile creates objects from this class record and needs a graphic, so other classes
    // are refused at registration.
    if (!graphicClass || !vcl::InheritsFrom(graphicClass, TGraphic::StaticClass()))
        throw EInvalidGraphicOperation("Not a graphic class");
    // Stored in lower case, because LoadFromFile lowers the extension before comparing.
    FileFormats().push_back({LowerCase(extension), description, graphicClass});
}

} // namespace vcl
