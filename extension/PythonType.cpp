#include "extension/PythonType.h"

#include "engine/Boundary.h"
#include "engine/PythonEngine.h"
#include "extension/MethodCallback.h"
#include "extension/PythonModule.h"

#include "vcl/TypInfo.h"

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <mutex>
#include <set>
#include <tuple>

namespace pyhost {

// The object header must sit right after the vtable pointer: the interpreter
// sees a host object at its address plus one pointer width.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(TPyObject, ob_refcnt) == sizeof(void*),
              "the object header must follow the vtable pointer");
static_assert(offsetof(TPyObject, ob_type) ==
              offsetof(TPyObject, ob_refcnt) + offsetof(py::PyObject, ob_type));
static_assert(offsetof(TPyObject, PythonType) ==
              offsetof(TPyObject, ob_refcnt) + sizeof(py::PyObject));
#pragma GCC diagnostic pop

namespace {

/// A new reference to NotImplemented.
py::PPyObject NotImplemented() noexcept {
    auto& api = GetPythonEngine();
    api.Py_INCREF(api._Py_NotImplementedStruct);
    return api._Py_NotImplementedStruct;
}

/// tp_new of every host-implemented type. Instances must come from C++
/// `new` (the interpreter could not destroy what it allocated itself), so
/// scripts get a TypeError; they use the creation function instead.
py::PPyObject RefuseNew(py::PPyTypeObject type, py::PPyObject, py::PPyObject) noexcept {
    return RunAtBoundary([&]() -> py::PPyObject {
        auto& api = GetPythonEngine();
        std::string name = "?";
        if (py::PPyObject n = api.PyObject_GetAttrString(&type->ob_base, "__name__")) {
            if (const char* s = api.PyUnicode_AsUTF8(n)) name = s;
            api.Py_DECREF(n);
        }
        api.PyErr_Clear();
        api.PyErr_SetString(*api.PyExc_TypeError,
                            vcl::Format("cannot create '%s' instances", {name}).c_str());
        return nullptr;
    });
}

/// True when `obj` is an instance made by `self` (any of its builds).
bool MadeBy(const TPythonType* self, py::PPyObject obj) noexcept {
    if (obj->ob_type == self->GetTypePtr()) return true;
    // Any other host object of ours (an older build of the type) is known by
    // its deallocator; only heap types can be asked for slots on every version.
    auto& api = GetPythonEngine();
    if (!(api.PyType_GetFlags(obj->ob_type) & py::tpflags::HeapType)) return false;
    auto dealloc = reinterpret_cast<void*>(&TPythonType::Dealloc);
    return api.PyType_GetSlot(obj->ob_type, py::slot::tp_dealloc) == dealloc &&
           PythonToHost(obj)->PythonType == self;
}

/// Type names live as long as the process: interpreters before 3.12 keep
/// pointing at the name a type was built from.
const char* KeepTypeName(const std::string& name) {
    static std::mutex mutex;
    static std::set<std::string> names;
    std::lock_guard lock(mutex);
    return names.insert(name).first->c_str();
}

/// Sets TypeError for a subscript key the type's services cannot take.
void IndicesError(const TPythonType* self) {
    auto& api = GetPythonEngine();
    api.PyErr_SetString(
        *api.PyExc_TypeError,
        vcl::Format("%s indices must be integers or slices of step 1", {self->TypeName()}).c_str());
}

/// Negative indexes count from the end when the object knows its length,
/// as the interpreter's classic sequence protocol did.
bool AddLength(TPythonType* self, TPyObject* host, py::Py_ssize_t& i1, py::Py_ssize_t* i2) {
    if (!self->BuiltServices().Sequence.Contains(ssLength) || (i1 >= 0 && (!i2 || *i2 >= 0)))
        return true;
    py::Py_ssize_t length = host->SqLength();
    if (length < 0 && GetPythonEngine().PyErr_Occurred()) return false;
    if (i1 < 0) i1 += length;
    if (i2 && *i2 < 0) *i2 += length;
    return true;
}

} // namespace

void SetUnknownAttributeError(const char* key) {
    auto& api = GetPythonEngine();
    api.PyErr_SetString(*api.PyExc_AttributeError,
                        vcl::Format("Unknown attribute \"%s\"", {key}).c_str());
}

