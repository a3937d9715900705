#pragma once
// The reference-counted root of interface implementations (unit "System").

#include "vcl/System.h"

#include <atomic>

namespace vcl {

/// An object whose lifetime follows a reference count, as the framework's
/// interface implementations: `_AddRef` counts a holder, `_Release` forgets
/// one and frees the object when the last holder is gone. An object nobody
/// has counted yet (count 0) is owned as a plain object: its creator frees
/// it with `delete`. The count is atomic; freeing happens on the thread that
/// drops the last reference.
class TInterfacedObject : public TObject {
    VCL_DECLARE_CLASS(TInterfacedObject)
public:
    /// An object with a count of 0.
    TInterfacedObject() = default;
    /// Nothing to free.
    ~TInterfacedObject() override = default;

    /// The number of counted holders.
    int RefCount() const noexcept { return refCount_.load(std::memory_order_acquire); }
    /// Counts one more holder; returns the new count.
    int _AddRef() noexcept { return refCount_.fetch_add(1, std::memory_order_acq_rel) + 1; }
    /// Forgets one holder; frees the object when the count reaches 0 (the
    /// returned 0 then refers to an object that is gone). A call on an object
    /// with a count of 0 does nothing and returns 0.
    int _Release() noexcept;

private:
    std::atomic<int> refCount_{0};
};

} // namespace vcl
