/*
 * Holds lines of text, each with an optional object, and converts them to and from plain text and
 * comma-separated text. The abstract base builds its algorithms on a few virtual primitives such
 * as Get, GetCount, Insert and Delete; the concrete list keeps text and object together in items_
 * and overrides much of the rest with direct versions. A change to the stored lines runs in a
 * fixed order: check, Changing, edit, Changed, so a refused call fires no event. Update brackets
 * share one nesting count that silences the events of the steps inside. Sorted mode relies on
 * items_ staying in CompareStrings order, because Find searches by halving. Tables near the top
 * publish the members to scripts.
 */
#include "vcl/StringList.h"

#include "vcl/Lists.h"
#include "vcl/ObjectGuard.h"
#include "vcl/Streams.h"

#include <algorithm>
#include <exception>

namespace vcl {

namespace {
// Members a script needs that the string lists spell differently.
int IndexOfName(const TStrings* s, const std::string& name) {
    for (int i = 0, n = s->Count(); i < n; ++i) {
        const std::string line = s->Strings(i);
        // Only the first '=' splits a line, so "a=b=c" has the name "a" and the value "b=c". A
        // line without '=' has no name and is passed over, even when its whole text equals the
        // name.
        const std::size_t eq = line.find('=');
        if (eq != std::string::npos && SameText(std::string_view(line).substr(0, eq), name))
            return i;
    }
    return -1;
}
std::string Values(const TStrings* s, const std::string& name) {
    const int i = IndexOfName(s, name);
    // A missing name and a name with an empty value both give an empty string; IndexOfName tells
    // them apart.
    if (i < 0) return "";
    const std::string line = s->Strings(i);
    return line.substr(line.find('=') + 1);
}
// AddPair appends "name=value" (with an object in its second form) and
// returns the list, so calls can be chained.
TStrings* AddPair(TStrings* s, const std::string& name, const std::string& value) {
    s->Add(name + "=" + value);
    return s;
}
TStrings* AddPairObject(TStrings* s, const std::string& name, const std::string& value,
                        TObject* obj) {
    s->AddObject(name + "=" + value, obj);
    return s;
}
// An empty value removes the line, as the framework does.
void SetValues(TStrings* s, const std::string& name, const std::string& value) {
    const int i = IndexOfName(s, name);
    if (value.empty()) {
        // Clearing a name that is not in the list does nothing.
        if (i >= 0) s->Delete(i);
    } else if (i >= 0) {
        s->SetStrings(i, name + "=" + value);
    } else {
        s->Add(name + "=" + value);
    }
}
// Hands the out-parameter of TStringList::Find back beside the result, as a pair of values. When
// the first is false, the second is the place where the value would be inserted.
std::tuple<bool, int> Find(const TStringList* s, const std::string& value) {
    int index = 0;
    const bool found = s->Find(value, index);
    return {found, index};
}

constexpr TPropInfo kStringsProps[] = {
    Prop<&TStrings::Capacity, &TStrings::SetCapacity>("Capacity", tkInteger, "Integer").AsPublic(),
    Prop<&TStrings::CommaText, &TStrings::SetCommaText>("CommaText", tkLString, "string")
        .AsPublic(),
    Prop<&TStrings::Count>("Count", tkInteger, "Integer").AsPublic(),
    Prop<&TStrings::Text, &TStrings::SetText>("Text", tkLString, "string").AsPublic(),
    NotHandled("StringsAdapter", "IStringsAdapter", false),
};
// AddPair is entered twice, once for the form with two strings and once for the form that also
// takes an object.
constexpr TMethodInfo kStringsMethods[] = {
    Method<&TStrings::Add>("Add"),
    Method<&TStrings::AddObject>("AddObject"),
    Method<&AddPair>("AddPair"),
    Method<&AddPairObject>("AddPair"),
    Method<&TStrings::Insert>("Insert"),
    Method<&TStrings::InsertObject>("InsertObject"),
    Method<&TStrings::Objects>("Objects"),
    Method<&TStrings::SetObjects>("SetObjects"),
    Method<&TStrings::Delete>("Delete"),
    Method<&TStrings::Clear>("Clear"),
    Method<&TStrings::IndexOf>("IndexOf"),
    Method<&TStrings::Exchange>("Exchange"),
    Method<&TStrings::Move>("Move"),
    Method<&TStrings::BeginUpdate>("BeginUpdate"),
    Method<&TStrings::EndUpdate>("EndUpdate"),
    Method<&TStrings::Strings>("Strings"),
    Method<&TStrings::SetStrings>("SetStrings"),
    Method<&TStrings::AddStrings>("AddStrings"),
    Method<&TStrings::LoadFromFile>("LoadFromFile"),
    Method<&TStrings::SaveToFile>("SaveToFile"),
    Method<&TStrings::LoadFromStream>("LoadFromStream"),
    Method<&TStrings::SaveToStream>("SaveToStream"),
    Method<&IndexOfName>("IndexOfName"),
    Method<&Values>("Values"),
    Method<&SetValues>("SetValues"),
};
constexpr const char* kDuplicatesNames[] = {"dupIgnore", "dupAccept", "dupError"};
constexpr TPropInfo kStringListProps[] = {
    Prop<&TStringList::Duplicates, &TStringList::SetDuplicates>("Duplicates", tkEnumeration,
                                                                "TDuplicates")
        .WithNames(kDuplicatesNames)
        .AsPublic(),
    Prop<&TStringList::Sorted, &TStringList::SetSorted>("Sorted", tkEnumeration, "Boolean")
        .AsPublic(),
    Field<&TStringList::OnChange>("OnChange", tkMethod, "TNotifyEvent").AsPublic(),
    Field<&TStringList::OnChanging>("OnChanging", tkMethod, "TNotifyEvent").AsPublic(),
};
constexpr TMethodInfo kStringListMethods[] = {
    Method<&TStringList::Sort>("Sort"),
    Method<&Find>("Find"),
};
} // namespace

VCL_DEFINE_CLASS_METHODS(TStrings, TPersistent, "Classes", kStringsProps, true, nullptr,
                         kStringsMethods)
VCL_DEFINE_CLASS_METHODS(TStringList, TStrings, "Classes", kStringListProps, true, nullptr,
                         kStringListMethods)

// --- TStrings ----------------------------------------------------------------

void TStrings::AbstractError() {
    throw EAbstractError("Abstract Error");
}

// AbstractError throws, so the primitives that must give a result need no return statement after
// it.
std::string TStrings::Get(int) const {
    AbstractError();
}
int TStrings::GetCount() const {
    AbstractError();
}
// Objects are optional for a descendant: by default each line reports null and PutObject drops
// what it is given, so AddObject and Exchange still work on a list that stores text alone.
TObject* TStrings::GetObject(int) const {
    return nullptr;
}
void TStrings::PutObject(int, TObject*) {}
void TStrings::Insert(int, const std::string&) {
    AbstractError();
}
void TStrings::Delete(int) {
    AbstractError();
}
void TStrings::Clear() {
    AbstractError();
}

// Replaces by deleting and inserting again. The object is fetched first because Delete takes it
// away with the line.
void TStrings::Put(int index, const std::string& s) {
    TObject* obj = GetObject(index);
    Delete(index);
    InsertObject(index, s, obj);
}

int TStrings::Add(const std::string& s) {
    int index = GetCount();
    Insert(index, s);
    return index;
}

// The object goes to the index Add reports, not to the old count, since a descendant may place the
// new line elsewhere.
int TStrings::AddObject(const std::string& s, TObject* obj) {
    int index = Add(s);
    PutObject(index, obj);
    return index;
}

void TStrings::InsertObject(int index, const std::string& s, TObject* obj) {
    Insert(index, s);
    PutObject(index, obj);
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
    return CompareText(a, b);
}

int TStrings::IndexOf(const std::string& s) const {
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (CompareStrings(Get(i), s) == 0) return i;
    return -1;
}

// Compares addresses. A null argument finds the first line that has no object.
int TStrings::IndexOfObject(const TObject* obj) const {
    for (int i = 0, n = GetCount(); i < n; ++i)
        if (GetObject(i) == obj) return i;
    return -1;
}

// SetUpdateState runs while the count is still 0, because TStringList::Changing stays silent at
// any other count. If it throws, the count is untouched and the list is not left stuck in an
// update.
void TStrings::BeginUpdate() {
    if (updateCount_ == 0) SetUpdateState(true);
    ++updateCount_;
}

void TStrings::EndUpdate() {
    // A call without a matching BeginUpdate is ignored, so the count cannot go below 0.
    if (updateCount_ == 0) return;
    // The count drops before the call, so Changed sees 0 and fires. Of nested brackets only the
    // outermost gets here: with a count of 2, the first call leaves 1 and reports nothing.
    if (--updateCount_ == 0) SetUpdateState(false);
}

namespace {
// Brackets a multi-step change in one update, also when a step throws.
// Closing the bracket fires OnChange; a handler that raises reaches the
// caller, unless a step's exception is already on its way out, which then
// wins (two at once would end the process).
// A step whose handler freed the strings leaves nothing to close.
struct UpdateScope {
    TStrings& s;
    TObjectGuard alive{&s};
    // Counts the exceptions already in flight when the scope opens. The scope may itself be used
    // during unwinding, so only a number different from this one at the end means that one of its
    // own steps threw.
    int pending = std::uncaught_exceptions();
    // If BeginUpdate throws, the scope was never constructed and its destructor does not run,
    // which matches the count that BeginUpdate left unchanged.
    explicit UpdateScope(TStrings& strings) : s(strings) { s.BeginUpdate(); }
    // Destructors are noexcept by default; without noexcept(false) an exception from an OnChange
    // handler would end the process here.
    ~UpdateScope() noexcept(false) {
        if (!alive.Alive()) return;
        if (std::uncaught_exceptions() == pending) {
            s.EndUpdate();
            return;
        }
        try {
            s.EndUpdate();
        } catch (...) {
        }
    }
};
} // namespace

void TStrings::Exchange(int index1, int index2) {
    UpdateScope update(*this);
    // Text and object of the first line are saved because the next steps overwrite them. Put
    // carries a line's old object along, so each Put is followed by a PutObject that sets the
    // right one.
    std::string s1 = Get(index1);
    TObject* o1 = GetObject(index1);
    Put(index1, Get(index2));
    PutObject(index1, GetObject(index2));
    Put(index2, s1);
    PutObject(index2, o1);
}

// newIndex is the position after the removal: with lines a, b, c, Move(0, 2) deletes a, leaving b,
// c, and inserts it at 2, giving b, c, a.
void TStrings::Move(int curIndex, int newIndex) {
    if (curIndex == newIndex) return;
    UpdateScope update(*this);
    std::string s = Get(curIndex);
    TObject* obj = GetObject(curIndex);
    Delete(curIndex);
    InsertObject(newIndex, s, obj);
}

void TStrings::AddStrings(const TStrings* strings) {
    if (!strings) return;
    UpdateScope update(*this);
    // The count is read once, before anything is added, so a list added to itself stops after its
    // original number of lines instead of chasing its own growth.
    for (int i = 0, n = strings->GetCount(); i < n; ++i)
        AddObject(strings->Get(i), strings->GetObject(i));
}

void TStrings::Assign(TPersistent* source) {
    if (auto* strings = dynamic_cast<TStrings*>(source)) {
        // Assigning a list to itself must stop here, since Clear would empty the source before it
        // is copied.
        if (strings == this) return;
        UpdateScope update(*this);
        Clear();
        AddStrings(strings);
        return;
    }
    TPersistent::Assign(source);
}

// Each line is followed by CR LF, the last one included. SetTextStr adds no extra line for that
// final break, so lines without breaks in them keep their number on a round trip.
std::string TStrings::GetTextStr() const {
    std::string text;
    for (int i = 0, n = GetCount(); i < n; ++i) {
        text += Get(i);
        text += "\r\n";
    }
    return text;
}

void TStrings::SetTextStr(const std::string& text) {
    UpdateScope update(*this);
    Clear();
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        std::size_t start = p;
        while (p < n && text[p] != '\n' && text[p] != '\r')
            ++p;
        Add(text.substr(start, p - start));
        // CR, LF and CR LF each end one line, because a CR takes a directly following LF with it.
        // "a\r\n\nb" gives a, an empty line and b, while "a\n\rb" gives the same three because
        // there the LF comes first.
        if (p < n && text[p] == '\r') ++p;
        if (p < n && text[p] == '\n') ++p;
    }
}