namespace detail {
void CheckHostLayout(const void* object, const TPyObject* asPyObject, const char* className) {
    if (static_cast<const void*>(asPyObject) != object)
        throw vcl::EInvalidCast(
            vcl::Format("%s must have TPyObject as its first base", {className}));
}
} // namespace detail

// ---- TPyObject -------------------------------------------------------------------

TPyObject::TPyObject(TPythonType* pythonType) noexcept : PythonType(pythonType) {}

TPyObject::TPyObject(TPythonType* pythonType, py::PPyObject args) noexcept : TPyObject(pythonType) {
    UnusedParams(args);
}

TPyObject::~TPyObject() = default;

std::string TPyObject::ClassName() const {
    // Demangling is slow: remember the last class asked for on this thread.
    thread_local const std::type_info* lastType = nullptr;
    thread_local std::string lastName;
    const std::type_info& type = typeid(*this);
    if (lastType == &type) return lastName;
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    std::string name = status == 0 && demangled ? demangled.get() : type.name();
    if (name.find('<') == std::string::npos) {
        auto colon = name.rfind("::");
        if (colon != std::string::npos) name.erase(0, colon + 2);
    }
    lastType = &type;
    lastName = name;
    return name;
}

py::PPyObject TPyObject::GetAttr(const char* key) {
    auto& api = GetPythonEngine();
    py::PPyObject self = GetSelf();
    if (PythonType && PythonType->MethodCount() > 0) {
        if (py::PPyObject method = api.Py_FindMethod(PythonType->MethodsData(), self, key))
            return method;
        api.PyErr_Clear();
    }
    // Python's own attributes of every object (__class__, __doc__, __dir__ …).
    py::PPyObject name = api.PyUnicode_FromString(key);
    if (!name) return nullptr;
    py::PPyObject result = api.PyObject_GenericGetAttr(self, name);
    api.Py_DECREF(name);
    if (result || !api.PyErr_ExceptionMatches(*api.PyExc_AttributeError)) return result;
    api.PyErr_Clear();
    SetUnknownAttributeError(key);
    return nullptr;
}

int TPyObject::SetAttr(const char* key, py::PPyObject value) {
    UnusedParams(value);
    SetUnknownAttributeError(key);
    return -1;
}

py::PPyObject TPyObject::Repr() {
    char address[2 * sizeof(void*) + 1];
    std::snprintf(address, sizeof address, "%" PRIXPTR, reinterpret_cast<std::uintptr_t>(this));
    return GetPythonEngine().MakePyString("<" + ClassName() + " at " + address + ">");
}

py::Py_hash_t TPyObject::Hash() {
    return static_cast<py::Py_hash_t>(reinterpret_cast<std::uintptr_t>(this));
}

py::PPyObject TPyObject::Str() {
    return Repr();
}

void TPyObject::RegisterMethods(TPythonType* pythonType) {
    UnusedParams(pythonType);
}

void TPyObject::Adjust(void* var) noexcept {
    auto slot = static_cast<void**>(var);
    *slot = PythonToHost(static_cast<py::PPyObject>(*slot));
}

TPythonModule* TPyObject::GetModule() const noexcept {
    return PythonType ? PythonType->Module() : nullptr;
}

// ---- TTypeServices ---------------------------------------------------------------

