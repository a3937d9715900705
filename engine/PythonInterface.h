#pragma once
// The interpreter's API as a table of entries bound by name at run time,
// plus the operations Python's headers provide as macros or variadic
// functions (reference counting, exact type tests, argument packing). Every
// interpreter call of pyhost goes through one of these entries.

#include "engine/DynamicDll.h"
#include "engine/PythonTypes.h"

#include <cstdint>
#include <deque>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

namespace pyhost {

using py::PPyObject;
using py::PPyTypeObject;

/// What a row of the binding order binds.
enum class TBindingKind { Data, Exception, Type, Function };

/// One row of the binding order, as `BindingOrder` lists it.
struct TBindingRow {
    const char* Name;  ///< symbol name (also the entry's name)
    TBindingKind Kind; ///< data item, exception variable, type object or function
    bool Optional;     ///< bound only when present
};

/// The interpreter library component: names the library, binds the table.
class TPythonInterface : public TDynamicDll {
    VCL_DECLARE_CLASS(TPythonInterface)
public:
    /// `DllName` := the configured Python 3 library, `APIVersion` := 1013,
    /// `AutoUnload` := true; the table is empty.
    explicit TPythonInterface(vcl::TComponent* owner);
    /// Releases the library (when `AutoUnload`) while this part is whole, so
    /// that `OnBeforeUnload`'s sender is still a `TPythonInterface`.
    ~TPythonInterface() override;

    /// "Python could not be properly initialized. We must quit."
    std::string GetQuitMessage() const override;
    /// Raises `EPythonError` unless the interpreter runs: "Python is not
    /// loaded: ..." before a library was loaded (or when the loaded one could
    /// not be bound), "Python is not properly initialized" when it is bound but
    /// not started. Every operation that needs the interpreter starts with it,
    /// so a host that goes on without Python gets an exception, never a call
    /// through an unbound entry.
    void CheckPython() const {
        if (!initialized_) [[unlikely]]
            RefuseUse();
    }
    /// True once the interpreter has been started.
    bool Initialized() const noexcept { return initialized_; }
    /// True when the version check and the binding both succeeded.
    bool Bound() const noexcept { return bound_; }
    /// Minor version of the bound interpreter (3.X), 0 before binding.
    int PythonMinorVersion() const noexcept { return minorVersion_; }

    /// Every row in binding order (for tests and diagnostics).
    static std::span<const TBindingRow> BindingOrder() noexcept;
    /// The entry of a row by its symbol name, null when unbound or unknown.
    const void* EntryByName(const std::string& name) const noexcept;

    // ---- The table: one entry per row of engine/PythonApiTable.h ----------------
    // Each entry is null until `MapDll` binds it.
#define PY_DATA(type, name) type* name = nullptr;
#define PY_DATA_OPT(type, name) type* name = nullptr;
#define PY_EXC(name) PPyObject* name = nullptr;
#define PY_TYPE(name) PPyTypeObject name = nullptr;
#define PY_API(ret, name, args) ret(*name) args = nullptr;
#define PY_API_OPT(ret, name, args) ret(*name) args = nullptr;
#define PY_API_RAW(ret, name, args) ret(*name##_Raw) args = nullptr;
    using Py_ssize_t = py::Py_ssize_t;
    using Py_hash_t = py::Py_hash_t;
    using Py_complex = py::Py_complex;
    using PyObject = py::PyObject;
    using PyMethodDef = py::PyMethodDef;
    using PyModuleDef = py::PyModuleDef;
    using PyType_Spec = py::PyType_Spec;
    using PyCFunction = py::PyCFunction;
    using PyCapsule_Destructor = py::PyCapsule_Destructor;
    using PyThreadState = py::PyThreadState;
    using PyGILState_STATE = py::PyGILState_STATE;
    using AtExitFunc = py::AtExitFunc;
#include "engine/PythonApiTable.h"

    // ---- Reference counting (no call into the library) ---------------------------
    // Objects whose count reads negative as a 32-bit number are immortal
    // (3.12+): their count is never touched.

