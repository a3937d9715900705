#pragma once
// A running engine for one test (each test runs in a process of its own),
// with helpers to look at Python values and at what was printed.

#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"
#include "support/LiveCounts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pyhost::testing {

/// Keeps the interpreter library mapped after the engine is gone, so the leak
/// checker can still name the interpreter's own start-up allocations (which
/// it is told to ignore) at the end of the process.
inline void KeepLoaded(TPythonEngine& engine) {
    engine.AutoUnload = false;
}

class ScriptTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_ = std::make_unique<TPythonEngine>(nullptr);
        KeepLoaded(*engine_);
        engine_->LoadDll();
        ASSERT_TRUE(engine_->Initialized());
        atStart_ = TLiveCounts::Take(engine_.get());
    }
    void TearDown() override {
        if (engine_ && engine_->Initialized()) {
            EXPECT_EQ(engine_->PyErr_Occurred(), nullptr) << "a Python error was left pending";
            engine_->PyErr_Clear();
            ExpectNoPythonLeaks(atStart_, TLiveCounts::Take(engine_.get()));
        }
        engine_.reset();
    }

    TPythonEngine& E() { return *engine_; }

    /// repr() of an object, which is released (a new reference is expected).
    std::string ReprAndRelease(PPyObject obj) {
        if (!obj) return "<null>";
        PPyObject r = E().PyObject_Repr(obj);
        std::string text;
        E().PyStringAsHost(r, text);
        E().Py_XDECREF(r);
        E().Py_DECREF(obj);
        return text;
    }

    /// From now on sys.stderr collects what Python prints there.
    void CaptureStderr() {
        E().ExecString("import io as _io, sys as _sys\n_sys.stderr = _io.StringIO()");
    }
    /// What Python printed to sys.stderr since `CaptureStderr`.
    std::string CapturedStderr() { return E().EvalStringAsStr("_sys.stderr.getvalue()"); }

    std::unique_ptr<TPythonEngine> engine_;

private:
    TLiveCounts atStart_; // once the interpreter ran
};

} // namespace pyhost::testing