namespace {

// Member names of the four sets, by ordinal, for the published set properties.
#define PYHOST_SERVICE_NAME(Set, Member, ...) #Member,
constexpr const char* kBasicNames[] = {PYHOST_BASIC_SERVICES(PYHOST_SERVICE_NAME)};
constexpr const char* kNumberNames[] = {PYHOST_NUMBER_SERVICES(PYHOST_SERVICE_NAME)};
constexpr const char* kSequenceNames[] = {PYHOST_SEQUENCE_SERVICES(PYHOST_SERVICE_NAME)};
constexpr const char* kMappingNames[] = {PYHOST_MAPPING_SERVICES(PYHOST_SERVICE_NAME)};
#undef PYHOST_SERVICE_NAME

const vcl::TPropInfo kTypeServicesProps[] = {
    vcl::Prop<&TTypeServices::Basic, &TTypeServices::Basic>("Basic", vcl::tkSet, "TBasicServices")
        .WithNames(kBasicNames)
        .WithDefault(TTypeServices::DefaultBasic.Bits()),
    vcl::Prop<&TTypeServices::Number, &TTypeServices::Number>("Number", vcl::tkSet,
                                                              "TNumberServices")
        .WithNames(kNumberNames)
        .WithDefault(0),
    vcl::Prop<&TTypeServices::Sequence, &TTypeServices::Sequence>("Sequence", vcl::tkSet,
                                                                  "TSequenceServices")
        .WithNames(kSequenceNames)
        .WithDefault(0),
    vcl::Prop<&TTypeServices::Mapping, &TTypeServices::Mapping>("Mapping", vcl::tkSet,
                                                                "TMappingServices")
        .WithNames(kMappingNames)
        .WithDefault(0),
};

// Services is an object property over a reference member (and overloaded on
// const), so it needs the two accessors of a pointer property.
TTypeServices* GetServicesProp(const TPythonType* t) {
    return const_cast<TTypeServices*>(&t->Services());
}
void SetServicesProp(TPythonType* t, TTypeServices* value) {
    if (value) t->SetServices(*value);
}

const vcl::TPropInfo kPythonTypeProps[] = {
    vcl::Prop<&TPythonType::TypeName, &TPythonType::SetTypeName>("TypeName", vcl::tkLString,
                                                                 "string"),
    vcl::Prop<&TPythonType::Prefix, &TPythonType::SetPrefix>("Prefix", vcl::tkLString, "string"),
    vcl::Prop<&TPythonType::Module, &TPythonType::SetModule>("Module", vcl::tkClass,
                                                             "TPythonModule")
        .WithClass(TPythonModule::StaticClass()),
    vcl::Prop<&GetServicesProp, &SetServicesProp>("Services", vcl::tkClass, "TTypeServices")
        .WithClass(TTypeServices::StaticClass()),
};

} // namespace

VCL_DEFINE_CLASS(TTypeServices, vcl::TPersistent, "PythonEngine", kTypeServicesProps, true, nullptr)

void TTypeServices::CopySets(const TTypeServices& from, TTypeServices& to) noexcept {
    to.Basic = from.Basic;
    to.Number = from.Number;
    to.Sequence = from.Sequence;
    to.Mapping = from.Mapping;
}

void TTypeServices::AssignTo(vcl::TPersistent* dest) {
    if (auto* target = dynamic_cast<TTypeServices*>(dest)) return CopySets(*this, *target);
    vcl::TPersistent::AssignTo(dest);
}

// ---- TPythonType: slot forwarders -------------------------------------------------

#define PYHOST_DEFINE_REFLECTED(Op, Reflected, Params, Args)                                       \
    py::PPyObject TPyObject::Reflected Params {                                                    \
        UnusedParams Args;                                                                         \
        return NotImplemented();                                                                   \
    }
PYHOST_REFLECTED_NUMBER_SERVICES(PYHOST_DEFINE_REFLECTED)
#undef PYHOST_DEFINE_REFLECTED

