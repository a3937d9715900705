// Instance access, the instance link and event calls. Published properties,
// sets and error reports are in PyProps.cpp.

#include "bridge/Py_Misc.h"

#include "bridge/BridgeSupport.h"
#include "bridge/LiveObjects.h"
#include "bridge/PyHostAssoc.h"
#include "bridge/WrappedSubclass.h"
#include "engine/PythonErrors.h"
#include "vcl/Classes.h"

#include <unordered_set>
#include <vector>

namespace pyhost {

using bridge_detail::Engine;
using bridge_detail::SetError;
using bridge_detail::TPyRef;
using py::PPyObject;

namespace bridge_detail {

bool PythonRunning() noexcept {
    TPythonEngine* e = PythonEngineOrNull();
    return e && e->Initialized();
}

void SetError(PPyObject* exc, const std::string& text) {
    Engine().PyErr_SetString(exc ? *exc : nullptr, text.c_str());
}

} // namespace bridge_detail

// ---- Instance access -------------------------------------------------------------------

namespace {
const char* const kAssocKey = "__assoc__";

void InstanceExpected() {
    SetError(Engine().PyExc_TypeError, "instance object expected");
}
} // namespace

PPyObject GetInstanceDict(PPyObject inst) {
    TPythonEngine& e = Engine();
    if (!e.PyInstance_Check(inst)) {
        InstanceExpected();
        return nullptr;
    }
    // The instance keeps its dictionary: the reference we were given back
    // can go at once.
    PPyObject dict = e.PyObject_GenericGetDict(inst, nullptr);
    if (dict)
        e.Py_DECREF(dict);
    return dict;
}

PPyObject GetInstanceSymbol(PPyObject inst, const std::string& name) {
    PPyObject dict = GetInstanceDict(inst);
    if (!dict)
        return nullptr;
    return Engine().PyDict_GetItemString(dict, name.c_str());
}

int SetAttrString(PPyObject inst, const std::string& name, PPyObject value) {
    PPyObject dict = GetInstanceDict(inst);
    if (!dict)
        return -1;
    return Engine().PyDict_SetItemString(dict, name.c_str(), value);
}

PPyObject AddNewMember(PPyObject inst, const std::string& name, PPyObject value) {
    TPythonEngine& e = Engine();
    e.PyErr_Clear();
    // A result beside a pending error would be refused by the interpreter.
    if (SetAttrString(inst, name, value) != 0)
        return nullptr;
    return e.PyLong_FromLong(0);
}

PPyObject FindEventInInstance(PPyObject inst, const std::string& name) {
    if (!Engine().PyInstance_Check(inst))
        return nullptr;
    return GetInstanceSymbol(inst, name);
}

bool CheckMethod(PPyObject obj) { return Engine().PyMethod_Check(obj); }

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
    if (a == 0)
        a = GetPropInteger(host, "Tag");
    return a;
}

} // namespace

THostAssoc* GetBackLink(vcl::TObject* host) noexcept {
    if (!host)
        return nullptr;
    THostAssoc* a = TLiveObjects::FindAssoc(ReadBackLink(host));
    return a && a->HostObj() == host ? a : nullptr;
}

THostAssoc* DefInterfaceObject(vcl::TObject* host, PPyObject inst, bool owns) {
    TPythonEngine& e = Engine();
    THostAssoc* assoc = nullptr;
    if (e.PyInstance_Check(inst)) {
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
        if (back == 0)
            SetPropInteger(host, "Tag", address);
    }
    return assoc;
}

vcl::TObject* GetObjectOf(PPyObject inst) {
    TPythonEngine& e = Engine();
    if (inst == e.Py_None())
        return nullptr;
    PPyObject value = e.PyInstance_Check(inst) ? GetInstanceSymbol(inst, kAssocKey) : nullptr;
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
    TPythonEngine& e = Engine();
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
    if (!result)
        e.PyErr_Clear();
    return result;
}

} // namespace

PPyObject GetPythonObject(vcl::TObject* host, const std::string& moduleName,
                          const std::string& className) {
    TPythonEngine& e = Engine();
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
        if (!result)
            result = MakeBareInstance(host, moduleName, className);
    }
    return result ? result : e.ReturnNone();
}

void ClearInterface(THostAssoc* assoc) noexcept {
    if (!assoc || !TLiveObjects::FindAssoc(AddressOf(assoc)))
        return;
    bool owns = assoc->Owns();
    assoc->ClearHostObj();
    PPyObject inst = assoc->PythonInst();
    assoc->ClearPythonInst();
    // After the interpreter has gone nothing of Python may be touched; what
    // the association held is gone with it.
    if (!inst || !bridge_detail::PythonRunning())
        return;
    try {
        ClearRefs(inst, inst);
    } catch (const EPythonError& error) {
        // A destructor cannot pass the failure on: it ends here.
        error.PrintTraceback();
    } catch (...) {
    }
    if (owns)
        PythonEngineOrNull()->Py_DECREF(inst);
}

namespace {

/// The reference walk of ClearRefs, without recursion so that deeply
/// nested data cannot exhaust the stack.
class TRefWalk {
public:
    explicit TRefWalk(PPyObject obj) : e_(Engine()), obj_(obj) {}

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
        if (!walkable || !seen_.insert(c).second)
            return;
        e_.Py_INCREF(c);
        keep_.emplace_back(c);
        pending_.push_back(c);
    }

    void Walk(PPyObject c) {
        if (e_.PyInstance_Check(c)) {
            PPyObject dict = GetInstanceDict(c);
            CheckError();
            if (dict)
                WalkDict(dict);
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
        if (!keys)
            return;
        for (py::Py_ssize_t i = 0; i < e_.PyList_Size(keys.get()); ++i) {
            PPyObject key = e_.PyList_GetItem(keys.get(), i);
            PPyObject value = key ? e_.PyDict_GetItem(dict, key) : nullptr;
            if (!value)
                continue;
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
            if (!item)
                continue;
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
    if (!obj || !container)
        return;
    TRefWalk(obj).Run(container);
}

void CheckError() {
    TPythonEngine& e = Engine();
    if (e.PyErr_Occurred())
        e.RaiseError(); // prints it when the error ends in the host
}

PPyObject ExecuteEvent(const std::string& name, THostAssoc* assoc, vcl::TList* args,
                       PPyObject& tuple) {
    TPythonEngine& e = Engine();
    tuple = nullptr;
    if (!assoc || !args || !TLiveObjects::FindAssoc(AddressOf(assoc)))
        return nullptr;
    PPyObject inst = assoc->PythonInst();
    if (!inst)
        return nullptr;
    PPyObject found = FindEventInInstance(inst, name);
    if (!found)
        return nullptr;
    // The handler may delete itself from the instance while it runs.
    TPyRef handler(found);
    e.Py_INCREF(found);
    tuple = e.PyTuple_New(args->Count());
    if (!tuple)
        return nullptr;
    for (int i = 0; i < args->Count(); ++i) {
        auto item = static_cast<PPyObject>(args->Items(i));
        if (!item) {
            item = e.Py_None();
            e.Py_INCREF(item);
        }
        e.PyTuple_SetItem(tuple, i, item); // the tuple takes the reference over
    }
    PPyObject result = e.PyObject_CallObject(handler.get(), tuple);
    try {
        CheckError();
    } catch (...) {
        e.Py_XDECREF(result);
        e.Py_DECREF(tuple);
        tuple = nullptr;
        throw;
    }
    return result;
}

} // namespace pyhost
