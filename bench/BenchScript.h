#pragma once
// Running timed script loops in __main__ for the benchmarks that compare a
// host path against a plain C one in the same run.

#include "engine/PythonEngine.h"

#include <algorithm>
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

} // namespace pyhost::bench