namespace {

/// The reflected operation of a binary number operation.
template <auto Op> struct TReflected;
#define PYHOST_REFLECTED_TRAIT(Op, Reflected, Params, Args)                                        \
    template <> struct TReflected<&TPyObject::Op> {                                                \
        static constexpr auto Value = &TPyObject::Reflected;                                       \
    };
PYHOST_REFLECTED_NUMBER_SERVICES(PYHOST_REFLECTED_TRAIT)
#undef PYHOST_REFLECTED_TRAIT

/// The forwarder of a slot of form `Form` to the host operation `Op`: it
/// receives the type component (through its thunk), then the slot's
/// arguments, and runs the operation behind the boundary.
template <TForward Form, auto Op, class = decltype(Op)> struct TForwarder;

template <TForward Form, auto Op, class R, class... A>
struct TForwarder<Form, Op, R (TPyObject::*)(A...)> {
    static R Call(TPythonType* self, py::PPyObject obj, A... args) noexcept {
        return RunAtBoundary([&]() -> R {
            if constexpr (Form == TForward::Binary || Form == TForward::Ternary) {
                // Python 3 calls the slot of either operand with both in
                // their places: the left one of ours does the operation, the
                // right one of ours its reflected form.
                if (MadeBy(self, obj)) return (PythonToHost(obj)->*Op)(args...);
                constexpr auto reflected = TReflected<Op>::Value;
                if constexpr (Form == TForward::Binary) {
                    auto [other] = std::tuple(args...);
                    if (MadeBy(self, other)) return (PythonToHost(other)->*reflected)(obj);
                } else {
                    auto [other, modulo] = std::tuple(args...);
                    if (MadeBy(self, other)) return (PythonToHost(other)->*reflected)(obj, modulo);
                }
                return NotImplemented();
            } else if constexpr (Form == TForward::Hash) {
                // -1 is the interpreter's error result, so a hash that
                // happens to be -1 without an error pending becomes -2 (as
                // Python does for __hash__).
                R hash = (PythonToHost(obj)->*Op)(args...);
                return hash == -1 && !GetPythonEngine().PyErr_Occurred() ? -2 : hash;
            } else {
                return (PythonToHost(obj)->*Op)(args...);
            }
        });
    }
};

/// tp_richcompare around `Compare`.
py::PPyObject ForwardRichCompare(TPythonType*, py::PPyObject obj, py::PPyObject other,
                                 int op) noexcept {
    return RunAtBoundary([&]() -> py::PPyObject {
        // The classic comparison only ever saw two objects of one type.
        if (other->ob_type != obj->ob_type) return NotImplemented();
        auto& api = GetPythonEngine();
        int c = PythonToHost(obj)->Compare(other);
        if (api.PyErr_Occurred()) return nullptr;
        bool result = false;
        switch (op) {
        case py::cmp::LT:
            result = c < 0;
            break;
        case py::cmp::LE:
            result = c <= 0;
            break;
        case py::cmp::EQ:
            result = c == 0;
            break;
        case py::cmp::NE:
            result = c != 0;
            break;
        case py::cmp::GT:
            result = c > 0;
            break;
        case py::cmp::GE:
            result = c >= 0;
            break;
        default:
            return NotImplemented();
        }
        return api.PyBool_FromLong(result);
    });
}

/// What a subscript key asks for, as the chosen services allow.
struct TSubscript {
    enum TKind { Failed, Slice, Key, Index, Refused } Kind = Refused;
    py::Py_ssize_t I1 = 0, I2 = 0; ///< the slice's bounds, or the index in I1
};

/// Classifies `key` for reading (`ssSlice`, `msSubscript`, `ssItem`) or
/// writing (`ssAssSlice`, `msAssSubscript`, `ssAssItem`): a step-1 slice
/// goes to the slice service, anything else to the key service when there
/// is one, then integers to the item service; negative indexes count from
/// the end. `Failed` leaves the Python error set; `Refused` sets none.
TSubscript ClassifySubscript(TPythonType* self, TPyObject* host, py::PPyObject key, bool assign) {
    auto& api = GetPythonEngine();
    const TTypeServices& s = self->BuiltServices();
    const bool isSlice = key->ob_type == api.PySlice_Type;
    TSubscript r;
    if (isSlice && s.Sequence.Contains(assign ? ssAssSlice : ssSlice)) {
        py::Py_ssize_t step;
        if (api.PySlice_Unpack(key, &r.I1, &r.I2, &step) < 0) return {TSubscript::Failed};
        if (step == 1) {
            r.Kind = AddLength(self, host, r.I1, &r.I2) ? TSubscript::Slice : TSubscript::Failed;
            return r;
        }
    }
    if (s.Mapping.Contains(assign ? msAssSubscript : msSubscript)) return {TSubscript::Key};
    if (!isSlice && s.Sequence.Contains(assign ? ssAssItem : ssItem)) {
        r.I1 = api.PyNumber_AsSsize_t(key, *api.PyExc_IndexError);
        if (r.I1 == -1 && api.PyErr_Occurred()) return {TSubscript::Failed};
        r.Kind = AddLength(self, host, r.I1, nullptr) ? TSubscript::Index : TSubscript::Failed;
        return r;
    }
    return r;
}

/// mp_subscript: step-1 slices to `SqSlice`, keys to `MpSubscript`,
/// indexes to `SqItem`, as the chosen services allow.
py::PPyObject ForwardSubscript(TPythonType* self, py::PPyObject obj, py::PPyObject key) noexcept {
    return RunAtBoundary([&]() -> py::PPyObject {
        TPyObject* host = PythonToHost(obj);
        TSubscript sub = ClassifySubscript(self, host, key, false);
        switch (sub.Kind) {
        case TSubscript::Slice:
            return host->SqSlice(sub.I1, sub.I2);
        case TSubscript::Key:
            return host->MpSubscript(key);
        case TSubscript::Index:
            return host->SqItem(sub.I1);
        case TSubscript::Refused:
            IndicesError(self);
            break;
        case TSubscript::Failed:
            break;
        }
        return nullptr;
    });
}

/// mp_ass_subscript: the same for `SqAssSlice`, `MpAssSubscript`, `SqAssItem`.
int ForwardAssSubscript(TPythonType* self, py::PPyObject obj, py::PPyObject key,
                        py::PPyObject value) noexcept {
    return RunAtBoundary([&]() -> int {
        TPyObject* host = PythonToHost(obj);
        TSubscript sub = ClassifySubscript(self, host, key, true);
        switch (sub.Kind) {
        case TSubscript::Slice:
            return host->SqAssSlice(sub.I1, sub.I2, value);
        case TSubscript::Key:
            return host->MpAssSubscript(key, value);
        case TSubscript::Index:
            return host->SqAssItem(sub.I1, value);
        case TSubscript::Refused:
            IndicesError(self);
            break;
        case TSubscript::Failed:
            break;
        }
        return -1;
    });
}

/// The code address of the forwarder a service row installs; null for a
/// service without a slot.
template <TForward Form, auto Op> void* ForwarderFor() noexcept {
    if constexpr (Form == TForward::None)
        return nullptr;
    else if constexpr (Form == TForward::Compare)
        return CodeAddress(&ForwardRichCompare);
    else if constexpr (Form == TForward::Subscript)
        return CodeAddress(&ForwardSubscript);
    else if constexpr (Form == TForward::AssSubscript)
        return CodeAddress(&ForwardAssSubscript);
    else
        return CodeAddress(&TForwarder<Form, Op>::Call);
}

} // namespace

