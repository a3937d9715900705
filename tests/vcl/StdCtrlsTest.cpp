#include "vcl/StdCtrls.h"
#include "vcl/Menus.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {

template <class T> T* Make(TWinControl* parent, TRect bounds = {}) {
    auto* c = new T(parent);
    c->SetParent(parent);
    if (bounds.Width() > 0) c->SetBoundsRect(bounds);
    return c;
}

void Type(TWinControl* window, const std::string& keys) {
    for (char c : keys) {
        char k = c;
        window->KeyPress(k);
    }
}

void Press(TWinControl* window, std::uint16_t key, TShiftState shift = {}) {
    std::uint16_t k = key;
    window->KeyDown(k, shift);
    window->KeyUp(k, shift);
}

void ClickAt(TControl* c, int x, int y, TShiftState shift = {}) {
    c->MouseDown(TMouseButton::mbLeft, shift, x, y);
    c->MouseUp(TMouseButton::mbLeft, shift, x, y);
}

// Counts notifications and records what a handler saw.
struct Counter {
    int N = 0;
    void Notify(TObject*) { ++N; }
};

// Runs `fn` once from the message loop.
void Later(std::function<void()> fn) {
    auto id = std::make_shared<int>(0);
    *id = Application().SetTimer(1, [id, fn] {
        Application().KillTimer(*id);
        fn();
    });
}

} // namespace

// ---- Edits and memos -------------------------------------------------------------------------

