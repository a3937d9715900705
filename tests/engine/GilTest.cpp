// The main thread keeps the GIL and lets it go only while the message loop
// waits; other host threads take it with TGilGuard.

#include "EngineTestSupport.h"

#include "engine/Gil.h"
#include "engine/PythonErrors.h"

#include <chrono>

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
    for (int i = 0; i < 100 && !done; ++i)
        app.HandleMessage();
    app.KillTimer(timer);
    host.join();
    EXPECT_EQ(result, 45);
}

// A host blocking on the main thread outside the message loop lets Python
// threads run only inside a TMainThreadGilRelease; a host thread can still
// use the interpreter there through TGilGuard, and a nested release is harmless.
TEST_P(GilTest, ScriptThreadRunsWhileTheMainThreadBlocksInARelease) {
    Run("import threading, time\n"
        "ticks = 0\n"
        "stop = False\n"
        "def work():\n"
        "  global ticks\n"
        "  while not stop:\n"
        "    ticks += 1\n"
        "    time.sleep(0.001)\n"
        "worker = threading.Thread(target=work)\n"
        "worker.start()\n");
    auto ticks = [&] {
        return engine_->PyLong_AsLong(engine_->PyDict_GetItemString(globals_, "ticks"));
    };
    // Blocking without the release: the worker cannot take the GIL.
    long before = ticks();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_LE(ticks() - before, 1);
    before = ticks();
    long seen = before;
    {
        TMainThreadGilRelease release;
        {
            TMainThreadGilRelease nested; // does nothing: the GIL is already let go
        }
        // The main thread sits here as in a blocking call; a host thread
        // watches the worker under the GIL it takes for itself.
        std::thread([&] {
            for (int i = 0; i < 400 && seen - before < 5; ++i) {
                {
                    TGilGuard gil;
                    seen = ticks();
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }).join();
    }
    EXPECT_GE(seen - before, 5) << "the worker made no progress while the main thread was blocked";
    EXPECT_GE(ticks(), seen);
    Run("stop = True\nworker.join()\n"); // the GIL is back on the main thread

    std::thread([&] { EXPECT_THROW(TMainThreadGilRelease release, EPythonError); }).join();
}

INSTANTIATE_TEST_SUITE_P(Versions, GilTest, testing::ValuesIn(kPythonVersions), VersionName);
