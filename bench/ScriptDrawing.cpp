// A script drawing: 10^5 LineTo calls from Python on a 512x512 bitmap's
// canvas (Graphics.py over "_Graphics") against the same strokes made
// directly on a cairo context from C++, and the same calls on the canvas
// from C++, so the script's own cost per call shows; and TextWidth of a
// short string from a script. Prints the ratios last.

#include "BenchScript.h"
#include "TimesReporter.h"

#include "engine/PythonEngine.h"
#include "vcl/Graphics.h"
#include "wrappers/PythonVclStd.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>

using namespace pyhost;

namespace {

// Each timed function below returns the seconds of one pass of kLines operations and leaves its
// set-up outside the clock. Start builds a single interpreter on first use and defines the script
// functions that the Script* timers call by name. The registered benchmarks report those seconds
// as manual time. After them, main times the same functions again in interleaved pairs and derives
// the printed ratios from these second figures alone.
constexpr int kLines = 100000;
constexpr int kSide = 512;

// The end point of line i: a fan over the whole surface (the script
// computes the same).
int EndX(int i) {
    // 37 is odd and so shares no factor with 512: x visits every column once in 512 lines, then
    // the pattern repeats. For i = 14, 518 % 512 gives 6. The largest product, 99999 * 37 =
    // 3699963, fits an int.
    return (i * 37) % kSide;
}
int EndY(int i) {
    return (i * 91) % kSide;
}

// Owner passed to the engine and the wrapper component. main leaves through _Exit, so its
// destructor does not run at the end of the program.
std::unique_ptr<vcl::TComponent> gOwner;
TPythonEngine* gEngine = nullptr;

// Does nothing after the first call, so every benchmark and main can call it without knowing who
// came first. The wrapper is attached before LoadDll because the script run straight afterwards
// imports Graphics.
void Start() {
    if (gEngine) return;
    gOwner = std::make_unique<vcl::TComponent>(nullptr);
    gEngine = new TPythonEngine(gOwner.get());
    gEngine->AutoUnload = false;
    auto* std = new TPythonVclStd(gOwner.get());
    std->SetEngine(gEngine);
    gEngine->LoadDll();
    if (!gEngine->Initialized()) std::abort();
    // The literals 512, 37 and 91 repeat kSide, EndX and EndY and must change with them, or the
    // script would draw other strokes than the C++ loops. loop keeps the arithmetic of lines but
    // calls an empty Python function, which shows what the interpreter spends without any drawing.
    bench::Exec(R"(
import Graphics
b = Graphics.TBitmap()
b.Width = b.Height = 512
c = b.Canvas
def lines(n):
    c.MoveTo(0, 0)
    for i in range(n):
        c.LineTo((i * 37) % 512, (i * 91) % 512)
def widths(n):
    for i in range(n):
        c.TextWidth('Hello, world')
def nothing(x, y):
    pass
def loop(n):
    for i in range(n):
        nothing((i * 37) % 512, (i * 91) % 512)
)");
}

double ScriptLines() {
    return bench::TimeExec("lines(" + std::to_string(kLines) + ")");
}
double ScriptWidths() {
    return bench::TimeExec("widths(" + std::to_string(kLines) + ")");
}
double ScriptLoop() {
    return bench::TimeExec("loop(" + std::to_string(kLines) + ")");
}

// Surface and context are created on the first call and kept, before the clock starts, so creating
// them is in no measurement.
double CairoLines() {
    static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    static cairo_t* cr = [] {
        cairo_t* c = cairo_create(s);
        cairo_set_antialias(c, CAIRO_ANTIALIAS_NONE);
        cairo_set_line_width(c, 1);
        cairo_set_source_rgb(c, 0, 0, 0);
        return c;
    }();
    const auto start = std::chrono::steady_clock::now();
    // Cairo's whole coordinates lie on pixel borders. The added half puts a line of width 1 on
    // pixel centres.
    double x = 0.5, y = 0.5;
    for (int i = 0; i < kLines; ++i) {
        cairo_move_to(cr, x, y);
        x = EndX(i) + 0.5;
        y = EndY(i) + 0.5;
        cairo_line_to(cr, x, y);
        cairo_stroke(cr);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double CanvasLines() {
    static vcl::TBitmap bitmap;
    // The static bitmap is constructed first and lives as long as the pointer to its canvas.
    // Sizing happens once, outside the timed part.
    static vcl::TCanvas* canvas = [] {
        bitmap.SetSize(kSide, kSide);
        return bitmap.Canvas();
    }();
    const auto start = std::chrono::steady_clock::now();
    canvas->MoveTo(0, 0);
    for (int i = 0; i < kLines; ++i)
        canvas->LineTo(EndX(i), EndY(i));
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The seconds returned by Fn replace the library's own clock, so Start and any first-call set-up
// stay out of the result. The count is fixed at three passes because one pass already holds kLines
// operations.
#define PYHOST_DRAW_BENCH(Name, Fn)                                                                \
    void BM_##Name(benchmark::State& state) {                                                      \
        Start();                                                                                   \
        for (auto _ : state)                                                                       \
            state.SetIterationTime(Fn());                                                          \
    }                                                                                              \
    BENCHMARK(BM_##Name)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
PYHOST_DRAW_BENCH(Script_LineTo, ScriptLines)
PYHOST_DRAW_BENCH(Cairo_LineTo, CairoLines)
PYHOST_DRAW_BENCH(Canvas_LineTo, CanvasLines)
PYHOST_DRAW_BENCH(Script_EmptyLoop, ScriptLoop)
PYHOST_DRAW_BENCH(Script_TextWidth, ScriptWidths)

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // A benchmark filter may have run nothing, in which case the interpreter does not exist yet.
    Start();
    // The results come back in the order of the arguments.
    const auto [cairo, script] = bench::BestInterleaved(&CairoLines, &ScriptLines);
    const auto [canvas, loop] = bench::BestInterleaved(&CanvasLines, &ScriptLoop);
    std::printf("10^5 LineTo: script %.1f ms, cairo %.1f ms, ratio script/cairo %.3f\n",
                script * 1e3, cairo * 1e3, script / cairo);
    // Seconds per pass become nanoseconds per call: 0.005 s * 1e9 / 100000 is 50 ns.
    std::printf("per call: script %.0f ns, canvas from C++ %.0f ns, cairo %.0f ns; the script's "
                "loop with a "
                "Python call in place of LineTo %.0f ns\n",
                script * 1e9 / kLines, canvas * 1e9 / kLines, cairo * 1e9 / kLines,
                loop * 1e9 / kLines);
    bench::TableRow("canvas LineTo from a script", script * 1e9 / kLines,
                    "cairo_line_to + cairo_stroke", cairo * 1e9 / kLines);
    std::printf("script cost per call over the canvas from C++: %.0f ns\n",
                (script - canvas) * 1e9 / kLines);
    // ScriptLoop only takes turns with ScriptWidths here; its second time is discarded.
    const auto [loop2, widths] = bench::BestInterleaved(&ScriptLoop, &ScriptWidths);
    std::printf("TextWidth of a short string from a script (font kept): %.0f ns per call\n",
                widths * 1e9 / kLines);
    (void)loop2;
    benchmark::Shutdown();
    // _Exit does not flush stdio buffers, so the lines printed since the last flush would be lost
    // without this.
    std::fflush(stdout);
    std::_Exit(0); // the interpreter and its objects go with the process
}
