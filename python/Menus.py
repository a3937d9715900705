"""The framework's unit Menus for scripts: menu items, menus, main menus
and pop-up menus, the menu constants and the shortcut helpers.

    menu = TMainMenu(form)
    item = TMenuItem(menu)
    item.Caption = "&Open"
    item.ShortCut = ShortCut(ord("O"), [ssCtrl])
    menu.Items.Add(item)

A menu's `Items` and an item's sub-items belong to the menu: `Add`,
`Insert`, `Delete`, `Clear`, `Items(i)`, `Count`, `len`, indexing and
iteration reach them."""

import _Menus
from Classes import TComponent, _Items

# ---- Shortcuts: a key code with modifier bits
scNone = 0x0000
scShift = 0x2000
scCtrl = 0x4000
scAlt = 0x8000

# Members of a shift state, as in the framework's event types.
ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble = range(7)

# ---- Menu items
mbNone, mbBreak, mbBarBreak = range(3)  # TMenuItem.Break
paLeft, paRight, paCenter = range(3)  # TPopupMenu.Alignment
cHotkeyPrefix = "&"
cLineCaption = "-"
cDialogSuffix = "..."
fkCommand, fkHandle, fkShortCut = range(3)  # TMenu.FindItem kinds

_KEY_NAMES = {
    0x08: "BkSp", 0x09: "Tab", 0x0D: "Enter", 0x1B: "Esc", 0x20: "Space",
    0x21: "PgUp", 0x22: "PgDn", 0x23: "End", 0x24: "Home", 0x25: "Left",
    0x26: "Up", 0x27: "Right", 0x28: "Down", 0x2D: "Ins", 0x2E: "Del",
}
_MODIFIERS = ((scShift, "Shift+"), (scCtrl, "Ctrl+"), (scAlt, "Alt+"))


def _key_name(key):
    if key in _KEY_NAMES:
        return _KEY_NAMES[key]
    if 0x30 <= key <= 0x39 or 0x41 <= key <= 0x5A:
        return chr(key)
    if 0x70 <= key <= 0x87:
        return "F%d" % (key - 0x6F)
    if 0x60 <= key <= 0x69:
        return "Num %d" % (key - 0x60)
    return ""


def ShortCut(key, shift):
    """The shortcut of a key code and a shift state (a list or set of
    `ss…` members); 0 when the key does not fit in its byte."""
    if key & ~0xFF:
        return 0
    result = key
    if ssShift in shift:
        result |= scShift
    if ssCtrl in shift:
        result |= scCtrl
    if ssAlt in shift:
        result |= scAlt
    return result


def ShortCutToKey(shortCut):
    """The key code and the shift state (a list of `ss…` members) of a shortcut."""
    shift = [s for bit, s in ((scShift, ssShift), (scAlt, ssAlt), (scCtrl, ssCtrl)) if shortCut & bit]
    return shortCut & 0xFF, shift


def ShortCutToText(shortCut):
    """"Shift+", "Ctrl+", "Alt+" in that order, then the key's name
    ("Ctrl+S", "Shift+F10", "Del"); "" when the key has no name."""
    name = _key_name(shortCut & 0xFF)
    if not name:
        return ""
    return "".join(text for bit, text in _MODIFIERS if shortCut & bit) + name


def TextToShortCut(text):
    """The shortcut a text names (letter case ignored); 0 when it names none."""
    rest, shift = text, 0
    found = True
    while found:
        found = False
        for bit, mod in _MODIFIERS:
            if len(rest) > len(mod) and rest[:len(mod)].upper() == mod.upper():
                shift |= bit
                rest = rest[len(mod):]
                found = True
    if not rest:
        return 0
    for key in range(8, 256):
        name = _key_name(key)
        if name and name.upper() == rest.upper():
            return key | shift
    return 0


def _hotkey_parts(text):
    # (character, is the accelerator) for each shown character of a caption.
    i, n = 0, len(text)
    while i < n:
        if text[i] == cHotkeyPrefix:
            if i + 1 < n and text[i + 1] == cHotkeyPrefix:
                yield cHotkeyPrefix, False  # "&&" is a literal "&"
                i += 2
                continue
            if i + 1 < n:
                yield text[i + 1], True
                i += 2
                continue
            i += 1
            continue
        yield text[i], False
        i += 1


def StripHotkey(text):
    """A caption without its accelerator marks ("&&" stands for "&")."""
    return "".join(c for c, _ in _hotkey_parts(text))


def GetHotkey(text):
    """The accelerator character of a caption (upper case); "" when none."""
    for c, hot in _hotkey_parts(text):
        if hot:
            return c.upper()
    return ""


class TMenuItem(_Items, TComponent):
    """A menu item and the sub-items under it: `len`, indexing, iteration."""

    def __init__(self, owner=None):
        _Menus.CreateMenuItem(self, owner)


class TMenu(TComponent):
    def __init__(self, owner=None):
        _Menus.CreateMenu(self, owner)


class TMainMenu(TMenu):
    def __init__(self, owner=None):
        _Menus.CreateMainMenu(self, owner)


class TPopupMenu(TMenu):
    """A pop-up menu: `Popup(x, y)` fires `OnPopup` and shows it."""

    def __init__(self, owner=None):
        _Menus.CreatePopupMenu(self, owner)


# The host classes "_Menus" makes, under their own names (see Classes.py).
TPyMenuItem, TPyMenu, TPyMainMenu, TPyPopupMenu = TMenuItem, TMenu, TMainMenu, TPopupMenu
