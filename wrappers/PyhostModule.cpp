#include "wrappers/PyhostModule.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/internal/BridgeState.h"
#include "extension/PythonType.h"
#include "wrappers/internal/WrapIndex.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <unordered_map>

#ifndef PYHOST_PYTHON_SOURCE_DIR
#define PYHOST_PYTHON_SOURCE_DIR ""
#endif
#ifndef PYHOST_PYTHON_INSTALL_DIR
#define PYHOST_PYTHON_INSTALL_DIR ""
#endif

namespace pyhost {

using py::PPyObject;

namespace {

// Everything here is called by the running interpreter: the engine is there
// (GetPythonEngine still reports the case where it is not).
TPythonEngine& E() {
    TPythonEngine* e = PythonEngineOrNull();
    return e ? *e : GetPythonEngine();
}

/// One owned reference, released at the end of its scope.
class TRef {
public:
    explicit TRef(PPyObject p) noexcept : p_(p), e_(PythonEngineOrNull()) {}
    ~TRef() {
        if (p_ && e_) e_->Py_DECREF(p_);
    }
    TRef(const TRef&) = delete;
    TRef& operator=(const TRef&) = delete;
    PPyObject get() const noexcept { return p_; }
    PPyObject release() noexcept { return std::exchange(p_, nullptr); }

private:
    PPyObject p_;
    TPythonEngine* e_;
};

using bridge_detail::TBridgeState;

PPyObject gAssocKey = nullptr; // "__assoc__", interned when the module is made

/// The attribute dictionary of an instance of a script-side class, borrowed
/// (the instance keeps it); null with the error set when it cannot be had.
class TDict {
public:
    TDict(TPythonEngine& e, PPyObject inst) noexcept : e_(e), state_(TBridgeState::Get()) {
        dict_ = state_ ? state_->InstanceDict(inst) : nullptr;
        if (!dict_) owned_ = dict_ = e.PyObject_GenericGetDict(inst, nullptr);
    }
    ~TDict() { e_.Py_XDECREF(owned_); }
    TDict(const TDict&) = delete;
    TDict& operator=(const TDict&) = delete;
    PPyObject get() const noexcept { return dict_; }
    /// The association under "__assoc__" (borrowed), null when absent.
    PPyObject Assoc() const noexcept { return Item(state_ ? state_->AssocKey() : gAssocKey); }
    /// The value under `key` (borrowed), null when absent; sets no error.
    PPyObject Item(PPyObject key) const noexcept {
        return state_ ? state_->DictItem(dict_, key) : e_.PyDict_GetItem(dict_, key);
    }

private:
    TPythonEngine& e_;
    TBridgeState* state_;
    PPyObject dict_ = nullptr;
    PPyObject owned_ = nullptr;
};

/// Thrown by a conversion that has set the Python error itself.
struct TPythonErrorSet {};

void TypeError(const std::string& text) {
    E().PyErr_SetString(*E().PyExc_TypeError, text.c_str());
}

/// What one attribute name means for a class: the row a read and a write
/// of it reach (none for names the class or the dictionary answer), or the
/// property listing.
struct TNameSlot {
    PPyObject name = nullptr; // held: its address cannot be reused by another name meanwhile
    const TWrapRow* readRow = nullptr;
    const TWrapRow* writeRow = nullptr;
    bool properties = false;
};

/// What the base type knows of one script-side class. A capsule in the
/// class's dictionary stands for it: when the class goes, the names the
/// record holds go back to the interpreter and the class is forgotten, so a
/// later class made at the same address never finds it. The record's memory
/// stays for the process, since an instance points at it and may still be
/// reached (from a finalizer) once its class's dictionary has been cleared.
struct TPyTypeInfo {
    PPyObject cls = nullptr;          // the class (not held: the class holds this record)
    const TWrapClass* wrap = nullptr; // the class record; null: plain Python behaviour
    std::vector<std::string>
        shadows; // attributes of the class named like a row: the class answers them
    mutable std::array<TNameSlot, 64> names{}; // the names last asked, by address
};

struct TWrapperObject {
    py::PyObject ob_base;
    const TPyTypeInfo* type; // of the instance's class, set when the instance is made
};

using vectorcallfunc = PPyObject (*)(PPyObject callable, PPyObject const* args, std::size_t nargsf,
                                     PPyObject kwnames);
/// Set in `nargsf` when the caller lets the callee use args[-1].
constexpr std::size_t kVectorcallArgumentsOffset = std::size_t{1} << (8 * sizeof(std::size_t) - 1);
/// `Py_TPFLAGS_HAVE_VECTORCALL`.
constexpr unsigned long kHaveVectorcall = 1UL << 11;
/// `T_PYSSIZET` and `READONLY` of a member definition.
constexpr int kMemberSsize = 19;
constexpr int kMemberReadOnly = 1;

struct THostMethodObject {
    py::PyObject ob_base;
    const vcl::TMethodInfo* info;                     // the first row of the name
    const std::vector<const vcl::TMethodInfo*>* rows; // every row of the name: its overloads
    const TWrapClass* wrap;
    vectorcallfunc vectorcall; // called with the argument array, no tuple made (3.9 and later)
};

using allocfunc = PPyObject (*)(py::PPyTypeObject, py::Py_ssize_t);

PPyObject gWrapperType = nullptr;
PPyObject gHostMethodType = nullptr;
std::mutex gTypesMutex;
std::unordered_map<PPyObject, const TPyTypeInfo*> gTypes; // the live classes' records
std::vector<std::unique_ptr<TPyTypeInfo>> gTypeInfos;     // every record made, for the process

/// The name of the capsule that owns a class's record, and of the entry in
/// the class's dictionary that holds it.
constexpr const char* kTypeInfoCapsule = "__pyhost_type__";

/// Called when the class's dictionary lets the capsule go (the class dies):
/// gives back the names the record holds and forgets the class. The record
/// itself stays, empty of references; a name asked of it later is held anew.
void ReleaseTypeInfo(PPyObject capsule) noexcept {
    TPythonEngine* e = PythonEngineOrNull();
    if (!e) return; // no interpreter is left to take anything back
    auto* info = static_cast<TPyTypeInfo*>(e->PyCapsule_GetPointer(capsule, kTypeInfoCapsule));
    if (!info) {
        e->PyErr_Clear();
        return;
    }
    {
        std::lock_guard lock(gTypesMutex);
        auto it = gTypes.find(info->cls);
        if (it != gTypes.end() && it->second == info) gTypes.erase(it);
    }
    for (TNameSlot& slot : info->names)
        if (slot.name) e->Py_DECREF(std::exchange(slot.name, nullptr));
}

const TPyTypeInfo* InfoOfType(PPyObject type) {
    std::lock_guard lock(gTypesMutex);
    auto it = gTypes.find(type);
    return it == gTypes.end() ? nullptr : it->second;
}
const TWrapClass* WrapOfType(PPyObject type) {
    const TPyTypeInfo* info = InfoOfType(type);
    return info ? info->wrap : nullptr;
}
bool Shadowed(const TPyTypeInfo& info, std::string_view name) {
    for (const std::string& s : info.shadows)
        if (s == name) return true;
    return false;
}

std::string_view NameOf(PPyObject name);

/// What `name` means for the class: one probe of the class's name index the
/// first time, then a look at the slot the name's address picks.
const TNameSlot& Classify(TPythonEngine& e, const TPyTypeInfo& type, PPyObject name) {
    TNameSlot& slot = type.names[(reinterpret_cast<std::uintptr_t>(name) >> 4) % type.names.size()];
    if (slot.name == name) return slot;
    const std::string_view n = NameOf(name);
    TNameSlot fresh;
    fresh.properties = IsPropertiesName(n);
    fresh.writeRow = fresh.properties ? nullptr : type.wrap->Index().Find(n);
    const bool shadowed = !type.shadows.empty() && Shadowed(type, n);
    fresh.readRow = shadowed ? nullptr : fresh.writeRow;
    fresh.properties = fresh.properties && !shadowed;
    e.Py_INCREF(name);
    fresh.name = name;
    if (slot.name) e.Py_DECREF(slot.name);
    slot = fresh;
    return slot;
}

PPyObject Alloc(PPyObject type) {
    auto alloc = reinterpret_cast<allocfunc>(
        E().PyType_GetSlot(reinterpret_cast<py::PPyTypeObject>(type), py::slot::tp_alloc));
    return alloc ? alloc(reinterpret_cast<py::PPyTypeObject>(type), 0) : nullptr;
}

std::string_view NameOf(PPyObject name) {
    py::Py_ssize_t n = 0;
    const char* s = E().PyUnicode_AsUTF8AndSize(name, &n);
    if (!s) throw TPythonErrorSet{};
    return std::string_view(s, static_cast<std::size_t>(n));
}

/// The host object of an instance whose dictionary is at hand, checked
/// against the class of `w`; null with the module functions' errors.
vcl::TObject* HostOf(const TWrapClass& w, PPyObject self, const TDict& dict) {
    PPyObject value = dict.Assoc();
    if (value && PyHostAssoc_Check(value))
        if (vcl::TObject* host = static_cast<THostAssoc*>(PythonToHost(value))->HostObj())
            if (!w.ClassTest || host->InheritsFrom(w.Class())) return host;
    return CheckedHost(w, self); // reports what is wrong
}

// ---- Wrapper ------------------------------------------------------------------------------------

PPyObject WrapperNew(py::PPyTypeObject type, PPyObject, PPyObject) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        PPyObject self = Alloc(reinterpret_cast<PPyObject>(type));
        if (self)
            reinterpret_cast<TWrapperObject*>(self)->type =
                InfoOfType(reinterpret_cast<PPyObject>(type));
        return self;
    });
}

