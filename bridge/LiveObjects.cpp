#include "bridge/LiveObjects.h"

#include "bridge/InstanceLink.h"
#include "bridge/PyHostAssoc.h"
#include "bridge/WrappedSubclass.h"
#include "vcl/Classes.h"

#include <algorithm>
#include <array>
#include <unordered_map>
#include <unordered_set>

namespace pyhost {

namespace {

/// The associations that link one host object. Liveness of the object itself
/// is each association's own business (it guards its host object); a
/// component that is no wrapped subclass is also watched, so that its links
/// are cut the moment it is destroyed.
struct HostEntry {
    std::vector<THostAssoc*> Links;
    vcl::TComponent* Watched = nullptr;
};

/// Receives the free notifications of linked components that are no
/// wrapped subclasses (those cut their link themselves).
class TLinkWatcher : public vcl::TComponent {
public:
    TLinkWatcher() : vcl::TComponent(nullptr) {}

protected:
    void Notification(vcl::TComponent* c, vcl::TOperation op) override {
        vcl::TComponent::Notification(c, op);
        if (op == vcl::opRemove && c &&
            c->ComponentState().Contains(vcl::TComponentStateFlag::csDestroying))
            TLiveObjects::HostDestroyed(c);
    }
};

struct State {
    std::unordered_set<const THostAssoc*> Assocs;
    // Associations recently found live, by a few bits of their address: an
    // event call asks for the same few associations again and again, and a
    // slot is emptied the moment its association dies, so a hit is as
    // good as a look-up in the set.
    std::array<const THostAssoc*, 256> Recent{};
    std::unordered_map<const vcl::TObject*, HostEntry> Hosts;
    TLinkWatcher* Watcher = nullptr;
};

// Never destroyed: components and associations may die during static
// destruction, after any registry object of ours would have been.
State& S() noexcept {
    static State* state = new State;
    return *state;
}

TLinkWatcher* Watcher() {
    State& s = S();
    if (!s.Watcher) s.Watcher = new TLinkWatcher;
    return s.Watcher;
}

} // namespace

namespace {
std::size_t RecentSlot(const THostAssoc* p) noexcept {
    return (reinterpret_cast<std::uintptr_t>(p) >> 4) & 0xFF;
}
} // namespace

THostAssoc* TLiveObjects::FindAssoc(std::intptr_t address) noexcept {
    if (address == 0) return nullptr;
    auto* p = reinterpret_cast<THostAssoc*>(address);
    State& s = S();
    const THostAssoc*& recent = s.Recent[RecentSlot(p)];
    if (recent == p) return p;
    if (!s.Assocs.count(p)) return nullptr;
    recent = p;
    return p;
}

vcl::TObject* TLiveObjects::FindHost(std::intptr_t address) noexcept {
    if (address == 0) return nullptr;
    auto* p = reinterpret_cast<const vcl::TObject*>(address);
    auto it = S().Hosts.find(p);
    if (it == S().Hosts.end()) return nullptr;
    for (THostAssoc* a : it->second.Links)
        if (a->HostObj() == p) return a->HostObj();
    return nullptr;
}

bool TLiveObjects::OwnedByOther(const vcl::TObject* obj, const THostAssoc* except) noexcept {
    auto it = S().Hosts.find(obj);
    if (it == S().Hosts.end()) return false;
    return std::any_of(it->second.Links.begin(), it->second.Links.end(), [&](THostAssoc* a) {
        return a != except && a->Owns() && a->HostObj() == obj;
    });
}

std::vector<THostAssoc*> TLiveObjects::Assocs() {
    const auto& live = S().Assocs;
    std::vector<THostAssoc*> copy;
    copy.reserve(live.size());
    for (const THostAssoc* a : live)
        copy.push_back(const_cast<THostAssoc*>(a));
    return copy;
}

std::size_t TLiveObjects::AssocCount() noexcept {
    return S().Assocs.size();
}

std::size_t TLiveObjects::HostCount() noexcept {
    return S().Hosts.size();
}

void TLiveObjects::HostDestroyed(const vcl::TObject* obj) noexcept {
    if (!obj) return;
    State& s = S();
    auto it = s.Hosts.find(obj);
    if (it == s.Hosts.end()) return;
    // Cutting a link runs script code (the reference walk), which may link
    // or unlink further objects: work on a copy and re-check each entry.
    std::vector<THostAssoc*> links = std::move(it->second.Links);
    s.Hosts.erase(it);
    for (THostAssoc* a : links)
        if (s.Assocs.count(a) && a->HostObjRaw() == obj) ClearInterface(a);
}

void TLiveObjects::AssocCreated(THostAssoc* assoc) {
    S().Assocs.insert(assoc);
}

void TLiveObjects::AssocDestroyed(THostAssoc* assoc) noexcept {
    State& s = S();
    s.Assocs.erase(assoc);
    if (s.Recent[RecentSlot(assoc)] == assoc) s.Recent[RecentSlot(assoc)] = nullptr;
}

void TLiveObjects::Link(THostAssoc* assoc, vcl::TObject* obj) {
    HostEntry& e = S().Hosts[obj];
    if (std::find(e.Links.begin(), e.Links.end(), assoc) == e.Links.end()) e.Links.push_back(assoc);
    if (!e.Watched && !AsWrappedSubclass(obj))
        if (auto* c = dynamic_cast<vcl::TComponent*>(obj)) {
            Watcher()->FreeNotification(c);
            e.Watched = c;
        }
}

void TLiveObjects::Unlink(THostAssoc* assoc, const vcl::TObject* obj) noexcept {
    State& s = S();
    auto it = s.Hosts.find(obj);
    if (it == s.Hosts.end()) return;
    auto& links = it->second.Links;
    links.erase(std::remove(links.begin(), links.end(), assoc), links.end());
    if (!links.empty()) return;
    // A watched component is known to be alive: its destruction would have
    // removed the entry through the free notification.
    if (vcl::TComponent* c = it->second.Watched) Watcher()->RemoveFreeNotification(c);
    s.Hosts.erase(it);
}

} // namespace pyhost
