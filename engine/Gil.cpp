#include "engine/Gil.h"

#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"

#include <thread>

namespace pyhost {

TGilGuard::TGilGuard() : engine_(GetPythonEngine()), state_(engine_.PyGILState_Ensure()) {}

TGilGuard::~TGilGuard() {
    engine_.PyGILState_Release(state_);
}

TMainThreadGilRelease::TMainThreadGilRelease() : engine_(GetPythonEngine()) {
    if (std::this_thread::get_id() != engine_.mainThread_)
        throw EPythonError("TMainThreadGilRelease is for the interpreter's main thread only");
    if (engine_.savedThread_) return; // an enclosing release already let it go
    engine_.savedThread_ = engine_.PyEval_SaveThread();
    released_ = true;
}

TMainThreadGilRelease::~TMainThreadGilRelease() {
    // Another holder of the saved state (the message loop's wake-up) may have
    // taken the GIL back already; then there is nothing left to restore.
    if (!released_ || !engine_.savedThread_) return;
    engine_.PyEval_RestoreThread(engine_.savedThread_);
    engine_.savedThread_ = nullptr;
}

} // namespace pyhost
