#include "wrappers/Python_Controls.h"

#include "wrappers/internal/SiteForwarder.h"

namespace pyhost {

namespace Host_Controls {
// Drag objects and change links carry no published-property information:
// their association field is a plain field.
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyDragObject, vcl::TDragObject, "Controls", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyDragControlObject, vcl::TDragControlObject, "Controls", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyControlCanvas, vcl::TControlCanvas, "Controls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyControl, vcl::TControl, "Controls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyWinControl, vcl::TWinControl, "Controls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyGraphicControl, vcl::TGraphicControl, "Controls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomControl, vcl::TCustomControl, "Controls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyHintWindow, vcl::THintWindow, "Controls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyChangeLink, vcl::TChangeLink, "Controls", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyCustomImageList, vcl::TCustomImageList, "Controls", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyImageList, vcl::TImageList, "Controls", true)
} // namespace Host_Controls

namespace {
using namespace Host_Controls;

// `CreateSize`: an image list of images of the given size, without owner.
template <class TPy> TPy* Sized(int width, int height) {
    auto* list = new TPy(nullptr);
    list->SetWidth(width);
    list->SetHeight(height);
    return list;
}

// Creation functions, class by class; owners and the dragged control may
// be None.
constexpr TWrapCreator kDragObjectCreators[] = {Ctor<&New<TPyDragObject>, kCreate>()};
constexpr TWrapCreator kDragControlObjectCreators[] = {
    Ctor<&New<TPyDragControlObject, vcl::TControl*>, kCreate>()};
constexpr TWrapCreator kControlCanvasCreators[] = {Ctor<&New<TPyControlCanvas>, kCreate>()};
constexpr TWrapCreator kControlCreators[] = {Ctor<&New<TPyControl, vcl::TComponent*>, kCreate>()};
constexpr TWrapCreator kWinControlCreators[] = {
    Ctor<&New<TPyWinControl, vcl::TComponent*>, kCreate>(),
    Ctor<&Parented<TPyWinControl>, kCreateParented>()};
constexpr TWrapCreator kGraphicControlCreators[] = {
    Ctor<&New<TPyGraphicControl, vcl::TComponent*>, kCreate>()};
constexpr TWrapCreator kCustomControlCreators[] = {
    Ctor<&New<TPyCustomControl, vcl::TComponent*>, kCreate>(),
    Ctor<&Parented<TPyCustomControl>, kCreateParented>()};
constexpr TWrapCreator kHintWindowCreators[] = {
    Ctor<&New<TPyHintWindow, vcl::TComponent*>, kCreate>(),
    Ctor<&Parented<TPyHintWindow>, kCreateParented>()};
constexpr TWrapCreator kChangeLinkCreators[] = {Ctor<&New<TPyChangeLink>, kCreate>()};
constexpr TWrapCreator kCustomImageListCreators[] = {
    Ctor<&New<TPyCustomImageList, vcl::TComponent*>, kCreate>(),
    Ctor<&Sized<TPyCustomImageList>, kCreateSize>()};
constexpr TWrapCreator kImageListCreators[] = {
    Ctor<&New<TPyImageList, vcl::TComponent*>, kCreate>(),
    Ctor<&Sized<TPyImageList>, kCreateSize>()};
} // namespace

namespace {
// The drag object a start-drag handler hands back is a class of this unit:
// from here on such handlers are installed, before any class index of this
// unit or a later one is built.
void RegisterEventForwarders() {
    RegisterEventForwarder("TStartDragEvent",
                           &wrap_detail::MakeSiteForwarder<vcl::TStartDragEvent>);
}
} // namespace

PYHOST_DEFINE_WRAPPER_UNIT(Python_Controls, TModule_Controls, PYHOST_CONTROLS_MODULE, "_Controls",
                           RegisterEventForwarders)

} // namespace pyhost
