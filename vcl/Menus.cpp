/*
 * Implements a tree of menu items that can be clicked by command number or keyboard shortcut, and
 * converts shortcuts and captions to and from text. Each item draws a command number from one
 * shared pool and returns it when destroyed. Parent and child hold plain pointers to each other,
 * which Insert and Delete set and clear together, and destroying an item frees everything below
 * it. A menu owns a root item that is never matched itself; its searches walk down from there and
 * end in the item's Click, which fires OnClick. The tables near the top expose properties and
 * methods to scripts by name.
 */
#include "vcl/Menus.h"

#include "vcl/ObjectGuard.h"
#include "vcl/internal/GraphicsHandles.h"
#include "vcl/widgetset/Widgetset.h"

#include <algorithm>
#include <bitset>
#include <cctype>
#include <memory>

namespace vcl {

namespace {

// Listed in the order of TMenuBreak, so a name's position is the value it stands for;
// kPopupAlignmentNames follows TPopupAlignment in the same way.
constexpr const char* kMenuBreakNames[] = {"mbNone", "mbBreak", "mbBarBreak"};

constexpr const char* kPopupAlignmentNames[] = {"paLeft", "paRight", "paCenter"};

// Rows in the order scripts compare names with; the published ones are the
// framework's published properties, the rest public members scripts reach.
// Menu handles are not given to scripts: a number cannot stand for them.
constexpr TPropInfo kMenuItemProps[] = {
    Prop<&TMenuItem::Command>("Command", tkInteger, "Word").AsPublic(),
    NotHandled("Handle", "HMENU", true),
    Prop<&TMenuItem::Count>("Count", tkInteger, "Integer").AsPublic(),
    Prop<&TMenuItem::MenuIndex, &TMenuItem::SetMenuIndex>("MenuIndex", tkInteger, "Integer")
        .AsPublic(),
    Prop<&TMenuItem::Parent>("Parent", tkClass, "TMenuItem").AsPublic(),
    Prop<&TMenuItem::Break, &TMenuItem::SetBreak>("Break", tkEnumeration, "TMenuBreak")
        .WithNames(kMenuBreakNames)
        .WithDefault(mbNone),
    Prop<&TMenuItem::Caption, &TMenuItem::SetCaption>("Caption", tkLString, "TCaption"),
    Prop<&TMenuItem::Checked, &TMenuItem::SetChecked>("Checked", tkEnumeration, "Boolean")
        .WithDefault(0),
    Prop<&TMenuItem::Default, &TMenuItem::SetDefault>("Default", tkEnumeration, "Boolean")
        .WithDefault(0),
    Prop<&TMenuItem::Enabled, &TMenuItem::SetEnabled>("Enabled", tkEnumeration, "Boolean")
        .WithDefault(1),
    Prop<&TMenuItem::GroupIndex, &TMenuItem::SetGroupIndex>("GroupIndex", tkInteger, "Byte")
        .WithDefault(0),
    Prop<&TMenuItem::HelpContext, &TMenuItem::SetHelpContext>("HelpContext", tkInteger,
                                                              "THelpContext")
        .WithDefault(0)
        .AsField(),
    Prop<&TMenuItem::Hint, &TMenuItem::SetHint>("Hint", tkLString, "string").AsField(),
    Prop<&TMenuItem::RadioItem, &TMenuItem::SetRadioItem>("RadioItem", tkEnumeration, "Boolean")
        .WithDefault(0),
    Prop<&TMenuItem::ShortCut, &TMenuItem::SetShortCut>("ShortCut", tkInteger, "TShortCut")
        .WithDefault(0),
    Prop<&TMenuItem::Visible, &TMenuItem::SetVisible>("Visible", tkEnumeration, "Boolean")
        .WithDefault(1),
    Prop<&TMenuItem::OnClick, &TMenuItem::OnClick>("OnClick", tkMethod, "TNotifyEvent"),
};
constexpr TMethodInfo kMenuItemMethods[] = {
    Method<&TMenuItem::Add>("Add"),       Method<&TMenuItem::Insert>("Insert"),
    Method<&TMenuItem::Delete>("Delete"), Method<&TMenuItem::Remove>("Remove"),
    Method<&TMenuItem::Clear>("Clear"),   Method<&TMenuItem::IndexOf>("IndexOf"),
    Method<&TMenuItem::Items>("Items"),   Method<&TMenuItem::Find>("Find"),
    Method<&TMenuItem::Click>("Click"),
};
// Items has a getter but no setter here, because a menu keeps the root item it was built with.
constexpr TPropInfo kMenuProps[] = {
    NotHandled("Handle", "HMENU", true),
    Prop<&TMenu::WindowHandle, &TMenu::SetWindowHandle>("WindowHandle", tkInteger, "HWND")
        .AsPublic()
        .AsNotStored(),
    Prop<&TMenu::Items>("Items", tkClass, "TMenuItem").WithClass(TMenuItem::StaticClass()),
};
constexpr TPropInfo kMainMenuProps[] = {
    Prop<&TMainMenu::AutoMerge, &TMainMenu::SetAutoMerge>("AutoMerge", tkEnumeration, "Boolean")
        .WithDefault(0),
};
// PopupComponent is stored as a link the component's destruction clears, so
// it reads nil once the component is gone.
constexpr TPropInfo kPopupMenuProps[] = {
    Prop<&TPopupMenu::PopupComponent, &TPopupMenu::SetPopupComponent>("PopupComponent", tkClass,
                                                                      "TComponent")
        .AsPublic()
        .AsField(),
    Prop<&TPopupMenu::Alignment, &TPopupMenu::SetAlignment>("Alignment", tkEnumeration,
                                                            "TPopupAlignment")
        .WithNames(kPopupAlignmentNames)
        .WithDefault(paLeft)
        .AsField(),
    Prop<&TPopupMenu::AutoPopup, &TPopupMenu::SetAutoPopup>("AutoPopup", tkEnumeration, "Boolean")
        .WithDefault(1)
        .AsField(),
    Prop<&TPopupMenu::HelpContext, &TPopupMenu::SetHelpContext>("HelpContext", tkInteger,
                                                                "THelpContext")
        .WithDefault(0),
    Prop<&TPopupMenu::OnPopup, &TPopupMenu::OnPopup>("OnPopup", tkMethod, "TNotifyEvent"),
};
constexpr TMethodInfo kPopupMenuMethods[] = {
    Method<&TPopupMenu::Popup>("Popup"),
};

// Command numbers in use; each item takes the next free one.
struct TCommandPool {
    // Indexed by the command number itself; bit 0 stays unused because Take gives out 1 to 65535.
    std::bitset<65536> used;
    // Where the next search starts. Moving it on after each Take means a number just given back is
    // not reused until the search comes round to it again.
    unsigned next = 1;
    std::uint16_t Take() {
        for (unsigned i = 0; i < 65535; ++i) {
            // Wraps within 1..65535 and skips 0. With next = 65535, i = 0 gives 65534 % 65535 + 1
            // = 65535, and i = 1 gives 65535 % 65535 + 1 = 1.
            unsigned c = (next + i - 1) % 65535 + 1; // 1..65535
            if (!used[c]) {
                used[c] = true;
                next = c % 65535 + 1;
                return static_cast<std::uint16_t>(c);
            }
        }
        // Reached only after all 65535 numbers were tried and found in use.
        throw EMenuError("Out of menu command numbers");
    }
    void Give(std::uint16_t c) noexcept { used[c] = false; }
};
// One pool serves every item in the process, so command numbers are unique across menus, not just
// within one. It is created on first use.
TCommandPool& Commands() {
    static TCommandPool pool;
    return pool;
}

[[noreturn]] void IndexError() {
    throw EMenuError("Menu index out of range");
}

// Names of the keys a shortcut text can hold, by virtual key code.
struct TKeyName {
    std::uint16_t Key;
    const char* Name;
};
constexpr TKeyName kKeyNames[] = {
    {0x08, "BkSp"}, {0x09, "Tab"},   {0x0D, "Enter"}, {0x1B, "Esc"},  {0x20, "Space"},
    {0x21, "PgUp"}, {0x22, "PgDn"},  {0x23, "End"},   {0x24, "Home"}, {0x25, "Left"},
    {0x26, "Up"},   {0x27, "Right"}, {0x28, "Down"},  {0x2D, "Ins"},  {0x2E, "Del"},
};

// Returns an empty string for a key without a name; ShortCutToText and TextToShortCut both rely on
// that to reject such keys.
std::string KeyName(std::uint16_t key) {
    for (const TKeyName& k : kKeyNames)
        if (k.Key == key) return k.Name;
    // For digits and letters the virtual key code equals the ASCII code of the character.
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        return std::string(1, static_cast<char>(key));
    // 0x79 - 0x6F is 10, so key 0x79 reads "F10".
    if (key >= 0x70 && key <= 0x87) // F1..F24
        return "F" + std::to_string(key - 0x6F);
    if (key >= 0x60 && key <= 0x69) return "Num " + std::to_string(key - 0x60);
    return "";
}

struct TModifier {
    TShortCut Bit;
    const char* Text;
};
// The order here is the order in which ShortCutToText writes the modifiers.
constexpr TModifier kModifiers[] = {{scShift, "Shift+"}, {scCtrl, "Ctrl+"}, {scAlt, "Alt+"}};

} // namespace

VCL_DEFINE_CLASS_METHODS(TMenuItem, TComponent, "Menus", kMenuItemProps, true,
                         ComponentCreator<TMenuItem>, kMenuItemMethods)
VCL_DEFINE_CLASS(TMenu, TComponent, "Menus", kMenuProps, true, ComponentCreator<TMenu>)
VCL_DEFINE_CLASS(TMainMenu, TMenu, "Menus", kMainMenuProps, true, ComponentCreator<TMainMenu>)
VCL_DEFINE_CLASS_METHODS(TPopupMenu, TMenu, "Menus", kPopupMenuProps, true,
                         ComponentCreator<TPopupMenu>, kPopupMenuMethods)

// ---- shortcuts and captions -------------------------------------------------

TShortCut ShortCut(std::uint16_t key, TShiftState shift) noexcept {
    // A wider key would spill into the high byte, where the modifier bits live.
    if (key & 0xFF00) return 0;
    // Key 0x53 (S) with Ctrl becomes 0x0053 | 0x4000 = 0x4053.
    TShortCut result = key;
    if (shift.Contains(ssShift)) result |= scShift;
    if (shift.Contains(ssCtrl)) result |= scCtrl;
    if (shift.Contains(ssAlt)) result |= scAlt;
    return result;
}

void ShortCutToKey(TShortCut shortCut, std::uint16_t& key, TShiftState& shift) noexcept {
    // Keeps the low byte only; high bits other than the three modifiers are dropped.
    key = shortCut & 0xFF;
    shift = {};
    if (shortCut & scShift) shift.Include(ssShift);
    if (shortCut & scCtrl) shift.Include(ssCtrl);
    if (shortCut & scAlt) shift.Include(ssAlt);
}

// Works from the key's name first, so a value with modifiers but no named key gives an empty text
// rather than a dangling "Ctrl+". For 0x2079 the name is "F10" and the Shift bit is set, giving
// "Shift+F10".
std::string ShortCutToText(TShortCut shortCut) {
    std::string name = KeyName(shortCut & 0xFF);
    if (name.empty()) return "";
    std::string text;
    for (const TModifier& m : kModifiers)
        if (shortCut & m.Bit) text += m.Text;
    return text + name;
}

TShortCut TextToShortCut(const std::string& text) {
    std::string rest = text;
    TShortCut shift = 0;
    // Repeats until a full pass strips nothing, so modifiers may come in any order. "alt+ctrl+del"
    // loses "alt+" in the first pass and "ctrl+" in the second, and ends as 0x8000 | 0x4000 | 0x2E
    // = 0xC02E.
    for (bool found = true; found;) {
        found = false;
        for (const TModifier& m : kModifiers) {
            std::size_t n = std::char_traits<char>::length(m.Text);
            // Strictly longer, so a modifier is stripped only when something follows it. A bare
            // "Ctrl+" stays whole, matches no key name and yields 0.
            if (rest.size() > n && SameText(rest.substr(0, n), m.Text)) {
                shift |= m.Bit;
                rest.erase(0, n);
                found = true;
            }
        }
    }
    if (rest.empty()) return 0;
    // Inverts KeyName by trying each code, which keeps the two directions in step when names are
    // added. It starts at 8, the lowest code with a name. The counter is wider than a byte so that
    // it can pass 255 and end the loop.
    for (std::uint16_t key = 8; key <= 255; ++key)
        if (std::string name = KeyName(key); !name.empty() && SameText(name, rest))
            return static_cast<TShortCut>(key | shift);
    return 0;
}

// Turns "&Save && Exit" into "Save & Exit". A single mark at the very end is dropped too.
std::string StripHotkey(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == cHotkeyPrefix) {
            if (i + 1 < text.size() && text[i + 1] == cHotkeyPrefix)
                out += text[++i]; // "&&" is a literal "&"
            continue;
        }
        out += text[i];
    }
    return out;
}

