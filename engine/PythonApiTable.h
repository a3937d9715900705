// The interpreter binding table: one row per bound symbol, in binding order.
// No include guard: this is an X-macro list, included with the row macros
// defined by the includer (undefined again at the end of this file):
//   PY_DATA(type, name)      exported variable; the entry is its address (type*)
//   PY_DATA_OPT(type, name)  the same, bound only when present
//   PY_EXC(name)             exception variable; the entry is its address (PPyObject*)
//   PY_TYPE(name)            type object; the entry is the type itself
//   PY_API(ret, name, args)  function
//   PY_API_OPT(ret, name, args)  function bound only when present (null otherwise)
//   PY_API_RAW(ret, name, args)  optional function whose entry is `name_Raw`,
//                                reached through an operation called `name`
// Binding stops at the first missing required row, so a failed load leaves
// exactly the rows above it bound. Optional rows are names some supported
// interpreter lacks or is about to drop; nothing may call them unchecked.
// Rows outside the stable ABI (the limited API) carry a comment saying so:
// they are the places a future interpreter may break us.
// Each function row is the C API function of that name, called as it is:
// which objects it returns as new or borrowed references, and which
// arguments it steals, is what the C API documents for it (PyTuple_SetItem
// and PyList_SetItem steal their item; PyDict_GetItem, PyTuple_GetItem,
// PyList_GetItem, PySys_GetObject and PyImport_AddModule give borrowed ones).
//
// Python 3 replaces several of the classic names; the replacement sits in
// the place of the name it replaces, and a name that would then be bound
// twice (PyLong_FromLong for PyInt_FromLong, …) is bound at its first place
// only. Names Python 3 no longer has and nothing needs (the file objects,
// classic classes and instances, coercion, the parser nodes, …) are left out.

// ---- Data items ---------------------------------------------------------------
PY_DATA_OPT(int, Py_DebugFlag)   // not limited; deprecated since 3.12
PY_DATA_OPT(int, Py_VerboseFlag) // not limited; deprecated since 3.12
PY_DATA(PyObject, _Py_NoneStruct)
PY_DATA(PyObject, _Py_EllipsisObject)
PY_DATA(PyObject, _Py_FalseStruct) // in place of _Py_ZeroStruct
PY_DATA(PyObject, _Py_TrueStruct)
PY_DATA(void*, PyImport_FrozenModules) // not limited

// ---- Exception objects ----------------------------------------------------------
PY_EXC(PyExc_AttributeError)
PY_EXC(PyExc_EOFError)
PY_EXC(PyExc_IOError) // an alias of OSError in Python 3
PY_EXC(PyExc_ImportError)
PY_EXC(PyExc_IndexError)
PY_EXC(PyExc_KeyError)
PY_EXC(PyExc_KeyboardInterrupt)
PY_EXC(PyExc_MemoryError)
PY_EXC(PyExc_NameError)
PY_EXC(PyExc_OverflowError)
PY_EXC(PyExc_RuntimeError)
PY_EXC(PyExc_SyntaxError)
PY_EXC(PyExc_SystemError)
PY_EXC(PyExc_SystemExit)
PY_EXC(PyExc_TypeError)
PY_EXC(PyExc_ValueError)
PY_EXC(PyExc_ZeroDivisionError)
PY_EXC(PyExc_ArithmeticError)
PY_EXC(PyExc_Exception) // also stands for the classic StandardError
PY_EXC(PyExc_FloatingPointError)
PY_EXC(PyExc_LookupError)

// ---- Type objects ---------------------------------------------------------------
PY_TYPE(PyType_Type) // also the type of every class
PY_TYPE(PyCFunction_Type)
PY_TYPE(PyCapsule_Type) // in place of PyCObject_Type
PY_TYPE(PyCode_Type)    // not limited
PY_TYPE(PyComplex_Type)
PY_TYPE(PyDict_Type)
PY_TYPE(PyFloat_Type)
PY_TYPE(PyFrame_Type)    // not limited
PY_TYPE(PyFunction_Type) // not limited
PY_TYPE(PyLong_Type)     // in place of PyInt_Type (and PyLong_Type)
PY_TYPE(PyList_Type)
PY_TYPE(PyMethod_Type) // not limited
PY_TYPE(PyModule_Type)
PY_TYPE(PyBaseObject_Type) // `object`, in place of PyObject_Type
PY_TYPE(PyRange_Type)
PY_TYPE(PySlice_Type)
PY_TYPE(PyUnicode_Type) // str, in place of PyString_Type
PY_TYPE(PyTuple_Type)

