// A host event calling a Python method through the event forwarder, against
// the raw C API call of the same bound method with a tuple built by hand
// (the sender's instance already at hand, nothing looked up). Prints the
// ratio (forwarder / raw) last, for a notification and for a key event with
// its by-reference key code written back.

#include "BenchScript.h"
#include "TimesReporter.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "bridge/Py_Misc.h"
#include "bridge/WrappedSubclass.h"
#include "engine/PythonEngine.h"
#include "vcl/Classes.h"
#include "wrappers/EventKinds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace pyhost;

namespace benchevents {

// Holds one event of each kind measured: a plain notification, and a key event whose key code goes
// by reference. The destructor calls CutLink itself, so the link to the script side is cut while
// the two event fields still exist.
class TBenchHost : public vcl::TComponent, public TWrappedSubclass {
    VCL_DECLARE_CLASS(TBenchHost)
public:
    using vcl::TComponent::TComponent;
    ~TBenchHost() override { CutLink(); }
    vcl::TNotifyEvent OnClick;
    vcl::TKeyEvent OnKeyDown;
};
constexpr vcl::TPropInfo kBenchHostProps[] = {AssocProp<TBenchHost>()};
VCL_DEFINE_CLASS(TBenchHost, vcl::TComponent, "Bench", kBenchHostProps, true, nullptr)

constexpr TEventSite kOnClick{"OnClick", "Bench", "TBenchHost"};
// Both sites are template arguments of EventForwarder, so they have to be compile-time constants.
constexpr TEventSite kOnKeyDown{"OnKeyDown", "Bench", "TBenchHost"};

} // namespace benchevents

