// Script execution and evaluation: statements and expressions run in the
// main module, whose dictionary is both globals and locals, so what one
// command defines the next one sees.

#include "engine/PythonEngine.h"

#include "engine/PyRef.h"
#include "engine/PythonErrors.h"
#include "engine/PythonText.h"

#include "vcl/StringList.h"

#include <cstdio>
#include <cstring>

namespace pyhost {

namespace {

constexpr const char* kNullBytes = "source code string cannot contain null bytes";

// Runs body; whatever host exception leaves it, a Python error still pending
// then is raised in its place (it is the real cause), otherwise the exception
// goes on unchanged. A pending `print` line is ended either way.
template <class F> void Guarded(const TPythonEngine& e, F&& body) {
    try {
        body();
        e.Py_FlushLine();
    } catch (...) {
        // Flushing runs Python code, which must not see (or swallow) the
        // pending error: hold it aside meanwhile.
        PPyObject type = nullptr, value = nullptr, tb = nullptr;
        e.PyErr_Fetch(&type, &value, &tb);
        e.Py_FlushLine();
        if (type) {
            e.PyErr_Restore(type, value, tb);
            e.RaiseError();
        }
        throw;
    }
}

// EvalPyFunction with an argument tuple made for the call, released however
// the call ends.
vcl::Variant CallReleasingArgs(TPythonEngine& e, PPyObject function, PPyObject args) {
    const TPyRef held(args);
    return e.EvalPyFunction(function, held.get());
}

} // namespace

// Every command is cleaned here, once, whichever way it came in.
PPyObject TPythonEngine::Run_CommandAsObject(const std::string& command, int start) {
    CheckPython();
    PPyObject m = PyImport_AddModule(MainModuleName().c_str());
    if (!m) throw EPythonError("Run_CommandAsObject: can't create __main__");
    PPyObject d = PyModule_GetDict(m);
    PPyObject result = nullptr;
    Guarded(*this, [&] {
        const std::string source = CleanString(command);
        // The parser reads a C string: a zero byte would silently cut the
        // program short. Refuse it, as Python's own compile() does.
        if (std::memchr(source.data(), 0, source.size()))
            PyErr_SetString(*PyExc_SyntaxError, kNullBytes);
        else
            result = PyRun_String(source.c_str(), start, d, d);
        if (!result) RaiseError();
    });
    return result;
}

std::string TPythonEngine::Run_CommandAsString(const std::string& command, int start) {
    PPyObject obj = Run_CommandAsObject(command, start);
    std::string result = PyObjectAsString(obj);
    Py_XDECREF(obj);
    // A value whose str() fails is a Python error like any other.
    if (PyErr_Occurred()) RaiseError();
    return result;
}

void TPythonEngine::ExecString(const std::string& command) {
    // The text of a statement's result (None) is never wanted: skip making it.
    Py_XDECREF(Run_CommandAsObject(command, py::kFileInput));
}

PPyObject TPythonEngine::EvalString(const std::string& command) {
    return Run_CommandAsObject(command, py::kEvalInput);
}

std::string TPythonEngine::EvalStringAsStr(const std::string& command) {
    return Run_CommandAsString(command, py::kEvalInput);
}

void TPythonEngine::ExecStrings(const vcl::TStrings& strings) {
    Py_XDECREF(Run_CommandAsObject(strings.Text(), py::kFileInput));
}

PPyObject TPythonEngine::EvalStrings(const vcl::TStrings& strings) {
    return Run_CommandAsObject(strings.Text(), py::kEvalInput);
}

std::string TPythonEngine::EvalStringsAsStr(const vcl::TStrings& strings) {
    return Run_CommandAsString(strings.Text(), py::kEvalInput);
}

std::string TPythonEngine::CleanString(const std::string& s) {
    return pyhost::CleanString(s);
}

bool TPythonEngine::CheckSyntax(const std::string& s, int start) const {
    CheckPython();
    if (std::memchr(s.data(), 0, s.size())) {
        PyErr_SetString(*PyExc_SyntaxError, kNullBytes);
        return false;
    }
    PPyObject code = Py_CompileString(s.c_str(), "<string>", start);
    if (!code) return false;
    Py_DECREF(code);
    return true;
}

bool TPythonEngine::CheckEvalSyntax(const std::string& s) const {
    return CheckSyntax(s, py::kEvalInput);
}

bool TPythonEngine::CheckExecSyntax(const std::string& s) const {
    return CheckSyntax(s, py::kFileInput);
}

vcl::Variant TPythonEngine::EvalPyFunction(PPyObject function, PPyObject args) {
    CheckPython();
    vcl::Variant result(-1);
    if (!function) return result;
    Guarded(*this, [&] {
        PPyObject r = PyObject_CallObject(function, args);
        if (!r) RaiseError();
        result = r == Py_None() ? vcl::Variant(0) : PyObjectAsVariant(r);
        Py_DECREF(r);
    });
    return result;
}

vcl::Variant TPythonEngine::EvalFunction(PPyObject function, vcl::TVarRecs args) {
    CheckPython();
    constexpr std::size_t kOnStack = 8;
    if (!PyObject_Vectorcall || args.size() > kOnStack)
        return CallReleasingArgs(*this, function, ArrayToPyTuple(args));
    // The arguments go to the function on the stack, with the slot in front
    // that lets a bound method put its self there: no tuple is made.
    PPyObject stack[kOnStack + 1];
    std::size_t made = 0;
    auto release = [&] {
        while (made > 0)
            Py_DECREF(stack[made--]);
    };
    try {
        for (; made < args.size(); ++made) {
            PPyObject item = VarRecAsPyObject(args[made]);
            stack[made + 1] = item ? item : ReturnNone(); // as in a tuple: never a hole
        }
    } catch (...) {
        release();
        throw;
    }
    vcl::Variant result(-1);
    if (!function) {
        release();
        return result;
    }
    try {
        Guarded(*this, [&] {
            constexpr std::size_t kArgumentsOffset = std::size_t(1)
                                                     << (8 * sizeof(std::size_t) - 1);
            PPyObject r =
                PyObject_Vectorcall(function, stack + 1, args.size() | kArgumentsOffset, nullptr);
            release();
            if (!r) RaiseError();
            const TPyRef held(r);
            result = r == Py_None() ? vcl::Variant(0) : PyObjectAsVariant(r);
        });
    } catch (...) {
        release();
        throw;
    }
    return result;
}

vcl::Variant TPythonEngine::EvalFunctionNoArgs(PPyObject function) {
    CheckPython();
    return CallReleasingArgs(*this, function, MakePyTuple({}));
}

PPyObject TPythonEngine::FindModule(const std::string& name) const {
    CheckPython();
    PPyObject modules = PyImport_GetModuleDict();
    if (!modules) return nullptr;
    PPyObject m = PyDict_GetItemString(modules, name.c_str());
    return m && PyModule_Check(m) ? m : nullptr;
}

PPyObject TPythonEngine::FindFunction(const std::string& moduleName,
                                      const std::string& functionName) const {
    CheckPython();
    PPyObject m = FindModule(moduleName);
    if (!m) return nullptr;
    PPyObject f = PyObject_GetAttrString(m, functionName.c_str());
    if (!f) return nullptr; // AttributeError stays set
    if (PyFunction_Check(f)) return f;
    Py_DECREF(f);
    return nullptr;
}

std::optional<std::string> TPythonEngine::GetAttrString(PPyObject obj,
                                                        const std::string& name) const {
    CheckPython();
    std::optional<std::string> result;
    if (PPyObject a = PyObject_GetAttrString(obj, name.c_str())) {
        std::string text;
        if (PyStringAsHost(a, text)) result = std::move(text);
        Py_DECREF(a);
    }
    PyErr_Clear();
    return result;
}

bool TPythonEngine::IsType(PPyObject ob, PPyTypeObject type) const noexcept {
    return ob->ob_type == type;
}

} // namespace pyhost
