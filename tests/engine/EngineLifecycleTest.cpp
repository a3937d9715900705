// Start-up and shut-down of the real interpreter, for every CPython 3 found
// on this machine (the ones missing are skipped).

#include "EngineTestSupport.h"

#include "engine/PythonErrors.h"

#include "vcl/Classes.h"
#include "vcl/StringList.h"

#include <functional>
#include <memory>

using namespace pyhost;
using namespace pyhost::test;

namespace {

class InterpreterTest : public testing::TestWithParam<std::string> {
protected:
    // Skipping in SetUp keeps the test body from running, so the bodies can use dll_ without
    // checking it for empty.
    void SetUp() override {
        dll_ = FindPython(GetParam());
        if (dll_.empty()) GTEST_SKIP() << "no CPython " << GetParam() << " on this machine";
    }
    std::string dll_;
};

// Records the engine's events with the state of the table at that moment.
struct TEventLog : vcl::TObject {
    // Recording clients are given a reference to this same vector, so engine events and client
    // calls form one sequence whose order can be compared.
    std::vector<std::string> Lines;
    // Looks only at whether an entry of the function table is set. Calling one, as AfterInit does,
    // would crash while the table is still unbound.
    void AfterLoad(vcl::TObject* sender) {
        auto* e = static_cast<TPythonEngine*>(sender);
        Lines.push_back(std::string("OnAfterLoad") + (e->PyList_New ? "(bound)" : "(unbound)"));
    }
    void AfterInit(vcl::TObject* sender) {
        auto* e = static_cast<TPythonEngine*>(sender);
        Lines.push_back(std::string("OnAfterInit") +
                        (e->Py_IsInitialized() ? "(running)" : "(stopped)"));
    }
    void BeforeUnload(vcl::TObject* sender) {
        // The sender must still be a whole engine, with its table.
        auto* e = dynamic_cast<TPythonEngine*>(sender);
        // While a base class destructor runs, the object is no longer a TPythonEngine and the cast
        // gives null. Logging that makes the comparison fail with a readable line instead of
        // crashing.
        if (!e) {
            Lines.push_back("OnBeforeUnload(not an engine)");
            return;
        }
        Lines.push_back(std::string("OnBeforeUnload") +
                        (e->Py_IsInitialized() ? "(running)" : "(stopped)"));
    }
};

} // namespace

TEST_P(InterpreterTest, StartsUpInOrderWhenLoadedFromAForm) {
    TEventLog log;
    TRecordingClient first("First", log.Lines), second("Second", log.Lines),
        ready("Ready", log.Lines);
    vcl::TComponent form(nullptr); // frees the engine before the clients go
    ready.MarkInitialized();       // already initialised clients are left alone
    {
        // Loading ends with this scope, and only then does the engine start. Everything set on it
        // inside the braces is therefore in place before the library is opened.
        vcl::TComponentLoader loader(&form);
        auto* engine = new TPythonEngine(&form);
        engine->DllName = dll_;
        engine->OnAfterLoad.Bind(&log, &TEventLog::AfterLoad);
        engine->OnAfterInit.Bind(&log, &TEventLog::AfterInit);
        engine->AddClient(&first);
        engine->AddClient(&ready);
        engine->AddClient(&second);
        EXPECT_FALSE(engine->Initialized()); // nothing before Loaded
    }
    TPythonEngine& engine = GetPythonEngine();
    EXPECT_TRUE(engine.Initialized());
    // OnAfterLoad comes before the function table is bound, so a handler can't call Python yet.
    // Clients then follow in the order they were added, with the interpreter running, and
    // OnAfterInit comes last. Ready is missing because it already reported itself as initialised.
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"OnAfterLoad(unbound)", "First.Initialize(running)",
                                        "Second.Initialize(running)", "OnAfterInit(running)"}));
    // PyImport_AddModule and PyModule_GetDict return borrowed references, so only the result of
    // the evaluation has to be released.
    PPyObject sum = engine.PyRun_String(
        "40 + 2", py::kEvalInput, engine.PyModule_GetDict(engine.PyImport_AddModule("__main__")),
        nullptr);
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(engine.PyLong_AsLong(sum), 42);
    engine.Py_DECREF(sum);
    // Removing an initialised client finalises it at once, while the interpreter still runs. No
    // ClearEngine follows, since Finalize stays the last line.
    engine.RemoveClient(&first); // still finalised on the way out
    EXPECT_EQ(log.Lines.back(), "First.Finalize(running)");
}

