#pragma once
// Guards that tell whether an object survived a call that may have freed it.

namespace vcl {

class TObject;

/// Tells whether an object still exists after a call that may have freed it
/// (an event handler freeing its own sender, say): construct it on the
/// object before the call and test `Alive()` after. Guards of one object
/// must not outlive their own scope; they are not thread-safe.
class TObjectGuard {
public:
    /// Starts watching `obj` (null gives a guard that is never alive).
    explicit TObjectGuard(const TObject* obj) noexcept;
    /// Stops watching.
    ~TObjectGuard();
    /// Not copyable: the guard is linked into the object.
    TObjectGuard(const TObjectGuard&) = delete;
    /// Not copyable.
    TObjectGuard& operator=(const TObjectGuard&) = delete;
    /// False once the guarded object's destructor has run.
    bool Alive() const noexcept { return obj_ != nullptr; }

private:
    friend class TObject;
    const TObject* obj_;
    TObjectGuard* next_ = nullptr;
};

} // namespace vcl
