#pragma once
// The image a headless control canvas draws on (a bitmap underneath), kept
// behind three functions so the control model's sources need not see the
// image classes.

#include <cstdint>

namespace vcl::detail {

struct TControlSurface;

// A new, empty surface.
TControlSurface* NewControlSurface();
// Frees a surface (null: nothing).
void DeleteControlSurface(TControlSurface* surface) noexcept;
// Sizes the surface to width x height and returns the handle of its
// canvas, for a canvas to share.
std::intptr_t ControlSurfaceHandle(TControlSurface* surface, int width, int height);

} // namespace vcl::detail
