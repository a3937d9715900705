#include "bridge/WrappedSubclass.h"

#include "bridge/LiveObjects.h"
#include "bridge/PyHostAssoc.h"
#include "bridge/InstanceLink.h"
#include "vcl/Component.h"
#include "vcl/System.h"

namespace pyhost {

TWrappedSubclass::~TWrappedSubclass() { CutLink(); }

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
    if (self)
        TLiveObjects::HostDestroyed(self); // every association that links us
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

TWrappedSubclass* AsWrappedSubclass(vcl::TObject* obj) noexcept {
    return dynamic_cast<TWrappedSubclass*>(obj);
}

} // namespace pyhost
