#include "engine/PythonInterface.h"

#include "engine/PythonErrors.h"

#include "engine/Version.h"

#include <ffi.h>

#include <charconv>
#include <cstring>
#include <string_view>

namespace pyhost {

VCL_DEFINE_CLASS(TPythonInterface, TDynamicDll, "PythonEngine", {}, true,
                 vcl::ComponentCreator<TPythonInterface>)

namespace {

const TBindingRow kBindingOrder[] = {
#define PY_DATA(type, name) {#name, TBindingKind::Data, false},
#define PY_DATA_OPT(type, name) {#name, TBindingKind::Data, true},
#define PY_EXC(name) {#name, TBindingKind::Exception, false},
#define PY_TYPE(name) {#name, TBindingKind::Type, false},
#define PY_API(ret, name, args) {#name, TBindingKind::Function, false},
#define PY_API_OPT(ret, name, args) {#name, TBindingKind::Function, true},
#define PY_API_RAW(ret, name, args) {#name, TBindingKind::Function, true},
#include "engine/PythonApiTable.h"
};

// Arguments of one variadic call, laid out for libffi. The storage is sized
// up front so the value pointers handed to libffi stay valid.
class TFfiCall {
public:
    explicit TFfiCall(std::size_t count) { slots_.reserve(count); types_.reserve(count); values_.reserve(count); }

    void AddPointer(const void* p) { Add(&ffi_type_pointer, &Slot::p, const_cast<void*>(p)); }
    void AddInt(int v) { Add(&ffi_type_sint, &Slot::i, v); }
    void AddInt64(long long v) { Add(&ffi_type_sint64, &Slot::ll, v); }
    void AddDouble(double v) { Add(&ffi_type_double, &Slot::d, v); }
    // One element of an open array, as a C variadic argument.
    void AddVarRec(const vcl::TVarRec& v) {
        switch (v.VType) {
        case vcl::vtInteger: AddInt(v.VInteger); break;
        case vcl::vtBoolean: AddInt(v.VBoolean ? 1 : 0); break;
        case vcl::vtChar: AddInt(static_cast<unsigned char>(v.VChar)); break;
        case vcl::vtWideChar: AddInt(static_cast<int>(v.VWideChar)); break;
        case vcl::vtExtended: AddDouble(static_cast<double>(v.VExtended)); break;
        case vcl::vtCurrency: AddDouble(static_cast<double>(v.VCurrency) / 10000.0); break;
        case vcl::vtInt64: AddInt64(v.VInt64); break;
        case vcl::vtString:
        case vcl::vtAnsiString: AddPointer(v.VAnsiString ? v.VAnsiString->c_str() : nullptr); break;
        case vcl::vtPChar: AddPointer(v.VPChar); break;
        case vcl::vtPWideChar: AddPointer(v.VPWideChar); break;
        case vcl::vtPointer: AddPointer(v.VPointer); break;
        case vcl::vtObject: AddPointer(v.VObject); break;
        case vcl::vtClass: AddPointer(v.VClass); break;
        case vcl::vtVariant: AddPointer(v.VVariant); break;
        default:
            throw vcl::EConvertError(
                vcl::Format("Argument kind %d cannot be passed to the interpreter", {v.VType}));
        }
    }

