"""The framework's unit Controls for scripts: the control base classes,
drag objects, control canvases, change links and image lists, with the
framework's constants under their usual names.

    c = TWinControl(None)
    c.SetBounds(10, 10, 200, 100)
    c.Align = alClient

Input reaches a control through the same path a window's input takes:
`c.MouseDown(mbLeft, [ssShift], x, y)`, `c.MouseUp(...)`, `c.KeyDown(key,
[])`, `c.Click()`; a script can drive and test its own controls so."""

import _Controls
from System import Constructor, TObject
from Classes import TComponent
from Graphics import TCanvas

# ---- Alignment (TControl.Align)
alNone, alTop, alBottom, alLeft, alRight, alClient = range(6)

# ---- Cursors (TCursor)
crDefault = 0
crNone = -1
crArrow = -2
crCross = -3
crIBeam = -4
crSizeNESW = -6
crSizeNS = -7
crSizeNWSE = -8
crSizeWE = -9
crUpArrow = -10
crHourGlass = -11
crDrag = -12
crNoDrop = -13
crHSplit = -14
crVSplit = -15
crMultiDrag = -16
crSQLWait = -17
crNo = -18
crAppStart = -19
crHelp = -20
crHandPoint = -21
crSizeAll = -22
crSize = crSizeAll

# ---- Modal results (TCustomForm.ModalResult, ShowModal)
mrNone, mrOk, mrCancel, mrAbort, mrRetry, mrIgnore, mrYes, mrNo, mrAll = range(9)

# ---- Mouse buttons and the shift state of input events
mbLeft, mbRight, mbMiddle = range(3)
ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble = range(7)

# ---- Members of ControlState and ControlStyle
(csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing, csCreating,
 csPaintCopy) = range(8)
(csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed, csSetCaption,
 csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible, csReplicatable,
 csNoStdEvents, csDisplayDragImage, csReflector) = range(15)

# ---- Dragging
dmManual, dmAutomatic = range(2)  # DragMode
dsDragEnter, dsDragLeave, dsDragMove = range(3)  # the State of OnDragOver

# ---- Image lists
dsFocus, dsSelected, dsNormal, dsTransparent = range(4)  # DrawingStyle
itImage, itMask = range(2)  # ImageType

# ---- Messages and keys a script may `Perform` or simulate
WM_SETFOCUS = 0x0007
WM_KILLFOCUS = 0x0008
WM_PAINT = 0x000F
WM_CLOSE = 0x0010  # posted to a form: it closes (Close) when the loop gets it
WM_KEYDOWN = 0x0100
WM_KEYUP = 0x0101
WM_CHAR = 0x0102
WM_MOUSEMOVE = 0x0200
WM_LBUTTONDOWN, WM_LBUTTONUP, WM_LBUTTONDBLCLK = 0x0201, 0x0202, 0x0203
WM_RBUTTONDOWN, WM_RBUTTONUP = 0x0204, 0x0205
WM_MBUTTONDOWN, WM_MBUTTONUP = 0x0207, 0x0208
CM_BASE = 0xB000
CM_ENABLEDCHANGED = CM_BASE + 3
CM_VISIBLECHANGED = CM_BASE + 9
CM_TEXTCHANGED = CM_BASE + 18
VK_BACK, VK_TAB, VK_RETURN, VK_SHIFT, VK_CONTROL, VK_MENU, VK_ESCAPE, VK_SPACE = (
    0x08, 0x09, 0x0D, 0x10, 0x11, 0x12, 0x1B, 0x20)
VK_LEFT, VK_UP, VK_RIGHT, VK_DOWN, VK_DELETE = 0x25, 0x26, 0x27, 0x28, 0x2E


def PackPoint(x, y):
    """The LParam of a mouse message at (x, y) of the control's client area:
    `c.PostMessage(WM_LBUTTONDOWN, 0, PackPoint(5, 5))` queues a press the
    message loop hands to the control (its `OnMouseDown`); a click comes
    from `MouseDown` and `MouseUp`, the input path a window's input takes."""
    return ((y & 0xFFFFFFFF) << 32 | (x & 0xFFFFFFFF)) - ((y & 0x80000000) << 33)


class TDragObject(TObject):
    def __init__(self):
        _Controls.CreateDragObject(self)


class TDragControlObject(TDragObject):
    """The drag object of a dragged control (`Control`, read-only)."""

    def __init__(self, control):
        _Controls.CreateDragControlObject(self, control)


class TControlCanvas(TCanvas):
    """A canvas drawing on its `Control`."""

    def __init__(self):
        _Controls.CreateControlCanvas(self)


class TControl(TComponent):
    """A control: position and size, parent, visibility, input. A method
    written to `WindowProc` sees every message first; the control's own
    procedure runs after it."""

    def __init__(self, owner=None):
        _Controls.CreateControl(self, owner)


class TWinControl(TControl):
    """A windowed control: the parent of other controls, focus and tab order.
    `CreateParented(window)` puts it in a backend window (an opaque number)."""

    def __init__(self, owner=None):
        _Controls.CreateWinControl(self, owner)

    CreateParented = Constructor(_Controls.CreateParentedWinControl)


class TGraphicControl(TControl):
    def __init__(self, owner=None):
        _Controls.CreateGraphicControl(self, owner)


class TCustomControl(TWinControl):
    def __init__(self, owner=None):
        _Controls.CreateCustomControl(self, owner)

    CreateParented = Constructor(_Controls.CreateParentedCustomControl)


class THintWindow(TCustomControl):
    def __init__(self, owner=None):
        _Controls.CreateHintWindow(self, owner)

    CreateParented = Constructor(_Controls.CreateParentedHintWindow)


class TChangeLink(TObject):
    """Told (`OnChange`) when its `Sender`, an image list, changes."""

    def __init__(self):
        _Controls.CreateChangeLink(self)


class TCustomImageList(TComponent):
    """Images of one size: `Add`, `Draw`, `Count`, `Clear`."""

    def __init__(self, owner=None):
        _Controls.CreateCustomImageList(self, owner)

    CreateSize = Constructor(_Controls.CreateSizeCustomImageList)


class TImageList(TCustomImageList):
    def __init__(self, owner=None):
        _Controls.CreateImageList(self, owner)

    CreateSize = Constructor(_Controls.CreateSizeImageList)


# The host classes "_Controls" makes, under their own names (see Classes.py).
TPyDragObject, TPyDragControlObject, TPyControlCanvas = TDragObject, TDragControlObject, TControlCanvas
TPyControl, TPyWinControl, TPyGraphicControl = TControl, TWinControl, TGraphicControl
TPyCustomControl, TPyHintWindow, TPyChangeLink = TCustomControl, THintWindow, TChangeLink
TPyCustomImageList, TPyImageList = TCustomImageList, TImageList