TEST_P(InterpreterTest, ShutsDownClientsThenInterpreterThenLibrary) {
    TEventLog log;
    TRecordingClient first("First", log.Lines), idle("Idle", log.Lines);
    {
        // The engine lives in an inner scope so that its destructor, which does the whole
        // shut-down, runs before the log is read. It has no owner and no loader, so LoadDll is
        // called by hand.
        TPythonEngine engine(nullptr);
        engine.DllName = dll_;
        engine.OnBeforeUnload.Bind(&log, &TEventLog::BeforeUnload);
        engine.AddClient(&first);
        engine.LoadDll();
        ASSERT_TRUE(engine.Initialized());
        // Still registered at the end, so it gets ClearEngine, but no Finalize because it was
        // never initialised.
        engine.AddClient(&idle); // registered late: never initialised by the engine
        // Drops the start-up lines and leaves only the shut-down to compare.
        log.Lines.clear();
    }
    // Finalize needs a live interpreter and sees one, while OnBeforeUnload finds it stopped but
    // the library still mapped, so its functions can still be called.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"First.Finalize(running)", "First.ClearEngine",
                                                   "Idle.ClearEngine", "OnBeforeUnload(stopped)"}));
    // The global pointer must be cleared with the engine, or a later engine would be refused as a
    // second one.
    EXPECT_EQ(PythonEngineOrNull(), nullptr);
}

TEST_P(InterpreterTest, WithoutAutoFinalizeClientsAreStillFinalized) {
    TEventLog log;
    TRecordingClient client("Client", log.Lines);
    {
        TPythonEngine engine(nullptr);
        engine.DllName = dll_;
        engine.AutoFinalize = false;
        engine.AutoUnload = false; // a running interpreter's library must stay mapped
        engine.OnBeforeUnload.Bind(&log, &TEventLog::BeforeUnload);
        engine.AddClient(&client);
        engine.LoadDll();
        ASSERT_TRUE(engine.Initialized());
        log.Lines.clear();
    }
    // Nothing is unloaded, so there is no OnBeforeUnload line, but the clients still have to let
    // go of their Python objects and of the engine.
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"Client.Finalize(running)", "Client.ClearEngine"}));
}

TEST_P(InterpreterTest, SecondEngineIsRefusedAndTheFirstStaysReachable) {
    TPythonEngine first(nullptr);
    first.DllName = dll_;
    first.LoadDll();
    ASSERT_TRUE(first.Initialized());
    try {
        // The constructor throws after part of the object has been built. Undoing that part must
        // not clear the global pointer, which belongs to the first engine.
        TPythonEngine second(nullptr);
        FAIL() << "a second engine was created";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message, "There is already one instance of TPythonEngine running");
    }
    EXPECT_EQ(&GetPythonEngine(), &first);
    // PyRun_SimpleString returns 0 on success and -1 when the code raised, so this also shows that
    // the first interpreter still works.
    EXPECT_EQ(first.PyRun_SimpleString("x = 1"), 0);
}

TEST_P(InterpreterTest, RestartsAfterTheFirstEngineIsGone) {
    // Each round starts and fully shuts down an engine in the same process, so the second one
    // finds whatever the first left behind.
    for (int round = 0; round < 2; ++round) {
        TPythonEngine engine(nullptr);
        engine.DllName = dll_;
        engine.LoadDll();
        ASSERT_TRUE(engine.Initialized()) << "round " << round;
        EXPECT_EQ(engine.PyRun_SimpleString("import sys, os\nassert 'os' in sys.modules"), 0);
    }
}

// CPython 3.12 crashes when it starts again after these imports; every other
// version restarts with them. The engine refuses that one restart cleanly.
TEST_P(InterpreterTest, RestartAfterExtensionImportsRunsOrIsRefusedCleanly) {
    // The assert makes decimal do some arithmetic, so a module that imports but no longer works
    // after a restart fails too.
    const char* imports = "import datetime, decimal, ctypes, sqlite3, asyncio\n"
                          "assert decimal.Decimal('1.5') * 2 == 3\n";
    // Kept outside the scope because the version can only be asked of a loaded engine, and that
    // engine is gone when the choice is made.
    int minor = 0;
    {
        TPythonEngine engine(nullptr);
        engine.DllName = dll_;
        engine.LoadDll();
        ASSERT_TRUE(engine.Initialized());
        minor = engine.PythonMinorVersion();
        engine.ExecString(imports);
    }
    TPythonEngine engine(nullptr);
    engine.DllName = dll_;
    if (minor != 12) {
        engine.LoadDll();
        ASSERT_TRUE(engine.Initialized());
        engine.ExecString(imports);
        return;
    }
    try {
        engine.LoadDll();
        FAIL() << "the restart was not refused";
    } catch (const EPythonError& e) {
        const std::string text = e.what();
        // Only parts of the message are compared: the reason, and the name of one module that
        // stands in the way.
        EXPECT_NE(text.find("cannot be restarted in this process"), std::string::npos) << text;
        EXPECT_NE(text.find("_datetime"), std::string::npos) << text;
    }
    // After the refusal the engine must behave like one that never started, raising on use instead
    // of calling into the library.
    EXPECT_FALSE(engine.Initialized());
    EXPECT_THROW(engine.ExecString("x = 1"), EPythonError);
}

