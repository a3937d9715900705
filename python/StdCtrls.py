"""The framework's unit StdCtrls for scripts: group boxes, labels, edits,
memos, combo boxes, buttons, check boxes, radio buttons, list boxes, scroll
bars and static texts, with the unit's constants.

    button = TButton(form)
    button.Parent = form
    button.Caption = "&OK"
    button.OnClick = self.ok_clicked      # called with the button itself
    edit = TEdit(form)
    edit.Parent = form
    edit.SelectAll()

A list's or combo box's `Items` and a memo's `Lines` belong to the control:
`Items.Add("x")`, `len`, indexing and iteration reach them; writing one
copies the lines of the strings object given (a Python list is refused).

Owner-drawn lists call `OnDrawItem(control, index, rect, state)` with a
`TRect` and a list of `od…` members, and `OnMeasureItem(control, index,
height)` with the height in a box whose `Value` the handler may change.
`OnScroll(sender, code, position)` of a scroll bar gets the new position in
such a box too; what the handler leaves there is applied."""

import _StdCtrls
from System import Constructor
from Controls import TWinControl, TGraphicControl, TCustomControl

# ---- Alignment of a caption (TAlignment; TLeftRight takes the first two)
taLeftJustify, taRightJustify, taCenter = range(3)

# ---- TCustomLabel.Layout
tlTop, tlCenter, tlBottom = range(3)

# ---- TCustomEdit.CharCase
ecNormal, ecUpperCase, ecLowerCase = range(3)

# ---- TCustomMemo.ScrollBars
ssNone, ssHorizontal, ssVertical, ssBoth = range(4)

# ---- TCustomComboBox.Style
csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable = range(5)

# ---- TCustomListBox.Style
lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable = range(3)

# ---- TCustomCheckBox.State
cbUnchecked, cbChecked, cbGrayed = range(3)

# ---- TCustomStaticText.BorderStyle
sbsNone, sbsSingle, sbsSunken = range(3)

# ---- The input method mode (ImeMode)
(imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
 imChineseOff, imChineseOn, imSHanguel, imHanguel) = range(13)

# ---- Members of an owner-drawn item's state (OnDrawItem's last argument)
odSelected, odGrayed, odDisabled, odChecked, odFocused = range(5)

# ---- What a scroll did (OnScroll's code; TScrollBar.Scroll)
(scLineUp, scLineDown, scPageUp, scPageDown, scPosition, scTrack, scTop, scBottom,
 scEndScroll) = range(9)

# ---- TScrollBar.Kind
sbHorizontal, sbVertical = range(2)

# ---- The message that clicks a button control (`button.PostMessage(BM_CLICK)`)
BM_CLICK = 0x00F5


class TCustomGroupBox(TCustomControl):
    def __init__(self, owner=None):
        _StdCtrls.CreateCustomGroupBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCustomGroupBox)


class TGroupBox(TCustomGroupBox):
    """A frame with a caption; radio buttons placed in it form one group."""

    def __init__(self, owner=None):
        _StdCtrls.CreateGroupBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedGroupBox)


class TCustomLabel(TGraphicControl):
    """A caption without a window (it has no `CreateParented`)."""

    def __init__(self, owner=None):
        _StdCtrls.CreateCustomLabel(self, owner)


class TLabel(TCustomLabel):
    def __init__(self, owner=None):
        _StdCtrls.CreateLabel(self, owner)


class TCustomEdit(TWinControl):
    """A one-line editor: `Text`, the selection, `Clear()`, `SelectAll()`."""

    def __init__(self, owner=None):
        _StdCtrls.CreateCustomEdit(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCustomEdit)


class TEdit(TCustomEdit):
    def __init__(self, owner=None):
        _StdCtrls.CreateEdit(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedEdit)


class TCustomMemo(TCustomEdit):
    """An editor of many lines; `Lines` is kept in step with `Text`."""

    def __init__(self, owner=None):
        _StdCtrls.CreateCustomMemo(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCustomMemo)


class TMemo(TCustomMemo):
    def __init__(self, owner=None):
        _StdCtrls.CreateMemo(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedMemo)


class TCustomComboBox(TWinControl):
    """An edit with a list of `Items` that drops down; `ItemIndex` -1: none."""

    def __init__(self, owner=None):
        _StdCtrls.CreateCustomComboBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCustomComboBox)


class TComboBox(TCustomComboBox):
    def __init__(self, owner=None):
        _StdCtrls.CreateComboBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedComboBox)


class TButtonControl(TWinControl):
    def __init__(self, owner=None):
        _StdCtrls.CreateButtonControl(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedButtonControl)


class TButton(TButtonControl):
    """A push button; a click gives its form the button's `ModalResult`."""

    def __init__(self, owner=None):
        _StdCtrls.CreateButton(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedButton)


class TCustomCheckBox(TButtonControl):
    """A box checked, unchecked or (with `AllowGrayed`) grayed; `Toggle()`."""

    def __init__(self, owner=None):
        _StdCtrls.CreateCustomCheckBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCustomCheckBox)


class TCheckBox(TCustomCheckBox):
    def __init__(self, owner=None):
        _StdCtrls.CreateCheckBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCheckBox)


class TRadioButton(TButtonControl):
    """Checking one radio button unchecks the others of the same parent."""

    def __init__(self, owner=None):
        _StdCtrls.CreateRadioButton(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedRadioButton)


class TCustomListBox(TWinControl):
    """A list of `Items` to pick from: `ItemIndex`, or while `MultiSelect`
    `Selected(i)` / `SetSelected(i, on)`."""

    def __init__(self, owner=None):
        _StdCtrls.CreateCustomListBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCustomListBox)


class TListBox(TCustomListBox):
    def __init__(self, owner=None):
        _StdCtrls.CreateListBox(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedListBox)


class TScrollBar(TWinControl):
    """`Position` within `Min` … `Max`; `Scroll(code, pos=0)` scrolls as the
    user would, through `OnScroll`."""

    def __init__(self, owner=None):
        _StdCtrls.CreateScrollBar(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedScrollBar)


class TCustomStaticText(TWinControl):
    def __init__(self, owner=None):
        _StdCtrls.CreateCustomStaticText(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedCustomStaticText)


class TStaticText(TCustomStaticText):
    """A label with a window of its own (it can have a frame)."""

    def __init__(self, owner=None):
        _StdCtrls.CreateStaticText(self, owner)

    CreateParented = Constructor(_StdCtrls.CreateParentedStaticText)


# The host classes "_StdCtrls" makes, under their own names (see Classes.py).
TPyCustomGroupBox, TPyGroupBox, TPyCustomLabel, TPyLabel = TCustomGroupBox, TGroupBox, TCustomLabel, TLabel
TPyCustomEdit, TPyEdit, TPyCustomMemo, TPyMemo = TCustomEdit, TEdit, TCustomMemo, TMemo
TPyCustomComboBox, TPyComboBox, TPyButtonControl, TPyButton = TCustomComboBox, TComboBox, TButtonControl, TButton
TPyCustomCheckBox, TPyCheckBox, TPyRadioButton = TCustomCheckBox, TCheckBox, TRadioButton
TPyCustomListBox, TPyListBox, TPyScrollBar = TCustomListBox, TListBox, TScrollBar
TPyCustomStaticText, TPyStaticText = TCustomStaticText, TStaticText