// ---- TPythonType ---------------------------------------------------------------------

VCL_DEFINE_CLASS(TPythonType, TMethodsContainer, "PythonEngine", kPythonTypeProps, true,
                 &vcl::ComponentCreator<TPythonType>)

TPythonType::TPythonType(vcl::TComponent* owner) : TMethodsContainer(owner) {}

TPythonType::~TPythonType() {
    // Finalises (and so releases the type) while our Finalize still exists;
    // a failing OnFinalization must not abort the destruction.
    try {
        SetEngine(nullptr);
    } catch (...) {
    }
    if (module_) module_->RemoveClient(this);
    Orphan();
}

namespace {
// What the slots of a type whose component is gone do: their object is the
// type's name (kept for the process), the slot's own arguments are ignored.
void TypeGone(const char* typeName) noexcept {
    TPythonEngine* engine = PythonEngineOrNull();
    if (!engine || !engine->Initialized()) return;
    try {
        engine->PyErr_SetString(
            *engine->PyExc_RuntimeError,
            vcl::Format("The host type \"%s\" no longer exists", {typeName}).c_str());
    } catch (...) {
        engine->PyErr_NoMemory();
    }
}
py::PPyObject TypeGoneObject(const char* typeName) noexcept {
    TypeGone(typeName);
    return nullptr;
}
std::intptr_t TypeGoneInteger(const char* typeName) noexcept {
    TypeGone(typeName);
    return -1;
}
} // namespace

void TPythonType::Orphan() noexcept {
    TPythonEngine* engine = PythonEngineOrNull();
    if (!engine || !engine->Initialized()) return;
    // Instances the interpreter still holds keep their type object (it is
    // the interpreter's), but nothing of theirs may reach this component.
    for (TPyObject* instance : instances_)
        instance->PythonType = nullptr;
    instances_.clear();
    void* name;
    try {
        name = const_cast<char*>(KeepTypeName(PythonName()));
    } catch (...) {
        name = const_cast<char*>("?");
    }
    for (const TSlotThunk& t : thunks_)
        RedirectCallBack(t.Thunk, name,
                         t.ReturnsObject ? CodeAddress(&TypeGoneObject)
                                         : CodeAddress(&TypeGoneInteger));
    for (void* thunk : createThunks_)
        RedirectCallBack(thunk, name, CodeAddress(&TypeGoneObject));
}

