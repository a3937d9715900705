// The engine's execution operations against the raw interpreter calls they
// wrap, on the same main-module dictionary in the same run:
//   EvalString / ExecString        vs PyRun_String
//   EvalFunction with host values  vs building the tuple + PyObject_CallObject
// The engine's output goes to an input/output component, as in a host with a
// console; the *_PlainStdout variants put Python's own sys.stdout back for
// their run, which the engine must flush after every call.
// Prints the ratios (engine / raw) last.

#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"

#include "BenchScript.h"
#include "Pybind11Peer.h"
#include "TimesReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

using namespace pyhost;

// A pybind11 peer's statement, where pybind11 is found.
#ifdef PYHOST_BENCH_PYBIND11
#define PYHOST_PEER(statement) statement
#else
#define PYHOST_PEER(statement)
#endif

namespace {

std::unique_ptr<TPythonInputOutput> gIO;
std::unique_ptr<TPythonEngine> gEngine;
PPyObject gDict = nullptr;     // __main__'s dictionary
PPyObject gFunction = nullptr; // add3(a, b, c)

TPythonEngine& E() {
    if (!gEngine) {
        gIO = std::make_unique<TPythonInputOutput>(nullptr);
        gEngine = std::make_unique<TPythonEngine>(nullptr);
        gEngine->AutoUnload = false;
        gEngine->SetIO(gIO.get());
        gEngine->LoadDll();
        if (!gEngine->Initialized()) std::abort();
        gDict = gEngine->PyModule_GetDict(gEngine->PyImport_AddModule("__main__"));
        gEngine->ExecString("def add3(a, b, c):\n    return a\n");
        gFunction = gEngine->FindFunction("__main__", "add3");
    }
    return *gEngine;
}

void Check(PPyObject r) {
    if (!r) {
        E().PyErr_Print();
        std::abort();
    }
    E().Py_DECREF(r);
}

void BM_Raw_PyRun_String_Eval(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e.PyRun_String("1 + 2 * 3\n", py::kEvalInput, gDict, gDict));
}
void BM_EvalString(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e.EvalString("1 + 2 * 3"));
}
void BM_Raw_PyRun_String_Exec(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e.PyRun_String("x = 6 * 7\n", py::kFileInput, gDict, gDict));
}
void BM_ExecString(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        e.ExecString("x = 6 * 7");
}
// The raw path: build the argument tuple by hand and call the function.
void RawCall(TPythonEngine& e) {
    PPyObject args = e.PyTuple_New(3);
    e.PyTuple_SetItem(args, 0, e.PyLong_FromLong(7));
    e.PyTuple_SetItem(args, 1, e.PyFloat_FromDouble(2.5));
    e.PyTuple_SetItem(args, 2, e.PyUnicode_FromString("text"));
    PPyObject r = e.PyObject_CallObject(gFunction, args);
    benchmark::DoNotOptimize(e.PyLong_AsLong(r));
    e.Py_DECREF(args);
    Check(r);
}
void BM_Raw_CallObject(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        RawCall(e);
}
// The same plus one flush of Python's own sys.stdout (through a bound method
// looked up once): the least EvalFunction can cost without redirection,
// where every engine call ends with that flush.
void BM_Raw_CallObject_Flush(benchmark::State& state) {
    TPythonEngine& e = E();
    PPyObject flush = e.PyObject_GetAttrString(e.PySys_GetObject("__stdout__"), "flush");
    if (!flush) std::abort();
    for (auto _ : state) {
        RawCall(e);
        Check(e.PyObject_CallObject(flush, nullptr));
    }
    e.Py_DECREF(flush);
}
void BM_EvalFunction(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        benchmark::DoNotOptimize(e.EvalFunction(gFunction, {7, 2.5, "text"}));
}
// With Python's own sys.stdout (as without redirection) for the run.
void BM_EvalFunction_PlainStdout(benchmark::State& state) {
    TPythonEngine& e = E();
    e.ExecString("import sys\n_redirected, sys.stdout = sys.stdout, sys.__stdout__");
    for (auto _ : state)
        benchmark::DoNotOptimize(e.EvalFunction(gFunction, {7, 2.5, "text"}));
    e.ExecString("sys.stdout = _redirected");
}

