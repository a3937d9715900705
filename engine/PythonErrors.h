#pragma once
// Host exceptions for Python errors: one class per standard Python exception,
// all under `EPythonError`.

#include "vcl/SysUtils.h"

#include <cstdint>
#include <string>

namespace pyhost {

/// Root of the host exceptions for interpreter failures; also raised directly
/// by engine operations with messages of their own (then both fields are empty).
class EPythonError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
    /// Class name of the dynamic exception type ("EPythonError", "EPyKeyError", …).
    const char* ClassName() const noexcept override { return "EPythonError"; }

    /// The Python exception's name (its class name), empty when raised by the host.
    std::string ExceptionName;
    /// The text of the exception's value (its `str`), empty when there is none.
    std::string ExceptionValue;
};

// Members of `EPySyntaxError`, the one class that adds fields.
#define PYHOST_SYNTAX_ERROR_FIELDS                                                                 \
    /** The file the parser was reading; "???" when the interpreter gave none. */                \
    std::string FileName;                                                                          \
    /** The text of the offending line. */                                                         \
    std::string LineText;                                                                          \
    /** 1-based line number, 0 when the interpreter gave none. */                                  \
    std::int32_t LineNumber = 0;                                                                   \
    /** Column the parser stopped at, 0 when the interpreter gave none. */                        \
    std::int32_t Offset = 0;

// Members of `EPySystemExit`: the exit status as Python computes it.
#define PYHOST_SYSTEM_EXIT_FIELDS                                                                  \
    /** The integer code; 0 for None; 1 for any other object (its text was printed). */          \
    int Code = 0;

// The class tree, one row per class: host class, its base, the Python
// exception it stands for (an identifier: the name of the interpreter's
// exception object without its `PyExc_` prefix), the class's place in the
// order `RaiseError` tries the classes in (0: not tried; the syntax error has
// its own step, `EPyExecError` is the fallback and `EPyArithmeticError` is
// reached through its subclasses only) and extra members. Rows are listed
// base before derived, as C++ needs them.
//
// `EPyAttributeError` sits directly under `EPythonError`, so a handler for
// `EPyException` does not see attribute errors: scripts' attribute probing
// stays apart from the errors a host usually reports.
#define PYHOST_PYTHON_ERRORS(X)                                                                    \
    X(EPyExecError, EPythonError, Exception, 0, )                                                  \
    X(EPyAttributeError, EPythonError, AttributeError, 1, )                                        \
    X(EPyException, EPythonError, Exception, 17, )                                                 \
    X(EPyStandardError, EPyException, StandardError, 20, )                                         \
    X(EPyArithmeticError, EPyStandardError, ArithmeticError, 0, )                                  \
    X(EPyOverflowError, EPyArithmeticError, OverflowError, 10, )                                   \
    X(EPyZeroDivisionError, EPyArithmeticError, ZeroDivisionError, 16, )                           \
    X(EPyFloatingPointError, EPyArithmeticError, FloatingPointError, 18, )                         \
    X(EPyLookupError, EPyStandardError, LookupError, 19, )                                         \
    X(EPyIndexError, EPyLookupError, IndexError, 5, )                                              \
    X(EPyKeyError, EPyLookupError, KeyError, 6, )                                                  \
    X(EPyEOFError, EPyException, EOFError, 2, )                                                    \
    X(EPyIOError, EPyException, IOError, 3, )                                                      \
    X(EPyImportError, EPyException, ImportError, 4, )                                              \
    X(EPyKeyboardInterrupt, EPyException, KeyboardInterrupt, 7, )                                  \
    X(EPyMemoryError, EPyException, MemoryError, 8, )                                              \
    X(EPyNameError, EPyException, NameError, 9, )                                                  \
    X(EPyRuntimeError, EPyException, RuntimeError, 11, )                                           \
    X(EPySystemError, EPyException, SystemError, 12, )                                             \
    X(EPySystemExit, EPyException, SystemExit, 13, PYHOST_SYSTEM_EXIT_FIELDS)                      \
    X(EPyTypeError, EPyException, TypeError, 14, )                                                 \
    X(EPyValueError, EPyException, ValueError, 15, )                                               \
    X(EPySyntaxError, EPyException, SyntaxError, 0, PYHOST_SYNTAX_ERROR_FIELDS)

#define PYHOST_DECLARE_PYTHON_ERROR(Name, Base, PyName, Order, ...)                                \
    /** Host exception for the Python exception PyName. */                                        \
    class Name : public Base {                                                                     \
    public:                                                                                        \
        using Base::Base;                                                                          \
        const char* ClassName() const noexcept override { return #Name; }                          \
        __VA_ARGS__                                                                                \
    };

PYHOST_PYTHON_ERRORS(PYHOST_DECLARE_PYTHON_ERROR)

/// Number of host classes `RaiseError` tries, in order, after the syntax error.
inline constexpr int kRaiseErrorRows = 20;

} // namespace pyhost
