#include "engine/PythonInterface.h"

#include "engine/PythonErrors.h"

#include "engine/Version.h"

#include <ffi.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>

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

// The kinds of argument a variadic call into the interpreter passes.
enum TArgKind : unsigned char { kArgPointer, kArgInt, kArgInt64, kArgDouble };
ffi_type* const kArgTypes[] = {&ffi_type_pointer, &ffi_type_sint, &ffi_type_sint64,
                               &ffi_type_double};

// What a prepared call depends on: the function (which fixes the result
// type), how many leading arguments are fixed, and the kind of each argument
// (two bits each, so up to 32 arguments fit one key).
struct TCallShape {
    void* fn;
    unsigned fixed;
    unsigned count;
    std::uint64_t kinds;
    bool operator==(const TCallShape&) const = default;
};
struct TCallShapeHash {
    std::size_t operator()(const TCallShape& s) const noexcept {
        std::uint64_t h = reinterpret_cast<std::uintptr_t>(s.fn) * 0x9E3779B97F4A7C15ull;
        h ^= s.kinds + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
        h ^= (std::uint64_t{s.fixed} << 32 | s.count) + (h << 6) + (h >> 2);
        return static_cast<std::size_t>(h);
    }
};
constexpr unsigned kMaxShapeArgs = 32;
// Shapes kept per thread; beyond that a call prepares its own (a host that
// makes formats without end must not grow the cache without end).
constexpr std::size_t kMaxShapes = 256;

// One prepared call; libffi keeps a pointer to the argument types, which
// live next to it.
struct TPreparedCall {
    ffi_cif cif;
    std::array<ffi_type*, kMaxShapeArgs> types;
};

// Prepared calls of this thread. Entries are never removed: a call that
// runs Python code may make further calls meanwhile, and the outer call
// still uses its entry. Kept per thread, so no lock is needed whatever the
// interpreter's threading.
struct TCallCache {
    std::unordered_map<TCallShape, TPreparedCall, TCallShapeHash> shapes;
    const TCallShape* lastShape = nullptr; // the entry found last, tried first
    TPreparedCall* last = nullptr;
};
thread_local TCallCache tCallCache;

// One argument of a variadic call.
union TSlot {
    int i;
    long long ll;
    double d;
    void* p;
};
struct TArg {
    TSlot slot;
    TArgKind kind;
};

template <class T> T ArgAs(const TArg& a) noexcept {
    if constexpr (std::is_same_v<T, int>)
        return a.slot.i;
    else if constexpr (std::is_same_v<T, long long>)
        return a.slot.ll;
    else if constexpr (std::is_same_v<T, double>)
        return a.slot.d;
    else
        return a.slot.p;
}

// Plain C calls of a variadic function for every combination of argument
// kinds up to kDirectArgs extra arguments (1 + 4 + 16 + 64 + 256 shapes),
// indexed by kDirectOffset[count] + the kinds read as base-4 digits.
constexpr std::size_t kDirectArgs = 4;
constexpr std::size_t kDirectOffset[] = {0, 1, 5, 21, 85};
constexpr std::size_t kDirectShapes = 341;
static_assert(kDirectShapes == kDirectOffset[kDirectArgs] + 256);

template <class Fn> struct TDirectCalls;
template <class R, class... Fixed> struct TDirectCalls<R (*)(Fixed..., ...)> {
    using Fn = R (*)(Fixed..., ...);
    using Result = R;
    using TCall = R (*)(Fn, const TArg*);
    static constexpr std::size_t kFixed = sizeof...(Fixed);

    template <class... Extra, std::size_t... FI, std::size_t... EI>
    static R Invoke(Fn fn, const TArg* a, std::index_sequence<FI...>, std::index_sequence<EI...>) {
        return fn(static_cast<Fixed>(a[FI].slot.p)..., ArgAs<Extra>(a[kFixed + EI])...);
    }
    template <class... Extra> static R Direct(Fn fn, const TArg* a) {
        return Invoke<Extra...>(fn, a, std::index_sequence_for<Fixed...>{},
                                std::index_sequence_for<Extra...>{});
    }
    // The kinds are in TArgKind order: pointer, int, int64, double.
    template <std::size_t N, class... Extra>
    static constexpr void Fill(std::array<TCall, kDirectShapes>& table, std::size_t code) {
        if constexpr (sizeof...(Extra) == N) {
            table[kDirectOffset[N] + code] = &Direct<Extra...>;
        } else {
            Fill<N, Extra..., void*>(table, code * 4 + kArgPointer);
            Fill<N, Extra..., int>(table, code * 4 + kArgInt);
            Fill<N, Extra..., long long>(table, code * 4 + kArgInt64);
            Fill<N, Extra..., double>(table, code * 4 + kArgDouble);
        }
    }
    static constexpr std::array<TCall, kDirectShapes> MakeTable() {
        std::array<TCall, kDirectShapes> table{};
        Fill<0>(table, 0);
        Fill<1>(table, 0);
        Fill<2>(table, 0);
        Fill<3>(table, 0);
        Fill<4>(table, 0);
        return table;
    }
    static constexpr std::array<TCall, kDirectShapes> kTable = MakeTable();
};

