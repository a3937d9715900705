#pragma once
// The by-reference argument box (Python type "VarArg"): one attribute,
// "Value", through which a script's event handler changes a host `var`
// parameter.

#include "bridge/ProcessType.h"
#include "extension/PythonType.h"

#include <string>

namespace pyhost {

class TPythonEngine;

/// A mutable box holding one Python value (None from creation on).
class TPyVarArg : public TPyObject {
public:
    /// A box holding None, made by `pythonType`.
    explicit TPyVarArg(TPythonType* pythonType);
    /// Releases the boxed value.
    ~TPyVarArg() override;
    /// The boxed value (borrowed); null once a script deleted "Value".
    py::PPyObject Value() const noexcept { return value_; }
    /// Releases the current value and holds `value` (null-safe both ways).
    void SetValue(py::PPyObject value) noexcept;
    /// "Value" (any letter case) with a new reference; None when deleted.
    py::PPyObject GetAttr(const char* key) override;
    /// "Value" (any letter case) takes the new value; deleting it empties the box.
    int SetAttr(const char* key, py::PPyObject value) override;
    /// "<PyVarArg: %s>" with the string conversion of the value; "<PyVarArg:
    /// ...>" inside its own representation; null with the value's own error
    /// when its str() fails.
    py::PPyObject Repr() override;
    /// "VarArg".
    std::string ClassName() const override { return "VarArg"; }

private:
    py::PPyObject value_ = nullptr;
};

class TPyVarArgType;
/// The box type of the process; null until `PyVarArg::Init` (and after its
/// owner freed it).
extern TPyVarArgType* gPyVarArgType;

/// The type component of the boxes.
class TPyVarArgType : public TProcessType<TPyVarArg, gPyVarArgType> {
    VCL_DECLARE_CLASS(TPyVarArgType)
public:
    using TProcessType::TProcessType;
};

/// A new box (one reference, the caller's) holding its own reference on
/// `value`; null when it cannot be made.
TPyVarArg* CreateVarArg(py::PPyObject value);
/// True when `obj` is a box (exact type); never an error.
bool PyVarArg_Check(py::PPyObject obj) noexcept;
/// The boxed value (borrowed) of a box, else `obj` itself. A box whose
/// value a script deleted gives None (borrowed), never null.
py::PPyObject ExtractValueOfVarArg(py::PPyObject obj) noexcept;

namespace PyVarArg {
/// Creates the box type ("VarArg") once, owned by `owner` and attached to
/// `engine`, in no module.
void Init(vcl::TComponent* owner, TPythonEngine* engine);
} // namespace PyVarArg

} // namespace pyhost
