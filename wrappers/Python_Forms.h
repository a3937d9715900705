#pragma once
// The wrapper module "_Forms": scroll bars, scrolling controls, scroll
// boxes, designers, forms, data modules, and the process-wide screen and
// application.

#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "wrappers/Python_Controls.h"
#include "wrappers/Python_Menus.h"

namespace pyhost {

/// The wrapped subclasses of "_Forms". `TPyScreen` and `TPyApplication`
/// are declared with their events but never built: the module links the
/// process-wide objects instead.
namespace Host_Forms {
PYHOST_WRAPPED_SUBCLASS(TPyControlScrollBar, vcl::TControlScrollBar)
PYHOST_WRAPPED_SUBCLASS(TPyScrollingWinControl, vcl::TScrollingWinControl)
PYHOST_WRAPPED_SUBCLASS(TPyScrollBox, vcl::TScrollBox)
PYHOST_WRAPPED_SUBCLASS(TPyDesigner, vcl::TDesigner)
PYHOST_WRAPPED_SUBCLASS(TPyCustomForm, vcl::TCustomForm)
PYHOST_WRAPPED_SUBCLASS(TPyForm, vcl::TForm)
PYHOST_WRAPPED_SUBCLASS(TPyDataModule, vcl::TDataModule)
PYHOST_WRAPPED_SUBCLASS(TPyScreen, vcl::TScreen)
PYHOST_WRAPPED_SUBCLASS(TPyApplication, vcl::TApplication)
} // namespace Host_Forms

/// The classes of "_Forms" in registration order: X, the framework class,
/// and the parent of its attribute chain.
#define PYHOST_FORMS_MODULE(X)                                                                     \
    X(ControlScrollBar, TControlScrollBar, kPersistentWrap)                                        \
    X(ScrollingWinControl, TScrollingWinControl, kWinControlWrap)                                  \
    X(ScrollBox, TScrollBox, kScrollingWinControlWrap)                                             \
    X(Designer, TDesigner, kObjectWrap)                                                            \
    X(CustomForm, TCustomForm, kScrollingWinControlWrap)                                           \
    X(Form, TForm, kCustomFormWrap)                                                                \
    X(DataModule, TDataModule, kComponentWrap)                                                     \
    X(Screen, TScreen, kComponentWrap)                                                             \
    X(Application, TApplication, kComponentWrap)

PYHOST_DECLARE_WRAPPER_UNIT(Python_Forms, TModule_Forms, PYHOST_FORMS_MODULE)

} // namespace pyhost
