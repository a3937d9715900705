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

/// The class records of "_Menus" (`kMenuItemWrap` …) and their chain
/// functions (`TMenuItem_ReadAttribute` …).
#define PYHOST_DECLARE_MENUS_RECORD(X, TCls, Parent)                                               \
    extern const TWrapClass k##X##Wrap;                                                            \
    PYHOST_CHAIN_FUNCTIONS(TCls, k##X##Wrap)
PYHOST_MENUS_MODULE(PYHOST_DECLARE_MENUS_RECORD)
#undef PYHOST_DECLARE_MENUS_RECORD

PYHOST_DECLARE_WRAPPER_MODULE(TModule_Menus)

namespace Python_Menus {
/// The module's class records in registration order.
std::span<const TWrapClass* const> ClassRecords() noexcept;
/// Once per process: creates the "_Menus" module component owned by
/// `owner` and attached to `engine`; later calls change nothing.
void Init(vcl::TComponent* owner, TPythonEngine* engine);
} // namespace Python_Menus

} // namespace pyhost
