/*
 * Drops references with a compare-and-swap loop, so a count of 0 is never lowered and only the
 * caller that takes it from 1 to 0 deletes the object.
 */
#include "vcl/InterfacedObject.h"

namespace vcl {

namespace {
constexpr TPropInfo kInterfacedObjectProps[] = {
    Prop<&TInterfacedObject::RefCount>("RefCount", tkInteger, "Integer").AsPublic(),
};
} // namespace

VCL_DEFINE_CLASS(TInterfacedObject, TObject, "System", kInterfacedObjectProps, false, nullptr)

int TInterfacedObject::_Release() noexcept {
    int count = refCount_.load(std::memory_order_acquire);
    do {
        if (count <= 0) return 0; // not counted: the creator owns it
    } while (!refCount_.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel));
    if (count - 1 == 0) delete this;
    // Uses the local copy, since the object may be gone by now.
    return count - 1;
}

} // namespace vcl