TEST(StdCtrls, TypedKeysEditTheTextThroughTheInputPathAndFireOnChange) {
    struct Case {
        const char* Name;
        std::function<void(TEdit*)> Setup;
        std::string Keys;
        std::string Text;
        int Changes;
    };
    const Case cases[] = {
        {"plain", nullptr, "abc", "abc", 3},
        {"backspace", nullptr, "abc\bd", "abd", 5},
        {"backspace at start", nullptr, "\b", "", 0},
        {"max length", [](TEdit* e) { e->SetMaxLength(2); }, "abc", "ab", 2},
        {"read only", [](TEdit* e) { e->SetReadOnly(true); }, "abc\b", "", 0},
        {"upper case", [](TEdit* e) { e->SetCharCase(TEditCharCase::ecUpperCase); }, "aB", "AB", 2},
        {"control characters", nullptr, "a\r\tb", "ab", 2},
        // UTF-8: a character goes in whole, and Backspace takes it whole.
        {"two-byte character", nullptr, "a\xC3\xA9\xE2\x82\xAC", "a\xC3\xA9\xE2\x82\xAC", 3},
        {"backspace over a character", nullptr, "a\xE2\x82\xAC\b", "a", 3},
        {"stray continuation byte", nullptr,
         "a\xA9"
         "b",
         "ab", 2},
        {"cut lead byte", nullptr,
         "a\xC3"
         "b",
         "ab", 2},
        {"max length keeps characters whole", [](TEdit* e) { e->SetMaxLength(2); }, "a\xC3\xA9",
         "a", 1},
        {"over a selection",
         [](TEdit* e) {
             e->SetText("hello");
             e->SetSelStart(1);
             e->SetSelLength(3);
         },
         "E", "hEo", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TForm form(nullptr);
        auto* edit = Make<TEdit>(&form);
        edit->SetAutoSelect(false);
        if (c.Setup) c.Setup(edit);
        Counter changes;
        edit->OnChange.Bind(&changes, &Counter::Notify);
        form.Show();
        ASSERT_TRUE(edit->Focused());
        Type(&form, c.Keys);
        EXPECT_EQ(edit->Text(), c.Text);
        EXPECT_EQ(changes.N, c.Changes);
        EXPECT_EQ(edit->Modified(), c.Changes > 0);
        EXPECT_LE(edit->SelStart() + edit->SelLength(), static_cast<int>(edit->Text().size()));
    }
}

TEST(StdCtrls, CaretKeysAndDeleteStepOverWholeCharacters) {
    TForm form(nullptr);
    auto* edit = Make<TEdit>(&form);
    form.Show();
    edit->SetText("a\xE2\x82\xAC"
                  "b"); // a, the euro sign, b
    edit->SetSelStart(4);
    Press(&form, VK_LEFT);
    EXPECT_EQ(edit->SelStart(), 1);
    Press(&form, VK_RIGHT);
    EXPECT_EQ(edit->SelStart(), 4);
    Press(&form, VK_LEFT);
    Press(&form, VK_DELETE);
    EXPECT_EQ(edit->Text(), "ab");
}

TEST(StdCtrls, OnKeyPressSeesTheCharacterFirstAndMaySwallowIt) {
    TForm form(nullptr);
    auto* edit = Make<TEdit>(&form);
    std::string seen;
    edit->OnKeyPress = [&](TObject*, char& key) {
        seen += key;
        if (key == 'x') key = 0;
    };
    form.Show();
    Type(&form, "axb");
    EXPECT_EQ(seen, "axb");
    EXPECT_EQ(edit->Text(), "ab");
}

TEST(StdCtrls, WritingTextClearsModifiedKeepsTheSelectionInsideAndEditKeysMoveTheCaret) {
    TForm form(nullptr);
    auto* edit = Make<TEdit>(&form);
    form.Show();
    Type(&form, "hello");
    EXPECT_TRUE(edit->Modified());
    EXPECT_EQ(edit->SelStart(), 5);
    edit->SetText("hi");
    EXPECT_FALSE(edit->Modified());
    edit->SetSelStart(99);
    EXPECT_EQ(edit->SelStart(), 2);
    edit->SetSelLength(99);
    EXPECT_EQ(edit->SelLength(), 0);
    edit->SetSelStart(-4);
    edit->SetSelLength(1);
    EXPECT_EQ(edit->SelText(), "h");
    edit->SetSelText("H");
    EXPECT_EQ(edit->Text(), "Hi");
    Press(&form, VK_HOME);
    Press(&form, VK_DELETE);
    Press(&form, VK_END);
    Type(&form, "!");
    EXPECT_EQ(edit->Text(), "i!");
    // Focus selects all while AutoSelect.
    auto* other = Make<TEdit>(&form);
    other->SetFocus();
    edit->SetFocus();
    EXPECT_EQ(edit->SelText(), "i!");
}

TEST(StdCtrls, MemoLinesAndTextStayInStepBothWays) {
    TForm form(nullptr);
    auto* memo = Make<TMemo>(&form);
    Counter changes;
    memo->OnChange.Bind(&changes, &Counter::Notify);
    memo->SetText("one\r\ntwo");
    ASSERT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Lines()->Strings(1), "two");
    memo->Lines()->Add("three");
    EXPECT_EQ(memo->Text(), "one\r\ntwo\r\nthree");
    memo->Lines()->Delete(0);
    EXPECT_EQ(memo->Text(), "two\r\nthree");
    EXPECT_EQ(changes.N, 3);
    memo->SetText("a\nb\r\n"); // a trailing line break is an empty last line
    EXPECT_EQ(memo->Lines()->Count(), 3);
    EXPECT_EQ(memo->Text(), "a\r\nb\r\n");

    // Enter and Tab type into the memo only while it wants them.
    memo->SetText("");
    form.Show();
    memo->SetFocus();
    auto* button = Make<TButton>(&form);
    button->SetDefault(true);
    Counter clicks;
    button->OnClick.Bind(&clicks, &Counter::Notify);
    std::uint16_t enter = VK_RETURN;
    form.KeyDown(enter, {});
    Type(&form, "x\ry\t");
    EXPECT_EQ(memo->Lines()->Count(), 2);
    EXPECT_EQ(memo->Text(), "x\r\ny");
    EXPECT_EQ(clicks.N, 0);
    memo->SetWantReturns(false);
    memo->SetWantTabs(true);
    enter = VK_RETURN;
    form.KeyDown(enter, {});
    EXPECT_EQ(clicks.N, 1);
    std::uint16_t tab = VK_TAB;
    form.KeyDown(tab, {});
    EXPECT_TRUE(memo->Focused());
    Type(&form, "\t\r");
    EXPECT_EQ(memo->Text(), "x\r\ny\t");

    // Up and Down keep the column where the line is long enough.
    memo->SetText("abcd\r\nef\r\nghij");
    memo->SetSelStart(3);
    const struct {
        std::uint16_t Key;
        int Caret;
    } moves[] = {{VK_DOWN, 8}, {VK_DOWN, 12}, {VK_DOWN, 12}, {VK_UP, 8}, {VK_UP, 2}, {VK_UP, 2}};
    for (const auto& m : moves) {
        Press(&form, m.Key);
        EXPECT_EQ(memo->SelStart(), m.Caret);
    }
}

