/*
 * Puts one object into a Python module and lets scripts and the host share the variant stored in
 * it. Initialize builds the Python type from plain slot functions, then makes the object and
 * stores it in the module's dictionary. Script reads and writes arrive in those slots, which find
 * the owning component through the object's Component pointer and fire its events; GetValue and
 * SetValue go straight to the stored variant and fire none. The object can outlive the component,
 * so ReleaseVar clears Component before it gives up its reference, and the slots test that pointer
 * before they use the owner.
 */
#include "extension/PythonHostVar.h"

#include "engine/Boundary.h"
#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"
#include "extension/PythonType.h"

#include "vcl/TypInfo.h"

#include <cstddef>

namespace pyhost {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
// AsVar casts the interpreter's object pointer without an offset, so both pointers must hold the
// same address.
static_assert(offsetof(THostVarObject, ob_base) == 0, "the object header must come first");
#pragma GCC diagnostic pop

namespace {

THostVarObject* AsVar(py::PPyObject obj) noexcept {
    return reinterpret_cast<THostVarObject*>(obj);
}

// Value, value and VALUE all match; any other key is unknown, even names Python objects normally
// have, such as __class__.
bool IsValueKey(const char* key) {
    return vcl::UpperCase(key) == "VALUE";
}

/// The stored value as a script reads it: `OnGetData` may change it first.
vcl::Variant ReadValue(THostVarObject* var) {
    TPythonHostVar* owner = var->Component;
    // Once the component has finalised there is no owner: no event fires and scripts read the
    // value last stored.
    if (owner && owner->OnGetData) owner->OnGetData(owner, var->Value);
    return var->Value;
}

void PyVar_dealloc(py::PPyObject obj) noexcept {
    // Read before the delete, since the object is gone afterwards. The object owns one reference
    // to its type, taken in CreateVar, and it is given back last.
    py::PPyTypeObject type = obj->ob_type;
    delete AsVar(obj);
    if (TPythonEngine* engine = PythonEngineOrNull()) // always set while instances exist
        engine->Py_DECREF(&type->ob_base);
}

py::PPyObject PyVar_getattr(py::PPyObject obj, char* key) noexcept {
    return RunAtBoundary([&]() -> py::PPyObject {
        if (!IsValueKey(key)) {
            SetUnknownAttributeError(key);
            return nullptr;
        }
        return GetPythonEngine().VariantAsPyObject(ReadValue(AsVar(obj)));
    });
}

int PyVar_setattrfunc(py::PPyObject obj, char* key, py::PPyObject value) noexcept {
    return RunAtBoundary([&]() -> int {
        auto& api = GetPythonEngine();
        if (!IsValueKey(key)) {
            SetUnknownAttributeError(key);
            return -1;
        }
        if (!value) { // del v.value: there is always a value to read
            api.PyErr_SetString(*api.PyExc_AttributeError,
                                vcl::Format("Cannot delete attribute \"%s\"", {key}).c_str());
            return -1;
        }
        THostVarObject* var = AsVar(obj);
        var->Value = api.PyObjectAsVariant(value);
        TPythonHostVar* owner = var->Component;
        // A variable cut loose from its component still takes the new value; there is just no one
        // to notify.
        if (!owner) return 0;
        // A handler may free the component (or drop the last other
        // reference to the variable): keep both checked across the calls.
        api.Py_INCREF(obj);
        // The destructor gives the extra reference back on every way out, a throwing handler
        // included.
        struct Hold {
            TPythonEngine& Engine;
            py::PPyObject Obj;
            ~Hold() { Engine.Py_DECREF(Obj); }
        } hold{api, obj};
        vcl::TObjectGuard alive(owner);
        if (owner->OnSetData) owner->OnSetData(owner, var->Value);
        // OnSetData may have freed or finalised the component. The guard is asked first because
        // owner must not be touched once it is freed; a null Component means it has finalised, and
        // then OnChange is skipped.
        if (alive.Alive() && var->Component && owner->OnChange) owner->OnChange(owner);
        return 0;
    });
}

// Fills both tp_repr and tp_str, so printing the variable fires OnGetData just as reading the
// attribute does. An empty or null variant shows as None.
py::PPyObject PyVar_repr(py::PPyObject obj) noexcept {
    return RunAtBoundary([&]() -> py::PPyObject {
        auto& api = GetPythonEngine();
        vcl::Variant value = ReadValue(AsVar(obj));
        if (value.IsEmpty() || value.IsNull()) return api.PyObject_Repr(api.Py_None());
        return api.MakePyString(vcl::Format("%s", {value}));
    });
}

/// Scripts cannot make host variables; only the component does.
py::PPyObject PyVar_new(py::PPyTypeObject, py::PPyObject, py::PPyObject) noexcept {
    // Without a tp_new of its own the type would inherit the one of object. Such an instance would
    // not come from C++ new, so its variant would be unconstructed and the delete in PyVar_dealloc
    // would not fit it.
    return RunAtBoundary([]() -> py::PPyObject {
        auto& api = GetPythonEngine();
        api.PyErr_SetString(*api.PyExc_TypeError, "cannot create 'PythonHostVar' instances");
        return nullptr;
    });
}

} // namespace

namespace {

const vcl::TPropInfo kHostVarProps[] = {
    vcl::Prop<&TPythonHostVar::Module, &TPythonHostVar::SetModule>("Module", vcl::tkLString,
                                                                   "string"),
    vcl::Prop<&TPythonHostVar::VarName, &TPythonHostVar::SetVarName>("VarName", vcl::tkLString,
                                                                     "string"),
    vcl::Prop<&TPythonHostVar::OnGetData, &TPythonHostVar::OnGetData>("OnGetData", vcl::tkMethod,
                                                                      "TGetDataEvent"),
    vcl::Prop<&TPythonHostVar::OnSetData, &TPythonHostVar::OnSetData>("OnSetData", vcl::tkMethod,
                                                                      "TSetDataEvent"),
    vcl::Prop<&TPythonHostVar::OnChange, &TPythonHostVar::OnChange>("OnChange", vcl::tkMethod,
                                                                    "TNotifyEvent"),
};
} // namespace

VCL_DEFINE_CLASS(TPythonHostVar, TEngineClient, "PythonEngine", kHostVarProps, true,
                 &vcl::ComponentCreator<TPythonHostVar>)

TPythonHostVar::TPythonHostVar(vcl::TComponent* owner) : TEngineClient(owner) {
    // Without an owner there are no siblings to clash with, and the name stays at its default,
    // varname.
    if (!Owner()) return;
    // The first "varnameN" no sibling in the same module uses.
    int n = 1;
    // With siblings varname1 and varname3 in the same module, n stops at 2 and the name becomes
    // varname2.
    while (NameTaken("varname" + std::to_string(n)))
        ++n;
    varName_ = "varname" + std::to_string(n);
}

bool TPythonHostVar::NameTaken(const std::string& name) const {
    vcl::TComponent* owner = Owner();
    if (!owner) return false;
    for (int i = 0; i < owner->ComponentCount(); ++i) {
        auto* other = dynamic_cast<const TPythonHostVar*>(owner->Components(i));
        // Names compare by exact case, as Python's do, and the same name in another module is no
        // clash.
        if (other && other != this && other->varName_ == name && other->module_ == module_)
            return true;
    }
    return false;
}

TPythonHostVar::~TPythonHostVar() {
    // Our Finalize must run while this part still exists; a failing
    // OnFinalization must not abort the destruction.
    try {
        SetEngine(nullptr);
    } catch (...) {
    }
}

void TPythonHostVar::SetVarName(const std::string& value) {
    if (value == varName_) return;
    if (!value.empty() && NameTaken(value))
        throw vcl::Exception(
            vcl::Format("A variable \"%s\" already exists in the module \"%s\"", {value, module_}));
    varName_ = value;
}

void TPythonHostVar::Initialize() {
    // Goes first so that an OnInitialization handler can still set Module and VarName before
    // CreateVar reads them.
    TEngineClient::Initialize();
    if (IsDesigning()) return;
    CreateVarType();
    CreateVar();
}

void TPythonHostVar::Finalize() {
    // A failing OnFinalization still releases the variable and its type.
    struct TRelease {
        TPythonHostVar& Var;
        // Runs after the inherited Finalize has returned or thrown. An object that scripts still
        // hold keeps its type alive through its own reference to it.
        ~TRelease() {
            Var.ReleaseVar();
            if (Var.varType_) Var.varType_->ReleaseType();
        }
    } release{*this};
    TEngineClient::Finalize();
}

void TPythonHostVar::ReleaseVar() noexcept {
    if (!varObject_) return;
    THostVarObject* var = varObject_;
    // Both links are cut before the reference is dropped: Py_DECREF may free the object, and if
    // the module still holds it, its slots must find no component.
    varObject_ = nullptr;
    var->Component = nullptr;
    // Asked of the process's engine: a client leaving its engine is already
    // detached from it when it finalises.
    TPythonEngine* engine = PythonEngineOrNull();
    if (engine && engine->Initialized()) engine->Py_DECREF(&var->ob_base);
}

void TPythonHostVar::CreateVarType() {
    if (!Engine()) return;
    // The type component is made once. BuildType below returns at once while a type object exists
    // and builds a new one after Finalize has released it.
    if (!varType_) {
        varType_ = new TPythonType(this);
        varType_->SetTypeName("PythonHostVar");
        varType_->SetEngine(Engine());
    }
    const py::PyType_Slot slots[] = {
        {py::slot::tp_dealloc, reinterpret_cast<void*>(&PyVar_dealloc)},
        {py::slot::tp_getattr, reinterpret_cast<void*>(&PyVar_getattr)},
        {py::slot::tp_setattr, reinterpret_cast<void*>(&PyVar_setattrfunc)},
        {py::slot::tp_repr, reinterpret_cast<void*>(&PyVar_repr)},
        {py::slot::tp_str, reinterpret_cast<void*>(&PyVar_repr)},
        {py::slot::tp_new, reinterpret_cast<void*>(&PyVar_new)},
    };
    // The whole struct counts as the basic size. Nothing is subtracted, as TPythonType::Initialize
    // does for the vtable pointer, because here the header comes first.
    varType_->BuildType(slots, static_cast<int>(sizeof(THostVarObject)));
}

void TPythonHostVar::CreateVar() {
    if (!Engine()) return;
    if (!varType_ || !varType_->GetTypePtr()) CreateVarType();
    auto& api = *Engine();
    ReleaseVar(); // a second Initialize replaces the variable
    // The count of 1 belongs to varObject_. Storing the object in the dictionary makes it 2, and
    // ReleaseVar brings it back to 1, so the object lives on until the module drops the name.
    auto* var = new THostVarObject{{1, varType_->GetTypePtr()}, vcl::Variant(), this};
    api.Py_INCREF(&var->ob_base.ob_type->ob_base);
    // Set before the steps that can fail, so a later ReleaseVar still finds the object after a
    // throw.
    varObject_ = var;
    // Returns the module already in sys.modules under this name, or adds an empty one without
    // importing anything. The reference is borrowed, so it is not released here.
    py::PPyObject module = api.PyImport_AddModule(module_.c_str());
    if (!module)
        throw EPythonError(vcl::Format("CreateVar: can't create module \"%s\"", {module_}));
    if (api.PyDict_SetItemString(api.PyModule_GetDict(module), varName_.c_str(), &var->ob_base) < 0)
        api.RaiseError();
}

void TPythonHostVar::CheckVar() const {
    if (!varObject_) throw vcl::Exception("No variable was created");
}

vcl::Variant TPythonHostVar::GetValue() const {
    CheckVar();
    return varObject_->Value;
}

void TPythonHostVar::SetValue(const vcl::Variant& value) {
    CheckVar();
    // Fires neither OnSetData nor OnChange, so a handler of either may call this without being
    // entered again.
    varObject_->Value = value;
}

std::string TPythonHostVar::GetValueAsString() const {
    return vcl::VarToStr(GetValue());
}

} // namespace pyhost
