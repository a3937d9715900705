// Engine start-up and shut-down (load the library, bind the table, start
// the interpreter, finalise it, release the library) against a bare program
// linked with libpython that calls Py_Initialize and Py_Finalize. Both are
// measured as whole process runs, alternating, so that each pays the same
// process and dynamic-loading costs; the last line is the ratio of medians.
// For the closing table the engine, the bare program and (where found) a
// program starting and stopping through pybind11's scoped interpreter run
// in turn, round after round.

#include "TimesReporter.h"

#include "engine/PythonEngine.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

std::string gSelf;
std::vector<double> gEngineTimes, gBareTimes;

// Runs one program to its end; returns the wall time in milliseconds.
double RunProcess(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        std::perror("posix_spawn");
        std::exit(2);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const auto end = std::chrono::steady_clock::now();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "%s failed (status %d)\n", args[0], status);
        std::exit(2);
    }
    return std::chrono::duration<double, std::milli>(end - start).count();
}

void BM_EngineStartupShutdown(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = RunProcess({gSelf, "--engine-child"});
        gEngineTimes.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

void BM_BarePythonStartupShutdown(benchmark::State& state) {
    for (auto _ : state) {
        const double ms = RunProcess({PYHOST_BARE_PYTHON_STARTUP});
        gBareTimes.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
}

BENCHMARK(BM_BarePythonStartupShutdown)
    ->UseManualTime()
    ->Iterations(15)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EngineStartupShutdown)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

int EngineChild() {
    pyhost::TPythonEngine engine(nullptr);
    engine.DllName = PYHOST_BARE_PYTHON_LIBRARY; // the very library the baseline links
    engine.LoadDll();
    return engine.Initialized() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "--engine-child") == 0) return EngineChild();
    gSelf = "/proc/self/exe";
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n > 0) gSelf.assign(path, static_cast<std::size_t>(n));
    // Warm the page cache for both programs before measuring.
    RunProcess({gSelf, "--engine-child"});
    RunProcess({PYHOST_BARE_PYTHON_STARTUP});
#ifdef PYHOST_PYBIND11_STARTUP
    RunProcess({PYHOST_PYBIND11_STARTUP});
#endif
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (gEngineTimes.empty() || gBareTimes.empty()) return 0;
    const double engine = Median(gEngineTimes), bare = Median(gBareTimes);
    std::printf("engine median %.2f ms, bare median %.2f ms\n", engine, bare);
    std::printf("ratio %.3f\n", engine / bare);
    // For the table: the programs in turn, round after round, so that a
    // busy machine slows all of them alike.
    std::vector<double> engineRuns, bareRuns, pybind11Runs;
    for (int i = 0; i < 9; ++i) {
        engineRuns.push_back(RunProcess({gSelf, "--engine-child"}));
        bareRuns.push_back(RunProcess({PYHOST_BARE_PYTHON_STARTUP}));
#ifdef PYHOST_PYBIND11_STARTUP
        pybind11Runs.push_back(RunProcess({PYHOST_PYBIND11_STARTUP}));
#endif
    }
    pyhost::bench::TableRow("interpreter start + stop (a process)", Median(engineRuns) * 1e6,
                            "Py_Initialize + Py_Finalize", Median(bareRuns) * 1e6,
                            pybind11Runs.empty() ? -1 : Median(pybind11Runs) * 1e6);
    return 0;
}