TEST_P(InterpreterTest, UsesTheStandardLibraryNextToTheLoadedLibrary) {
    TPythonEngine engine(nullptr);
    engine.DllName = dll_;
    engine.LoadDll();
    ASSERT_TRUE(engine.Initialized());
    PPyObject globals = engine.PyModule_GetDict(engine.PyImport_AddModule("__main__"));
    // Slicing version_info gives a plain tuple of two numbers, which the % operator spreads over
    // both places.
    PPyObject version = engine.PyRun_String("'%d.%d' % __import__('sys').version_info[:2]",
                                            py::kEvalInput, globals, globals);
    ASSERT_NE(version, nullptr);
    const std::string minor = "3." + std::to_string(engine.PythonMinorVersion());
    EXPECT_EQ(engine.PyUnicode_AsUTF8(version), minor);
    engine.Py_DECREF(version);
    // os.py of the same version was found (not a neighbour's on PATH).
    const std::string check = "__import__('os').__file__.find('python" + minor + "/') >= 0";
    // The slash in the searched text closes the version number, so a shorter version can't match
    // the directory of a longer one, as python3.1 would match python3.12.
    PPyObject ok = engine.PyRun_String(check.c_str(), py::kEvalInput, globals, globals);
    ASSERT_NE(ok, nullptr);
    // A Python comparison returns the one True object, so comparing pointers is enough.
    EXPECT_EQ(ok, engine.Py_True());
    engine.Py_DECREF(ok);
}

// Test names may hold only letters, digits and underscores, so "" and "3.10" need VersionName,
// which makes them Default and Py3_10.
INSTANTIATE_TEST_SUITE_P(Versions, InterpreterTest, testing::ValuesIn(kPythonVersions),
                         VersionName);

// ---- Without an interpreter --------------------------------------------------------

TEST(EngineChecks, RefuseUseBeforeTheInterpreterRuns) {
    try {
        GetPythonEngine();
        FAIL();
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message, "No Python engine was created");
    }
    // From here on an engine exists but has not been started, which GetPythonEngine reports with a
    // message of its own.
    TPythonEngine engine(nullptr);
    try {
        GetPythonEngine();
        FAIL();
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message, "The Python engine is not properly initialized");
    }
    try {
        engine.CheckPython();
        FAIL();
    } catch (const EPythonError& e) {
        EXPECT_EQ(e.Message, std::string("Python is not loaded: the library \"") +
                                 DefaultPythonDll() + "\" has not been loaded");
    }
    EXPECT_EQ(engine.DllName, DefaultPythonDll());
    EXPECT_EQ(engine.APIVersion, 1013);
    EXPECT_TRUE(engine.AutoUnload && engine.AutoLoad && engine.FatalAbort && engine.FatalMsgDlg);
}

// An engine that never got a usable interpreter refuses every operation that
// needs one with EPythonError, instead of calling through an unbound entry:
// before LoadDll, after a library that is no Python, after a binding that
// stopped at a missing symbol (the process going on with FatalAbort false).
class WithoutInterpreter : public testing::TestWithParam<const char*> {};

