#pragma once
// Host-implemented Python types: `TPyObject`, the base of host objects that
// are Python objects at the same time, and `TPythonType`, the component that
// owns the interpreter's type object for one `TPyObject` subclass.
//
// One host object is one Python object. The object starts with the C++
// vtable pointer; the interpreter's object header (reference count, type)
// follows it directly, so the Python object is the host object's address
// plus one pointer width and converting between the two views is pointer
// arithmetic (`GetSelf`, `PythonToHost`). `TPyObject` must therefore be the
// first (or only) base of every subclass, and subclasses must not add a
// second polymorphic base in front of it.

#include "engine/PythonTypes.h"
#include "extension/MethodsContainer.h"
#include "extension/PythonModule.h"
#include "extension/TypeServices.h"

#include <cstddef>
#include <span>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <unordered_set>
#include <vector>

namespace pyhost {

class TPythonType;
class TPythonModule;

/// Marks parameters of a default operation as deliberately unused.
template <class... T> constexpr void UnusedParams(const T&...) noexcept {}

/// Base of every host-implemented Python object. Instances are made by a
/// `TPythonType` (`CreateInstance`, `CreateInstanceWith`) with one
/// reference, and destroyed by the interpreter when the last reference
/// goes; host code never deletes one while the interpreter may hold it.
///
/// The operations below are the services a type may offer (see
/// TypeServices.h). Each has a default; a subclass overrides those its type
/// offers. An operation reports failure as Python does: it sets the
/// interpreter's error indicator and returns null (or -1). It may also
/// throw a C++ exception: the forwarder that called it turns that into a
/// Python exception, so nothing crosses into the interpreter.
class TPyObject {
public:
    /// The constructor every type uses (`Create`): one reference, made by
    /// `pythonType`.
    explicit TPyObject(TPythonType* pythonType) noexcept;
    /// The constructor behind the creation function (`CreateWith`): `args`
    /// is the script's argument tuple; the base ignores it. A subclass that
    /// declares a constructor (TPythonType*, PPyObject) gets it called.
    TPyObject(TPythonType* pythonType, py::PPyObject args) noexcept;
    /// Subclasses release what they hold here.
    virtual ~TPyObject();
    TPyObject(const TPyObject&) = delete;
    TPyObject& operator=(const TPyObject&) = delete;

    /// The class name shown by the default `Repr`: the C++ class name
    /// without its namespace.
    virtual std::string ClassName() const;

#define PYHOST_OP_BODY_Null(Args)                                                                  \
    {                                                                                              \
        UnusedParams Args;                                                                         \
        return nullptr;                                                                            \
    }
#define PYHOST_OP_BODY_MinusOne(Args)                                                              \
    {                                                                                              \
        UnusedParams Args;                                                                         \
        return -1;                                                                                 \
    }
#define PYHOST_OP_BODY_Zero(Args)                                                                  \
    {                                                                                              \
        UnusedParams Args;                                                                         \
        return 0;                                                                                  \
    }
#define PYHOST_OP_BODY_Custom(Args) ;
#define PYHOST_DECLARE_OPERATION(Set, Member, Op, Ret, Params, Args, Default, ...)                 \
    virtual Ret Op Params PYHOST_OP_BODY_##Default(Args)

    /// The operations, one per service, in service order. Defaults that
    /// return null or -1 set no error indicator. Custom defaults:
    /// `GetAttr` looks the key up among the type's methods, then Python's
    /// generic attributes (`__class__`, `__doc__` …), and otherwise raises
    /// AttributeError "Unknown attribute \"%s\""; `SetAttr` raises that
    /// AttributeError; `Repr` gives "<ClassName at HEX>" (the host address
    /// in upper-case hexadecimal); `Str` is `Repr`; `Hash` is the host
    /// address. `Print`, `NbCoerce`, `NbOct` and `NbHex` are kept for
    /// compatibility only: Python 3 has no slot for them and never calls them.
    PYHOST_TYPE_SERVICES(PYHOST_DECLARE_OPERATION)

#define PYHOST_DECLARE_REFLECTED(Op, Reflected, Params, Args)                                      \
    virtual py::PPyObject Reflected Params;
    /// The reflected number operations: `NbRSubstract(other)` is `other - self`
    /// (the host object on the right), called through the service of the plain
    /// form (`nsSubstract`) when Python asks the right operand: the left one is
    /// of another type and did not handle the operation. Each default returns
    /// NotImplemented, so Python goes on as it would without it (usually a
    /// TypeError).
    PYHOST_REFLECTED_NUMBER_SERVICES(PYHOST_DECLARE_REFLECTED)
#undef PYHOST_DECLARE_REFLECTED

#undef PYHOST_DECLARE_OPERATION
#undef PYHOST_OP_BODY_Null
#undef PYHOST_OP_BODY_MinusOne
#undef PYHOST_OP_BODY_Zero
#undef PYHOST_OP_BODY_Custom

