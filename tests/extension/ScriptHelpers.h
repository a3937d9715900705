#pragma once
// Small helpers of the extension and bridge tests: running script text in
// __main__ and reading the message of a host exception.

#include "engine/PythonEngine.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace pyhost::testing {

/// The namespace of __main__ (borrowed).
inline py::PPyObject MainDict() {
    TPythonEngine& e = GetPythonEngine();
    return e.PyModule_GetDict(e.PyImport_AddModule("__main__"));
}

/// Runs statements in __main__; a Python error fails the test with its traceback printed.
inline void Exec(const std::string& code) {
    TPythonEngine& e = GetPythonEngine();
    py::PPyObject dict = MainDict();
    py::PPyObject result = e.PyRun_String(code.c_str(), py::kFileInput, dict, dict);
    if (!result) {
        e.PyErr_Print();
        FAIL() << "script failed: " << code;
    }
    e.Py_DECREF(result);
}

/// The str() of an expression evaluated in __main__.
inline std::string Eval(const std::string& expr) {
    TPythonEngine& e = GetPythonEngine();
    py::PPyObject dict = MainDict();
    py::PPyObject result = e.PyRun_String(expr.c_str(), py::kEvalInput, dict, dict);
    if (!result) {
        e.PyErr_Print();
        ADD_FAILURE() << "expression failed: " << expr;
        return "<error>";
    }
    py::PPyObject text = e.PyObject_Str(result);
    std::string out = text ? e.PyUnicode_AsUTF8(text) : "<error>";
    e.Py_XDECREF(text);
    e.Py_DECREF(result);
    return out;
}

/// The message of the `vcl::Exception` that `f` raises, or "(nothing raised)".
inline std::string MessageOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const vcl::Exception& e) {
        return e.Message;
    }
    return "(nothing raised)";
}

} // namespace pyhost::testing
