// Lists, bits, string lists and collections.

#include "tests/vcl/ErrorText.h"
#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace vcl {
namespace {

// Reads through the base class, so it serves any string list that implements Count and Strings.
std::vector<std::string> Lines(const TStrings& s) {
    std::vector<std::string> out;
    for (int i = 0; i < s.Count(); ++i)
        out.push_back(s.Strings(i));
    return out;
}

using test::ErrorText;

TEST(StringList, TextEndsEveryLineAndSplitsOnAnyBreak) {
    TStringList s;
    // The text mixes all three kinds of break, and its last line has none. Reading Text back
    // writes CR LF after each line, the last included, so the text itself does not round-trip
    // although the lines do.
    s.SetText("a\r\nb\nc\rd");
    EXPECT_EQ(Lines(s), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(s.Text(), "a\r\nb\r\nc\r\nd\r\n");
    struct Case {
        const char* text;
        std::vector<std::string> lines;
    };
    // CR LF counts as one break, so "x\r\r\ny" has two: a lone CR, then CR LF with an empty line
    // between them. A single break gives one empty line, while an empty text gives none.
    for (const Case& c : std::vector<Case>{{"", {}},
                                           {"x\r\n", {"x"}},
                                           {"\r\n", {""}},
                                           {"x\n\ny", {"x", "", "y"}},
                                           {"x\r\r\ny", {"x", "", "y"}}}) {
        s.SetText(c.text);
        EXPECT_EQ(Lines(s), c.lines) << c.text;
    }
}

TEST(StringList, CommaTextQuotingBothWays) {
    TStringList s;
    s.SetText("plain\nwith space\nq\"uote\n\nco,mma");
    // Items with a space, a comma or a quote are put in quotes, and a quote inside is doubled. The
    // empty item needs no quotes here, because the commas around it already show it.
    EXPECT_EQ(s.CommaText(), "plain,\"with space\",\"q\"\"uote\",,\"co,mma\"");
    TStringList back;
    back.SetCommaText(s.CommaText());
    EXPECT_EQ(Lines(back), Lines(s));
    struct Case {
        const char* text;
        std::vector<std::string> items;
    };
    // Outside quotes a space separates items just as a comma does, and spaces around a comma add
    // nothing. A trailing comma adds an empty item, a closing quote ends its item even when text
    // follows directly, and an open quote runs to the end.
    for (const Case& c : std::vector<Case>{{"a b,c", {"a", "b", "c"}},
                                           {"  a , b  ", {"a", "b"}},
                                           {"a,", {"a", ""}},
                                           {"\"x\"y", {"x", "y"}},
                                           {"\"open", {"open"}},
                                           {"\"\"", {""}},
                                           {"", {}}}) {
        back.SetCommaText(c.text);
        EXPECT_EQ(Lines(back), c.items) << c.text;
    }
    back.Clear();
    back.Add("");
    // A lone empty item is written as two quotes, since an empty text would read back as a list
    // without items.
    EXPECT_EQ(back.CommaText(), "\"\"");
}

TEST(StringList, SortedListsAndDuplicates) {
    TStringList s;
    s.SetCommaText("pear,Apple,fig");
    s.SetSorted(true);
    EXPECT_EQ(Lines(s), (std::vector<std::string>{"Apple", "fig", "pear"}));
    EXPECT_EQ(s.Add("banana"), 1);
    int index = -1;
    EXPECT_TRUE(s.Find("FIG", index));
    EXPECT_EQ(index, 2);
    // A failed Find still sets the index, to the place where the text would go: after Apple,
    // banana and fig, so 3.
    EXPECT_FALSE(s.Find("kiwi", index));
    EXPECT_EQ(index, 3);
    EXPECT_EQ(s.IndexOf("PEAR"), 3);
    // dupIgnore: the existing index, nothing added.
    EXPECT_EQ(s.Add("apple"), 0);
    EXPECT_EQ(s.Count(), 4);
    s.SetDuplicates(dupAccept);
    s.Add("apple");
    EXPECT_EQ(s.Count(), 5);
    EXPECT_TRUE(s.Find("APPLE", index));
    // With two equal entries Find gives the first of them, not just one that matches.
    EXPECT_EQ(index, 0);
    // The list already holds two equal entries. The setting refuses further additions and does not
    // object to what is there.
    s.SetDuplicates(dupError);
    EXPECT_EQ(ErrorText<EStringListError>([&] { s.Add("Fig"); }),
              "String list does not allow duplicates");
    EXPECT_EQ(ErrorText<EStringListError>([&] { s.Insert(0, "z"); }),
              "Operation not allowed on sorted string list");
    // Switching to case-sensitive order re-sorts, so lookups stay right.
    TStringList c;
    c.SetCommaText("b,B,a,A");
    c.SetSorted(true);
    c.SetCaseSensitive(true);
    // In case-sensitive order the capitals come before the small letters. The earlier order
    // ignored case, and a binary search over it with the new comparison could miss entries.
    EXPECT_EQ(Lines(c), (std::vector<std::string>{"A", "B", "a", "b"}));
    EXPECT_EQ(c.IndexOf("a"), 2);
}

struct ChangeLog {
    std::vector<std::string> events;
    void Changing(TObject*) { events.push_back("changing"); }
    void Change(TObject*) { events.push_back("change"); }
};

TEST(StringList, ChangeEventsAndUpdateBrackets) {
    // The log is declared before the list, so it outlives the handlers bound to it, which matters
    // when freeing the list is tested at the end.
    ChangeLog log;
    auto s = std::make_unique<TStringList>();
    s->OnChanging.Bind(&log, &ChangeLog::Changing);
    s->OnChange.Bind(&log, &ChangeLog::Change);
    s->Add("a");
    s->SetStrings(0, "b");
    s->Delete(0);
    EXPECT_EQ(log.events.size(), 6u);
    EXPECT_EQ(log.events[0], "changing");
    EXPECT_EQ(log.events[1], "change");
    log.events.clear();
    s->BeginUpdate();
    s->BeginUpdate();
    s->Add("x");
    s->Add("y");
    s->EndUpdate();
    // Only the outermost bracket counts: the first BeginUpdate reports "changing", the two
    // additions are silent, and the inner EndUpdate still holds back the "change".
    EXPECT_EQ(log.events, std::vector<std::string>{"changing"});
    s->EndUpdate();
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing", "change"}));
    log.events.clear();
    s->SetText("1\n2\n3"); // one bracket around the whole replacement
    EXPECT_EQ(log.events, (std::vector<std::string>{"changing", "change"}));
    log.events.clear();
    s.reset(); // freeing fires nothing
    EXPECT_TRUE(log.events.empty());
}

struct RaisingChange {
    void Change(TObject*) { throw EListError("handler failed"); }
};

TEST(StringList, ChangeHandlerThatRaisesReachesTheCaller) {
    // Multi-step changes fire OnChange when their update bracket closes; the
    // handler's exception must reach the caller, not end the process.
    RaisingChange raising;
    TStringList s, source;
    source.Add("a");
    s.OnChange.Bind(&raising, &RaisingChange::Change);
    EXPECT_THROW(s.Assign(&source), EListError);
    EXPECT_THROW(s.SetText("x\ny"), EListError);
    EXPECT_THROW(s.SetCommaText("p,q"), EListError);
    // The new lines are in place before the handler raises, so the exception does not undo the
    // change and the list holds p and q.
    EXPECT_EQ(s.Count(), 2);
    s.OnChange.Clear();
    s.Add("r"); // the brackets closed: changes are reported again
    EXPECT_EQ(s.Count(), 3);
}

TEST(StringList, AssignObjectsCapacityAndIndexErrors) {
    TStringList a, b;
    // The marker is a stack object that the lists merely point to. Assign copies the pointer along
    // with the text, and Move carries it to the new position.
    TStringList marker;
    a.AddObject("one", &marker);
    a.Add("two");
    b.Add("old");
    b.Assign(&a);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(b.Objects(0), &marker);
    EXPECT_EQ(b.IndexOfObject(&marker), 0);
    TComponent notStrings(nullptr);
    EXPECT_EQ(ErrorText<EConvertError>([&] { b.Assign(&notStrings); }),
              "Cannot assign a TComponent to a TStringList");
    b.SetCapacity(10);
    EXPECT_EQ(b.Capacity(), 10);
    // Capacity may not fall below the two entries in use.
    EXPECT_EQ(ErrorText<EStringListError>([&] { b.SetCapacity(1); }),
              "List capacity out of bounds (1)");
    EXPECT_EQ(ErrorText<EStringListError>([&] { b.Strings(2); }), "List index out of bounds (2)");
    EXPECT_EQ(ErrorText<EStringListError>([&] { b.Delete(-1); }), "List index out of bounds (-1)");
    // Insert accepts an index up to Count, which appends, so with two entries 3 is the first one
    // refused.
    EXPECT_EQ(ErrorText<EStringListError>([&] { b.Insert(3, "x"); }),
              "List index out of bounds (3)");
    b.Move(0, 1);
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"two", "one"}));
    EXPECT_EQ(b.Objects(1), &marker);
    // A refused move loses nothing.
    EXPECT_EQ(ErrorText<EStringListError>([&] { b.Move(0, 5); }), "List index out of bounds (5)");
    b.SetSorted(true);
    EXPECT_EQ(ErrorText<EStringListError>([&] { b.Move(0, 1); }),
              "Operation not allowed on sorted string list");
    EXPECT_EQ(Lines(b), (std::vector<std::string>{"one", "two"}));
}

