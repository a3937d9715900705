#pragma once
// The console report of Google Benchmark, keeping the time of every run for
// the ratios a benchmark program prints after its runs, and the rows every
// program adds to the one table `./dev bench` prints at its end.

#include <benchmark/benchmark.h>

#include <cstdio>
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

/// One row of the closing table of `./dev bench`: the time of one
/// `operation` through pyhost, the raw C API `baseline` (what it is, and
/// its time) and, where pybind11 has the operation, its time (negative:
/// none), all nanoseconds per operation measured in the same run. Printed as
/// one tab-separated line that starts with "@row", which `./dev bench`
/// collects; the ratios are worked out there.
inline void TableRow(const char* operation, double ns, const char* baseline, double baselineNs,
                     double pybind11Ns = -1) {
    std::printf("@row\t%s\t%.6g\t%s\t%.6g\t", operation, ns, baseline, baselineNs);
    if (pybind11Ns >= 0)
        std::printf("%.6g\n", pybind11Ns);
    else
        std::printf("-\n");
    std::fflush(stdout);
}

} // namespace pyhost::bench
