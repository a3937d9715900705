#pragma once
// The wrapper module "_System": TObject and TInterfacedObject, the roots
// every attribute chain ends in.

#include "vcl/InterfacedObject.h"
#include "wrappers/WrapperUnit.h"

namespace pyhost {

/// The wrapped subclasses of "_System" (a different TPyObject from the
/// interpreter-object base of host types).
namespace Host_System {
PYHOST_WRAPPED_SUBCLASS(TPyObject, vcl::TObject)
PYHOST_WRAPPED_SUBCLASS(TPyInterfacedObject, vcl::TInterfacedObject)
} // namespace Host_System

/// The class records of "_System", in registration order.
extern const TWrapClass kObjectWrap;
extern const TWrapClass kInterfacedObjectWrap;

PYHOST_CHAIN_FUNCTIONS(TObject, kObjectWrap)
PYHOST_CHAIN_FUNCTIONS(TInterfacedObject, kInterfacedObjectWrap)

PYHOST_DECLARE_WRAPPER_MODULE(TModule_System)

namespace Python_System {
/// The module's class records in registration order.
std::span<const TWrapClass* const> ClassRecords() noexcept;
/// Once per process: creates the "_System" module component owned by
/// `owner` and attached to `engine`; later calls change nothing.
void Init(vcl::TComponent* owner, TPythonEngine* engine);
} // namespace Python_System

} // namespace pyhost
