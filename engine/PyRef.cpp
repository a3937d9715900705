/*
 * Both counting paths ask for an initialised engine first, so a holder outliving the interpreter
 * never calls into it.
 */
#include "engine/PyRef.h"

#include "engine/PythonEngine.h"

namespace pyhost {

namespace {
TPythonEngine* RunningEngine() noexcept {
    TPythonEngine* e = PythonEngineOrNull();
    return e && e->Initialized() ? e : nullptr;
}
} // namespace

TPyRef TPyRef::Borrow(py::PPyObject p) noexcept {
    if (p) {
        if (TPythonEngine* e = RunningEngine())
            e->Py_INCREF(p);
        else
            p = nullptr; // nothing can be held of a stopped interpreter
    }
    return TPyRef(p);
}

void TPyRef::reset(py::PPyObject p) noexcept {
    // The member is replaced before the decrement, since that can run Python finalisers which
    // might reach this holder again.
    py::PPyObject old = std::exchange(p_, p);
    if (old)
        if (TPythonEngine* e = RunningEngine()) e->Py_DECREF(old);
}

} // namespace pyhost
