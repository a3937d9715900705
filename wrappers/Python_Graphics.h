/*
 * Declares the wrapped graphics subclasses and lists them in one table, PYHOST_GRAPHICS_MODULE,
 * from which the unit is both declared here and defined in the source file. The table takes a
 * macro X and applies it to each row, so registration order and parent links are written down
 * once. Where a row's parent belongs to this module, it stands in an earlier row, as Graphic does
 * before Bitmap; keep that order when adding rows.
 */
#pragma once
// The wrapper module "_Graphics": fonts, pens, brushes, canvases, graphics,
// pictures, metafiles and their canvases, bitmaps, icons and the shared
// image records behind them.

#include "vcl/GraphicsCanvas.h"
#include "vcl/GraphicsImages.h"
#include "vcl/GraphicsObjects.h"
#include "vcl/GraphicsShared.h"
#include "wrappers/Python_Classes.h"

namespace pyhost {

/// The wrapped subclasses of "_Graphics".
namespace Host_Graphics {
// Metafiles, bitmaps and icons each come as a pair on separate chains: TPyIcon runs through
// Graphic to kPersistentWrap, while TPyIconImage runs through SharedImage to kObjectWrap. An
// attribute of one is therefore not inherited by the other.
PYHOST_WRAPPED_SUBCLASS(TPyGraphicsObject, vcl::TGraphicsObject)
PYHOST_WRAPPED_SUBCLASS(TPyFont, vcl::TFont)
PYHOST_WRAPPED_SUBCLASS(TPyPen, vcl::TPen)
PYHOST_WRAPPED_SUBCLASS(TPyBrush, vcl::TBrush)
PYHOST_WRAPPED_SUBCLASS(TPyCanvas, vcl::TCanvas)
PYHOST_WRAPPED_SUBCLASS(TPyGraphic, vcl::TGraphic)
PYHOST_WRAPPED_SUBCLASS(TPyPicture, vcl::TPicture)
PYHOST_WRAPPED_SUBCLASS(TPyMetafileCanvas, vcl::TMetafileCanvas)
PYHOST_WRAPPED_SUBCLASS(TPySharedImage, vcl::TSharedImage)
PYHOST_WRAPPED_SUBCLASS(TPyMetafileImage, vcl::TMetafileImage)
PYHOST_WRAPPED_SUBCLASS(TPyMetafile, vcl::TMetafile)
PYHOST_WRAPPED_SUBCLASS(TPyBitmapImage, vcl::TBitmapImage)
PYHOST_WRAPPED_SUBCLASS(TPyBitmap, vcl::TBitmap)
PYHOST_WRAPPED_SUBCLASS(TPyIconImage, vcl::TIconImage)
PYHOST_WRAPPED_SUBCLASS(TPyIcon, vcl::TIcon)
} // namespace Host_Graphics

/// The classes of "_Graphics" in registration order: X, the framework
/// class, and the parent of its attribute chain.
#define PYHOST_GRAPHICS_MODULE(X)                                                                  \
    X(GraphicsObject, TGraphicsObject, kPersistentWrap)                                            \
    X(Font, TFont, kGraphicsObjectWrap)                                                            \
    X(Pen, TPen, kGraphicsObjectWrap)                                                              \
    X(Brush, TBrush, kGraphicsObjectWrap)                                                          \
    X(Canvas, TCanvas, kPersistentWrap)                                                            \
    X(Graphic, TGraphic, kPersistentWrap)                                                          \
    X(Picture, TPicture, kPersistentWrap)                                                          \
    X(MetafileCanvas, TMetafileCanvas, kCanvasWrap)                                                \
    X(SharedImage, TSharedImage, kObjectWrap)                                                      \
    X(MetafileImage, TMetafileImage, kSharedImageWrap)                                             \
    X(Metafile, TMetafile, kGraphicWrap)                                                           \
    X(BitmapImage, TBitmapImage, kSharedImageWrap)                                                 \
    X(Bitmap, TBitmap, kGraphicWrap)                                                               \
    X(IconImage, TIconImage, kSharedImageWrap)                                                     \
    X(Icon, TIcon, kGraphicWrap)

// The table's name is passed without arguments, so the preprocessor leaves it unexpanded for the
// unit macro to apply. The definition in the source file must be given the same three names.
PYHOST_DECLARE_WRAPPER_UNIT(Python_Graphics, TModule_Graphics, PYHOST_GRAPHICS_MODULE)

} // namespace pyhost