PPyObject WrapperGetAttr(PPyObject self, PPyObject name) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = E();
        const TPyTypeInfo* type = reinterpret_cast<TWrapperObject*>(self)->type;
        const TWrapClass* wrap = type ? type->wrap : nullptr;
        if (!wrap) return e.PyObject_GenericGetAttr(self, name);
        try {
            TDict dict(e, self);
            if (!dict.get()) return nullptr;
            // The instance's own members first: handlers, stored members, a
            // written "Properties".
            if (PPyObject v = dict.Item(name)) {
                e.Py_INCREF(v);
                return v;
            }
            const TNameSlot& slot = Classify(e, *type, name);
            if (slot.properties || slot.readRow) {
                vcl::TObject* host = HostOf(*wrap, self, dict);
                if (!host) return nullptr;
                return slot.properties ? GetPropList(host)
                                       : ReadRow(*slot.readRow, host, self, NameOf(name));
            }
            // Methods and whatever else the class has.
            PPyObject r = e.PyObject_GenericGetAttr(self, name);
            if (r || !e.PyErr_ExceptionMatches(*e.PyExc_AttributeError)) return r;
            e.PyErr_Clear();
            if (CheckedHost(*wrap, self)) UnknownProperty(self, std::string(NameOf(name)));
            return nullptr;
        } catch (const TPythonErrorSet&) {
            return nullptr;
        }
    });
}

