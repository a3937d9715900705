/*
 * Implements a list of untyped pointers, the same list behind a lock, and a bit array that grows
 * on writing. The list keeps its own capacity figure beside the vector: additions compare Count
 * with it and grow first, so it does not fall below Count. Items are stored and dropped as bare
 * pointers, and removing one does not free what it points to. Bad indexes raise before any element
 * changes.
 */
#include "vcl/Lists.h"

#include <algorithm>
#include <mutex>

namespace vcl {

namespace {
// The items of a list are untyped pointers: scripts see them as opaque
// numbers, never as objects.
constexpr TPropInfo kListProps[] = {
    Prop<&TList::Capacity, &TList::SetCapacity>("Capacity", tkInteger, "Integer").AsPublic(),
    Prop<&TList::Count, &TList::SetCount>("Count", tkInteger, "Integer").AsPublic(),
    NotHandled("List", "PPointerList", true),
};
constexpr TMethodInfo kListMethods[] = {
    Method<&TList::Add>("Add"),         Method<&TList::Insert>("Insert"),
    Method<&TList::Delete>("Delete"),   Method<&TList::Clear>("Clear"),
    Method<&TList::IndexOf>("IndexOf"), Method<&TList::Exchange>("Exchange"),
    Method<&TList::Move>("Move"),       Method<&TList::Remove>("Remove"),
    Method<&TList::Items>("Items"),     Method<&TList::SetItems>("SetItems"),
};
constexpr TPropInfo kBitsProps[] = {
    Prop<&TBits::Size, &TBits::SetSize>("Size", tkInteger, "Integer").AsPublic(),
};
constexpr TMethodInfo kBitsMethods[] = {
    Method<&TBits::Bits>("Bits"),
    Method<&TBits::SetBits>("SetBits"),
    Method<&TBits::OpenBit>("OpenBit"),
};
} // namespace

VCL_DEFINE_CLASS_METHODS(TList, TObject, "Classes", kListProps, false, nullptr, kListMethods)
VCL_DEFINE_CLASS(TThreadList, TObject, "Classes", {}, false, nullptr)
VCL_DEFINE_CLASS_METHODS(TBits, TObject, "Classes", kBitsProps, false, nullptr, kBitsMethods)

namespace {
[[noreturn]] void ListError(const char* format, int value) {
    throw EListError(Format(format, {value}));
}
} // namespace

void ListIndexError(int index) {
    ListError("List index out of bounds (%d)", index);
}

int GrownCapacity(int capacity) noexcept {
    // From empty the capacity runs 0, 4, 8, 12, 28, 44, 60, 76, then grows by a quarter: 76 + 19 =
    // 95.
    return capacity + (capacity > 64 ? capacity / 4 : capacity > 8 ? 16 : 4);
}

// --- TList -------------------------------------------------------------------

void TList::CheckIndex(int index) const {
    if (index < 0 || index >= Count()) ListIndexError(index);
}

void TList::Grow() {
    SetCapacity(GrownCapacity(capacity_));
}

void TList::SetCapacity(int capacity) {
    if (capacity < Count() || capacity > MaxListSize)
        ListError("List capacity out of bounds (%d)", capacity);
    // reserve never shrinks a vector, so a lower capacity changes only the reported figure, not
    // the memory held.
    items_.reserve(static_cast<std::size_t>(capacity));
    capacity_ = capacity;
}

void TList::SetCount(int count) {
    if (count < 0 || count > MaxListSize) ListError("List count out of bounds (%d)", count);
    // Raises the capacity to exactly the new count, without the spare room Grow adds. A smaller
    // count drops the tail and keeps the capacity.
    if (count > capacity_) SetCapacity(count);
    items_.resize(static_cast<std::size_t>(count), nullptr);
}

void* TList::Items(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)];
}

void TList::SetItems(int index, void* item) {
    CheckIndex(index);
    items_[static_cast<std::size_t>(index)] = item;
}

int TList::Add(void* item) {
    if (Count() == capacity_) Grow();
    items_.push_back(item);
    return Count() - 1;
}

void TList::Insert(int index, void* item) {
    // An index equal to Count is allowed and appends.
    if (index < 0 || index > Count()) ListIndexError(index);
    if (Count() == capacity_) Grow();
    items_.insert(items_.begin() + index, item);
}

void TList::Delete(int index) {
    CheckIndex(index);
    items_.erase(items_.begin() + index);
}

int TList::IndexOf(const void* item) const noexcept {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TList::Remove(void* item) {
    // Only the first match is removed; later duplicates stay. The result is the index the item
    // had, or -1 when it was not found.
    int index = IndexOf(item);
    if (index >= 0) Delete(index);
    return index;
}

void* TList::Extract(void* item) {
    int index = IndexOf(item);
    // Null means the item was not in the list, though extracting a stored null also returns null.
    if (index < 0) return nullptr;
    Delete(index);
    return item;
}

void TList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
}

void TList::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    CheckIndex(newIndex);
    // Items also checks curIndex, so both indexes are known to be valid before the erase.
    void* item = Items(curIndex);
    items_.erase(items_.begin() + curIndex);
    // newIndex is the final position, counted after the removal: moving 0 to 2 in A B C D leaves B
    // C D, then gives B C A D.
    items_.insert(items_.begin() + newIndex, item);
}

void TList::Pack() {
    // The remaining items keep their order and the capacity stays as it was.
    std::erase(items_, nullptr);
}

void TList::Clear() noexcept {
    items_.clear();
    items_.shrink_to_fit();
    // Must follow the emptied vector, so that the next Add starts growing from 0 again.
    capacity_ = 0;
}

// --- TThreadList -------------------------------------------------------------

TList* TThreadList::LockList() {
    // The lock stays held after the return, so each call needs a matching UnlockList, and the
    // pointer should not be used after that.
    lock_.Enter();
    return &list_;
}

void TThreadList::UnlockList() {
    lock_.Leave();
}

void TThreadList::Add(void* item) {
    std::lock_guard guard(lock_);
    // The search and the addition share one lock, so two threads cannot both add the same item. A
    // duplicate is silently ignored.
    if (list_.IndexOf(item) < 0) list_.Add(item);
}

void TThreadList::Remove(void* item) {
    std::lock_guard guard(lock_);
    list_.Remove(item);
}

void TThreadList::Clear() {
    std::lock_guard guard(lock_);
    list_.Clear();
}

// --- TBits -------------------------------------------------------------------

namespace {
[[noreturn]] void BitsError() {
    throw EBitsError("Bits index out of range");
}
} // namespace

void TBits::SetSize(int size) {
    if (size < 0 || size > MaxBitFlags) BitsError();
    // New bits start false; shrinking discards the bits past the end.
    bits_.resize(static_cast<std::size_t>(size), false);
}

bool TBits::Bits(int index) const {
    if (index < 0 || index >= Size()) BitsError();
    return bits_[static_cast<std::size_t>(index)];
}

void TBits::SetBits(int index, bool value) {
    // Checked before the array grows to index + 1, which would overflow at
    // the top of the range.
    if (index < 0 || index >= MaxBitFlags) BitsError();
    // Writing past the end grows the array even when value is false: setting bit 9 of an empty
    // array makes Size 10.
    if (index >= Size()) SetSize(index + 1);
    bits_[static_cast<std::size_t>(index)] = value;
}

int TBits::OpenBit() const noexcept {
    // With no false bit, find stops at the end and the result equals Size, which SetBits can then
    // add: 1 1 1 gives 3, an empty array gives 0.
    auto it = std::find(bits_.begin(), bits_.end(), false);
    return static_cast<int>(it - bits_.begin());
}

} // namespace vcl
