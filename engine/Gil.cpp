#include "engine/Gil.h"

#if __has_include("vcl/Application.h")
#include "vcl/Application.h"
#define PYHOST_HAVE_APPLICATION 1
#endif

namespace pyhost {

TGilGuard::TGilGuard() : FEngine(GetPythonEngine()), FState(FEngine.PyGILState_Ensure()) {}

TGilGuard::~TGilGuard() { FEngine.PyGILState_Release(FState); }

void TPythonEngine::InstallIdleHook() {
#ifdef PYHOST_HAVE_APPLICATION
    if (FIdleHookInstalled) return;
    // While the message loop blocks, nothing on the main thread runs Python:
    // let the GIL go so that threads started by scripts make progress.
    FPreviousIdleHook = vcl::Application().SetIdleHook([this](bool beforeWait) {
        if (beforeWait && FPreviousIdleHook) FPreviousIdleHook(true);
        if (FInitialized && std::this_thread::get_id() == FMainThread) {
            if (beforeWait && !FSavedThread) FSavedThread = PyEval_SaveThread();
            else if (!beforeWait && FSavedThread) {
                PyEval_RestoreThread(FSavedThread);
                FSavedThread = nullptr;
            }
        }
        if (!beforeWait && FPreviousIdleHook) FPreviousIdleHook(false);
    });
    FIdleHookInstalled = true;
#endif
}

void TPythonEngine::RemoveIdleHook() noexcept {
    if (!FIdleHookInstalled) return;
    if (FSavedThread) { // torn down from inside a wait: take the GIL back first
        PyEval_RestoreThread(FSavedThread);
        FSavedThread = nullptr;
    }
#ifdef PYHOST_HAVE_APPLICATION
    vcl::Application().SetIdleHook(std::move(FPreviousIdleHook));
#endif
    FPreviousIdleHook = nullptr;
    FIdleHookInstalled = false;
}

} // namespace pyhost
