#pragma once
// The GIL. The main thread keeps it all the time (the engine lets it go
// while the message loop waits, and where the host puts a
// `TMainThreadGilRelease`), so code there calls the table directly; any
// other thread brackets its interpreter calls with a `TGilGuard`.

#include "engine/PythonTypes.h"

namespace pyhost {

class TPythonEngine;

/// Holds the GIL for the current thread from construction to destruction.
/// Raises the `GetPythonEngine` errors when no interpreter runs.
class TGilGuard {
public:
    /// Takes the GIL (`PyGILState_Ensure`).
    TGilGuard();
    /// Gives it back (`PyGILState_Release`).
    ~TGilGuard();
    TGilGuard(const TGilGuard&) = delete;
    TGilGuard& operator=(const TGilGuard&) = delete;

private:
    TPythonEngine& engine_;
    py::PyGILState_STATE state_;
};

/// Lets the main thread's GIL go from construction to destruction, so that
/// Python threads run while the main thread blocks outside the message loop:
/// around a modal file dialog, a network wait or a long computation in host
/// code. Without it every Python thread stalls meanwhile, and one that waits
/// for the main thread deadlocks.
///
/// Inside the scope the main thread must not touch the interpreter directly
/// (no engine operation, no table call); code there that needs it brackets
/// the calls with a `TGilGuard`. A guard inside another one (or inside the
/// message loop's wait) does nothing. Use it on the main thread only:
/// elsewhere it raises `EPythonError`, as it raises the `GetPythonEngine`
/// errors when no interpreter runs.
class TMainThreadGilRelease {
public:
    /// Lets the GIL go (`PyEval_SaveThread`) unless it is already let go.
    TMainThreadGilRelease();
    /// Takes it back (`PyEval_RestoreThread`) when this guard let it go.
    ~TMainThreadGilRelease();
    TMainThreadGilRelease(const TMainThreadGilRelease&) = delete;
    TMainThreadGilRelease& operator=(const TMainThreadGilRelease&) = delete;

private:
    TPythonEngine& engine_;
    bool released_ = false;
};

} // namespace pyhost
