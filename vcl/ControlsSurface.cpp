#include "vcl/internal/ControlSurface.h"

#include "vcl/GraphicsImages.h"

namespace vcl::detail {

struct TControlSurface {
    TBitmap Bitmap;
};

TControlSurface* NewControlSurface() {
    return new TControlSurface;
}

void DeleteControlSurface(TControlSurface* surface) noexcept {
    delete surface;
}

std::intptr_t ControlSurfaceHandle(TControlSurface* surface, int width, int height) {
    if (surface->Bitmap.Width() != width || surface->Bitmap.Height() != height)
        surface->Bitmap.SetSize(width, height);
    return surface->Bitmap.Canvas()->Handle();
}

} // namespace vcl::detail
