// The bridge's per-interpreter state (bridge/internal/BridgeState.h).

#include "bridge/internal/BridgeState.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/internal/BridgeSupport.h"
#include "engine/Boundary.h"
#include "engine/IEngineClient.h"
#include "engine/PythonEngine.h"

#include <cstring>
#include <unordered_map>

namespace pyhost::bridge_detail {

using py::PPyObject;

struct TBridgeState::TKeys {
    std::unordered_map<std::string, PPyObject> byName;
};

namespace {

/// Tells the state when the engine stops: clients are finalised while the
/// interpreter still runs, which is when the state gives back what it holds.
class TStateClient final : public IEngineClient {
public:
    void Initialize() override {}
    void Finalize() override {
        TBridgeState::ReleaseCurrent();
        registered_ = false;
    }
    void ClearEngine() override {
        TBridgeState::ForgetCurrent();
        registered_ = false;
    }
    bool Initialized() const override { return registered_; }
    const std::string& ClientName() const override {
        static const std::string name;
        return name;
    }
    void Register(TPythonEngine& e) {
        e.AddClient(this);
        registered_ = true;
    }

private:
    bool registered_ = false;
};

TStateClient gClient;

/// Called by the cyclic garbage collector before and after each collection
/// (gc.callbacks). Around full collections the owning associations of host
/// objects that nothing on the host side keeps stop holding their instances,
/// so the collector sees the instance → dictionary → association cycle as
/// the garbage it is.
PPyObject GcCallback(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        PPyObject phase = e.PyTuple_GetItem(args, 0);
        PPyObject info = e.PyTuple_GetItem(args, 1);
        const char* text = phase ? e.PyUnicode_AsUTF8AndSize(phase, nullptr) : nullptr;
        if (!text) return nullptr;
        if (std::strcmp(text, "start") == 0) {
            PPyObject generation = info ? e.PyDict_GetItemString(info, "generation") : nullptr;
            if (!generation || e.PyLong_AsLong(generation) >= 2) THostAssoc::LendUnkeptInstances();
            e.PyErr_Clear();
        } else if (std::strcmp(text, "stop") == 0) {
            THostAssoc::ReclaimLentInstances();
        }
        return e.ReturnNone();
    });
}

py::PyMethodDef gGcCallbackDef = {"pyhost_bridge_gc", &GcCallback, py::meth::VarArgs, nullptr};
py::PyMethodDef gInstanceDiedDef = {"pyhost_bridge_instance_died", &THostAssoc::InstanceDied,
                                    py::meth::O, nullptr};

/// The interpreter's gc.callbacks list (new reference), or null.
PPyObject GcCallbacks(TPythonEngine& e) {
    TPyRef gc(e.PyImport_ImportModule("gc"));
    return gc ? e.PyObject_GetAttrString(gc.get(), "callbacks") : nullptr;
}

template <class F> F Symbol(TPythonEngine& e, const char* name) noexcept {
    try {
        return reinterpret_cast<F>(e.Import(name));
    } catch (...) {
        return nullptr;
    }
}

} // namespace

TBridgeState TBridgeState::instance_;

void TBridgeState::ReleaseCurrent() noexcept {
    instance_.Release();
}

void TBridgeState::ForgetCurrent() noexcept {
    instance_.Forget();
}

TBridgeState* TBridgeState::Make() noexcept {
    if (!PythonRunning()) return nullptr;
    if (instance_.built_) instance_.Forget(); // made for an engine that is gone
    return instance_.Build() ? &instance_ : nullptr;
}

bool TBridgeState::Build() noexcept {
    TPythonEngine& e = *PythonEngineOrNull();
    // Reaches an instance's dictionary without a reference to give back;
    // outside the stable ABI, so only taken when the library has it.
    getDictPtr_ = Symbol<PPyObject* (*)(PPyObject)>(e, "_PyObject_GetDictPtr");
    dictGetItemWithError_ =
        Symbol<PPyObject (*)(PPyObject, PPyObject)>(e, "PyDict_GetItemWithError");
    vectorcall_ = Symbol<TVectorcall>(e, "PyObject_Vectorcall");
    reprEnter_ = Symbol<int (*)(PPyObject)>(e, "Py_ReprEnter");
    reprLeave_ = Symbol<void (*)(PPyObject)>(e, "Py_ReprLeave");
    weakNewRef_ = Symbol<PPyObject (*)(PPyObject, PPyObject)>(e, "PyWeakref_NewRef");
    weakGetObject_ = Symbol<PPyObject (*)(PPyObject)>(e, "PyWeakref_GetObject");
    assocKey_ = e.PyUnicode_InternFromString("__assoc__");
    weakCallback_ = e.PyCFunction_NewEx(&gInstanceDiedDef, nullptr, nullptr);
    if (!assocKey_ || !weakCallback_ || !reprEnter_ || !reprLeave_ || !weakNewRef_) {
        e.PyErr_Clear();
        Release();
        return false;
    }
    keys_ = new TKeys;
    // The collector hook is what frees dropped script-created objects; when
    // it cannot be installed they live on as before, which is no reason to
    // refuse the rest.
    gcCallback_ = e.PyCFunction_NewEx(&gGcCallbackDef, nullptr, nullptr);
    TPyRef callbacks(gcCallback_ ? GcCallbacks(e) : nullptr);
    if (!callbacks || e.PyList_Append(callbacks.get(), gcCallback_) != 0) {
        e.PyErr_Clear();
        e.Py_XDECREF(gcCallback_);
        gcCallback_ = nullptr;
    }
    built_ = true;
    ++generation_;
    builtFor_ = &e;
    try {
        gClient.Register(e);
    } catch (...) {
        Release();
        return false;
    }
    return true;
}