// The first single mark decides: "A && &B" skips the doubled pair and returns 'B'. The loop stops
// one short of the end, so a trailing mark with nothing after it gives 0.
char GetHotkey(const std::string& text) {
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != cHotkeyPrefix) continue;
        if (text[i + 1] == cHotkeyPrefix) {
            ++i;
            continue;
        }
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF, which bytes above 127 may be as plain char.
        return static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 1])));
    }
    return 0;
}

// ---- TMenuItem --------------------------------------------------------------

TMenuItem::TMenuItem(TComponent* owner) : TComponent(owner), command_(Commands().Take()) {}

namespace {
// True when `item` is `root` or lies inside it.
bool InsideItem(const TMenuItem* item, const TMenuItem* root) noexcept {
    // Starts at the item itself, so the root counts as inside; a null item gives false.
    for (const TMenuItem* p = item; p; p = p->Parent())
        if (p == root) return true;
    return false;
}

// An owner that is one of the items under `root`, which the destructor
// about to run frees.
auto ItemUnder(const TMenuItem* root) {
    // Answers false for a null owner and for an owner that is not a menu item. It walks parent
    // links, so it must be asked while the tree is still intact.
    return [root](const TComponent* o) {
        auto* item = dynamic_cast<const TMenuItem*>(o);
        return item && InsideItem(item, root);
    };
}
} // namespace