namespace {
constexpr char kQuote = '"';
constexpr char kDelimiter = ',';

bool IsBlank(char c) {
    // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as blanks where char is
    // signed. Control characters and the space do count.
    return static_cast<unsigned char>(c) <= ' ';
}

// Wraps the text in quotes and doubles the quotes inside: a"b becomes "a""b".
std::string Quoted(const std::string& s) {
    std::string r(1, kQuote);
    for (char c : s) {
        r += c;
        if (c == kQuote) r += kQuote;
    }
    r += kQuote;
    return r;
}
} // namespace

std::string TStrings::CommaText() const {
    const int n = GetCount();
    // One empty line is written as a pair of quotes, since an empty result already stands for a
    // list with no lines. Two empty lines need no such case: they give a single comma.
    if (n == 1 && Get(0).empty()) return std::string(2, kQuote);
    std::string result;
    for (int i = 0; i < n; ++i) {
        std::string s = Get(i);
        bool quote = std::any_of(s.begin(), s.end(), [](char c) {
            return IsBlank(c) || c == kQuote || c == kDelimiter;
        });
        if (i > 0) result += kDelimiter;
        result += quote ? Quoted(s) : s;
    }
    return result;
}

// Items end at a comma or a blank, so "a b,c" gives a, b and c; blanks around a comma are skipped.
// Text that CommaText wrote reads back as the same lines on an unsorted list.
void TStrings::SetCommaText(const std::string& text) {
    UpdateScope update(*this);
    Clear();
    std::size_t p = 0;
    const std::size_t n = text.size();
    auto skipBlanks = [&] {
        while (p < n && IsBlank(text[p]))
            ++p;
    };
    skipBlanks();
    while (p < n) {
        std::string s;
        if (text[p] == kQuote) {
            // A quoted item: "" inside stands for one quote; it ends at the
            // closing quote (or at the end of the text).
            ++p;
            while (p < n) {
                if (text[p] == kQuote) {
                    if (p + 1 < n && text[p + 1] == kQuote) {
                        s += kQuote;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                s += text[p++];
            }
        } else {
            std::size_t start = p;
            while (p < n && !IsBlank(text[p]) && text[p] != kDelimiter)
                ++p;
            s = text.substr(start, p - start);
        }
        Add(s);
        skipBlanks();
        if (p < n && text[p] == kDelimiter) {
            // A comma as the very last character has an empty item after it, which the loop would
            // not reach. So "a," gives a and an empty line, and "," gives two empty lines.
            if (p + 1 == n) Add("");
            ++p;
            skipBlanks();
        }
    }
}

// --- TStringList -------------------------------------------------------------

namespace {
[[noreturn]] void StringListError(const char* format, int value) {
    throw EStringListError(Format(format, {value}));
}
[[noreturn]] void SortedListError() {
    throw EStringListError("Operation not allowed on sorted string list");
}
} // namespace

TStringList::~TStringList() {
    OnChange.Clear();
    OnChanging.Clear();
}

// Accepts 0 to Count - 1. Inserting also allows Count itself and so has its own check in
// InsertObject.
void TStringList::CheckIndex(int index) const {
    if (index < 0 || index >= GetCount()) StringListError("List index out of bounds (%d)", index);
}

// A handler may free the list it is told about (or the control that holds
// it). After a change that is the end of it: OnChange is the last thing a
// change does. Before one, the change must not go on with freed memory: it
// ends with EStringListError, which unwinds every caller on the list's side
// before it reaches the script.
void TStringList::Changed() {
    if (UpdateCount() == 0) OnChange(this);
}

void TStringList::Changing() {
    // Inside a bracket the handler was already told by the outermost BeginUpdate, so single steps
    // stay silent.
    if (UpdateCount() != 0) return;
    TObjectGuard alive(this);
    OnChanging(this);
    if (!alive.Alive())
        throw EStringListError("The string list was freed by its own event handler");
}

// Links the brackets of TStrings to the events. Both calls come while the update count is 0, so
// the tests in Changing and Changed let them through, even if the bracket ends up changing
// nothing.
void TStringList::SetUpdateState(bool updating) {
    if (updating)
        Changing();
    else
        Changed();
}

// The one ordering that Find, IndexOf and DoSort share. They must agree, or a sorted list would be
// searched in a different order from the one it was sorted in.
int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
    if (caseSensitive_) return a.compare(b);
    return CompareText(a, b);
}

std::string TStringList::Get(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].Text;
}

