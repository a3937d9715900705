// What a broken or unsuitable interpreter library does to the engine, with
// the stand-in libraries the test suite builds.

#include "EngineTestSupport.h"

#include <cerrno>

using namespace pyhost;
using namespace pyhost::test;

namespace {

// Index of a row in the binding order.
std::size_t RowIndex(const std::string& name) {
    // Searches the rows in the order in which they are bound, so the index also tells how many
    // rows come before the name.
    const auto rows = TPythonInterface::BindingOrder();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].Name == name) return i;
    ADD_FAILURE() << "no row " << name;
    // The row count is returned for an unknown name, an index past the last row; the failure is
    // already recorded by then.
    return rows.size();
}

} // namespace

// The parameter is the symbol that the chosen library lacks.
class MissingSymbol : public testing::TestWithParam<const char*> {};

TEST_P(MissingSymbol, LeavesExactlyTheEarlierEntriesBoundAndRefusesStartUp) {
    const std::string missing = GetParam();
    // Each symbol needs a library built without it, so a further parameter value also needs a
    // branch here.
    const std::string variant = missing == "PyList_New" ? "no_list_new" : "no_call_method";
    TMessageCapture boxes;
    TPythonEngine engine(nullptr);
    engine.DllName = StandIn(variant);
    // With this off, a failed load returns to the test instead of ending the process.
    engine.FatalAbort = false;
    engine.LoadDll();

    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text,
              "Error " + std::to_string(ESRCH) + ": could not map symbol \"" + missing + "\"");
    EXPECT_EQ(boxes.Boxes[0].Caption, "Error");
    EXPECT_EQ(boxes.Boxes[0].Flags, 0x2010u);

    // Binding stops at the first required symbol it cannot find. If that were row 5, rows 0 to 4
    // would stay bound, optional ones aside, and row 5 and all later ones would be null.
    const std::size_t stop = RowIndex(missing);
    const auto rows = TPythonInterface::BindingOrder();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool bound = engine.EntryByName(rows[i].Name) != nullptr;
        const bool expected = i < stop && !rows[i].Optional; // the stand-in has no optional rows
        EXPECT_EQ(bound, expected) << rows[i].Name;
    }
    // Start-up is refused: the checks stop every later use.
    EXPECT_FALSE(engine.Initialized());
    EXPECT_THROW(engine.CheckPython(), vcl::Exception);
    try {
        GetPythonEngine();
        // Reached only when nothing was thrown.
        FAIL();
    } catch (const vcl::Exception& e) {
        EXPECT_EQ(e.Message, "The Python engine is not properly initialized");
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, MissingSymbol,
                         testing::Values("PyList_New", "_PyObject_CallMethod_SizeT"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // The symbol serves as the test name, which works because it holds
                             // only letters, digits and underscores.
                             return std::string(info.param);
                         });

TEST(BindingFailureDeathTest, MissingSymbolShowsBothMessagesAndExits) {
    // This style runs the test binary anew for the child process instead of just forking, which is
    // more reliable when threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // FatalAbort keeps its default, so LoadDll itself ends the process with code 1. The expected
    // text is a regular expression matched against the child's standard error.
    EXPECT_EXIT(
        {
            TPythonEngine engine(nullptr);
            engine.DllName = StandIn("no_list_new");
            engine.LoadDll();
        },
        testing::ExitedWithCode(1),
        "Error: Error 3: could not map symbol \"PyList_New\"\n"
        "Error: Python could not be properly initialized. We must quit.");
}

TEST(BindingFailureDeathTest, MissingLibraryShowsTheLoaderCodeAndExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Here the library cannot be opened at all, so the first message carries code 2 and the
    // library's name in place of a symbol; the second message stays the same.
    EXPECT_EXIT(
        {
            TPythonEngine engine(nullptr);
            engine.DllName = "libpyhost-no-such-python.so";
            engine.LoadDll();
        },
        testing::ExitedWithCode(1),
        "Error: Error 2: Could not open Dll \"libpyhost-no-such-python.so\"\n"
        "Error: Python could not be properly initialized. We must quit.");
}

