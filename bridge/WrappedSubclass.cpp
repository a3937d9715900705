#include "bridge/WrappedSubclass.h"

#include "bridge/InstanceLink.h"
#include "bridge/LiveObjects.h"
#include "bridge/PyHostAssoc.h"
#include "vcl/Component.h"
#include "vcl/System.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace pyhost {

TWrappedSubclass::~TWrappedSubclass() {
    CutLink();
    live_.fetch_sub(1, std::memory_order_relaxed);
}

THostAssoc* TWrappedSubclass::Assoc() const noexcept {
    THostAssoc* a = TLiveObjects::FindAssoc(assoc_);
    return a && self_ && a->HostObj() == self_ ? a : nullptr;
}

void TWrappedSubclass::SetAssoc(vcl::TObject* self, THostAssoc* assoc) noexcept {
    self_ = self;
    assoc_ = reinterpret_cast<std::intptr_t>(assoc);
}

void TWrappedSubclass::CutLink() noexcept {
    // Without SetAssoc the field was never ours to believe: what it names
    // may be another object's association.
    THostAssoc* a = self_ ? TLiveObjects::FindAssoc(assoc_) : nullptr;
    assoc_ = 0;
    // Called from the subclass's destructor, the object still knows what it
    // is; from ours alone only SetAssoc can have told us.
    const vcl::TObject* self = self_ ? self_ : dynamic_cast<const vcl::TObject*>(this);
    if (self) TLiveObjects::HostDestroyed(self); // every association that links us
    // An association whose host half was emptied still holds our instance:
    // let it go as well. One whose host half now names another object is
    // that object's link and stays.
    if (a && TLiveObjects::FindAssoc(reinterpret_cast<std::intptr_t>(a)) &&
        (!a->HostObjRaw() || a->HostObjRaw() == self))
        ClearInterface(a);
}

bool TWrappedSubclass::HostKeepsAlive() const noexcept {
    const auto* c = dynamic_cast<const vcl::TComponent*>(this);
    return c && c->Owner();
}

namespace {

// A cross cast from TObject walks the class hierarchy and compares type
// names: too slow for every event and look-up. Its result depends only on
// the object's dynamic type and on which TObject part of it `obj` is, and
// under the Itanium C++ ABI (every Linux compiler) both are named by the
// virtual table pointer that part holds: each (class, base position) pair
// has a table of its own, carrying that class's type and that position's
// distance from the whole object. A small per-thread cache keyed by it
// gives the distance from `obj` to the wrapped-subclass part, or says
// there is none.
struct TCastCache {
    static constexpr std::size_t kSize = 32;
    static constexpr std::ptrdiff_t kNone = PTRDIFF_MIN;
    struct Entry {
        const void* vtable = nullptr;
        std::ptrdiff_t delta = 0; // wrapped part - obj, or kNone
    };
    Entry entries[kSize];
};
thread_local TCastCache tCastCache;

} // namespace

TWrappedSubclass* AsWrappedSubclass(vcl::TObject* obj) noexcept {
    if (!obj) return nullptr;
    const void* vtable;
    std::memcpy(&vtable, static_cast<const void*>(obj), sizeof vtable);
    const std::uintptr_t slot = (reinterpret_cast<std::uintptr_t>(vtable) >> 4) % TCastCache::kSize;
    TCastCache::Entry& entry = tCastCache.entries[slot];
    if (entry.vtable != vtable) {
        auto* w = dynamic_cast<TWrappedSubclass*>(obj);
        entry.vtable = vtable;
        entry.delta =
            w ? reinterpret_cast<char*>(w) - reinterpret_cast<char*>(obj) : TCastCache::kNone;
    }
    if (entry.delta == TCastCache::kNone) return nullptr;
    return reinterpret_cast<TWrappedSubclass*>(reinterpret_cast<char*>(obj) + entry.delta);
}

} // namespace pyhost
