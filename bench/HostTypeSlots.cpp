// repr() and len() of a host-implemented object (slot thunk → forwarder →
// virtual operation) against a type whose slots are plain C functions with
// the same bodies, both called 10^6 times from a Python loop in one run.
// Prints the ratio (host / plain) last.

#include "BenchScript.h"
#include "Pybind11Peer.h"
#include "TimesReporter.h"

#include "engine/Boundary.h"
#include "engine/PythonEngine.h"
#include "extension/PythonType.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace pyhost;

namespace {

// The bodies both kinds of type run.
py::PPyObject ReprBody() {
    // Makes a new string on each call, whose reference the caller owns, so both types pay for the
    // same allocation.
    return GetPythonEngine().PyUnicode_FromString("<bench>");
}
py::Py_ssize_t LengthBody() {
    // A length slot reports an error with a negative result, so the constant has to stay at zero
    // or above.
    return 3;
}

// The host side of the comparison: each override only passes on to the shared body, leaving the
// route through the thunk and the virtual call as the difference.
class TBenchObject : public TPyObject {
public:
    using TPyObject::TPyObject;
    py::PPyObject Repr() override { return ReprBody(); }
    py::Py_ssize_t SqLength() override { return LengthBody(); }
};

// The slot is called straight from C, so RunAtBoundary keeps exceptions inside, and the host type
// is not compared with an unguarded function.
py::PPyObject PlainRepr(py::PPyObject) noexcept {
    return RunAtBoundary([] { return ReprBody(); });
}
py::Py_ssize_t PlainLength(py::PPyObject) noexcept {
    return RunAtBoundary([] { return LengthBody(); });
}

std::unique_ptr<TPythonEngine> gEngine;

void Start() {
    if (gEngine) return;
    gEngine = std::make_unique<TPythonEngine>(nullptr);
    gEngine->AutoUnload = false;
    // The type is fully described before LoadDll, and CreateInstance is called only after it.
    auto* type = new TPythonType(gEngine.get());
    type->SetTypeName("Host");
    // Names the services that the overrides in TBenchObject implement; keep the two in step.
    type->Services().Basic = {bsRepr};
    type->Services().Sequence = {ssLength};
    type->SetPyObjectClass<TBenchObject>();
    type->SetEngine(gEngine.get());
    gEngine->LoadDll();

    TPythonEngine& e = *gEngine;
    // The slot table holds untyped pointers, hence the casts, and the entry with slot 0 ends it.
    py::PyType_Slot slots[] = {{py::slot::tp_repr, reinterpret_cast<void*>(&PlainRepr)},
                               {py::slot::sq_length, reinterpret_cast<void*>(&PlainLength)},
                               {0, nullptr}};
    // The instance size is that of a bare PyObject, as the plain type stores no data of its own.
    py::PPyObject plainType =
        e.MakeHeapType("Plain", static_cast<int>(sizeof(py::PyObject)), 0, slots);
    py::PPyObject dict = e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
    py::PPyObject host = type->CreateInstance();
    py::PPyObject plain = e.PyObject_CallObject(plainType, nullptr);
    // PyDict_SetItemString takes its own reference, so the ones held here are released below. The
    // type can go as well, since its instance keeps it alive.
    e.PyDict_SetItemString(dict, "host", host);
    e.PyDict_SetItemString(dict, "plain", plain);
    e.Py_DECREF(host);
    e.Py_DECREF(plain);
    e.Py_DECREF(plainType);
    // The assertion checks that both objects answer alike, "<bench>" and 3, before anything is
    // timed. `loop` receives the function as a parameter, so each round reads a local and not a
    // builtin.
    bench::Exec("def loop(f, o):\n"
                "  for _ in range(1000000):\n"
                "    f(o)\n"
                "assert repr(host) == repr(plain) and len(host) == len(plain)\n");
}

// Builds, for example, "loop(repr, host)"; both names are resolved in __main__, where Start put
// the objects.
double RunLoop(const char* function, const char* object) {
    return bench::TimeExec(std::string("loop(") + function + ", " + object + ")");
}

/// The benchmarks: one loop of `Function` over `Object` each.
struct TLoopBench {
    const char* Name;
    const char* Function;
    const char* Object;
};
// A plain row and a host row for each built-in. The first column is the name a benchmark filter
// matches.
constexpr TLoopBench kLoopBenches[] = {
    {"BM_PlainRepr", "repr", "plain"},
    {"BM_HostRepr", "repr", "host"},
    {"BM_PlainLen", "len", "plain"},
    {"BM_HostLen", "len", "host"},
};

} // namespace

int main(int argc, char** argv) {
    // The lambda copies its row, because it runs later, in RunSpecifiedBenchmarks, when the loop
    // variable is gone.
    for (const TLoopBench& loop : kLoopBenches)
        benchmark::RegisterBenchmark(loop.Name,
                                     [loop](benchmark::State& state) {
                                         Start();
                                         for (auto _ : state)
                                             RunLoop(loop.Function, loop.Object);
                                     })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(5);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Needed even after the benchmarks, as a filter may have skipped them all; otherwise it
    // returns at once.
    Start();
    // Each sample is the sum of a repr loop and a len loop, in seconds for 10^6 pairs. Times 1e3
    // that is milliseconds, and also nanoseconds per pair: 0.12 s is 120 ns.
    const auto [plain, host] =
        bench::BestInterleaved([] { return RunLoop("repr", "plain") + RunLoop("len", "plain"); },
                               [] { return RunLoop("repr", "host") + RunLoop("len", "host"); });
    std::printf("10^6 repr() + 10^6 len(): plain slots %.1f ms, host type %.1f ms\n", plain * 1e3,
                host * 1e3);
    std::printf("ratio host/plain: %.3f\n", host / plain);
    // Stays negative when there is no pybind11 peer, and the table row then gets -1.
    double peer = -1;
#ifdef PYHOST_BENCH_PYBIND11
    // `sized` joins the other objects in __main__ and must give the same answers as `plain` before
    // it is timed.
    bench::Exec("import pbpeer\nsized = pbpeer.Sized()\n"
                "assert repr(sized) == repr(plain) and len(sized) == len(plain)\n");
    // Three rounds against the host type. Only the peer's time is kept, so the ratio below uses
    // `host` from the earlier comparison.
    const auto [peerBest, host2] =
        bench::BestInterleaved([] { return RunLoop("repr", "sized") + RunLoop("len", "sized"); },
                               [] { return RunLoop("repr", "host") + RunLoop("len", "host"); }, 3);
    (void)host2;
    peer = peerBest;
    std::printf("10^6 repr() + 10^6 len(): pybind11 class %.1f ms, ratio host/pybind11: %.3f\n",
                peer * 1e3, host / peer);
#endif
    // Per repr() + len() pair, the script's loop included alike in all three.
    bench::TableRow("host-type slots: repr() + len()", host * 1e3, "C slot functions", plain * 1e3,
                    peer < 0 ? -1 : peer * 1e3);
    // The engine goes while main is still running, not at static destruction.
    gEngine.reset();
    benchmark::Shutdown();
    return 0;
}