    /// True for an immortal object (borrowed).
    static bool IsImmortal(PPyObject ob) noexcept {
        return static_cast<std::int32_t>(ob->ob_refcnt) < 0;
    }
    /// Adds a reference; ob must not be null.
    static void Py_INCREF(PPyObject ob) noexcept {
        if (!IsImmortal(ob)) ++ob->ob_refcnt;
    }
    /// Gives a reference back, deallocating at zero; ob must not be null.
    void Py_DECREF(PPyObject ob) const noexcept {
        if (IsImmortal(ob)) return;
        if (--ob->ob_refcnt == 0) _Py_Dealloc(ob);
    }
    /// `Py_INCREF` that accepts null.
    static void Py_XINCREF(PPyObject ob) noexcept {
        if (ob) Py_INCREF(ob);
    }
    /// `Py_DECREF` that accepts null.
    void Py_XDECREF(PPyObject ob) const noexcept {
        if (ob) Py_DECREF(ob);
    }

    /// The None object (borrowed).
    PPyObject Py_None() const noexcept {
        return _Py_NoneStruct;
    }
    /// The True object (borrowed).
    PPyObject Py_True() const noexcept {
        return _Py_TrueStruct;
    }
    /// The False object (borrowed).
    PPyObject Py_False() const noexcept {
        return _Py_FalseStruct;
    }
    /// A new reference to None, for functions that return "nothing".
    PPyObject ReturnNone() const noexcept {
        Py_INCREF(_Py_NoneStruct);
        return _Py_NoneStruct;
    }

    // ---- Exact type tests: false for null, identity of the type otherwise -----------
    /// Exactly `str`.
    bool PyString_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyUnicode_Type);
    }
    /// Exactly `bytes`.
    bool PyBytes_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyBytes_Type);
    }
    /// Exactly `float`.
    bool PyFloat_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyFloat_Type);
    }
    /// Exactly `int` (a bool is not).
    bool PyInt_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyLong_Type);
    }
    /// Exactly `bool`.
    bool PyBool_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyBool_Type);
    }
    /// Exactly `tuple`.
    bool PyTuple_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyTuple_Type);
    }
    /// Exactly a bound method.
    bool PyMethod_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyMethod_Type);
    }
    /// Exactly `list`.
    bool PyList_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyList_Type);
    }
    /// Exactly `dict`.
    bool PyDict_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyDict_Type);
    }
    /// Exactly a module.
    bool PyModule_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyModule_Type);
    }
    /// A Python function or a built-in (C) function; a bound method is not.
    bool PyFunction_Check(PPyObject ob) const noexcept {
        return IsExactly(ob, PyCFunction_Type) || IsExactly(ob, PyFunction_Type);
    }
    /// A class: any type object (classes are types in Python 3).
    bool PyClass_Check(PPyObject ob) const noexcept;
    /// A class instance: not a type, its type made by a `class` statement
    /// (a heap type), and it has an instance `__dict__`.
    bool PyInstance_Check(PPyObject ob) const noexcept;

    // ---- Variadic functions over open arrays (libffi) ----------------------------
    /// Builds a value from a format and typed values; new reference or null.
    /// Integers and Booleans pass as C int, Int64 as long long, extended
    /// and currency values as double, texts as `const char*`, the rest as pointers.
    PPyObject Py_BuildValue(const char* format, vcl::TVarRecs values) const;
    /// Parses one object (borrowed) with a format into the given addresses; 0 on failure.
    int PyArg_Parse(PPyObject args, const char* format, std::span<void* const> pointers) const;
    /// `PyArg_Parse` for a braced list of addresses.
    int PyArg_Parse(PPyObject args, const char* format,
                    std::initializer_list<void*> pointers) const {
        return PyArg_Parse(args, format, std::span<void* const>(pointers.begin(), pointers.size()));
    }
    /// Parses an argument tuple (borrowed) with a format into the given
    /// addresses; 0 on failure. Objects stored through "O" are borrowed.
    int PyArg_ParseTuple(PPyObject args, const char* format, std::span<void* const> pointers) const;
    /// `PyArg_ParseTuple` for a braced list of addresses.
    int PyArg_ParseTuple(PPyObject args, const char* format,
                         std::initializer_list<void*> pointers) const {
        return PyArg_ParseTuple(args, format,
                                std::span<void* const>(pointers.begin(), pointers.size()));
    }
    /// Calls obj.name(*values built from format), obj borrowed; new reference or null.
    PPyObject PyObject_CallMethod(PPyObject obj, const char* name, const char* format,
                                  vcl::TVarRecs values) const;

    // ---- Operations built on the table ---------------------------------------------
    /// Line number of a byte-code address in code (borrowed); walks `co_lnotab` when the library
    /// does not export `PyCode_Addr2Line`.
    int PyCode_Addr2Line(PPyObject code, int address) const;
    /// The line-table walk over (address increment, line increment) byte
    /// pairs; line increments are signed bytes, as in every Python 3.
    static int Addr2LineWalk(std::span<const unsigned char> lnotab, int firstLine,
                             int address) noexcept;
    /// Runs a code object (borrowed) as the body of module `name`; the module
    /// (new reference) or null.
    PPyObject PyImport_ExecCodeModule(const std::string& name, PPyObject code) const;
    /// Makes a module from a definition the caller keeps alive and enters it in
    /// `sys.modules`; borrowed reference (sys.modules owns it) or null.
    PPyObject Py_InitModule(PyModuleDef& def);
    /// Makes a module from a name and a method table (both must stay valid);
    /// the definition is kept by this component. Borrowed reference or null.
    PPyObject Py_InitModule(const char* name, PyMethodDef* methods);
    /// -1, 0 or 1 as a is less than, equal to or greater than b (both
    /// borrowed; -1 with an error set on failure).
    int PyObject_Compare(PPyObject a, PPyObject b) const;
    /// Finds `name` in a method table and binds it to self (borrowed; the
    /// method adds its own reference); new reference, or null with AttributeError.
    PPyObject Py_FindMethod(PyMethodDef* methods, PPyObject self, const char* name) const;
    /// `Py_FindMethod` over a null-terminated chain of method tables.
    PPyObject Py_FindMethodInChain(PyMethodDef* const* chain, PPyObject self,
                                   const char* name) const;
    /// Flushes `sys.stdout` when it has a flush method; errors are cleared.
    /// Nothing is called while `sys.stdout` is the engine's own redirection,
    /// which hands every write to the host at once and so never holds text.
    void Py_FlushLine() const;
    /// Kept for compatibility with hosts written for Python 2, where scripts
    /// could run in restricted mode; Python 3 has none, so this is always 0
    /// and no path of pyhost asks it.
    int PyEval_GetRestricted() const noexcept {
        return 0;
    }
    /// A class made by calling `type(name, bases, dict)` (all borrowed); new reference or null.
    PPyObject PyClass_New(PPyObject bases, PPyObject dict, PPyObject name) const;
    /// An instance made by calling the class (arg may be null: no arguments;
    /// all borrowed); new reference or null.
    PPyObject PyInstance_New(PPyObject klass, PPyObject arg, PPyObject kw) const;

