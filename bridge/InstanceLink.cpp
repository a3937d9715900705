// Instance access, the instance link and event calls. Published properties,
// sets and error reports are in PyProps.cpp.

#include "bridge/InstanceLink.h"

#include "bridge/LiveObjects.h"
#include "bridge/PyHostAssoc.h"
#include "bridge/PyProps.h"
#include "bridge/WrappedSubclass.h"
#include "bridge/internal/BridgeState.h"
#include "bridge/internal/BridgeSupport.h"
#include "bridge/internal/EventHandlerCall.h"
#include "engine/PythonErrors.h"
#include "vcl/Classes.h"

#include <unordered_set>
#include <vector>

namespace pyhost {

using bridge_detail::SetError;
using bridge_detail::TBridgeState;
using bridge_detail::TPyRef;
using py::PPyObject;

namespace bridge_detail {

bool PythonRunning() noexcept {
    TPythonEngine* e = PythonEngineOrNull();
    return e && e->Initialized();
}

void SetError(PPyObject* exc, const std::string& text) {
    GetPythonEngine().PyErr_SetString(exc ? *exc : nullptr, text.c_str());
}

} // namespace bridge_detail

// ---- Instance access -------------------------------------------------------------------

namespace {
const char* const kAssocKey = "__assoc__";

void InstanceExpected() {
    SetError(GetPythonEngine().PyExc_TypeError, "instance object expected");
}

/// An object whose type a class statement made (and that is no class
/// itself): the first half of the instance test, which asks the
/// interpreter nothing and so never disturbs a pending error. The second
/// half, having a dictionary, is asked by taking it.
bool OfScriptClass(TPythonEngine& e, PPyObject obj) noexcept {
    if (!obj) return false;
    unsigned long flags = e.PyType_GetFlags(obj->ob_type);
    return (flags & py::tpflags::HeapType) && !(flags & py::tpflags::TypeSubclass);
}

/// The instance's dictionary (borrowed: the instance keeps it), or null
/// with no error when `inst` is no class instance.
PPyObject DictOf(TPythonEngine& e, TBridgeState* state, PPyObject inst) noexcept {
    if (!OfScriptClass(e, inst)) return nullptr;
    if (PPyObject dict = state ? state->InstanceDict(inst) : nullptr) return dict;
    PPyObject dict = e.PyObject_GenericGetDict(inst, nullptr);
    if (!dict) {
        e.PyErr_Clear();
        return nullptr;
    }
    e.Py_DECREF(dict);
    return dict;
}

/// The value under `key` (borrowed), through the interned key where there
/// is one.
PPyObject LookUp(TPythonEngine& e, TBridgeState* state, PPyObject dict, PPyObject key,
                 const std::string& name) {
    if (!key) return e.PyDict_GetItemString(dict, name.c_str());
    return state ? state->DictItem(dict, key) : e.PyDict_GetItem(dict, key);
}

/// The interned key for `name`, or null (no error) where none is kept.
PPyObject KeyFor(TPythonEngine& e, TBridgeState* state, const std::string& name) noexcept {
    PPyObject key = state ? state->Key(name) : nullptr;
    if (!key && state) e.PyErr_Clear();
    return key;
}

} // namespace

PPyObject GetInstanceDict(PPyObject inst) {
    PPyObject dict = DictOf(GetPythonEngine(), TBridgeState::Get(), inst);
    if (!dict) InstanceExpected();
    return dict;
}

PPyObject GetInstanceSymbol(PPyObject inst, const std::string& name) {
    TPythonEngine& e = GetPythonEngine();
    TBridgeState* state = TBridgeState::Get();
    PPyObject dict = DictOf(e, state, inst);
    if (!dict) {
        InstanceExpected();
        return nullptr;
    }
    return LookUp(e, state, dict, KeyFor(e, state, name), name);
}

int SetAttrString(PPyObject inst, const std::string& name, PPyObject value) {
    PPyObject dict = GetInstanceDict(inst);
    if (!dict) return -1;
    return GetPythonEngine().PyDict_SetItemString(dict, name.c_str(), value);
}

PPyObject AddNewMember(PPyObject inst, const std::string& name, PPyObject value) {
    TPythonEngine& e = GetPythonEngine();
    e.PyErr_Clear();
    // A result beside a pending error would be refused by the interpreter.
    if (SetAttrString(inst, name, value) != 0) return nullptr;
    return e.PyLong_FromLong(0);
}

PPyObject FindEventInInstance(PPyObject inst, const std::string& name) {
    TPythonEngine& e = GetPythonEngine();
    TBridgeState* state = TBridgeState::Get();
    PPyObject dict = DictOf(e, state, inst);
    return dict ? LookUp(e, state, dict, KeyFor(e, state, name), name) : nullptr;
}

PPyObject TEventName::MakeKey() const {
    TBridgeState* state = TBridgeState::Get();
    if (!state) return nullptr;
    key_ = state->Key(name_);
    generation_ = TBridgeState::Generation();
    return key_;
}

unsigned TEventName::CurrentGeneration() noexcept {
    return TBridgeState::Generation();
}

bool CheckMethod(PPyObject obj) {
    return GetPythonEngine().PyMethod_Check(obj);
}

// ---- Link -------------------------------------------------------------------------------------

namespace {

std::intptr_t AddressOf(const THostAssoc* assoc) noexcept {
    return reinterpret_cast<std::intptr_t>(assoc);
}

/// The raw back link: the field of a wrapped subclass, else the published
/// `__assoc__`; `Tag` when that reads 0.
std::intptr_t ReadBackLink(vcl::TObject* host) noexcept {
    std::intptr_t a;
    if (TWrappedSubclass* w = AsWrappedSubclass(host))
        a = w->AssocAddress();
    else
        a = GetPropInteger(host, kAssocKey);
    if (a == 0) a = GetPropInteger(host, "Tag");
    return a;
}

} // namespace

THostAssoc* GetBackLink(vcl::TObject* host) noexcept {
    if (!host) return nullptr;
    THostAssoc* a = TLiveObjects::FindAssoc(ReadBackLink(host));
    return a && a->HostObj() == host ? a : nullptr;
}

THostAssoc* DefInterfaceObject(vcl::TObject* host, PPyObject inst, bool owns) {
    TPythonEngine& e = GetPythonEngine();
    THostAssoc* assoc = nullptr;
    // The instance's previous association goes only once the new link is
    // complete: its host object may own this one and take it along.
    PPyObject previous = nullptr;
    if (e.PyInstance_Check(inst)) {
        if (PPyObject dict = DictOf(e, TBridgeState::Get(), inst)) {
            TBridgeState* state = TBridgeState::Get();
            previous = LookUp(e, state, dict, state ? state->AssocKey() : nullptr, kAssocKey);
            if (previous)
                e.Py_INCREF(previous);
            else
                e.PyErr_Clear();
        }
        assoc = CreateHostAssocWith(host, inst, owns);
        if (assoc) {
            PPyObject self = assoc->GetSelf();
            if (SetAttrString(inst, kAssocKey, self) != 0) {
                // The dictionary refused it: the association goes, but must
                // not take the caller's host object with it.
                assoc->ClearHostObj();
                assoc = nullptr;
            }
            e.Py_DECREF(self); // the dictionary now holds the only reference
        }
    } else {
        SetError(e.PyExc_TypeError, "instance object needed for host component creation");
    }
    if (host) {
        std::intptr_t address = AddressOf(assoc);
        TWrappedSubclass* w = AsWrappedSubclass(host);
        if (w)
            w->SetAssoc(host, assoc);
        else
            SetPropInteger(host, kAssocKey, address);
        // A host with neither the field nor a published __assoc__ keeps the link in Tag.
        std::intptr_t back = w ? w->AssocAddress() : GetPropInteger(host, kAssocKey);
        if (back == 0) SetPropInteger(host, "Tag", address);
    }
    if (previous) e.Py_DECREF(previous); // may free `host` (see LinkCreated)
    return assoc;
}

vcl::TObject* GetObjectOf(PPyObject inst) {
    TPythonEngine& e = GetPythonEngine();
    if (inst == e.Py_None()) return nullptr;
    // One instance test, one look-up with the interned key, and no error
    // saved or restored on the way: this runs on every attribute access of
    // the wrapper modules.
    TBridgeState* state = TBridgeState::Get();
    PPyObject dict = DictOf(e, state, inst);
    PPyObject value =
        dict ? LookUp(e, state, dict, state ? state->AssocKey() : nullptr, kAssocKey) : nullptr;
    if (!value) {
        SetError(e.PyExc_AttributeError, "Could not find attribute \"__assoc__\" in the instance");
        return nullptr;
    }
    if (!PyHostAssoc_Check(value)) {
        SetError(e.PyExc_AttributeError, "attribute \"__assoc__\" must be a HostObject");
        return nullptr;
    }
    return static_cast<THostAssoc*>(PythonToHost(value))->HostObj();
}

namespace {

/// One attempt of GetPythonObject: a bare instance of module.className,
/// linked to host without ownership; null (and no error) when it fails.
PPyObject MakeBareInstance(vcl::TObject* host, const std::string& module,
                           const std::string& className) {
    TPythonEngine& e = GetPythonEngine();
    PPyObject result = nullptr;
    if (!module.empty() && !className.empty()) {
        TPyRef mod(e.PyImport_ImportModule(module.c_str()));
        PPyObject dict = mod ? e.PyModule_GetDict(mod.get()) : nullptr;
        PPyObject cls = dict ? e.PyDict_GetItemString(dict, className.c_str()) : nullptr;
        if (cls && e.PyClass_Check(cls)) {
            // cls.__new__(cls): an instance whose __init__ did not run, since
            // __init__ would make a new host object through a wrapper module.
            TPyRef inst(e.PyObject_CallMethod(cls, "__new__", "(O)", {cls}));
            if (inst && e.PyInstance_Check(inst.get()) &&
                DefInterfaceObject(host, inst.get(), false))
                result = inst.release();
        }
    }
    if (!result) e.PyErr_Clear();
    return result;
}

} // namespace

PPyObject GetPythonObject(vcl::TObject* host, const std::string& moduleName,
                          const std::string& className) {
    TPythonEngine& e = GetPythonEngine();
    PPyObject result = nullptr;
    if (host) {
        THostAssoc* a = GetBackLink(host);
        if (a) {
            if (PPyObject inst = a->PythonInst()) {
                e.Py_INCREF(inst);
                return inst;
            }
        } else if (vcl::HasPropInfo(host->ClassType())) {
            result = MakeBareInstance(host, host->UnitName(), host->ClassName());
        }
        if (!result) result = MakeBareInstance(host, moduleName, className);
    }
    return result ? result : e.ReturnNone();
}

void ClearInterface(THostAssoc* assoc) noexcept {
    if (!assoc || !TLiveObjects::FindAssoc(AddressOf(assoc))) return;
    // An instance that is being destroyed is neither walked nor released
    // again, also when it could not tell the association (see
    // ForgetDeadInstance).
    assoc->ForgetDeadInstance();
    // What the association holds of the instance is dropped here, once: an
    // owning one holds a reference, except while it lent it to a garbage
    // collection.
    bool held = assoc->HoldsInstance();
    assoc->ClearHostObj();
    PPyObject inst = assoc->PythonInst();
    assoc->ClearPythonInst();
    // After the interpreter has gone nothing of Python may be touched; what
    // the association held is gone with it.
    if (!inst || !bridge_detail::PythonRunning()) return;
    try {
        ClearRefs(inst, inst);
    } catch (const EPythonError& error) {
        // A destructor cannot pass the failure on: it ends here.
        error.PrintTraceback();
    } catch (...) {
    }
    if (held) PythonEngineOrNull()->Py_DECREF(inst);
}

namespace {

/// The reference walk of ClearRefs, without recursion so that deeply
/// nested data cannot exhaust the stack.
class TRefWalk {
public:
    explicit TRefWalk(PPyObject obj) : e_(GetPythonEngine()), obj_(obj) {}

