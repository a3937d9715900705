#pragma once
// What the engine needs of the components attached to it (modules, types,
// host variables, …). The client base class itself lives in the extension
// layer, above the engine; the engine only knows this interface.

#include "engine/PythonTypes.h"

#include <string>

namespace pyhost {

/// A component registered with the engine, initialised and finalised by it.
class IEngineClient {
public:
    virtual ~IEngineClient() = default;

    /// Makes what the client publishes (called by the engine once the interpreter runs).
    virtual void Initialize() = 0;
    /// Undoes `Initialize` (called before the interpreter stops).
    virtual void Finalize() = 0;
    /// Forgets the engine without unregistering or finalising (engine teardown).
    virtual void ClearEngine() = 0;
    /// True between `Initialize` and `Finalize`.
    virtual bool Initialized() const = 0;

    /// The client's component name (what `MethodsByName` compares).
    virtual const std::string& ClientName() const = 0;
    /// Method containers: the first entry of their method table; others null.
    virtual py::PyMethodDef* ClientMethods() noexcept { return nullptr; }
    /// Type components: their `TypeName`; others null.
    virtual const std::string* ClientTypeName() const noexcept { return nullptr; }
    /// Type components: their type object, null until built.
    virtual py::PPyTypeObject ClientTypeObject() const noexcept { return nullptr; }
    /// Module components: their `ModuleName`; others null.
    virtual const std::string* ClientModuleName() const noexcept { return nullptr; }
    /// Module components: their module object (borrowed), null until made.
    virtual py::PPyObject ClientModuleObject() const noexcept { return nullptr; }
};

} // namespace pyhost