TEST(Strings, AbstractMembersRaise) {
    TStrings s;
    EXPECT_EQ(ErrorText<EAbstractError>([&] { s.Count(); }), "Abstract Error");
    EXPECT_EQ(ErrorText<EAbstractError>([&] { s.Add("x"); }), "Abstract Error");
    EXPECT_EQ(ErrorText<EAbstractError>([&] { s.Text(); }), "Abstract Error");
}

TEST(List, ItemsCountCapacityAndErrors) {
    TList l;
    int a = 0, b = 0;
    EXPECT_EQ(l.Add(&a), 0);
    l.Add(nullptr);
    // The order is now b, a, null. Room is reserved for four, one more than needed, and Pack then
    // removes the null entry and closes the gap.
    l.Insert(0, &b);
    EXPECT_EQ(l.Count(), 3);
    EXPECT_EQ(l.Capacity(), 4);
    EXPECT_EQ(l.IndexOf(&a), 1);
    l.Pack();
    EXPECT_EQ(l.Count(), 2);
    // Remove returns the index the item had before it was taken out.
    EXPECT_EQ(l.Remove(&b), 0);
    EXPECT_EQ(l.First(), &a);
    EXPECT_EQ(ErrorText<EListError>([&] { l.Items(1); }), "List index out of bounds (1)");
    EXPECT_EQ(ErrorText<EListError>([&] { l.Delete(-1); }), "List index out of bounds (-1)");
    EXPECT_EQ(ErrorText<EListError>([&] { l.SetCapacity(0); }), "List capacity out of bounds (0)");
    EXPECT_EQ(ErrorText<EListError>([&] { l.SetCount(-2); }), "List count out of bounds (-2)");
    l.SetCount(3);
    EXPECT_EQ(l.Items(2), nullptr);
    // Last reads the item at Count - 1, so an empty list reports index -1.
    EXPECT_EQ(ErrorText<EListError>([&] { TList().Last(); }), "List index out of bounds (-1)");
}

