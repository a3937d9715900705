// Calling a host method through its thunk against a plain C function with
// the same body, both published in one module and called from a Python loop.
// Prints the ratio (thunk / plain) last.

#include "BenchScript.h"
#include "Pybind11Peer.h"
#include "TimesReporter.h"

#include "engine/Boundary.h"
#include "engine/PythonEngine.h"
#include "extension/PythonModule.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace pyhost;

namespace {

long gCalls = 0;

// The work shared by both paths, so that only the way in differs. The reference to None passes to
// the caller.
py::PPyObject Body() {
    ++gCalls;
    return GetPythonEngine().ReturnNone();
}

// An exception leaving a noexcept function ends the process, and none may unwind through the
// interpreter's C frames, so the body runs inside RunAtBoundary.
py::PPyObject PlainFunction(py::PPyObject, py::PPyObject) noexcept {
    return RunAtBoundary([] { return Body(); });
}

struct THost {
    py::PPyObject Method(py::PPyObject, py::PPyObject) { return Body(); }
};

// The published method keeps this object's address. Declared before gEngine, it is also destroyed
// after it.
THost gHost;
std::unique_ptr<TPythonEngine> gEngine;

void Start() {
    if (gEngine) return;
    gEngine = std::make_unique<TPythonEngine>(nullptr);
    auto* module = new TPythonModule(gEngine.get());
    module->SetModuleName("bench");
    // Both functions are added before LoadDll, so the script's `import bench` finds them in one
    // module.
    module->AddMethod("plain", &PlainFunction, nullptr);
    module->AddHostMethod("host", HostMethod<&THost::Method>(&gHost), nullptr);
    module->SetEngine(gEngine.get());
    gEngine->LoadDll();
    bench::Exec("import bench\n"
                "def loop(f):\n"
                "  for _ in range(1000000):\n"
                "    f()\n");
}

// Builds, for example, "loop(bench.plain)". The attribute is looked up once, when the argument is
// evaluated, and not on each of the 10^6 calls.
double RunLoop(const char* name) {
    return bench::TimeExec(std::string("loop(bench.") + name + ")");
}

// pybind11's module function with the same body, where pybind11 is found.
double RunPybind11Loop() {
#ifdef PYHOST_BENCH_PYBIND11
    // The import is timed too, but after the first run it only finds the module already loaded.
    return bench::TimeExec("import pbpeer\nloop(pbpeer.f)");
#else
    // A negative time marks the peer as absent; main tests for it.
    return -1;
#endif
}

void BM_PlainFunction(benchmark::State& state) {
    Start();
    for (auto _ : state)
        RunLoop("plain");
}
void BM_HostMethod(benchmark::State& state) {
    Start();
    for (auto _ : state)
        RunLoop("host");
}
BENCHMARK(BM_PlainFunction)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_HostMethod)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Start();
    const auto [plain, host] =
        bench::BestInterleaved([] { return RunLoop("plain"); }, [] { return RunLoop("host"); });
    // The times are seconds for 10^6 calls, so the factor 1e3 gives milliseconds per loop and
    // equally nanoseconds per call: 0.05 s is 50 ms, or 50 ns a call.
    std::printf("10^6 calls: plain %.1f ms, host method %.1f ms\n", plain * 1e3, host * 1e3);
    std::printf("ratio host/plain: %.3f\n", host / plain);
    double peer = -1;
    // This run's time is only compared with zero. It also gets the first import done before the
    // measured rounds.
    if (RunPybind11Loop() >= 0) {
        const auto [peerBest, host2] = bench::BestInterleaved(
            RunPybind11Loop, [] { return RunLoop("host"); }, 3);
        (void)host2;
        // The host time measured beside the peer is dropped; the ratio uses `host` from the first
        // comparison.
        peer = peerBest;
        std::printf("10^6 calls: pybind11 function %.1f ms, ratio host/pybind11: %.3f\n",
                    peer * 1e3, host / peer);
    }
    // Per call, the script's loop included alike in all three.
    bench::TableRow("host method from a script (module function)", host * 1e3, "C function",
                    plain * 1e3, peer < 0 ? -1 : peer * 1e3);
    // Ends the interpreter here, inside main, rather than during static destruction.
    gEngine.reset();
    benchmark::Shutdown();
    return 0;
}
