#pragma once
// What the bridge keeps per interpreter: the interned names it looks up on
// every call, the interpreter functions it reaches by symbol, and its hook
// into the cyclic garbage collector. Made on first use while the
// interpreter runs and released before it stops, so nothing of one
// interpreter is ever used in the next. Not part of the public interface.

#include "engine/PythonTypes.h"

#include <cstddef>
#include <string>

namespace pyhost {
class TPythonEngine;
TPythonEngine* PythonEngineOrNull() noexcept;
} // namespace pyhost

namespace pyhost::bridge_detail {

/// The bridge's per-interpreter state. Everything runs on the
/// interpreter's thread.
class TBridgeState {
public:
    /// The state of the running interpreter, made on first use; null while
    /// no interpreter runs.
    static TBridgeState* Get() noexcept {
        return instance_.built_ && PythonEngineOrNull() == builtFor_ ? &instance_ : Make();
    }
    /// The state of the running interpreter when it was made already, else
    /// null (never makes one: for paths that run while it is released).
    static TBridgeState* Existing() noexcept {
        return instance_.built_ && PythonEngineOrNull() == builtFor_ ? &instance_ : nullptr;
    }
    /// Changes whenever the state is made or released: a key cached with
    /// another number belongs to an interpreter that is gone.
    static unsigned Generation() noexcept { return generation_; }

    /// The interned "__assoc__" (borrowed; held by the state).
    py::PPyObject AssocKey() const noexcept { return assocKey_; }
    /// The interned Python string for `name` (borrowed; held by the state
    /// until the interpreter stops); null when the table is full (no error)
    /// or with the error set when the string cannot be made.
    py::PPyObject Key(const std::string& name);
    /// The attribute dictionary of a class instance (borrowed), reached
    /// without a new reference where the interpreter allows it; null when
    /// it has none yet or cannot be reached that way (ask
    /// `PyObject_GenericGetDict` then). Sets no error.
    py::PPyObject InstanceDict(py::PPyObject inst) noexcept {
        py::PPyObject* slot = getDictPtr_ ? getDictPtr_(inst) : nullptr;
        return slot ? *slot : nullptr;
    }
    /// The value under `key` in `dict` (borrowed), null when absent; looked
    /// up without saving and restoring the error indicator where the
    /// interpreter allows it (an error of the look-up itself is cleared).
    py::PPyObject DictItem(py::PPyObject dict, py::PPyObject key) noexcept;
    /// `DictItem` for a caller that knows no error is pending (nothing to
    /// save, nothing to ask first).
    py::PPyObject DictItemNoErrorPending(py::PPyObject dict, py::PPyObject key) noexcept;
    /// `PyObject_Vectorcall` (3.9 on: calls without an argument tuple), or
    /// null where the interpreter does not export it.
    using TVectorcall = py::PPyObject (*)(py::PPyObject, py::PPyObject const*, std::size_t,
                                          py::PPyObject);
    TVectorcall Vectorcall() const noexcept { return vectorcall_; }
    /// `Py_ReprEnter`: 0 the first time `obj` is being shown, 1 when its
    /// representation is already being made further up, -1 on error.
    int ReprEnter(py::PPyObject obj) noexcept;
    /// `Py_ReprLeave` after a `ReprEnter` that gave 0.
    void ReprLeave(py::PPyObject obj) noexcept;
    /// A new weak reference to `obj` whose callback tells the association
    /// that keeps it (`THostAssoc::InstanceDied`); null with the error set
    /// when `obj` cannot be referred to weakly.
    py::PPyObject NewWeakRef(py::PPyObject obj) noexcept;
    /// True when the object `ref` (a weak reference) referred to is gone.
    bool WeakRefDead(py::PPyObject ref) noexcept;

    /// Releases everything while the interpreter still runs (the engine
    /// stops).
    static void ReleaseCurrent() noexcept;
    /// Forgets everything without touching the interpreter (it is gone).
    static void ForgetCurrent() noexcept;

private:
    static TBridgeState* Make() noexcept;
    bool Build() noexcept;
    void Release() noexcept;
    void Forget() noexcept;

    static TBridgeState instance_;
    inline static TPythonEngine* builtFor_ = nullptr;

    inline static unsigned generation_ = 0;
    bool built_ = false;
    py::PPyObject* (*getDictPtr_)(py::PPyObject) = nullptr; // not in the stable ABI: optional
    py::PPyObject assocKey_ = nullptr;
    py::PPyObject gcCallback_ = nullptr;
    py::PPyObject weakCallback_ = nullptr; // THostAssoc::InstanceDied
    py::PPyObject (*dictGetItemWithError_)(py::PPyObject, py::PPyObject) = nullptr;
    TVectorcall vectorcall_ = nullptr;
    int (*reprEnter_)(py::PPyObject) = nullptr;
    void (*reprLeave_)(py::PPyObject) = nullptr;
    py::PPyObject (*weakNewRef_)(py::PPyObject, py::PPyObject) = nullptr;
    py::PPyObject (*weakGetObject_)(py::PPyObject) = nullptr;
    struct TKeys;
    TKeys* keys_ = nullptr;
};

/// The representation of one object being made, for the time of a scope:
/// `Py_ReprEnter` on entry, `Py_ReprLeave` on exit when entered.
class TReprScope {
public:
    /// Enters the representation of `obj`.
    TReprScope(TBridgeState& state, py::PPyObject obj) noexcept
        : state_(state), obj_(obj), entered_(state.ReprEnter(obj)) {}
    /// Leaves it again.
    ~TReprScope() {
        if (entered_ == 0) state_.ReprLeave(obj_);
    }
    TReprScope(const TReprScope&) = delete;
    TReprScope& operator=(const TReprScope&) = delete;
    /// True when the object's representation is already being made further
    /// up: show a short form instead of recursing.
    bool Recursive() const noexcept { return entered_ > 0; }
    /// True when entering failed (the error is set).
    bool Failed() const noexcept { return entered_ < 0; }

private:
    TBridgeState& state_;
    py::PPyObject obj_;
    int entered_;
};

} // namespace pyhost::bridge_detail
