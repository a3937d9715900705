/*
 * Supplies the menu classes behind the script module "_Menus" and their creation functions, and
 * joins them to the header's class table in the unit definition.
 */
#include "wrappers/Python_Menus.h"

namespace pyhost {

namespace Host_Menus {
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMenuItem, vcl::TMenuItem, "Menus", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMenu, vcl::TMenu, "Menus", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyMainMenu, vcl::TMainMenu, "Menus", true)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyPopupMenu, vcl::TPopupMenu, "Menus", true)
} // namespace Host_Menus

namespace {
using namespace Host_Menus;

// Creation functions: each takes the owner (None: no owner).
constexpr TWrapCreator kMenuItemCreators[] = {Ctor<&New<TPyMenuItem, vcl::TComponent*>, kCreate>()};
// The base menu class has its own creator, beside those of the main and pop-up menus derived from
// it.
constexpr TWrapCreator kMenuCreators[] = {Ctor<&New<TPyMenu, vcl::TComponent*>, kCreate>()};
constexpr TWrapCreator kMainMenuCreators[] = {Ctor<&New<TPyMainMenu, vcl::TComponent*>, kCreate>()};
constexpr TWrapCreator kPopupMenuCreators[] = {
    Ctor<&New<TPyPopupMenu, vcl::TComponent*>, kCreate>()};
} // namespace

PYHOST_DEFINE_WRAPPER_UNIT(Python_Menus, TModule_Menus, PYHOST_MENUS_MODULE, "_Menus", nullptr)

} // namespace pyhost
