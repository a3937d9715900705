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
constexpr TWrapCreator kMenuCreators[] = {Ctor<&New<TPyMenu, vcl::TComponent*>, kCreate>()};
constexpr TWrapCreator kMainMenuCreators[] = {Ctor<&New<TPyMainMenu, vcl::TComponent*>, kCreate>()};
constexpr TWrapCreator kPopupMenuCreators[] = {
    Ctor<&New<TPyPopupMenu, vcl::TComponent*>, kCreate>()};
} // namespace

#define PYHOST_DEFINE_MENUS_RECORD(X, TCls, Parent)                                                \
    constinit const TWrapClass k##X##Wrap =                                                        \
        WrapClass<k##X##Wrap>(#X, TPy##X::StaticClass(), &Parent, k##X##Creators);
PYHOST_MENUS_MODULE(PYHOST_DEFINE_MENUS_RECORD)
#undef PYHOST_DEFINE_MENUS_RECORD

namespace {
#define PYHOST_MENUS_RECORD_ADDRESS(X, TCls, Parent) &k##X##Wrap,
constexpr const TWrapClass* kMenusClasses[] = {PYHOST_MENUS_MODULE(PYHOST_MENUS_RECORD_ADDRESS)};
#undef PYHOST_MENUS_RECORD_ADDRESS
bool gDone = false;
TModule_Menus* gModule = nullptr;
} // namespace

PYHOST_DEFINE_WRAPPER_MODULE(TModule_Menus, "Python_Menus", kMenusClasses)

std::span<const TWrapClass* const> Python_Menus::ClassRecords() noexcept {
    return kMenusClasses;
}

void Python_Menus::Init(vcl::TComponent* owner, TPythonEngine* engine) {
    InitModuleOnce(gDone, gModule, owner, engine, "_Menus");
}

} // namespace pyhost