TEST(StdCtrls, ItemsAndLinesWrittenWithAStringsObjectCopyItsLines) {
    TStringList source;
    source.Add("b");
    source.Add("a");
    TMemo memo(nullptr);
    TListBox list(nullptr);
    TComboBox combo(nullptr);
    memo.SetLines(&source);
    list.SetItems(&source);
    combo.SetItems(&source);
    source.Clear();
    EXPECT_EQ(memo.Text(), "b\r\na");
    EXPECT_EQ(list.Items()->Count(), 2);
    EXPECT_EQ(combo.Items()->Strings(1), "a");
    // Through the published rows as well: the row hands the object to the setter.
    source.Add("z");
    SetOrdProp(&list, "Items", reinterpret_cast<std::intptr_t>(static_cast<TObject*>(&source)));
    EXPECT_EQ(list.Items()->Text(), "z\r\n");
    EXPECT_NE(list.Items(), &source);
    EXPECT_THROW(
        SetOrdProp(&list, "Items", reinterpret_cast<std::intptr_t>(static_cast<TObject*>(&memo))),
        Exception);
}

// ---- Lists -----------------------------------------------------------------------------------

TEST(StdCtrls, ListAndComboItemIndexOutsideTheItemsSelectsNone) {
    TListBox list(nullptr);
    TComboBox combo(nullptr);
    for (const char* s : {"red", "green", "blue"}) {
        list.Items()->Add(s);
        combo.Items()->Add(s);
    }
    const struct {
        int Set, Expect;
    } cases[] = {{1, 1}, {2, 2}, {3, -1}, {-1, -1}, {-7, -1}, {0, 0}, {1000, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Set);
        list.SetItemIndex(c.Set);
        combo.SetItemIndex(c.Set);
        EXPECT_EQ(list.ItemIndex(), c.Expect);
        EXPECT_EQ(combo.ItemIndex(), c.Expect);
        EXPECT_EQ(combo.Text(), c.Expect >= 0 ? combo.Items()->Strings(c.Expect) : "");
    }
    EXPECT_THROW(list.Selected(3), EListError);
    EXPECT_THROW(list.SetSelected(-1, true), EListError);
    list.SetItemIndex(2);
    list.Items()->Delete(2); // the selection cannot outlive its item
    EXPECT_EQ(list.ItemIndex(), -1);
    combo.SetItemIndex(2);
    combo.Items()->Delete(2);
    EXPECT_EQ(combo.ItemIndex(), -1);
    // The selection moves with its item as lines go in, out or move.
    list.SetItemIndex(1); // green
    combo.SetItemIndex(1);
    for (TStrings* items : {list.Items(), combo.Items()}) {
        items->Insert(0, "black");
        items->Delete(0);
        items->Insert(0, "white");
        items->Exchange(0, 2);
        items->Move(0, 1);
    }
    EXPECT_EQ(list.Items()->Strings(list.ItemIndex()), "green");
    EXPECT_EQ(combo.Items()->Strings(combo.ItemIndex()), "green");
    EXPECT_TRUE(list.Selected(list.ItemIndex()));
    EXPECT_EQ(list.Items()->Count(), 3);
    list.SetTopIndex(50);
    EXPECT_EQ(list.TopIndex(), 2); // the last item
}

TEST(StdCtrls, ListBoxSelectsByMouseAndKeysSingleAndMulti) {
    TForm form(nullptr);
    auto* list = Make<TListBox>(&form, Bounds(0, 0, 100, 200));
    for (int i = 0; i < 6; ++i)
        list->Items()->Add("item " + std::to_string(i));
    Counter clicks;
    list->OnClick.Bind(&clicks, &Counter::Notify);
    form.Show();
    const int h = list->ItemHeight();
    auto rowY = [&](int i) { return list->ItemRect(i).Top + h / 2; };
    ClickAt(list, 10, rowY(2));
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_EQ(list->SelCount(), -1); // single selection answers -1
    Press(&form, VK_DOWN);
    EXPECT_EQ(list->ItemIndex(), 3);
    EXPECT_FALSE(list->Selected(2));
    EXPECT_EQ(clicks.N, 2);

    list->SetMultiSelect(true);
    ClickAt(list, 10, rowY(1));
    ClickAt(list, 10, rowY(4), TShiftState{TShiftStateFlag::ssShift});
    EXPECT_EQ(list->SelCount(), 4);
    ClickAt(list, 10, rowY(2), TShiftState{TShiftStateFlag::ssCtrl});
    EXPECT_EQ(list->SelCount(), 3);
    EXPECT_FALSE(list->Selected(2));
    list->SetMultiSelect(false); // only the focused item stays selected
    EXPECT_EQ(list->ItemIndex(), 2);
    EXPECT_TRUE(list->Selected(2));
    EXPECT_FALSE(list->Selected(1));

    list->SetSorted(true);
    list->Items()->Add("a first");
    EXPECT_EQ(list->Items()->Strings(0), "a first");

    // In columns the items run down the first column, then the next.
    list->SetColumns(2);
    while (list->Items()->Count() < 30)
        list->Items()->Add("more " + std::to_string(list->Items()->Count()));
    const int perColumn = (list->ClientHeight() - 4) / h;
    const TRect next = list->ItemRect(perColumn);
    EXPECT_EQ(next.Top, list->ItemRect(0).Top);
    EXPECT_GE(next.Left, list->Width() / 2 - 2);
    EXPECT_EQ(list->ItemAtPos({next.Left + 2, next.Top + 2}), perColumn);
    EXPECT_EQ(list->ItemAtPos({-5, -5}), -1);
}

