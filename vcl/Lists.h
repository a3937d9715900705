#pragma once
// Untyped pointer lists and bit arrays (unit "Classes").

#include "vcl/OS.h"
#include "vcl/System.h"

#include <cstdint>
#include <vector>

namespace vcl {

/// Raises EListError "List index out of bounds (%d)" for `index`, the
/// framework's text for a bad index into any of its lists.
[[noreturn]] void ListIndexError(int index);
/// The capacity a full list of `capacity` items grows to: by 4 while small,
/// then by 16, then by a quarter, as the framework's lists grow.
int GrownCapacity(int capacity) noexcept;
/// The most items a list (`TList`, `TStringList`) may hold, the framework's
/// limit: a script asking for more gets EListError instead of making the
/// host allocate gigabytes.
inline constexpr int MaxListSize = 0x7FFFFFFF / 16;

/// A growable list of untyped pointers; bad indexes raise EListError
/// "List index out of bounds (%d)". The list owns nothing it points to.
class TList : public TObject {
    VCL_DECLARE_CLASS(TList)
public:
    /// An empty list.
    TList() = default;
    /// Number of items.
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    /// Grows (with nulls) or shrinks the list; EListError "List count out of
    /// bounds (%d)" below 0 or above `MaxListSize`.
    void SetCount(int count);
    /// Number of items the list holds before it grows.
    int Capacity() const noexcept { return capacity_; }
    /// EListError "List capacity out of bounds (%d)" below Count or above
    /// `MaxListSize`.
    void SetCapacity(int capacity);
    /// Item at `index`.
    void* Items(int index) const;
    /// Replaces the item at `index`.
    void SetItems(int index, void* item);
    /// Appends `item`; returns its index.
    int Add(void* item);
    /// Inserts `item` at `index` (0 … Count).
    void Insert(int index, void* item);
    /// Removes the item at `index`.
    void Delete(int index);
    /// Removes the first occurrence; returns its former index or -1.
    int Remove(void* item);
    /// Removes the first occurrence and returns it (null when absent).
    void* Extract(void* item);
    /// Index of the first occurrence of `item`; -1 when absent.
    int IndexOf(const void* item) const noexcept;
    /// Swaps two items.
    void Exchange(int index1, int index2);
    /// Moves an item to a new position.
    void Move(int curIndex, int newIndex);
    /// The first item.
    void* First() const { return Items(0); }
    /// The last item.
    void* Last() const { return Items(Count() - 1); }
    /// Removes the null items.
    void Pack();
    /// Removes every item and releases the storage.
    void Clear() noexcept;
    /// The items as a contiguous array (the framework's `List`).
    void* const* List() const noexcept { return items_.data(); }

private:
    void CheckIndex(int index) const;
    void Grow();
    std::vector<void*> items_;
    int capacity_ = 0;
};

/// A list guarded by a lock: `LockList` enters the lock and gives the list,
/// `UnlockList` leaves it. The shortcuts lock around one operation; `Add`
/// ignores an item already present.
class TThreadList : public TObject {
    VCL_DECLARE_CLASS(TThreadList)
public:
    /// An empty list.
    TThreadList() = default;
    /// Enters the lock and gives the list.
    TList* LockList();
    /// Leaves the lock.
    void UnlockList();
    /// Adds `item` unless present.
    void Add(void* item);
    /// Removes `item`.
    void Remove(void* item);
    /// Removes every item.
    void Clear();

private:
    TCriticalSection lock_;
    TList list_;
};

/// A growable array of bits; a negative index (or reading past `Size`)
/// raises EBitsError "Bits index out of range"; setting past `Size` grows it.
class TBits : public TObject {
    VCL_DECLARE_CLASS(TBits)
public:
    /// No bits.
    TBits() = default;
    /// Number of bits.
    int Size() const noexcept { return static_cast<int>(bits_.size()); }
    /// Grows (with clear bits) or shrinks the array; EBitsError "Bits index
    /// out of range" below 0 or above `MaxBitFlags`.
    void SetSize(int size);
    /// The most bits an array may hold.
    static constexpr int MaxBitFlags = 0x7FFFFFFF - 31;
    /// The bit at `index`.
    bool Bits(int index) const;
    /// Sets the bit at `index`, growing the array when needed.
    void SetBits(int index, bool value);
    /// Index of the first clear bit (Size when all are set).
    int OpenBit() const noexcept;

private:
    std::vector<bool> bits_;
};

} // namespace vcl
