// A simulated click (mouse down and up through the control model's input
// path) reaching a Python method bound to the control's OnClick, against the
// raw C API call of the same bound method with a tuple built by hand. Two
// controls: a TButton a script made and handles ("b.OnClick = h.click",
// through the wrapper modules' forwarder), and a host control whose event
// the host bound to the forwarder of an event site. Prints the ratios last.

#include "BenchScript.h"
#include "TimesReporter.h"

#include "bridge/Py_Misc.h"
#include "bridge/WrappedSubclass.h"
#include "engine/PythonEngine.h"
#include "vcl/Forms.h"
#include "wrappers/EventKinds.h"
#include "wrappers/PythonVclStd.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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
// The script's own form and button, the button's instance and the bound
// method its OnClick names.
vcl::TForm* gScriptForm = nullptr;
py::PPyObject gScriptButton = nullptr;
py::PPyObject gScriptClick = nullptr;

py::PPyObject Eval(const char* expr) {
    TPythonEngine& e = GetPythonEngine();
    py::PPyObject main = e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
    py::PPyObject value = e.PyRun_String(expr, py::kEvalInput, main, main);
    if (!value) {
        e.PyErr_Print();
        std::abort();
    }
    return value; // a new reference
}

void Start() {
    if (gOwner) return;
    gOwner = std::make_unique<vcl::TComponent>(nullptr);
    auto* engine = new TPythonEngine(gOwner.get());
    (new TPythonVclStd(gOwner.get()))->SetEngine(engine);
    engine->LoadDll();
    if (!engine->Initialized()) std::abort();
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
    bench::Exec("import Forms, StdCtrls\n"
                "class Handler:\n"
                "  def click(self, sender):\n"
                "    pass\n"
                "h = Handler()\n"
                "sf = Forms.TForm(None)\n"
                "sf.SetBounds(0, 0, 200, 100)\n"
                "sf.Show()\n"
                "sb = StdCtrls.TButton(sf)\n"
                "sb.Parent = sf\n"
                "sb.SetBounds(10, 10, 75, 25)\n"
                "sb.OnClick = h.click\n");
    py::PPyObject form = Eval("sf");
    gScriptForm = vcl::As<vcl::TForm>(GetObjectOf(form));
    e.Py_DECREF(form);
    gScriptButton = Eval("sb");
    gScriptClick = Eval("h.click");
    if (!gScriptForm) std::abort();
}

template <class F> double Seconds(F body) {
    auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double RawCallOf(py::PPyObject method, py::PPyObject sender) {
    TPythonEngine& e = GetPythonEngine();
    return Seconds([&] {
        py::PPyObject args = e.PyTuple_New(1);
        e.Py_INCREF(sender);
        e.PyTuple_SetItem(args, 0, sender);
        e.Py_XDECREF(e.PyObject_CallObject(method, args));
        e.Py_DECREF(args);
    });
}

double RawCall() {
    return RawCallOf(gClick, gInst);
}

double ScriptRawCall() {
    return RawCallOf(gScriptClick, gScriptButton);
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

// The same on the script's form: the script's TButton and its handler.
double ScriptClick() {
    return Seconds([] {
        gScriptForm->MouseDown(vcl::TMouseButton::mbLeft, {}, 20, 20);
        gScriptForm->MouseUp(vcl::TMouseButton::mbLeft, {}, 20, 20);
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
void BM_ScriptButtonClick(benchmark::State& state) {
    Start();
    for (auto _ : state)
        ScriptClick();
}
BENCHMARK(BM_RawCall)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SimulatedClick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScriptButtonClick)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Start();
    const auto [raw, click] = bench::BestInterleaved(RawCall, SimulatedClick);
    const auto [direct, click2] = bench::BestInterleaved(DirectEvent, SimulatedClick);
    const auto [scriptRaw, scriptClick] = bench::BestInterleaved(ScriptRawCall, ScriptClick);
    std::printf(
        "2x10^5 clicks: raw call %.1f ms, forwarded event %.1f ms, simulated click %.1f ms\n",
        raw * 1e3, direct * 1e3, click * 1e3);
    std::printf("2x10^5 clicks of a script's TButton: raw call %.1f ms, simulated click %.1f ms\n",
                scriptRaw * 1e3, scriptClick * 1e3);
    std::printf("ratio simulated click/forwarded event (the input path): %.3f\n", click2 / direct);
    std::printf("ratio simulated click/raw call (host control): %.3f\n", click / raw);
    std::printf("ratio simulated click/raw call (script's TButton): %.3f\n",
                scriptClick / scriptRaw);
    bench::TableRow("simulated click to a script's TButton OnClick", scriptClick * 1e9 / kCalls,
                    "tuple + PyObject_CallObject", scriptRaw * 1e9 / kCalls);
    bench::TableRow("simulated click to a host control's OnClick", click * 1e9 / kCalls,
                    "tuple + PyObject_CallObject", raw * 1e9 / kCalls);
    TPythonEngine& e = GetPythonEngine();
    e.Py_XDECREF(gClick);
    e.Py_XDECREF(gScriptClick);
    e.Py_XDECREF(gScriptButton);
    bench::Exec("sf.Free()\n");
    gOwner.reset();
    benchmark::Shutdown();
    return 0;
}
