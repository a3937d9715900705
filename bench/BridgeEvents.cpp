// The bridge's hot paths against the raw interpreter calls they wrap, in the
// same run:
//   a host event calling a script's handler (ExecuteEvent with a TEventName,
//   owning and non-owning links, and the TList form), which looks the
//   handler up in the instance on every call
//                       vs building the argument tuple + PyObject_CallObject
//                          on the bound method fetched beforehand
//   GetObjectOf         vs taking the instance's dictionary + PyDict_GetItem
// Prints the ratios (bridge / raw) last, from the best of interleaved rounds.

#include "bridge/InstanceLink.h"
#include "bridge/PyHostAssoc.h"
#include "engine/PythonEngine.h"
#include "vcl/Classes.h"

#include "BenchScript.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

using namespace pyhost;

namespace {

struct TSetup {
    std::unique_ptr<vcl::TComponent> owner;
    TPythonEngine* engine = nullptr;
    vcl::TComponent* owned = nullptr;  // freed by its owning association
    vcl::TComponent* shared = nullptr; // a host object that reached a script
    PPyObject ownedInst = nullptr;     // borrowed from __main__
    PPyObject sharedInst = nullptr;
    THostAssoc* ownedAssoc = nullptr;
    THostAssoc* sharedAssoc = nullptr;
    PPyObject method = nullptr; // the bound handler, for the raw calls
    PPyObject key = nullptr;    // interned "__assoc__", for the raw look-up
    PPyObject arg = nullptr;    // the event's one argument
};

TSetup& S() {
    static TSetup s;
    if (s.engine) return s;
    s.owner = std::make_unique<vcl::TComponent>(nullptr);
    s.engine = new TPythonEngine(s.owner.get());
    s.engine->AutoUnload = false;
    PyHostAssoc::Init(s.owner.get(), s.engine);
    s.engine->LoadDll();
    TPythonEngine& e = *s.engine;
    bench::Exec("class Handler:\n"
                "  def click(self, sender):\n"
                "    pass\n"
                "owned = Handler()\n"
                "owned.OnClick = owned.click\n"
                "shared = Handler()\n"
                "shared.OnClick = shared.click\n"
                "arg = 12345\n");
    PPyObject main = e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
    s.ownedInst = e.PyDict_GetItemString(main, "owned");
    s.sharedInst = e.PyDict_GetItemString(main, "shared");
    s.arg = e.PyDict_GetItemString(main, "arg");
    s.owned = new vcl::TComponent(nullptr);
    s.shared = new vcl::TComponent(s.owner.get());
    s.ownedAssoc = DefInterfaceObject(s.owned, s.ownedInst, true);
    s.sharedAssoc = DefInterfaceObject(s.shared, s.sharedInst, false);
    s.method = e.PyObject_GetAttrString(s.ownedInst, "click");
    s.key = e.PyUnicode_InternFromString("__assoc__");
    if (!s.ownedAssoc || !s.sharedAssoc || !s.method || !s.key) {
        e.PyErr_Print();
        std::abort();
    }
    return s;
}

const TEventName kOnClick("OnClick");

void BM_Raw_TupleAndCallObject(benchmark::State& state) {
    TSetup& s = S();
    TPythonEngine& e = *s.engine;
    for (auto _ : state) {
        PPyObject args = e.PyTuple_New(1);
        e.Py_INCREF(s.arg);
        e.PyTuple_SetItem(args, 0, s.arg);
        PPyObject r = e.PyObject_CallObject(s.method, args);
        e.Py_DECREF(args);
        e.Py_DECREF(r);
    }
}

void EventCall(benchmark::State& state, THostAssoc* assoc) {
    TPythonEngine& e = *S().engine;
    PPyObject arg = S().arg;
    for (auto _ : state) {
        PPyObject r = ExecuteEvent(kOnClick, assoc, {arg});
        e.Py_DECREF(r);
    }
}

void BM_ExecuteEvent_Owning(benchmark::State& state) {
    EventCall(state, S().ownedAssoc);
}
void BM_ExecuteEvent_NonOwning(benchmark::State& state) {
    EventCall(state, S().sharedAssoc);
}

void BM_ExecuteEvent_TList(benchmark::State& state) {
    TSetup& s = S();
    TPythonEngine& e = *s.engine;
    for (auto _ : state) {
        vcl::TList args;
        e.Py_INCREF(s.arg);
        args.Add(s.arg);
        PPyObject tuple = nullptr;
        PPyObject r = ExecuteEvent("OnClick", s.ownedAssoc, &args, tuple);
        e.Py_DECREF(r);
        e.Py_DECREF(tuple);
    }
}

void BM_Raw_DictLookup(benchmark::State& state) {
    TSetup& s = S();
    TPythonEngine& e = *s.engine;
    for (auto _ : state) {
        PPyObject dict = e.PyObject_GenericGetDict(s.ownedInst, nullptr);
        PPyObject v = e.PyDict_GetItem(dict, s.key);
        e.Py_DECREF(dict);
        benchmark::DoNotOptimize(v);
    }
}

void BM_GetObjectOf(benchmark::State& state) {
    TSetup& s = S();
    for (auto _ : state)
        benchmark::DoNotOptimize(GetObjectOf(s.ownedInst));
}

BENCHMARK(BM_Raw_TupleAndCallObject);
BENCHMARK(BM_ExecuteEvent_Owning);
BENCHMARK(BM_ExecuteEvent_NonOwning);
BENCHMARK(BM_ExecuteEvent_TList);
BENCHMARK(BM_Raw_DictLookup);
BENCHMARK(BM_GetObjectOf);

/// Seconds for `n` runs of `body`.
template <class F> double Time(F body, int n = 1000000) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The ratios come from the best of interleaved rounds, so that load on
    // the machine hits both sides of a ratio alike.
    TSetup& s = S();
    TPythonEngine& e = *s.engine;
    auto raw = [&] {
        PPyObject args = e.PyTuple_New(1);
        e.Py_INCREF(s.arg);
        e.PyTuple_SetItem(args, 0, s.arg);
        e.Py_DECREF(e.PyObject_CallObject(s.method, args));
        e.Py_DECREF(args);
    };
    PPyObject onClick = e.PyUnicode_InternFromString("OnClick");
    // What a host writing it by hand does: the handler from the instance's
    // dictionary, then the tuple and the call.
    auto rawLooked = [&] {
        PPyObject dict = e.PyObject_GenericGetDict(s.ownedInst, nullptr);
        PPyObject h = e.PyDict_GetItem(dict, onClick);
        e.Py_INCREF(h);
        e.Py_DECREF(dict);
        PPyObject args = e.PyTuple_New(1);
        e.Py_INCREF(s.arg);
        e.PyTuple_SetItem(args, 0, s.arg);
        e.Py_DECREF(e.PyObject_CallObject(h, args));
        e.Py_DECREF(args);
        e.Py_DECREF(h);
    };
    auto event = [&](THostAssoc* assoc) {
        return [&e, &s, assoc] { e.Py_DECREF(ExecuteEvent(kOnClick, assoc, {s.arg})); };
    };
    auto eventList = [&] {
        vcl::TList args;
        e.Py_INCREF(s.arg);
        args.Add(s.arg);
        PPyObject tuple = nullptr;
        e.Py_DECREF(ExecuteEvent("OnClick", s.ownedAssoc, &args, tuple));
        e.Py_DECREF(tuple);
    };
    auto rawLookup = [&] {
        PPyObject dict = e.PyObject_GenericGetDict(s.ownedInst, nullptr);
        benchmark::DoNotOptimize(e.PyDict_GetItem(dict, s.key));
        e.Py_DECREF(dict);
    };
    auto getObjectOf = [&] { benchmark::DoNotOptimize(GetObjectOf(s.ownedInst)); };
    auto owning = event(s.ownedAssoc);
    auto nonOwning = event(s.sharedAssoc);
    double best[7] = {1e9, 1e9, 1e9, 1e9, 1e9, 1e9, 1e9};
    for (int round = 0; round < 7; ++round) {
        best[0] = std::min(best[0], Time(raw));
        best[1] = std::min(best[1], Time(owning));
        best[2] = std::min(best[2], Time(nonOwning));
        best[3] = std::min(best[3], Time(eventList));
        best[4] = std::min(best[4], Time(rawLookup));
        best[5] = std::min(best[5], Time(getObjectOf));
        best[6] = std::min(best[6], Time(rawLooked));
    }
    std::printf(
        "per call (best of 7 interleaved rounds of 10^6): tuple + PyObject_CallObject %.1f ns, "
        "event owning %.1f ns, non-owning %.1f ns, TList form %.1f ns; "
        "__dict__ + PyDict_GetItem %.1f ns, GetObjectOf %.1f ns\n",
        best[0] * 1e3, best[1] * 1e3, best[2] * 1e3, best[3] * 1e3, best[4] * 1e3, best[5] * 1e3);
    std::printf("(by hand, the handler looked up in __dict__ and called with a tuple: %.1f ns;"
                " event owning / that: %.3f)\n",
                best[6] * 1e3, best[1] / best[6]);
    std::printf("ratio event (owning) / tuple + PyObject_CallObject:     %.3f (target <= 1.3)\n",
                best[1] / best[0]);
    std::printf("ratio event (non-owning) / tuple + PyObject_CallObject: %.3f (target <= 1.3)\n",
                best[2] / best[0]);
    std::printf("ratio event (TList form) / tuple + PyObject_CallObject: %.3f\n",
                best[3] / best[0]);
    std::printf("ratio GetObjectOf / __dict__ + PyDict_GetItem:          %.3f\n",
                best[5] / best[4]);
    e.Py_DECREF(s.method);
    e.Py_DECREF(s.key);
    e.Py_DECREF(onClick);
    s.owner.reset();
    benchmark::Shutdown();
    return 0;
}