protected:
    /// Fires `OnAfterLoad`, then checks the interpreter version and binds the
    /// table; failures are reported by the fatal flags, never raised.
    void AfterLoad() override;
    /// Binds every row in order; raises `EDLLImportError` at the first missing one.
    void MapDll();
    /// Refuses interpreters pyhost cannot run (older than 3.8, free-threaded).
    void CheckInterpreterVersion();

    /// Raises the `CheckPython` error that fits the component's state.
    [[noreturn]] void RefuseUse() const;
    /// Forgets the redirection object and gives back every reference the
    /// flush cache holds; runs before the interpreter stops (GIL held), so
    /// nothing of the engine's keeps a script's objects alive past it.
    void ReleaseFlushCache() const noexcept;
    /// The `sys.stdout` object `Py_FlushLine` skips (borrowed; the caller keeps
    /// it alive until `ReleaseFlushCache`), null for none.
    void SetWriteThroughStdout(PPyObject out) const noexcept {
        flushCache_.writeThrough = out;
    }

    bool initialized_ = false; ///< the interpreter runs (owned by the engine)
    bool bound_ = false;       ///< version check and binding succeeded
    int minorVersion_ = 0;     ///< 3.X of the bound interpreter

private:
    // What `Py_FlushLine` looked up once, valid while the interpreter runs.
    // The cache holds `out` itself too, so its address cannot be reused by a
    // new sys.stdout while the old flush is kept (a `flush` that is no bound
    // method would not keep it alive).
    struct TFlushCache {
        PPyObject sysDict = nullptr;      // the sys module's dictionary (owned)
        PPyObject stdoutName = nullptr;   // interned "stdout" (owned)
        PPyObject out = nullptr;          // the sys.stdout `flush` belongs to (owned)
        PPyObject flush = nullptr;        // its flush method (owned), or null when it has none
        PPyObject writeThrough = nullptr; // a sys.stdout with nothing to flush (borrowed)
    };
    mutable TFlushCache flushCache_;

    static bool IsExactly(PPyObject ob, PPyTypeObject type) noexcept {
        return ob && type && ob->ob_type == type;
    }
    std::deque<PyModuleDef> moduleDefs_; // stable addresses for Py_InitModule(name, methods)
};

} // namespace pyhost