PPyObject TBridgeState::Key(const std::string& name) {
    auto it = keys_->byName.find(name);
    if (it != keys_->byName.end()) return it->second;
    // Names come from event code and scripts; a script that invents names
    // without end must not grow the table without end.
    constexpr std::size_t kMaxKeys = 4096;
    if (keys_->byName.size() >= kMaxKeys) return nullptr;
    PPyObject key = GetPythonEngine().PyUnicode_InternFromString(name.c_str());
    if (key) keys_->byName.emplace(name, key);
    return key;
}

PPyObject TBridgeState::DictItem(PPyObject dict, PPyObject key) noexcept {
    TPythonEngine& e = *PythonEngineOrNull();
    // PyDict_GetItem saves and restores the error indicator on every call;
    // with none pending there is nothing to keep, and only an error of the
    // look-up itself (a hostile key's __eq__) needs clearing.
    if (!dictGetItemWithError_ || e.PyErr_Occurred()) return e.PyDict_GetItem(dict, key);
    PPyObject value = dictGetItemWithError_(dict, key);
    if (!value && e.PyErr_Occurred()) e.PyErr_Clear();
    return value;
}

PPyObject TBridgeState::DictItemNoErrorPending(PPyObject dict, PPyObject key) noexcept {
    if (!dictGetItemWithError_) return DictItem(dict, key);
    PPyObject value = dictGetItemWithError_(dict, key);
    if (!value) {
        TPythonEngine& e = *PythonEngineOrNull();
        if (e.PyErr_Occurred()) e.PyErr_Clear();
    }
    return value;
}

int TBridgeState::ReprEnter(PPyObject obj) noexcept {
    return reprEnter_(obj);
}

void TBridgeState::ReprLeave(PPyObject obj) noexcept {
    reprLeave_(obj);
}

PPyObject TBridgeState::NewWeakRef(PPyObject obj) noexcept {
    return weakNewRef_(obj, weakCallback_);
}

bool TBridgeState::WeakRefDead(PPyObject ref) noexcept {
    // A dying object's weak references are emptied before their callbacks
    // are called, so this holds even when a callback never ran.
    return weakGetObject_ && ref && weakGetObject_(ref) == PythonEngineOrNull()->Py_None();
}

void TBridgeState::Release() noexcept {
    TPythonEngine* e = PythonRunning() ? PythonEngineOrNull() : nullptr;
    if (e) {
        // The engine is stopping: what scripts still hold goes as the
        // interpreter tears its modules down. An owning association keeps
        // its instance only for the collector's sake; its reference is given
        // back for good here, so the instance, its association and the host
        // object die with the last script reference (at the latest when the
        // interpreter clears __main__). Objects the host keeps stay the host's,
        // except those the process-wide objects own, which nothing would free.
        THostAssoc::FreeProcessWideOwned();
        THostAssoc::GiveBackUnkeptInstances();
        if (gcCallback_) {
            // Leave no hook into this library behind in the interpreter.
            TPyRef callbacks(GcCallbacks(*e));
            for (py::Py_ssize_t i = callbacks ? e->PyList_Size(callbacks.get()) : 0; i-- > 0;)
                if (e->PyList_GetItem(callbacks.get(), i) == gcCallback_)
                    e->PySequence_DelItem(callbacks.get(), i);
            e->PyErr_Clear();
            e->Py_DECREF(gcCallback_);
        }
        if (keys_)
            for (auto& [name, key] : keys_->byName)
                e->Py_DECREF(key);
        e->Py_XDECREF(assocKey_);
        // Weak references made with it keep the callback for themselves.
        e->Py_XDECREF(weakCallback_);
    }
    Forget();
}

void TBridgeState::Forget() noexcept {
    if (built_) ++generation_;
    delete keys_;
    keys_ = nullptr;
    assocKey_ = nullptr;
    weakCallback_ = nullptr;
    gcCallback_ = nullptr;
    built_ = false;
    builtFor_ = nullptr;
}

} // namespace pyhost::bridge_detail
