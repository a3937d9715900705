// Canvas cost: 10^5 LineTo on a 512x512 bitmap through TCanvas against the
// same strokes made directly on a cairo context; TextWidth with the font's
// layout cached against one rebuilt for every call.

#include "bench/TimesReporter.h"
#include "vcl/Graphics.h"

#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cstdio>

namespace {

using namespace vcl;

// Strokes drawn in one benchmark iteration, and the divisor that turns an iteration's time into a
// cost per call.
constexpr int kLines = 100000;
constexpr int kSide = 512;

// The end point of line i: a fan over the whole surface.
int EndX(int i) {
    return (i * 37) % kSide;
}
int EndY(int i) {
    return (i * 91) % kSide;
}

void BM_Canvas_LineTo(benchmark::State& state) {
    TBitmap bitmap;
    bitmap.SetSize(kSide, kSide);
    TCanvas* canvas = bitmap.Canvas();
    for (auto _ : state) {
        // Each LineTo starts where the last one ended, so the pen returns to the origin to make
        // every iteration draw the same strokes.
        canvas->MoveTo(0, 0);
        for (int i = 0; i < kLines; ++i)
            canvas->LineTo(EndX(i), EndY(i));
    }
}

void BM_Cairo_LineTo(benchmark::State& state) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSide, kSide);
    cairo_t* cr = cairo_create(s);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    for (auto _ : state) {
        // The half-pixel offset puts end points on pixel centres, so pixel (0, 0) is addressed as
        // (0.5, 0.5).
        double x = 0.5, y = 0.5;
        for (int i = 0; i < kLines; ++i) {
            // cairo_stroke clears the path and its current point, so each segment must start again
            // from the previous end point; without this, cairo_line_to would only set a point and
            // no line would be drawn.
            cairo_move_to(cr, x, y);
            x = EndX(i) + 0.5;
            y = EndY(i) + 0.5;
            cairo_line_to(cr, x, y);
            cairo_stroke(cr);
        }
    }
    cairo_destroy(cr);
    cairo_surface_destroy(s);
}

void BM_TextWidth_Cached(benchmark::State& state) {
    TBitmap bitmap;
    bitmap.SetSize(16, 16);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetName("DejaVu Sans");
    for (auto _ : state)
        benchmark::DoNotOptimize(canvas->TextWidth("Hello, world"));
}

void BM_TextWidth_Uncached(benchmark::State& state) {
    TBitmap bitmap;
    bitmap.SetSize(16, 16);
    TCanvas* canvas = bitmap.Canvas();
    canvas->Font()->SetName("DejaVu Sans");
    int size = 8;
    for (auto _ : state) {
        size = size == 8 ? 9 : 8; // a font change: the layout's font is rebuilt
        canvas->Font()->SetSize(size);
        benchmark::DoNotOptimize(canvas->TextWidth("Hello, world"));
    }
}

// The summary in main relies on these units: its labels and its factor to nanoseconds assume
// milliseconds for lines and microseconds for text.
BENCHMARK(BM_Canvas_LineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Cairo_LineTo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextWidth_Cached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TextWidth_Uncached)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pyhost::bench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    // A benchmark filter can leave either result out, and indexing a missing name would yield zero
    // and a meaningless ratio.
    if (t.count("BM_Canvas_LineTo") && t.count("BM_Cairo_LineTo"))
        std::printf("10^5 LineTo: canvas %.2f ms, cairo %.2f ms, %.0f ns per canvas call, ratio "
                    "canvas/cairo: %.3f\n",
                    t["BM_Canvas_LineTo"], t["BM_Cairo_LineTo"],
                    t["BM_Canvas_LineTo"] * 1e6 / kLines,
                    t["BM_Canvas_LineTo"] / t["BM_Cairo_LineTo"]);
    // Milliseconds times 1e6 gives nanoseconds, then divided by the line count: 5 ms per iteration
    // is 50 ns per line.
    if (t.count("BM_Canvas_LineTo") && t.count("BM_Cairo_LineTo"))
        pyhost::bench::TableRow("canvas LineTo (C++)", t["BM_Canvas_LineTo"] * 1e6 / kLines,
                                "cairo_line_to + cairo_stroke",
                                t["BM_Cairo_LineTo"] * 1e6 / kLines);
    if (t.count("BM_TextWidth_Cached") && t.count("BM_TextWidth_Uncached"))
        std::printf(
            "TextWidth: cached font %.2f us, font rebuilt %.2f us, ratio rebuilt/cached: %.3f\n",
            t["BM_TextWidth_Cached"], t["BM_TextWidth_Uncached"],
            t["BM_TextWidth_Uncached"] / t["BM_TextWidth_Cached"]);
    benchmark::Shutdown();
    return 0;
}
