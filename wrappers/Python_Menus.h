#pragma once
// The wrapper module "_Menus": menu items, menus, main menus and pop-up
// menus.

#include "vcl/Menus.h"
#include "wrappers/Python_Classes.h"

namespace pyhost {

/// The wrapped subclasses of "_Menus".
namespace Host_Menus {
PYHOST_WRAPPED_SUBCLASS(TPyMenuItem, vcl::TMenuItem)
PYHOST_WRAPPED_SUBCLASS(TPyMenu, vcl::TMenu)
PYHOST_WRAPPED_SUBCLASS(TPyMainMenu, vcl::TMainMenu)
PYHOST_WRAPPED_SUBCLASS(TPyPopupMenu, vcl::TPopupMenu)
} // namespace Host_Menus

/// The classes of "_Menus" in registration order: X, the framework class,
/// and the parent of its attribute chain.
#define PYHOST_MENUS_MODULE(X)                                                                     \
    X(MenuItem, TMenuItem, kComponentWrap)                                                         \
    X(Menu, TMenu, kComponentWrap)                                                                 \
    X(MainMenu, TMainMenu, kMenuWrap)                                                              \
    X(PopupMenu, TPopupMenu, kMenuWrap)

PYHOST_DECLARE_WRAPPER_UNIT(Python_Menus, TModule_Menus, PYHOST_MENUS_MODULE)

} // namespace pyhost
