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

/// The class records of "_Controls" (`kControlWrap` …) and their chain
/// functions (`TControl_ReadAttribute` …).
#define PYHOST_DECLARE_CONTROLS_RECORD(X, TCls, Parent)                                            \
    extern const TWrapClass k##X##Wrap;                                                            \
    PYHOST_CHAIN_FUNCTIONS(TCls, k##X##Wrap)
PYHOST_CONTROLS_MODULE(PYHOST_DECLARE_CONTROLS_RECORD)
#undef PYHOST_DECLARE_CONTROLS_RECORD

PYHOST_DECLARE_WRAPPER_MODULE(TModule_Controls)

/// Factories the control modules share.
namespace Host_Controls {
/// `CreateParented` of windowed class TPy: the script's integer is an
/// opaque window number (one naming no live peer means none), never an
/// address.
template <class TPy> TPy* Parented(int parentWindow) {
    return vcl::CreateParented<TPy>(static_cast<vcl::THandle>(static_cast<unsigned>(parentWindow)));
}
} // namespace Host_Controls

namespace Python_Controls {
/// The module's class records in registration order.
std::span<const TWrapClass* const> ClassRecords() noexcept;
/// Once per process: creates the "_Controls" module component owned by
/// `owner` and attached to `engine`; later calls change nothing.
void Init(vcl::TComponent* owner, TPythonEngine* engine);
} // namespace Python_Controls

} // namespace pyhost
