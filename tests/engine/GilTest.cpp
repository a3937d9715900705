// The main thread keeps the GIL and lets it go only while the message loop
// waits; other host threads take it with TGilGuard.

#include "EngineTestSupport.h"

#include "engine/Gil.h"

#include <atomic>
#include <thread>

#include "vcl/Application.h"

using namespace pyhost;
using namespace pyhost::test;

class GilTest : public RunningInterpreterTest {};

TEST_P(GilTest, ScriptThreadRunsWhileTheHostWaitsForMessages) {
    Run("import threading, time\n"
        "finished = False\n"
        "def work():\n"
        "  global finished\n"
        "  time.sleep(0.05)\n"
        "  finished = True\n"
        "worker = threading.Thread(target=work)\n"
        "worker.start()\n");
    vcl::TApplication& app = vcl::Application();
    const int timer = app.SetTimer(20, [] {});
    bool finished = false;
    // Only C calls on this thread from here on: no byte code runs that could
    // hand the GIL over by itself, so only the idle hook lets the worker in.
    for (int i = 0; i < 100 && !finished; ++i) {
        app.HandleMessage();
        finished = engine_->PyDict_GetItemString(globals_, "finished") == engine_->Py_True();
    }
    app.KillTimer(timer);
    EXPECT_TRUE(finished);
    Run("worker.join()\n");
}

TEST_P(GilTest, AnotherHostThreadCallsTheInterpreterUnderTheGuard) {
    vcl::TApplication& app = vcl::Application();
    long result = 0; // written by the host thread before `done`
    std::atomic<bool> done{false};
    std::thread host([&] {
        TGilGuard gil;
        PPyObject v = engine_->PyRun_String("sum(range(10))", py::kEvalInput, globals_, globals_);
        result = v ? engine_->PyLong_AsLong(v) : -1;
        engine_->Py_XDECREF(v);
        done = true;
    });
    const int timer = app.SetTimer(20, [] {});
    for (int i = 0; i < 100 && !done; ++i) app.HandleMessage();
    app.KillTimer(timer);
    host.join();
    EXPECT_EQ(result, 45);
}

INSTANTIATE_TEST_SUITE_P(Versions, GilTest, testing::ValuesIn(kPythonVersions), VersionName);
