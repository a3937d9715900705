#include "vcl/internal/ControlSurface.h"

#include "vcl/GraphicsImages.h"

#include <algorithm>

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
    // The largest image cairo makes; a wider control (its Width is any
    // integer) draws on what fits, as a device context clips to its window.
    constexpr int kLargest = 32767;
    width = std::min(width, kLargest);
    height = std::min(height, kLargest);
    if (surface->Bitmap.Width() != width || surface->Bitmap.Height() != height)
        surface->Bitmap.SetSize(width, height);
    return surface->Bitmap.Canvas()->Handle();
}

} // namespace vcl::detail
