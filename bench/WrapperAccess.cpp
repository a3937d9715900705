// Scripts using a script-side host object: reading and writing a published
// integer property (`TComponent.Tag`), calling a host method
// (`TList.Items`), and a host event calling a Python method
// (`TStringList.OnChange`). Each is measured beside its peers in the same
// run: pybind11's `def_property` / `def` on a like object, a raw C type
// whose tp_getattro answers at once, and a raw `PyObject_CallObject` of the
// bound method. Prints the ratios last.

#include "BenchScript.h"
#include "Pybind11Peer.h"
#include "TimesReporter.h"

#include "bridge/Py_Misc.h"
#include "engine/Boundary.h"
#include "engine/PythonEngine.h"
#include "vcl/Classes.h"
#include "wrappers/PythonVclStd.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

using namespace pyhost;

namespace {

// One interpreter holds a host object, a pybind11 object and a raw C object that answer to the
// same attribute names, so the script functions read, write and call run unchanged on each. Events
// are timed from C++ instead, by firing the host's OnChange or by calling the bound method behind
// it. Start must have run before any timer, since it fills the globals they use. main then
// measures host and peer in turns, prints each ratio, and builds the table rows from those
// figures.
std::unique_ptr<vcl::TComponent> gOwner;
TPythonEngine* gEngine = nullptr;
// Not owned here: the Python object s stands for it, and the reference in gSender keeps s alive.
vcl::TStringList* gList = nullptr; // the host object of `s`
PPyObject gBound = nullptr;        // s.changed
PPyObject gSender = nullptr;       // s

// The raw baseline: a C type answering "Tag" from its tp_getattro.
struct TRaw {
    // Must stay the first member, because the functions below cast between PyObject and TRaw
    // pointers.
    py::PyObject head;
    long tag;
};
// An interned string. Attribute names in compiled Python code are interned too, so o.Tag arrives
// with this very pointer and an address comparison is enough.
PPyObject gTagName = nullptr;
// Answers Tag after one pointer comparison, without a dictionary or type lookup, which makes it a
// low floor for a property read. Any other name, Items included, goes through the generic lookup,
// so call(r) pays for that as well.
PPyObject RawGetAttr(PPyObject self, PPyObject name) noexcept {
    if (name == gTagName)
        return GetPythonEngine().PyLong_FromLong(reinterpret_cast<TRaw*>(self)->tag);
    return GetPythonEngine().PyObject_GenericGetAttr(self, name);
}
// The interpreter passes a null value for del o.Tag; that case, like every other name, is left to
// the generic setter. Zero reports success.
int RawSetAttr(PPyObject self, PPyObject name, PPyObject value) noexcept {
    if (name == gTagName && value) {
        reinterpret_cast<TRaw*>(self)->tag = GetPythonEngine().PyLong_AsLong(value);
        return 0;
    }
    return GetPythonEngine().PyObject_GenericSetAttr(self, name, value);
}

// ... and a method "Items" taking one integer, as METH_O.
PPyObject RawItems(PPyObject self, PPyObject index) noexcept {
    // METH_O hands over the single argument itself, with no tuple around it. After write(r) has
    // set tag to 7, Items(0) returns 7.
    TPythonEngine& e = GetPythonEngine();
    return e.PyLong_FromLong(e.PyLong_AsLong(index) + reinterpret_cast<TRaw*>(self)->tag);
}
// Static because the type refers to this table for as long as it exists. The entry of nulls marks
// its end.
py::PyMethodDef gRawMethods[] = {{"Items", &RawItems, py::meth::O, nullptr},
                                 {nullptr, nullptr, 0, nullptr}};

// Runs its body once; later calls return at the test. The wrapper is attached before LoadDll, and
// the raw type is placed in __main__ before the script that creates an instance of it.
void Start() {
    if (gEngine) return;
    bench::LinkPybind11Peer();
    gOwner = std::make_unique<vcl::TComponent>(nullptr);
    gEngine = new TPythonEngine(gOwner.get());
    gEngine->AutoUnload = false;
    auto* std = new TPythonVclStd(gOwner.get());
    std->SetEngine(gEngine);
    gEngine->LoadDll();
    if (!gEngine->Initialized()) std::abort();
    TPythonEngine& e = *gEngine;
    gTagName = e.PyUnicode_InternFromString("Tag");
    // The entry with slot 0 ends the list. The instance size given to MakeHeapType has to be that
    // of TRaw, or there would be no room for tag.
    py::PyType_Slot slots[] = {{py::slot::tp_getattro, reinterpret_cast<void*>(&RawGetAttr)},
                               {py::slot::tp_setattro, reinterpret_cast<void*>(&RawSetAttr)},
                               {py::slot::tp_methods, static_cast<void*>(gRawMethods)},
                               {0, nullptr}};
    PPyObject rawType = e.MakeHeapType("rawbench.Raw", sizeof(TRaw), 0, slots);
    PPyObject main = e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
    // Storing in the dictionary adds a reference of its own, so the one held here is released
    // afterwards.
    e.PyDict_SetItemString(main, "Raw", rawType);
    e.Py_DECREF(rawType);
    // The list gets one element so that Items(0) has something to return. N must stay equal to
    // kEvents and to 10^6, since the conversion to nanoseconds in main relies on it. The handler
    // does nothing, which leaves only the cost of reaching it.
    bench::Exec(R"(
import Classes, pbpeer
c = Classes.TComponent()
p = pbpeer.Peer()
r = Raw()
l = Classes.TList()
l.Add(5)
class Watched(Classes.TStringList):
    def changed(self, sender):
        pass
s = Watched()
s.OnChange = s.changed
N = 1000000
def read(o):
    for _ in range(N):
        o.Tag
def write(o):
    for _ in range(N):
        o.Tag = 7
def call(o):
    f = 0
    for _ in range(N):
        o.Items(f)
)");
    // Evaluating s.changed yields a bound method, so raw calls pass only the sender. Both
    // references are kept until the end of main.
    gBound = e.EvalString("s.changed");
    gSender = e.EvalString("s");
    // The cast holds because Watched derives from the script's TStringList.
    gList = static_cast<vcl::TStringList*>(GetObjectOf(gSender));
}

double Loop(const std::string& code) {
    return bench::TimeExec(code);
}

constexpr int kEvents = 1000000;
// Fires the event as host code would, with the list itself as sender, so the time covers
// everything between the C++ call and the Python method.
double HostEvents() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvents; ++i)
        gList->OnChange(gList);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