TObject* TStringList::GetObject(int index) const {
    CheckIndex(index);
    return items_[static_cast<std::size_t>(index)].Object;
}

void TStringList::Put(int index, const std::string& s) {
    // New text could belong elsewhere in the order, so a sorted list refuses it; delete the line
    // and add the new one instead. PutObject has no such test, because objects play no part in the
    // order.
    if (sorted_) SortedListError();
    CheckIndex(index);
    Changing();
    items_[static_cast<std::size_t>(index)].Text = s;
    Changed();
}

void TStringList::PutObject(int index, TObject* obj) {
    CheckIndex(index);
    Changing();
    items_[static_cast<std::size_t>(index)].Object = obj;
    Changed();
}

void TStringList::DoSetCapacity(int capacity) {
    // Below Count the list would lose lines, above the limit the host would
    // reserve gigabytes: refuse.
    if (capacity < GetCount() || capacity > MaxListSize)
        StringListError("List capacity out of bounds (%d)", capacity);
    items_.reserve(static_cast<std::size_t>(capacity));
    // The capacity is kept apart from the vector's own, which may be larger: reserve never
    // shrinks, so going from 16 to 8 with 3 lines changes this number but frees no memory.
    capacity_ = capacity;
}

// The common end of adding and inserting. It checks neither the index nor the sort order;
// AddObject and InsertObject do that before they call it.
void TStringList::InsertItem(int index, const std::string& s, TObject* obj) {
    Changing();
    if (GetCount() == capacity_) DoSetCapacity(GrownCapacity(capacity_));
    items_.insert(items_.begin() + index, Item{s, obj});
    Changed();
}

