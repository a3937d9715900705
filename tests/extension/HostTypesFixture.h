#pragma once
// A running engine with one module ("spam") for the module, host-type and
// host-variable tests, and a count of live host objects: every test ends with
// the engine shut down and fails when a host object it made is still alive.

#include "ScriptHelpers.h"

#include "engine/PythonEngine.h"
#include "extension/PythonModule.h"
#include "extension/PythonType.h"
#include "support/LiveCounts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace pyhost::testing {

/// Base of the test classes: counted among the live host objects.
class TCountedObject : public TPyObject, public TCounted {
public:
    explicit TCountedObject(TPythonType* type) : TPyObject(type) {}
};

class HostTypesFixture : public ::testing::Test {
protected:
    void SetUp() override {
        atStart_ = TLiveCounts::Take(nullptr);
        Form = std::make_unique<vcl::TComponent>(nullptr);
        Engine = new TPythonEngine(Form.get()); // made first, so freed last
        // Keep the library mapped until exit, so the leak checker can tell
        // the interpreter's own start-up allocations (suppressed) from ours.
        Engine->AutoUnload = false;
        Module = new TPythonModule(Form.get());
        Module->SetModuleName("spam");
        Module->SetEngine(Engine);
    }

    void TearDown() override {
        if (Engine->Initialized() && !Engine->PyErr_Occurred())
            ExpectNoPythonLeaks(pyAtStart_, TLiveCounts::Take(Engine), 200,
                                2000); // these tests import nothing
        Form.reset();                  // clients, then the interpreter
        ExpectNoHostLeaks(atStart_, TLiveCounts::Take(nullptr));
    }

    /// A type component named `name` in module spam (not yet initialised).
    TPythonType* NewType(const std::string& name, bool inModule = true) {
        auto* type = new TPythonType(Form.get());
        type->SetTypeName(name);
        type->SetEngine(Engine);
        if (inModule) type->SetModule(Module);
        return type;
    }

    /// Loads the library and starts the interpreter and its clients.
    void Start() {
        Engine->LoadDll();
        pyAtStart_ = TLiveCounts::Take(Engine);
    }

    /// Runs statements in __main__.
    void Exec(const std::string& code) { Engine->ExecString(code); }
    /// The str of an expression evaluated in __main__.
    std::string Eval(const std::string& expr) { return Engine->EvalStringAsStr(expr); }
    /// "ErrorType: message" of the exception `statements` raise in __main__,
    /// or "no error".
    std::string ErrorOf(const std::string& statements) {
        py::PPyObject dict = MainDict();
        py::PPyObject code = Engine->PyUnicode_FromString(statements.c_str());
        Engine->PyDict_SetItemString(dict, "_statements", code);
        Engine->Py_DECREF(code);
        Exec("try:\n  exec(_statements)\n  _error = 'no error'\n"
             "except Exception as e:\n  _error = type(e).__name__ + ': ' + str(e)");
        return Eval("_error");
    }

    std::unique_ptr<vcl::TComponent> Form;
    TPythonEngine* Engine = nullptr;
    TPythonModule* Module = nullptr;

private:
    TLiveCounts atStart_;   // before the fixture made anything
    TLiveCounts pyAtStart_; // once the interpreter ran
};

} // namespace pyhost::testing
