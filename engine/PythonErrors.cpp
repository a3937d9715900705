// Error translation: the interpreter's last error becomes the host exception
// of its class.

#include "engine/PythonErrors.h"

#include "engine/Boundary.h"
#include "engine/PythonEngine.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <string_view>

namespace pyhost {

namespace {

// Which interpreter run an exception object belongs to: counted up when an
// interpreter has finished shutting down, so objects of a stopped one are
// never touched again (a new interpreter in the same process may reuse
// their addresses).
std::atomic<unsigned> gInterpreterRun{1};
std::atomic<unsigned> gHookedRun{0};
void InterpreterStopped() noexcept {
    gInterpreterRun.fetch_add(1);
}

// True when the engine runs the interpreter that `run` names.
TPythonEngine* EngineOfRun(unsigned run) noexcept {
    TPythonEngine* e = PythonEngineOrNull();
    return e && e->Initialized() && run == gInterpreterRun.load() ? e : nullptr;
}

// The code a SystemExit carries, as the interpreter reads it when it exits:
// the instance's `code`, else the value itself (new reference; null for none).
PPyObject ExitCode(TPythonEngine& e, PPyObject value) noexcept {
    if (!value) return nullptr;
    if (e.PyObject_IsInstance(value, *e.PyExc_SystemExit) > 0)
        if (PPyObject code = e.PyObject_GetAttrString(value, "code")) return code;
    if (e.PyErr_Occurred()) e.PyErr_Clear();
    e.Py_INCREF(value);
    return value;
}

} // namespace

/// Owns one reference to each part of a fetched Python exception.
class TPythonErrorState {
public:
    TPythonErrorState(PPyObject type, PPyObject value, PPyObject traceback, unsigned run,
                      bool printed) noexcept
        : type_(type), value_(value), traceback_(traceback), run_(run), printed_(printed) {}
    TPythonErrorState(const TPythonErrorState&) = delete;
    TPythonErrorState& operator=(const TPythonErrorState&) = delete;
    ~TPythonErrorState() {
        // Host code may drop the exception on any thread, with or without the GIL.
        if (TPythonEngine* e = Engine()) {
            const py::PyGILState_STATE gil = e->PyGILState_Ensure();
            // Neither printed nor passed back into a script: host code that a
            // script called has ended the error here, so here it is printed.
            if (!passedOn_.load()) Print();
            e->Py_XDECREF(traceback_);
            e->Py_XDECREF(value_);
            e->Py_XDECREF(type_);
            e->PyGILState_Release(gil);
        }
    }

    // The engine while the interpreter these objects belong to runs, else null.
    TPythonEngine* Engine() const noexcept { return EngineOfRun(run_); }
    PPyObject Type() const noexcept { return Engine() ? type_ : nullptr; }
    PPyObject Value() const noexcept { return Engine() ? value_ : nullptr; }
    PPyObject Traceback() const noexcept { return Engine() ? traceback_ : nullptr; }

    // Sets the exception pending (new references for the interpreter).
    bool Restore() const noexcept {
        TPythonEngine* e = Engine();
        if (!e || !type_) return false;
        e->Py_INCREF(type_);
        e->Py_XINCREF(value_);
        e->Py_XINCREF(traceback_);
        e->PyErr_Restore(type_, value_, traceback_);
        return true;
    }

    // Restore, for the error going back into a script: from now on the
    // script decides what becomes of it.
    bool PassOn() noexcept {
        if (!Restore()) return false;
        passedOn_.store(true);
        return true;
    }