void TPythonType::Dealloc(py::PPyObject obj) noexcept {
    py::PPyTypeObject type = obj->ob_type;
    TPyObject* host = PythonToHost(obj);
    if (host->PythonType) host->PythonType->instances_.erase(host);
    delete host;
    if (TPythonEngine* engine = PythonEngineOrNull()) // always set while instances exist
        engine->Py_DECREF(&type->ob_base);
}

void TPythonType::SetTypeName(const std::string& value) {
    if (!value.empty() && value != typeName_) typeName_ = value;
}

void TPythonType::SetModule(TPythonModule* value) {
    if (value == module_) return;
    if (module_) {
        module_->RemoveClient(this);
        module_->RemoveFreeNotification(this);
    }
    module_ = value;
    if (!module_) return;
    module_->FreeNotification(this);
    createFuncName_ = prefix_ + typeName_;
    createThunks_.reserve(createThunks_.size() + 1);
    py::PyMethodDef* def =
        module_->AddHostMethod(createFuncName_, HostMethod<&TPythonType::CreateMethod>(this), "");
    createThunks_.push_back(reinterpret_cast<void*>(def->ml_meth));
    // A module already made took its functions from the table then: add the
    // new one to the live module too, so "published at once" holds.
    if (py::PPyObject module = module_->Module()) {
        auto& api = GetPythonEngine();
        py::PPyObject function = api.PyCFunction_NewEx(def, module, nullptr);
        int stored = function ? api.PyDict_SetItemString(api.PyModule_GetDict(module), def->ml_name,
                                                         function)
                              : -1;
        api.Py_XDECREF(function);
        if (stored < 0) api.RaiseError();
    }
}

void TPythonType::SetPyObjectClass(TPyObjectClass value) {
    if (value == pyObjectClass_) return;
    pyObjectClass_ = value;
    if (pyObjectClass_) pyObjectClass_->RegisterMethods(this);
}

void TPythonType::SetServices(const TTypeServices& value) {
    TTypeServices::CopySets(value, services_);
}

void TPythonType::Initialize() {
    CheckEngine();
    if (!type_) {
        InitServices();
        std::size_t size = pyObjectClass_ ? pyObjectClass_->InstanceSize : sizeof(TPyObject);
        BuildType(slots_, static_cast<int>(size - sizeof(void*)));
    }
    if (module_) {
        if (module_->Initialized())
            AddTypeVar();
        else
            module_->AddClient(this);
    }
    TMethodsContainer::Initialize();
}

void TPythonType::Finalize() {
    // A module made later must not publish a type that no longer has its object.
    if (module_) module_->RemoveClient(this);
    // A failing OnFinalization still releases the type object.
    try {
        TMethodsContainer::Finalize();
    } catch (...) {
        ReleaseType();
        throw;
    }
    ReleaseType();
}

void TPythonType::ReleaseType() noexcept {
    if (!type_) return;
    py::PPyTypeObject type = type_;
    type_ = nullptr;
    // Asked of the process's engine: the type object is its interpreter's
    // whatever engine the component is attached to at this point.
    TPythonEngine* engine = PythonEngineOrNull();
    if (engine && engine->Initialized()) engine->Py_DECREF(&type->ob_base);
}

void TPythonType::InitServices() {
    TTypeServices::CopySets(services_, built_);

    struct Row {
        int Set;
        unsigned Member;
        int Slot;
        void* Forwarder;
        int ArgCount;
        bool ReturnsObject;
    };
    enum { Basic, Number, Sequence, Mapping };
#define PYHOST_SERVICE_ROW(Set, Member, Op, Ret, Params, Args, Default, Slot, Forward, N)          \
    Row{Set,                                                                                       \
        Member,                                                                                    \
        service_slot::Slot,                                                                        \
        ForwarderFor<TForward::Forward, &TPyObject::Op>(),                                         \
        N,                                                                                         \
        std::is_pointer_v<Ret> || service_slot::Slot == py::slot::tp_richcompare},
    static const Row rows[] = {PYHOST_TYPE_SERVICES(PYHOST_SERVICE_ROW)};
#undef PYHOST_SERVICE_ROW

    const std::uint32_t chosen[] = {built_.Basic.Bits(), built_.Number.Bits(),
                                    built_.Sequence.Bits(), built_.Mapping.Bits()};
    slots_.clear();
    slots_.push_back({py::slot::tp_dealloc, reinterpret_cast<void*>(&TPythonType::Dealloc)});
    slots_.push_back({py::slot::tp_new, reinterpret_cast<void*>(&RefuseNew)});
    for (const Row& row : rows) {
        if (row.Slot == service_slot::None || !(chosen[row.Set] & (1u << row.Member))) continue;
        // Two services may share a slot (nsInt and nsLong, the subscript
        // adapters): the first one chosen fills it.
        bool taken = false;
        for (const auto& s : slots_)
            taken = taken || s.slot == row.Slot;
        if (taken) continue;
        thunks_.reserve(thunks_.size() + 1);
        void* thunk =
            GetCallBack(static_cast<void*>(this), row.Forwarder, row.ArgCount, TCallType::cdecl);
        thunks_.push_back({thunk, row.ReturnsObject});
        slots_.push_back({row.Slot, thunk});
    }
}

