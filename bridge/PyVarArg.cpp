/*
 * Holds one Python value in a mutable box that scripts and host code share through the same
 * pointer. Every change of that pointer, from construction to destruction, goes through SetValue,
 * which keeps the reference counts right. Null marks a deleted value and is turned into None
 * wherever it is read for a script or unwrapped. Init must run before boxes can be made or
 * recognised.
 */
#include "bridge/PyVarArg.h"

#include "bridge/internal/BridgeState.h"
#include "bridge/internal/BridgeSupport.h"
#include "vcl/Classes.h"

namespace pyhost {

using bridge_detail::TBridgeState;
using py::PPyObject;

TPyVarArgType* gPyVarArgType = nullptr;

TPyVarArg::TPyVarArg(TPythonType* pythonType) : TPyObject(pythonType) {
    // Without an engine the box stays null, which the readers below already treat as None.
    if (TPythonEngine* e = PythonEngineOrNull()) SetValue(e->Py_None());
}

TPyVarArg::~TPyVarArg() {
    SetValue(nullptr);
}

// Storing the value already held is harmless: a count of 1 goes to 2, then back to 1.
void TPyVarArg::SetValue(PPyObject value) noexcept {
    // Take the new reference first: value may be held only through the old.
    TPythonEngine::Py_XINCREF(value);
    PPyObject old = value_;
    value_ = value;
    // Released last, because dropping the final reference can run Python code that reads this box,
    // which by now shows the new value. Once the interpreter has stopped, the old pointer is just
    // forgotten.
    if (old && bridge_detail::PythonRunning()) PythonEngineOrNull()->Py_DECREF(old);
}

PPyObject TPyVarArg::GetAttr(const char* key) {
    TPythonEngine& e = GetPythonEngine();
    if (vcl::SameText(key, "Value")) {
        PPyObject v = value_ ? value_ : e.Py_None();
        e.Py_INCREF(v);
        return v;
    }
    SetUnknownAttributeError(key);
    return nullptr;
}

int TPyVarArg::SetAttr(const char* key, PPyObject value) {
    if (vcl::SameText(key, "Value")) {
        // On deletion the interpreter passes null here, which empties the box and still counts as
        // success.
        SetValue(value);
        return 0;
    }
    SetUnknownAttributeError(key);
    return -1;
}

PPyObject TPyVarArg::Repr() {
    TPythonEngine& e = GetPythonEngine();
    TBridgeState* state = TBridgeState::Get();
    if (!state) {
        bridge_detail::SetError(e.PyExc_RuntimeError, "the interpreter does not run");
        return nullptr;
    }
    // A box that holds itself, directly or through a container, is shown
    // once, as the interpreter's own containers do.
    bridge_detail::TReprScope scope(*state, GetSelf());
    if (scope.Failed()) return nullptr;
    if (scope.Recursive()) return e.MakePyString("<PyVarArg: ...>");
    bridge_detail::TPyRef str(e.PyObject_Str(value_ ? value_ : e.Py_None()));
    if (!str) return nullptr; // the value's own error
    return e.MakePyString(vcl::Format("<PyVarArg: %s>", {e.PyObjectAsString(str.get())}));
}

VCL_DEFINE_CLASS(TPyVarArgType, TPythonType, "PyVarArg", {}, true, nullptr)

TPyVarArg* CreateVarArg(PPyObject value) {
    TPyVarArg* box = bridge_detail::CreateOfType<TPyVarArg>(gPyVarArgType);
    if (box) box->SetValue(value);
    return box;
}

bool PyVarArg_Check(PPyObject obj) noexcept {
    return bridge_detail::IsOfType(obj, gPyVarArgType);
}

PPyObject ExtractValueOfVarArg(PPyObject obj) noexcept {
    if (!PyVarArg_Check(obj)) return obj;
    // The exact type check above makes this cast valid. The result is borrowed, so a caller
    // keeping it past the next SetValue needs its own reference.
    PPyObject v = static_cast<TPyVarArg*>(PythonToHost(obj))->Value();
    return v ? v : GetPythonEngine().Py_None();
}

void PyVarArg::Init(vcl::TComponent* owner, TPythonEngine* engine) {
    bridge_detail::InitTypeOnce(gPyVarArgType, owner, engine, "VarArg");
}

} // namespace pyhost
