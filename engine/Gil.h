#pragma once
// The GIL for threads other than the interpreter's main thread. The main
// thread keeps the GIL all the time (the engine lets it go only while the
// message loop waits), so code there calls the table directly; any other
// thread brackets its interpreter calls with a `TGilGuard`.

#include "engine/PythonEngine.h"

namespace pyhost {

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

} // namespace pyhost