namespace {

using benchevents::TBenchHost;

// The printed text says "10^6 events" literally, so a change here needs the format string in main
// changed too.
constexpr int kCalls = 1000000;

// Passed as owner to every component Start makes, and also the mark that Start has already run.
std::unique_ptr<vcl::TComponent> gOwner;
TBenchHost* gHost = nullptr;
// A borrowed reference: the script's variable `h` in __main__ keeps the instance alive. It is
// therefore not released in main, unlike the two bound methods below.
py::PPyObject gInst = nullptr;
py::PPyObject gClick = nullptr; // the bound method, for the raw call
py::PPyObject gKey = nullptr;

// Runs its set-up once, however often it is called. Each benchmark calls it, and so does main,
// because a benchmark filter may have left all of them out.
void Start() {
    if (gOwner) return;
    gOwner = std::make_unique<vcl::TComponent>(nullptr);
    auto* engine = new TPythonEngine(gOwner.get());
    // The helper types are set up on the engine before LoadDll; the script below can only run
    // after it.
    PyHostAssoc::Init(gOwner.get(), engine);
    PyRecords::Init(gOwner.get(), engine);
    PyVarArg::Init(gOwner.get(), engine);
    engine->LoadDll();
    // The handlers are stored on `h` under the event names. `key` assigns 0 to key.Value, so each
    // key event has a changed value to carry back to the host.
    bench::Exec("class Host:\n"
                "  def click(self, sender):\n"
                "    pass\n"
                "  def key(self, sender, key, shift):\n"
                "    key.Value = 0\n"
                "h = Host()\n"
                "h.OnClick = h.click\n"
                "h.OnKeyDown = h.key\n");
    TPythonEngine& e = GetPythonEngine();
    // Both calls return borrowed references, so neither the module nor its dict is released.
    py::PPyObject main = e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
    gInst = e.PyDict_GetItemString(main, "h");
    gHost = new TBenchHost(gOwner.get());
    // Ties gHost to `h`, the instance whose attributes hold the handlers.
    DefInterfaceObject(gHost, gInst, false);
    gHost->OnClick.SetMethod(EventForwarder<vcl::TNotifyEvent, benchevents::kOnClick>(gHost));
    gHost->OnKeyDown.SetMethod(EventForwarder<vcl::TKeyEvent, benchevents::kOnKeyDown>(gHost));
    // New references, given back in main. A bound method already carries its `self`, so the raw
    // calls pass only the event's own arguments.
    gClick = e.PyObject_GetAttrString(gInst, "click");
    gKey = e.PyObject_GetAttrString(gInst, "key");
}

// Takes the body as a template parameter, so no type-erased call is added to each of the kCalls
// rounds. Returns seconds for the whole loop, not for one call.
template <class F> double Seconds(F body) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RawClick() {
    TPythonEngine& e = GetPythonEngine();
    return Seconds([&] {
        py::PPyObject args = e.PyTuple_New(1);
        // PyTuple_SetItem takes over a reference, and gInst is only borrowed. Without this
        // increment, releasing the tuple would drop a reference that belongs to __main__.
        e.Py_INCREF(gInst);
        e.PyTuple_SetItem(args, 0, gInst);
        // Py_XDECREF rather than Py_DECREF, as the call returns null when the method raises.
        e.Py_XDECREF(e.PyObject_CallObject(gClick, args));
        e.Py_DECREF(args);
    });
}

double ForwardedClick() {
    return Seconds([] { gHost->OnClick(gHost); });
}

// The raw key event: a box for the key, the shift list, the call and the
// read-back, by hand.
double RawKey() {
    TPythonEngine& e = GetPythonEngine();
    return Seconds([&] {
        std::uint16_t key = 65;
        py::PPyObject value = e.PyLong_FromLong(key);
        TPyVarArg* box = CreateVarArg(value);
        // Gives back the reference PyLong_FromLong returned; from here on the value is reached
        // through the box.
        e.Py_DECREF(value);
        py::PPyObject args = e.PyTuple_New(3);
        e.Py_INCREF(gInst);
        e.PyTuple_SetItem(args, 0, gInst);
        // The tuple takes over the box's reference, as it does that of the new list in the next
        // slot, so releasing the tuple releases both.
        e.PyTuple_SetItem(args, 1, box->GetSelf());
        e.PyTuple_SetItem(args, 2, e.PyList_New(0));
        e.Py_XDECREF(e.PyObject_CallObject(gKey, args));
        // Has to come before the tuple is released, since the tuple holds the box. The key goes in
        // as 65, the handler stores 0, and 0 is read back.
        key = static_cast<std::uint16_t>(e.PyLong_AsLong(ExtractValueOfVarArg(box->GetSelf())));
        e.Py_DECREF(args);
        benchmark::DoNotOptimize(key);
    });
}

double ForwardedKey() {
    return Seconds([] {
        // Reset in each round, so the handler is always given 65. The empty shift set matches the
        // empty list of the raw call.
        std::uint16_t key = 65;
        gHost->OnKeyDown(gHost, key, {});
        // Makes the written-back key count as used, so the compiler cannot drop the store.
        benchmark::DoNotOptimize(key);
    });
}

void BM_RawClick(benchmark::State& state) {
    Start();
    for (auto _ : state)
        RawClick();
}
void BM_ForwardedClick(benchmark::State& state) {
    Start();
    for (auto _ : state)
        ForwardedClick();
}
void BM_RawKey(benchmark::State& state) {
    Start();
    for (auto _ : state)
        RawKey();
}
void BM_ForwardedKey(benchmark::State& state) {
    Start();
    for (auto _ : state)
        ForwardedKey();
}
// One iteration is already 10^6 events, so a few are enough, and a reported millisecond equals one
// nanosecond per event.
BENCHMARK(BM_RawClick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ForwardedClick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawKey)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ForwardedKey)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Start();
    // The results come in the order of the arguments, raw first, in seconds for 10^6 events.
    const auto [rawClick, click] = bench::BestInterleaved(RawClick, ForwardedClick);
    const auto [rawKey, key] = bench::BestInterleaved(RawKey, ForwardedKey);
    std::printf(
        "10^6 events: notify raw %.1f ms, forwarded %.1f ms; key raw %.1f ms, forwarded %.1f ms\n",
        rawClick * 1e3, click * 1e3, rawKey * 1e3, key * 1e3);
    std::printf("ratio key forwarded/raw: %.3f\n", key / rawKey);
    std::printf("ratio notify forwarded/raw: %.3f\n", click / rawClick);
    // Seconds per loop become nanoseconds per event: 0.3 s * 1e9 / 10^6 is 300 ns.
    bench::TableRow("event to a Python method (TNotifyEvent)", click * 1e9 / kCalls,
                    "tuple + PyObject_CallObject", rawClick * 1e9 / kCalls);
    bench::TableRow("event with a var argument (TKeyEvent)", key * 1e9 / kCalls,
                    "tuple + PyObject_CallObject", rawKey * 1e9 / kCalls);
    TPythonEngine& e = GetPythonEngine();
    // The bound methods are released while the engine is still there to do it; `e` must not be
    // used once the owner is reset.
    e.Py_XDECREF(gClick);
    e.Py_XDECREF(gKey);
    gOwner.reset();
    benchmark::Shutdown();
    return 0;
}
