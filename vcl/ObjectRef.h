#pragma once
// A stored reference to an object that someone else may free.

#include "vcl/System.h"

#include <memory>

namespace vcl {

/// A reference to an object this holder does not own: it reads as null once
/// the object is freed, so a holder never reaches a dead object. Main-thread
/// use only, like the guard underneath. Not copyable (the guard is linked
/// into the object).
template <class T> class TObjectRef {
public:
    /// Refers to nothing.
    TObjectRef() = default;
    /// Refers to `obj` (may be null).
    explicit TObjectRef(T* obj) { Set(obj); }
    TObjectRef(const TObjectRef&) = delete;            ///< linked into the target
    TObjectRef& operator=(const TObjectRef&) = delete; ///< linked into the target

    /// The object, or null when none was set or it has been freed.
    T* Get() const noexcept { return guard_ && guard_->Alive() ? obj_ : nullptr; }
    /// Refers to `obj` from now on (null clears).
    void Set(T* obj) {
        guard_ = obj ? std::make_unique<TObjectGuard>(obj) : nullptr;
        obj_ = obj;
    }

private:
    T* obj_ = nullptr;
    std::unique_ptr<TObjectGuard> guard_;
};

} // namespace vcl
