// The main thread and Python threads: the main thread holds the GIL, so a
// Python thread only runs while the host lets it go. Around blocking host
// work (here a wait) a `TMainThreadGilRelease` lets it go; inside that
// scope, code that needs the interpreter takes the GIL with a `TGilGuard`.
//
// Run: build/default/examples/example_gil_release

#include "engine/Gil.h"
#include "engine/PythonEngine.h"

#include <chrono>
#include <cstdio>
#include <thread>

using namespace pyhost;

int main() {
    TPythonEngine engine(nullptr);
    engine.LoadDll();
    engine.ExecString(R"(
import threading, time
ticks = 0
def work():
    global ticks
    for _ in range(5):
        ticks += 1
        time.sleep(0.01)
worker = threading.Thread(target=work)
worker.start()
)");
    {
        TMainThreadGilRelease release; // the worker runs while the host waits
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (bool alive = true; alive && std::chrono::steady_clock::now() < deadline;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            TGilGuard gil; // the interpreter, briefly, from inside the released scope
            alive = engine.EvalStringAsStr("worker.is_alive()") == "True";
        }
    }
    engine.ExecString("worker.join()");
    const std::string ticks = engine.EvalStringAsStr("ticks");
    std::printf("the worker ticked %s times while the host waited\n", ticks.c_str());
    return ticks == "5" ? 0 : 1;
}
