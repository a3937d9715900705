#pragma once
// Menus (unit "Menus"): the menu item tree, main and pop-up menus, and the
// keyboard shortcut helpers. Headless: nothing is shown; items are clicked
// through `Click`, commands and shortcuts are dispatched by the menu, and
// `Popup` reports the pop-up and returns at once.

#include "vcl/Classes.h"
#include "vcl/EventTypes.h"
#include "vcl/Types.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vcl {

VCL_DECLARE_EXCEPTION(EMenuError, Exception)

/// A keyboard shortcut: a virtual key code plus the modifier bits below.
using TShortCut = std::uint16_t;
inline constexpr TShortCut scNone = 0;       ///< no shortcut
inline constexpr TShortCut scShift = 0x2000; ///< Shift held
inline constexpr TShortCut scCtrl = 0x4000;  ///< Ctrl held
inline constexpr TShortCut scAlt = 0x8000;   ///< Alt held

/// The shortcut of a key with modifiers (0 when the key does not fit in its byte).
TShortCut ShortCut(std::uint16_t key, TShiftState shift) noexcept;
/// Splits a shortcut into its key and modifiers.
void ShortCutToKey(TShortCut shortCut, std::uint16_t& key, TShiftState& shift) noexcept;
/// The text of a shortcut: "Shift+", "Ctrl+", "Alt+" in that order, then
/// the key's name ("Ctrl+S", "Shift+F10", "Del"); "" when the key has no name.
std::string ShortCutToText(TShortCut shortCut);
/// The shortcut a text names (modifier names and key names ignore ASCII
/// case); 0 when it names none.
TShortCut TextToShortCut(const std::string& text);

/// Marks the accelerator character in a caption ("&File"; "&&" is a literal &).
inline constexpr char cHotkeyPrefix = '&';
/// The caption of a separator item.
inline constexpr const char* cLineCaption = "-";
/// A caption without its accelerator marks.
std::string StripHotkey(const std::string& text);
/// The accelerator character of a caption (upper case for letters); 0 when none.
char GetHotkey(const std::string& text);

/// Where an item starts a new column.
enum TMenuBreak { mbNone, mbBreak, mbBarBreak };
/// Where a pop-up menu appears relative to its point.
enum TPopupAlignment { paLeft, paRight, paCenter };
/// What `TMenu::FindItem` compares.
enum TFindItemKind { fkCommand, fkHandle, fkShortCut };

class TMenu;

/// A menu item and the items it holds (a tree). An item frees the items it
/// holds and leaves its parent when freed. An item belongs to one parent at
/// a time; inserting it a second time raises EMenuError "Menu inserted
/// twice", and a bad index EMenuError "Menu index out of range".
class TMenuItem : public TComponent {
    VCL_DECLARE_CLASS(TMenuItem)
public:
    /// An enabled, visible item with no caption and a command number of its own.
    explicit TMenuItem(TComponent* owner);
    /// Frees the items it holds and leaves its parent.
    ~TMenuItem() override;

    /// Appends `item`.
    void Add(TMenuItem* item);
    /// Inserts `item` at `index` (0..Count); an item cannot go inside itself
    /// or one of its own items (EMenuError "A menu item cannot contain itself").
    void Insert(int index, TMenuItem* item);
    /// Takes the item at `index` out (it is not freed).
    void Delete(int index);
    /// Takes `item` out when it is one of ours.
    void Remove(TMenuItem* item);
    /// Frees every item held.
    void Clear();
    /// Position of `item` among ours; -1 when it is not one of them.
    int IndexOf(const TMenuItem* item) const noexcept;
    /// The item at `index`.
    TMenuItem* Items(int index) const;
    /// Number of items held.
    int Count() const noexcept { return static_cast<int>(items_.size()); }
    /// The first item whose caption without accelerator marks equals
    /// `caption` (ASCII case ignored); null when none.
    TMenuItem* Find(const std::string& caption) const;
    /// The item holding this one (null at the top).
    TMenuItem* Parent() const noexcept { return parent_; }
    /// Position within the parent (-1 without one).
    int MenuIndex() const noexcept;
    /// Moves the item within its parent (clamped to the valid range).
    void SetMenuIndex(int value);
    /// The menu at the root of the tree (null when none).
    TMenu* GetParentMenu() const noexcept;
    /// True for a separator (caption "-").
    bool IsLine() const { return caption_ == cLineCaption; }

