// The engine's variadic calls (Py_BuildValue, PyArg_ParseTuple,
// PyObject_CallMethod over open arrays, made through libffi) against calling
// the interpreter's own variadic functions directly with the same arguments.
// Prints the ratios (engine / direct) last.

#include "engine/PythonEngine.h"

#include "TimesReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace pyhost;

namespace {

// The benchmarks come in pairs that make the same call with the same values, once directly and
// once through the engine. Both halves share the interpreter and Python objects that E creates on
// first use. TTimesReporter stores each time under its function's name, and main looks up the two
// names of a pair to print their ratio and difference.
std::unique_ptr<TPythonEngine> gEngine;
PPyObject gArgs = nullptr;   // (7, 'text', 2.5)
PPyObject gObject = nullptr; // an object whose method m(a, b) returns a

// Benchmarks call this before their loop, so loading the library and making the objects is not
// timed. The class statement must run before "c" is evaluated, since it creates that name.
TPythonEngine& E() {
    if (!gEngine) {
        gEngine = std::make_unique<TPythonEngine>(nullptr);
        gEngine->AutoUnload = false;
        gEngine->LoadDll();
        if (!gEngine->Initialized()) std::abort();
        gArgs = gEngine->EvalString("(7, 'text', 2.5)");
        gEngine->ExecString("class C:\n    def m(self, a, b):\n        return a\nc = C()");
        gObject = gEngine->EvalString("c");
    }
    return *gEngine;
}

// Takes over the reference in r and releases it, so repeated calls do not pile up objects. A null
// result prints the Python error and ends the program. Both halves of a pair that use it pay the
// same for it.
void Check(PPyObject r) {
    if (!r) {
        E().PyErr_Print();
        std::abort();
    }
    E().Py_DECREF(r);
}

// The parentheses in the format make the result a tuple, here (7, 8, 2.5).
void BM_Direct_BuildValue(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e._Py_BuildValue_SizeT("(iid)", 7, 8, 2.5));
}
// The values travel in a braced list instead of C varargs; their order and types must still match
// the format letters.
void BM_BuildValue(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e.Py_BuildValue("(iid)", {7, 8, 2.5}));
}
// More arguments than the plain-call shapes cover: the prepared libffi call.
void BM_Direct_BuildValue6(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e._Py_BuildValue_SizeT("(iidiid)", 7, 8, 2.5, 9, 10, 3.5));
}
void BM_BuildValue6(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e.Py_BuildValue("(iidiid)", {7, 8, 2.5, 9, 10, 3.5}));
}
// A successful parse returns nonzero and sets i to 7, d to 2.5 and s to the text held by the
// string object. s is borrowed and stays valid because gArgs keeps the tuple alive.
void BM_Direct_ParseTuple(benchmark::State& state) {
    TPythonEngine& e = E();
    int i = 0;
    const char* s = nullptr;
    double d = 0;
    for (auto _ : state) {
        if (!e._PyArg_ParseTuple_SizeT(gArgs, "isd", &i, &s, &d)) std::abort();
        benchmark::DoNotOptimize(i);
    }
}
// The list holds the addresses of the targets, in the order of the format letters.
void BM_ParseTuple(benchmark::State& state) {
    TPythonEngine& e = E();
    int i = 0;
    const char* s = nullptr;
    double d = 0;
    for (auto _ : state) {
        if (!e.PyArg_ParseTuple(gArgs, "isd", {&i, &s, &d})) std::abort();
        benchmark::DoNotOptimize(i);
    }
}
// The format's tuple supplies the method's arguments, so this is m(7, 2.5). It returns a new
// reference to 7, which Check releases.
void BM_Direct_CallMethod(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e._PyObject_CallMethod_SizeT(gObject, "m", "(id)", 7, 2.5));
}
void BM_CallMethod(benchmark::State& state) {
    TPythonEngine& e = E();
    for (auto _ : state)
        Check(e.PyObject_CallMethod(gObject, "m", "(id)", {7, 2.5}));
}

// The function names given here are the keys main searches for; renaming one without the other
// makes its ratio line disappear without an error.
BENCHMARK(BM_Direct_BuildValue);
BENCHMARK(BM_BuildValue);
BENCHMARK(BM_Direct_BuildValue6);
BENCHMARK(BM_BuildValue6);
BENCHMARK(BM_Direct_ParseTuple);
BENCHMARK(BM_ParseTuple);
BENCHMARK(BM_Direct_CallMethod);
BENCHMARK(BM_CallMethod);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    bench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Prints nothing when a filter left out either half, or when the direct time is not positive
    // and cannot be a divisor. Times of 120 and 100 print 1.200 (+20.0 ns per call). The
    // difference is in nanoseconds because the benchmarks keep the library's default time unit.
    auto ratio = [&](const char* label, const char* ours, const char* direct) {
        const auto a = reporter.times.find(ours), b = reporter.times.find(direct);
        if (a == reporter.times.end() || b == reporter.times.end() || b->second <= 0) return;
        std::printf("ratio %-44s %.3f (+%.1f ns per call)\n", label, a->second / b->second,
                    a->second - b->second);
    };
    ratio("Py_BuildValue / _Py_BuildValue_SizeT", "BM_BuildValue", "BM_Direct_BuildValue");
    ratio("Py_BuildValue, 6 values (prepared libffi call)", "BM_BuildValue6",
          "BM_Direct_BuildValue6");
    ratio("PyArg_ParseTuple / _PyArg_ParseTuple_SizeT", "BM_ParseTuple", "BM_Direct_ParseTuple");
    ratio("PyObject_CallMethod / _PyObject_CallMethod_SizeT", "BM_CallMethod",
          "BM_Direct_CallMethod");
    return 0;
}
