#pragma once
// Host exceptions for Python errors: one class per standard Python exception,
// all under `EPythonError`.

#include "engine/PythonTypes.h"
#include "vcl/SysUtils.h"

#include <cstdint>
#include <memory>
#include <string>

namespace pyhost {

/// The Python exception a host exception was made from: its type, value and
/// traceback, shared by every copy of the host exception.
class TPythonErrorState;

/// Root of the host exceptions for interpreter failures; also raised directly
/// by engine operations with messages of their own (then both fields are empty).
///
/// One made by `RaiseError` owns the original Python exception. When it
/// leaves host code that the interpreter called, the boundary puts that very
/// exception back (class, value and traceback), so a script's `except` for
/// its own class catches it. Its traceback is printed once, where the error
/// ends: by `RaiseError` when no script called the host code that raised it;
/// otherwise when the last copy goes without the error having been passed
/// back into a script (host code caught it and let it end there). Copies share the original; the
/// last copy to go releases it, taking the GIL for that (on a thread without the GIL it waits for
/// it, so drop such exceptions where Python may run). Once the interpreter that raised it has
/// stopped, the original is only forgotten.
class EPythonError : public vcl::Exception {
public:
    using vcl::Exception::Exception;
    /// Class name of the dynamic exception type ("EPythonError", "EPyKeyError", …).
    const char* ClassName() const noexcept override { return "EPythonError"; }

    /// The Python exception's name (its class name), empty when raised by the host.
    std::string ExceptionName;
    /// The text of the exception's value (its `str`), empty when there is none.
    std::string ExceptionValue;

    /// The original exception object (borrowed: valid while this exception
    /// lives); null when the host raised it or the interpreter that raised it
    /// has stopped. Use it only with the GIL held.
    py::PPyObject PythonValue() const noexcept;
    /// The original exception's class (borrowed), null as for `PythonValue`.
    py::PPyObject PythonType() const noexcept;
    /// The original exception's traceback (borrowed), null when it has none.
    py::PPyObject PythonTraceback() const noexcept;
    /// Makes the original exception the interpreter's pending error again
    /// (with its traceback), handing it to the script: it is then no longer
    /// printed when this exception goes. False, and nothing set, when there
    /// is none. Needs the GIL.
    bool RestorePythonError() const noexcept;
    /// Prints the original exception's traceback to the interpreter's
    /// standard error unless it was printed already; for host code that ends
    /// an error inside a call from a script and wants it shown at once
    /// (otherwise that happens when the last copy goes). Needs the GIL.
    void PrintTraceback() const noexcept;

private:
    friend class TPythonEngine;
    std::shared_ptr<TPythonErrorState> python_;
};

// Members of `EPySyntaxError`, the one class that adds fields.
#define PYHOST_SYNTAX_ERROR_FIELDS                                                                 \
    /** The file the parser was reading; "???" when the interpreter gave none. */                  \
    std::string FileName;                                                                          \
    /** The text of the offending line. */                                                         \
    std::string LineText;                                                                          \
    /** 1-based line number, 0 when the interpreter gave none. */                                  \
    std::int32_t LineNumber = 0;                                                                   \
    /** Column the parser stopped at, 0 when the interpreter gave none. */                         \
    std::int32_t Offset = 0;

// Members of `EPySystemExit`: the exit status as Python computes it.
#define PYHOST_SYSTEM_EXIT_FIELDS                                                                  \
    /** The integer code; 0 for None; 1 for any other object (its text is printed where the */     \
    /** exit ends in the host, never when it goes back into a calling script). */                  \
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

// Each row is declared as every exception class of the library is.
#define PYHOST_DECLARE_PYTHON_ERROR(Name, Base, PyName, Order, ...)                                \
    /** Host exception for the Python exception PyName. */                                         \
    VCL_DECLARE_EXCEPTION(Name, Base, __VA_ARGS__)

PYHOST_PYTHON_ERRORS(PYHOST_DECLARE_PYTHON_ERROR)

/// Number of host classes `RaiseError` tries, in order, after the syntax error.
inline constexpr int kRaiseErrorRows = 20;

} // namespace pyhost
