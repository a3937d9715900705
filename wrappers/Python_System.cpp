/*
 * Supplies the root module "_System" with its two classes, writing out by hand the class records,
 * the module state and the Python_System functions that the other units get from a macro.
 */
#include "wrappers/Python_System.h"

namespace pyhost {

namespace Host_System {
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyObject, vcl::TObject, "System", false)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyInterfacedObject, vcl::TInterfacedObject, "System", false)
} // namespace Host_System

namespace {
using namespace Host_System;
constexpr TWrapCreator kObjectCreators[] = {Ctor<&New<TPyObject>, kCreate>()};
constexpr TWrapCreator kInterfacedObjectCreators[] = {Ctor<&New<TPyInterfacedObject>, kCreate>()};
} // namespace

// Every host object is a TObject: its attribute functions test no class.
constinit const TWrapClass kObjectWrap =
    WrapClass<kObjectWrap>("Object", TPyObject::StaticClass(), nullptr, kObjectCreators, false);
// constinit guarantees that the record is ready before any dynamic initialization runs, whichever
// unit starts first.
constinit const TWrapClass kInterfacedObjectWrap =
    WrapClass<kInterfacedObjectWrap>("InterfacedObject", TPyInterfacedObject::StaticClass(),
                                     &kObjectWrap, kInterfacedObjectCreators);

namespace {
// The parent record comes before the record that refers to it.
constexpr const TWrapClass* kSystemClasses[] = {&kObjectWrap, &kInterfacedObjectWrap};
bool gDone = false;
TModule_System* gModule = nullptr;
} // namespace

PYHOST_DEFINE_WRAPPER_MODULE(TModule_System, "Python_System", kSystemClasses)

std::span<const TWrapClass* const> Python_System::ClassRecords() noexcept {
    // The span views a static array, so it stays valid for the whole run.
    return kSystemClasses;
}

void Python_System::Init(vcl::TComponent* owner, TPythonEngine* engine) {
    InitModuleOnce(gDone, gModule, owner, engine, "_System");
}

} // namespace pyhost
