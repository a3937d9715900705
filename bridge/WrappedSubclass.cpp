#include "bridge/WrappedSubclass.h"

#include "bridge/LiveObjects.h"
#include "bridge/PyHostAssoc.h"
#include "bridge/Py_Misc.h"
#include "vcl/System.h"

namespace pyhost {

TWrappedSubclass::~TWrappedSubclass() { CutLink(); }

THostAssoc* TWrappedSubclass::Assoc() const noexcept {
    THostAssoc* a = TLiveObjects::FindAssoc(assoc_);
    if (a && self_ && a->HostObj() != self_)
        return nullptr;
    return a;
}

void TWrappedSubclass::SetAssoc(vcl::TObject* self, THostAssoc* assoc) noexcept {
    self_ = self;
    assoc_ = reinterpret_cast<std::intptr_t>(assoc);
}

void TWrappedSubclass::CutLink() noexcept {
    THostAssoc* a = TLiveObjects::FindAssoc(assoc_);
    assoc_ = 0;
    const vcl::TObject* self = self_ ? self_ : (a ? a->HostObjRaw() : nullptr);
    if (self)
        TLiveObjects::HostDestroyed(self); // every association that links us
    // An association whose host half was emptied still holds our instance:
    // let it go as well. One whose host half now names another object is
    // that object's link and stays.
    if (a && TLiveObjects::FindAssoc(reinterpret_cast<std::intptr_t>(a)) &&
        (!a->HostObjRaw() || a->HostObjRaw() == self))
        ClearInterface(a);
}

TWrappedSubclass* AsWrappedSubclass(vcl::TObject* obj) noexcept {
    return dynamic_cast<TWrappedSubclass*>(obj);
}

} // namespace pyhost
