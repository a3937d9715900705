/*
 * Implements lists that own their items, together with items that know which list they are in.
 * Membership changes in one place: SetCollection calls RemoveItem on the old list and InsertItem
 * on the new one, and an item's constructor and destructor both go through it. So Add gets a
 * finished member from the creator function without storing it, and a delete is enough to take an
 * item out. Changes are reported through Update, which is held back while updateCount_ is above
 * zero.
 */
#include "vcl/Collection.h"

#include "vcl/Lists.h"

#include <algorithm>

namespace vcl {

namespace {
constexpr TPropInfo kCollectionItemProps[] = {
    Prop<&TCollectionItem::Collection, &TCollectionItem::SetCollection>("Collection", tkClass,
                                                                        "TCollection")
        .AsPublic(),
    Prop<&TCollectionItem::ID>("ID", tkInteger, "Integer").AsPublic(),
    Prop<&TCollectionItem::Index, &TCollectionItem::SetIndex>("Index", tkInteger, "Integer")
        .AsPublic(),
    Prop<&TCollectionItem::DisplayName, &TCollectionItem::SetDisplayName>("DisplayName", tkLString,
                                                                          "string")
        .AsPublic(),
};
constexpr TPropInfo kCollectionProps[] = {
    Prop<&TCollection::Count>("Count", tkInteger, "Integer").AsPublic(),
    NotHandled("ItemClass", "TCollectionItemClass", true),
};
constexpr TMethodInfo kCollectionMethods[] = {
    Method<&TCollection::Add>("Add"),
    Method<&TCollection::Insert>("Insert"),
    Method<&TCollection::Delete>("Delete"),
    Method<&TCollection::Clear>("Clear"),
    Method<&TCollection::BeginUpdate>("BeginUpdate"),
    Method<&TCollection::EndUpdate>("EndUpdate"),
    Method<&TCollection::Assign>("Assign"),
    Method<&TCollection::Items>("Items"),
    Method<&TCollection::SetItems>("SetItems"),
    Method<&TCollection::FindItemID>("FindItemID"),
};
} // namespace

VCL_DEFINE_CLASS(TCollectionItem, TPersistent, "Classes", kCollectionItemProps, true, nullptr)
VCL_DEFINE_CLASS_METHODS(TCollection, TPersistent, "Classes", kCollectionProps, true, nullptr,
                         kCollectionMethods)
VCL_DEFINE_CLASS(TOwnedCollection, TCollection, "Classes", {}, true, nullptr)

// --- TCollectionItem ---------------------------------------------------------

TCollectionItem::TCollectionItem(TCollection* collection) {
    SetCollection(collection);
}

TCollectionItem::~TCollectionItem() {
    // The derived parts of the item are already destroyed here, so an Update override triggered by
    // this removal finds the item gone from the list.
    SetCollection(nullptr);
}

void TCollectionItem::SetCollection(TCollection* collection) {
    if (collection == collection_) return;
    // RemoveItem clears collection_ and InsertItem sets it again with a fresh ID, so an item moved
    // to another collection does not keep its number.
    if (collection_) collection_->RemoveItem(this);
    if (collection) collection->InsertItem(this);
}

int TCollectionItem::Index() const noexcept {
    if (!collection_) return -1;
    auto& items = collection_->items_;
    auto it = std::find(items.begin(), items.end(), this);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void TCollectionItem::SetIndex(int index) {
    int current = Index();
    if (current < 0 || current == index) return;
    auto& items = collection_->items_;
    // Checked before the list is touched, so a bad index leaves the order as it was. An item
    // outside a collection has returned above without this check.
    if (index < 0 || index >= static_cast<int>(items.size())) ListIndexError(index);
    items.erase(items.begin() + current);
    // The index is the final position, counted after the removal: in A B C D, moving A to 2 leaves
    // B C D and then gives B C A D.
    items.insert(items.begin() + index, this);
    Changed(true);
}

void TCollectionItem::Changed(bool allItems) {
    if (collection_ && collection_->updateCount_ == 0)
        collection_->Update(allItems ? nullptr : this);
}

TPersistent* TCollectionItem::GetOwner() const {
    return collection_;
}

// --- TCollection -------------------------------------------------------------

TCollection::TCollection(TClass itemClass, TCollectionItemCreator creator)
    : itemClass_(itemClass), creator_(creator) {}

TCollection::~TCollection() {
    updateCount_ = 1; // no Update calls from a collection going away
    while (!items_.empty())
        delete items_.back();
}

void TCollection::InsertItem(TCollectionItem* item) {
    items_.push_back(item);
    item->collection_ = this;
    // The counter is not reset when items leave, so after Clear the numbering goes on and an old
    // ID finds nothing.
    item->id_ = nextId_++;
    Changed();
}

void TCollection::RemoveItem(TCollectionItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it != items_.end()) items_.erase(it);
    item->collection_ = nullptr;
    Changed();
}

TCollectionItem* TCollection::Items(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
    return items_[static_cast<std::size_t>(index)];
}

void TCollection::SetItems(int index, TCollectionItem* value) {
    Items(index)->Assign(value);
}

TCollectionItem* TCollection::Add() {
    if (!creator_) throw EInvalidOperation("Collection has no item class");
    return creator_(this);
}

TCollectionItem* TCollection::Insert(int index) {
    // An index equal to Count is accepted and appends. Add has already put the item last, so
    // SetIndex then has nothing to move.
    if (index < 0 || index > Count()) ListIndexError(index);
    TCollectionItem* item = Add();
    item->SetIndex(index);
    return item;
}

void TCollection::Delete(int index) {
    delete Items(index);
}

void TCollection::Clear() {
    // An empty collection reports no change.
    if (items_.empty()) return;
    BeginUpdate();
    while (!items_.empty())
        delete items_.back();
    EndUpdate();
}

TCollectionItem* TCollection::FindItemID(int id) const noexcept {
    for (TCollectionItem* item : items_)
        if (item->id_ == id) return item;
    return nullptr;
}

void TCollection::Assign(TPersistent* source) {
    if (auto* other = dynamic_cast<TCollection*>(source)) {
        // Clearing first would destroy the source when a collection is assigned to itself.
        if (other == this) return;
        // Clear opens and closes its own bracket inside this one, so the depth goes 1, 2, 1 and
        // Update waits for the last copy.
        BeginUpdate();
        try {
            Clear();
            for (TCollectionItem* item : other->items_)
                Add()->Assign(item);
        } catch (...) {
            // Items copied before the failure stay in the list; closing the bracket here lets
            // later changes be reported again.
            EndUpdate();
            throw;
        }
        EndUpdate();
        return;
    }
    TPersistent::Assign(source);
}

void TCollection::EndUpdate() {
    // An unmatched call leaves the depth at zero, since a negative depth would silence Changed.
    if (updateCount_ > 0) --updateCount_;
    Changed();
}

void TCollection::Changed() {
    if (updateCount_ == 0) Update(nullptr);
}

void TCollection::Update(TCollectionItem*) {}

} // namespace vcl
