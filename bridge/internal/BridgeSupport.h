#pragma once
// Internal helpers of the bridge units: owned references, error texts and
// the type components' creation. Not part of the public interface (not
// installed).

#include "engine/PyRef.h"
#include "engine/PythonEngine.h"
#include "extension/PythonType.h"

#include <string>
#include <utility>

namespace pyhost::bridge_detail {

/// True while the interpreter can be called: an engine exists and its
/// interpreter runs. Host objects may die after the engine is gone; their
/// links are then cut without touching Python.
bool PythonRunning() noexcept;

/// One owned (new) reference, released at the end of its scope.
using TPyRef = pyhost::TPyRef;

/// Sets the interpreter's error indicator to `exc` with `text`.
void SetError(py::PPyObject* exc, const std::string& text);

/// True when `obj` is an object of exactly the type that `type` built;
/// never an error.
inline bool IsOfType(py::PPyObject obj, const TPythonType* type) noexcept {
    return obj && type && type->GetTypePtr() && obj->ob_type == type->GetTypePtr();
}

/// A new object of `type`, seen as its host class T (its one reference is
/// the caller's); null when the type is not built or the interpreter
/// refuses.
template <class T> T* CreateOfType(TPythonType* type) {
    if (!type || !type->GetTypePtr()) return nullptr;
    py::PPyObject obj = type->CreateInstance();
    return obj ? static_cast<T*>(PythonToHost(obj)) : nullptr;
}

/// Creates the type component once (nothing while `global` names one):
/// owned by `owner`, attached to `engine`, named `name`, in no module, so
/// that scripts receive such objects only from host code.
template <class TType>
void InitTypeOnce(TType*& global, vcl::TComponent* owner, TPythonEngine* engine, const char* name) {
    if (global) return;
    global = new TType(owner);
    global->SetEngine(engine);
    global->SetTypeName(name);
}

} // namespace pyhost::bridge_detail