// Arguments of one variadic call, laid out for libffi: on the stack for
// the usual few arguments, and the prepared call looked up by its shape, so
// a call allocates nothing and prepares nothing after the first of its shape.
class TFfiCall {
public:
    explicit TFfiCall(std::size_t count) : capacity_(count) {
        if (count > kInline) {
            heap_ = std::make_unique<TArg[]>(count);
            args_ = heap_.get();
        }
    }
    TFfiCall(const TFfiCall&) = delete;
    TFfiCall& operator=(const TFfiCall&) = delete;

    void AddPointer(const void* p) { Next(kArgPointer).p = const_cast<void*>(p); }
    void AddInt(int v) { Next(kArgInt).i = v; }
    void AddInt64(long long v) { Next(kArgInt64).ll = v; }
    void AddDouble(double v) { Next(kArgDouble).d = v; }
    // One element of an open array, as a C variadic argument.
    void AddVarRec(const vcl::TVarRec& v) {
        switch (v.VType) {
        case vcl::vtInteger:
            AddInt(v.VInteger);
            break;
        case vcl::vtBoolean:
            AddInt(v.VBoolean ? 1 : 0);
            break;
        case vcl::vtChar:
            AddInt(static_cast<unsigned char>(v.VChar));
            break;
        case vcl::vtWideChar:
            AddInt(static_cast<int>(v.VWideChar));
            break;
        case vcl::vtExtended:
            AddDouble(static_cast<double>(v.VExtended));
            break;
        case vcl::vtCurrency:
            AddDouble(static_cast<double>(v.VCurrency) / 10000.0);
            break;
        case vcl::vtInt64:
            AddInt64(v.VInt64);
            break;
        case vcl::vtString:
        case vcl::vtAnsiString:
            AddPointer(v.VAnsiString ? v.VAnsiString->c_str() : nullptr);
            break;
        case vcl::vtPChar:
            AddPointer(v.VPChar);
            break;
        case vcl::vtPWideChar:
            AddPointer(v.VPWideChar);
            break;
        case vcl::vtPointer:
            AddPointer(v.VPointer);
            break;
        case vcl::vtObject:
            AddPointer(v.VObject);
            break;
        case vcl::vtClass:
            AddPointer(v.VClass);
            break;
        case vcl::vtVariant:
            AddPointer(v.VVariant);
            break;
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

    // Calls the variadic function fn, whose fixed parameters take the first
    // arguments (all addresses). The usual short shapes are plain C calls the
    // compiler lays out; longer ones go through libffi.
    template <class Fn> auto CallVariadic(Fn fn) {
        using D = TDirectCalls<Fn>;
        const std::size_t extra = count_ - D::kFixed;
        if (count_ >= D::kFixed && extra <= kDirectArgs) {
            std::size_t code = 0;
            for (std::size_t i = D::kFixed; i < count_; ++i)
                code = code * 4 + args_[i].kind;
            return D::kTable[kDirectOffset[extra] + code](fn, args_);
        }
        using R = typename D::Result;
        return static_cast<R>(CallPointer(reinterpret_cast<void*>(fn), D::kFixed));
    }

private:
    static constexpr std::size_t kInline = 16;
    union Result {
        ffi_arg arg;
        void* p;
    };

    TSlot& Next(TArgKind kind) {
        if (count_ == capacity_)
            throw vcl::Exception("Too many arguments for a call into the interpreter");
        TArg& a = args_[count_++];
        a.kind = kind;
        return a.slot;
    }

    // Prepares a call of this shape into cif, its argument types in types.
    void Prepare(ffi_cif& cif, ffi_type** types, unsigned fixed, ffi_type* rtype) const {
        for (std::size_t i = 0; i < count_; ++i)
            types[i] = kArgTypes[args_[i].kind];
        if (ffi_prep_cif_var(&cif, FFI_DEFAULT_ABI, fixed, static_cast<unsigned>(count_), rtype,
                             types) != FFI_OK)
            throw vcl::Exception("Could not prepare a call into the interpreter");
    }

    // The prepared call for this shape from the thread's cache, made on
    // first use; null when the shape cannot be kept.
    ffi_cif* Cached(void* fn, unsigned fixed, ffi_type* rtype) const {
        if (count_ > kMaxShapeArgs) return nullptr;
        TCallShape shape{fn, fixed, static_cast<unsigned>(count_), 0};
        for (std::size_t i = 0; i < count_; ++i)
            shape.kinds |= std::uint64_t{args_[i].kind} << (2 * i);
        TCallCache& cache = tCallCache;
        if (cache.lastShape && *cache.lastShape == shape) return &cache.last->cif;
        auto it = cache.shapes.find(shape);
        if (it == cache.shapes.end()) {
            if (cache.shapes.size() >= kMaxShapes) return nullptr;
            it = cache.shapes.try_emplace(shape)
                     .first; // nodes never move: libffi may point into one
            try {
                Prepare(it->second.cif, it->second.types.data(), fixed, rtype);
            } catch (...) {
                cache.shapes.erase(it);
                throw;
            }
        }
        cache.lastShape = &it->first;
        cache.last = &it->second;
        return &it->second.cif;
    }

    Result Call(void* fn, unsigned fixed, ffi_type* rtype) {
        void* inlineValues[kInline];
        std::unique_ptr<void*[]> heapValues;
        void** values = inlineValues;
        if (count_ > kInline) {
            heapValues = std::make_unique<void*[]>(count_);
            values = heapValues.get();
        }
        for (std::size_t i = 0; i < count_; ++i)
            values[i] = &args_[i].slot;
        ffi_cif* cif = Cached(fn, fixed, rtype);
        ffi_cif own;
        std::unique_ptr<ffi_type*[]> ownTypes;
        if (!cif) {
            ownTypes = std::make_unique<ffi_type*[]>(count_ ? count_ : 1);
            Prepare(own, ownTypes.get(), fixed, rtype);
            cif = &own;
        }
        Result r{};
        ffi_call(cif, reinterpret_cast<void (*)()>(fn), &r, values);
        return r;
    }

    TArg inline_[kInline];
    std::unique_ptr<TArg[]> heap_;
    TArg* args_ = inline_;
    std::size_t capacity_;
    std::size_t count_ = 0;
};

template <class F> void* FnAddress(F* fn) {
    return reinterpret_cast<void*>(fn);
}

// Calls one of the argument parsers: (object, format, addresses...) -> int.
using TParser = int (*)(PPyObject, const char*, ...);
using TParserCall = int (*)(TParser, PPyObject, const char*, void* const*);

template <std::size_t... I>
int CallParserWith(TParser parser, PPyObject args, const char* format, void* const* p,
                   std::index_sequence<I...>) {
    return parser(args, format, p[I]...);
}
// One plain C call per address count: the parsers take only addresses after
// their two fixed arguments, so the compiler lays the call out itself.
template <std::size_t... N> constexpr auto MakeParserCalls(std::index_sequence<N...>) {
    return std::array<TParserCall, sizeof...(N)>{
        [](TParser parser, PPyObject args, const char* format, void* const* p) {
            return CallParserWith(parser, args, format, p, std::make_index_sequence<N>{});
        }...};
}
constexpr auto kParserCalls = MakeParserCalls(std::make_index_sequence<17>{});

int CallParser(void* parser, PPyObject args, const char* format, std::span<void* const> pointers) {
    if (pointers.size() < kParserCalls.size())
        return kParserCalls[pointers.size()](reinterpret_cast<TParser>(parser), args, format,
                                             pointers.data());
    TFfiCall call(pointers.size() + 2);
    call.AddPointer(args);
    call.AddPointer(format);
    for (void* p : pointers)
        call.AddPointer(p);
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

std::span<const TBindingRow> TPythonInterface::BindingOrder() noexcept {
    return kBindingOrder;
}

const void* TPythonInterface::EntryByName(const std::string& name) const noexcept {
#define PY_DATA(type, name_)                                                                       \
    if (name == #name_) return name_;
#define PY_DATA_OPT(type, name_)                                                                   \
    if (name == #name_) return name_;
#define PY_EXC(name_)                                                                              \
    if (name == #name_) return name_;
#define PY_TYPE(name_)                                                                             \
    if (name == #name_) return name_;
#define PY_API(ret, name_, args)                                                                   \
    if (name == #name_) return reinterpret_cast<const void*>(name_);
#define PY_API_OPT(ret, name_, args)                                                               \
    if (name == #name_) return reinterpret_cast<const void*>(name_);
#define PY_API_RAW(ret, name_, args)                                                               \
    if (name == #name_) return reinterpret_cast<const void*>(name_##_Raw);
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
#define PY_API_OPT(ret, name, args)                                                                \
    name = reinterpret_cast<decltype(name)>(vcl::GetProcAddress(dllHandle_, #name));
#define PY_API_RAW(ret, name, args)                                                                \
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
    for (const vcl::TVarRec& v : values)
        call.AddVarRec(v);
    return call.CallVariadic(_Py_BuildValue_SizeT);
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
    for (const vcl::TVarRec& v : values)
        call.AddVarRec(v);
    return call.CallVariadic(_PyObject_CallMethod_SizeT);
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
        const std::string text =
            vcl::Format("Loaded module %.200s not found in sys.modules", {name});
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
