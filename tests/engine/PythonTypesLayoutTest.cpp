// Our own interpreter layouts against the real headers of the Python the
// project was configured with. Compile-time only: a mismatch fails the build.

#include <Python.h>
#include <structmember.h>

#include "engine/PythonTypes.h"

#include <gtest/gtest.h>

#include <cstddef>

namespace py = pyhost::py;

// Compares our type with the header's type of the same name. The last assertion has no semicolon,
// so each use must supply it.
#define PYHOST_SAME_LAYOUT(T)                                                                      \
    static_assert(sizeof(py::T) == sizeof(::T), #T " size");                                       \
    static_assert(alignof(py::T) == alignof(::T), #T " alignment")
// Equal size and alignment do not rule out two swapped fields of the same width, so offsets are
// checked as well.
#define PYHOST_SAME_OFFSET(T, field)                                                               \
    static_assert(offsetof(py::T, field) == offsetof(::T, field), #T "." #field)

static_assert(sizeof(py::Py_ssize_t) == sizeof(::Py_ssize_t));
static_assert(sizeof(py::Py_hash_t) == sizeof(::Py_hash_t));

PYHOST_SAME_LAYOUT(PyObject);
PYHOST_SAME_OFFSET(PyObject, ob_type);
PYHOST_SAME_LAYOUT(PyVarObject);
PYHOST_SAME_OFFSET(PyVarObject, ob_size);
PYHOST_SAME_LAYOUT(Py_complex);

PYHOST_SAME_LAYOUT(PyMethodDef);
// Three 8-byte pointers and a 4-byte flag field padded to 8 make 32, so this line also ties the
// build to 64-bit pointers.
static_assert(sizeof(py::PyMethodDef) == 32);
// The first field, `ml_name`, is left out because it sits at offset 0.
PYHOST_SAME_OFFSET(PyMethodDef, ml_meth);
PYHOST_SAME_OFFSET(PyMethodDef, ml_flags);
PYHOST_SAME_OFFSET(PyMethodDef, ml_doc);

// This base is embedded at the start of PyModuleDef, so an error in its size would shift every
// field after it.
PYHOST_SAME_LAYOUT(PyModuleDef_Base);
PYHOST_SAME_OFFSET(PyModuleDef_Base, m_init);
PYHOST_SAME_OFFSET(PyModuleDef_Base, m_index);
PYHOST_SAME_OFFSET(PyModuleDef_Base, m_copy);
PYHOST_SAME_LAYOUT(PyModuleDef);
PYHOST_SAME_OFFSET(PyModuleDef, m_name);
PYHOST_SAME_OFFSET(PyModuleDef, m_doc);
PYHOST_SAME_OFFSET(PyModuleDef, m_size);
PYHOST_SAME_OFFSET(PyModuleDef, m_methods);
PYHOST_SAME_OFFSET(PyModuleDef, m_slots);
PYHOST_SAME_OFFSET(PyModuleDef, m_traverse);
PYHOST_SAME_OFFSET(PyModuleDef, m_clear);
PYHOST_SAME_OFFSET(PyModuleDef, m_free);

PYHOST_SAME_LAYOUT(PyMemberDef);
PYHOST_SAME_OFFSET(PyMemberDef, type);
PYHOST_SAME_OFFSET(PyMemberDef, offset);
PYHOST_SAME_OFFSET(PyMemberDef, flags);
PYHOST_SAME_OFFSET(PyMemberDef, doc);
PYHOST_SAME_LAYOUT(PyGetSetDef);
PYHOST_SAME_OFFSET(PyGetSetDef, get);
PYHOST_SAME_OFFSET(PyGetSetDef, set);
PYHOST_SAME_OFFSET(PyGetSetDef, doc);
PYHOST_SAME_OFFSET(PyGetSetDef, closure);

PYHOST_SAME_LAYOUT(PyType_Slot);
// The slot number before it is an int, so the pointer's offset depends on the padding between
// them.
PYHOST_SAME_OFFSET(PyType_Slot, pfunc);
PYHOST_SAME_LAYOUT(PyType_Spec);
PYHOST_SAME_OFFSET(PyType_Spec, basicsize);
PYHOST_SAME_OFFSET(PyType_Spec, itemsize);
PYHOST_SAME_OFFSET(PyType_Spec, flags);
PYHOST_SAME_OFFSET(PyType_Spec, slots);

// The semicolon is part of this macro because the slot list expands it repeatedly with no
// separator. `number` is unused: the check reads the constant declared under `py::slot`.
#define PYHOST_SAME_SLOT(name, number) static_assert(py::slot::name == Py_##name, "slot " #name);
PYHOST_PY_TYPE_SLOTS(PYHOST_SAME_SLOT)

static_assert(py::kSingleInput == Py_single_input);
// These values select the grammar when source is compiled, so a wrong one would make the
// interpreter parse scripts in another mode.
static_assert(py::kFileInput == Py_file_input);
static_assert(py::kEvalInput == Py_eval_input);

static_assert(py::meth::VarArgs == METH_VARARGS);
static_assert(py::meth::Keywords == METH_KEYWORDS);
static_assert(py::meth::NoArgs == METH_NOARGS);
static_assert(py::meth::O == METH_O);
static_assert(py::meth::Class == METH_CLASS);
static_assert(py::meth::Static == METH_STATIC);

static_assert(py::tpflags::HeapType == Py_TPFLAGS_HEAPTYPE);
static_assert(py::tpflags::BaseType == Py_TPFLAGS_BASETYPE);
static_assert(py::tpflags::Ready == Py_TPFLAGS_READY);
static_assert(py::tpflags::HaveGC == Py_TPFLAGS_HAVE_GC);
static_assert(py::tpflags::HaveVersionTag == Py_TPFLAGS_HAVE_VERSION_TAG);
static_assert(py::tpflags::TypeSubclass == Py_TPFLAGS_TYPE_SUBCLASS);
// Unlike the flags above, this is a subset test: our default may carry extra bits but must contain
// each bit of the header's default.
static_assert((py::tpflags::Default & Py_TPFLAGS_DEFAULT) == Py_TPFLAGS_DEFAULT);

static_assert(py::cmp::LT == Py_LT && py::cmp::LE == Py_LE && py::cmp::EQ == Py_EQ &&
              py::cmp::NE == Py_NE && py::cmp::GT == Py_GT && py::cmp::GE == Py_GE);
// The two enums are unrelated types, so both sides are converted to int before they are compared.
static_assert(int{py::GILStateLocked} == int{PyGILState_LOCKED} &&
              int{py::GILStateUnlocked} == int{PyGILState_UNLOCKED});
static_assert(sizeof(py::PyGILState_STATE) == sizeof(::PyGILState_STATE));
static_assert(py::kApiVersion == PYTHON_API_VERSION);

// The checks above are the test; this case only reports that the build ran them.
TEST(PythonTypesLayout, MatchesTheInterpreterHeaders) {
    // Nothing is left to check at run time; reaching this line means that the file compiled.
    SUCCEED();
}