TEST(ThreadList, LockedAddsFromManyThreads) {
    TThreadList tl;
    // The vector has its full size before the threads start, so the addresses they add stay valid.
    // Thread t adds elements t * 100 to t * 100 + 99, so no two threads add the same pointer and a
    // lost addition would show in the total of 800.
    std::vector<int> values(800);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 100; ++i)
                tl.Add(&values[static_cast<std::size_t>(t * 100 + i)]);
        });
    for (auto& th : threads)
        th.join();
    // A pointer that is already in the list is ignored, so the count stays at 800.
    tl.Add(&values[0]); // already there
    TList* list = tl.LockList();
    EXPECT_EQ(list->Count(), 800);
    tl.UnlockList();
}

TEST(Bits, GrowOnWriteAndRangeErrors) {
    TBits bits;
    bits.SetBits(0, true);
    bits.SetBits(1, true);
    // Writing bit 9 grows the size to 10 and leaves the bits between unset, so bit 2 is the first
    // open one. Reading past the end does not grow it.
    bits.SetBits(9, true);
    EXPECT_EQ(bits.Size(), 10);
    EXPECT_FALSE(bits.Bits(5));
    EXPECT_EQ(bits.OpenBit(), 2);
    EXPECT_EQ(ErrorText<EBitsError>([&] { bits.Bits(10); }), "Bits index out of range");
    EXPECT_EQ(ErrorText<EBitsError>([&] { bits.SetBits(-1, true); }), "Bits index out of range");
}