    /// Fires `OnClick` when the item is enabled.
    virtual void Click();

    /// Unique command number of the item.
    std::uint16_t Command() const noexcept { return command_; }
    /// The item's handle number (made on first read; opaque).
    std::intptr_t Handle() const;

    /// Column break before the item.
    TMenuBreak Break() const noexcept { return break_; }
    /// Sets `Break`.
    void SetBreak(TMenuBreak value) noexcept { break_ = value; }
    /// Caption ("&" marks the accelerator, "-" makes a separator).
    const std::string& Caption() const noexcept { return caption_; }
    /// Sets `Caption`.
    void SetCaption(const std::string& value) { caption_ = value; }
    /// Check mark; checking a radio item unchecks the radio items of its group.
    bool Checked() const noexcept { return checked_; }
    /// Sets `Checked`.
    void SetChecked(bool value);
    /// The default item of its menu (at most one among siblings).
    bool Default() const noexcept { return default_; }
    /// Sets `Default`; making an item the default clears its siblings'.
    void SetDefault(bool value);
    /// Clicks and shortcuts reach the item.
    bool Enabled() const noexcept { return enabled_; }
    /// Sets `Enabled`.
    void SetEnabled(bool value) noexcept { enabled_ = value; }
    /// Radio group number among siblings.
    std::uint8_t GroupIndex() const noexcept { return groupIndex_; }
    /// Sets `GroupIndex`; a checked radio item unchecks its new group.
    void SetGroupIndex(std::uint8_t value);
    /// Help topic number.
    int HelpContext() const noexcept { return helpContext_; }
    /// Sets `HelpContext`.
    void SetHelpContext(int value) noexcept { helpContext_ = value; }
    /// Hint text.
    const std::string& Hint() const noexcept { return hint_; }
    /// Sets `Hint`.
    void SetHint(const std::string& value) { hint_ = value; }
    /// Checked items of a group exclude each other.
    bool RadioItem() const noexcept { return radioItem_; }
    /// Sets `RadioItem`.
    void SetRadioItem(bool value);
    /// Keyboard shortcut.
    TShortCut ShortCut() const noexcept { return shortCut_; }
    /// Sets `ShortCut`.
    void SetShortCut(TShortCut value) noexcept { shortCut_ = value; }
    /// Shown in its menu.
    bool Visible() const noexcept { return visible_; }
    /// Sets `Visible`.
    void SetVisible(bool value) noexcept { visible_ = value; }

    TNotifyEvent OnClick; ///< the item was clicked

private:
    friend class TMenu;
    void TurnSiblingsOff();
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
    TMenu* menu_ = nullptr; // set on a menu's root item
    std::string caption_;
    std::string hint_;
    mutable std::intptr_t handle_ = 0;
    int helpContext_ = 0;
    TShortCut shortCut_ = 0;
    std::uint16_t command_;
    TMenuBreak break_ = mbNone;
    std::uint8_t groupIndex_ = 0;
    bool checked_ = false;
    bool default_ = false;
    bool enabled_ = true;
    bool radioItem_ = false;
    bool visible_ = true;
};

/// A menu: a root item (owned) holding the items, an opaque window handle,
/// and the dispatch of commands and shortcuts to its items.
class TMenu : public TComponent {
    VCL_DECLARE_CLASS(TMenu)
public:
    /// An empty menu.
    explicit TMenu(TComponent* owner);
    /// Frees the items.
    ~TMenu() override;