TEST(BindingFailure, WithBothFlagsOffNothingIsShownRaisedOrBound) {
    // One library cannot be opened, the other opens but lacks a required symbol.
    const std::string libraries[] = {"libpyhost-no-such-python.so", StandIn("no_list_new")};
    for (const std::string& library : libraries) {
        TMessageCapture boxes;
        TPythonEngine engine(nullptr);
        engine.DllName = library;
        engine.FatalAbort = false;
        engine.FatalMsgDlg = false;
        EXPECT_NO_THROW(engine.LoadDll());
        EXPECT_TRUE(boxes.Boxes.empty()) << library;
        EXPECT_FALSE(engine.Initialized()) << library;
        // A library that opened keeps the rows before the missing symbol bound, so null entries
        // can be demanded only when there is no handle.
        if (!engine.IsHandleValid()) { // the missing library: no entry at all
            for (const TBindingRow& row : TPythonInterface::BindingOrder())
                EXPECT_EQ(engine.EntryByName(row.Name), nullptr) << row.Name;
        }
    }
}

TEST(BindingFailure, UnsupportedInterpretersAreRefusedBeforeBinding) {
    const std::pair<std::string, std::string> cases[] = {
        {"py37", "Python 3.7.16 is not supported: pyhost needs CPython 3.8 or later"},
        {"freethreaded", "Python 3.13.0 is a free-threaded build, which pyhost does not support"},
    };
    for (const auto& [variant, message] : cases) {
        TMessageCapture boxes;
        TPythonEngine engine(nullptr);
        engine.DllName = StandIn(variant);
        engine.FatalAbort = false;
        engine.LoadDll();
        ASSERT_EQ(boxes.Boxes.size(), 1u) << variant;
        // Compares just the start of the text: rfind from position 0 can match only there, so the
        // message may go on after it.
        EXPECT_EQ(boxes.Boxes[0].Text.rfind(message, 0), 0u) << boxes.Boxes[0].Text;
        EXPECT_FALSE(engine.Initialized());
        EXPECT_EQ(engine.PyList_New, nullptr); // nothing bound
    }
}

TEST(BindingFailure, ALibraryWithoutTheOptionalRowsBindsAndStarts) {
    TMessageCapture boxes;
    TPythonEngine engine(nullptr);
    engine.DllName = StandIn("full");
    engine.FatalAbort = false;
    engine.LoadDll();
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_TRUE(engine.Initialized());
    // An optional symbol that is absent leaves its entry null without any message, so code must
    // test such an entry before calling it.
    EXPECT_EQ(engine.EntryByName("PyCode_Addr2Line"), nullptr);
    EXPECT_EQ(engine.Py_SetPythonHome, nullptr);
    EXPECT_NE(engine._PyObject_CallMethod_SizeT, nullptr);
}

// ---- The loader on its own ------------------------------------------------------------

namespace {
// Counts the two loader events; it derives from TObject so that its methods can be bound as
// handlers.
struct TCounter : vcl::TObject {
    int AfterLoad = 0, BeforeUnload = 0;
    void OnAfter(vcl::TObject*) { ++AfterLoad; }
    void OnBefore(vcl::TObject*) { ++BeforeUnload; }
};
} // namespace

TEST(DynamicDll, ImportsByNameAndReportsAMissingSymbol) {
    TCounter counter;
    TDynamicDll dll(nullptr);
    dll.OnAfterLoad.Bind(&counter, &TCounter::OnAfter);
    dll.OnBeforeUnload.Bind(&counter, &TCounter::OnBefore);
    dll.UnloadDll(); // nothing loaded: no event
    EXPECT_EQ(counter.BeforeUnload, 0);
    // OpenDll takes the library as an argument and fires the load event once the library is open.
    dll.OpenDll(StandIn("full"));
    ASSERT_TRUE(dll.IsHandleValid());
    EXPECT_EQ(counter.AfterLoad, 1);
    EXPECT_NE(dll.Import("PyList_New"), nullptr);
    try {
        dll.Import("PyNo_Such");
        FAIL();
    } catch (const EDLLImportError& e) {
        EXPECT_EQ(e.Message, "Error 3: could not map symbol \"PyNo_Such\"");
        // The exception carries the symbol and the error code as fields, so a handler need not
        // parse the message.
        EXPECT_EQ(e.SymbolName, "PyNo_Such");
        EXPECT_EQ(e.LastErrorCode, ESRCH);
    }
    dll.UnloadDll();
    // The second call finds nothing loaded, so after three calls in all the unload event has fired
    // once.
    dll.UnloadDll();
    EXPECT_EQ(counter.BeforeUnload, 1);
    EXPECT_FALSE(dll.IsHandleValid());
    // The two spaces enclose an empty library name: the one passed to OpenDll does not appear in
    // this message.
    EXPECT_EQ(dll.GetQuitMessage(), "Dll  could not be loaded. We must quit.");
}