    void Run(PPyObject container) {
        Push(container);
        while (!pending_.empty()) {
            PPyObject c = pending_.back();
            pending_.pop_back();
            Walk(c);
        }
    }

private:
    bool RefersToObj(PPyObject value) const {
        return value == obj_ || (e_.PyMethod_Check(value) && e_.PyMethod_Self(value) == obj_);
    }

    /// Queues a container once. Visited containers are kept alive until the
    /// walk ends, so no address seen is reused by a new object meanwhile.
    void Push(PPyObject c) {
        bool walkable = e_.PyInstance_Check(c) || e_.PyDict_Check(c) || e_.PyList_Check(c) ||
                        e_.PyTuple_Check(c);
        if (!walkable || !seen_.insert(c).second) return;
        e_.Py_INCREF(c);
        keep_.emplace_back(c);
        pending_.push_back(c);
    }

    void Walk(PPyObject c) {
        if (e_.PyInstance_Check(c)) {
            PPyObject dict = GetInstanceDict(c);
            CheckError();
            if (dict) WalkDict(dict);
        } else if (e_.PyDict_Check(c)) {
            WalkDict(c);
        } else if (e_.PyList_Check(c)) {
            WalkList(c);
        } else if (e_.PyTuple_Check(c)) {
            // A tuple cannot be changed; what it contains can.
            for (py::Py_ssize_t i = 0, n = e_.PyTuple_Size(c); i < n; ++i)
                Push(e_.PyTuple_GetItem(c, i));
        }
    }

