// A simulated click (mouse down and up through the control model's input
// path) reaching a Python method bound to the control's OnClick through the
// event forwarder, against the raw C API call of the same bound method with
// a tuple built by hand. Prints the ratio (click / raw) last.

#include "BenchScript.h"
#include "TimesReporter.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "bridge/Py_Misc.h"
#include "bridge/WrappedSubclass.h"
#include "engine/PythonEngine.h"
#include "vcl/Forms.h"
#include "wrappers/EventKinds.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace pyhost;

namespace benchclick {

class TBenchButton : public vcl::TWinControl, public TWrappedSubclass {
    VCL_DECLARE_CLASS(TBenchButton)
public:
    using vcl::TWinControl::TWinControl;
    ~TBenchButton() override { CutLink(); }
};
constexpr vcl::TPropInfo kBenchButtonProps[] = {AssocProp<TBenchButton>()};
VCL_DEFINE_CLASS(TBenchButton, vcl::TWinControl, "Bench", kBenchButtonProps, true, nullptr)

constexpr TEventSite kOnClick{"OnClick", "Bench", "TBenchButton"};

} // namespace benchclick

namespace {

using benchclick::TBenchButton;

constexpr int kCalls = 200000;

std::unique_ptr<vcl::TComponent> gOwner;
vcl::TForm* gForm = nullptr;
TBenchButton* gButton = nullptr;
py::PPyObject gInst = nullptr;
py::PPyObject gClick = nullptr;

void Start() {
    if (gOwner) return;
    gOwner = std::make_unique<vcl::TComponent>(nullptr);
    auto* engine = new TPythonEngine(gOwner.get());
    PyHostAssoc::Init(gOwner.get(), engine);
    PyRecords::Init(gOwner.get(), engine);
    PyVarArg::Init(gOwner.get(), engine);
    engine->LoadDll();
    bench::Exec("class Button:\n"
                "  clicks = 0\n"
                "  def click(self, sender):\n"
                "    pass\n"
                "b = Button()\n");
    TPythonEngine& e = GetPythonEngine();
    py::PPyObject main = e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
    gInst = e.PyDict_GetItemString(main, "b");
    gForm = new vcl::TForm(gOwner.get());
    gForm->SetBounds(0, 0, 200, 100);
    gForm->Show();
    gButton = new TBenchButton(gForm);
    gButton->SetParent(gForm);
    gButton->SetBounds(10, 10, 75, 25);
    DefInterfaceObject(gButton, gInst, false);
    bench::Exec("b.OnClick = b.click\n");
    gButton->OnClick.SetMethod(EventForwarder<vcl::TNotifyEvent, benchclick::kOnClick>(gButton));
    gClick = e.PyObject_GetAttrString(gInst, "click");
}

template <class F> double Seconds(F body) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RawCall() {
    TPythonEngine& e = GetPythonEngine();
    return Seconds([&] {
        py::PPyObject args = e.PyTuple_New(1);
        e.Py_INCREF(gInst);
        e.PyTuple_SetItem(args, 0, gInst);
        e.Py_XDECREF(e.PyObject_CallObject(gClick, args));
        e.Py_DECREF(args);
    });
}

// The same forwarded handler called directly: what the input path adds.
double DirectEvent() {
    return Seconds([] { gButton->OnClick(gButton); });
}

// Down and up on the form at the button's place: routed, captured, clicked.
double SimulatedClick() {
    return Seconds([] {
        gForm->MouseDown(vcl::TMouseButton::mbLeft, {}, 20, 20);
        gForm->MouseUp(vcl::TMouseButton::mbLeft, {}, 20, 20);
    });
}

void BM_RawCall(benchmark::State& state) {
    Start();
    for (auto _ : state)
        RawCall();
}
void BM_SimulatedClick(benchmark::State& state) {
    Start();
    for (auto _ : state)
        SimulatedClick();
}
BENCHMARK(BM_RawCall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SimulatedClick)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Start();
    const auto [raw, click] = bench::BestInterleaved(RawCall, SimulatedClick);
    const auto [direct, click2] = bench::BestInterleaved(DirectEvent, SimulatedClick);
    std::printf(
        "2x10^5 clicks: raw call %.1f ms, forwarded event %.1f ms, simulated click %.1f ms\n",
        raw * 1e3, direct * 1e3, click * 1e3);
    std::printf("ratio simulated click/forwarded event (the input path): %.3f\n", click2 / direct);
    std::printf("ratio simulated click/raw call: %.3f\n", click / raw);
    bench::TableRow("simulated click to a script's OnClick", click * 1e9 / kCalls,
                    "tuple + PyObject_CallObject", raw * 1e9 / kCalls);
    GetPythonEngine().Py_XDECREF(gClick);
    gOwner.reset();
    benchmark::Shutdown();
    return 0;
}
