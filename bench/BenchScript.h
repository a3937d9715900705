#pragma once
// Running timed script loops in __main__ for the benchmarks that compare a
// host path against a plain C one in the same run.

#include "engine/PythonEngine.h"

#include <chrono>
#include <cstdlib>
#include <string>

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

} // namespace pyhost::bench
