/*
 * Counts the holders of shared image stores, frees their cairo surfaces and measures bitmaps and
 * icons. Sizes are read from the surface on each call, not cached, so they follow whatever surface
 * is attached.
 */
#include "vcl/GraphicsShared.h"

#include "vcl/internal/GraphicsCairo.h"

namespace vcl {

namespace {
template <class T> TObject* Creator(TComponent*) {
    return new T;
}
int SurfaceWidth(cairo_surface_t* s) noexcept {
    // An empty store has no surface, so it measures 0 and cairo is not asked.
    return s ? cairo_image_surface_get_width(s) : 0;
}
int SurfaceHeight(cairo_surface_t* s) noexcept {
    return s ? cairo_image_surface_get_height(s) : 0;
}
} // namespace

VCL_DEFINE_CLASS(TSharedImage, TObject, "Graphics", {}, false, Creator<TSharedImage>)
VCL_DEFINE_CLASS(TBitmapImage, TSharedImage, "Graphics", {}, false, Creator<TBitmapImage>)
VCL_DEFINE_CLASS(TIconImage, TSharedImage, "Graphics", {}, false, Creator<TIconImage>)
VCL_DEFINE_CLASS(TMetafileImage, TSharedImage, "Graphics", {}, false, Creator<TMetafileImage>)

TSharedImage::~TSharedImage() {
    FreeHandle();
}

void TSharedImage::Release() noexcept {
    // The count starts at 0, so a Release with no Reference before it gives -1 and deletes as
    // well.
    if (--refCount_ <= 0) delete this;
}

void TSharedImage::FreeHandle() noexcept {
    if (surface_) cairo_surface_destroy(surface_);
    // Cleared so that the destructor's own call cannot destroy the surface a second time.
    surface_ = nullptr;
}

int TBitmapImage::Width() const noexcept {
    return SurfaceWidth(detail::TImageAccess::Surface(this));
}
int TBitmapImage::Height() const noexcept {
    return SurfaceHeight(detail::TImageAccess::Surface(this));
}
int TIconImage::Width() const noexcept {
    return SurfaceWidth(detail::TImageAccess::Surface(this));
}
int TIconImage::Height() const noexcept {
    return SurfaceHeight(detail::TImageAccess::Surface(this));
}

} // namespace vcl
