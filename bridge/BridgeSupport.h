#pragma once
// Internal helpers of the bridge units: the engine, owned references and
// error texts. Not part of the public interface.

#include "engine/PythonEngine.h"

#include <string>
#include <utility>

namespace pyhost::bridge_detail {

/// The process-wide engine; raises when there is none or it does not run.
inline TPythonEngine& Engine() { return GetPythonEngine(); }

/// True while the interpreter can be called: an engine exists and its
/// interpreter runs. Host objects may die after the engine is gone; their
/// links are then cut without touching Python.
bool PythonRunning() noexcept;

/// One owned (new) reference, released at the end of its scope.
class TPyRef {
public:
    TPyRef() = default;
    explicit TPyRef(py::PPyObject p) noexcept : p_(p) {}
    ~TPyRef() { reset(); }
    TPyRef(const TPyRef&) = delete;
    TPyRef& operator=(const TPyRef&) = delete;
    TPyRef(TPyRef&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    /// The reference, still owned here.
    py::PPyObject get() const noexcept { return p_; }
    explicit operator bool() const noexcept { return p_ != nullptr; }
    /// Hands the reference over to the caller.
    py::PPyObject release() noexcept { return std::exchange(p_, nullptr); }
    /// Releases the held reference and holds `p` instead.
    void reset(py::PPyObject p = nullptr) noexcept;

private:
    py::PPyObject p_ = nullptr;
};

/// Sets the interpreter's error indicator to `exc` with `text`.
void SetError(py::PPyObject* exc, const std::string& text);

} // namespace pyhost::bridge_detail
