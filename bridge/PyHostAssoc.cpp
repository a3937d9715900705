#include "bridge/PyHostAssoc.h"

#include "bridge/LiveObjects.h"
#include "bridge/WrappedSubclass.h"
#include "bridge/internal/BridgeState.h"
#include "bridge/internal/BridgeSupport.h"
#include "vcl/Classes.h"

#include <unordered_map>
#include <utility>
#include <vector>

namespace pyhost {

using bridge_detail::SetError;
using bridge_detail::TBridgeState;
using bridge_detail::TPyRef;
using py::PPyObject;

THostAssocType* gHostAssocType = nullptr;

// ---- THostAssoc ---------------------------------------------------------------

THostAssoc::THostAssoc(TPythonType* pythonType) : TPyObject(pythonType) {
    TLiveObjects::AssocCreated(this);
}

THostAssoc::~THostAssoc() {
    try {
        SetHostObj(nullptr);
    } catch (...) {
        // A host destructor that throws cannot be helped here; the link is
        // gone either way.
        UnlinkHost();
        hostObj_ = nullptr;
    }
    SetPythonInst(nullptr);
    TLiveObjects::AssocDestroyed(this);
}

vcl::TObject* THostAssoc::HostObj() const noexcept {
    return hostGuard_ && hostGuard_->Alive() ? hostObj_ : nullptr;
}

void THostAssoc::LinkHost(vcl::TObject* value) {
    hostObj_ = value;
    hostGuard_.reset();
    if (value) {
        hostGuard_ = std::make_unique<vcl::TObjectGuard>(value);
        TLiveObjects::Link(this, value);
    }
}

void THostAssoc::UnlinkHost() noexcept {
    if (hostObj_) TLiveObjects::Unlink(this, hostObj_);
    hostGuard_.reset();
}

void THostAssoc::SetHostObj(vcl::TObject* value) {
    vcl::TObject* old = HostObj();
    if (hostObj_ == value && old == value) return;
    UnlinkHost();
    if (owns_ && old && old != value) {
        // Every other link to the object is cut before it goes, so that no
        // association is left with a dangling host pointer. While it is being
        // freed, hostObj_ still names it: a wrapped subclass empties us
        // through ClearInterface from its destructor.
        TLiveObjects::HostDestroyed(old);
        hostObj_ = old;
        delete old;
    }
    hostObj_ = nullptr;
    LinkHost(value);
}

namespace {
/// Releases a reference while the interpreter that counted it still runs.
void ReleaseLive(PPyObject obj) noexcept {
    if (obj && bridge_detail::PythonRunning()) PythonEngineOrNull()->Py_DECREF(obj);
}
} // namespace

namespace {
/// The association that keeps each weak reference, so that its callback
/// finds it. Never destroyed: instances may die during static destruction.
std::unordered_map<PPyObject, THostAssoc*>& WeakOwners() noexcept {
    static auto* owners = new std::unordered_map<PPyObject, THostAssoc*>;
    return *owners;
}
} // namespace

void THostAssoc::DropInstRef() noexcept {
    if (PPyObject ref = std::exchange(instRef_, nullptr)) {
        WeakOwners().erase(ref);
        ReleaseLive(ref);
    }
}

PPyObject THostAssoc::InstanceDied(PPyObject, PPyObject ref) noexcept {
    auto& owners = WeakOwners();
    auto it = owners.find(ref);
    if (it != owners.end()) {
        THostAssoc* a = it->second;
        owners.erase(it);
        // A lent reference was given back already: nothing to release.
        a->pythonInst_ = nullptr;
        a->lent_ = false;
        a->instRef_ = nullptr;
        PythonEngineOrNull()->Py_DECREF(ref); // the interpreter holds its own for the call
    }
    return PythonEngineOrNull()->ReturnNone();
}

bool THostAssoc::ForgetDeadInstance() noexcept {
    // Weak references exist only while the state does: none is made here.
    TBridgeState* state = instRef_ ? TBridgeState::Existing() : nullptr;
    if (!state || !state->WeakRefDead(instRef_)) return false;
    PPyObject none = InstanceDied(nullptr, instRef_);
    PythonEngineOrNull()->Py_XDECREF(none);
    return true;
}

void THostAssoc::SetPythonInst(PPyObject value) noexcept {
    bool held = HoldsInstance();
    PPyObject previous = std::exchange(pythonInst_, nullptr);
    lent_ = false;
    DropInstRef();
    if (held) ReleaseLive(previous);
    if (!value) return;
    TBridgeState* state = TBridgeState::Get();
    PPyObject ref = state ? state->NewWeakRef(value) : nullptr;
    if (owns_) {
        // The owned reference keeps the instance; without a weak reference
        // as well it is simply never lent to the garbage collector.
        if (!ref && state) PythonEngineOrNull()->PyErr_Clear();
        TPythonEngine::Py_INCREF(value);
    } else if (!ref) {
        return; // the error says why; the instance stays unlinked
    }
    if (ref) WeakOwners()[ref] = this;
    instRef_ = ref;
    pythonInst_ = value;
}

void THostAssoc::ClearHostObj() noexcept {
    UnlinkHost();
    hostObj_ = nullptr;
}

void THostAssoc::ClearPythonInst() noexcept {
    pythonInst_ = nullptr;
    lent_ = false;
    DropInstRef();
}

bool HostKeepsAlive(vcl::TObject* host) noexcept {
    if (TWrappedSubclass* w = AsWrappedSubclass(host)) return w->HostKeepsAlive();
    const auto* c = dynamic_cast<const vcl::TComponent*>(host);
    return c && c->Owner();
}

namespace {
// Where a lent association's instance keeps, for the time of a collection,
// the instances of the script-made objects its host object owns.
const char* const kOwnedKey = "__pyhost_owned__";

// The lent associations whose instances carry such a list now.
std::vector<THostAssoc*>& CarryingAssocs() noexcept {
    static auto* assocs = new std::vector<THostAssoc*>;
    return *assocs;
}

// Ownership is a tree, but a bound keeps a walk up the owners finite
// whatever a script did.
constexpr int kMaxOwnerDepth = 1000;
} // namespace

void THostAssoc::LendUnkeptInstances() noexcept {
    TPythonEngine& e = GetPythonEngine();
    TBridgeState* state = TBridgeState::Existing();
    const auto lendable = [](THostAssoc* a) {
        return TLiveObjects::FindAssoc(reinterpret_cast<std::intptr_t>(a)) &&
               !a->ForgetDeadInstance() && a->HoldsInstance() && a->instRef_;
    };
    // The roots: owning associations whose host object nothing keeps.
    const std::vector<THostAssoc*> all = TLiveObjects::Assocs();
    std::vector<THostAssoc*> roots;
    std::unordered_map<const vcl::TObject*, std::size_t> rootOf;
    for (THostAssoc* a : all) {
        if (!lendable(a)) continue;
        vcl::TObject* host = a->HostObj();
        if (host && HostKeepsAlive(host)) continue;
        if (host) rootOf.emplace(host, roots.size());
        roots.push_back(a);
    }
    // A script-made component that a root owns (itself or through its
    // owners) goes when the root goes, but its instance is kept by its
    // association, out of the collector's sight: handlers in its dictionary
    // that refer back to the root's instance (a form whose buttons call
    // methods of the object that holds the form) would keep both for ever.
    // For the collection, the root's instance holds those instances in a
    // list in its dictionary, and their associations lend theirs: they are
    // garbage exactly when the root is, and survive with it otherwise.
    std::vector<std::vector<THostAssoc*>> owned(roots.size());
    if (state && !rootOf.empty()) {
        for (THostAssoc* a : all) {
            if (!lendable(a)) continue;
            const auto* c = dynamic_cast<const vcl::TComponent*>(a->HostObj());
            if (!c || rootOf.count(c)) continue; // a root is lent once, as a root
            int depth = 0;
            for (const vcl::TComponent* o = c->Owner(); o && depth < kMaxOwnerDepth;
                 o = o->Owner(), ++depth) {
                if (auto it = rootOf.find(o); it != rootOf.end()) {
                    owned[it->second].push_back(a);
                    break;
                }
            }
        }
    }
    auto& carrying = CarryingAssocs();
    carrying.clear();
    for (std::size_t r = 0; r < roots.size(); ++r) {
        if (owned[r].empty()) continue;
        PPyObject dict = state->InstanceDict(roots[r]->pythonInst_);
        PPyObject list = dict ? e.PyList_New(0) : nullptr;
        bool ok = list != nullptr;
        for (THostAssoc* a : owned[r])
            ok = ok && e.PyList_Append(list, a->pythonInst_) == 0;
        ok = ok && e.PyDict_SetItemString(dict, kOwnedKey, list) == 0;
        e.Py_XDECREF(list);
        if (!ok) {
            e.PyErr_Clear();
            continue; // these stay kept, as before
        }
        carrying.push_back(roots[r]);
        for (THostAssoc* a : owned[r]) {
            a->lent_ = true;
            e.Py_DECREF(a->pythonInst_); // the list holds it
        }
    }
    // Giving a root's reference back may free its instance on the spot, and
    // with it this or other associations and host objects (whose
    // destructors may make new links): each entry is checked again.
    for (THostAssoc* a : roots) {
        if (!lendable(a)) continue;
        a->lent_ = true;
        e.Py_DECREF(a->pythonInst_); // `a` may be gone after this
    }
}

void THostAssoc::GiveBackUnkeptInstances() noexcept {
    LendUnkeptInstances();
    // The lists stay with their roots' instances, and go with them.
    CarryingAssocs().clear();
}

void THostAssoc::ReclaimLentInstances() noexcept {
    // An instance that died while lent has already been forgotten
    // (InstanceDied); the others are held again.
    for (THostAssoc* a : TLiveObjects::Assocs()) {
        if (!TLiveObjects::FindAssoc(reinterpret_cast<std::intptr_t>(a)) || !a->lent_ ||
            a->ForgetDeadInstance())
            continue;
        a->lent_ = false;
        if (a->pythonInst_) TPythonEngine::Py_INCREF(a->pythonInst_);
    }
    // Then the lists of owned instances leave the roots that survived.
    TBridgeState* state = TBridgeState::Existing();
    for (THostAssoc* a : std::exchange(CarryingAssocs(), {})) {
        if (!state || !TLiveObjects::FindAssoc(reinterpret_cast<std::intptr_t>(a)) ||
            a->ForgetDeadInstance() || !a->pythonInst_)
            continue;
        if (PPyObject dict = state->InstanceDict(a->pythonInst_);
            dict && GetPythonEngine().PyDict_DelItemString(dict, kOwnedKey) != 0)
            GetPythonEngine().PyErr_Clear();
    }
}

void THostAssoc::FreeProcessWideOwned() noexcept {
    // Freeing one may free others (what it owns, what its handlers free):
    // the list is taken again after each.
    for (bool freed = true; freed;) {
        freed = false;
        for (THostAssoc* a : TLiveObjects::Assocs()) {
            if (!TLiveObjects::FindAssoc(reinterpret_cast<std::intptr_t>(a))) continue;
            auto* c = dynamic_cast<vcl::TComponent*>(a->HostObj());
            if (!c || !AsWrappedSubclass(c) || !c->Owner() || !c->Owner()->ProcessWide()) continue;
            try {
                delete c;
            } catch (...) {
                // A destructor that throws cannot be helped; the object is gone.
            }
            freed = true;
            break;
        }
    }
}

namespace {
const char* const kHostObject = "HOST_OBJECT";
const char* const kPythonInst = "PYTHON_INST";

std::string Quoted(const char* format, const char* key) {
    return vcl::Format(format, {key});
}
} // namespace

PPyObject THostAssoc::GetAttr(const char* key) {
    TPythonEngine& e = GetPythonEngine();
    if (vcl::SameText(key, kHostObject))
        return e.PyLong_FromLongLong(
            static_cast<long long>(reinterpret_cast<std::intptr_t>(HostObj())));
    if (vcl::SameText(key, kPythonInst)) {
        // An association without instance answers None rather than failing.
        PPyObject inst = PythonInst();
        inst = inst ? inst : e.Py_None();
        e.Py_INCREF(inst);
        return inst;
    }
    SetUnknownAttributeError(key);
    return nullptr;
}

int THostAssoc::SetAttr(const char* key, PPyObject value) {
    TPythonEngine& e = GetPythonEngine();
    if (!vcl::SameText(key, kHostObject)) {
        SetUnknownAttributeError(key);
        return -1;
    }
    if (!value || !e.PyInt_Check(value)) {
        SetError(e.PyExc_AttributeError, Quoted("Attribute \"%s\" needs an integer", key));
        return -1;
    }
    int overflow = 0;
    long long address = e.PyLong_AsLongLongAndOverflow(value, &overflow);
    if (address == -1 && e.PyErr_Occurred()) e.PyErr_Clear();
    vcl::TObject* target = nullptr;
    if (address != 0 || overflow != 0) {
        // A number from a script becomes an object only when it is the
        // address of a live host object that one of our associations links.
        target = overflow ? nullptr : TLiveObjects::FindHost(static_cast<std::intptr_t>(address));
        if (!target) {
            SetError(e.PyExc_AttributeError,
                     Quoted("Attribute \"%s\" needs the address of a live host object", key));
            return -1;
        }
        // An owning association frees what it holds: taking an object that
        // someone else owns or frees would free it twice.
        if (owns_ && target != HostObj()) {
            SetError(e.PyExc_AttributeError,
                     Quoted("Attribute \"%s\" of an owning association only takes its own host "
                            "object or 0",
                            key));
            return -1;
        }
    }
    SetHostObj(target);
    return 0;
}

namespace {

/// The str() of `obj` as text; false with the object's own error set when
/// it has none.
bool StrOf(TPythonEngine& e, PPyObject obj, std::string& text) {
    TPyRef str(e.PyObject_Str(obj));
    if (!str) return false;
    text = e.PyObjectAsString(str.get());
    return true;
}

} // namespace

PPyObject THostAssoc::Repr() {
    TPythonEngine& e = GetPythonEngine();
    TBridgeState* state = TBridgeState::Get();
    if (!state) {
        SetError(e.PyExc_RuntimeError, "the interpreter does not run");
        return nullptr;
    }
    // An instance whose own text shows its association (a __repr__ that
    // shows vars(self)) would otherwise recurse until the stack ends.
    bridge_detail::TReprScope scope(*state, GetSelf());
    if (scope.Failed()) return nullptr;
    if (scope.Recursive()) return e.MakePyString("<HostAssoc: ...>");
    vcl::TObject* host = HostObj();
    PPyObject inst = PythonInst();
    std::string shown;
    if (inst && !StrOf(e, inst, shown)) return nullptr;
    std::string text;
    if (host && inst) {
        std::string cls = host->ClassName();
        text = vcl::Format("<HostAssoc: (Host: %s at %p) / (Python: %s at %p)>",
                           {cls, static_cast<void*>(host), shown, static_cast<void*>(inst)});
    } else if (host) {
        std::string cls = host->ClassName();
        text = vcl::Format("<HostAssoc: (Host: %s at %p) / (Python: None)>",
                           {cls, static_cast<void*>(host)});
    } else if (inst) {
        text = vcl::Format("<HostAssoc: (Host: None) / (Python: %s at %p)>",
                           {shown, static_cast<void*>(inst)});
    } else {
        text = "<HostAssoc: Empty>";
    }
    return e.MakePyString(text);
}

// ---- THostAssocType -------------------------------------------------------------

VCL_DEFINE_CLASS(THostAssocType, TPythonType, "PyHostAssoc", {}, true, nullptr)

// ---- Free functions -----------------------------------------------------------------

THostAssoc* CreateHostAssocWith(vcl::TObject* host, PPyObject inst, bool owns) {
    THostAssoc* assoc = bridge_detail::CreateOfType<THostAssoc>(gHostAssocType);
    if (!assoc) return nullptr;
    assoc->SetOwns(owns);
    assoc->SetHostObj(host);
    assoc->SetPythonInst(inst);
    if (inst && !assoc->PythonInst()) {
        // No weak reference to it can be made: link nothing, free nothing.
        assoc->ClearHostObj();
        PPyObject error[3];
        GetPythonEngine().PyErr_Fetch(&error[0], &error[1], &error[2]);
        GetPythonEngine().Py_DECREF(assoc->GetSelf());
        GetPythonEngine().PyErr_Restore(error[0], error[1], error[2]);
        return nullptr;
    }
    return assoc;
}

THostAssoc* CreateHostAssoc(vcl::TObject* host, PPyObject inst) {
    return CreateHostAssocWith(host, inst, true);
}

bool PyHostAssoc_Check(PPyObject obj) noexcept {
    return bridge_detail::IsOfType(obj, gHostAssocType);
}

void PyHostAssoc::Init(vcl::TComponent* owner, TPythonEngine* engine) {
    bridge_detail::InitTypeOnce(gHostAssocType, owner, engine, "HostAssoc");
}

} // namespace pyhost
