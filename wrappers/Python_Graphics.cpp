/*
 * Supplies the classes behind the script module "_Graphics": wrapped subclasses of the drawing
 * tools, canvases, graphics and image records, with the functions that create them. Apart from the
 * metafile canvas, each class is built with no arguments through New. The metafile canvas needs a
 * target to record into, so two small factory functions here take the script's arguments and call
 * its constructor. The unit definition at the end joins the header's class table to the module
 * name.
 */
#include "wrappers/Python_Graphics.h"

namespace pyhost {

namespace Host_Graphics {
// The shared image records carry no published-property information: their
// association field is a plain field.
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyGraphicsObject, vcl::TGraphicsObject, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyFont, vcl::TFont, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyPen, vcl::TPen, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyBrush, vcl::TBrush, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCanvas, vcl::TCanvas, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyGraphic, vcl::TGraphic, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyPicture, vcl::TPicture, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMetafileCanvas, vcl::TMetafileCanvas, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPySharedImage, vcl::TSharedImage, "Graphics", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMetafileImage, vcl::TMetafileImage, "Graphics", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMetafile, vcl::TMetafile, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyBitmapImage, vcl::TBitmapImage, "Graphics", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyBitmap, vcl::TBitmap, "Graphics", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyIconImage, vcl::TIconImage, "Graphics", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyIcon, vcl::TIcon, "Graphics", true)
} // namespace Host_Graphics

namespace {
using namespace Host_Graphics;

// A metafile canvas records into its metafile: None is refused before
// anything is made. The integer is the reference device, an opaque number.
TPyMetafileCanvas* MakeMetafileCanvas(vcl::TMetafile& metafile, int referenceDevice) {
    // The device number arrives as int and is converted to the pointer-sized type with its sign
    // kept, so -1 stays -1. A number outside the range of int has no way through this function.
    return new TPyMetafileCanvas(&metafile, static_cast<std::intptr_t>(referenceDevice));
}
// Same as MakeMetafileCanvas, with two texts handed on to the longer constructor.
TPyMetafileCanvas* MakeMetafileCanvasWithComment(vcl::TMetafile& metafile, int referenceDevice,
                                                 std::string createdBy, std::string description) {
    // Both strings are this function's own copies, taken by value, and last only until the call is
    // over.
    return new TPyMetafileCanvas(&metafile, static_cast<std::intptr_t>(referenceDevice), createdBy,
                                 description);
}

// Creation functions, class by class.
constexpr TWrapCreator kGraphicsObjectCreators[] = {Ctor<&New<TPyGraphicsObject>, kCreate>()};
// No argument types follow the class, so the constructor is called with nothing: a font takes no
// owner, unlike the menus of "_Menus".
constexpr TWrapCreator kFontCreators[] = {Ctor<&New<TPyFont>, kCreate>()};
constexpr TWrapCreator kPenCreators[] = {Ctor<&New<TPyPen>, kCreate>()};
constexpr TWrapCreator kBrushCreators[] = {Ctor<&New<TPyBrush>, kCreate>()};
constexpr TWrapCreator kCanvasCreators[] = {Ctor<&New<TPyCanvas>, kCreate>()};
constexpr TWrapCreator kGraphicCreators[] = {Ctor<&New<TPyGraphic>, kCreate>()};
constexpr TWrapCreator kPictureCreators[] = {Ctor<&New<TPyPicture>, kCreate>()};
// The two forms are told apart by name as well as by arguments: kCreate takes the metafile and the
// device, kCreateWithComment adds the two strings after them.
constexpr TWrapCreator kMetafileCanvasCreators[] = {
    Ctor<&MakeMetafileCanvas, kCreate>(),
    Ctor<&MakeMetafileCanvasWithComment, kCreateWithComment>()};
// The image records have creators of their own, so a script can make one apart from any metafile,
// bitmap or icon.
constexpr TWrapCreator kSharedImageCreators[] = {Ctor<&New<TPySharedImage>, kCreate>()};
constexpr TWrapCreator kMetafileImageCreators[] = {Ctor<&New<TPyMetafileImage>, kCreate>()};
constexpr TWrapCreator kMetafileCreators[] = {Ctor<&New<TPyMetafile>, kCreate>()};
constexpr TWrapCreator kBitmapImageCreators[] = {Ctor<&New<TPyBitmapImage>, kCreate>()};
constexpr TWrapCreator kBitmapCreators[] = {Ctor<&New<TPyBitmap>, kCreate>()};
constexpr TWrapCreator kIconImageCreators[] = {Ctor<&New<TPyIconImage>, kCreate>()};
constexpr TWrapCreator kIconCreators[] = {Ctor<&New<TPyIcon>, kCreate>()};
} // namespace

PYHOST_DEFINE_WRAPPER_UNIT(Python_Graphics, TModule_Graphics, PYHOST_GRAPHICS_MODULE, "_Graphics",
                           nullptr)

} // namespace pyhost
