"""The framework's unit Graphics for scripts: colours, fonts, pens, brushes,
canvases, bitmaps, icons, metafiles and pictures, with the framework's
constants under their usual names, so a script reads like the framework's
code:

    b = TBitmap()
    b.Width, b.Height = 64, 64
    b.Canvas.Brush.Color = clRed
    b.Canvas.FillRect(Rect(0, 0, 32, 32))

Sub-objects (a canvas's `Font`, `Pen` and `Brush`, a bitmap's `Canvas`, a
picture's `Bitmap`) belong to their holder: reading one gives a link to it,
writing one copies the given object into it (`Assign`)."""

import struct

import _Graphics
from System import TObject
from Classes import TPersistent

# ---- Colours (TColor: $00BBGGRR, or a system colour index with the high byte set)
clBlack = 0x000000
clMaroon = 0x000080
clGreen = 0x008000
clOlive = 0x008080
clNavy = 0x800000
clPurple = 0x800080
clTeal = 0x808000
clGray = 0x808080
clSilver = 0xC0C0C0
clRed = 0x0000FF
clLime = 0x00FF00
clYellow = 0x00FFFF
clBlue = 0xFF0000
clFuchsia = 0xFF00FF
clAqua = 0xFFFF00
clLtGray = 0xC0C0C0
clDkGray = 0x808080
clWhite = 0xFFFFFF
clMoneyGreen = 0xC0DCC0
clSkyBlue = 0xF0CAA6
clCream = 0xF0FBFF
clMedGray = 0xA4A0A0
clNone = 0x1FFFFFFF
clDefault = 0x20000000

# The system colours are negative as 32-bit TColor values (high byte $FF).
clSystemColor = -0x1000000


def _sys(index):
    return clSystemColor | index


clScrollBar = _sys(0)
clBackground = _sys(1)
clActiveCaption = _sys(2)
clInactiveCaption = _sys(3)
clMenu = _sys(4)
clWindow = _sys(5)
clWindowFrame = _sys(6)
clMenuText = _sys(7)
clWindowText = _sys(8)
clCaptionText = _sys(9)
clActiveBorder = _sys(10)
clInactiveBorder = _sys(11)
clAppWorkSpace = _sys(12)
clHighlight = _sys(13)
clHighlightText = _sys(14)
clBtnFace = _sys(15)
clBtnShadow = _sys(16)
clGrayText = _sys(17)
clBtnText = _sys(18)
clInactiveCaptionText = _sys(19)
clBtnHighlight = _sys(20)
cl3DDkShadow = _sys(21)
cl3DLight = _sys(22)
clInfoText = _sys(23)
clInfoBk = _sys(24)
clHotLight = _sys(26)
clGradientActiveCaption = _sys(27)
clGradientInactiveCaption = _sys(28)
clMenuHighlight = _sys(29)
clMenuBar = _sys(30)


def RGB(r, g, b):
    """The TColor of a red, green and blue byte."""
    return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16)


# ---- Fonts
fsBold, fsItalic, fsUnderline, fsStrikeOut = range(4)  # Style members: f.Style = [fsBold]
fpDefault, fpVariable, fpFixed = range(3)
ANSI_CHARSET, DEFAULT_CHARSET, SYMBOL_CHARSET = 0, 1, 2

# ---- Pens
psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame = range(7)
(pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot, pmMergeNotPen,
 pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor) = range(16)

# ---- Brushes
bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross = range(8)

# ---- Copy modes (raster operations of CopyRect and Draw)
cmBlackness = 0x00000042
cmDstInvert = 0x00550009
cmMergeCopy = 0x00C000CA
cmMergePaint = 0x00BB0226
cmNotSrcCopy = 0x00330008
cmNotSrcErase = 0x001100A6
cmPatCopy = 0x00F00021
cmPatInvert = 0x005A0049
cmPatPaint = 0x00FB0A09
cmSrcAnd = 0x008800C6
cmSrcCopy = 0x00CC0020
cmSrcErase = 0x00440328
cmSrcInvert = 0x00660046
cmSrcPaint = 0x00EE0086
cmWhiteness = 0x00FF0062

# ---- Bitmaps
pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit, pfCustom = range(9)
tmAuto, tmFixed = range(2)
bmDIB, bmDDB = range(2)

