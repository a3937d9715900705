#pragma once
// The graphics unit of the platform layer ("Graphics"): colours, fonts,
// pens, brushes, canvases, bitmaps, icons, metafiles and pictures. Include
// this to get all of it.

#include "vcl/GraphicsCanvas.h"
#include "vcl/GraphicsImages.h"
#include "vcl/GraphicsObjects.h"
#include "vcl/GraphicsShared.h"
