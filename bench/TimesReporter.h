#pragma once
// The console report of Google Benchmark, keeping the time of every run for
// the ratios a benchmark program prints after its runs.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace pyhost::bench {

/// Prints as the console reporter does and keeps, by benchmark name, the
/// adjusted real time per iteration of every run that completed.
class TTimesReporter : public benchmark::ConsoleReporter {
public:
    /// Prints the runs, then records their times.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
    /// Time per iteration, by benchmark name.
    std::map<std::string, double> times;
};

} // namespace pyhost::bench
