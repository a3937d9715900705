// Value conversion between the host's variants, typed open arrays and string
// lists and Python objects. Every layer of pyhost that moves a value across
// converts through here, so these rules are what scripts and hosts see.
//
// Host text is UTF-8 bytes; it becomes a `str` through the surrogateescape
// handler and comes back the same way, so any byte string survives a round
// trip through a script.

#include "engine/PythonEngine.h"

#include "engine/PythonErrors.h"

#include "vcl/StringList.h"

#include <climits>
#include <cmath>
#include <cstring>

namespace pyhost {

namespace {

// Text up to its first zero character, as the classic string conversions cut it.
std::string_view UpToZero(std::string_view s) noexcept {
    const auto nul = s.find('\0');
    return nul == std::string_view::npos ? s : s.substr(0, nul);
}

[[noreturn]] void ArgumentTypeNotAllowed() {
    throw vcl::Exception("Argument type not allowed");
}

} // namespace

PPyObject TPythonEngine::MakePyString(std::string_view s) const {
    CheckPython();
    return PyUnicode_DecodeUTF8(s.data(), static_cast<Py_ssize_t>(s.size()), "surrogateescape");
}

PPyObject TPythonEngine::MakeHeapType(const char* name, int basicSize, unsigned long flags,
                                      py::PyType_Slot* slots) const {
    CheckPython();
    py::PyType_Spec definition{name, basicSize, 0,
                               static_cast<unsigned>(py::tpflags::Default | flags), slots};
    return PyType_FromSpec(&definition);
}

bool TPythonEngine::PyStringAsHost(PPyObject obj, std::string& out) const {
    CheckPython();
    if (!obj) return false;
    const unsigned long flags = PyType_GetFlags(obj->ob_type);
    if (flags & py::tpflags::UnicodeSubclass) {
        Py_ssize_t size = 0;
        if (const char* utf8 = PyUnicode_AsUTF8AndSize(obj, &size)) { // cached by the str
            out.assign(utf8, static_cast<std::size_t>(size));
            return true;
        }
        // Surrogates (escaped bytes of a host string that was not UTF-8) have
        // no strict UTF-8 form; surrogateescape turns them back into bytes, and
        // anything else that cannot be encoded is shown escaped, not dropped.
        PyErr_Clear();
        PPyObject bytes = PyUnicode_AsEncodedString(obj, "utf-8", "surrogateescape");
        if (!bytes) {
            PyErr_Clear();
            bytes = PyUnicode_AsEncodedString(obj, "utf-8", "backslashreplace");
        }
        if (!bytes) {
            PyErr_Clear();
            out.clear();
            return true;
        }
        out.assign(PyBytes_AsString(bytes), static_cast<std::size_t>(PyBytes_Size(bytes)));
        Py_DECREF(bytes);
        return true;
    }
    if (flags & py::tpflags::BytesSubclass) {
        out.assign(PyBytes_AsString(obj), static_cast<std::size_t>(PyBytes_Size(obj)));
        return true;
    }
    return false;
}

PPyObject TPythonEngine::VariantAsPyObject(const vcl::Variant& v) const {
    CheckPython();
    switch (vcl::VarType(v)) {
    case vcl::varSmallint:
    case vcl::varInteger:
        return PyLong_FromLong(v.AsInteger());
    case vcl::varInt64:
        return PyLong_FromLongLong(v.AsInt64());
    case vcl::varBoolean:
        return PyBool_FromLong(v.AsBoolean() ? 1 : 0);
    case vcl::varSingle:
    case vcl::varDouble:
    case vcl::varCurrency:
        return PyFloat_FromDouble(v.AsDouble());
    case vcl::varOleStr:
    case vcl::varString:
        return MakePyString(UpToZero(v.AsString()));
    default: // empty, null, date, byte, interfaces, errors, arrays, references …
        return ReturnNone();
    }
}

vcl::Variant TPythonEngine::PyObjectAsVariant(PPyObject obj) const {
    CheckPython();
    if (!obj) return vcl::Variant(1);
    // bool is a subclass of int: test it first.
    if (PyBool_Check(obj)) return vcl::Variant(obj == Py_True());
    const unsigned long flags = PyType_GetFlags(obj->ob_type);
    if (flags & py::tpflags::LongSubclass) {
        int overflow = 0;
        const long long value = PyLong_AsLongLongAndOverflow(obj, &overflow);
        if (overflow != 0) { // beyond 64 bits: the nearest double, infinite past its range
            const double d = PyLong_AsDouble(obj);
            if (d == -1.0 && PyErr_Occurred()) {
                PyErr_Clear();
                return vcl::Variant(overflow > 0 ? HUGE_VAL : -HUGE_VAL);
            }
            return vcl::Variant(d);
        }
        if (value == -1 && PyErr_Occurred()) { // an int subclass whose conversion failed
            PyErr_Clear();
            return vcl::Variant(1);
        }
        if (value >= INT32_MIN && value <= INT32_MAX) return vcl::Variant(static_cast<int>(value));
        return vcl::Variant(static_cast<std::int64_t>(value));
    }
    if (PyFloat_Check(obj) || PyType_IsSubtype(obj->ob_type, PyFloat_Type)) {
        const double d = PyFloat_AsDouble(obj);
        if (d == -1.0 && PyErr_Occurred()) PyErr_Clear();
        return vcl::Variant(d);
    }
    std::string text;
    if (PyStringAsHost(obj, text)) return vcl::Variant(std::string(UpToZero(text)));
    return vcl::Variant(1);
}

PPyObject TPythonEngine::VarRecAsPyObject(const vcl::TVarRec& v) const {
    CheckPython();
    switch (v.VType) {
    case vcl::vtInteger:
        return PyLong_FromLong(v.VInteger);
    case vcl::vtInt64:
        return PyLong_FromLongLong(v.VInt64);
    case vcl::vtBoolean:
        return PyBool_FromLong(v.VBoolean ? 1 : 0);
    case vcl::vtChar: // the character's code, not a one-character string
        return PyLong_FromLong(static_cast<unsigned char>(v.VChar));
    case vcl::vtExtended:
        return PyFloat_FromDouble(static_cast<double>(v.VExtended));
    case vcl::vtString:
        return MakePyString(v.VAnsiString ? UpToZero(*v.VAnsiString) : std::string_view());
    case vcl::vtPointer:
        // The caller's own reference passes on. A null pointer would leave a
        // hole in a tuple that crashes the first script touching it: None.
        if (!v.VPointer) return ReturnNone();
        return static_cast<PPyObject>(v.VPointer);
    case vcl::vtPChar:
        return MakePyString(v.VPChar ? std::string_view(v.VPChar) : std::string_view());
    case vcl::vtAnsiString:
        return MakePyString(v.VAnsiString ? std::string_view(*v.VAnsiString) : std::string_view());
    case vcl::vtCurrency:
        return PyFloat_FromDouble(static_cast<double>(v.VCurrency) / 10000.0);
    case vcl::vtVariant:
        return v.VVariant ? VariantAsPyObject(*v.VVariant) : ReturnNone();
    default: // objects, classes, wide characters and their pointers
        ArgumentTypeNotAllowed();
    }
}

namespace {

// A tuple or a list of n elements, filled by fill(i) -> new reference. When an
// element cannot be made (a typed value of a kind not allowed), the partly
// built container is released before the failure goes on.
template <class Fill>
PPyObject BuildSequence(const TPythonEngine& e, bool tuple, std::size_t n, Fill fill) {
    PPyObject seq = tuple ? e.PyTuple_New(static_cast<py::Py_ssize_t>(n))
                          : e.PyList_New(static_cast<py::Py_ssize_t>(n));
    if (!seq)
        throw EPythonError(tuple ? "Could not create a new tuple object"
                                 : "Could not create a new list object");
    try {
        for (std::size_t i = 0; i < n; ++i) {
            PPyObject item = fill(i);
            if (!item) item = e.ReturnNone(); // never leave a hole a script could trip on
            const auto index = static_cast<py::Py_ssize_t>(i);
            tuple ? e.PyTuple_SetItem(seq, index, item) : e.PyList_SetItem(seq, index, item);
        }
    } catch (...) {
        e.Py_DECREF(seq);
        throw;
    }
    return seq;
}

} // namespace

PPyObject TPythonEngine::MakePyTuple(std::span<const PPyObject> objects) const {
    CheckPython();
    return BuildSequence(*this, true, objects.size(), [&](std::size_t i) {
        Py_XINCREF(objects[i]);
        return objects[i];
    });
}

PPyObject TPythonEngine::MakePyList(std::span<const PPyObject> objects) const {
    CheckPython();
    return BuildSequence(*this, false, objects.size(), [&](std::size_t i) {
        Py_XINCREF(objects[i]);
        return objects[i];
    });
}

PPyObject TPythonEngine::ArrayToPyTuple(vcl::TVarRecs items) const {
    CheckPython();
    return BuildSequence(*this, true, items.size(),
                         [&](std::size_t i) { return VarRecAsPyObject(items[i]); });
}

PPyObject TPythonEngine::ArrayToPyList(vcl::TVarRecs items) const {
    CheckPython();
    return BuildSequence(*this, false, items.size(),
                         [&](std::size_t i) { return VarRecAsPyObject(items[i]); });
}

PPyObject TPythonEngine::ArrayToPyDict(vcl::TVarRecs items) const {
    CheckPython();
    if (items.size() % 2 != 0) throw vcl::Exception("You must provide an even number of arguments");
    PPyObject d = PyDict_New();
    if (!d) throw EPythonError("Could not create a new dict object");
    try {
        for (std::size_t i = 0; i + 1 < items.size(); i += 2) {
            const vcl::TVarRec& k = items[i];
            std::string key;
            switch (k.VType) {
            case vcl::vtChar:
                key.assign(1, k.VChar);
                break;
            case vcl::vtString:
            case vcl::vtAnsiString:
                if (k.VAnsiString) key = UpToZero(*k.VAnsiString);
                break;
            case vcl::vtPChar:
                if (k.VPChar) key = k.VPChar;
                break;
            case vcl::vtVariant:
                if (k.VVariant) key = vcl::VarToStr(*k.VVariant);
                break;
            default:
                ArgumentTypeNotAllowed();
            }
            PPyObject value = VarRecAsPyObject(items[i + 1]);
            PPyObject pykey = MakePyString(key);
            if (pykey && value) PyDict_SetItem(d, pykey, value);
            Py_XDECREF(pykey);
            Py_XDECREF(value);
        }
    } catch (...) {
        Py_DECREF(d);
        throw;
    }
    return d;
}

PPyObject TPythonEngine::StringsToPyList(const vcl::TStrings& strings) const {
    CheckPython();
    return BuildSequence(*this, false, static_cast<std::size_t>(strings.Count()),
                         [&](std::size_t i) {
                             return MakePyString(UpToZero(strings.Strings(static_cast<int>(i))));
                         });
}

PPyObject TPythonEngine::StringsToPyTuple(const vcl::TStrings& strings) const {
    CheckPython();
    return BuildSequence(*this, true, static_cast<std::size_t>(strings.Count()),
                         [&](std::size_t i) {
                             return MakePyString(UpToZero(strings.Strings(static_cast<int>(i))));
                         });
}

void TPythonEngine::PyListToStrings(PPyObject list, vcl::TStrings& strings) const {
    CheckPython();
    if (!PyList_Check(list)) throw EPythonError("the python object is not a list");
    strings.Clear();
    const Py_ssize_t n = PyList_Size(list);
    for (Py_ssize_t i = 0; i < n; ++i)
        strings.Add(PyObjectAsString(PyList_GetItem(list, i)));
}

void TPythonEngine::PyTupleToStrings(PPyObject tuple, vcl::TStrings& strings) const {
    CheckPython();
    if (!PyTuple_Check(tuple)) throw EPythonError("the python object is not a tuple");
    strings.Clear();
    const Py_ssize_t n = PyTuple_Size(tuple);
    for (Py_ssize_t i = 0; i < n; ++i)
        strings.Add(PyObjectAsString(PyTuple_GetItem(tuple, i)));
}

std::string TPythonEngine::PyObjectAsString(PPyObject obj) const {
    CheckPython();
    std::string result;
    if (!obj) return result;
    // str of a str is the object itself: skip the call on the common path.
    if (PyString_Check(obj)) {
        PyStringAsHost(obj, result);
        return result;
    }
    PPyObject s = PyObject_Str(obj);
    if (!s) return result; // the error stays set for the caller
    PyStringAsHost(s, result);
    Py_DECREF(s);
    return result;
}

} // namespace pyhost