TEST(StdCtrls, OwnerDrawnListsMeasureAndDrawEachItem) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 300);
    auto* list = Make<TListBox>(&form, Bounds(0, 0, 120, 200));
    list->SetStyle(TListBoxStyle::lbOwnerDrawVariable);
    for (const char* s : {"a", "b", "c"})
        list->Items()->Add(s);
    list->SetItemIndex(1);
    list->OnMeasureItem = [](TWinControl*, std::int32_t index, std::int32_t& height) {
        height = 10 + 10 * index;
    };
    std::vector<std::string> drawn;
    list->OnDrawItem = [&](TWinControl* control, std::int32_t index, TRect r,
                           TOwnerDrawState state) {
        EXPECT_EQ(control, list);
        drawn.push_back(std::to_string(index) + ":" + std::to_string(r.Top) + "-" +
                        std::to_string(r.Height()) +
                        (state.Contains(TOwnerDrawStateFlag::odSelected) ? "s" : ""));
    };
    EXPECT_EQ(list->ItemRect(2).Top - list->ItemRect(1).Top, 20);
    TBitmap picture;
    PaintTo(&form, &picture);
    EXPECT_EQ(drawn, (std::vector<std::string>{"0:2-10", "1:12-20s", "2:32-30"}));

    auto* combo = Make<TComboBox>(&form, Bounds(150, 0, 120, 21));
    combo->SetStyle(TComboBoxStyle::csOwnerDrawVariable);
    combo->Items()->Add("x");
    combo->Items()->Add("y");
    int measured = 0;
    combo->OnMeasureItem = [&](TWinControl*, std::int32_t, std::int32_t& height) {
        ++measured;
        height = 30;
    };
    Counter drops;
    combo->OnDropDown.Bind(&drops, &Counter::Notify);
    std::vector<std::string> comboDrawn;
    combo->OnDrawItem = [&](TWinControl* control, std::int32_t index, TRect r, TOwnerDrawState) {
        comboDrawn.push_back(std::to_string(index) + ":" + std::to_string(r.Height()));
        // Items taller than the control are drawn whole: a black bottom row.
        TCanvas* c = static_cast<TComboBox*>(control)->Canvas();
        c->Brush()->SetColor(clBlack);
        c->FillRect(Rect(r.Left, r.Bottom - 2, r.Right, r.Bottom));
    };
    combo->SetDroppedDown(true);
    combo->SetDroppedDown(true);
    EXPECT_EQ(drops.N, 1);
    PaintTo(&form, &picture);
    EXPECT_EQ(measured, 2);
    // No selection: the edit part is no item; the dropped items are as measured.
    EXPECT_EQ(comboDrawn, (std::vector<std::string>{"0:30", "1:30"}));
    // The second item's bottom row lies at 21 (the control) + 1 (frame) + 30 + 30 - 1.
    EXPECT_EQ(picture.Canvas()->Pixels(200, 81), clBlack);
    combo->SetItemIndex(1);
    comboDrawn.clear();
    PaintTo(&form, &picture);
    EXPECT_EQ(comboDrawn, (std::vector<std::string>{"1:17", "0:30", "1:30"}));
}