    // Calls fn with `fixed` leading arguments; returns the pointer result.
    void* CallPointer(void* fn, unsigned fixed) { return Call(fn, fixed, &ffi_type_pointer).p; }
    // Calls fn with `fixed` leading arguments; returns the int result.
    int CallInt(void* fn, unsigned fixed) {
        return static_cast<int>(static_cast<ffi_sarg>(Call(fn, fixed, &ffi_type_sint).arg));
    }

private:
    union Slot {
        int i;
        long long ll;
        double d;
        void* p;
    };
    union Result {
        ffi_arg arg;
        void* p;
    };
    // Stores v in a new slot's member and passes that member as type.
    template <class T> void Add(ffi_type* type, T Slot::*member, T v) {
        Slot& s = slots_.emplace_back();
        s.*member = v;
        types_.push_back(type);
        values_.push_back(&(s.*member));
    }
    Result Call(void* fn, unsigned fixed, ffi_type* rtype) {
        ffi_cif cif;
        if (ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, fixed, static_cast<unsigned>(types_.size()),
                             rtype, types_.data()) != FFI_OK)
            throw vcl::Exception("Could not prepare a call into the interpreter");
        Result r{};
        ffi_call(&cif, reinterpret_cast<void (*)()>(fn), &r, values_.data());
        return r;
    }
    std::vector<Slot> slots_;
    std::vector<ffi_type*> types_;
    std::vector<void*> values_;
};

template <class F> void* FnAddress(F* fn) { return reinterpret_cast<void*>(fn); }

// Calls one of the argument parsers: (object, format, addresses...) -> int.
int CallParser(void* parser, PPyObject args, const char* format, std::span<void* const> pointers) {
    TFfiCall call(pointers.size() + 2);
    call.AddPointer(args);
    call.AddPointer(format);
    for (void* p : pointers) call.AddPointer(p);
    return call.CallInt(parser, 2);
}

} // namespace

TPythonInterface::TPythonInterface(vcl::TComponent* owner) : TDynamicDll(owner) {
    DllName = DefaultPythonDll();
    APIVersion = py::kApiVersion;
    AutoUnload = true;
    // CPython cannot be unmapped once it ran: its extension modules, thread
    // hooks and the allocator's bookkeeping keep pointing into it. The
    // handle is still released; the image stays, and a new engine reuses it.
    resident_ = true;
}

TPythonInterface::~TPythonInterface() {
    if (AutoUnload) UnloadQuietly();
}

std::string TPythonInterface::GetQuitMessage() const {
    return "Python could not be properly initialized. We must quit.";
}

void TPythonInterface::RefuseUse() const {
    if (!IsHandleValid())
        throw EPythonError(
            vcl::Format("Python is not loaded: the library \"%s\" has not been loaded", {DllName}));
    if (!bound_)
        throw EPythonError(vcl::Format(
            "Python is not loaded: the library \"%s\" could not be bound as an interpreter",
            {DllName}));
    throw EPythonError("Python is not properly initialized");
}

std::span<const TBindingRow> TPythonInterface::BindingOrder() noexcept { return kBindingOrder; }

const void* TPythonInterface::EntryByName(const std::string& name) const noexcept {
#define PY_DATA(type, name_) if (name == #name_) return name_;
#define PY_DATA_OPT(type, name_) if (name == #name_) return name_;
#define PY_EXC(name_) if (name == #name_) return name_;
#define PY_TYPE(name_) if (name == #name_) return name_;
#define PY_API(ret, name_, args) if (name == #name_) return reinterpret_cast<const void*>(name_);
#define PY_API_OPT(ret, name_, args) if (name == #name_) return reinterpret_cast<const void*>(name_);
#define PY_API_RAW(ret, name_, args) if (name == #name_) return reinterpret_cast<const void*>(name_##_Raw);
#include "engine/PythonApiTable.h"
    return nullptr;
}

void TPythonInterface::AfterLoad() {
    TDynamicDll::AfterLoad();
    try {
        CheckInterpreterVersion();
        MapDll();
        bound_ = true;
    } catch (const std::exception& e) {
        ReportFatal(e.what());
    }
}

