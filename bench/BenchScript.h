#pragma once
// Running timed script loops in __main__ for the benchmarks that compare a
// host path against a plain C one in the same run.

#include "engine/PythonEngine.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <utility>

namespace pyhost::bench {

/// Runs statements in __main__; a Python error prints its traceback and
/// aborts, since a benchmark that failed measures nothing.
inline void Exec(const std::string& code) {
    TPythonEngine& e = GetPythonEngine();
    py::PPyObject dict = e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
    py::PPyObject result = e.PyRun_String(code.c_str(), py::kFileInput, dict, dict);
    if (!result) {
        e.PyErr_Print();
        std::abort();
    }
    e.Py_DECREF(result);
}

/// Seconds `Exec(code)` takes.
inline double TimeExec(const std::string& code) {
    const auto start = std::chrono::steady_clock::now();
    Exec(code);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

/// Best times (seconds) of `plain()` and `host()` over `rounds` interleaved
/// runs, so drift hits both alike.
template <class P, class H>
std::pair<double, double> BestInterleaved(P plain, H host, int rounds = 7) {
    double bestPlain = 1e9, bestHost = 1e9;
    for (int i = 0; i < rounds; ++i) {
        bestPlain = std::min(bestPlain, plain());
        bestHost = std::min(bestHost, host());
    }
    return {bestPlain, bestHost};
}

/// Best times (seconds) of each of `fns` over `rounds` rounds that run them
/// in turn, so that drift hits all alike.
template <class... F> std::array<double, sizeof...(F)> BestInTurn(int rounds, F... fns) {
    std::array<double, sizeof...(F)> best;
    best.fill(1e9);
    for (int i = 0; i < rounds; ++i) {
        std::size_t k = 0;
        ((best[k] = std::min(best[k], fns()), ++k), ...);
    }
    return best;
}

/// Seconds `n` runs of `body` take.
template <class B> double TimeRuns(int n, B body) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        body();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace pyhost::bench