TMenuItem::~TMenuItem() {
    // Marked first: a menu lets its root item go only when it is freed.
    state_.Include(TComponentStateFlag::csDestroying);
    // Leaving the parent removes the pointer it holds to this item; the parent's Clear also
    // depends on this to make progress.
    if (parent_) parent_->Remove(this);
    // Must come before Clear, which frees the items this test looks for.
    LeaveOwnerHeldBySelf(ItemUnder(this));
    Clear();
    detail::ReleaseHandle(handle_);
    Commands().Give(command_);
}

void TMenuItem::Add(TMenuItem* item) {
    Insert(Count(), item);
}

// Makes every check before changing anything, so a refused insert leaves both items as they were.
// A null item is ignored, whatever the index.
void TMenuItem::Insert(int index, TMenuItem* item) {
    if (!item) return;
    if (item->parent_) throw EMenuError("Menu inserted twice");
    // Climbs from this item to the top. An item that has a parent was refused above, so this
    // catches an item being put into itself or the top of a tree being put into one of its
    // descendants.
    for (const TMenuItem* p = this; p; p = p->parent_)
        if (p == item) throw EMenuError("A menu item cannot contain itself");
    if (index < 0 || index > Count()) IndexError();
    // The parent link is set only after the vector has taken the pointer, so a failed allocation
    // leaves the item unattached.
    items_.insert(items_.begin() + index, item);
    item->parent_ = this;
}