    /// The root item (owned by the menu; read-only).
    TMenuItem* Items() const noexcept { return items_; }
    /// The root item's handle number (0 when the root item was freed).
    std::intptr_t Handle() const { return items_ ? items_->Handle() : 0; }
    /// The window the menu belongs to: an opaque number, stored and
    /// compared, never used as an address.
    std::intptr_t WindowHandle() const noexcept { return windowHandle_; }
    /// Sets `WindowHandle`.
    void SetWindowHandle(std::intptr_t value) noexcept { windowHandle_ = value; }

    /// The item with a command number, handle number or shortcut; null when none.
    TMenuItem* FindItem(std::intptr_t value, TFindItemKind kind) const;
    /// Clicks the item with command number `command`; false when none.
    bool DispatchCommand(std::uint16_t command);
    /// Clicks the enabled, visible item with `shortCut` (its parents enabled
    /// too); false when none.
    bool IsShortCut(TShortCut shortCut);

protected:
    /// Forgets the root item when something else frees it.
    void Notification(TComponent* c, TOperation op) override;
    /// The root item: it never leaves the menu, which frees it (taken away
    /// while the menu lives, nothing would).
    bool KeepsOwned(const TComponent* c) const noexcept override { return c == items_; }

private:
    TMenuItem* items_;
    std::intptr_t windowHandle_ = 0;
};

/// A form's main menu.
class TMainMenu : public TMenu {
    VCL_DECLARE_CLASS(TMainMenu)
public:
    /// An empty main menu.
    explicit TMainMenu(TComponent* owner) : TMenu(owner) {}

    /// Merge into the main form's menu (kept for hosts).
    bool AutoMerge() const noexcept { return autoMerge_; }
    /// Sets `AutoMerge`.
    void SetAutoMerge(bool value) noexcept { autoMerge_ = value; }

private:
    bool autoMerge_ = false;
};

/// A pop-up (context) menu. `Popup` records the point and fires `OnPopup`;
/// headless it returns at once. `PopupComponent` is not owned and reads
/// null once that component is freed.
class TPopupMenu : public TMenu {
    VCL_DECLARE_CLASS(TPopupMenu)
public:
    /// An empty pop-up menu (AutoPopup on, paLeft).
    explicit TPopupMenu(TComponent* owner) : TMenu(owner) {}

    /// Shows the menu at the screen point (x, y).
    virtual void Popup(int x, int y);
    /// Where the menu was last shown.
    TPoint PopupPoint() const noexcept { return popupPoint_; }

    /// The component the menu was last shown for (null once it is freed).
    TComponent* PopupComponent() const noexcept { return popupComponent_; }
    /// Sets `PopupComponent`.
    void SetPopupComponent(TComponent* value);
    /// Alignment relative to the point.
    TPopupAlignment Alignment() const noexcept { return alignment_; }
    /// Sets `Alignment`.
    void SetAlignment(TPopupAlignment value) noexcept { alignment_ = value; }
    /// Shown on a right click of its control.
    bool AutoPopup() const noexcept { return autoPopup_; }
    /// Sets `AutoPopup`.
    void SetAutoPopup(bool value) noexcept { autoPopup_ = value; }
    /// Help topic number.
    int HelpContext() const noexcept { return helpContext_; }
    /// Sets `HelpContext`.
    void SetHelpContext(int value) noexcept { helpContext_ = value; }

    TNotifyEvent OnPopup; ///< the menu is about to be shown

protected:
    /// Forgets the pop-up component when it is freed.
    void Notification(TComponent* c, TOperation op) override;

private:
    TComponent* popupComponent_ = nullptr;
    TPoint popupPoint_;
    TPopupAlignment alignment_ = paLeft;
    int helpContext_ = 0;
    bool autoPopup_ = true;
};

} // namespace vcl
