#pragma once
// The standard wrappers component: placed beside the engine, it gives
// scripts the framework's classes.

#include "extension/EngineClient.h"

namespace pyhost {

/// The non-visual component that, once it receives an engine at run time,
/// creates the wrapper modules ("_System", "_Classes"), the association,
/// by-reference argument, point and rectangle types and the "_pyhost"
/// module that the script-side modules build on, all as clients of that
/// engine, and puts the script-side modules' folder on `sys.path`. Give it
/// the engine before the engine initialises. Each part is made once per
/// process, owned by this component's owner (the engine when it has none).
class TPythonVclStd : public TEngineClient {
    VCL_DECLARE_CLASS(TPythonVclStd)
public:
    /// A component without engine.
    explicit TPythonVclStd(vcl::TComponent* owner) : TEngineClient(owner) {}
    /// Registers with `value` (the inherited behaviour); at run time and for
    /// a non-null engine, then creates what scripts need (once per process).
    void SetEngine(TPythonEngine* value) override;
    /// Puts the component on the "Python" palette page.
    static void Register();
};

} // namespace pyhost