TEST(StdCtrls, ComboBoxTextFollowsItsStyleAndKeysSelect) {
    TForm form(nullptr);
    auto* combo = Make<TComboBox>(&form);
    for (const char* s : {"pear", "apple"})
        combo->Items()->Add(s);
    Counter changes;
    combo->OnChange.Bind(&changes, &Counter::Notify);
    combo->SetText("anything"); // an edit takes any text
    EXPECT_EQ(combo->Text(), "anything");
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetStyle(TComboBoxStyle::csDropDownList);
    EXPECT_EQ(combo->Text(), "");
    combo->SetText("apple");
    EXPECT_EQ(combo->ItemIndex(), 1);
    combo->SetText("plum");
    EXPECT_EQ(combo->ItemIndex(), -1);
    combo->SetItemIndex(1);
    combo->SetSorted(true); // the selected item moves and stays selected
    EXPECT_EQ(combo->ItemIndex(), 0);
    EXPECT_EQ(combo->Text(), "apple");
    form.Show();
    changes.N = 0;
    Type(&form, "x"); // a list style types nothing
    EXPECT_EQ(combo->Text(), "apple");
    Press(&form, VK_DOWN);
    EXPECT_EQ(combo->Text(), "pear");
    EXPECT_EQ(changes.N, 1);
    Press(&form, VK_DOWN); // already the last: nothing changes
    EXPECT_EQ(changes.N, 1);

    // The edit style types into its text; a typed item's text selects it.
    combo->SetStyle(TComboBoxStyle::csDropDown);
    combo->SetText("");
    changes.N = 0;
    Type(&form, "pearl");
    EXPECT_EQ(combo->Text(), "pear");
    EXPECT_EQ(combo->ItemIndex(), 1);
    EXPECT_EQ(changes.N, 6);
}

// ---- Buttons ---------------------------------------------------------------------------------

TEST(StdCtrls, AButtonsModalResultEndsShowModalAndDefaultAndCancelAnswerEnterAndEscape) {
    TForm form(nullptr);
    auto* ok = Make<TButton>(&form, Bounds(10, 10, 75, 25));
    ok->SetModalResult(mrOk);
    ok->SetDefault(true);
    auto* cancel = Make<TButton>(&form, Bounds(100, 10, 75, 25));
    cancel->SetModalResult(mrCancel);
    cancel->SetCancel(true);
    auto* edit = Make<TEdit>(&form, Bounds(10, 50, 100, 21));
    TObject* sender = nullptr;
    ok->OnClick = [&](TObject* s) { sender = s; };

    Later([&] { ClickAt(ok, 5, 5); });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(sender, ok);

    const struct {
        std::uint16_t Key;
        TWinControl* Focus;
        TModalResult Result;
    } cases[] = {
        {VK_RETURN, edit, mrOk},       // the Default button
        {VK_ESCAPE, edit, mrCancel},   // the Cancel button
        {VK_RETURN, cancel, mrCancel}, // a focused button takes Enter itself
    };
    for (const auto& c : cases) {
        Later([&] {
            c.Focus->SetFocus();
            std::uint16_t key = c.Key;
            form.KeyDown(key, {});
            EXPECT_EQ(key, 0);
        });
        EXPECT_EQ(form.ShowModal(), c.Result);
    }
    // A disabled Default button does not answer.
    ok->SetEnabled(false);
    form.Show();
    edit->SetFocus();
    form.ModalResult = mrNone;
    std::uint16_t key = VK_RETURN;
    form.KeyDown(key, {});
    EXPECT_EQ(form.ModalResult, mrNone);
    EXPECT_EQ(key, VK_RETURN);
}

TEST(StdCtrls, CheckBoxClicksCycleThroughGrayedOnlyWhenAllowed) {
    const struct {
        bool AllowGrayed;
        std::vector<TCheckBoxState> After;
    } cases[] = {
        {false,
         {TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked, TCheckBoxState::cbChecked}},
        {true, {TCheckBoxState::cbGrayed, TCheckBoxState::cbChecked, TCheckBoxState::cbUnchecked}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.AllowGrayed);
        TForm form(nullptr);
        auto* box = Make<TCheckBox>(&form, Bounds(0, 0, 100, 17));
        box->SetAllowGrayed(c.AllowGrayed);
        Counter clicks;
        box->OnClick.Bind(&clicks, &Counter::Notify);
        form.Show();
        for (std::size_t i = 0; i < c.After.size(); ++i) {
            ClickAt(box, 3, 3);
            EXPECT_EQ(box->State(), c.After[i]);
        }
        EXPECT_EQ(clicks.N, 3);
        Press(&form, VK_SPACE); // Space clicks the focused box
        EXPECT_EQ(clicks.N, 4);
        box->SetState(box->State()); // no change, no click
        EXPECT_EQ(clicks.N, 4);
        box->SetChecked(true);
        EXPECT_TRUE(box->Checked());
    }
}