#ifdef PYHOST_BENCH_PYBIND11
// pybind11's own forms of the same operations, on the same dictionary.
void BM_Pybind11_Eval(benchmark::State& state) {
    E();
    for (auto _ : state)
        bench::Pybind11Eval("1 + 2 * 3");
}
void BM_Pybind11_Exec(benchmark::State& state) {
    E();
    for (auto _ : state)
        bench::Pybind11Exec("x = 6 * 7");
}
void BM_Pybind11_Call(benchmark::State& state) {
    E();
    const bench::TPybind11Caller add3("add3");
    for (auto _ : state)
        add3.CallWithValues();
}
BENCHMARK(BM_Pybind11_Eval);
BENCHMARK(BM_Pybind11_Exec);
BENCHMARK(BM_Pybind11_Call);
#endif

BENCHMARK(BM_Raw_PyRun_String_Eval);
BENCHMARK(BM_EvalString);
BENCHMARK(BM_Raw_PyRun_String_Exec);
BENCHMARK(BM_ExecString);
BENCHMARK(BM_Raw_CallObject);
BENCHMARK(BM_Raw_CallObject_Flush);
BENCHMARK(BM_EvalFunction);
BENCHMARK(BM_EvalFunction_PlainStdout);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const char* label, const char* ours, const char* raw, double target) {
        const auto a = reporter.times.find(ours), b = reporter.times.find(raw);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("ratio %-42s %.3f (target <= %.1f)\n", label, a->second / b->second, target);
    };
    ratio("EvalString / PyRun_String (eval)", "BM_EvalString", "BM_Raw_PyRun_String_Eval", 1.2);
    ratio("ExecString / PyRun_String (exec)", "BM_ExecString", "BM_Raw_PyRun_String_Exec", 1.2);
    const auto flush = reporter.times.find("BM_Raw_CallObject_Flush");
    if (flush != reporter.times.end()) // what the flush alone makes of the ratio
        std::printf(
            "(tuple + PyObject_CallObject + sys.stdout.flush() / tuple + PyObject_CallObject: %.3f;"
            " EvalFunction / that: %.3f)\n",
            flush->second / reporter.times["BM_Raw_CallObject"],
            reporter.times["BM_EvalFunction"] / flush->second);
    ratio("EvalFunction / tuple + PyObject_CallObject", "BM_EvalFunction", "BM_Raw_CallObject",
          1.3);
    ratio("EvalFunction, plain sys.stdout / raw + flush", "BM_EvalFunction_PlainStdout",
          "BM_Raw_CallObject_Flush", 1.3);
    // For the table: each operation and its peers in turn, round after
    // round, best of each, so that a busy machine slows all alike.
    TPythonEngine& e = E();
    auto row = [](const char* what, const char* raw, int n, auto ours, auto baseline, auto peer) {
        const auto best = bench::BestInTurn(
            5, [&] { return bench::TimeRuns(n, ours); },
            [&] { return bench::TimeRuns(n, baseline); },
            [&] { return peer ? bench::TimeRuns(n, peer) : -1e9; });
        bench::TableRow(what, best[0] * 1e9 / n, raw, best[1] * 1e9 / n,
                        best[2] < 0 ? -1 : best[2] * 1e9 / n);
    };
#ifdef PYHOST_BENCH_PYBIND11
    constexpr bool kPybind11 = true;
    const bench::TPybind11Caller add3("add3");
#else
    constexpr bool kPybind11 = false;
#endif
    using TOp = std::function<void()>;
    auto peerOp = [&](TOp op) { return kPybind11 ? op : TOp(); };
    row("exec a statement (ExecString)", "PyRun_String", 2000,
        TOp([&] { e.ExecString("x = 6 * 7"); }),
        TOp([&] { Check(e.PyRun_String("x = 6 * 7\n", py::kFileInput, gDict, gDict)); }),
        peerOp([] { PYHOST_PEER(bench::Pybind11Exec("x = 6 * 7")); }));
    row("eval an expression (EvalString)", "PyRun_String", 2000,
        TOp([&] { Check(e.EvalString("1 + 2 * 3")); }),
        TOp([&] { Check(e.PyRun_String("1 + 2 * 3\n", py::kEvalInput, gDict, gDict)); }),
        peerOp([] { PYHOST_PEER(bench::Pybind11Eval("1 + 2 * 3")); }));
    row("call a Python function, 3 values (EvalFunction)", "tuple + PyObject_CallObject", 100000,
        TOp([&] {
            benchmark::DoNotOptimize(e.EvalFunction(gFunction, {7, 2.5, "text"}));
        }),
        TOp([&] { RawCall(e); }), peerOp([&] { PYHOST_PEER(add3.CallWithValues()); }));
    benchmark::Shutdown();
    gEngine.reset(); // before the component it writes to
    gIO.reset();
    return 0;
}
