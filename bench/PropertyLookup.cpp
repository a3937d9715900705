// Published-property look-up by name on a class of 100 properties: the
// first row, the last row and an inherited one (`Tag`), through the
// per-class index, against a linear scan of the rows in the same run.
// Prints the ratios last/first and inherited/first (flat look-up: near 1)
// and index/scan for the inherited row.

#include "TimesReporter.h"

#include "vcl/Classes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>
#include <string>

namespace lookupbench {

using namespace vcl;

class TWide : public TComponent {
    VCL_DECLARE_CLASS(TWide)
public:
    using TComponent::TComponent;
    int value = 0;
};

inline constexpr int kRows = 100;

struct TNames {
    std::array<std::array<char, 8>, kRows> text{};
    constexpr TNames() {
        for (int i = 0; i < kRows; ++i) {
            text[i] = {'P',
                       'r',
                       'o',
                       'p',
                       static_cast<char>('0' + i / 10),
                       static_cast<char>('0' + i % 10),
                       0,
                       0};
        }
    }
};
constexpr TNames kNames;

template <std::size_t... I>
constexpr std::array<TPropInfo, kRows> MakeRows(std::index_sequence<I...>) {
    return {Prop<&TWide::value, &TWide::value>(kNames.text[I].data(), tkInteger, "Integer")...};
}
constexpr std::array<TPropInfo, kRows> kWideProps = MakeRows(std::make_index_sequence<kRows>{});
VCL_DEFINE_CLASS(TWide, TComponent, "Bench", kWideProps, true, nullptr)

} // namespace lookupbench

namespace {

using namespace vcl;
using lookupbench::TWide;

// The look-up before the index: every row of the class, then each ancestor's.
const TPropInfo* Scan(TClass cls, const std::string& name) {
    for (; cls; cls = cls->Parent)
        for (const TPropInfo& p : cls->Props)
            if (p.Published && SameText(p.Name, name)) return &p;
    return nullptr;
}

const std::string kFirst = "prop00", kLast = "PROP99", kInherited = "tag";

void BM_IndexFirst(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPropInfo(TWide::StaticClass(), kFirst));
}
void BM_IndexLast(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPropInfo(TWide::StaticClass(), kLast));
}
void BM_IndexInherited(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(GetPropInfo(TWide::StaticClass(), kInherited));
}
void BM_ScanInherited(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(Scan(TWide::StaticClass(), kInherited));
}
BENCHMARK(BM_IndexFirst);
BENCHMARK(BM_IndexLast);
BENCHMARK(BM_IndexInherited);
BENCHMARK(BM_ScanInherited);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    pyhost::bench::TTimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto& t = reporter.times;
    if (t.count("BM_IndexFirst") && t.count("BM_IndexLast") && t.count("BM_IndexInherited") &&
        t.count("BM_ScanInherited")) {
        std::printf("ratio last/first: %.2f\n", t["BM_IndexLast"] / t["BM_IndexFirst"]);
        std::printf("ratio inherited/first: %.2f\n", t["BM_IndexInherited"] / t["BM_IndexFirst"]);
        std::printf("ratio index/scan (inherited Tag): %.3f\n",
                    t["BM_IndexInherited"] / t["BM_ScanInherited"]);
    }
    benchmark::Shutdown();
    return 0;
}