void TMenuItem::Delete(int index) {
    if (index < 0 || index >= Count()) IndexError();
    // Fetched before the erase, since the slot is gone afterwards and the parent link still has to
    // be cleared.
    TMenuItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    item->parent_ = nullptr;
}

void TMenuItem::Remove(TMenuItem* item) {
    int i = IndexOf(item);
    if (i >= 0) Delete(i);
}

void TMenuItem::Clear() {
    // Reads back() afresh each time, because the deleted item calls Remove on this one and changes
    // items_; an iterator kept across the delete would be invalid.
    while (!items_.empty())
        delete items_.back(); // leaves us in its destructor
}

// Compares pointers without following them. Null gives -1, as Insert never stores null.
int TMenuItem::IndexOf(const TMenuItem* item) const noexcept {
    auto it = std::find(items_.begin(), items_.end(), item);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

TMenuItem* TMenuItem::Items(int index) const {
    if (index < 0 || index >= Count()) IndexError();
    return items_[static_cast<std::size_t>(index)];
}

// Searches the direct children only, not deeper levels. Both captions are stripped, so "Open"
// finds "&Open".
TMenuItem* TMenuItem::Find(const std::string& caption) const {
    std::string wanted = StripHotkey(caption);
    for (TMenuItem* item : items_)
        if (SameText(StripHotkey(item->caption_), wanted)) return item;
    return nullptr;
}

int TMenuItem::MenuIndex() const noexcept {
    return parent_ ? parent_->IndexOf(this) : -1;
}

void TMenuItem::SetMenuIndex(int value) {
    if (!parent_) return;
    // Kept in a local because Remove clears parent_ before Insert needs it.
    TMenuItem* parent = parent_;
    // The parent holds at least this item, so the upper bound is never below 0.
    value = std::clamp(value, 0, parent->Count() - 1);
    if (value == MenuIndex()) return;
    // Taken out first, since Insert refuses an item that has a parent. The value is the final
    // position: moving A to 2 in A B C D leaves B C D, then gives B C A D.
    parent->Remove(this);
    parent->Insert(value, this);
}

// Only a menu's root item has menu_ set, so the link is read at the top of the tree; a tree not
// attached to a menu gives null.
TMenu* TMenuItem::GetParentMenu() const noexcept {
    const TMenuItem* root = this;
    while (root->parent_)
        root = root->parent_;
    return root->menu_;
}

// Checks only this item's own enabled state; visibility and the state of its parents are left to
// callers such as IsShortCut.
void TMenuItem::Click() {
    if (enabled_) OnClick(this);
}

std::intptr_t TMenuItem::Handle() const {
    // Allocated on demand and kept, so repeated reads give the same number and items never asked
    // for one use none.
    if (!handle_)
        handle_ = detail::AllocateHandle(detail::THandleKind::Menu, const_cast<TMenuItem*>(this));
    return handle_;
}

// Clears the check of the other radio items with the same group number; plain items in that group
// keep theirs. It writes checked_ directly, since clearing a check affects no other item.
void TMenuItem::TurnSiblingsOff() {
    if (!parent_) return;
    for (TMenuItem* item : parent_->items_)
        if (item != this && item->radioItem_ && item->groupIndex_ == groupIndex_)
            item->checked_ = false;
}

void TMenuItem::SetChecked(bool value) {
    if (value == checked_) return;
    checked_ = value;
    // Only checking touches the siblings, so unchecking the current radio item leaves its group
    // with none checked.
    if (value && radioItem_) TurnSiblingsOff();
}

void TMenuItem::SetRadioItem(bool value) {
    if (value == radioItem_) return;
    radioItem_ = value;
    if (checked_ && radioItem_) TurnSiblingsOff();
}

void TMenuItem::SetGroupIndex(std::uint8_t value) {
    if (value == groupIndex_) return;
    groupIndex_ = value;
    // The arriving item wins: a checked radio item moved from group 1 to group 2 unchecks the one
    // in group 2, and group 1 is left without a check.
    if (checked_ && radioItem_) TurnSiblingsOff();
}

void TMenuItem::SetDefault(bool value) {
    if (value == default_) return;
    // The loop covers this item as well, so its own flag is set after it.
    if (value && parent_)
        for (TMenuItem* item : parent_->items_)
            item->default_ = false;
    default_ = value;
}

// ---- TMenu ------------------------------------------------------------------

TMenu::TMenu(TComponent* owner) : TComponent(owner), items_(new TMenuItem(this)) {
    // Lets GetParentMenu find this menu from any item in the tree.
    items_->menu_ = this;
}

TMenu::~TMenu() {
    // The menu's own owner may be an item in its tree, which the delete below would free, so this
    // is settled while the tree still exists. items_ is null here if the root was freed earlier.
    if (items_) LeaveOwnerHeldBySelf(ItemUnder(items_));
    // The root item goes first, while the menu still exists around it.
    delete items_;
}

void TMenu::Notification(TComponent* c, TOperation op) {
    // The base class handles the message first; the root is then recognised by its pointer alone.
    // Without the reset the destructor would free the root twice.
    TComponent::Notification(c, op);
    if (op == opRemove && c == items_)
        items_ = nullptr; // freed from outside: nothing left to free or search
}

// Visits items depth first in menu order, disabled and hidden ones included. The root is passed
// through but never returned.
TMenuItem* TMenu::FindItem(std::intptr_t value, TFindItemKind kind) const {
    auto matches = [&](const TMenuItem* item) {
        switch (kind) {
        case fkCommand:
            return item->Command() == value;
        case fkHandle:
            // Reads the stored number instead of calling Handle, so searching allocates nothing;
            // an item whose handle was never read cannot match.
            return item->handle_ != 0 && item->handle_ == value;
        case fkShortCut:
            return item->ShortCut() != 0 && item->ShortCut() == value;
        }
        return false;
    };
    std::vector<TMenuItem*> pending;
    if (items_) pending.push_back(items_);
    while (!pending.empty()) {
        TMenuItem* item = pending.back();
        pending.pop_back();
        if (item != items_ && matches(item)) return item;
        // Pushed in reverse so that the first child is popped first. With A holding A1, followed
        // by B, the visit order is A, A1, B.
        pending.insert(pending.end(), item->items_.rbegin(), item->items_.rend());
    }
    return nullptr;
}

// True means the command was found, not that OnClick ran: a disabled item is found, but its Click
// does nothing.
bool TMenu::DispatchCommand(std::uint16_t command) {
    TMenuItem* item = FindItem(command, fkCommand);
    if (!item) return false;
    item->Click();
    return true;
}

// Walks in the same order as FindItem but cuts off disabled and hidden branches, so a shortcut on
// a disabled item does not block the same shortcut on a later enabled one. At most one item is
// clicked.
bool TMenu::IsShortCut(TShortCut shortCut) {
    if (shortCut == 0 || !items_) return false;
    std::vector<TMenuItem*> pending{items_};
    while (!pending.empty()) {
        TMenuItem* item = pending.back();
        pending.pop_back();
        if (item != items_ && (!item->Enabled() || !item->Visible()))
            continue; // nothing below a disabled or hidden item is reachable
        if (item != items_ && item->ShortCut() == shortCut) {
            // The handler may change the tree, so the walk ends here and pending is not used
            // again.
            item->Click();
            return true;
        }
        pending.insert(pending.end(), item->items_.rbegin(), item->items_.rend());
    }
    return false;
}

// ---- TPopupMenu -------------------------------------------------------------

void TPopupMenu::Popup(int x, int y) {
    // Stored before the event so that an OnPopup handler can already read PopupPoint.
    popupPoint_ = Point(x, y);
    // The handler may free this menu; the guard lets the code find out before it touches a member
    // again.
    TObjectGuard guard(this);
    OnPopup(this);
    // Headless nothing is shown, so nothing waits for a choice.
    if (guard.Alive()) Widgetset().PopupMenu(this, popupPoint_);
}

void TPopupMenu::SetPopupComponent(TComponent* value) {
    if (value == popupComponent_) return;
    // The old component is unsubscribed before the new one is stored, and the new one is asked to
    // report its destruction. That report reaches Notification, which clears the pointer.
    if (popupComponent_) popupComponent_->RemoveFreeNotification(this);
    popupComponent_ = value;
    if (value) value->FreeNotification(this);
}

void TPopupMenu::Notification(TComponent* c, TOperation op) {
    // The base call is needed as well, since it is what forgets a freed root item.
    TMenu::Notification(c, op);
    if (op == opRemove && c == popupComponent_) popupComponent_ = nullptr;
}

} // namespace vcl