    // Prints the traceback through the interpreter (which also records the
    // error as sys.last_*), once for all copies of the host exception.
    void Print() noexcept {
        if (printed_.exchange(true)) return;
        TPythonEngine* e = Engine();
        if (!e) return;
        // Printing a SystemExit through the interpreter would end the
        // process; it is never a traceback, only a code that is no integer
        // shows, as its text (as the interpreter does when it exits).
        if (type_ && e->PyErr_GivenExceptionMatches(type_, *e->PyExc_SystemExit)) {
            PrintExitText(*e);
            return;
        }
        PPyObject type = nullptr, value = nullptr, tb = nullptr;
        e->PyErr_Fetch(&type, &value, &tb); // anything pending stays apart
        if (Restore()) e->PyErr_Print();
        e->PyErr_Restore(type, value, tb);
    }

private:
    // The text of a SystemExit's code that is neither None nor an integer,
    // on sys.stderr (the process's standard error when that fails).
    void PrintExitText(TPythonEngine& e) noexcept {
        PPyObject type = nullptr, value = nullptr, tb = nullptr;
        e.PyErr_Fetch(&type, &value, &tb);
        PPyObject code = ExitCode(e, value_);
        if (code && code != e.Py_None() &&
            !(e.PyType_GetFlags(code->ob_type) & py::tpflags::LongSubclass)) {
            std::string line;
            try {
                line = e.PyObjectAsString(code) + "\n";
            } catch (...) {
            }
            if (e.PyErr_Occurred()) e.PyErr_Clear();
            PPyObject err = e.PySys_GetObject("stderr");
            PPyObject written = nullptr;
            if (err && err != e.Py_None()) {
                PPyObject write = e.PyObject_GetAttrString(err, "write");
                PPyObject s = write ? e.PyUnicode_FromStringAndSize(
                                          line.data(), static_cast<py::Py_ssize_t>(line.size()))
                                    : nullptr;
                PPyObject args = s ? e.PyTuple_New(1) : nullptr;
                if (args) {
                    e.PyTuple_SetItem(args, 0, s); // the tuple takes it over
                    s = nullptr;
                    written = e.PyObject_CallObject(write, args);
                }
                e.Py_XDECREF(args);
                e.Py_XDECREF(s);
                e.Py_XDECREF(write);
            }
            if (!written) {
                e.PyErr_Clear();
                std::fputs(line.c_str(), stderr);
            }
            e.Py_XDECREF(written);
        }
        e.Py_XDECREF(code);
        e.PyErr_Restore(type, value, tb);
    }