// A collection whose items record what the Update hook saw.
class TNote : public TCollectionItem {
    VCL_DECLARE_CLASS(TNote)
public:
    using TCollectionItem::TCollectionItem;
    std::string text;
    // Copies the text from another note and hands any other source to the base class. Copying a
    // collection needs this, or the new items would have no text.
    void Assign(TPersistent* source) override {
        if (auto* n = dynamic_cast<TNote*>(source)) {
            text = n->text;
            return;
        }
        TCollectionItem::Assign(source);
    }
};
VCL_DEFINE_CLASS(TNote, TCollectionItem, "Notes", {}, true, nullptr)

class TNotes : public TCollection {
public:
    // The class describes the item type and the creator function builds the objects, so Add and
    // Insert can make notes without the base collection knowing the type.
    TNotes() : TCollection(TNote::StaticClass(), CollectionItemCreator<TNote>) {}
    int updates = 0;

protected:
    void Update(TCollectionItem*) override { ++updates; }
};

TEST(Collection, ItemsAreOwnedIndexedAndReported) {
    TNotes notes;
    auto* first = notes.Add();
    auto* second = static_cast<TNote*>(notes.Add());
    second->text = "second";
    EXPECT_EQ(notes.updates, 2);
    EXPECT_EQ(first->ClassName(), "TNote");
    EXPECT_EQ(second->Index(), 1);
    EXPECT_EQ(second->ID(), 1);
    auto* inserted = notes.Insert(0);
    EXPECT_EQ(inserted->Index(), 0);
    EXPECT_EQ(notes.Items(2), second);
    // The ID stays with the item while its index moves: after the insertion at the front, second
    // has index 2 but still ID 1.
    EXPECT_EQ(notes.FindItemID(1), second);
    notes.Delete(1); // frees the first item added
    EXPECT_EQ(notes.Count(), 2);
    // The item takes itself out of its collection when destroyed, so the collection keeps no
    // pointer to it and will not free it again.
    delete inserted; // an item freed on its own leaves the collection
    EXPECT_EQ(notes.Count(), 1);
    EXPECT_EQ(notes.Items(0), second);
    EXPECT_EQ(ErrorText<EListError>([&] { notes.Items(1); }), "List index out of bounds (1)");
    int before = notes.updates;
    notes.BeginUpdate();
    notes.Add();
    notes.Add();
    notes.EndUpdate();
    // Two additions inside the bracket call the Update hook once, when it closes.
    EXPECT_EQ(notes.updates, before + 1);
    TNotes copy;
    copy.Assign(&notes);
    // One item was left and two were added, which makes three. The copy's first item has the text
    // of second, copied by TNote's own Assign.
    EXPECT_EQ(copy.Count(), 3);
    EXPECT_EQ(static_cast<TNote*>(copy.Items(0))->text, "second");
    // Without an item class there is nothing to add.
    TCollection bare(nullptr, nullptr);
    EXPECT_EQ(ErrorText<EInvalidOperation>([&] { bare.Add(); }), "Collection has no item class");
    EXPECT_EQ(bare.Owner(), nullptr);
}

} // namespace
} // namespace vcl