TEST(StdCtrls, OneRadioButtonIsCheckedPerParent) {
    TForm form(nullptr);
    auto* group = Make<TGroupBox>(&form, Bounds(0, 0, 200, 100));
    auto* a = Make<TRadioButton>(group, Bounds(8, 20, 100, 17));
    auto* b = Make<TRadioButton>(group, Bounds(8, 40, 100, 17));
    auto* outside = Make<TRadioButton>(&form, Bounds(8, 120, 100, 17));
    Counter clicks;
    b->OnClick.Bind(&clicks, &Counter::Notify);
    outside->SetChecked(true);
    a->SetChecked(true);
    form.Show();
    ClickAt(b, 3, 3);
    EXPECT_FALSE(a->Checked());
    EXPECT_TRUE(b->Checked());
    EXPECT_TRUE(outside->Checked()); // another parent, another group
    EXPECT_EQ(clicks.N, 1);
    ClickAt(b, 3, 3); // already checked: no second click event
    EXPECT_EQ(clicks.N, 1);
    a->SetChecked(true);
    EXPECT_FALSE(b->Checked());

    // A child filling the group box stays inside the frame, below the caption.
    auto* inside = Make<TListBox>(group);
    inside->SetAlign(TAlign::alClient);
    EXPECT_GT(inside->Top(), 8);
    EXPECT_GT(inside->Left(), 0);
    EXPECT_LT(inside->Left() + inside->Width(), group->Width());
    EXPECT_LT(inside->Top() + inside->Height(), group->Height());
}

// ---- Scroll bars -----------------------------------------------------------------------------

TEST(StdCtrls, ScrollBarAppliesOnScrollsPositionClampedThenFiresOnChange) {
    TScrollBar bar(nullptr); // no owner, no parent
    std::vector<std::string> log;
    bar.OnChange = [&](TObject*) { log.push_back("change " + std::to_string(bar.Position())); };
    bar.OnScroll = [&](TObject*, TScrollCode code, std::int32_t& pos) {
        log.push_back("scroll " + std::to_string(static_cast<int>(code)) + " " +
                      std::to_string(pos));
        if (code == TScrollCode::scLineDown) pos = 50;
        if (code == TScrollCode::scPageUp) pos = -1000; // clamped
    };
    bar.Scroll(TScrollCode::scLineDown);
    EXPECT_EQ(bar.Position(), 50);
    bar.Scroll(TScrollCode::scPageUp);
    EXPECT_EQ(bar.Position(), 0);
    bar.Scroll(TScrollCode::scEndScroll); // the same position: no change event
    EXPECT_EQ(log, (std::vector<std::string>{"scroll 1 1", "change 50", "scroll 2 49", "change 0",
                                             "scroll 8 0"}));

    bar.OnScroll = nullptr;
    bar.SetLargeChange(10);
    bar.SetPosition(500);
    EXPECT_EQ(bar.Position(), 100);
    EXPECT_THROW(bar.SetParams(5, 10, 0), EInvalidOperation);
    EXPECT_EQ(bar.Min(), 0);
    EXPECT_EQ(bar.Max(), 100);
    bar.SetMin(20);
    bar.SetMax(30);
    EXPECT_EQ(bar.Position(), 30);
    EXPECT_THROW(bar.SetMax(10), EInvalidOperation);

    // Keys and clicks scroll as well.
    TForm form(nullptr);
    auto* vertical = Make<TScrollBar>(&form, Bounds(0, 0, 121, 16));
    vertical->SetKind(TScrollBarKind::sbVertical);
    EXPECT_EQ(vertical->Width(), 16);
    EXPECT_EQ(vertical->Height(), 121);
    vertical->SetLargeChange(10);
    form.Show();
    vertical->SetFocus();
    Press(&form, VK_DOWN);
    Press(&form, VK_NEXT);
    EXPECT_EQ(vertical->Position(), 11);
    ClickAt(vertical, 8, 118); // the bottom arrow
    EXPECT_EQ(vertical->Position(), 12);
    ClickAt(vertical, 8, 100); // below the thumb: a page
    EXPECT_EQ(vertical->Position(), 22);
    Press(&form, VK_END);
    EXPECT_EQ(vertical->Position(), 100);
}

// ---- Labels and static texts -----------------------------------------------------------------

