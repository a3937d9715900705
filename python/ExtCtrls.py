"""The framework's unit ExtCtrls for scripts: shapes, paint boxes, images,
bevels, timers, panels, notebooks and their pages, headers, radio groups and
splitters, with the framework's constants under their usual names.

    panel = TPanel(form)
    panel.Parent = form
    panel.Align = alTop
    panel.Caption = "Ready"
    timer = TTimer(form)
    timer.Interval = 500
    timer.OnTimer = on_tick      # called from the application's loop; None stops it

A notebook's `Pages` and a header's `Sections` are strings objects: adding
a line adds a page or a section, `Pages.Objects(i)` is the page itself.
Writing them (or a radio group's `Items`) with a strings object copies its
lines. A radio group's `Buttons(i)` are its real radio buttons."""

import _ExtCtrls
from System import Constructor
from Classes import TComponent
from Controls import TGraphicControl, TCustomControl
from StdCtrls import TCustomGroupBox

# ---- TShape.Shape
stRectangle, stSquare, stRoundRect, stRoundSquare, stEllipse, stCircle = range(6)

# ---- TBevel.Style and TBevel.Shape
bsLowered, bsRaised = range(2)
bsBox, bsFrame, bsTopLine, bsBottomLine, bsLeftLine, bsRightLine = range(6)

# ---- TPanel.BevelInner and BevelOuter
bvNone, bvLowered, bvRaised = range(3)


class TShape(TGraphicControl):
    """A rectangle, square, rounded box, ellipse or circle (`Shape`) drawn
    with its own `Pen` and `Brush`."""

    def __init__(self, owner=None):
        _ExtCtrls.CreateShape(self, owner)


class TPaintBox(TGraphicControl):
    """An area a script paints: `OnPaint(sender)` draws on `Canvas`."""

    def __init__(self, owner=None):
        _ExtCtrls.CreatePaintBox(self, owner)


class TImage(TGraphicControl):
    """Shows its `Picture`; its `Canvas` draws into the picture's bitmap."""

    def __init__(self, owner=None):
        _ExtCtrls.CreateImage(self, owner)


class TBevel(TGraphicControl):
    def __init__(self, owner=None):
        _ExtCtrls.CreateBevel(self, owner)


class TTimer(TComponent):
    """Calls `OnTimer(timer)` every `Interval` milliseconds from the
    application's message loop while `Enabled`; None stops the calls."""

    def __init__(self, owner=None):
        _ExtCtrls.CreateTimer(self, owner)


class TCustomPanel(TCustomControl):
    def __init__(self, owner=None):
        _ExtCtrls.CreateCustomPanel(self, owner)

    CreateParented = Constructor(_ExtCtrls.CreateParentedCustomPanel)


class TPanel(TCustomPanel):
    """A box with bevels and a caption that holds other controls."""

    def __init__(self, owner=None):
        _ExtCtrls.CreatePanel(self, owner)

    CreateParented = Constructor(_ExtCtrls.CreateParentedPanel)


class TPage(TCustomControl):
    """One page of a notebook (`notebook.Pages.Objects(i)`)."""

    def __init__(self, owner=None):
        _ExtCtrls.CreatePage(self, owner)

    CreateParented = Constructor(_ExtCtrls.CreateParentedPage)


class TNotebook(TCustomControl):
    """Pages of which one (`PageIndex`, `ActivePage`) shows; an index
    outside the pages is ignored."""

    def __init__(self, owner=None):
        _ExtCtrls.CreateNotebook(self, owner)

    CreateParented = Constructor(_ExtCtrls.CreateParentedNotebook)


class THeader(TCustomControl):
    """Captioned sections (`Sections`) a user resizes by dragging their
    edges: `OnSizing(header, section, width)` while dragging,
    `OnSized(...)` at the end; `SectionWidth(i)`, `SetSectionWidth(i, w)`."""

    def __init__(self, owner=None):
        _ExtCtrls.CreateHeader(self, owner)

    CreateParented = Constructor(_ExtCtrls.CreateParentedHeader)


class TCustomRadioGroup(TCustomGroupBox):
    def __init__(self, owner=None):
        _ExtCtrls.CreateCustomRadioGroup(self, owner)

    CreateParented = Constructor(_ExtCtrls.CreateParentedCustomRadioGroup)


class TRadioGroup(TCustomRadioGroup):
    """A radio button for each line of `Items`, in `Columns`; `ItemIndex`
    is the checked one (-1: none), clamped to the items."""

    def __init__(self, owner=None):
        _ExtCtrls.CreateRadioGroup(self, owner)

    CreateParented = Constructor(_ExtCtrls.CreateParentedRadioGroup)


class TSplitter(TGraphicControl):
    """A bar that resizes its aligned neighbour when dragged (never below
    `MinSize`); `OnMoved(splitter)` follows each drag."""

    def __init__(self, owner=None):
        _ExtCtrls.CreateSplitter(self, owner)


# The host classes "_ExtCtrls" makes, under their own names (see Classes.py).
TPyShape, TPyPaintBox, TPyImage, TPyBevel, TPyTimer = TShape, TPaintBox, TImage, TBevel, TTimer
TPyCustomPanel, TPyPanel, TPyPage, TPyNotebook = TCustomPanel, TPanel, TPage, TNotebook
TPyHeader, TPyCustomRadioGroup, TPyRadioGroup, TPySplitter = THeader, TCustomRadioGroup, TRadioGroup, TSplitter
