#pragma once
// An owned reference to a Python object for host code: released however the
// scope is left, so an exception between getting a new reference and giving
// it up leaks nothing.

#include "engine/PythonTypes.h"

#include <utility>

namespace pyhost {

/// Holds one owned reference to a Python object (or nothing) and releases
/// it when it goes; move-only. Releasing needs the GIL, as any use of the
/// object does; once the interpreter has stopped the reference is only
/// forgotten.
class TPyRef {
public:
    /// Holds nothing.
    TPyRef() noexcept = default;
    /// Takes over the new reference `p` (null allowed): the caller gives it up.
    explicit TPyRef(py::PPyObject p) noexcept : p_(p) {}
    /// Holds a reference of its own to the borrowed `p` (null allowed).
    static TPyRef Borrow(py::PPyObject p) noexcept;
    /// Releases the reference held.
    ~TPyRef() { reset(); }
    TPyRef(const TPyRef&) = delete;
    TPyRef& operator=(const TPyRef&) = delete;
    /// Takes over what `other` holds, leaving it empty.
    TPyRef(TPyRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    /// Releases the reference held, then takes over what `other` holds.
    TPyRef& operator=(TPyRef&& other) noexcept {
        if (this != &other) reset(std::exchange(other.p_, nullptr));
        return *this;
    }

    /// The object (borrowed: still owned here), or null.
    py::PPyObject get() const noexcept { return p_; }
    /// True while a reference is held.
    explicit operator bool() const noexcept { return p_ != nullptr; }
    /// Hands the reference over to the caller (a new reference for it) and holds nothing.
    [[nodiscard]] py::PPyObject release() noexcept { return std::exchange(p_, nullptr); }
    /// Releases the reference held and takes over the new reference `p` instead.
    void reset(py::PPyObject p = nullptr) noexcept;

private:
    py::PPyObject p_ = nullptr;
};

} // namespace pyhost
