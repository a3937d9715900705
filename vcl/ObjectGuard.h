#pragma once
// Guards that tell whether an object survived a call that may have freed it.

#include "vcl/System.h"

namespace vcl {

/// Tells whether an object still exists after a call that may have freed it
/// (an event handler freeing its own sender, say): construct it on the
/// object before the call and test `Alive()` after. Guards of one object
/// must not outlive their own scope; they are not thread-safe.
class TObjectGuard {
public:
    /// Starts watching `obj` (null gives a guard that is never alive).
    explicit TObjectGuard(const TObject* obj) noexcept : obj_(obj) {
        if (obj_) {
            next_ = obj_->guards_;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic push
// The object keeps this guard's address only until the destructor below
// unlinks it, which every scope runs.
#pragma GCC diagnostic ignored "-Wdangling-pointer"
#endif
            obj_->guards_ = this;
#if defined(__GNUC__) && !defined(__clang__) && __GNUC__ >= 12
#pragma GCC diagnostic pop
#endif
        }
    }
    /// Stops watching.
    ~TObjectGuard() {
        if (!obj_) return;
        // Guards live in nested scopes, so this one is nearly always the
        // most recent of its object, found at the first step.
        for (TObjectGuard** p = &obj_->guards_; *p; p = &(*p)->next_)
            if (*p == this) {
                *p = next_;
                return;
            }
    }
    /// Not copyable: the guard is linked into the object.
    TObjectGuard(const TObjectGuard&) = delete;
    /// Not copyable.
    TObjectGuard& operator=(const TObjectGuard&) = delete;
    /// False once the guarded object's destructor has run.
    bool Alive() const noexcept {
        return obj_ != nullptr;
    }

private:
    friend class TObject;
    const TObject* obj_;
    TObjectGuard* next_ = nullptr;
};

} // namespace vcl