TEST_P(WithoutInterpreter, EveryOperationRaisesEPythonError) {
    // Catches the message box of a failed load, so that no real one is shown and the boxes can be
    // counted.
    TMessageCapture boxes;
    TPythonEngine engine(nullptr);
    engine.FatalAbort = false;
    const std::string library = GetParam();
    if (!library.empty()) {
        // "no_list_new" names a library built by the test suite and has to be turned into its
        // path; any other name goes to the loader as it is.
        engine.DllName = library == "no_list_new" ? StandIn(library) : library;
        engine.LoadDll();
        // With FatalAbort off, a failed LoadDll shows exactly one box and returns normally, so the
        // caller has to ask Initialized.
        EXPECT_EQ(boxes.Boxes.size(), 1u);
    }
    ASSERT_FALSE(engine.Initialized());
    vcl::TStringList lines;
    lines.Add("a");
    // Null on purpose: with a running interpreter PyObjectAsVariant and PyObjectAsString accept
    // null and return a value, so an exception here shows that the check for the interpreter comes
    // first.
    PPyObject none = nullptr;
    // The calls are wrapped in functions so that each runs inside the try block of the loop, and
    // one that fails to throw doesn't stop the rest.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"CheckExecSyntax", [&] { engine.CheckExecSyntax("x = 1"); }},
        {"CheckEvalSyntax", [&] { engine.CheckEvalSyntax("1"); }},
        {"FindModule", [&] { engine.FindModule("sys"); }},
        {"FindFunction", [&] { engine.FindFunction("os", "getcwd"); }},
        {"VariantAsPyObject", [&] { engine.VariantAsPyObject(vcl::Variant(1)); }},
        {"PyObjectAsVariant", [&] { engine.PyObjectAsVariant(none); }},
        {"ArrayToPyTuple",
         [&] {
             engine.ArrayToPyTuple({1, "a"});
         }},
        {"StringsToPyList", [&] { engine.StringsToPyList(lines); }},
        {"MakePyString", [&] { engine.MakePyString("a"); }},
        {"MakePyTuple", [&] { engine.MakePyTuple({}); }},
        {"Py_BuildValue", [&] { engine.Py_BuildValue("i", {1}); }},
        {"PyObject_CallMethod", [&] { engine.PyObject_CallMethod(none, "m", "", {}); }},
        {"RaiseError", [&] { engine.RaiseError(); }},
        {"Py_FlushLine", [&] { engine.Py_FlushLine(); }},
        {"ExecString", [&] { engine.ExecString("1"); }},
        {"EvalStringAsStr", [&] { engine.EvalStringAsStr("1"); }},
        {"EvalFunctionNoArgs", [&] { engine.EvalFunctionNoArgs(nullptr); }},
        {"PyObjectAsString", [&] { engine.PyObjectAsString(nullptr); }},
        {"Initialize", [&] { engine.Initialize(); }},
    };
    for (const auto& [name, call] : operations) {
        try {
            call();
            ADD_FAILURE() << name << ": no exception";
        } catch (const EPythonError& e) {
            // The type alone would not be enough, since RaiseError and failing Python code can
            // also end in an EPythonError. The text shows that the missing interpreter was the
            // cause.
            EXPECT_NE(e.Message.find("Python is not loaded: the library"), std::string::npos)
                << name << ": " << e.Message;
        }
    }
    // Initialize was among the refused calls and must not have left the engine marked as running.
    EXPECT_FALSE(engine.Initialized());
}

INSTANTIATE_TEST_SUITE_P(States, WithoutInterpreter,
                         testing::Values("", "libm.so.6", "no_list_new"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Converted to std::string so that == compares the text; on the raw
                             // parameter it would compare pointers.
                             const std::string p = info.param;
                             return std::string(p.empty()          ? "NotLoaded"
                                                : p == "libm.so.6" ? "NotPython"
                                                                   : "MissingSymbol");
                         });

TEST(EngineChecks, DesignModeLoadsNothingAndAllowsOneEnginePerForm) {
    vcl::TComponent form(nullptr);
    form.SetDesigning(true);
    TPythonEngine* engine = nullptr;
    {
        vcl::TComponentLoader loader(&form);
        engine = new TPythonEngine(&form);
        // Must be set before the loader's scope ends, because that is when an engine outside
        // design mode would load the library.
        engine->SetDesigning(true);
    }
    EXPECT_FALSE(engine->IsHandleValid());
    EXPECT_FALSE(engine->Initialized());
    try {
        // When a constructor throws, new frees the memory itself, so nothing is left to delete.
        // The first engine belongs to the form and goes with it.
        new TPythonEngine(&form);
        FAIL() << "a second engine was dropped";
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message, "You can't drop more than one TPythonEngine component");
    }
}

TEST(EngineChecks, ClientLookupsAndTheirMessages) {
    // No library is loaded in this test: adding, finding and removing clients works without an
    // interpreter.
    TPythonEngine engine(nullptr);
    std::vector<std::string> log;
    TRecordingClient a("A", log);
    engine.AddClient(&a);
    EXPECT_EQ(engine.GetClientCount(), 1);
    EXPECT_EQ(engine.GetClients(0), &a);
    EXPECT_THROW(engine.GetClients(1), vcl::EListError);
    // A client named A is registered, but it is not a type, a module or a methods component, so
    // the name alone must not be enough for a match. Each message repeats the name as it was asked
    // for.
    const std::pair<std::function<void()>, std::string> cases[] = {
        {[&] { engine.TypeByName("A"); }, "Could not find type: A"},
        {[&] { engine.ModuleByName("A"); }, "Could not find module: A"},
        {[&] { engine.MethodsByName("a"); }, "Could not find component: a"},
    };
    for (const auto& [call, message] : cases) {
        try {
            call();
            ADD_FAILURE() << message;
        } catch (const vcl::Exception& e) {
            EXPECT_EQ(e.Message, message);
        }
    }
    // The engine is declared first and so destroyed last. Without this call it would still hold a
    // pointer to a client that is already gone.
    engine.RemoveClient(&a);
    EXPECT_EQ(engine.GetClientCount(), 0);
    EXPECT_TRUE(log.empty()); // never initialised, so never finalised
}
