// N controls aligned on a form, re-laid out when the form is resized: the
// cost per control for 100, 1,000 and 10,000 controls. The baseline is the
// cost per control at 100; the ratios show whether the layout stays flat.

#include <benchmark/benchmark.h>

#include "vcl/Forms.h"

#include <chrono>
#include <cstdio>
#include <memory>

namespace {

std::unique_ptr<vcl::TForm> MakeForm(int n) {
    auto form = std::make_unique<vcl::TForm>(nullptr);
    form->SetBounds(0, 0, 800, 600);
    form->DisableAlign();
    // A realistic mix: bars on the edges, the rest stacked at the top.
    static constexpr vcl::TAlign kAligns[] = {vcl::TAlign::alTop,   vcl::TAlign::alTop,
                                              vcl::TAlign::alLeft,  vcl::TAlign::alBottom,
                                              vcl::TAlign::alRight, vcl::TAlign::alTop};
    for (int i = 0; i < n; ++i) {
        auto* c = new vcl::TWinControl(form.get());
        c->SetBounds(0, i, 20, 1);
        c->SetAlign(kAligns[i % 6]);
        c->SetParent(form.get());
    }
    form->EnableAlign();
    form->Realign();
    return form;
}

// Seconds per control of one re-layout, best of `rounds`.
double PerControl(int n, int rounds = 20) {
    auto form = MakeForm(n);
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const auto start = std::chrono::steady_clock::now();
        form->SetWidth(r % 2 ? 800 : 801);
        best = std::min(
            best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best / n;
}

void BM_Realign(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    auto form = MakeForm(n);
    int w = 800;
    for (auto _ : state) {
        w = w == 800 ? 801 : 800;
        form->SetWidth(w);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_Realign)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    const double base = PerControl(100);
    const double k1 = PerControl(1000);
    const double k10 = PerControl(10000);
    std::printf("re-align per control: 100: %.1f ns, 1000: %.1f ns, 10000: %.1f ns\n", base * 1e9,
                k1 * 1e9, k10 * 1e9);
    std::printf("ratio per control 1000/100: %.3f\n", k1 / base);
    std::printf("ratio per control 10000/100: %.3f\n", k10 / base);
    benchmark::Shutdown();
    return 0;
}