// ---- Functions ------------------------------------------------------------------
// 1. complex numbers, C functions, capsules, classes
PY_API(PPyObject, PyComplex_FromCComplex, (Py_complex)) // not limited
PY_API(PPyObject, PyComplex_FromDoubles, (double, double))
PY_API(double, PyComplex_RealAsDouble, (PPyObject))
PY_API(double, PyComplex_ImagAsDouble, (PPyObject))
PY_API(Py_complex, PyComplex_AsCComplex, (PPyObject)) // not limited
PY_API(PyCFunction, PyCFunction_GetFunction, (PPyObject))
PY_API(PPyObject, PyCFunction_GetSelf, (PPyObject))
PY_API(int, PyCallable_Check, (PPyObject))
PY_API(PPyObject, PyCapsule_New,
       (void*, const char*, PyCapsule_Destructor))            // for PyCObject_FromVoidPtr
PY_API(void*, PyCapsule_GetPointer, (PPyObject, const char*)) // for PyCObject_AsVoidPtr
PY_API(int, PyObject_IsSubclass, (PPyObject, PPyObject))      // for PyClass_IsSubclass

// 2. dictionaries, modules
PY_API(PPyObject, PyDict_GetItem, (PPyObject, PPyObject))
PY_API(int, PyDict_SetItem, (PPyObject, PPyObject, PPyObject))
PY_API(int, PyDict_DelItem, (PPyObject, PPyObject))
PY_API(void, PyDict_Clear, (PPyObject))
PY_API(int, PyDict_Next, (PPyObject, Py_ssize_t*, PPyObject*, PPyObject*))
PY_API(PPyObject, PyDict_Keys, (PPyObject))
PY_API(PPyObject, PyDict_Values, (PPyObject))
PY_API(PPyObject, PyDict_Items, (PPyObject))
PY_API(Py_ssize_t, PyDict_Size, (PPyObject))
PY_API(int, PyDict_DelItemString, (PPyObject, const char*))
PY_API(PPyObject, PyModule_Create2, (PyModuleDef*, int)) // for Py_InitModule4

// 3. errors
PY_API(void, PyErr_Print, ())
PY_API(void, PyErr_SetNone, (PPyObject))
PY_API(void, PyErr_SetObject, (PPyObject, PPyObject))
PY_API(void, PyErr_Restore, (PPyObject, PPyObject, PPyObject))
PY_API(int, PyErr_BadArgument, ())
PY_API(PPyObject, PyErr_NoMemory, ())
PY_API(PPyObject, PyErr_SetFromErrno, (PPyObject))
PY_API(void, PyErr_BadInternalCall, ())
PY_API(int, PyErr_CheckSignals, ())
PY_API(PPyObject, PyErr_Occurred, ())
PY_API(void, PyErr_Clear, ())
PY_API(void, PyErr_Fetch, (PPyObject*, PPyObject*, PPyObject*))
PY_API(void, PyErr_SetString, (PPyObject, const char*))

// 4. start-up, running, the variadic raw entries
PY_API(PPyObject, PyEval_GetBuiltins, ())
PY_API(PPyObject, PyImport_GetModuleDict, ())
PY_API(PPyObject, PyLong_FromLong, (long))                          // for PyInt_FromLong
PY_API(int, _PyArg_ParseTuple_SizeT, (PPyObject, const char*, ...)) // stable ABI only symbol
PY_API(int, _PyArg_Parse_SizeT, (PPyObject, const char*, ...))      // stable ABI only symbol
PY_API(PPyObject, _Py_BuildValue_SizeT, (const char*, ...))         // stable ABI only symbol
PY_API(void, Py_Initialize, ())
PY_API(PPyObject, PyDict_New, ())
PY_API(int, PyDict_SetItemString, (PPyObject, const char*, PPyObject))
PY_API(PPyObject, PyModule_GetDict, (PPyObject))
PY_API(PPyObject, PyObject_Str, (PPyObject))
PY_API(PPyObject, PyRun_String, (const char*, int, PPyObject, PPyObject)) // not limited
PY_API(int, PyRun_SimpleString, (const char*))                            // not limited
PY_API(PPyObject, PyDict_GetItemString, (PPyObject, const char*))
PY_API(const char*, PyUnicode_AsUTF8, (PPyObject)) // for PyString_AsString; not limited before 3.13
PY_API(PPyObject, PyUnicode_FromString, (const char*)) // for PyString_FromString
PY_API_OPT(void, PySys_SetArgv, (int, wchar_t**))      // deprecated since 3.11
PY_API(void, Py_Exit, (int))