    /// Class method: adds the class's methods to `pythonType` (`AddMethod`).
    /// A subclass declares its own static `RegisterMethods`; the base
    /// registers nothing.
    static void RegisterMethods(TPythonType* pythonType);

    /// The Python object this host object is (borrowed: no count is added).
    py::PPyObject GetSelf() noexcept {
        return reinterpret_cast<py::PPyObject>(reinterpret_cast<char*>(this) + sizeof(void*));
    }
    /// Replaces the Python object pointer held in `*var` by the address of
    /// the host object it belongs to. No type test is made.
    static void Adjust(void* var) noexcept;
    /// The module of the object's type; null without a type or module.
    TPythonModule* GetModule() const noexcept;

    /// The interpreter's reference count (1 after construction).
    py::Py_ssize_t ob_refcnt = 1;
    /// The interpreter's type object; set by `CreateInstance`.
    py::PPyTypeObject ob_type = nullptr;
    /// The type component that made the object.
    TPythonType* PythonType = nullptr;
};

/// Sets AttributeError "Unknown attribute \"key\"", what host objects answer
/// for a name they do not know.
void SetUnknownAttributeError(const char* key);

/// The host object whose Python object is `obj` (no type test is made:
/// only pass objects of a host-implemented type).
inline TPyObject* PythonToHost(py::PPyObject obj) noexcept {
    return reinterpret_cast<TPyObject*>(reinterpret_cast<char*>(obj) - sizeof(void*));
}

/// A class reference to a `TPyObject` subclass: what the type component
/// needs to make instances without knowing the class.
struct TPyObjectClassInfo {
    const char* Name;                              ///< mangled C++ name, for messages
    std::size_t InstanceSize;                      ///< sizeof the class
    TPyObject* (*Create)(TPythonType* pythonType); ///< `new T(type)`
    TPyObject* (*CreateWith)(TPythonType* pythonType, py::PPyObject args); ///< `new T(type, args)`
    void (*RegisterMethods)(TPythonType* pythonType);                      ///< `T::RegisterMethods`
};
/// Class reference type of `TPythonType::PyObjectClass`.
using TPyObjectClass = const TPyObjectClassInfo*;

namespace detail {
/// Raises EInvalidCast when `T` does not start with its `TPyObject` part.
void CheckHostLayout(const void* object, const TPyObject* asPyObject, const char* className);
} // namespace detail

/// The class reference of `T`.
template <class T>
requires std::is_base_of_v<TPyObject, T> TPyObjectClass PyObjectClassOf()
noexcept {
    static const TPyObjectClassInfo info{
        typeid(T).name(),
        sizeof(T),
        [](TPythonType* type) -> TPyObject* {
            T* object = new T(type);
            detail::CheckHostLayout(object, object, typeid(T).name());
            return object;
        },
        [](TPythonType* type, py::PPyObject args) -> TPyObject* {
            T* object;
            if constexpr (std::is_constructible_v<T, TPythonType*, py::PPyObject>)
                object = new T(type, args);
            else
                object = new T(type);
            detail::CheckHostLayout(object, object, typeid(T).name());
            return object;
        },
        [](TPythonType* type) { T::RegisterMethods(type); },
    };
    return &info;
}

/// Slot numbers of the service table, with `None` for services Python 3
/// has no slot for.
namespace service_slot {
using namespace py::slot;
inline constexpr int None = 0; ///< no slot
} // namespace service_slot

/// The engine client that owns the interpreter's type object for one
/// `TPyObject` subclass (`PyObjectClass`), builds it from the chosen
/// `Services`, publishes it (and a creation function) in its `Module`, and
/// holds the methods instances offer as attributes.
class TPythonType : public TMethodsContainer, public TModuleTypeClient {
    VCL_DECLARE_CLASS(TPythonType)
public:
    /// A type with the default services and `Prefix` "Create".
    explicit TPythonType(vcl::TComponent* owner);
    /// Gives up the component's reference to its type object. While the
    /// interpreter runs, instances that live on lose their `PythonType` and
    /// every slot of theirs (and the creation function) refuses with
    /// RuntimeError from then on.
    ~TPythonType() override;

