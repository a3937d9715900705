#pragma once
// The wrapper module "_Controls": the control base classes, drag objects,
// control canvases, change links and image lists.

#include "vcl/Controls.h"
#include "vcl/ControlsImageList.h"
#include "wrappers/Python_Graphics.h"

namespace pyhost {

/// The wrapped subclasses of "_Controls".
namespace Host_Controls {
PYHOST_WRAPPED_SUBCLASS(TPyDragObject, vcl::TDragObject)
PYHOST_WRAPPED_SUBCLASS(TPyDragControlObject, vcl::TDragControlObject)
PYHOST_WRAPPED_SUBCLASS(TPyControlCanvas, vcl::TControlCanvas)
PYHOST_WRAPPED_SUBCLASS(TPyControl, vcl::TControl)
PYHOST_WRAPPED_SUBCLASS(TPyWinControl, vcl::TWinControl)
PYHOST_WRAPPED_SUBCLASS(TPyGraphicControl, vcl::TGraphicControl)
PYHOST_WRAPPED_SUBCLASS(TPyCustomControl, vcl::TCustomControl)
PYHOST_WRAPPED_SUBCLASS(TPyHintWindow, vcl::THintWindow)
PYHOST_WRAPPED_SUBCLASS(TPyChangeLink, vcl::TChangeLink)
PYHOST_WRAPPED_SUBCLASS(TPyCustomImageList, vcl::TCustomImageList)
PYHOST_WRAPPED_SUBCLASS(TPyImageList, vcl::TImageList)
} // namespace Host_Controls

/// The classes of "_Controls" in registration order: X, the framework
/// class, and the parent of its attribute chain.
#define PYHOST_CONTROLS_MODULE(X)                                                                  \
    X(DragObject, TDragObject, kObjectWrap)                                                        \
    X(DragControlObject, TDragControlObject, kDragObjectWrap)                                      \
    X(ControlCanvas, TControlCanvas, kCanvasWrap)                                                  \
    X(Control, TControl, kComponentWrap)                                                           \
    X(WinControl, TWinControl, kControlWrap)                                                       \
    X(GraphicControl, TGraphicControl, kControlWrap)                                               \
    X(CustomControl, TCustomControl, kWinControlWrap)                                              \
    X(HintWindow, THintWindow, kCustomControlWrap)                                                 \
    X(ChangeLink, TChangeLink, kObjectWrap)                                                        \
    X(CustomImageList, TCustomImageList, kComponentWrap)                                           \
    X(ImageList, TImageList, kCustomImageListWrap)

PYHOST_DECLARE_WRAPPER_UNIT(Python_Controls, TModule_Controls, PYHOST_CONTROLS_MODULE)

/// Factories the control modules share.
namespace Host_Controls {
/// `CreateParented` of windowed class TPy: the script's integer is an
/// opaque window number (one naming no live peer means none), never an
/// address.
template <class TPy> TPy* Parented(int parentWindow) {
    return vcl::CreateParented<TPy>(static_cast<vcl::THandle>(static_cast<unsigned>(parentWindow)));
}
} // namespace Host_Controls

} // namespace pyhost
