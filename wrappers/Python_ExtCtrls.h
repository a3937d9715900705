#pragma once
// The wrapper module "_ExtCtrls": shapes, paint boxes, images, bevels,
// timers, panels, notebook pages and notebooks, headers, radio groups and
// splitters.

#include "vcl/ExtCtrls.h"
#include "wrappers/Python_Controls.h"
#include "wrappers/Python_StdCtrls.h"

namespace pyhost {

/// The wrapped subclasses of "_ExtCtrls".
namespace Host_ExtCtrls {
PYHOST_WRAPPED_SUBCLASS(TPyShape, vcl::TShape)
PYHOST_WRAPPED_SUBCLASS(TPyPaintBox, vcl::TPaintBox)
PYHOST_WRAPPED_SUBCLASS(TPyImage, vcl::TImage)
PYHOST_WRAPPED_SUBCLASS(TPyBevel, vcl::TBevel)
PYHOST_WRAPPED_SUBCLASS(TPyTimer, vcl::TTimer)
PYHOST_WRAPPED_SUBCLASS(TPyCustomPanel, vcl::TCustomPanel)
PYHOST_WRAPPED_SUBCLASS(TPyPanel, vcl::TPanel)
PYHOST_WRAPPED_SUBCLASS(TPyPage, vcl::TPage)
PYHOST_WRAPPED_SUBCLASS(TPyNotebook, vcl::TNotebook)
PYHOST_WRAPPED_SUBCLASS(TPyHeader, vcl::THeader)
PYHOST_WRAPPED_SUBCLASS(TPyCustomRadioGroup, vcl::TCustomRadioGroup)
PYHOST_WRAPPED_SUBCLASS(TPyRadioGroup, vcl::TRadioGroup)
PYHOST_WRAPPED_SUBCLASS(TPySplitter, vcl::TSplitter)
} // namespace Host_ExtCtrls

/// The classes of "_ExtCtrls" in registration order: X, the framework
/// class, and the parent of its attribute chain.
#define PYHOST_EXTCTRLS_MODULE(X)                                                                  \
    X(Shape, TShape, kGraphicControlWrap)                                                          \
    X(PaintBox, TPaintBox, kGraphicControlWrap)                                                    \
    X(Image, TImage, kGraphicControlWrap)                                                          \
    X(Bevel, TBevel, kGraphicControlWrap)                                                          \
    X(Timer, TTimer, kComponentWrap)                                                               \
    X(CustomPanel, TCustomPanel, kCustomControlWrap)                                               \
    X(Panel, TPanel, kCustomPanelWrap)                                                             \
    X(Page, TPage, kCustomControlWrap)                                                             \
    X(Notebook, TNotebook, kCustomControlWrap)                                                     \
    X(Header, THeader, kCustomControlWrap)                                                         \
    X(CustomRadioGroup, TCustomRadioGroup, kCustomGroupBoxWrap)                                    \
    X(RadioGroup, TRadioGroup, kCustomRadioGroupWrap)                                              \
    X(Splitter, TSplitter, kGraphicControlWrap)

PYHOST_DECLARE_WRAPPER_UNIT(Python_ExtCtrls, TModule_ExtCtrls, PYHOST_EXTCTRLS_MODULE)

} // namespace pyhost
