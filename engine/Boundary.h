#pragma once
// The one place where C++ exceptions stop. Every function the interpreter
// calls (module functions, type slots, pyio, event marshalling) runs its
// body through `RunAtBoundary`: a C++ exception must never unwind through
// the interpreter's C frames, so it becomes a Python error and the
// function returns the interpreter's failure value (null or -1).

#include <exception>
#include <type_traits>
#include <utility>

namespace pyhost {

class TPythonEngine;

/// Turns one kind of C++ exception into a Python error: rethrow `error`
/// inside a try block, and when it is of a kind you know, set the Python
/// error through `engine` and return true; return false otherwise.
using TExceptionTranslator = bool (*)(const std::exception_ptr& error, TPythonEngine& engine);

/// Adds a translator; the latest registered is asked first. Built in last:
/// out-of-memory → MemoryError, any other exception → RuntimeError with its message.
void RegisterExceptionTranslator(TExceptionTranslator translator);

/// Sets the Python error for `error` (does nothing without a running
/// interpreter). An `EPythonError` that carries an original Python exception
/// puts that exception back; anything else asks the translators. Never throws.
void SetPythonErrorFromException(const std::exception_ptr& error) noexcept;

namespace boundary_detail {
// How many calls from the interpreter into host code are running on this thread.
inline thread_local int tDepth = 0;
struct TDepthScope {
    TDepthScope() noexcept { ++tDepth; }
    ~TDepthScope() { --tDepth; }
    TDepthScope(const TDepthScope&) = delete;
    TDepthScope& operator=(const TDepthScope&) = delete;
};
} // namespace boundary_detail

/// True while the interpreter has called host code on this thread (through
/// `RunAtBoundary`): a Python error raised now as a host exception most
/// likely goes back into the script, which may still handle it, so the
/// engine does not print it yet.
inline bool InsideInterpreterCall() noexcept {
    return boundary_detail::tDepth > 0;
}

/// The failure value a boundary function of result type R returns.
template <class R> constexpr R BoundaryErrorResult() noexcept {
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (std::is_pointer_v<R> || std::is_null_pointer_v<R>)
        return nullptr;
    else if constexpr (std::is_integral_v<R> || std::is_enum_v<R>)
        return static_cast<R>(-1);
    else
        return R{};
}

/// Runs `body`; a C++ exception becomes a Python error and the result is
/// `BoundaryErrorResult` (null for object results, -1 for integers).
template <class F> auto RunAtBoundary(F&& body) noexcept -> decltype(body()) {
    using R = decltype(body());
    boundary_detail::TDepthScope depth;
    try {
        return std::forward<F>(body)();
    } catch (...) {
        SetPythonErrorFromException(std::current_exception());
        return BoundaryErrorResult<R>();
    }
}

/// `RunAtBoundary` with an explicit failure value.
template <class R, class F> R RunAtBoundary(R errorResult, F&& body) noexcept {
    boundary_detail::TDepthScope depth;
    try {
        return std::forward<F>(body)();
    } catch (...) {
        SetPythonErrorFromException(std::current_exception());
        return errorResult;
    }
}

} // namespace pyhost
