#pragma once
// Untyped pointer lists and bit arrays (unit "Classes").

#include "vcl/OS.h"
#include "vcl/System.h"

#include <cstdint>
#include <vector>

namespace vcl {

/// A growable list of untyped pointers; bad indexes raise EListError
/// "List index out of bounds (%d)". The list owns nothing it points to.
class TList : public TObject {
    VCL_DECLARE_CLASS(TList)
public:
    TList() = default;
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    /// Grows (with nulls) or shrinks the list; EListError "List count out of bounds (%d)".
    void SetCount(int count);
    int Capacity() const noexcept { return capacity_; }
    /// EListError "List capacity out of bounds (%d)" below Count.
    void SetCapacity(int capacity);
    void* Items(int index) const;
    void SetItems(int index, void* item);
    /// Appends `item`; returns its index.
    int Add(void* item);
    void Insert(int index, void* item);
    void Delete(int index);
    /// Removes the first occurrence; returns its former index or -1.
    int Remove(void* item);
    /// Removes the first occurrence and returns it (null when absent).
    void* Extract(void* item);
    int IndexOf(const void* item) const noexcept;
    void Exchange(int index1, int index2);
    void Move(int curIndex, int newIndex);
    void* First() const { return Items(0); }
    void* Last() const { return Items(Count() - 1); }
    /// Removes the null items.
    void Pack();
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
    TThreadList() = default;
    TList* LockList();
    void UnlockList();
    void Add(void* item);
    void Remove(void* item);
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
    TBits() = default;
    int Size() const noexcept { return static_cast<int>(bits_.size()); }
    void SetSize(int size);
    bool Bits(int index) const;
    void SetBits(int index, bool value);
    /// Index of the first clear bit (Size when all are set).
    int OpenBit() const noexcept;

private:
    std::vector<bool> bits_;
};

} // namespace vcl
