#pragma once
// Host variables: one object in a Python module whose attribute `value`
// (any letter case) holds a host variant that scripts and the host share.

#include "engine/PythonTypes.h"
#include "extension/EngineClient.h"
#include "vcl/Variants.h"

#include <string>

namespace pyhost {

class TPythonType;

/// Fired when a script reads the value; `data` is the stored value itself,
/// so a handler that assigns it changes what the script (and the host) reads.
using TGetDataEvent = vcl::TEvent<void(vcl::TObject* sender, vcl::Variant& data)>;
/// Fired when a script has written the value.
using TSetDataEvent = vcl::TEvent<void(vcl::TObject* sender, const vcl::Variant& data)>;

/// The Python object behind a host variable (type "PythonHostVar").
struct THostVarObject {
    py::PyObject ob_base;            ///< reference count and type
    vcl::Variant Value;              ///< the stored value; empty at creation
    class TPythonHostVar* Component; ///< the owner; null once it has finalised
};

/// An engine client that publishes one variable in a module: an object of
/// type "PythonHostVar" stored under `VarName` in module `Module`.
class TPythonHostVar : public TEngineClient {
    VCL_DECLARE_CLASS(TPythonHostVar)
public:
    /// `Module` "__main__", `VarName` the first free "varnameN" among the
    /// owner's host variables.
    explicit TPythonHostVar(vcl::TComponent* owner);
    /// Finalises (when initialised) and detaches from the engine.
    ~TPythonHostVar() override;

    /// The module that receives the variable.
    const std::string& Module() const noexcept { return module_; }
    /// Sets the module (takes effect at the next `Initialize`).
    void SetModule(const std::string& value) { module_ = value; }
    /// The variable's name in the module.
    const std::string& VarName() const noexcept { return varName_; }
    /// Renames; a sibling host variable of that name in the same module
    /// raises "A variable \"%s\" already exists in the module \"%s\"".
    /// Does not rename a variable already created.
    void SetVarName(const std::string& value);

    /// Fired when a script reads the value (before it is read).
    TGetDataEvent OnGetData;
    /// Fired when a script has written the value.
    TSetDataEvent OnSetData;
    /// Fired after `OnSetData` when a script has written the value.
    vcl::TNotifyEvent OnChange;

    /// A copy of the stored value (no event); "No variable was created"
    /// before `Initialize` or after `Finalize`.
    vcl::Variant GetValue() const;
    /// Stores a copy of `value` (no event); same failure as `GetValue`.
    void SetValue(const vcl::Variant& value);
    /// `GetValue` as text.
    std::string GetValueAsString() const;

    /// Makes (once) the type component and builds the "PythonHostVar" type
    /// from its four plain functions. Nothing without an engine.
    void CreateVarType();
    /// Makes the variable object and stores it in the module; nothing
    /// without an engine. A missing module that cannot be made raises
    /// EPythonError "CreateVar: can't create module \"%s\"".
    void CreateVar();
    /// Fires `OnInitialization`, then (outside design mode) makes the type
    /// and the variable.
    void Initialize() override;
    /// Fires `OnFinalization`, then cuts the variable object loose: it lives
    /// on in the module without events.
    void Finalize() override;

    /// The type component; null before `CreateVarType`.
    TPythonType* VarType() const noexcept { return varType_; }
    /// The variable object (borrowed); null when none is created.
    THostVarObject* VarObject() const noexcept { return varObject_; }

private:
    void CheckVar() const;
    /// True when another host variable of the same owner and module is named `name`.
    bool NameTaken(const std::string& name) const;
    void ReleaseVar() noexcept;

    std::string module_ = "__main__";
    std::string varName_ = "varname";
    THostVarObject* varObject_ = nullptr;
    TPythonType* varType_ = nullptr;
};

} // namespace pyhost