    /// The type's name in Python.
    const std::string& TypeName() const noexcept { return typeName_; }
    /// Renames the type (empty and unchanged values are ignored). Does not
    /// rename a creation function already published.
    void SetTypeName(const std::string& value);
    /// The module that publishes the type and its creation function.
    TPythonModule* Module() const noexcept { return module_; }
    /// Sets the module and, for a module, publishes there the creation
    /// function `Prefix` + `TypeName` (so set those first).
    void SetModule(TPythonModule* value);
    /// The class of the instances.
    TPyObjectClass PyObjectClass() const noexcept { return pyObjectClass_; }
    /// Sets the class of the instances and lets it register its methods.
    void SetPyObjectClass(TPyObjectClass value);
    /// `SetPyObjectClass(PyObjectClassOf<T>())`.
    template <class T> void SetPyObjectClass() { SetPyObjectClass(PyObjectClassOf<T>()); }
    /// Start of the creation function's name ("Create").
    const std::string& Prefix() const noexcept { return prefix_; }
    /// Sets the start of the creation function's name.
    void SetPrefix(const std::string& value) { prefix_ = value; }
    /// The creation function's name, fixed when `Module` was assigned.
    const std::string& CreateFuncName() const noexcept { return createFuncName_; }
    /// The chosen services (read when the type is built).
    TTypeServices& Services() noexcept { return services_; }
    /// The chosen services, read-only.
    const TTypeServices& Services() const noexcept { return services_; }
    /// Copies the four sets of `value`.
    void SetServices(const TTypeServices& value);

    /// Builds the type (unless built), publishes it in `Module` (now, or
    /// through the module's client list when the module is not yet
    /// initialised), then fires `OnInitialization`.
    void Initialize() override;
    /// Fires `OnFinalization` and gives the type object back: the
    /// interpreter keeps it while instances or the module refer to it.
    void Finalize() override;
    /// Makes the slot array of the chosen services: a cdecl thunk per slot
    /// to this component's forwarder, plus deallocation and the refusing
    /// `tp_new`.
    void InitServices();
    /// Builds the type object from `slots` (ending with a zero entry is not
    /// required) and instances of `basicSize` bytes; used by types whose
    /// slots are plain functions. Replaces nothing when the type is built.
    /// The type is named "module.TypeName" after the `Module` it has then
    /// (its `__module__`), or "builtins" is its `__module__` without one.
    void BuildType(std::span<const py::PyType_Slot> slots, int basicSize);
    /// Stores the type object in `Module`'s module under `TypeName`.
    void AddTypeVar() override;
    /// The type object; null until built.
    py::PPyTypeObject GetTypePtr() const noexcept { return type_; }
    /// A new instance of `PyObjectClass` (a new reference), or null when
    /// the interpreter's error indicator is set after construction.
    py::PPyObject CreateInstance();
    /// The same with the constructor that takes the script's arguments
    /// (`args` borrowed); a new reference, or null.
    py::PPyObject CreateInstanceWith(py::PPyObject args);
    /// The creation function scripts call: `CreateInstanceWith(args)` (a new
    /// reference, or null with the error set).
    py::PPyObject CreateMethod(py::PPyObject self, py::PPyObject args);

    /// The engine's view of a type client: its name.
    const std::string* ClientTypeName() const noexcept override { return &typeName_; }
    /// The engine's view of a type client: its type object (null until built).
    py::PPyTypeObject ClientTypeObject() const noexcept override { return type_; }

    /// The slot array the type was built from (without its end marker).
    const std::vector<py::PyType_Slot>& BuiltSlots() const noexcept { return slots_; }
    /// The services the type was built with (empty before `InitServices`).
    const TTypeServices& BuiltServices() const noexcept { return built_; }
    /// tp_dealloc of every host-implemented type: destroys the host object
    /// and gives back the reference each instance holds on its type.
    static void Dealloc(py::PPyObject obj) noexcept;
    /// Instances made by this component that are still alive.
    std::size_t InstanceCount() const noexcept { return instances_.size(); }

protected:
    /// Forgets the module when it goes away.
    void Notification(vcl::TComponent* component, vcl::TOperation operation) override;

public:
    /// Gives the type object back now (the interpreter keeps it while
    /// instances or a module refer to it); `GetTypePtr` is null after.
    void ReleaseType() noexcept;

private:
    /// Raises unless the type object is built.
    void CheckBuilt() const;
    /// Raises unless the type is built and has a `PyObjectClass` to make.
    void CheckCreatable() const;
    /// The name the type object is built with: `TypeName`, else the component's name.
    const std::string& PythonName() const noexcept;
    /// Gives a new host object its type object and records it among the instances.
    py::PPyObject Finish(TPyObject* object);
    /// Cuts what outlives the component from it (see the destructor).
    void Orphan() noexcept;

    /// A slot thunk made by `InitServices`, and what its slot returns.
    struct TSlotThunk {
        void* Thunk;
        bool ReturnsObject;
    };

    py::PPyTypeObject type_ = nullptr;
    std::string typeName_;
    TPythonModule* module_ = nullptr;
    TPyObjectClass pyObjectClass_ = nullptr;
    std::string prefix_ = "Create";
    std::string createFuncName_;
    TTypeServices services_;
    TTypeServices built_;
    std::vector<py::PyType_Slot> slots_;
    std::vector<TSlotThunk> thunks_;  // of every build
    std::vector<void*> createThunks_; // the creation functions' thunks
    std::unordered_set<TPyObject*> instances_;
};

} // namespace pyhost
