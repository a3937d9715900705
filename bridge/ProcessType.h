#pragma once
// The type components of the bridge's own objects (associations, points,
// rectangles, by-reference boxes): one component per process, reached
// through a global that its `Init` sets.

#include "extension/PythonType.h"

namespace pyhost {

/// A type component whose instances are `Obj`, known from construction so
/// the type is built with the right size whenever the base builds it.
/// `Global` is the process-wide pointer to the component; destroying the
/// component clears it, so a later `Init` makes a new one instead of using a
/// dangling pointer.
template <class Obj, auto& Global> class TProcessType : public TPythonType {
public:
    /// A type component whose instances are `Obj`.
    explicit TProcessType(vcl::TComponent* owner) : TPythonType(owner) { SetPyObjectClass<Obj>(); }
    /// Clears `Global` when it names this component.
    ~TProcessType() override {
        if (Global == this) Global = nullptr;
    }
    /// The inherited initialisation, with `Obj` as the class.
    void Initialize() override {
        TPythonType::Initialize();
        SetPyObjectClass<Obj>();
    }
};

} // namespace pyhost