int WrapperSetAttr(PPyObject self, PPyObject name, PPyObject value) noexcept {
    return RunAtBoundary(-1, [&]() -> int {
        TPythonEngine& e = E();
        const TPyTypeInfo* type = reinterpret_cast<TWrapperObject*>(self)->type;
        const TWrapClass* wrap = type ? type->wrap : nullptr;
        if (!wrap ||
            !value) // deleting a member is plain Python: `del s.OnChange` silences the handler
            return e.PyObject_GenericSetAttr(self, name, value);
        try {
            const TWrapRow* row = Classify(e, *type, name).writeRow;
            if (!row) // a new member, stored in the instance's dictionary
                return e.PyObject_GenericSetAttr(self, name, value);
            TDict dict(e, self);
            if (!dict.get()) return -1;
            vcl::TObject* host = HostOf(*wrap, self, dict);
            if (!host) return -1;
            PPyObject r = WriteRow(*row, host, self, NameOf(name), value);
            if (!r) return -1;
            e.Py_DECREF(r);
            return 0;
        } catch (const TPythonErrorSet&) {
            return -1;
        }
    });
}

// Frees the host object; the instance stays, unlinked. Only what the script
// made (or a component, which tells its owner) may be freed: a sub-object
// such as a list's strings belongs to its holder.
PPyObject WrapperFree(PPyObject self, PPyObject) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = E();
        vcl::TObject* host = GetObjectOf(self);
        if (!host) {
            ErrorNoObject(self);
            return nullptr;
        }
        PPyObject value = GetInstanceSymbol(self, "__assoc__");
        auto* assoc = value && PyHostAssoc_Check(value)
                          ? static_cast<THostAssoc*>(PythonToHost(value))
                          : nullptr;
        if (!(assoc && assoc->Owns()) && !vcl::Is<vcl::TComponent>(host)) {
            TypeError("object " + ObjectRepr(self) +
                      " stands for a host object that belongs to the host application and cannot "
                      "be freed");
            return nullptr;
        }
        if (vcl::Is<vcl::TComponent>(host) && static_cast<vcl::TComponent*>(host)->ProcessWide()) {
            TypeError("object " + ObjectRepr(self) +
                      " stands for a process-wide object, which lives as long as the process and "
                      "cannot be freed");
            return nullptr;
        }
        delete host;
        return e.ReturnNone();
    });
}