// 5. calls, evaluation state, threads
PY_API_OPT(PPyObject, PyCFunction_New,
           (PyMethodDef*, PPyObject)) // not exported by 3.9: call PyCFunction_NewEx
PY_API(PPyObject, PyObject_CallObject, (PPyObject, PPyObject)) // for PyEval_CallObject
PY_API_OPT(PPyObject, PyEval_CallObjectWithKeywords,
           (PPyObject, PPyObject, PPyObject)) // deprecated since 3.9
PY_API(void*, PyEval_GetFrame, ())
PY_API(PPyObject, PyEval_GetGlobals, ())
PY_API(PPyObject, PyEval_GetLocals, ())
PY_API_OPT(void, PyEval_InitThreads, ()) // deprecated since 3.9, a no-op
PY_API(void, PyEval_RestoreThread, (PyThreadState*))
PY_API(PyThreadState*, PyEval_SaveThread, ())

// 6. floats, functions
PY_API(double, PyFloat_AsDouble, (PPyObject))
PY_API(PPyObject, PyFloat_FromDouble, (double))
PY_API(PPyObject, PyFunction_GetCode, (PPyObject))        // not limited
PY_API(PPyObject, PyFunction_GetGlobals, (PPyObject))     // not limited
PY_API(PPyObject, PyFunction_New, (PPyObject, PPyObject)) // not limited

// 7. imports
PY_API(PPyObject, PyImport_AddModule, (const char*))
PY_API(long, PyImport_GetMagicNumber, ())
PY_API(int, PyImport_ImportFrozenModule, (const char*))
PY_API(PPyObject, PyImport_ImportModule, (const char*))
PY_API(PPyObject, PyImport_ReloadModule, (PPyObject))
PY_API(long, PyLong_AsLong, (PPyObject)) // for PyInt_AsLong

// 8. lists
PY_API(int, PyList_Append, (PPyObject, PPyObject))
PY_API(PPyObject, PyList_AsTuple, (PPyObject))
PY_API(PPyObject, PyList_GetItem, (PPyObject, Py_ssize_t))
PY_API(PPyObject, PyList_GetSlice, (PPyObject, Py_ssize_t, Py_ssize_t))
PY_API(int, PyList_Insert, (PPyObject, Py_ssize_t, PPyObject))
PY_API(PPyObject, PyList_New, (Py_ssize_t))
PY_API(int, PyList_Reverse, (PPyObject))
PY_API(int, PyList_SetItem, (PPyObject, Py_ssize_t, PPyObject))
PY_API(int, PyList_SetSlice, (PPyObject, Py_ssize_t, Py_ssize_t, PPyObject))
PY_API(Py_ssize_t, PyList_Size, (PPyObject))
PY_API(int, PyList_Sort, (PPyObject))

// 9. integers (PyLong_AsLong and PyLong_FromLong are bound above)
PY_API(double, PyLong_AsDouble, (PPyObject))
PY_API(PPyObject, PyLong_FromDouble, (double))
PY_API(PPyObject, PyLong_FromString, (const char*, char**, int))

// 10. mappings, methods, modules
PY_API(int, PyMapping_Check, (PPyObject))
PY_API(PPyObject, PyMapping_GetItemString, (PPyObject, const char*))
PY_API(int, PyMapping_HasKey, (PPyObject, PPyObject))
PY_API(int, PyMapping_HasKeyString, (PPyObject, const char*))
PY_API(Py_ssize_t, PyMapping_Length, (PPyObject))
PY_API(int, PyMapping_SetItemString, (PPyObject, const char*, PPyObject))
PY_API(PPyObject, PyMethod_Function, (PPyObject))       // not limited
PY_API(PPyObject, PyMethod_New, (PPyObject, PPyObject)) // not limited
PY_API(PPyObject, PyMethod_Self, (PPyObject))           // not limited
PY_API(const char*, PyModule_GetName, (PPyObject))
PY_API(PPyObject, PyModule_New, (const char*))

