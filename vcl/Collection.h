#pragma once
// Collections of owned items (unit "Classes").

#include "vcl/Component.h"

#include <string>
#include <vector>

namespace vcl {

class TCollection;
class TCollectionItem;

/// Makes a new item of a collection's item class inside `collection`.
using TCollectionItemCreator = TCollectionItem* (*)(TCollection* collection);
/// The creator for item class T: `CollectionItemCreator<TFoo>`.
template <class T> TCollectionItem* CollectionItemCreator(TCollection* collection) {
    return new T(collection);
}

/// One item of a collection: it joins its collection when created and
/// leaves it when freed; `Index` is its position, `ID` a number unique in
/// the collection.
class TCollectionItem : public TPersistent {
    VCL_DECLARE_CLASS(TCollectionItem)
public:
    /// Creates the item inside `collection` (may be null).
    explicit TCollectionItem(TCollection* collection);
    /// Leaves the collection.
    ~TCollectionItem() override;

    /// The collection (null when none).
    TCollection* Collection() const noexcept { return collection_; }
    /// Moves the item to another collection (or none).
    void SetCollection(TCollection* collection);
    /// Number unique among the collection's items ever added.
    int ID() const noexcept { return id_; }
    /// Position in the collection; -1 outside one.
    int Index() const noexcept;
    /// Moves the item within its collection; EListError for a bad index.
    void SetIndex(int index);
    /// Name shown for the item; the default is its class name.
    virtual std::string DisplayName() const { return ClassName(); }
    /// Sets the display name (tells the collection).
    virtual void SetDisplayName(const std::string&) { Changed(false); }

protected:
    /// Tells the collection that this item (or, with `allItems`, every item) changed.
    void Changed(bool allItems);
    /// The collection (an owned collection: its owner).
    TPersistent* GetOwner() const override;

private:
    friend class TCollection;
    TCollection* collection_ = nullptr;
    int id_ = 0;
};

/// A list of items of one item class that it owns and frees (last first).
/// `Update` is called after changes, with the changed item or null for
/// "everything", unless an update bracket is open.
class TCollection : public TPersistent {
    VCL_DECLARE_CLASS(TCollection)
public:
    /// A collection of items of `itemClass`, made by `creator`. Without a
    /// creator `Add` raises EInvalidOperation.
    TCollection(TClass itemClass, TCollectionItemCreator creator);
    /// Frees the items, last first, without Update calls.
    ~TCollection() override;

    /// The item class (null when none).
    TClass ItemClass() const noexcept { return itemClass_; }
    /// Number of items.
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    /// Item at `index`; EListError "List index out of bounds (%d)".
    TCollectionItem* Items(int index) const;
    /// Copies `value` into the existing item at `index`.
    void SetItems(int index, TCollectionItem* value);
    /// A new item at the end.
    TCollectionItem* Add();
    /// A new item at `index`.
    TCollectionItem* Insert(int index);
    /// Frees the item at `index`.
    void Delete(int index);
    /// Frees every item (one Update).
    void Clear();
    /// The item with `id`; null when none.
    TCollectionItem* FindItemID(int id) const noexcept;
    /// Copies another collection item by item (Add + Assign).
    void Assign(TPersistent* source) override;
    /// Opens an update bracket (Update waits).
    void BeginUpdate() noexcept { ++updateCount_; }
    /// Closes an update bracket; calls Update(nullptr) when the last closes.
    void EndUpdate();
    /// The owner, as `GetOwner` reports it (null for a plain collection).
    TPersistent* Owner() const { return GetOwner(); }

protected:
    /// Change hook: `item` changed, or null when the whole collection did.
    virtual void Update(TCollectionItem* item);
    /// Calls `Update(nullptr)` unless an update bracket is open.
    void Changed();
    /// Depth of open update brackets.
    int UpdateCount() const noexcept { return updateCount_; }

private:
    friend class TCollectionItem;
    void InsertItem(TCollectionItem* item);
    void RemoveItem(TCollectionItem* item);
    TClass itemClass_;
    TCollectionItemCreator creator_;
    std::vector<TCollectionItem*> items_;
    int nextId_ = 0;
    int updateCount_ = 0;
};

/// A collection that reports an owner (the persistent that holds it).
class TOwnedCollection : public TCollection {
    VCL_DECLARE_CLASS(TOwnedCollection)
public:
    /// A collection held by `owner`.
    TOwnedCollection(TPersistent* owner, TClass itemClass, TCollectionItemCreator creator)
        : TCollection(itemClass, creator), owner_(owner) {}

protected:
    /// The collection (an owned collection: its owner).
    TPersistent* GetOwner() const override { return owner_; }

private:
    TPersistent* owner_;
};

} // namespace vcl