void TPythonType::BuildType(std::span<const py::PyType_Slot> slots, int basicSize) {
    if (type_) return;
    CheckEngine();
    auto& api = *Engine();
    std::vector<py::PyType_Slot> all(slots.begin(), slots.end());
    all.push_back({0, nullptr});
    // Named "module.Type", so the type's __module__ is its module; a type in
    // no module says "builtins", as the interpreter's own types do, instead
    // of having no __module__ at all.
    const bool inModule = module_ && !module_->ModuleName().empty();
    const std::string name = inModule ? module_->ModuleName() + "." + PythonName() : PythonName();
    py::PPyObject type = api.MakeHeapType(KeepTypeName(name), basicSize, 0, all.data());
    if (!type) api.RaiseError();
    if (!inModule) {
        py::PPyObject builtins = api.PyUnicode_FromString("builtins");
        const int stored = builtins ? api.PyObject_SetAttrString(type, "__module__", builtins) : -1;
        api.Py_XDECREF(builtins);
        if (stored < 0) {
            api.Py_DECREF(type);
            api.RaiseError();
        }
    }
    type_ = reinterpret_cast<py::PPyTypeObject>(type);
}

void TPythonType::AddTypeVar() {
    CheckEngine();
    CheckBuilt();
    auto& api = *Engine();
    if (!module_ || !module_->Module()) return;
    py::PPyObject dict = api.PyModule_GetDict(module_->Module());
    if (!dict || api.PyDict_SetItemString(dict, typeName_.c_str(), &type_->ob_base) < 0)
        api.RaiseError();
}

void TPythonType::CheckBuilt() const {
    if (!type_) throw vcl::Exception(vcl::Format("Type \"%s\" is not initialized", {typeName_}));
}

void TPythonType::CheckCreatable() const {
    CheckBuilt();
    if (!pyObjectClass_)
        throw vcl::Exception(vcl::Format("Type \"%s\" has no PyObjectClass", {typeName_}));
}

const std::string& TPythonType::PythonName() const noexcept {
    return typeName_.empty() ? Name() : typeName_;
}

py::PPyObject TPythonType::Finish(TPyObject* object) {
    auto& api = GetPythonEngine();
    object->ob_type = type_;
    api.Py_INCREF(&type_->ob_base);
    py::PPyObject result = object->GetSelf();
    try {
        if (object->PythonType == this) instances_.insert(object);
    } catch (...) {
        api.Py_DECREF(result);
        throw;
    }
    if (api.PyErr_Occurred()) {
        api.Py_DECREF(result);
        return nullptr;
    }
    return result;
}

py::PPyObject TPythonType::CreateInstance() {
    CheckCreatable();
    return Finish(pyObjectClass_->Create(this));
}

py::PPyObject TPythonType::CreateInstanceWith(py::PPyObject args) {
    CheckCreatable();
    return Finish(pyObjectClass_->CreateWith(this, args));
}

py::PPyObject TPythonType::CreateMethod(py::PPyObject self, py::PPyObject args) {
    UnusedParams(self);
    return CreateInstanceWith(args);
}

void TPythonType::Notification(vcl::TComponent* component, vcl::TOperation operation) {
    TMethodsContainer::Notification(component, operation);
    if (operation == vcl::opRemove && component == module_) module_ = nullptr;
}

} // namespace pyhost
