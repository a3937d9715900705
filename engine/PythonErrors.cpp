// Error translation: the interpreter's last error becomes the host exception
// of its class.

#include "engine/PythonErrors.h"

#include "engine/PythonEngine.h"

#include <array>
#include <string_view>

namespace pyhost {

namespace {

using TRaise = void (*)(const std::string& message, const std::string& name,
                        const std::string& value);

template <class E>
[[noreturn]] void RaiseAs(const std::string& message, const std::string& name,
                          const std::string& value) {
    E e(message);
    e.ExceptionName = name;
    e.ExceptionValue = value;
    throw e;
}

// One row of the class table as the engine uses it.
struct TErrorRow {
    const char* ClassName;                      // host class
    int Order;                                  // place in RaiseError's walk, 0: not walked
    PPyObject* TPythonInterface::*Exception;    // the interpreter's exception object
    TRaise Raise;                               // throws the host class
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

void TPythonEngine::RaiseError() const {
    CheckPython();
    // PyErr_Print would end the process for a SystemExit.
    if (PyErr_Occurred() && PyErr_ExceptionMatches(*PyExc_SystemExit)) RaiseSystemExit();
    if (PyErr_Occurred()) PyErr_Print();
    PPyObject type = PySys_GetObject("last_type");
    PPyObject value = PySys_GetObject("last_value");
    if (!type) throw EPythonError("RaiseError: could'nt fetch last exception");

    const std::string name =
        PyClass_Check(type) ? GetAttrString(type, "__name__").value_or("") : PyObjectAsString(type);
    std::string text = value ? PyObjectAsString(value) : std::string();
    // A value whose str() fails reads as empty; its error must not linger
    // into the host's next call.
    if (PyErr_Occurred()) PyErr_Clear();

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
                if (PyBool_Check(a) || !(PyType_GetFlags(a->ob_type) & py::tpflags::LongSubclass)) return;
                const long v = PyLong_AsLong(a);
                if (v == -1 && PyErr_Occurred()) PyErr_Clear();
                else out = static_cast<int>(v);
            };
            attr("filename", [&](PPyObject a) {
                if (a == Py_None()) fileName = "???";
                else PyStringAsHost(a, fileName);
            });
            attr("text", [&](PPyObject a) { PyStringAsHost(a, lineText); });
            attr("offset", [&](PPyObject a) { asInt(a, offset); });
            attr("lineno", [&](PPyObject a) { asInt(a, lineNumber); });
            attr("msg", [&](PPyObject a) { PyStringAsHost(a, text); });
        }
        if (text.empty()) throw EPySyntaxError(name);
        EPySyntaxError e(vcl::Format("%s: %s (line %d, offset %d)",
                                     {name, text, lineNumber, offset}));
        e.ExceptionName = name;
        e.ExceptionValue = text;
        e.FileName = fileName;
        e.LineText = lineText;
        e.LineNumber = lineNumber;
        e.Offset = offset;
        throw e;
    }

    const std::string message = text.empty() ? name : vcl::Format("%s: %s", {name, text});
    for (const TErrorRow& row : kWalk) {
        PPyObject* exc = this->*row.Exception;
        if (exc && *exc && PyErr_GivenExceptionMatches(type, *exc)) row.Raise(message, name, text);
    }
    RaiseAs<EPyExecError>(message, name, text);
}

} // namespace pyhost