int TStringList::Add(const std::string& s) {
    return AddObject(s, nullptr);
}

int TStringList::AddObject(const std::string& s, TObject* obj) {
    int index = GetCount();
    // On a sorted list Find replaces the index with the place that keeps the order: adding b to a,
    // c gives 1. The duplicates setting is looked at only here, so an unsorted list takes repeated
    // lines whatever it says.
    if (sorted_ && Find(s, index)) {
        // The line already there keeps its own object; the one passed in is not stored.
        if (duplicates_ == dupIgnore) return index;
        if (duplicates_ == dupError)
            throw EStringListError("String list does not allow duplicates");
    }
    InsertItem(index, s, obj);
    return index;
}

void TStringList::Insert(int index, const std::string& s) {
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const std::string& s, TObject* obj) {
    if (sorted_) SortedListError();
    // An index equal to Count is valid and appends.
    if (index < 0 || index > GetCount()) StringListError("List index out of bounds (%d)", index);
    InsertItem(index, s, obj);
}

void TStringList::Delete(int index) {
    CheckIndex(index);
    Changing();
    items_.erase(items_.begin() + index);
    Changed();
}

void TStringList::Clear() {
    // Clearing an empty list fires no events and keeps any reserved capacity.
    if (items_.empty()) return;
    Changing();
    items_.clear();
    items_.shrink_to_fit();
    capacity_ = 0;
    Changed();
}