# ---- Progress stages of OnProgress
psStarting, psRunning, psEnding = range(3)


# ---- Points and rectangles

_source = None


def _canvas():
    # The record types have no constructor of their own: fresh ones are read
    # from an empty bitmap's canvas, whose PenPos and ClipRect are new
    # objects on each read. The bitmap is made once and kept.
    global _source
    if _source is None:
        b = TBitmap()
        _source = (b, b.Canvas)
    return _source[1]


def Point(x, y):
    """A new TPoint record."""
    p = _canvas().PenPos
    p.x, p.y = x, y
    return p


def Rect(left, top, right, bottom):
    """A new TRect record."""
    r = _canvas().ClipRect
    r.Left, r.Top, r.Right, r.Bottom = left, top, right, bottom
    return r


def Bounds(left, top, width, height):
    """The TRect of a position and a size."""
    return Rect(left, top, left + width, top + height)


def _packed(points):
    # Point lists reach the host packed as 32-bit (x, y) pairs.
    flat = []
    for p in points:
        if isinstance(p, tuple):
            flat.extend(p)
        else:
            flat.extend((p.x, p.y))
    return struct.pack("<%di" % len(flat), *flat)


# ---- Classes

class TGraphicsObject(TPersistent):
    """A font, pen or brush: `OnChange` fires after every change."""

    def __init__(self):
        _Graphics.CreateGraphicsObject(self)


class TFont(TGraphicsObject):
    def __init__(self):
        _Graphics.CreateFont(self)


class TPen(TGraphicsObject):
    def __init__(self):
        _Graphics.CreatePen(self)


class TBrush(TGraphicsObject):
    """A brush; `Bitmap` is a link to a bitmap the script keeps alive."""

    def __init__(self):
        _Graphics.CreateBrush(self)


class TCanvas(TPersistent):
    """A drawing surface. Rectangles are TRect records (`Rect(...)`),
    point lists sequences of TPoint records or (x, y) tuples."""

    def __init__(self):
        _Graphics.CreateCanvas(self)

    def Polygon(self, points):
        self.PackedPolygon(_packed(points))

    def Polyline(self, points):
        self.PackedPolyline(_packed(points))


class TGraphic(TPersistent):
    def __init__(self):
        _Graphics.CreateGraphic(self)


class TPicture(TPersistent):
    """Holds one graphic; `Bitmap`, `Icon` and `Metafile` make one of that
    kind on first read."""

    def __init__(self):
        _Graphics.CreatePicture(self)


class TMetafileCanvas(TCanvas):
    """A canvas recording into `metafile` (never None)."""

    def __init__(self, metafile, referenceDevice):
        _Graphics.CreateMetafileCanvas(self, metafile, referenceDevice)

    @classmethod
    def CreateWithComment(cls, metafile, referenceDevice, createdBy, description):
        self = cls.__new__(cls)
        _Graphics.CreateWithCommentMetafileCanvas(self, metafile, referenceDevice, createdBy, description)
        return self


class TSharedImage(TObject):
    def __init__(self):
        _Graphics.CreateSharedImage(self)


class TMetafileImage(TSharedImage):
    def __init__(self):
        _Graphics.CreateMetafileImage(self)


class TMetafile(TGraphic):
    def __init__(self):
        _Graphics.CreateMetafile(self)


class TBitmapImage(TSharedImage):
    def __init__(self):
        _Graphics.CreateBitmapImage(self)


class TBitmap(TGraphic):
    def __init__(self):
        _Graphics.CreateBitmap(self)


class TIconImage(TSharedImage):
    def __init__(self):
        _Graphics.CreateIconImage(self)


class TIcon(TGraphic):
    def __init__(self):
        _Graphics.CreateIcon(self)


# The host classes "_Graphics" makes, under their own names (see Classes.py).
TPyGraphicsObject, TPyFont, TPyPen, TPyBrush = TGraphicsObject, TFont, TPen, TBrush
TPyCanvas, TPyGraphic, TPyPicture, TPyMetafileCanvas = TCanvas, TGraphic, TPicture, TMetafileCanvas
TPySharedImage, TPyMetafileImage, TPyMetafile = TSharedImage, TMetafileImage, TMetafile
TPyBitmapImage, TPyBitmap, TPyIconImage, TPyIcon = TBitmapImage, TBitmap, TIconImage, TIcon