PPyObject HostMethodVectorcall(PPyObject self, PPyObject const* args, std::size_t nargsf,
                               PPyObject kwnames) noexcept;

PPyObject MakeHostMethod(const std::vector<const vcl::TMethodInfo*>* rows, const TWrapClass* wrap) {
    PPyObject m = Alloc(gHostMethodType);
    if (m) {
        auto* method = reinterpret_cast<THostMethodObject*>(m);
        method->info = rows->front();
        method->rows = rows;
        method->wrap = wrap;
        method->vectorcall = &HostMethodVectorcall;
    }
    return m;
}

// Links a script-side class to its class record and puts the record's own
// methods on it (a method the class body defines itself is kept).
PPyObject WrapperInitSubclass(PPyObject cls, PPyObject, PPyObject) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = E();
        TRef name(e.PyObject_GetAttrString(cls, "__name__"));
        TRef module(e.PyObject_GetAttrString(cls, "__module__"));
        if (!name.get() || !module.get()) return nullptr;
        const std::string className = e.PyObjectAsString(name.get());
        const std::string moduleName = e.PyObjectAsString(module.get());
        const TWrapClass* own = FindWrapClass(className);
        if (own && moduleName != own->Class()->UnitName)
            own = nullptr; // a script's own class of that name
        const TWrapClass* wrap = own;
        if (!wrap) {
            TRef mro(e.PyObject_GetAttrString(cls, "__mro__"));
            for (py::Py_ssize_t i = 1, n = mro.get() ? e.PyTuple_Size(mro.get()) : 0;
                 i < n && !wrap; ++i)
                wrap = WrapOfType(e.PyTuple_GetItem(mro.get(), i));
        }
        auto info = std::make_unique<TPyTypeInfo>();
        info->wrap = wrap;
        if (own) {
            TRef dict(e.PyObject_GetAttrString(cls, "__dict__"));
            for (const std::vector<const vcl::TMethodInfo*>& rows : own->Index().OwnMethodSets()) {
                const char* methodName = rows.front()->Name;
                if (dict.get() && e.PyMapping_HasKeyString(dict.get(), methodName)) continue;
                TRef descr(MakeHostMethod(&rows, own));
                if (!descr.get() || e.PyObject_SetAttrString(cls, methodName, descr.get()) != 0)
                    return nullptr;
            }
        }
        // Dictionary first, then the class, then the host: a class attribute
        // named like a row (a script's own `Text` method, say) is what a
        // read of that exact name finds. Attributes added to the class later
        // are not seen.
        if (wrap) {
            TRef names(e.PyObject_Dir(cls));
            for (py::Py_ssize_t i = 0, n = names.get() ? e.PyList_Size(names.get()) : 0; i < n;
                 ++i) {
                std::string attr;
                if (e.PyStringAsHost(e.PyList_GetItem(names.get(), i), attr) &&
                    wrap->Index().Find(attr))
                    info->shadows.push_back(attr);
            }
        }
        info->cls = cls;
        TPyTypeInfo* record = info.get();
        {
            std::lock_guard lock(gTypesMutex);
            gTypeInfos.push_back(std::move(info));
        }
        TRef capsule(e.PyCapsule_New(record, kTypeInfoCapsule, &ReleaseTypeInfo));
        if (!capsule.get() || e.PyObject_SetAttrString(cls, kTypeInfoCapsule, capsule.get()) != 0)
            return nullptr;
        std::lock_guard lock(gTypesMutex);
        gTypes[cls] = record;
        return e.ReturnNone();
    });
}