void TPythonInterface::MapDll() {
    // Each row binds in table order; Import raises at the first missing one.
#define PY_DATA(type, name) name = static_cast<type*>(Import(#name));
#define PY_DATA_OPT(type, name) name = static_cast<type*>(vcl::GetProcAddress(dllHandle_, #name));
#define PY_EXC(name) name = static_cast<PPyObject*>(Import(#name));
#define PY_TYPE(name) name = static_cast<PPyTypeObject>(Import(#name));
#define PY_API(ret, name, args) name = reinterpret_cast<decltype(name)>(Import(#name));
#define PY_API_OPT(ret, name, args)                                                               \
    name = reinterpret_cast<decltype(name)>(vcl::GetProcAddress(dllHandle_, #name));
#define PY_API_RAW(ret, name, args)                                                               \
    name##_Raw = reinterpret_cast<decltype(name##_Raw)>(vcl::GetProcAddress(dllHandle_, #name));
#include "engine/PythonApiTable.h"
}

void TPythonInterface::CheckInterpreterVersion() {
    // Asked before binding, so an unsupported interpreter is named as such
    // rather than by the first symbol it happens to lack.
    auto getVersion =
        reinterpret_cast<const char* (*)()>(vcl::GetProcAddress(dllHandle_, "Py_GetVersion"));
    if (!getVersion) return; // not an interpreter at all: binding names the missing symbol
    const std::string version = getVersion() ? getVersion() : "";
    const std::string number = version.substr(0, version.find(' '));
    int major = 0, minor = 0;
    const char* p = number.data();
    const char* end = p + number.size();
    auto r = std::from_chars(p, end, major);
    if (r.ec == std::errc() && r.ptr < end && *r.ptr == '.') std::from_chars(r.ptr + 1, end, minor);
    if (major != 3 || minor < 8)
        throw EDLLLoadError(vcl::Format(
            "Python %s is not supported: pyhost needs CPython 3.8 or later (library \"%s\")",
            {number.empty() ? std::string("?") : number, DllName}));
    if (version.find("free-threading") != std::string::npos ||
        vcl::GetProcAddress(dllHandle_, "_Py_DecRefShared") != nullptr)
        throw EDLLLoadError(vcl::Format(
            "Python %s is a free-threaded build, which pyhost does not support (library \"%s\")",
            {number, DllName}));
    minorVersion_ = minor;
}

bool TPythonInterface::PyClass_Check(PPyObject ob) const noexcept {
    if (!ob || !PyType_Type) return false;
    if (ob->ob_type == PyType_Type) return true;
    return (PyType_GetFlags(ob->ob_type) & py::tpflags::TypeSubclass) != 0;
}

bool TPythonInterface::PyInstance_Check(PPyObject ob) const noexcept {
    if (!ob || !PyType_GetFlags) return false;
    const unsigned long flags = PyType_GetFlags(ob->ob_type);
    if ((flags & py::tpflags::TypeSubclass) || !(flags & py::tpflags::HeapType)) return false;
    // Asking for the instance dictionary runs no script code; keep any error
    // the caller has pending.
    PPyObject type, value, tb;
    PyErr_Fetch(&type, &value, &tb);
    PPyObject dict = PyObject_GenericGetDict(ob, nullptr);
    Py_XDECREF(dict);
    if (!dict) PyErr_Clear();
    PyErr_Restore(type, value, tb);
    return dict != nullptr;
}

PPyObject TPythonInterface::Py_BuildValue(const char* format, vcl::TVarRecs values) const {
    CheckPython();
    TFfiCall call(values.size() + 1);
    call.AddPointer(format);
    for (const vcl::TVarRec& v : values) call.AddVarRec(v);
    return static_cast<PPyObject>(call.CallPointer(FnAddress(_Py_BuildValue_SizeT), 1));
}

int TPythonInterface::PyArg_Parse(PPyObject args, const char* format,
                                  std::span<void* const> pointers) const {
    CheckPython();
    return CallParser(FnAddress(_PyArg_Parse_SizeT), args, format, pointers);
}

int TPythonInterface::PyArg_ParseTuple(PPyObject args, const char* format,
                                       std::span<void* const> pointers) const {
    CheckPython();
    return CallParser(FnAddress(_PyArg_ParseTuple_SizeT), args, format, pointers);
}

PPyObject TPythonInterface::PyObject_CallMethod(PPyObject obj, const char* name, const char* format,
                                                vcl::TVarRecs values) const {
    CheckPython();
    TFfiCall call(values.size() + 3);
    call.AddPointer(obj);
    call.AddPointer(name);
    call.AddPointer(format);
    for (const vcl::TVarRec& v : values) call.AddVarRec(v);
    return static_cast<PPyObject>(call.CallPointer(FnAddress(_PyObject_CallMethod_SizeT), 3));
}

int TPythonInterface::Addr2LineWalk(std::span<const unsigned char> lnotab, int firstLine,
                                    int address) noexcept {
    std::ptrdiff_t size = static_cast<std::ptrdiff_t>(lnotab.size() / 2);
    int line = firstLine;
    int addr = 0;
    std::size_t position = 0;
    while (--size >= 0) {
        addr += lnotab[position++];
        if (addr > address) break;
        // Python 3 stores line increments as signed bytes (lines may go back).
        line += static_cast<signed char>(lnotab[position++]);
    }
    return line;
}

int TPythonInterface::PyCode_Addr2Line(PPyObject code, int address) const {
    CheckPython();
    if (PyCode_Addr2Line_Raw) return PyCode_Addr2Line_Raw(code, address);
    // Without the export, read the code object's line table through its
    // attributes, which every Python 3 keeps (no layout is assumed).
    int firstLine = 0;
    PPyObject first = PyObject_GetAttrString(code, "co_firstlineno");
    if (first) {
        firstLine = static_cast<int>(PyLong_AsLong(first));
        Py_DECREF(first);
    }
    PPyObject table = PyObject_GetAttrString(code, "co_lnotab");
    if (!table || !PyBytes_Check(table)) {
        Py_XDECREF(table);
        PyErr_Clear();
        return firstLine;
    }
    const auto* bytes = reinterpret_cast<const unsigned char*>(PyBytes_AsString(table));
    const auto length = static_cast<std::size_t>(PyBytes_Size(table));
    const int line = Addr2LineWalk({bytes, length}, firstLine, address);
    Py_DECREF(table);
    return line;
}

PPyObject TPythonInterface::PyImport_ExecCodeModule(const std::string& name, PPyObject code) const {
    CheckPython();
    PPyObject m = PyImport_AddModule(name.c_str());
    if (!m) return nullptr;
    PPyObject d = PyModule_GetDict(m);
    if (!PyDict_GetItemString(d, "__builtins__")) {
        if (PyDict_SetItemString(d, "__builtins__", PyEval_GetBuiltins()) != 0) return nullptr;
    }
    PPyObject filename = PyObject_GetAttrString(code, "co_filename");
    if (!filename || PyDict_SetItemString(d, "__file__", filename) != 0) PyErr_Clear();
    Py_XDECREF(filename);
    PPyObject v = PyEval_EvalCode(code, d, d);
    if (!v) return nullptr;
    Py_XDECREF(v);
    if (!PyDict_GetItemString(PyImport_GetModuleDict(), name.c_str())) {
        const std::string text = vcl::Format("Loaded module %.200s not found in sys.modules", {name});
        PyErr_SetString(*PyExc_ImportError, text.c_str());
        return nullptr;
    }
    Py_XINCREF(m);
    return m;
}

PPyObject TPythonInterface::Py_InitModule(PyModuleDef& def) {
    CheckPython();
    PPyObject m = PyModule_Create2(&def, APIVersion);
    if (!m) return nullptr;
    // sys.modules holds the reference that keeps the module alive; Python 3
    // does not enter modules made this way by itself.
    const int stored = PyDict_SetItemString(PyImport_GetModuleDict(), def.m_name, m);
    Py_DECREF(m);
    return stored == 0 ? m : nullptr;
}

PPyObject TPythonInterface::Py_InitModule(const char* name, PyMethodDef* methods) {
    CheckPython();
    PyModuleDef& def = moduleDefs_.emplace_back();
    def.m_name = name;
    def.m_methods = methods;
    return Py_InitModule(def);
}

int TPythonInterface::PyObject_Compare(PPyObject a, PPyObject b) const {
    CheckPython();
    int r = PyObject_RichCompareBool(a, b, py::cmp::EQ);
    if (r < 0) return -1;
    if (r) return 0;
    r = PyObject_RichCompareBool(a, b, py::cmp::LT);
    if (r < 0) return -1;
    return r ? -1 : 1;
}

PPyObject TPythonInterface::Py_FindMethod(PyMethodDef* methods, PPyObject self,
                                          const char* name) const {
    PyMethodDef* chain[] = {methods, nullptr};
    return Py_FindMethodInChain(chain, self, name);
}

PPyObject TPythonInterface::Py_FindMethodInChain(PyMethodDef* const* chain, PPyObject self,
                                                 const char* name) const {
    CheckPython();
    for (; chain && *chain; ++chain)
        for (PyMethodDef* def = *chain; def->ml_name; ++def)
            if (std::strcmp(def->ml_name, name) == 0) return PyCFunction_NewEx(def, self, nullptr);
    PyErr_SetString(*PyExc_AttributeError, name);
    return nullptr;
}

void TPythonInterface::Py_FlushLine() const {
    CheckPython();
    TFlushCache& c = flushCache_;
    if (!c.sysDict) {
        PPyObject sys = PyImport_AddModule("sys");
        c.sysDict = sys ? PyModule_GetDict(sys) : nullptr;
        c.stdoutName = c.sysDict ? PyUnicode_InternFromString("stdout") : nullptr;
        if (!c.sysDict || !c.stdoutName) {
            c.sysDict = nullptr;
            PyErr_Clear();
            return;
        }
        Py_INCREF(c.sysDict);
    }
    // Borrowed. Unlike PyDict_GetItem it does not stash and restore the
    // error state on every call; an interned key cannot fail to hash.
    PPyObject out = PyDict_GetItemWithError(c.sysDict, c.stdoutName);
    if (out && out == c.writeThrough) return; // every write already reached the host
    // A sys.stdout without flush is asked again each time: one may be added.
    if (out != c.out || !c.flush) {
        PPyObject oldOut = c.out, oldFlush = c.flush;
        Py_XINCREF(out);
        c.out = out;
        c.flush = nullptr; // the look-up may run Python code that flushes
        c.flush = out ? PyObject_GetAttrString(out, "flush") : nullptr;
        // Released last: their finalisers may run Python code that flushes again.
        Py_XDECREF(oldFlush);
        Py_XDECREF(oldOut);
    }
    if (PPyObject flush = c.flush) {
        // Our own reference for the call: the flush may replace sys.stdout,
        // or let another thread flush, and so drop the cache's reference.
        Py_INCREF(flush);
        Py_XDECREF(PyObject_CallObject(flush, nullptr));
        Py_DECREF(flush);
    }
    if (PyErr_Occurred()) PyErr_Clear();
}

void TPythonInterface::ReleaseFlushCache() const noexcept {
    // Emptied first: a finaliser run by one of these releases may flush again,
    // and must find a consistent (empty) cache.
    const TFlushCache old = flushCache_;
    flushCache_ = TFlushCache{};
    Py_XDECREF(old.flush);
    Py_XDECREF(old.out);
    Py_XDECREF(old.stdoutName);
    Py_XDECREF(old.sysDict);
}

PPyObject TPythonInterface::PyClass_New(PPyObject bases, PPyObject dict, PPyObject name) const {
    CheckPython();
    PPyObject args = PyTuple_New(3);
    if (!args) return nullptr;
    PPyObject items[] = {name, bases, dict};
    for (int i = 0; i < 3; ++i) {
        Py_INCREF(items[i]);
        PyTuple_SetItem(args, i, items[i]);
    }
    PPyObject cls = PyObject_Call(reinterpret_cast<PPyObject>(PyType_Type), args, nullptr);
    Py_DECREF(args);
    return cls;
}

PPyObject TPythonInterface::PyInstance_New(PPyObject klass, PPyObject arg, PPyObject kw) const {
    CheckPython();
    PPyObject empty = nullptr;
    if (!arg) {
        empty = PyTuple_New(0);
        if (!empty) return nullptr;
        arg = empty;
    }
    PPyObject result = PyObject_Call(klass, arg, kw);
    Py_XDECREF(empty);
    return result;
}

} // namespace pyhost
