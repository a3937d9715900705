#pragma once
// String lists (unit "Classes"): the abstract TStrings and the TStringList
// that stores its lines.

#include "vcl/Component.h"

#include <string>
#include <vector>

namespace vcl {

class TStream;

/// How a sorted string list treats an added string it already holds.
enum TDuplicates { dupIgnore, dupAccept, dupError };

/// A list of strings, each with an associated object (not owned). The
/// storage members are abstract: calling one on a plain TStrings raises
/// EAbstractError "Abstract Error". Everything else (Add, Text, CommaText,
/// Assign, IndexOf…) is built on them.
class TStrings : public TPersistent {
    VCL_DECLARE_CLASS(TStrings)
public:
    /// An abstract list (its storage members raise).
    TStrings() = default;

    /// Number of strings.
    int Count() const { return GetCount(); }
    /// The string at `index`.
    std::string Strings(int index) const { return Get(index); }
    /// Replaces the string at `index`.
    void SetStrings(int index, const std::string& s) { Put(index, s); }
    /// The object associated with the string at `index`.
    TObject* Objects(int index) const { return GetObject(index); }
    /// Associates `obj` with the string at `index`.
    void SetObjects(int index, TObject* obj) { PutObject(index, obj); }
    /// Number of strings the list holds before it grows.
    int Capacity() const { return GetCapacity(); }
    /// Reserves room for `capacity` strings.
    void SetCapacity(int capacity) { DoSetCapacity(capacity); }

    /// Appends `s` (sorted lists put it in its place); returns its index.
    virtual int Add(const std::string& s);
    /// Appends `s` with `obj`; returns its index.
    virtual int AddObject(const std::string& s, TObject* obj);
    /// Inserts `s` at `index`.
    virtual void Insert(int index, const std::string& s);
    /// Inserts `s` with `obj` at `index`.
    virtual void InsertObject(int index, const std::string& s, TObject* obj);
    /// Removes the string at `index`.
    virtual void Delete(int index);
    /// Removes every string.
    virtual void Clear();
    /// Index of the first string equal to `s` (ASCII case ignored); -1 when none.
    virtual int IndexOf(const std::string& s) const;
    /// Index of the first string associated with `obj`; -1 when none.
    int IndexOfObject(const TObject* obj) const;
    /// Swaps two strings (with their objects).
    virtual void Exchange(int index1, int index2);
    /// Moves a string (with its object) to a new position.
    virtual void Move(int curIndex, int newIndex);
    /// Appends every string (with its object) of `strings`.
    void AddStrings(const TStrings* strings);
    /// Copies the strings and objects of another TStrings; other sources
    /// raise the assign error.
    void Assign(TPersistent* source) override;

    /// Every string followed by CR LF.
    std::string Text() const { return GetTextStr(); }
    /// Replaces the contents by the lines of `text` (ended by LF, CR LF or CR).
    void SetText(const std::string& text) { SetTextStr(text); }
    /// The strings separated by commas, quoted with '"' when they hold a
    /// space, a control character, a comma or a quote.
    std::string CommaText() const;
    /// Replaces the contents by the items of `text`: separated by commas or
    /// spaces, a quoted item ends at its closing quote ("" stands for ").
    void SetCommaText(const std::string& text);

    /// Replaces the contents by the lines of the rest of `stream` (as
    /// `SetText`); a null stream raises EArgumentException.
    void LoadFromStream(TStream* stream);
    /// Writes `Text` to `stream`; a null stream raises EArgumentException.
    void SaveToStream(TStream* stream) const;
    /// Replaces the contents by the lines of the file (EFOpenError when it
    /// cannot be opened).
    void LoadFromFile(const std::string& fileName);
    /// Writes `Text` to a new file (EFCreateError when it cannot be created).
    void SaveToFile(const std::string& fileName) const;