void TStringList::Exchange(int index1, int index2) {
    CheckIndex(index1);
    CheckIndex(index2);
    Changing();
    // Swaps text and object together, so a single pair of events covers the exchange.
    std::swap(items_[static_cast<std::size_t>(index1)], items_[static_cast<std::size_t>(index2)]);
    Changed();
}

void TStringList::Move(int curIndex, int newIndex) {
    // The generic Move deletes before it inserts: a bad target index (or a
    // sorted list refusing the insert) would otherwise drop the line.
    if (curIndex == newIndex) return;
    if (sorted_) SortedListError();
    CheckIndex(curIndex);
    // The target must be below Count, not equal to it: once the line is taken out, a list of 3 has
    // 2 left and the last place to insert is 2.
    CheckIndex(newIndex);
    TStrings::Move(curIndex, newIndex);
}

// Binary search, which holds only while the lines are in CompareStrings order. On a miss, index is
// the insertion point: for d in a, c, e it passes c, stops before e and gives 2. An empty list
// gives false and 0.
bool TStringList::Find(const std::string& s, int& index) const {
    bool found = false;
    int lo = 0, hi = GetCount() - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        int c = CompareStrings(items_[static_cast<std::size_t>(mid)].Text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                // Without accepted duplicates one match is enough: lo becomes mid while hi is mid
                // - 1, which ends the loop. With dupAccept the search goes on to the left for the
                // first equal line: for b in a, b, b it hits 1, then rules out 0 and returns 1. A
                // new equal line therefore goes in before the old ones.
                if (duplicates_ != dupAccept) lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TStringList::IndexOf(const std::string& s) const {
    if (sorted_) {
        // Needs no starting value, since Find sets it on a miss as well.
        int index;
        return Find(s, index) ? index : -1;
    }
    // Over the stored lines: the generic search copies each one through Get.
    auto it = std::find_if(items_.begin(), items_.end(),
                           [&](const Item& item) { return CompareStrings(item.Text, s) == 0; });
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

// Sorts whatever the sorted flag says, because SetCaseSensitive needs it on a list that is already
// sorted.
void TStringList::DoSort() {
    if (GetCount() < 2) return;
    Changing();
    // The stable sort keeps lines that compare equal, such as "B" and "b" without case
    // sensitivity, in their earlier order, and each object moves with its line.
    std::stable_sort(items_.begin(), items_.end(), [this](const Item& a, const Item& b) {
        return CompareStrings(a.Text, b.Text) < 0;
    });
    Changed();
}

void TStringList::Sort() {
    if (!sorted_) DoSort();
}

void TStringList::SetSorted(bool value) {
    if (value == sorted_) return;
    // The sort comes before the flag: if a handler raises in OnChanging, the list stays marked
    // unsorted and Find is not used on lines out of order. Equal lines already present are kept,
    // and switching the flag off leaves the order as it is.
    if (value) DoSort();
    sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
    if (value == caseSensitive_) return;
    // Set before the sort, since CompareStrings reads it. On an unsorted list no line moves and no
    // event fires.
    caseSensitive_ = value;
    // A sorted list must follow the new order, or Find would miss lines.
    if (sorted_) DoSort();
}

} // namespace vcl