py::PyMethodDef gWrapperMethods[] = {
    {"Free", &WrapperFree, py::meth::NoArgs,
     "Frees the host object; the instance is left unlinked."},
    {"__init_subclass__",
     reinterpret_cast<py::PyCFunction>(reinterpret_cast<void (*)()>(&WrapperInitSubclass)),
     py::meth::VarArgs | py::meth::Keywords | py::meth::Class, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// ---- Host methods
// --------------------------------------------------------------------------------

/// The arguments of one host-method call, after the instance.
class TPyMethodCall final : public vcl::TMethodCall {
public:
    /// `args` are the instance followed by the method's arguments.
    TPyMethodCall(const vcl::TMethodInfo& info, PPyObject const* args, int count)
        : info_(info), args_(args), count_(count) {}
    ~TPyMethodCall() {
        for (PPyObject p : items_)
            E().Py_XDECREF(p);
        for (PPyObject p : defaults_)
            E().Py_XDECREF(p);
        if (result_) E().Py_DECREF(result_);
    }
    PPyObject TakeResult() { return std::exchange(result_, nullptr); }
    /// The object the method runs on, watched: a handler the call fires
    /// may free it, and a result naming it then stands for nothing.
    void WatchHost(const vcl::TObject* host, const vcl::TObjectGuard* guard) noexcept {
        host_ = host;
        hostGuard_ = guard;
    }

    // Left-out trailing arguments take their defaults, so the invoker sees
    // every argument of the row.
    int Count() const noexcept override { return std::max(count_ - 1, info_.MaxArgs); }
    std::int64_t Int(int i) override {
        PPyObject a = Arg(i);
        if (!E().PyInt_Check(a) && !E().PyBool_Check(a)) Refuse(i, "int");
        std::int64_t v = E().PyLong_AsLongLong(a);
        if (v == -1 && E().PyErr_Occurred()) throw TPythonErrorSet{};
        return v;
    }
    std::int64_t IntInRange(int i, std::int64_t lo, std::int64_t hi) override {
        const std::int64_t v = Int(i);
        if (v < lo || v > hi) {
            E().PyErr_SetString(*E().PyExc_OverflowError,
                                (std::string(info_.Name) + "() argument " + std::to_string(i + 1) +
                                 " out of range (" + std::to_string(v) + ")")
                                    .c_str());
            throw TPythonErrorSet{};
        }
        return v;
    }
    bool Bool(int i) override {
        int v = E().PyObject_IsTrue(Arg(i));
        if (v < 0) throw TPythonErrorSet{};
        return v != 0;
    }
    double Float(int i) override {
        double v = E().PyFloat_AsDouble(Arg(i));
        if (v == -1.0 && E().PyErr_Occurred()) throw TPythonErrorSet{};
        return v;
    }
    std::string Str(int i) override {
        std::string s;
        if (!E().PyString_Check(Arg(i)) || !E().PyStringAsHost(Arg(i), s)) Refuse(i, "str");
        return s;
    }
    std::string Bytes(int i) override {
        TPythonEngine& e = E();
        PPyObject a = Arg(i);
        if (e.PyInt_Check(a) || e.PyString_Check(a)) Refuse(i, "a bytes-like object");
        TRef args(e.MakePyTuple({a}));
        TRef bytes(
            e.PyBytes_Check(a)
                ? (e.Py_INCREF(a), a)
                : e.PyObject_CallObject(reinterpret_cast<PPyObject>(e.PyBytes_Type), args.get()));
        char* data = nullptr;
        py::Py_ssize_t size = 0;
        if (!bytes.get() || e.PyBytes_AsStringAndSize(bytes.get(), &data, &size) != 0) {
            e.PyErr_Clear();
            Refuse(i, "a bytes-like object");
        }
        return std::string(data, static_cast<std::size_t>(size));
    }
    vcl::TObject* Object(int i, vcl::TClass cls, bool nullable) override {
        TPythonEngine& e = E();
        PPyObject a = Arg(i);
        if (a == e.Py_None()) {
            if (!nullable) Refuse(i, std::string("a ") + cls->Name + ", not None");
            return nullptr;
        }
        vcl::TObject* o = GetObjectOf(a);
        if (!o) {
            ErrorNoObject(a);
            throw TPythonErrorSet{};
        }
        if (!o->InheritsFrom(cls)) {
            ErrorWrongExpectedType(a, cls->Name);
            throw TPythonErrorSet{};
        }
        return o;
    }
    void* Opaque(int i) override {
        return reinterpret_cast<void*>(static_cast<std::intptr_t>(Int(i)));
    }
    vcl::TPoint Point(int i) override {
        vcl::TPoint p;
        PyObjectAsPoint(Arg(i), p);
        return p;
    }
    vcl::TRect Rect(int i) override {
        vcl::TRect r;
        PyObjectAsRect(Arg(i), r);
        return r;
    }
    // A set is a list of member ordinals, as set properties are.
    std::uint64_t SetBits(int i) override {
        PPyObject a = Arg(i);
        if (!E().PyList_Check(a)) Refuse(i, "a list");
        std::uint64_t bits = 0;
        ListToSet(a, &bits, sizeof bits);
        return bits;
    }

    void ResultNone() override { Put(E().ReturnNone()); }
    void ResultInt(std::int64_t v) override { Put(E().PyLong_FromLongLong(v)); }
    void ResultBool(bool v) override { Put(E().PyBool_FromLong(v)); }
    void ResultFloat(double v) override { Put(E().PyFloat_FromDouble(v)); }
    void ResultStr(const std::string& v) override { Put(E().MakePyString(v)); }
    void ResultBytes(const std::string& v) override {
        Put(E().PyBytes_FromStringAndSize(v.data(), static_cast<py::Py_ssize_t>(v.size())));
    }
    void ResultObject(vcl::TObject* v, vcl::TClass cls) override {
        if (v && v == host_ && hostGuard_ && !hostGuard_->Alive()) {
            Put(E().ReturnNone()); // freed during the call (AddPair's own list, say)
            return;
        }
        Put(GetPythonObject(v, cls->UnitName, cls->Name));
    }
    void ResultOpaque(const void* v) override {
        Put(E().PyLong_FromLongLong(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(v))));
    }
    void ResultPoint(const vcl::TPoint& v) override {
        TPyPoint* p = CreatePoint(v);
        Put(p ? p->GetSelf() : nullptr);
    }
    void ResultRect(const vcl::TRect& v) override {
        TPyRect* r = CreateRect(v);
        Put(r ? r->GetSelf() : nullptr);
    }
    void ResultTuple(int n) override { tuple_ = n; }
    void ResultSetBits(std::uint64_t bits) override { Put(SetToList(&bits, sizeof bits)); }

private:
    PPyObject Arg(int i) {
        if (i + 1 < count_) return args_[i + 1];
        return DefaultArg(i - info_.MinArgs);
    }
    // The default of the `d`th defaulted argument, made once per call.
    PPyObject DefaultArg(int d) {
        if (defaults_.empty())
            defaults_.assign(static_cast<std::size_t>(info_.DefaultCount()), nullptr);
        PPyObject& slot = defaults_.at(static_cast<std::size_t>(d));
        if (slot) return slot;
        TPythonEngine& e = E();
        const vcl::TArgDefault& a = info_.Defaults[d];
        switch (a.Kind) {
        case vcl::TArgDefault::Int:
            slot = e.PyLong_FromLongLong(a.I);
            break;
        case vcl::TArgDefault::Bool:
            slot = e.PyBool_FromLong(a.I != 0);
            break;
        case vcl::TArgDefault::Float:
            slot = e.PyFloat_FromDouble(a.F);
            break;
        case vcl::TArgDefault::Str:
            slot = e.MakePyString(a.S ? a.S : "");
            break;
        case vcl::TArgDefault::Nil:
            slot = e.ReturnNone();
            break;
        }
        if (!slot) throw TPythonErrorSet{};
        return slot;
    }
    [[noreturn]] void Refuse(int i, const std::string& what) {
        TypeError(std::string(info_.Name) + "() argument " + std::to_string(i + 1) + " must be " +
                  what);
        throw TPythonErrorSet{};
    }
    void Put(PPyObject obj) {
        if (!obj) throw TPythonErrorSet{};
        if (tuple_ < 0) {
            result_ = obj;
            return;
        }
        items_.push_back(obj);
        if (static_cast<int>(items_.size()) == tuple_) {
            result_ = E().MakePyTuple(items_);
            for (PPyObject p : items_)
                E().Py_DECREF(p);
            items_.clear();
            tuple_ = -1;
            if (!result_) throw TPythonErrorSet{};
        }
    }

    const vcl::TMethodInfo& info_;
    PPyObject const* args_;
    int count_;
    PPyObject result_ = nullptr;
    int tuple_ = -1;
    std::vector<PPyObject> items_;
    std::vector<PPyObject> defaults_; // defaults made for left-out arguments
    const vcl::TObject* host_ = nullptr;
    const vcl::TObjectGuard* hostGuard_ = nullptr;
};

/// The host object of the instance a method is called on, checked against
/// the method's class; null with the error set.
vcl::TObject* MethodHost(const THostMethodObject& m, const vcl::TMethodInfo& row, PPyObject inst) {
    TPythonEngine& e = E();
    vcl::TObject* host = nullptr;
    // An instance of a script-side class: its dictionary is at hand.
    if (e.PyType_IsSubtype(reinterpret_cast<py::PPyTypeObject>(inst->ob_type),
                           reinterpret_cast<py::PPyTypeObject>(gWrapperType))) {
        TDict dict(e, inst);
        host = dict.get() ? HostOf(*m.wrap, inst, dict) : nullptr;
    } else {
        host = CheckedHost(*m.wrap, inst);
    }
    if (host && !host->InheritsFrom(row.SelfClass)) {
        ErrorWrongExpectedType(inst, row.SelfClass->Name);
        return nullptr;
    }
    return host;
}

/// "1 argument", "1 or 2 arguments", "from 1 to 3 arguments": the counts
/// the rows of one method accept.
std::string AcceptedCounts(const std::vector<const vcl::TMethodInfo*>& rows) {
    std::vector<int> counts;
    for (const vcl::TMethodInfo* r : rows)
        for (int n = r->MinArgs; n <= r->MaxArgs; ++n)
            counts.push_back(n);
    std::sort(counts.begin(), counts.end());
    counts.erase(std::unique(counts.begin(), counts.end()), counts.end());
    const bool plural = counts.size() > 1 || counts.front() != 1;
    std::string text;
    if (counts.size() > 2 &&
        counts.back() - counts.front() + 1 == static_cast<int>(counts.size())) {
        text = "from " + std::to_string(counts.front()) + " to " + std::to_string(counts.back());
    } else {
        for (std::size_t i = 0; i < counts.size(); ++i)
            text += (i == 0                   ? ""
                     : i + 1 == counts.size() ? " or "
                                              : ", ") +
                    std::to_string(counts[i]);
    }
    return text + (plural ? " arguments" : " argument");
}

/// Calls the method: `args` are the instance and the arguments; the row
/// whose argument range holds their count answers.
PPyObject CallHostMethod(const THostMethodObject& m, PPyObject const* args, int count,
                         bool keywords) {
    const vcl::TMethodInfo& info = *m.info;
    const int given = count - 1;
    if (given < 0) {
        TypeError(std::string(info.Name) + "() needs the object it is called on");
        return nullptr;
    }
    if (keywords) {
        TypeError(std::string(info.Name) + "() takes no keyword arguments");
        return nullptr;
    }
    const vcl::TMethodInfo* row = nullptr;
    for (const vcl::TMethodInfo* r : *m.rows)
        if (given >= r->MinArgs && given <= r->MaxArgs) {
            row = r;
            break;
        }
    if (!row) {
        TypeError(std::string(info.Name) + "() takes " + AcceptedCounts(*m.rows) + " (" +
                  std::to_string(given) + " given)");
        return nullptr;
    }
    vcl::TObject* host = MethodHost(m, *row, args[0]);
    if (!host) return nullptr;
    try {
        TPyMethodCall call(*row, args, count);
        const vcl::TObjectGuard guard(host);
        call.WatchHost(host, &guard);
        row->Invoke(host, call);
        return call.TakeResult();
    } catch (const TPythonErrorSet&) {
        return nullptr;
    }
}

PPyObject HostMethodCall(PPyObject self, PPyObject args, PPyObject kwds) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = E();
        std::vector<PPyObject> items(static_cast<std::size_t>(e.PyTuple_Size(args)));
        for (std::size_t i = 0; i < items.size(); ++i)
            items[i] = e.PyTuple_GetItem(args, static_cast<py::Py_ssize_t>(i));
        return CallHostMethod(*reinterpret_cast<THostMethodObject*>(self), items.data(),
                              static_cast<int>(items.size()), kwds && e.PyDict_Size(kwds) > 0);
    });
}

