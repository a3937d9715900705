#pragma once
// Our own declarations of the few interpreter layouts pyhost needs, written
// from CPython 3's documented stable layouts. Library code never includes
// Python.h: its macros (Py_INCREF, PyRun_String, …) would collide with the
// operations of the engine's table. Everything lives in `pyhost::py`, and no
// name here reuses one of Python.h's macros, so a host may include both.
// tests/engine/PythonTypesLayoutTest.cpp checks every size, offset and
// number below against the real headers.

#include <cstddef>
#include <cstdint>

namespace pyhost::py {

/// Signed size type of the interpreter (lengths, indexes, reference counts).
using Py_ssize_t = std::ptrdiff_t;
/// Hash values of the interpreter.
using Py_hash_t = Py_ssize_t;

/// Declared ahead for the object header, which names it; defined below.
struct PyTypeObject;

/// Header every interpreter object starts with.
struct PyObject {
    Py_ssize_t ob_refcnt;  ///< reference count (immortal objects: negative as int32, 3.12+)
    PyTypeObject* ob_type; ///< the object's type
};

/// Header of variable-size objects (tuples, ints, …).
struct PyVarObject {
    PyObject ob_base;   ///< the object header
    Py_ssize_t ob_size; ///< number of items
};

/// A Python object reference; null means no object (or failure, as a result).
using PPyObject = PyObject*;
/// A type object reference. Type objects are objects; their layout beyond
/// the header is never read (heap types are built from `PyType_Spec`).
using PPyTypeObject = PyTypeObject*;

/// Type objects are opaque past the object header.
struct PyTypeObject {
    PyObject ob_base; ///< the object header of the type object
};

/// A complex number as the interpreter passes it by value.
struct Py_complex {
    double real; ///< real part
    double imag; ///< imaginary part
};

// ---- Function pointer types ---------------------------------------------------

/// A C function published to scripts with `METH_VARARGS` (self, args tuple).
using PyCFunction = PPyObject (*)(PPyObject self, PPyObject args);
/// A C function taking keywords as well (`METH_VARARGS | METH_KEYWORDS`).
using PyCFunctionWithKeywords = PPyObject (*)(PPyObject self, PPyObject args, PPyObject kwds);
/// Unary slot.
using unaryfunc = PPyObject (*)(PPyObject);
/// Binary slot.
using binaryfunc = PPyObject (*)(PPyObject, PPyObject);
/// Ternary slot.
using ternaryfunc = PPyObject (*)(PPyObject, PPyObject, PPyObject);
/// Truth / length-style inquiry returning 0, 1 or -1.
using inquiry = int (*)(PPyObject);
/// Length slot.
using lenfunc = Py_ssize_t (*)(PPyObject);
/// Indexed item slot.
using ssizeargfunc = PPyObject (*)(PPyObject, Py_ssize_t);
/// Indexed item assignment slot.
using ssizeobjargproc = int (*)(PPyObject, Py_ssize_t, PPyObject);
/// Keyed item assignment slot.
using objobjargproc = int (*)(PPyObject, PPyObject, PPyObject);
/// Containment slot.
using objobjproc = int (*)(PPyObject, PPyObject);
/// Deallocation slot.
using destructor = void (*)(PPyObject);
/// Memory release slot.
using freefunc = void (*)(void*);
/// Attribute read by C name.
using getattrfunc = PPyObject (*)(PPyObject, char*);
/// Attribute read by object name.
using getattrofunc = PPyObject (*)(PPyObject, PPyObject);
/// Attribute write by C name.
using setattrfunc = int (*)(PPyObject, char*, PPyObject);
/// Attribute write by object name.
using setattrofunc = int (*)(PPyObject, PPyObject, PPyObject);
/// repr / str slots.
using reprfunc = PPyObject (*)(PPyObject);
/// Hash slot.
using hashfunc = Py_hash_t (*)(PPyObject);
/// Rich comparison slot.
using richcmpfunc = PPyObject (*)(PPyObject, PPyObject, int);
/// Iterator slots.
using getiterfunc = PPyObject (*)(PPyObject);
/// Next item of an iterator.
using iternextfunc = PPyObject (*)(PPyObject);
/// Instance creation slot.
using newfunc = PPyObject (*)(PPyTypeObject*, PPyObject, PPyObject);
/// Instance initialisation slot.
using initproc = int (*)(PPyObject, PPyObject, PPyObject);
/// Visitor passed to a traverse slot.
using visitproc = int (*)(PPyObject, void*);
/// Garbage-collector traversal slot.
using traverseproc = int (*)(PPyObject, visitproc, void*);
/// Property getter of a `PyGetSetDef`.
using getter = PPyObject (*)(PPyObject, void*);
/// Property setter of a `PyGetSetDef`.
using setter = int (*)(PPyObject, PPyObject, void*);
/// Function run at interpreter exit (`Py_AtExit`).
using AtExitFunc = void (*)();
/// Destructor of a capsule.
using PyCapsule_Destructor = void (*)(PPyObject);

// ---- Method tables and modules ---------------------------------------------------

/// Flags of a `PyMethodDef` entry (`ml_flags`).
namespace meth {
inline constexpr int VarArgs = 0x0001;  ///< arguments come as one tuple
inline constexpr int Keywords = 0x0002; ///< keywords come as a dictionary
inline constexpr int NoArgs = 0x0004;   ///< no arguments
inline constexpr int O = 0x0008;        ///< exactly one argument
inline constexpr int Class = 0x0010;    ///< class method
inline constexpr int Static = 0x0020;   ///< static method
} // namespace meth

/// One entry of a method table; a table ends with an all-zero entry.
struct PyMethodDef {
    const char* ml_name; ///< method name
    PyCFunction ml_meth; ///< the C function
    int ml_flags;        ///< `meth::` flags
    const char* ml_doc;  ///< documentation text, may be null
};

/// A multi-phase initialisation slot; pyhost never fills one.
struct PyModuleDef_Slot;

/// Head of a module definition (`PyModuleDef_HEAD_INIT` fills it).
struct PyModuleDef_Base {
    PyObject ob_base;      ///< object header (refcount 1, no type)
    PPyObject (*m_init)(); ///< unused, null
    Py_ssize_t m_index;    ///< set by the interpreter
    PPyObject m_copy;      ///< unused, null
};

/// A module definition; must outlive the module made from it.
struct PyModuleDef {
    PyModuleDef_Base m_base{{1, nullptr}, nullptr, 0, nullptr}; ///< the head
    const char* m_name = nullptr;                               ///< module name
    const char* m_doc = nullptr;                                ///< documentation, may be null
    Py_ssize_t m_size = -1;                                     ///< -1: global state only
    PyMethodDef* m_methods = nullptr;                           ///< method table, may be null
    PyModuleDef_Slot* m_slots = nullptr;                        ///< multi-phase slots, null
    traverseproc m_traverse = nullptr;                          ///< unused
    inquiry m_clear = nullptr;                                  ///< unused
    freefunc m_free = nullptr;                                  ///< unused
};

// ---- Attributes of host types ---------------------------------------------------

/// A data member published by a type (`tp_members`).
struct PyMemberDef {
    const char* name;  ///< attribute name
    int type;          ///< member type code
    Py_ssize_t offset; ///< byte offset in the object
    int flags;         ///< read-only flag and the like
    const char* doc;   ///< documentation, may be null
};

/// A computed attribute published by a type (`tp_getset`).
struct PyGetSetDef {
    const char* name; ///< attribute name
    getter get;       ///< reader, may be null
    setter set;       ///< writer, may be null (read-only)
    const char* doc;  ///< documentation, may be null
    void* closure;    ///< passed to get and set
};

// ---- Heap types --------------------------------------------------------------

/// One slot of a heap type's description; a slot array ends with {0, null}.
struct PyType_Slot {
    int slot;    ///< a `slot::` number
    void* pfunc; ///< the function or value for it
};

/// What `PyType_FromSpec` builds a heap type from.
struct PyType_Spec {
    const char* name;   ///< "module.Name" or "Name"
    int basicsize;      ///< instance size in bytes
    int itemsize;       ///< item size of variable-size instances, 0 otherwise
    unsigned int flags; ///< `tpflags::` bits
    PyType_Slot* slots; ///< slot array ending with {0, null}
};

// Slot numbers of `PyType_Slot`, as the stable ABI fixes them: one row each.
#define PYHOST_PY_TYPE_SLOTS(X)                                                                    \
    X(bf_getbuffer, 1)                                                                             \
    X(bf_releasebuffer, 2)                                                                         \
    X(mp_ass_subscript, 3)                                                                         \
    X(mp_length, 4)                                                                                \
    X(mp_subscript, 5)                                                                             \
    X(nb_absolute, 6)                                                                              \
    X(nb_add, 7)                                                                                   \
    X(nb_and, 8)                                                                                   \
    X(nb_bool, 9)                                                                                  \
    X(nb_divmod, 10)                                                                               \
    X(nb_float, 11)                                                                                \
    X(nb_floor_divide, 12)                                                                         \
    X(nb_index, 13)                                                                                \
    X(nb_inplace_add, 14)                                                                          \
    X(nb_inplace_and, 15)                                                                          \
    X(nb_inplace_floor_divide, 16)                                                                 \
    X(nb_inplace_lshift, 17)                                                                       \
    X(nb_inplace_multiply, 18)                                                                     \
    X(nb_inplace_or, 19)                                                                           \
    X(nb_inplace_power, 20)                                                                        \
    X(nb_inplace_remainder, 21)                                                                    \
    X(nb_inplace_rshift, 22)                                                                       \
    X(nb_inplace_subtract, 23)                                                                     \
    X(nb_inplace_true_divide, 24)                                                                  \
    X(nb_inplace_xor, 25)                                                                          \
    X(nb_int, 26)                                                                                  \
    X(nb_invert, 27)                                                                               \
    X(nb_lshift, 28)                                                                               \
    X(nb_multiply, 29)                                                                             \
    X(nb_negative, 30)                                                                             \
    X(nb_or, 31)                                                                                   \
    X(nb_positive, 32)                                                                             \
    X(nb_power, 33)                                                                                \
    X(nb_remainder, 34)                                                                            \
    X(nb_rshift, 35)                                                                               \
    X(nb_subtract, 36)                                                                             \
    X(nb_true_divide, 37)                                                                          \
    X(nb_xor, 38)                                                                                  \
    X(sq_ass_item, 39)                                                                             \
    X(sq_concat, 40)                                                                               \
    X(sq_contains, 41)                                                                             \
    X(sq_inplace_concat, 42)                                                                       \
    X(sq_inplace_repeat, 43)                                                                       \
    X(sq_item, 44)                                                                                 \
    X(sq_length, 45)                                                                               \
    X(sq_repeat, 46)                                                                               \
    X(tp_alloc, 47)                                                                                \
    X(tp_base, 48)                                                                                 \
    X(tp_bases, 49)                                                                                \
    X(tp_call, 50)                                                                                 \
    X(tp_clear, 51)                                                                                \
    X(tp_dealloc, 52)                                                                              \
    X(tp_del, 53)                                                                                  \
    X(tp_descr_get, 54)                                                                            \
    X(tp_descr_set, 55)                                                                            \
    X(tp_doc, 56)                                                                                  \
    X(tp_getattr, 57)                                                                              \
    X(tp_getattro, 58)                                                                             \
    X(tp_hash, 59)                                                                                 \
    X(tp_init, 60)                                                                                 \
    X(tp_is_gc, 61)                                                                                \
    X(tp_iter, 62)                                                                                 \
    X(tp_iternext, 63)                                                                             \
    X(tp_methods, 64)                                                                              \
    X(tp_new, 65)                                                                                  \
    X(tp_repr, 66)                                                                                 \
    X(tp_richcompare, 67)                                                                          \
    X(tp_setattr, 68)                                                                              \
    X(tp_setattro, 69)                                                                             \
    X(tp_str, 70)                                                                                  \
    X(tp_traverse, 71)                                                                             \
    X(tp_members, 72)                                                                              \
    X(tp_getset, 73)                                                                               \
    X(tp_free, 74)                                                                                 \
    X(nb_matrix_multiply, 75)                                                                      \
    X(nb_inplace_matrix_multiply, 76)                                                              \
    X(am_await, 77)                                                                                \
    X(am_aiter, 78)                                                                                \
    X(am_anext, 79)                                                                                \
    X(tp_finalize, 80)

/// Slot numbers of `PyType_Slot` (`slot::tp_repr`, …).
namespace slot {
#define PYHOST_PY_SLOT_CONSTANT(name, number) inline constexpr int name = number;
PYHOST_PY_TYPE_SLOTS(PYHOST_PY_SLOT_CONSTANT)
#undef PYHOST_PY_SLOT_CONSTANT
} // namespace slot

/// Type flags (`PyType_Spec::flags`).
namespace tpflags {
inline constexpr unsigned long HeapType = 1UL << 9;  ///< allocated on the heap
inline constexpr unsigned long BaseType = 1UL << 10; ///< may be subclassed
inline constexpr unsigned long Ready = 1UL << 12;    ///< fully initialised
inline constexpr unsigned long HaveGC = 1UL << 14;   ///< takes part in garbage collection
inline constexpr unsigned long HaveVersionTag =
    1UL << 18; ///< method cache tag (3.8 and 3.9 need it set)
inline constexpr unsigned long LongSubclass = 1UL
                                              << 24; ///< the type is `int` or a subclass (bool too)
inline constexpr unsigned long BytesSubclass = 1UL << 27;   ///< the type is `bytes` or a subclass
inline constexpr unsigned long UnicodeSubclass = 1UL << 28; ///< the type is `str` or a subclass
inline constexpr unsigned long TypeSubclass = 1UL << 31; ///< the type is `type` or a subclass of it
/// The interpreter's default flags; includes bit 18 on every supported version.
inline constexpr unsigned long Default = HaveVersionTag;
} // namespace tpflags

/// Comparison operators passed to rich comparison.
namespace cmp {
inline constexpr int LT = 0; ///< <
inline constexpr int LE = 1; ///< <=
inline constexpr int EQ = 2; ///< ==
inline constexpr int NE = 3; ///< !=
inline constexpr int GT = 4; ///< >
inline constexpr int GE = 5; ///< >=
} // namespace cmp

// ---- Compiling -----------------------------------------------------------------

/// Start symbol for one interactive statement.
inline constexpr int kSingleInput = 256;
/// Start symbol for a sequence of statements (a module or a script).
inline constexpr int kFileInput = 257;
/// Start symbol for one expression.
inline constexpr int kEvalInput = 258;

// ---- Threads ------------------------------------------------------------------

/// What `PyGILState_Ensure` returns and `PyGILState_Release` takes back.
enum PyGILState_STATE : int { GILStateLocked = 0, GILStateUnlocked = 1 };

/// Per-thread interpreter state; opaque.
struct PyThreadState;

/// API version of Python 3's module definitions (`PyModule_Create2`).
inline constexpr int kApiVersion = 1013;

} // namespace pyhost::py
