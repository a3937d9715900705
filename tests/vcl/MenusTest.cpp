// Menus: the item tree, clicks, radio groups, pop-ups and shortcuts.

#include "vcl/Menus.h"
#include "tests/vcl/ErrorText.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vcl {
namespace {

using test::ErrorText;

// Keeps the sender of each event in the order of the calls, so one comparison checks both how
// often a handler ran and for which object.
struct Clicks {
    std::vector<TObject*> senders;
    void On(TObject* sender) { senders.push_back(sender); }
};

// The owner only decides who frees the item. The item has no place in a menu until a test passes
// it to Add or Insert, which sets its Parent.
TMenuItem* Item(TComponent* owner, const std::string& caption) {
    auto* item = new TMenuItem(owner);
    item->SetCaption(caption);
    return item;
}

TEST(Menus, ItemsFormATreeWithIndexesAndParents) {
    TComponent form(nullptr);
    auto* menu = new TMainMenu(&form);
    TMenuItem* root = menu->Items();
    EXPECT_EQ(root->GetParentMenu(), menu);
    TMenuItem* file = Item(&form, "&File");
    TMenuItem* edit = Item(&form, "&Edit");
    root->Add(file);
    root->Add(edit);
    TMenuItem* open = Item(&form, "&Open...");
    TMenuItem* line = Item(&form, "-");
    TMenuItem* quit = Item(&form, "E&xit");
    file->Add(open);
    file->Add(quit);
    // Inserting at 1 pushes quit from index 1 to 2, so the order becomes open, line, quit.
    file->Insert(1, line);
    EXPECT_EQ(root->Count(), 2);
    EXPECT_EQ(file->Count(), 3);
    EXPECT_EQ(file->Items(1), line);
    EXPECT_TRUE(line->IsLine());
    EXPECT_EQ(quit->MenuIndex(), 2);
    EXPECT_EQ(quit->Parent(), file);
    EXPECT_EQ(quit->GetParentMenu(), menu);
    EXPECT_EQ(file->IndexOf(open), 0);
    // edit is a sibling of file, not a child, so the search of file's own items answers -1.
    EXPECT_EQ(file->IndexOf(edit), -1);
    // Find compares captions without the ampersand and without regard to case, so "file" matches
    // "&File".
    EXPECT_EQ(root->Find("file"), file);
    EXPECT_EQ(root->Find("Nothing"), nullptr);

    // Moves quit within the same parent: open, line, quit becomes quit, open, line. The 99 below
    // is cut to the last index, 2, which restores the first order.
    quit->SetMenuIndex(0);
    EXPECT_EQ(file->Items(0), quit);
    quit->SetMenuIndex(99); // clamped
    EXPECT_EQ(file->Items(2), quit);

    // Index 0 is open at this point. It has to be out of file before edit can take it, because an
    // item that still has a parent is refused with "Menu inserted twice".
    file->Delete(0); // taken out, not freed
    EXPECT_EQ(open->Parent(), nullptr);
    EXPECT_EQ(file->Count(), 2);
    edit->Add(open);
    EXPECT_EQ(open->Parent(), edit);

    // The form owns quit as well, so the early delete must unlink it from both its parent and its
    // owner. Only line is left in file.
    delete quit; // an item leaves its parent when freed
    EXPECT_EQ(file->Count(), 1);
    file->Clear();
    EXPECT_EQ(file->Count(), 0);
}

TEST(Menus, BadInsertsAndIndexesAreRefused) {
    TComponent form(nullptr);
    TMenuItem* a = Item(&form, "a");
    TMenuItem* b = Item(&form, "b");
    TMenuItem* c = Item(&form, "c");
    a->Add(b);
    b->Add(c);
    // c already sits under b, and an item can have just one parent.
    EXPECT_EQ(ErrorText<EMenuError>([&] { a->Add(c); }), "Menu inserted twice");
    // a is the grandparent of c, so this would close a loop in the tree. The check has to look at
    // all ancestors, not just the direct parent.
    EXPECT_EQ(ErrorText<EMenuError>([&] { c->Add(a); }), "A menu item cannot contain itself");
    EXPECT_EQ(ErrorText<EMenuError>([&] { a->Add(a); }), "A menu item cannot contain itself");
    TMenuItem* d = Item(&form, "d");
    // a holds one item, b, so 5 lies past the end, and in the next check index 1 is already one
    // past the last valid index, 0.
    EXPECT_EQ(ErrorText<EMenuError>([&] { a->Insert(5, d); }), "Menu index out of range");
    EXPECT_EQ(ErrorText<EMenuError>([&] { a->Items(1); }), "Menu index out of range");
    EXPECT_EQ(ErrorText<EMenuError>([&] { a->Delete(-1); }), "Menu index out of range");
    // A refused insert must leave the item as it was, still free to be added elsewhere.
    EXPECT_EQ(d->Parent(), nullptr);
}

TEST(Menus, ClickFiresOnClickOnlyWhenEnabled) {
    TComponent form(nullptr);
    TMenuItem* item = Item(&form, "&Save");
    Clicks clicks;
    item->OnClick.Bind(&clicks, &Clicks::On);
    item->Click();
    EXPECT_EQ(clicks.senders, std::vector<TObject*>{item});
    // Clicking a disabled item is no error: the call returns quietly and the count stays at the
    // one click from before.
    item->SetEnabled(false);
    item->Click();
    EXPECT_EQ(clicks.senders.size(), 1u);
}

TEST(Menus, CheckedRadioItemsExcludeEachOtherInTheirGroup) {
    TComponent form(nullptr);
    TMenuItem* parent = Item(&form, "View");
    std::vector<TMenuItem*> items;
    // Gives v0 and v1 as radio items in group 1, v2 as a radio item in group 2, and v3 as a plain
    // item that is also in group 2.
    for (int i = 0; i < 4; ++i) {
        TMenuItem* it = Item(&form, "v" + std::to_string(i));
        it->SetRadioItem(i < 3);
        it->SetGroupIndex(i < 2 ? 1 : 2);
        parent->Add(it);
        items.push_back(it);
    }
    items[2]->SetChecked(true); // group 2
    items[3]->SetChecked(true); // not a radio item
    // Checking v0 and then v1 turns v0 off, since both are radio items of group 1. v2 is in
    // another group, and v3 shares v2's group without being a radio item, so both stay checked.
    items[0]->SetChecked(true);
    items[1]->SetChecked(true);
    EXPECT_FALSE(items[0]->Checked());
    EXPECT_TRUE(items[1]->Checked());
    EXPECT_TRUE(items[2]->Checked());
    EXPECT_TRUE(items[3]->Checked());
    items[2]->SetGroupIndex(1); // joining a group turns its checked member off
    EXPECT_FALSE(items[1]->Checked());
    EXPECT_TRUE(items[2]->Checked());

    // Default is exclusive among these siblings too: setting it on v1 takes it from v0.
    items[0]->SetDefault(true);
    items[1]->SetDefault(true);
    EXPECT_FALSE(items[0]->Default());
    EXPECT_TRUE(items[1]->Default());
}

TEST(Menus, PopupFiresOnPopupAndReturnsAtOnce) {
    TComponent form(nullptr);
    auto* popup = new TPopupMenu(&form);
    Clicks seen;
    popup->OnPopup.Bind(&seen, &Clicks::On);
    // No choice is made here, yet the call comes back. By then the handler has run with the menu
    // as sender and the point has been stored.
    popup->Popup(120, 45);
    EXPECT_EQ(seen.senders, std::vector<TObject*>{popup});
    EXPECT_EQ(popup->PopupPoint(), Point(120, 45));
    EXPECT_TRUE(popup->AutoPopup());
    EXPECT_EQ(popup->Alignment(), paLeft);
}

TEST(Menus, PopupComponentReadsNilOnceItIsFreed) {
    TComponent form(nullptr);
    // The menu has no owner while its target belongs to the form, so the menu must learn of the
    // target's end without a shared owner. The unique_ptr lets the test choose when the menu dies.
    auto popup = std::make_unique<TPopupMenu>(nullptr);
    auto* target = new TComponent(&form);
    popup->SetPopupComponent(target);
    EXPECT_EQ(popup->PopupComponent(), target);
    delete target;
    EXPECT_EQ(popup->PopupComponent(), nullptr);
    // A sibling of the same owner is forgotten as well.
    auto* sibling = new TPopupMenu(&form);
    auto* other = new TComponent(&form);
    sibling->SetPopupComponent(other);
    delete other;
    EXPECT_EQ(sibling->PopupComponent(), nullptr);
    // And the menu going first leaves nothing behind in the component.
    auto* kept = new TComponent(&form);
    popup->SetPopupComponent(kept);
    // The menu dies while kept is still its target. Deleting kept afterwards must not call back
    // into the freed menu.
    popup.reset();
    delete kept;
}

TEST(Menus, CommandsAndShortCutsReachTheirItems) {
    TComponent form(nullptr);
    auto* menu = new TMainMenu(&form);
    TMenuItem* file = Item(&form, "&File");
    TMenuItem* save = Item(&form, "&Save");
    TMenuItem* gone = Item(&form, "&Gone");
    menu->Items()->Add(file);
    file->Add(save);
    file->Add(gone);
    save->SetShortCut(TextToShortCut("Ctrl+S"));
    gone->SetShortCut(TextToShortCut("Ctrl+G"));
    // gone keeps its shortcut and its handler, so being hidden is all that stops Ctrl+G from
    // reaching it.
    gone->SetVisible(false);
    Clicks clicks;
    save->OnClick.Bind(&clicks, &Clicks::On);
    gone->OnClick.Bind(&clicks, &Clicks::On);
    EXPECT_NE(save->Command(), gone->Command());
    EXPECT_TRUE(menu->DispatchCommand(save->Command()));
    // IsShortCut does more than look: on a match it also clicks the item. With the dispatched
    // command before it, that makes two entries for save.
    EXPECT_TRUE(menu->IsShortCut(ShortCut('S', {ssCtrl})));
    EXPECT_FALSE(menu->IsShortCut(ShortCut('G', {ssCtrl}))); // hidden
    // Both items report to the same recorder, so a click on the hidden item would show up here as
    // an extra sender.
    EXPECT_EQ(clicks.senders, (std::vector<TObject*>{save, save}));
    EXPECT_EQ(menu->FindItem(save->Handle(), fkHandle), save);
    EXPECT_EQ(menu->FindItem(0x5eed, fkHandle), nullptr);
    menu->SetWindowHandle(777);
    EXPECT_EQ(menu->WindowHandle(), 777);
    // Items can be read but not assigned through the property table, so the write raises an error.
    EXPECT_EQ(ErrorText<EPropertyError>([&] { SetOrdProp(menu, "Items", 0); }),
              "Property is read-only");
}

TEST(Menus, ShortCutTextsRoundTrip) {
    struct Case {
        TShortCut shortCut;
        const char* text;
    };
    // Each row is checked in both directions. The text names modifiers in the fixed order Shift,
    // Ctrl, Alt, and keys without a printable character go by a name, such as Del or F10.
    const Case cases[] = {
        {ShortCut('S', {ssCtrl}), "Ctrl+S"},
        {ShortCut(0x79, {ssShift}), "Shift+F10"},
        {ShortCut(0x2E, {}), "Del"},
        {ShortCut('1', {ssShift, ssCtrl, ssAlt}), "Shift+Ctrl+Alt+1"},
        {ShortCut(0x0D, {ssAlt}), "Alt+Enter"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortCutToText(c.shortCut), c.text);
        EXPECT_EQ(TextToShortCut(c.text), c.shortCut) << c.text;
    }
    // Parsing ignores case. Text with no key after the modifier, or with an unknown modifier,
    // gives 0 as a whole and not a partly read shortcut.
    EXPECT_EQ(TextToShortCut("ctrl+s"), ShortCut('S', {ssCtrl}));
    EXPECT_EQ(TextToShortCut("Ctrl+"), 0);
    EXPECT_EQ(TextToShortCut("Hyper+Q"), 0);
    EXPECT_EQ(ShortCutToText(0x07), "");
    std::uint16_t key;
    TShiftState shift;
    // Takes the packed value apart again into the key and the set of modifiers.
    ShortCutToKey(ShortCut('Q', {ssAlt}), key, shift);
    EXPECT_EQ(key, 'Q');
    EXPECT_EQ(shift, TShiftState({ssAlt}));
}

TEST(Menus, CaptionsHotkeys) {
    EXPECT_EQ(StripHotkey("&File"), "File");
    // A doubled ampersand stands for one literal ampersand, while a single one only marks the
    // hotkey and is dropped.
    EXPECT_EQ(StripHotkey("Fish && &Chips"), "Fish & Chips");
    // The hotkey comes back in upper case. A doubled ampersand, or one with nothing after it,
    // marks no hotkey and gives 0.
    EXPECT_EQ(GetHotkey("E&xit"), 'X');
    EXPECT_EQ(GetHotkey("Fish && Chips"), 0);
    EXPECT_EQ(GetHotkey("Trailing&"), 0);
}

TEST(Menus, FreeingTheMenuFreesItsTree) {
    TComponent form(nullptr);
    auto* menu = new TPopupMenu(&form);
    TMenuItem* a = Item(&form, "a");
    menu->Items()->Add(a);
    a->Add(Item(&form, "b"));
    // The three are the menu, a and b. The menu's own root item is not counted among the form's
    // components.
    EXPECT_EQ(form.ComponentCount(), 3);
    // a and b belong to the form, yet they are freed with the menu whose tree holds them. They
    // must leave the form's list too, or the form would free them a second time.
    delete menu;
    EXPECT_EQ(form.ComponentCount(), 0); // the items went with it
}

} // namespace
} // namespace vcl