PPyObject HostMethodVectorcall(PPyObject self, PPyObject const* args, std::size_t nargsf,
                               PPyObject kwnames) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        const auto count = static_cast<int>(nargsf & ~kVectorcallArgumentsOffset);
        return CallHostMethod(*reinterpret_cast<THostMethodObject*>(self), args, count,
                              kwnames && E().PyTuple_Size(kwnames) > 0);
    });
}

PPyObject HostMethodGet(PPyObject self, PPyObject obj, PPyObject) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = E();
        if (!obj || obj == e.Py_None()) {
            e.Py_INCREF(self);
            return self;
        }
        return e.PyMethod_New(self, obj);
    });
}

PPyObject HostMethodRepr(PPyObject self) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        const auto* m = reinterpret_cast<THostMethodObject*>(self);
        std::string text =
            std::string("<host method ") + m->wrap->Class()->Name + "." + m->info->Name;
        for (const vcl::TMethodInfo* r : *m->rows)
            text += (r == m->info ? "" : " | ") + vcl::MethodSignature(*r);
        return E().MakePyString(text + ">");
    });
}

void HostMethodDealloc(PPyObject self) noexcept {
    TPythonEngine& e = E();
    PPyObject type = reinterpret_cast<PPyObject>(self->ob_type);
    auto free = reinterpret_cast<py::freefunc>(
        e.PyType_GetSlot(reinterpret_cast<py::PPyTypeObject>(type), py::slot::tp_free));
    free(self);
    e.Py_DECREF(type); // instances of heap types hold their type
}