// Builds and releases a new argument tuple for each event, as a caller of the plain C API would.
// The result needs the null-tolerant release, because a call that raises returns null.
double RawEvents() {
    TPythonEngine& e = *gEngine;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvents; ++i) {
        PPyObject args = e.MakePyTuple({gSender});
        PPyObject r = e.PyObject_CallObject(gBound, args);
        e.Py_XDECREF(r);
        e.Py_DECREF(args);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// pybind11 calling the same bound method from C++ with the sender.
double Pybind11Events() {
    // Looked up on the first call only, before the clock starts. Start must have run by then,
    // because both expressions name objects of its script.
    static const bench::TPybind11Caller bound("s.changed"), sender("s");
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kEvents; ++i)
        bound.CallWith(sender);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Code is the script statement to time, and its seconds are reported as manual time. A pass makes
// 10^6 operations, so the milliseconds shown can be read as nanoseconds per operation: 50 ms is 50
// ns each.
#define PYHOST_LOOP_BENCH(Name, Code)                                                              \
    void BM_##Name(benchmark::State& state) {                                                      \
        Start();                                                                                   \
        for (auto _ : state)                                                                       \
            state.SetIterationTime(Loop(Code));                                                    \
    }                                                                                              \
    BENCHMARK(BM_##Name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
PYHOST_LOOP_BENCH(ReadHost, "read(c)")
PYHOST_LOOP_BENCH(ReadPybind11, "read(p)")
PYHOST_LOOP_BENCH(ReadRaw, "read(r)")
PYHOST_LOOP_BENCH(WriteHost, "write(c)")
PYHOST_LOOP_BENCH(WritePybind11, "write(p)")
PYHOST_LOOP_BENCH(WriteRaw, "write(r)")
PYHOST_LOOP_BENCH(MethodHost, "call(l)")
PYHOST_LOOP_BENCH(MethodPybind11, "call(p)")

void BM_EventHost(benchmark::State& state) {
    Start();
    for (auto _ : state)
        state.SetIterationTime(HostEvents());
}
void BM_EventRaw(benchmark::State& state) {
    Start();
    for (auto _ : state)
        state.SetIterationTime(RawEvents());
}
// Like the script loops, these run three passes of 10^6 events.
BENCHMARK(BM_EventHost)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_EventRaw)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // Needed even after the benchmarks, since a filter may have selected none of them.
    Start();
    // Best seconds of each, host first; the loops run 10^6 operations.
    auto ratio = [](const char* what, const std::string& host, const std::string& peer) {
        // The peer is passed first and so comes back first. The pair is turned round on return, so
        // callers receive the host's time and then the peer's.
        const auto [p, h] =
            bench::BestInterleaved([&] { return Loop(peer); }, [&] { return Loop(host); });
        std::printf("%-28s host %.1f ms, peer %.1f ms, ratio %.3f\n", what, h * 1e3, p * 1e3,
                    h / p);
        return std::pair{h, p};
    };
    const auto [readHost, readPybind11] = ratio("read / pybind11:", "read(c)", "read(p)");
    // The host is measured afresh beside each peer, so both sides of a ratio come from the same
    // stretch of time. This leaves two host figures per operation, and the table takes the
    // smaller.
    const auto [readHost2, readRaw] = ratio("read / raw tp_getattro:", "read(c)", "read(r)");
    const auto [writeHost, writePybind11] = ratio("write / pybind11:", "write(c)", "write(p)");
    const auto [writeHost2, writeRaw] = ratio("write / raw tp_setattro:", "write(c)", "write(r)");
    const auto [callHost, callPybind11] = ratio("method / pybind11:", "call(l)", "call(p)");
    // The raw method has no registered benchmark; its time comes from here alone.
    const auto [callHost2, callRaw] = ratio("method / raw METH_O:", "call(l)", "call(r)");
    const auto [raw, host] = bench::BestInterleaved(&RawEvents, &HostEvents);
    std::printf("%-28s host %.1f ms, peer %.1f ms, ratio %.3f\n",
                "event / PyObject_CallObject:", host * 1e3, raw * 1e3, host / raw);
    // The pybind11 event call is likewise timed only here, and it gives the second host figure for
    // events.
    const auto [pybind11, host2] = bench::BestInterleaved(&Pybind11Events, &HostEvents, 3);
    std::printf("%-28s host %.1f ms, peer %.1f ms, ratio %.3f\n",
                "event / pybind11 call:", host2 * 1e3, pybind11 * 1e3, host2 / pybind11);
    // Per operation (the script's loop included alike for the first three).
    auto ns = [](double seconds) { return seconds * 1e3; };
    // ns multiplies by 1e3 because seconds per 10^6 operations times 1e9, divided by 10^6, leaves
    // that factor: 0.05 s becomes 50 ns. The last argument fills the pybind11 column.
    bench::TableRow("property read, script-side class (TComponent.Tag)",
                    ns(std::min(readHost, readHost2)), "C type, tp_getattro", ns(readRaw),
                    ns(readPybind11));
    bench::TableRow("property write, script-side class (TComponent.Tag)",
                    ns(std::min(writeHost, writeHost2)), "C type, tp_setattro", ns(writeRaw),
                    ns(writePybind11));
    bench::TableRow("host method call from a script (TList.Items)",
                    ns(std::min(callHost, callHost2)), "C type, METH_O method", ns(callRaw),
                    ns(callPybind11));
    // No script loop is included here: all three times come from C++ loops of kEvents calls.
    bench::TableRow("event to a Python method (TStringList.OnChange)", ns(std::min(host, host2)),
                    "tuple + PyObject_CallObject", ns(raw), ns(pybind11));
    // Gives back the two references that Start got from EvalString, while the interpreter is still
    // running.
    GetPythonEngine().Py_XDECREF(gBound);
    GetPythonEngine().Py_XDECREF(gSender);
    benchmark::Shutdown();
    // Needed before _Exit, which ends the process without writing out buffered output.
    std::fflush(stdout);
    std::_Exit(0); // the interpreter and its objects go with the process
}