// 11. numbers
PY_API(PPyObject, PyNumber_Absolute, (PPyObject))
PY_API(PPyObject, PyNumber_Add, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_And, (PPyObject, PPyObject))
PY_API(int, PyNumber_Check, (PPyObject))
PY_API(PPyObject, PyNumber_TrueDivide, (PPyObject, PPyObject)) // for PyNumber_Divide
PY_API(PPyObject, PyNumber_Divmod, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Float, (PPyObject))
PY_API(PPyObject, PyNumber_Long, (PPyObject)) // for PyNumber_Int (and PyNumber_Long)
PY_API(PPyObject, PyNumber_Invert, (PPyObject))
PY_API(PPyObject, PyNumber_Lshift, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Multiply, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Negative, (PPyObject))
PY_API(PPyObject, PyNumber_Or, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Positive, (PPyObject))
PY_API(PPyObject, PyNumber_Power, (PPyObject, PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Remainder, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Rshift, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Subtract, (PPyObject, PPyObject))
PY_API(PPyObject, PyNumber_Xor, (PPyObject, PPyObject))

// 12. objects (PyObject_CallObject is bound above)
PY_API(int, PyOS_InterruptOccurred, ())
PY_API(int, PyObject_RichCompareBool, (PPyObject, PPyObject, int)) // under PyObject_Compare
PY_API(PPyObject, PyObject_GetAttr, (PPyObject, PPyObject))
PY_API(PPyObject, PyObject_GetAttrString, (PPyObject, const char*))
PY_API(PPyObject, PyObject_GetItem, (PPyObject, PPyObject))
PY_API(int, PyObject_HasAttrString, (PPyObject, const char*))
PY_API(Py_hash_t, PyObject_Hash, (PPyObject))
PY_API(int, PyObject_IsTrue, (PPyObject))
PY_API(Py_ssize_t, PyObject_Length, (PPyObject))
PY_API(PPyObject, PyObject_Repr, (PPyObject))
PY_API(int, PyObject_SetAttr, (PPyObject, PPyObject, PPyObject))
PY_API(int, PyObject_SetAttrString, (PPyObject, const char*, PPyObject))
PY_API(int, PyObject_SetItem, (PPyObject, PPyObject, PPyObject))

// 13. sequences, slices
PY_API(int, PySequence_Check, (PPyObject))
PY_API(PPyObject, PySequence_Concat, (PPyObject, PPyObject))
PY_API(Py_ssize_t, PySequence_Count, (PPyObject, PPyObject))
PY_API(PPyObject, PySequence_GetItem, (PPyObject, Py_ssize_t))
PY_API(PPyObject, PySequence_GetSlice, (PPyObject, Py_ssize_t, Py_ssize_t))
PY_API(int, PySequence_In, (PPyObject, PPyObject))
PY_API(Py_ssize_t, PySequence_Index, (PPyObject, PPyObject))
PY_API(Py_ssize_t, PySequence_Length, (PPyObject))
PY_API(PPyObject, PySequence_Repeat, (PPyObject, Py_ssize_t))
PY_API(int, PySequence_SetItem, (PPyObject, Py_ssize_t, PPyObject))
PY_API(int, PySequence_SetSlice, (PPyObject, Py_ssize_t, Py_ssize_t, PPyObject))
PY_API(PPyObject, PySequence_Tuple, (PPyObject))
PY_API(int, PySlice_GetIndices, (PPyObject, Py_ssize_t, Py_ssize_t*, Py_ssize_t*, Py_ssize_t*))
PY_API(PPyObject, PySlice_New, (PPyObject, PPyObject, PPyObject))

// 14. strings, sys, tracebacks, tuples
PY_API(void, PyUnicode_Append, (PPyObject*, PPyObject))       // for PyString_Concat
PY_API(void, PyUnicode_AppendAndDel, (PPyObject*, PPyObject)) // for PyString_ConcatAndDel
PY_API(PPyObject, PyUnicode_Format, (PPyObject, PPyObject))   // for PyString_Format
PY_API(PPyObject, PyUnicode_FromStringAndSize,
       (const char*, Py_ssize_t))                    // for PyString_FromStringAndSize
PY_API(Py_ssize_t, PyUnicode_GetLength, (PPyObject)) // for PyString_Size
PY_API(PPyObject, PySys_GetObject, (const char*))
PY_API(int, PySys_SetObject, (const char*, PPyObject))
PY_API_OPT(void, PySys_SetPath, (const wchar_t*)) // deprecated since 3.11
PY_API(int, PyTraceBack_Here, (void*))
PY_API(int, PyTraceBack_Print, (PPyObject, PPyObject))
PY_API(PPyObject, PyTuple_GetItem, (PPyObject, Py_ssize_t))
PY_API(PPyObject, PyTuple_GetSlice, (PPyObject, Py_ssize_t, Py_ssize_t))
PY_API(PPyObject, PyTuple_New, (Py_ssize_t))
PY_API(int, PyTuple_SetItem, (PPyObject, Py_ssize_t, PPyObject))
PY_API(Py_ssize_t, PyTuple_Size, (PPyObject))

// 15. the rest
PY_API(int, Py_AtExit, (AtExitFunc))
PY_API(PPyObject, Py_CompileString, (const char*, const char*, int))
PY_API(void, Py_FatalError, (const char*))
PY_API(PPyObject, _PyObject_New, (PPyTypeObject))
PY_API(void, Py_Finalize, ())
PY_API_RAW(int, PyCode_Addr2Line, (PPyObject, int)) // optional; not limited
PY_API(int, PyErr_ExceptionMatches, (PPyObject))
PY_API(int, PyErr_GivenExceptionMatches, (PPyObject, PPyObject))
PY_API(PPyObject, PyEval_EvalCode, (PPyObject, PPyObject, PPyObject))
PY_API(const char*, Py_GetVersion, ())
PY_API(const char*, Py_GetCopyright, ())
PY_API(PPyObject, PyErr_NewException, (const char*, PPyObject, PPyObject))
PY_API(void*, PyMem_Malloc, (std::size_t)) // for Py_Malloc
PY_API(PPyObject, _PyObject_CallMethod_SizeT,
       (PPyObject, const char*, const char*, ...)) // stable ABI only symbol

// ---- Python 3 additions -----------------------------------------------------------
PY_TYPE(PyBytes_Type)
PY_TYPE(PyBool_Type)
PY_EXC(PyExc_NotImplementedError)
PY_EXC(PyExc_StopIteration)
PY_EXC(PyExc_OSError)
PY_EXC(PyExc_UnicodeError)
PY_API(void, _Py_Dealloc, (PPyObject)) // stable ABI only symbol (3.10+), exported by all
PY_API(int, Py_IsInitialized, ())
PY_API_OPT(void, Py_SetPythonHome, (const wchar_t*))  // deprecated since 3.11
PY_API_OPT(void, Py_SetProgramName, (const wchar_t*)) // deprecated since 3.11
PY_API(PPyObject, PyUnicode_DecodeUTF8, (const char*, Py_ssize_t, const char*))
PY_API(PPyObject, PyUnicode_AsEncodedString, (PPyObject, const char*, const char*))
PY_API(PPyObject, PyUnicode_AsUTF8String, (PPyObject))
PY_API(const char*, PyUnicode_AsUTF8AndSize, (PPyObject, Py_ssize_t*)) // limited since 3.10
PY_API(PPyObject, PyUnicode_InternFromString, (const char*))
PY_API(PPyObject, PyBytes_FromString, (const char*))
PY_API(PPyObject, PyBytes_FromStringAndSize, (const char*, Py_ssize_t))
PY_API(char*, PyBytes_AsString, (PPyObject))
PY_API(Py_ssize_t, PyBytes_Size, (PPyObject))
PY_API(int, PyBytes_AsStringAndSize, (PPyObject, char**, Py_ssize_t*))
PY_API(PPyObject, PyBool_FromLong, (long))
PY_API(PPyObject, PyLong_FromLongLong, (long long))
PY_API(long long, PyLong_AsLongLong, (PPyObject))
PY_API(long long, PyLong_AsLongLongAndOverflow, (PPyObject, int*))
PY_API(PPyObject, PyLong_FromUnsignedLongLong, (unsigned long long))
PY_API(unsigned long long, PyLong_AsUnsignedLongLong, (PPyObject))
PY_API(PPyObject, PyLong_FromSsize_t, (Py_ssize_t))
PY_API(Py_ssize_t, PyLong_AsSsize_t, (PPyObject))
PY_API(PPyObject, PyType_FromSpec, (PyType_Spec*))
PY_API(void*, PyType_GetSlot, (PPyTypeObject, int)) // heap types only before 3.10
PY_API(int, PyType_IsSubtype, (PPyTypeObject, PPyTypeObject))
PY_API(unsigned long, PyType_GetFlags, (PPyTypeObject))
PY_API(PPyObject, PyObject_Call, (PPyObject, PPyObject, PPyObject))
// from 3.9; limited since 3.12
PY_API_OPT(PPyObject, PyObject_Vectorcall, (PPyObject, const PPyObject*, size_t, PPyObject))
PY_API(PPyObject, PyObject_RichCompare, (PPyObject, PPyObject, int))
PY_API(PPyObject, PyObject_GenericGetAttr, (PPyObject, PPyObject))
PY_API(int, PyObject_GenericSetAttr, (PPyObject, PPyObject, PPyObject))
PY_API(PPyObject, PyObject_GenericGetDict, (PPyObject, void*))      // limited since 3.10
PY_API(int, PyObject_GenericSetDict, (PPyObject, PPyObject, void*)) // limited since 3.10
PY_API(int, PyObject_IsInstance, (PPyObject, PPyObject))
PY_API(PPyObject, PyObject_Type, (PPyObject))
PY_API(PPyObject, PyObject_GetIter, (PPyObject))
PY_API(PPyObject, PyIter_Next, (PPyObject))
PY_API(int, PyObject_DelItem, (PPyObject, PPyObject))
PY_API(PPyObject, PyObject_Dir, (PPyObject))
PY_API(int, PyObject_Not, (PPyObject))
PY_API(void*, PyObject_Malloc, (std::size_t))
PY_API(void, PyObject_Free, (void*))
PY_API(int, PyCapsule_IsValid, (PPyObject, const char*))
PY_API(PPyObject, PyCFunction_NewEx, (PyMethodDef*, PPyObject, PPyObject))
PY_API(PyGILState_STATE, PyGILState_Ensure, ())
PY_API(void, PyGILState_Release, (PyGILState_STATE))
PY_API(int, PyGILState_Check, ())
PY_API(void*, PyMem_Realloc, (void*, std::size_t))
PY_API(void, PyMem_Free, (void*))
PY_API(void, PyErr_NormalizeException, (PPyObject*, PPyObject*, PPyObject*))
PY_API(int, PyErr_WarnEx, (PPyObject, const char*, Py_ssize_t))
PY_API(void, PyErr_PrintEx, (int))
PY_API(PPyObject, PyImport_Import, (PPyObject))
PY_API(int, PyModule_AddObject, (PPyObject, const char*, PPyObject))
PY_API(PPyObject, PyDict_Copy, (PPyObject))
PY_API(int, PyDict_Update, (PPyObject, PPyObject))
PY_API(int, PyDict_Contains, (PPyObject, PPyObject))
PY_API(PPyObject, PyDict_GetItemWithError, (PPyObject, PPyObject)) // no error juggling on a hit
PY_API(int, PySlice_Unpack, (PPyObject, Py_ssize_t*, Py_ssize_t*, Py_ssize_t*))
PY_API(Py_ssize_t, PySlice_AdjustIndices, (Py_ssize_t, Py_ssize_t*, Py_ssize_t*, Py_ssize_t))
PY_API(int, PySequence_Contains, (PPyObject, PPyObject))
PY_API(PPyObject, PySequence_List, (PPyObject))
PY_API(int, PySequence_DelItem, (PPyObject, Py_ssize_t))
PY_API(PPyObject, PyMapping_Keys, (PPyObject))
PY_API(PPyObject, PyMapping_Items, (PPyObject))
PY_API(PPyObject, PyMapping_Values, (PPyObject))
// Host-implemented types: number operators answer NotImplemented for foreign
// operands, and subscript adapters turn index objects into indexes.
PY_DATA(PyObject, _Py_NotImplementedStruct)
PY_API(Py_ssize_t, PyNumber_AsSsize_t, (PPyObject, PPyObject))

// Each include brings its own row macros.
#undef PY_DATA
#undef PY_DATA_OPT
#undef PY_EXC
#undef PY_TYPE
#undef PY_API
#undef PY_API_OPT
#undef PY_API_RAW