    // Entries are replaced by None, never removed: the keys stay.
    void WalkDict(PPyObject dict) {
        TPyRef keys(e_.PyDict_Keys(dict));
        CheckError();
        if (!keys) return;
        for (py::Py_ssize_t i = 0; i < e_.PyList_Size(keys.get()); ++i) {
            PPyObject key = e_.PyList_GetItem(keys.get(), i);
            PPyObject value = key ? e_.PyDict_GetItem(dict, key) : nullptr;
            if (!value) continue;
            if (RefersToObj(value)) {
                e_.PyDict_SetItem(dict, key, e_.Py_None());
                CheckError();
            } else {
                Push(value);
            }
        }
    }

    void WalkList(PPyObject list) {
        for (py::Py_ssize_t i = 0; i < e_.PyList_Size(list); ++i) {
            PPyObject item = e_.PyList_GetItem(list, i);
            if (!item) continue;
            if (RefersToObj(item)) {
                e_.Py_INCREF(e_.Py_None());
                e_.PyList_SetItem(list, i, e_.Py_None()); // steals the new None
                CheckError();
            } else {
                Push(item);
            }
        }
    }

    TPythonEngine& e_;
    PPyObject obj_;
    std::unordered_set<PPyObject> seen_;
    std::vector<TPyRef> keep_;
    std::vector<PPyObject> pending_;
};

} // namespace

void ClearRefs(PPyObject obj, PPyObject container) {
    if (!obj || !container) return;
    TRefWalk(obj).Run(container);
}

void CheckError() {
    TPythonEngine& e = GetPythonEngine();
    if (e.PyErr_Occurred()) e.RaiseError(); // prints it when the error ends in the host
}

namespace {

/// The instance an event goes to: the live association's instance, or null.
PPyObject EventTarget(THostAssoc* assoc) noexcept {
    if (!assoc || !TLiveObjects::FindAssoc(AddressOf(assoc))) return nullptr;
    return assoc->PythonInst();
}

/// The handler stored under `key` (or `name`) in the instance's own
/// dictionary, as a new reference (it may delete itself from the instance
/// while it runs); null without error when there is none.
PPyObject FindHandler(TPythonEngine& e, TBridgeState* state, PPyObject inst, PPyObject key,
                      const std::string& name) {
    PPyObject dict = DictOf(e, state, inst);
    PPyObject handler = dict ? LookUp(e, state, dict, key, name) : nullptr;
    e.Py_XINCREF(handler);
    return handler;
}

/// Calls the handler and gives it back.
PPyObject CallHandler(TPythonEngine& e, PPyObject handler, PPyObject args) {
    PPyObject result = e.PyObject_Call(handler, args, nullptr);
    e.Py_DECREF(handler);
    return result;
}

} // namespace

PPyObject ExecuteEvent(const std::string& name, THostAssoc* assoc, vcl::TList* args,
                       PPyObject& tuple) {
    TPythonEngine& e = GetPythonEngine();
    tuple = nullptr;
    PPyObject inst = args ? EventTarget(assoc) : nullptr;
    TBridgeState* state = TBridgeState::Get();
    PPyObject handler = inst ? FindHandler(e, state, inst, KeyFor(e, state, name), name) : nullptr;
    if (!handler) return nullptr;
    tuple = e.PyTuple_New(args->Count());
    if (!tuple) {
        e.Py_DECREF(handler);
        return nullptr;
    }
    for (int i = 0; i < args->Count(); ++i) {
        auto item = static_cast<PPyObject>(args->Items(i));
        if (!item) {
            item = e.Py_None();
            e.Py_INCREF(item);
        }
        e.PyTuple_SetItem(tuple, i, item); // the tuple takes the reference over
    }
    PPyObject result = CallHandler(e, handler, tuple);
    if (!result) {
        try {
            CheckError();
        } catch (...) {
            e.Py_DECREF(tuple);
            tuple = nullptr;
            throw;
        }
    }
    return result;
}

PPyObject ExecuteEvent(const TEventName& name, THostAssoc* assoc, std::span<const PPyObject> args) {
    return bridge_detail::CallEventHandler(GetPythonEngine(), name, assoc, nullptr, args, false);
}

namespace bridge_detail {

PPyObject CallEventHandler(TPythonEngine& e, const TEventName& name, THostAssoc* assoc,
                           PPyObject linkedInst, std::span<const PPyObject> args,
                           bool noErrorPending) {
    PPyObject inst = linkedInst ? linkedInst : EventTarget(assoc);
    if (!inst) return nullptr;
    TBridgeState* state = TBridgeState::Get();
    PPyObject handler;
    PPyObject key = name.Key();
    if (noErrorPending && state && key) {
        // The common case, in as few calls as the interpreter allows. An
        // instance that a live link names passed the instance test when it
        // was linked, so its dictionary is taken at once.
        PPyObject dict = linkedInst ? state->InstanceDict(inst) : nullptr;
        if (!dict) dict = DictOf(e, state, inst);
        handler = dict ? state->DictItemNoErrorPending(dict, key) : nullptr;
        e.Py_XINCREF(handler);
    } else {
        handler = FindHandler(e, state, inst, key, name.Name());
    }
    if (!handler) return nullptr;
    PPyObject result;
    constexpr std::size_t kOnStack = 8;
    if (state && state->Vectorcall() && args.size() <= kOnStack) {
        // The arguments go on the stack, with the slot in front that lets a
        // bound method put its self there instead of making a new tuple.
        PPyObject stack[kOnStack + 1];
        for (std::size_t i = 0; i < args.size(); ++i)
            stack[i + 1] = args[i] ? args[i] : e.Py_None();
        constexpr std::size_t kArgumentsOffset = std::size_t(1) << (8 * sizeof(std::size_t) - 1);
        result = state->Vectorcall()(handler, stack + 1, args.size() | kArgumentsOffset, nullptr);
        e.Py_DECREF(handler);
    } else {
        PPyObject tuple = e.PyTuple_New(static_cast<py::Py_ssize_t>(args.size()));
        if (!tuple) {
            e.Py_DECREF(handler);
            CheckError();
            return nullptr;
        }
        for (std::size_t i = 0; i < args.size(); ++i) {
            PPyObject item = args[i] ? args[i] : e.Py_None();
            e.Py_INCREF(item);
            e.PyTuple_SetItem(tuple, static_cast<py::Py_ssize_t>(i), item);
        }
        result = CallHandler(e, handler, tuple);
        e.Py_DECREF(tuple);
    }
    if (!result) CheckError();
    return result;
}

} // namespace bridge_detail

PPyObject ExecuteEvent(const TEventName& name, THostAssoc* assoc,
                       std::initializer_list<PPyObject> args) {
    return ExecuteEvent(name, assoc, std::span<const PPyObject>(args.begin(), args.size()));
}

} // namespace pyhost
