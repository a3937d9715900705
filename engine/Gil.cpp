#include "engine/Gil.h"

#include "vcl/Application.h"

namespace pyhost {

TGilGuard::TGilGuard() : engine_(GetPythonEngine()), state_(engine_.PyGILState_Ensure()) {}

TGilGuard::~TGilGuard() { engine_.PyGILState_Release(state_); }

void TPythonEngine::InstallIdleHook() {
    if (idleHookInstalled_) return;
    // While the message loop blocks, nothing on the main thread runs Python:
    // let the GIL go so that threads started by scripts make progress.
    previousIdleHook_ = vcl::Application().SetIdleHook([this](bool beforeWait) {
        if (beforeWait && previousIdleHook_) previousIdleHook_(true);
        if (initialized_ && std::this_thread::get_id() == mainThread_) {
            if (beforeWait && !savedThread_) savedThread_ = PyEval_SaveThread();
            else if (!beforeWait && savedThread_) {
                PyEval_RestoreThread(savedThread_);
                savedThread_ = nullptr;
            }
        }
        if (!beforeWait && previousIdleHook_) previousIdleHook_(false);
    });
    idleHookInstalled_ = true;
}

void TPythonEngine::RemoveIdleHook() noexcept {
    if (!idleHookInstalled_) return;
    if (savedThread_) { // torn down from inside a wait: take the GIL back first
        PyEval_RestoreThread(savedThread_);
        savedThread_ = nullptr;
    }
    vcl::Application().SetIdleHook(std::move(previousIdleHook_));
    previousIdleHook_ = nullptr;
    idleHookInstalled_ = false;
}

} // namespace pyhost
