// Eight Python threads print and call host functions (a host module's and
// the script-side classes' methods) while the main thread runs the message
// loop with timers that run Python and simulated clicks whose handler calls
// into Python. Every line arrives whole and once, in each thread's order;
// every host call gives its answer; the loop ends; nothing deadlocks.
//
// Also the test of the thread sanitizer preset: `./dev test tsan` (or
// `ctest --preset tsan -R Threads`) runs it there.

#include "engine/Gil.h"
#include "engine/PyRef.h"
#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "extension/PythonModule.h"
#include "vcl/Application.h"
#include "vcl/StdCtrls.h"
#include "wrappers/PythonVclStd.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace pyhost;

constexpr int kThreads = 8;
constexpr int kLines = 150; // per thread

std::atomic<int> gFinished{0};
std::atomic<long> gHostCalls{0};

// host.add(a, b): a + b, counted.
PPyObject HostAdd(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        long a = 0, b = 0;
        if (e.PyTuple_Size(args) != 2) {
            e.PyErr_SetString(*e.PyExc_TypeError, "add() takes two numbers");
            return nullptr;
        }
        a = e.PyLong_AsLong(e.PyTuple_GetItem(args, 0));
        b = e.PyLong_AsLong(e.PyTuple_GetItem(args, 1));
        if (e.PyErr_Occurred()) return nullptr;
        gHostCalls.fetch_add(1, std::memory_order_relaxed);
        return e.PyLong_FromLong(a + b);
    });
}

// host.finished(): a thread says it is done.
PPyObject HostFinished(PPyObject, PPyObject) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        gFinished.fetch_add(1);
        return GetPythonEngine().ReturnNone();
    });
}

const char* const kWorkers = R"(
import threading, time, Classes, host
errors = []
ticks = 0
clicks = 0
go = threading.Event()  # set by the main thread's timer, once the loop runs
def tick():
    global ticks
    ticks += 1
    if ticks == 5:
        go.set()
def work(k):
    try:
        go.wait()
        s = Classes.TStringList()
        for i in range(%d):
            if i %% 25 == 0:
                time.sleep(0.001)
            print('t%%d %%d' %% (k, i))
            if host.add(i, k) != i + k:
                errors.append('add %%d %%d' %%(k, i))
            s.Add('%%d' %% i)
        if s.Count != %d or s.Strings(7) != '7':
            errors.append('strings %%d' %% k)
        s.Free()
    except BaseException as e:
        errors.append(repr(e))
    finally:
        host.finished()
workers = [threading.Thread(target=work, args=(k,)) for k in range(%d)]
for w in workers:
    w.start()
)";

std::string Workers() {
    char text[2048];
    std::snprintf(text, sizeof text, kWorkers, kLines, kLines, kThreads);
    return text;
}

TEST(Threads, PythonThreadsPrintAndCallTheHostWhileTheLoopRuns) {
    vcl::TComponent owner(nullptr);
    auto* engine = new TPythonEngine(&owner);
    auto* io = new TPythonInputOutput(&owner);
    std::mutex linesLock;
    std::vector<std::string> lines;
    io->SetOnSendData([&](vcl::TObject*, const std::string& line) {
        std::lock_guard guard(linesLock);
        lines.push_back(line);
    });
    engine->SetIO(io);
    (new TPythonVclStd(&owner))->SetEngine(engine);
    auto* host = new TPythonModule(&owner);
    host->SetModuleName("host");
    host->AddMethod("add", &HostAdd, "");
    host->AddMethod("finished", &HostFinished, "");
    host->SetEngine(engine);
    engine->LoadDll();
    ASSERT_TRUE(engine->Initialized());

    // Simulated input: a button whose clicks run Python, pressed from a timer.
    vcl::TButton button(nullptr);
    int clicks = 0;
    button.OnClick = [&](vcl::TObject*) {
        ++clicks;
        engine->ExecString("clicks += 1\n");
    };
    engine->ExecString(Workers());
    vcl::TApplication& app = vcl::Application();
    int ticks = 0;
    const int pyTimer = app.SetTimer(1, [&] {
        ++ticks;
        engine->ExecString("tick()\n");
    });
    const int inputTimer = app.SetTimer(2, [&] { button.Click(); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (gFinished.load() < kThreads && std::chrono::steady_clock::now() < deadline)
        app.HandleMessage();
    app.KillTimer(pyTimer);
    app.KillTimer(inputTimer);
    ASSERT_EQ(gFinished.load(), kThreads) << "the threads did not finish in time";
    engine->ExecString("for w in workers:\n    w.join()\n");

    EXPECT_EQ(engine->EvalStringAsStr("errors"), "[]");
    EXPECT_EQ(gHostCalls.load(), static_cast<long>(kThreads) * kLines);
    EXPECT_EQ(engine->EvalStringAsStr("ticks"), std::to_string(ticks));
    EXPECT_EQ(engine->EvalStringAsStr("clicks"), std::to_string(clicks));
    EXPECT_GT(ticks, 0);
    EXPECT_GT(clicks, 0);

    // Every line whole, once, and each thread's in its order.
    std::lock_guard guard(linesLock);
    std::map<int, int> next; // thread -> the line it prints next
    int whole = 0;
    for (const std::string& line : lines) {
        int k = -1, i = -1;
        char rest = 0;
        if (std::sscanf(line.c_str(), "t%d %d%c", &k, &i, &rest) != 2 || k < 0 || k >= kThreads) {
            ADD_FAILURE() << "a mixed or broken line: \"" << line << "\"";
            continue;
        }
        EXPECT_EQ(i, next[k]) << "thread " << k << " out of order";
        next[k] = i + 1;
        ++whole;
    }
    EXPECT_EQ(whole, kThreads * kLines);
}

} // namespace

namespace {

// print() writes a line's text and its end in two calls; another thread may
// write in between. Each thread's line stays its own.
TEST(Threads, ALineOneThreadBeganIsFinishedByThatThread) {
    pyhost::TPythonInputOutput io(nullptr);
    std::vector<std::string> lines;
    io.SetOnSendData([&](vcl::TObject*, const std::string& line) { lines.push_back(line); });
    auto on = [&](const char* text) { std::thread([&] { io.Write(text); }).join(); };
    std::thread first([&] {
        io.Write("first");
        on("second\nthird ");
        io.Write(" line\n");
    });
    first.join();
    on("part\n");
    EXPECT_EQ(lines, (std::vector<std::string>{"second", "first line", "part"}));
}

} // namespace
