/*
 * Implements copying between persistent objects and the ownership tree of components. Two kinds of
 * links tie components together: the owner's list, which decides who frees whom, and free
 * notifications, which are kept on both sides so that either end can tell the other it is going.
 * Inserting, removing and destroying all report through Notification, which passes down the owned
 * components. Loading is a separate pass that flags a whole tree first and calls Loaded on each
 * survivor at the end.
 */
#include "vcl/Component.h"

#include "vcl/Lists.h"

#include <algorithm>
#include <deque>
#include <exception>

namespace vcl {

namespace {
constexpr TMethodInfo kPersistentMethods[] = {
    Method<&TPersistent::Assign>("Assign"),
};
// The names stand in the same order as the members of TComponentStateFlag, so a flag added there
// needs its name at the same place here.
constexpr const char* kComponentStateNames[] = {"csLoading",    "csReading",   "csWriting",
                                                "csDestroying", "csDesigning", "csAncestor",
                                                "csUpdating",   "csFixups"};
constexpr const char* kComponentStyleNames[] = {"csInheritable", "csCheckPropAvail",
                                                "csSubComponent", "csTransient"};
// Name and Tag are published; the rest are public members scripts reach.
constexpr TPropInfo kComponentProps[] = {
    Prop<&TComponent::ComponentCount>("ComponentCount", tkInteger, "Integer").AsPublic(),
    Prop<&TComponent::ComponentIndex, &TComponent::SetComponentIndex>("ComponentIndex", tkInteger,
                                                                      "Integer")
        .AsPublic(),
    Prop<&TComponent::ComponentState>("ComponentState", tkSet, "TComponentState")
        .WithNames(kComponentStateNames)
        .AsPublic(),
    Prop<&TComponent::ComponentStyle>("ComponentStyle", tkSet, "TComponentStyle")
        .WithNames(kComponentStyleNames)
        .AsPublic(),
    Prop<&TComponent::DesignInfo, &TComponent::SetDesignInfo>("DesignInfo", tkInteger, "Longint")
        .AsPublic(),
    Prop<&TComponent::Owner>("Owner", tkClass, "TComponent").AsPublic(),
    Prop<&TComponent::Name, &TComponent::SetName>("Name", tkLString, "TComponentName"),
    Prop<&TComponent::Tag, &TComponent::SetTag>("Tag", tkInteger, "NativeInt").WithDefault(0),
    NotHandled("ComObject", "IUnknown", true),
    NotHandled("VCLComObject", "Pointer", false),
};
constexpr TMethodInfo kComponentMethods[] = {
    Method<&TComponent::FindComponent>("FindComponent"),
    Method<&TComponent::InsertComponent>("InsertComponent"),
    Method<&TComponent::RemoveComponent>("RemoveComponent"),
    Method<&TComponent::Components>("Components"),
};
} // namespace

VCL_DEFINE_CLASS_METHODS(TPersistent, TObject, "Classes", {}, true, nullptr, kPersistentMethods)
VCL_DEFINE_CLASS_METHODS(TComponent, TPersistent, "Classes", kComponentProps, true,
                         ComponentCreator<TComponent>, kComponentMethods)

// --- TPersistent -------------------------------------------------------------

void TPersistent::Assign(TPersistent* source) {
    // The copy is offered to the source, so either class can implement it: the target by
    // overriding Assign, the source by overriding AssignTo. When neither does, AssignTo ends in
    // the error.
    if (source)
        source->AssignTo(this);
    else
        AssignError(nullptr);
}

void TPersistent::AssignTo(TPersistent* dest) {
    // Raised on the target so that the message names both classes in the right order, source
    // first.
    dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
    const std::string sourceName = source ? source->ClassName() : std::string("nil");
    throw EConvertError(Format("Cannot assign a %s to a %s", {sourceName, ClassName()}));
}

// --- TComponent --------------------------------------------------------------

namespace {

// A component that is not in the list is no error; unlinking twice relies on that.
void Erase(std::vector<TComponent*>& list, TComponent* c) noexcept {
    auto it = std::find(list.begin(), list.end(), c);
    if (it != list.end()) list.erase(it);
}

// Calls `f` on each component of `list`, last first. The call may take
// components out of the list (a client forgetting us, an owned component
// leaving); the index is kept inside what remains.
template <class F> void ForEachLastFirst(const std::vector<TComponent*>& list, F f) {
    for (std::size_t i = list.size(); i > 0;) {
        --i;
        f(list[i]);
        // With three entries, a call on index 2 that removes two of them leaves one; i drops from
        // 2 to 1 and the next call gets index 0.
        if (i > list.size()) i = list.size();
    }
}
} // namespace

TComponent::TComponent(TComponent* owner) {
    // Runs before any derived constructor, so those who hear of the insertion see a plain, still
    // unnamed TComponent.
    if (owner) owner->InsertComponent(this);
}

TComponent::~TComponent() {
    // The flag must be up before the owner is left, because RemoveComponent refuses a kept
    // component unless one side is being destroyed.
    Destroying();
    // Each client normally forgets us in its Notification (which removes
    // the link both ways); a client that does not is unlinked afterwards so
    // that no one keeps a dangling pointer.
    ForEachLastFirst(freeNotifies_,
                     [this](TComponent* client) { client->Notification(this, opRemove); });
    // This edits the clients' lists and not the one being walked.
    for (TComponent* c : freeNotifies_)
        c->RemoveNotification(this);
    freeNotifies_.clear();
    // Owned components go last created first, without notifying us.
    while (!components_.empty()) {
        TComponent* c = components_.back();
        components_.pop_back();
        // Without an owner the child's destructor skips RemoveComponent, so it does not reach back
        // into this half-destroyed object.
        c->owner_ = nullptr;
        delete c;
    }
    if (owner_) owner_->RemoveComponent(this);
}

void TComponent::Destroying() noexcept {
    // Also ends the recursion early for a branch that has been marked before.
    if (state_.Contains(TComponentStateFlag::csDestroying)) return;
    state_.Include(TComponentStateFlag::csDestroying);
    for (TComponent* c : components_)
        c->Destroying();
}

TComponent* TComponent::Components(int index) const {
    if (index < 0 || index >= ComponentCount()) ListIndexError(index);
    return components_[static_cast<std::size_t>(index)];
}

int TComponent::ComponentIndex() const noexcept {
    if (!owner_) return -1;
    auto& list = owner_->components_;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : static_cast<int>(it - list.begin());
}

void TComponent::SetComponentIndex(int value) noexcept {
    const int current = ComponentIndex();
    if (current < 0) return;
    auto& list = owner_->components_;
    const int last = static_cast<int>(list.size()) - 1;
    // Out-of-range values are clamped and not refused: among three siblings 7 becomes 2 and -4
    // becomes 0.
    value = value < 0 ? 0 : (value > last ? last : value);
    if (value == current) return;
    list.erase(list.begin() + current);
    list.insert(list.begin() + value, this);
}

TComponent* TComponent::FindComponent(const std::string& name) const noexcept {
    // Several components may be unnamed, so an empty name matches none of them.
    if (name.empty()) return nullptr;
    for (TComponent* c : components_)
        if (SameText(c->name_, name)) return c;
    return nullptr;
}

void TComponent::SetName(const std::string& name) {
    if (name == name_) return;
    // An empty name skips the identifier test, which is how a component becomes unnamed.
    if (!name.empty() && !IsValidIdent(name))
        throw EComponentError(Format("'%s' is not a valid component name", {name}));
    // The owner checks because it knows the siblings. Without one the component asks itself with a
    // null c, which the default accepts but an override can still judge.
    if (owner_)
        owner_->ValidateRename(this, name_, name);
    else
        ValidateRename(nullptr, name_, name);
    // Stored last, so a refused name leaves the old one in place.
    name_ = name;
}

void TComponent::ValidateRename(TComponent* c, const std::string& curName,
                                const std::string& newName) {
    // A change of case alone, such as Button1 to BUTTON1, skips the search, as the names count as
    // equal.
    if (c && !SameText(curName, newName) && c->owner_ == this) {
        TComponent* other = FindComponent(newName);
        if (other && other != c)
            throw EComponentError(Format("A component named %s already exists", {newName}));
    }
}

void TComponent::SetDesigning(bool value, bool setChildren) {
    if (value)
        state_.Include(TComponentStateFlag::csDesigning);
    else
        state_.Exclude(TComponentStateFlag::csDesigning);
    if (setChildren)
        for (TComponent* c : components_)
            c->SetDesigning(value, true);
}

void TComponent::InsertComponent(TComponent* c) {
    if (!c || c->owner_ == this) return;
    // Every refusal comes before the first change, so a failed insertion leaves both owners as
    // they were, and the old owner's own refusal comes before c is added here.
    if (c->processWide_) throw EComponentError("A process-wide component cannot be owned");
    // An owner loop would free its members twice, and itself from inside
    // its own destructor.
    for (const TComponent* o = this; o; o = o->owner_)
        if (o == c) throw EComponentError("A component cannot own itself or one of its owners");
    if (!c->name_.empty() && FindComponent(c->name_))
        throw EComponentError(Format("A component named %s already exists", {c->name_}));
    // One owner at a time: two would both free it.
    if (c->owner_) c->owner_->RemoveComponent(c);
    components_.push_back(c);
    c->owner_ = this;
    // Design mode is passed on when the owner has it, but an owner without it does not switch it
    // off in c.
    if (IsDesigning()) c->SetDesigning(true);
    // By now c is in the list, so the default Notification tells c of its own insertion too.
    Notification(c, opInsert);
}

void TComponent::RemoveComponent(TComponent* c) {
    if (!c || c->owner_ != this) return;
    // A component that is being destroyed, or whose owner is, may leave regardless; otherwise the
    // removal in its destructor would throw.
    if (KeepsOwned(c) && !c->state_.Contains(TComponentStateFlag::csDestroying) &&
        !state_.Contains(TComponentStateFlag::csDestroying))
        throw EComponentError(Format("%s cannot leave its owner", {c->ClassName()}));
    // Sent while c is still owned, so the listeners can look at it in its old place and c hears of
    // it as well.
    Notification(c, opRemove);
    Erase(components_, c);
    c->owner_ = nullptr;
}

void TComponent::Notification(TComponent* c, TOperation op) {
    // Each component the notice passes through drops its link to c, which is how free
    // notifications end without a separate call.
    if (op == opRemove && c) RemoveFreeNotification(c);
    ForEachLastFirst(components_, [&](TComponent* owned) { owned->Notification(c, op); });
}

void TComponent::FreeNotification(TComponent* c) {
    if (!c || c == this) return;
    if (owner_ && c->owner_ == owner_) return; // siblings hear of each other through the owner
    if (std::find(freeNotifies_.begin(), freeNotifies_.end(), c) == freeNotifies_.end()) {
        // Stored before the call back. The other side then calls here once more, finds its entry
        // and stops; in the other order the two would call each other without end.
        freeNotifies_.push_back(c);
        c->FreeNotification(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* c) {
    if (!c) return;
    RemoveNotification(c);
    c->RemoveNotification(this);
}

void TComponent::RemoveNotification(TComponent* c) noexcept {
    Erase(freeNotifies_, c);
}

void TComponent::Loaded() {
    state_.Exclude(TComponentStateFlag::csLoading);
}

// --- loading helper ----------------------------------------------------------

namespace {
// Parents come before what they own: a root owning A and B, with A owning A1, gives root, A, A1,
// B.
void Collect(TComponent* c, std::vector<TComponent*>& out) {
    out.push_back(c);
    for (int i = 0; i < c->ComponentCount(); ++i)
        Collect(c->Components(i), out);
}
} // namespace

void BeginLoading(TComponent* root) {
    if (!root) return;
    std::vector<TComponent*> all;
    Collect(root, all);
    for (TComponent* c : all)
        c->state_.Include(TComponentStateFlag::csLoading).Include(TComponentStateFlag::csReading);
}

void EndLoading(TComponent* root) {
    if (!root) return;
    std::vector<TComponent*> all;
    Collect(root, all);
    // A deque builds each guard in place and does not move earlier ones as it grows.
    std::deque<TObjectGuard> guards;
    for (TComponent* c : all) {
        guards.emplace_back(c);
        // Reading ends for the whole tree before the first Loaded runs, while csLoading is cleared
        // one component at a time. A Loaded override can therefore see later components still
        // marked as loading.
        c->state_.Exclude(TComponentStateFlag::csReading);
    }
    for (std::size_t i = 0; i < all.size(); ++i)
        if (guards[i].Alive()) all[i]->Loaded();
}

TComponentLoader::TComponentLoader(TComponent* root)
    : root_(root), guard_(root), uncaught_(std::uncaught_exceptions()) {
    // The exception count taken above is the baseline for the destructor: a loader created while
    // one exception is already unwinding starts at 1 and still finishes normally at 1; a count of
    // 2 means its own scope failed.
    BeginLoading(root);
}

TComponentLoader::~TComponentLoader() noexcept(false) {
    if (std::uncaught_exceptions() == uncaught_) Finish();
}

void TComponentLoader::Finish() {
    if (finished_) return;
    // Set before the work, so when a Loaded throws out of an explicit Finish the destructor does
    // not start the pass again.
    finished_ = true;
    if (guard_.Alive()) EndLoading(root_);
}

} // namespace vcl