TEST(StdCtrls, LabelsSizeThemselvesToTheirText) {
    TForm form(nullptr);
    auto* label = Make<TLabel>(&form, Bounds(200, 10, 65, 17));
    label->SetCaption("&Short");
    EXPECT_EQ(label->DisplayText(), "Short");
    const int shortWidth = label->Width();
    EXPECT_GT(shortWidth, 0);
    label->SetCaption("A much longer caption");
    EXPECT_GT(label->Width(), shortWidth);
    const int oneLine = label->Height();
    const int normalWidth = label->Width();
    label->Font()->SetSize(label->Font()->Size() * 2); // a larger font, a larger label
    EXPECT_GT(label->Width(), normalWidth);
    EXPECT_GT(label->Height(), oneLine);
    label->Font()->SetSize(label->Font()->Size() / 2);
    EXPECT_EQ(label->Height(), oneLine);

    // Right-justified labels keep their right edge.
    label->SetAlignment(TAlignment::taRightJustify);
    const int right = label->Left() + label->Width();
    label->SetCaption("Tiny");
    EXPECT_EQ(label->Left() + label->Width(), right);

    // Wrapping keeps the width and grows downwards.
    label->SetAlignment(TAlignment::taLeftJustify);
    label->SetAutoSize(false);
    label->SetWidth(60);
    label->SetWordWrap(true);
    label->SetAutoSize(true);
    label->SetCaption("several words that cannot fit in one line");
    EXPECT_EQ(label->Width(), 60);
    EXPECT_GT(label->Height(), 2 * oneLine);

    label->SetShowAccelChar(false);
    label->SetCaption("Fish && &Chips");
    EXPECT_EQ(label->DisplayText(), "Fish && &Chips");
    label->SetShowAccelChar(true);
    EXPECT_EQ(label->DisplayText(), "Fish & Chips");
}

TEST(StdCtrls, FocusControlReadsNilOnceFreed) {
    TForm form(nullptr);
    auto* label = Make<TLabel>(&form);
    auto* text = Make<TStaticText>(&form);
    auto* edit = Make<TEdit>(&form);
    label->SetFocusControl(edit);
    text->SetFocusControl(edit);
    EXPECT_EQ(GetOrdProp(label, "FocusControl"),
              reinterpret_cast<std::intptr_t>(static_cast<TObject*>(edit)));
    delete edit;
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(text->FocusControl(), nullptr);
}

// ---- Rendering -------------------------------------------------------------------------------

TEST(StdCtrls, AFormRenderedToABitmapShowsEachControlsLook) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 320, 240);
    auto* button = Make<TButton>(&form, Bounds(20, 20, 100, 30));
    button->SetCaption("Press me");
    auto* check = Make<TCheckBox>(&form, Bounds(20, 70, 120, 17));
    check->SetCaption("Checked");
    check->SetChecked(true);
    auto* unchecked = Make<TCheckBox>(&form, Bounds(20, 95, 120, 17));
    unchecked->SetCaption("Not checked");
    auto* edit = Make<TEdit>(&form, Bounds(160, 20, 140, 21));
    edit->SetText("typed text");
    auto* list = Make<TListBox>(&form, Bounds(160, 60, 140, 80));
    for (const char* s : {"first", "second", "third"})
        list->Items()->Add(s);
    list->SetItemIndex(1);
    auto* group = Make<TGroupBox>(&form, Bounds(20, 150, 130, 70));
    group->SetCaption("Group");
    Make<TRadioButton>(group, Bounds(10, 20, 100, 17))->SetCaption("Radio");
    auto* label = Make<TLabel>(&form, Bounds(160, 150, 10, 10));
    label->SetCaption("A label");
    auto* bar = Make<TScrollBar>(&form, Bounds(160, 200, 140, 16));
    bar->SetPosition(70);
    form.SetClientWidth(480);
    auto* memo = Make<TMemo>(&form, Bounds(320, 20, 150, 60));
    memo->SetText("first line\r\nsecond line");
    auto* combo = Make<TComboBox>(&form, Bounds(320, 90, 150, 21));
    combo->SetText("combo text");
    auto* password = Make<TEdit>(&form, Bounds(320, 125, 150, 21));
    password->SetText("secret");
    password->SetPasswordChar('*');
    auto* text = Make<TStaticText>(&form, Bounds(320, 160, 10, 10));
    text->SetBorderStyle(TStaticBorderStyle::sbsSunken);
    text->SetCaption("Static &text");

    TBitmap picture;
    PaintTo(&form, &picture);
    picture.SaveToFile(::testing::TempDir() + "stdctrls-form.png");
    ASSERT_EQ(picture.Width(), form.ClientWidth());
    TCanvas* canvas = picture.Canvas();

    // Counts the pixels of `r` that differ from the colour at `background`.
    auto inkIn = [&](TRect r, TPoint background) {
        const TColor face = canvas->Pixels(background.X, background.Y);
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += canvas->Pixels(x, y) != face;
        return n;
    };
    // The caption is drawn at the button's middle, on its face.
    EXPECT_GT(inkIn(Rect(35, 28, 105, 42), {25, 35}), 20);
    EXPECT_EQ(inkIn(Rect(24, 24, 30, 28), {25, 25}), 0);
    // The checked box shows a mark inside its white square, the unchecked one none.
    auto notWhite = [&](TRect r) {
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                n += canvas->Pixels(x, y) != ColorToRGB(clWindow);
        return n;
    };
    EXPECT_GT(notWhite(Rect(23, 75, 30, 82)), 3);
    EXPECT_EQ(notWhite(Rect(23, 100, 30, 107)), 0);
    // The edit shows its text, the list its selected row in the highlight.
    EXPECT_GT(inkIn(Rect(164, 24, 230, 38), {298, 30}), 20);
    const TRect row = list->ItemRect(1);
    EXPECT_EQ(canvas->Pixels(160 + row.Right - 3, 60 + row.Top + 2), ColorToRGB(clHighlight));
    // The group box caption, the label and the scroll bar's thumb are there.
    EXPECT_GT(inkIn(Rect(28, 150, 70, 162), {100, 180}), 10);
    EXPECT_GT(inkIn(Bounds(160, 150, label->Width(), label->Height()), {310, 160}), 10);
    // Both memo lines, the combo box's text, the masked password.
    EXPECT_GT(inkIn(Rect(324, 24, 400, 36), {465, 70}), 20);
    EXPECT_GT(inkIn(Rect(324, 38, 400, 50), {465, 70}), 20);
    EXPECT_GT(inkIn(Rect(324, 93, 390, 108), {323, 108}), 20);
    const int stars = inkIn(Rect(324, 128, 380, 143), {465, 135});
    EXPECT_GT(stars, 5);

    // Nothing to draw on or nothing to draw: nothing happens.
    PaintTo(nullptr, &picture);
    PaintTo(&form, static_cast<TBitmap*>(nullptr));
}