    /// Nested updates: change notifications wait for the last EndUpdate.
    void BeginUpdate();
    /// Closes an update bracket.
    void EndUpdate();

protected:
    /// Storage: the string at `index`.
    virtual std::string Get(int index) const;
    /// Storage: the number of strings.
    virtual int GetCount() const;
    /// Storage: the object at `index` (none by default).
    virtual TObject* GetObject(int index) const;
    /// Storage: replaces a string (by default Delete + InsertObject).
    virtual void Put(int index, const std::string& s);
    /// Storage: replaces an object (ignored by default).
    virtual void PutObject(int index, TObject* obj);
    /// Storage: the capacity (Count by default).
    virtual int GetCapacity() const { return GetCount(); }
    /// Storage: reserves room (nothing by default).
    virtual void DoSetCapacity(int) {}
    /// `Text` reading.
    virtual std::string GetTextStr() const;
    /// `Text` writing.
    virtual void SetTextStr(const std::string& text);
    /// Called when the first BeginUpdate starts (true) and the last EndUpdate ends (false).
    virtual void SetUpdateState(bool) {}
    /// Compares two strings as IndexOf does.
    virtual int CompareStrings(const std::string& a, const std::string& b) const;
    /// Depth of open update brackets.
    int UpdateCount() const noexcept { return updateCount_; }
    /// Raises EAbstractError "Abstract Error".
    [[noreturn]] static void AbstractError();

private:
    int updateCount_ = 0;
};

/// The string list that stores its lines: optionally sorted (with a rule
/// for duplicates), with change events around every modification. Index
/// errors raise EStringListError "List index out of bounds (%d)".
class TStringList : public TStrings {
    VCL_DECLARE_CLASS(TStringList)
public:
    /// An empty, unsorted list.
    TStringList() = default;
    /// Frees the list without firing its events.
    ~TStringList() override;

    /// Appends (sorted: inserts in order) `s`.
    int Add(const std::string& s) override;
    /// Duplicates in a sorted list follow `Duplicates` (dupError raises
    /// EStringListError "String list does not allow duplicates").
    int AddObject(const std::string& s, TObject* obj) override;
    /// Not allowed on a sorted list.
    void InsertObject(int index, const std::string& s, TObject* obj) override;
    /// Not allowed on a sorted list (EStringListError "Operation not allowed on sorted string
    /// list").
    void Insert(int index, const std::string& s) override;
    /// Removes the string at `index`.
    void Delete(int index) override;
    /// Removes every string (no events when already empty).
    void Clear() override;
    /// Binary search when sorted, else linear.
    int IndexOf(const std::string& s) const override;
    /// Swaps two strings (with their objects).
    void Exchange(int index1, int index2) override;
    /// Moves a string (with its object); both indexes are checked before
    /// anything changes, and a sorted list refuses, so no line is lost.
    void Move(int curIndex, int newIndex) override;
    /// Binary search of a sorted list: true when found; `index` is where
    /// `s` is or would be (the first match when duplicates are accepted).
    bool Find(const std::string& s, int& index) const;
    /// Sorts an unsorted list once (a sorted list is in order already).
    void Sort();

    /// True when the list keeps its strings in order.
    bool Sorted() const noexcept { return sorted_; }
    /// Sorting a list sorts it at once.
    void SetSorted(bool value);
    /// What a sorted list does with a duplicate.
    TDuplicates Duplicates() const noexcept { return duplicates_; }
    /// Sets `Duplicates`.
    void SetDuplicates(TDuplicates value) noexcept { duplicates_ = value; }
    /// True when comparisons respect letter case.
    bool CaseSensitive() const noexcept { return caseSensitive_; }
    /// Sets `CaseSensitive`; a sorted list is re-sorted.
    void SetCaseSensitive(bool value);

    TNotifyEvent OnChange;   ///< after each change (not inside an update)
    TNotifyEvent OnChanging; ///< before each change (not inside an update)

protected:
    /// The stored line at `index`.
    std::string Get(int index) const override;
    /// Number of stored lines.
    int GetCount() const override { return static_cast<int>(items_.size()); }
    /// The object stored with the line at `index`.
    TObject* GetObject(int index) const override;
    /// Replaces a line in place (not allowed on a sorted list).
    void Put(int index, const std::string& s) override;
    /// Replaces the object stored with a line.
    void PutObject(int index, TObject* obj) override;
    /// Lines the storage holds before it grows.
    int GetCapacity() const override { return capacity_; }
    /// Reserves room; below Count raises EStringListError.
    void DoSetCapacity(int capacity) override;
    /// Fires OnChanging when the first update opens, OnChange when the last closes.
    void SetUpdateState(bool updating) override;
    /// Case-sensitive or not, as `CaseSensitive` says.
    int CompareStrings(const std::string& a, const std::string& b) const override;
    /// Fires OnChange outside update brackets.
    virtual void Changed();
    /// Fires OnChanging outside update brackets.
    virtual void Changing();

private:
    struct Item {
        std::string Text;
        TObject* Object;
    };
    void CheckIndex(int index) const;
    void DoSort();
    void InsertItem(int index, const std::string& s, TObject* obj);
    std::vector<Item> items_;
    int capacity_ = 0;
    bool sorted_ = false;
    bool caseSensitive_ = false;
    TDuplicates duplicates_ = dupIgnore;
};

} // namespace vcl
