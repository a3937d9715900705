// Cost of the redirected standard output: a script printing 10^5 short
// lines through pyio to a counting OnSendData handler, against the same
// script printing to a Python object whose write does nothing. The ratio of
// the two is printed last.

#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"

#include "TimesReporter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <utility>

using namespace pyhost;

namespace {

struct Counter : vcl::TObject {
    long lines = 0;
    void OnSend(vcl::TObject*, const std::string&) { ++lines; }
};

constexpr const char* kPrintLoop = "for i in range(100000):\n"
                                   "    print('short line')\n";

Counter gCounter;
TPythonEngine* gEngine = nullptr;

void Run(benchmark::State& state, const char* setup, const char* teardown) {
    if (gEngine->PyRun_SimpleString(setup) != 0) {
        state.SkipWithError("setup failed");
        return;
    }
    for (auto _ : state)
        if (gEngine->PyRun_SimpleString(kPrintLoop) != 0) state.SkipWithError("script failed");
    gEngine->PyRun_SimpleString(teardown);
}

void BM_PrintThroughPyio(benchmark::State& state) {
    gCounter.lines = 0;
    Run(state, "pass", "pass");
    if (gCounter.lines != 100000L * static_cast<long>(state.iterations()))
        state.SkipWithError("lines lost");
}

constexpr const char* kNullSetup = "import sys\n"
                                   "class NullWriter:\n"
                                   "  def write(self, message):\n"
                                   "     pass\n"
                                   "  def flush(self):\n"
                                   "     pass\n"
                                   "saved_stdout = sys.stdout\n"
                                   "sys.stdout = NullWriter()\n";
constexpr const char* kNullTeardown = "sys.stdout = saved_stdout\n";

void BM_PrintToNullWriter(benchmark::State& state) {
    Run(state, kNullSetup, kNullTeardown);
}

double ThreadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// CPU seconds of one run of the print loop.
double TimeLoop() {
    const double start = ThreadSeconds();
    gEngine->PyRun_SimpleString(kPrintLoop);
    return ThreadSeconds() - start;
}

/// The best CPU seconds of each case (pyio, null writer) from rounds that
/// alternate the two: steadier than two separate timings on a busy machine.
std::pair<double, double> InterleavedBest(int rounds) {
    double pyio = 1e300, null = 1e300;
    for (int i = 0; i < rounds; ++i) {
        pyio = std::min(pyio, TimeLoop());
        gEngine->PyRun_SimpleString(kNullSetup);
        null = std::min(null, TimeLoop());
        gEngine->PyRun_SimpleString(kNullTeardown);
    }
    return {pyio, null};
}

} // namespace

int main(int argc, char** argv) {
    auto io = std::make_unique<TPythonInputOutput>(nullptr);
    io->SetOnSendData(TSendDataEvent(&gCounter, &Counter::OnSend));
    auto engine = std::make_unique<TPythonEngine>(nullptr);
    engine->SetIO(io.get());
    engine->LoadDll();
    if (!engine->Initialized()) {
        std::fprintf(stderr, "the interpreter did not start\n");
        return 1;
    }
    gEngine = engine.get();

    benchmark::RegisterBenchmark("PrintThroughPyio", BM_PrintThroughPyio)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("PrintToNullWriter", BM_PrintToNullWriter)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    bench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto pyio = reporter.times.find("PrintThroughPyio");
    auto null = reporter.times.find("PrintToNullWriter");
    if (pyio == reporter.times.end() || null == reporter.times.end() || null->second <= 0) {
        std::printf("ratio pyio/null writer: unavailable\n");
        return 1;
    }
    const auto [pyioBest, nullBest] = InterleavedBest(7);
    const double ratio = pyioBest / nullBest;
    engine.reset();
    std::printf(
        "separate runs: %.2f; ratio pyio/null writer (best of 7 interleaved): %.2f (limit 2.00)\n",
        pyio->second / null->second, ratio);
    // Per line, in CPU time; the baseline is the least a print costs: the
    // same loop writing to a Python object that drops the text.
    bench::TableRow("print a line (to the host's output handler)", pyioBest * 1e4,
                    "print to a null writer", nullBest * 1e4);
    return ratio <= 2.0 ? 0 : 1;
}