// ---- Classes ---------------------------------------------------------------------------------

TEST(StdCtrls, EveryClassIsPublishedAndCreatesAndFreesWithoutOwnerOrParent) {
    const TClass classes[] = {
        TCustomGroupBox::StaticClass(),   TGroupBox::StaticClass(),
        TCustomLabel::StaticClass(),      TLabel::StaticClass(),
        TCustomEdit::StaticClass(),       TEdit::StaticClass(),
        TCustomMemo::StaticClass(),       TMemo::StaticClass(),
        TCustomComboBox::StaticClass(),   TComboBox::StaticClass(),
        TButtonControl::StaticClass(),    TButton::StaticClass(),
        TCustomCheckBox::StaticClass(),   TCheckBox::StaticClass(),
        TRadioButton::StaticClass(),      TCustomListBox::StaticClass(),
        TListBox::StaticClass(),          TScrollBar::StaticClass(),
        TCustomStaticText::StaticClass(), TStaticText::StaticClass(),
    };
    TBitmap picture;
    for (TClass cls : classes) {
        SCOPED_TRACE(cls->Name);
        EXPECT_STREQ(cls->UnitName, "StdCtrls");
        ASSERT_NE(cls->Create, nullptr);
        std::unique_ptr<TObject> object(cls->Create(nullptr));
        auto* control = dynamic_cast<TControl*>(object.get());
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(object->ClassType(), cls);
        // Input, clicks and drawing without owner, parent or form.
        control->Click();
        ClickAt(control, 2, 2);
        if (auto* w = control->AsWinControl()) {
            Press(w, VK_DOWN);
            Press(w, VK_RETURN);
            Type(w, "a\b");
        }
        PaintTo(control, &picture);
        for (const TPropInfo* p : GetPropInfos(cls))
            EXPECT_NE(p->Access.GetOrd || p->Access.GetStr || p->Access.GetMethod ||
                          p->Access.GetFloat,
                      false)
                << p->Name;
    }
    const TPropInfo* password = GetPropInfo(TEdit::StaticClass(), "PasswordChar");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->Kind, tkChar);
    EXPECT_STREQ(password->TypeName, "Char");
    EXPECT_STREQ(GetPropInfo(TComboBox::StaticClass(), "OnDrawItem")->TypeName, "TDrawItemEvent");
    EXPECT_STREQ(GetPropInfo(TScrollBar::StaticClass(), "OnScroll")->TypeName, "TScrollEvent");
    EXPECT_EQ(GetPropInfo(TCustomListBox::StaticClass(), "SelCount")->Access.SetOrd, nullptr);
    EXPECT_EQ(GetPropInfo(TListBox::StaticClass(), "Items")->PropClass, TStrings::StaticClass());
    EXPECT_EQ(GetPropInfo(TScrollBar::StaticClass(), "PopupMenu")->PropClass,
              TPopupMenu::StaticClass());
    // The custom ancestors publish no events of their own.
    EXPECT_EQ(GetPropInfo(TCustomEdit::StaticClass(), "OnChange"), nullptr);
}