    PPyObject type_;
    PPyObject value_;
    PPyObject traceback_;
    unsigned run_;
    std::atomic<bool> printed_;
    std::atomic<bool> passedOn_{false};
};

PPyObject EPythonError::PythonValue() const noexcept {
    return python_ ? python_->Value() : nullptr;
}
PPyObject EPythonError::PythonType() const noexcept {
    return python_ ? python_->Type() : nullptr;
}
PPyObject EPythonError::PythonTraceback() const noexcept {
    return python_ ? python_->Traceback() : nullptr;
}
bool EPythonError::RestorePythonError() const noexcept {
    return python_ && python_->PassOn();
}
void EPythonError::PrintTraceback() const noexcept {
    if (python_) python_->Print();
}

namespace {

using TRaise = void (*)(const EPythonError& made);

// Throws the host class E with everything `made` carries.
template <class E> [[noreturn]] void RaiseAs(const EPythonError& made) {
    E e(made.Message);
    static_cast<EPythonError&>(e) = made;
    throw e;
}

// One row of the class table as the engine uses it.
struct TErrorRow {
    const char* ClassName;                   // host class
    int Order;                               // place in RaiseError's walk, 0: not walked
    PPyObject* TPythonInterface::*Exception; // the interpreter's exception object
    TRaise Raise;                            // throws the host class
};

// Python 3 has no StandardError; the engine's table binds Exception in its place.
#define PyExc_StandardError PyExc_Exception
#define PYHOST_ERROR_ROW(Name, Base, PyName, Order, ...)                                           \
    TErrorRow{#Name, Order, &TPythonInterface::PyExc_##PyName, &RaiseAs<Name>},
constexpr TErrorRow kAllRows[] = {PYHOST_PYTHON_ERRORS(PYHOST_ERROR_ROW)};
#undef PYHOST_ERROR_ROW
#undef PyExc_StandardError

// The rows RaiseError tries, in their order: the first whose exception
// matches the raised one gives the class.
constexpr auto kWalk = [] {
    std::array<TErrorRow, kRaiseErrorRows> walk{};
    int filled = 0;
    for (const TErrorRow& row : kAllRows)
        if (row.Order > 0) {
            TErrorRow& slot = walk[static_cast<std::size_t>(row.Order - 1)];
            if (slot.Order != 0) throw "two classes claim the same place in the walk";
            slot = row;
            ++filled;
        }
    if (filled != kRaiseErrorRows) throw "every place of the walk must be taken exactly once";
    return walk;
}();

} // namespace

PPyObject TPythonEngine::PythonErrorClass(const EPythonError& e) const {
    const std::string_view name = e.ClassName();
    for (const TErrorRow& row : kAllRows)
        if (name == row.ClassName) {
            PPyObject* exc = this->*row.Exception;
            return exc ? *exc : nullptr;
        }
    return nullptr; // the root class itself, or a host class of its own
}

void TPythonEngine::RaiseSystemExit() const {
    CheckPython();
    PPyObject type = nullptr, value = nullptr, tb = nullptr;
    PyErr_Fetch(&type, &value, &tb);
    PyErr_NormalizeException(&type, &value, &tb);
    const std::string name =
        type ? GetAttrString(type, "__name__").value_or("SystemExit") : std::string("SystemExit");
    const std::string text = value ? PyObjectAsString(value) : std::string();
    if (PyErr_Occurred()) PyErr_Clear();
    // As the interpreter's own exit handling: None is 0, an int is its
    // value, anything else is 1 (and its text is printed where the exit
    // ends in the host, see TPythonErrorState::Print).
    int status = 0;
    if (PPyObject code = ExitCode(const_cast<TPythonEngine&>(*this), value)) {
        if (code == Py_None()) {
            status = 0;
        } else if (PyType_GetFlags(code->ob_type) & py::tpflags::LongSubclass) {
            status = static_cast<int>(PyLong_AsLong(code));
            if (PyErr_Occurred()) PyErr_Clear(); // too large: -1, as Python gives it
        } else {
            status = 1;
        }
        Py_DECREF(code);
    }
    if (value == Py_None()) {
        Py_DECREF(value);
        value = nullptr;
    }
    if (tb == Py_None()) {
        Py_DECREF(tb);
        tb = nullptr;
    }
    // Kept like any other error, so that a SystemExit coming back through
    // host code into a script is the script's own, with its code.
    const unsigned run = gInterpreterRun.load();
    if (gHookedRun.load() != run && Py_AtExit(&InterpreterStopped) == 0) gHookedRun.store(run);
    std::shared_ptr<TPythonErrorState> state =
        type ? std::make_shared<TPythonErrorState>(type, value, tb, run, false) : nullptr;
    if (!state) {
        Py_XDECREF(value);
        Py_XDECREF(tb);
    }
    if (state && !InsideInterpreterCall()) state->Print();
    EPySystemExit e(text.empty() ? name : name + ": " + text);
    e.ExceptionName = name;
    e.ExceptionValue = text;
    e.Code = status;
    if (state && gHookedRun.load() == run) e.python_ = state;
    throw e;
}

void TPythonEngine::RaiseError() const {
    CheckPython();
    // A SystemExit is the script asking to end, not a failure: it is raised
    // without a traceback (printing it would end the process).
    if (PyErr_Occurred() && PyErr_ExceptionMatches(*PyExc_SystemExit)) RaiseSystemExit();
    // The pending error is taken whole (the interpreter's error indicator is
    // cleared); without one, the last error the interpreter printed.
    PPyObject type = nullptr, value = nullptr, tb = nullptr;
    bool printed = false;
    if (PyErr_Occurred()) {
        PyErr_Fetch(&type, &value, &tb);
        PyErr_NormalizeException(&type, &value, &tb);
    } else {
        type = PySys_GetObject("last_type");
        value = PySys_GetObject("last_value");
        tb = PySys_GetObject("last_traceback");
        // A record a script has cleared (set to None) is no record.
        if (!type || type == Py_None())
            throw EPythonError("RaiseError: could'nt fetch last exception");
        Py_INCREF(type);
        Py_XINCREF(value);
        Py_XINCREF(tb);
        printed = true;
    }
    if (value == Py_None()) {
        Py_DECREF(value);
        value = nullptr;
    }
    if (tb == Py_None()) {
        Py_DECREF(tb);
        tb = nullptr;
    }
    // The state is kept only where it can be let go of safely: a hook tells
    // when this interpreter has stopped. Without room for the hook the
    // exception travels by class and text alone.
    const unsigned run = gInterpreterRun.load();
    if (gHookedRun.load() != run && Py_AtExit(&InterpreterStopped) == 0) gHookedRun.store(run);
    std::shared_ptr<TPythonErrorState> state =
        std::make_shared<TPythonErrorState>(type, value, tb, run, printed);
    // Only an exception class can be raised again (sys.last_type may hold anything).
    const bool keep = gHookedRun.load() == run && PyClass_Check(type);

    const std::string name =
        PyClass_Check(type) ? GetAttrString(type, "__name__").value_or("") : PyObjectAsString(type);
    std::string text = value ? PyObjectAsString(value) : std::string();
    // A value whose str() fails reads as empty; its error must not linger
    // into the host's next call.
    if (PyErr_Occurred()) PyErr_Clear();

    // Printed where the error ends in the host: called from a script, the
    // error most likely goes back into it, and is printed (once, with its
    // whole traceback) only if nothing there handles it.
    if (!InsideInterpreterCall()) state->Print();

    EPythonError made("");
    made.ExceptionName = name;
    if (keep) made.python_ = state;

    if (PyErr_GivenExceptionMatches(type, *PyExc_SyntaxError)) {
        std::string fileName, lineText;
        int lineNumber = 0, offset = 0;
        text.clear();
        if (value && !PyClass_Check(value) && PyObject_IsInstance(value, type) > 0) {
            // Each attribute is taken only when it has the expected kind.
            auto attr = [&](const char* attrName, auto take) {
                PPyObject a = PyObject_GetAttrString(value, attrName);
                if (!a) {
                    PyErr_Clear();
                    return;
                }
                take(a);
                Py_DECREF(a);
            };
            auto asInt = [&](PPyObject a, int& out) {
                if (PyBool_Check(a) || !(PyType_GetFlags(a->ob_type) & py::tpflags::LongSubclass))
                    return;
                const long v = PyLong_AsLong(a);
                if (v == -1 && PyErr_Occurred())
                    PyErr_Clear();
                else
                    out = static_cast<int>(v);
            };
            attr("filename", [&](PPyObject a) {
                if (a == Py_None())
                    fileName = "???";
                else
                    PyStringAsHost(a, fileName);
            });
            attr("text", [&](PPyObject a) { PyStringAsHost(a, lineText); });
            attr("offset", [&](PPyObject a) { asInt(a, offset); });
            attr("lineno", [&](PPyObject a) { asInt(a, lineNumber); });
            attr("msg", [&](PPyObject a) { PyStringAsHost(a, text); });
        }
        if (text.empty()) {
            made.Message = name;
            made.ExceptionName.clear();
            RaiseAs<EPySyntaxError>(made);
        }
        EPySyntaxError e(
            vcl::Format("%s: %s (line %d, offset %d)", {name, text, lineNumber, offset}));
        made.Message = e.Message;
        made.ExceptionValue = text;
        static_cast<EPythonError&>(e) = made;
        e.FileName = fileName;
        e.LineText = lineText;
        e.LineNumber = lineNumber;
        e.Offset = offset;
        throw e;
    }

    made.Message = text.empty() ? name : vcl::Format("%s: %s", {name, text});
    made.ExceptionValue = text;
    for (const TErrorRow& row : kWalk) {
        PPyObject* exc = this->*row.Exception;
        if (exc && *exc && PyErr_GivenExceptionMatches(type, *exc)) row.Raise(made);
    }
    RaiseAs<EPyExecError>(made);
}

} // namespace pyhost