bool gDone = false;
TModule_pyhost* gModule = nullptr;

} // namespace

VCL_DEFINE_CLASS(TModule_pyhost, TPythonModule, "PythonVclStd", {}, true, nullptr)

void TModule_pyhost::Initialize() {
    TPythonModule::Initialize();
    TPythonEngine& e = E();
    gAssocKey = e.PyUnicode_InternFromString("__assoc__"); // one per interpreter, kept
    py::PyType_Slot wrapperSlots[] = {
        {py::slot::tp_new, reinterpret_cast<void*>(&WrapperNew)},
        {py::slot::tp_getattro, reinterpret_cast<void*>(&WrapperGetAttr)},
        {py::slot::tp_setattro, reinterpret_cast<void*>(&WrapperSetAttr)},
        {py::slot::tp_methods, gWrapperMethods},
        {py::slot::tp_doc,
         const_cast<char*>("The base of the script-side classes of host objects.")},
        {0, nullptr},
    };
    // From 3.9 on instances of a heap type can be called without a tuple.
    const bool vectorcall = e.PythonMinorVersion() >= 9;
    static py::PyMemberDef methodMembers[] = {
        {"__vectorcalloffset__", kMemberSsize,
         static_cast<py::Py_ssize_t>(offsetof(THostMethodObject, vectorcall)), kMemberReadOnly,
         nullptr},
        {nullptr, 0, 0, 0, nullptr},
    };
    py::PyType_Slot methodSlots[] = {
        {py::slot::tp_call, reinterpret_cast<void*>(&HostMethodCall)},
        {vectorcall ? py::slot::tp_members : py::slot::tp_doc,
         vectorcall ? static_cast<void*>(methodMembers)
                    : const_cast<char*>("A method of a host class.")},
        {py::slot::tp_descr_get, reinterpret_cast<void*>(&HostMethodGet)},
        {py::slot::tp_repr, reinterpret_cast<void*>(&HostMethodRepr)},
        {py::slot::tp_dealloc, reinterpret_cast<void*>(&HostMethodDealloc)},
        {0, nullptr},
    };
    gWrapperType = E().MakeHeapType("_pyhost.Wrapper", sizeof(TWrapperObject),
                                    py::tpflags::BaseType, wrapperSlots);
    gHostMethodType = E().MakeHeapType("_pyhost.HostMethod", sizeof(THostMethodObject),
                                       vectorcall ? kHaveVectorcall : 0, methodSlots);
    if (!gWrapperType || !gHostMethodType || !Module()) CheckError();
    // The module keeps the types; our pointers are borrowed from it.
    e.Py_INCREF(gWrapperType);
    e.PyModule_AddObject(Module(), "Wrapper", gWrapperType);
    e.Py_INCREF(gHostMethodType);
    e.PyModule_AddObject(Module(), "HostMethod", gHostMethodType);
    e.Py_DECREF(gWrapperType);
    e.Py_DECREF(gHostMethodType);
    // The script-side modules are found by name from now on.
    if (PPyObject path = e.PySys_GetObject("path")) {
        std::vector<std::string> folders = ScriptModuleFolders();
        for (auto it = folders.rbegin(); it != folders.rend(); ++it) {
            TRef entry(e.MakePyString(*it));
            if (entry.get() && e.PySequence_Contains(path, entry.get()) == 0)
                e.PyList_Insert(path, 0, entry.get());
        }
    }
    e.PyErr_Clear();
}

std::vector<std::string> ScriptModuleFolders() {
    std::vector<std::string> folders;
    std::error_code ec;
    for (const char* dir : {PYHOST_PYTHON_SOURCE_DIR, PYHOST_PYTHON_INSTALL_DIR})
        if (*dir && std::filesystem::is_directory(dir, ec)) folders.emplace_back(dir);
    return folders;
}

void PyHostModule::Init(vcl::TComponent* owner, TPythonEngine* engine) {
    InitModuleOnce(gDone, gModule, owner, engine, "_pyhost");
}

} // namespace pyhost
