// How the standard controls look, and rendering a control tree onto a
// canvas. Each control draws into the rectangle it is given, so the same
// code paints a control's own canvas and a whole form's picture.
#include "vcl/ObjectGuard.h"
#include "vcl/StdCtrls.h"
#include "vcl/internal/StdCtrlsDraw.h"

#include <algorithm>

namespace vcl {

namespace detail {

// An ampersand is consumed together with the character after it: a doubled one yields a single
// '&', any other pair yields just the second character, and one at the very end vanishes. "Save &&
// E&xit" becomes "Save & Exit".
std::string StripAccel(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') out += '&';
            ++i;
            if (i < text.size() && text[i] != '&') out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// An empty or inverted rectangle returns before the brush is touched. Otherwise the brush is left
// solid in the given colour, which is why callers run UseFont again between a Fill and the text
// that goes over it.
void Fill(TCanvas* canvas, const TRect& r, TColor color) {
    if (r.Width() <= 0 || r.Height() <= 0) return;
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    canvas->FillRect(r);
}

namespace {

// As with GDI's LineTo, the end point itself is not drawn, so the line covers x1 to x2 - 1. Ring
// relies on this for its corners.
void HLine(TCanvas* canvas, int x1, int x2, int y, TColor color) {
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x1, y);
    canvas->LineTo(x2, y);
}

void VLine(TCanvas* canvas, int x, int y1, int y2, TColor color) {
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(color);
    canvas->MoveTo(x, y1);
    canvas->LineTo(x, y2);
}

// One ring of a 3D frame: `topLeft` on the top and left edges, `bottomRight` on the others.
void Ring(TCanvas* canvas, const TRect& r, TColor topLeft, TColor bottomRight) {
    HLine(canvas, r.Left, r.Right - 1, r.Top, topLeft);
    VLine(canvas, r.Left, r.Top, r.Bottom - 1, topLeft);
    HLine(canvas, r.Left, r.Right, r.Bottom - 1, bottomRight);
    VLine(canvas, r.Right - 1, r.Top, r.Bottom - 1, bottomRight);
}

// A positive d moves every edge inward, so the result is smaller by 2 * d in each direction.
// Inflate(r, 1) is the second ring of a frame, Inflate(r, 2) what is left inside both.
TRect Inflate(const TRect& r, int d) {
    return Rect(r.Left + d, r.Top + d, r.Right - d, r.Bottom - d);
}

} // namespace

// Draws two nested one-pixel rings and returns the interior, in which callers lay out their
// content. Swapping light and dark between the edges makes the box look raised or sunken. Below 4
// pixels either way the rings would overlap, so nothing is drawn and r comes back unchanged; at
// exactly 4 the interior is empty.
TRect DrawFrame3D(TCanvas* canvas, TRect r, bool raised) {
    if (r.Width() < 4 || r.Height() < 4) return r;
    if (raised) {
        Ring(canvas, r, clBtnHighlight, clBlack);
        Ring(canvas, Inflate(r, 1), clBtnFace, clBtnShadow);
    } else {
        Ring(canvas, r, clBtnShadow, clBtnHighlight);
        Ring(canvas, Inflate(r, 1), clBlack, clBtnFace);
    }
    return Inflate(r, 2);
}

// Prepares the canvas for text. It must run before any TextWidth or TextHeight call whose result
// should match this control's font, and after any Fill, since the clear brush keeps text from
// painting its own background. Running it again also undoes a temporary text colour such as
// clHighlightText.
void UseFont(TCanvas* canvas, const TControl* control) {
    canvas->SetFont(control->Font());
    // The grey goes on after SetFont, which would otherwise bring the control's own colour back.
    if (!control->Enabled()) canvas->Font()->SetColor(clGrayText);
    canvas->Brush()->SetStyle(bsClear);
}

// Splits at line breaks first, then wraps each paragraph that is too wide, measuring with the
// canvas's current font. At least one line always comes back, because the loop also runs for start
// == text.size(): empty text gives one empty line, and "a\n" gives "a" and an empty line.
std::vector<std::string> TextLines(TCanvas* canvas, const std::string& text, int width, bool wrap) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        std::string para =
            text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (!wrap || para.empty() || canvas->TextWidth(para) <= width) {
            lines.push_back(para);
        } else {
            // Greedy: as many words as fit; a word wider than the box stands alone.
            std::string line;
            std::size_t i = 0;
            // With 10-pixel characters and a width of 70, "one two three" first collects "one two"
            // (70 fits), then finds 130 too wide, stores "one two" and goes on with "three".
            while (i < para.size()) {
                std::size_t j = para.find(' ', i);
                std::string word =
                    para.substr(i, j == std::string::npos ? std::string::npos : j - i);
                std::string candidate = line.empty() ? word : line + " " + word;
                // The test for an empty line lets an overlong word start a line without pushing an
                // empty one before it.
                if (!line.empty() && canvas->TextWidth(candidate) > width) {
                    lines.push_back(line);
                    line = word;
                } else {
                    line = candidate;
                }
                // No further space means this was the last word; the text gathered so far is
                // stored after the loop.
                if (j == std::string::npos) break;
                i = j + 1;
            }
            lines.push_back(line);
        }
        if (end == std::string::npos) break;
        // A "\r\n" pair counts as one break, so it must be skipped as two characters or each such
        // line end would add an empty line. A lone '\r' or '\n' is skipped as one.
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// Stacks the lines at a uniform height and places the whole block by `layout`, each line by
// `alignment`. Two lines of 13 pixels centred in a height of 40 start at Top + 7. If the block is
// taller than r, centring or bottom layout starts above r.Top, and TextRect clips what falls
// outside.
void DrawLines(TCanvas* canvas, const TRect& r, const std::vector<std::string>& lines,
               TAlignment alignment, TTextLayout layout) {
    // One height, measured from a sample with a capital and a descender, serves all lines, so the
    // spacing does not depend on their text. The lower bound of 1 keeps y advancing.
    const int lineHeight = std::max(canvas->TextHeight("Wg"), 1);
    const int total = lineHeight * static_cast<int>(lines.size());
    int y = r.Top;
    if (layout == TTextLayout::tlCenter)
        y = r.Top + (r.Height() - total) / 2;
    else if (layout == TTextLayout::tlBottom)
        y = r.Bottom - total;
    canvas->Brush()->SetStyle(bsClear);
    for (const std::string& line : lines) {
        int x = r.Left;
        if (alignment != TAlignment::taLeftJustify) {
            const int w = canvas->TextWidth(line);
            x = alignment == TAlignment::taCenter ? r.Left + (r.Width() - w) / 2 : r.Right - w;
        }
        // An empty line draws nothing but still advances y, which preserves blank lines.
        if (!line.empty()) canvas->TextRect(r, x, y, line);
        y += lineHeight;
    }
}

// The box is filled before its sunken frame, as the fill covers the full rectangle. The grayed
// state still gets a tick, told apart by the button-coloured box and the shadow ink.
void DrawCheckMark(TCanvas* canvas, const TRect& box, TCheckBoxState state, bool enabled) {
    Fill(canvas, box, state == TCheckBoxState::cbGrayed ? clBtnFace : clWindow);
    const TRect inner = DrawFrame3D(canvas, box, false);
    if (state == TCheckBoxState::cbUnchecked) return;
    // A tick: two strokes, three pixels wide.
    const TColor ink = state == TCheckBoxState::cbGrayed || !enabled ? clBtnShadow : clWindowText;
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetColor(ink);
    canvas->Pen()->SetWidth(2);
    // The tick's points scale with the interior. A 13 by 13 box at 0,0 has an interior from 2 to
    // 11, giving l = t = 3 and w = h = 7, so the strokes run (3,6), (5,9), (10,3).
    const int l = inner.Left + 1, t = inner.Top + 1, w = inner.Width() - 2, h = inner.Height() - 2;
    const TPoint tick[] = {{l, t + h / 2}, {l + w / 3, t + h - 1}, {l + w, t}};
    canvas->Polyline(tick);
    // The pen belongs to the canvas and outlives this call, so its width goes back to 1 for
    // whatever is drawn next.
    canvas->Pen()->SetWidth(1);
}

void DrawRadioMark(TCanvas* canvas, const TRect& box, bool checked, bool enabled) {
    canvas->Pen()->SetStyle(psSolid);
    canvas->Pen()->SetWidth(1);
    canvas->Pen()->SetColor(clBtnShadow);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindow);
    canvas->Ellipse(box);
    if (checked) {
        // The dot is inset by a quarter of the box, at least 2 pixels: in a 13-pixel box d is 3,
        // which leaves a dot 7 across.
        const int d = std::max(box.Width() / 4, 2);
        canvas->Pen()->SetColor(enabled ? clWindowText : clBtnShadow);
        canvas->Brush()->SetColor(enabled ? clWindowText : clBtnShadow);
        canvas->Ellipse(Rect(box.Left + d, box.Top + d, box.Right - d, box.Bottom - d));
    }
}

} // namespace detail

using namespace detail;

// ---- Rendering a tree -------------------------------------------------------------------------

namespace {

// The size a control renders at: a form shows its client area (its children
// sit there), every other control its whole bounds.
TRect RenderArea(TControl* control) {
    if (dynamic_cast<TCustomForm*>(control))
        return Rect(0, 0, control->ClientWidth(), control->ClientHeight());
    return Rect(0, 0, control->Width(), control->Height());
}

// The canvas a control paints itself on (null: it has none).
TCanvas* OwnCanvas(TControl* control) {
    // The qualified call picks the base class's Canvas even where a derived class declares one of
    // its own under that name.
    if (auto* g = dynamic_cast<TGraphicControl*>(control)) return g->TGraphicControl::Canvas();
    if (auto* c = dynamic_cast<TCustomControl*>(control)) return c->Canvas();
    if (auto* form = dynamic_cast<TCustomForm*>(control)) return form->Canvas();
    return nullptr;
}

// Lets a control paint on its own canvas over a copy of what lies beneath it
// (so the parts it leaves alone, around a circle say, show its parent), then
// copies the result back. A form paints its colour, then its OnPaint.
void PaintOnOwnCanvas(TControl* control, TCanvas* own, TCanvas* target, const TRect& at) {
    // The control's canvas starts at 0,0 while `at` is its place on the target, so both copies
    // translate between these two rectangles of equal size.
    const TRect area = Rect(0, 0, at.Width(), at.Height());
    // The copy mode is set explicitly before each copy, because an earlier paint handler may have
    // left another one on the canvas. Font, brush and pen are reset below for the same reason, so
    // each paint starts from the same state.
    own->SetCopyMode(cmSrcCopy);
    own->CopyRect(area, target, at);
    own->SetFont(control->Font());
    own->Brush()->SetStyle(bsSolid);
    own->Brush()->SetColor(control->Color());
    own->Pen()->SetStyle(psSolid);
    own->Pen()->SetColor(clBlack);
    own->Pen()->SetWidth(1);
    // Paint and OnPaint can run user code that frees the control. `own` was obtained from the
    // control, so after that it must not be used, and the copy back is skipped.
    TObjectGuard guard(control);
    if (auto* g = dynamic_cast<TGraphicControl*>(control)) {
        g->Paint();
    } else if (auto* form = dynamic_cast<TCustomForm*>(control)) {
        own->FillRect(area);
        if (form->OnPaint) form->OnPaint(form);
    } else {
        // The static_cast holds because OwnCanvas returns a canvas for just three kinds of
        // control, and the other two were handled above.
        static_cast<TCustomControl*>(control)->Paint();
    }
    if (!guard.Alive()) return;
    target->SetCopyMode(cmSrcCopy);
    target->CopyRect(at, own, area);
}

// Draws the control at x, y on the target and then recurses into its children, which therefore
// appear on top of it. A hidden or empty control drops its whole subtree. The root is exempt from
// the visibility test, so a hidden form can still be rendered.
void PaintTree(TControl* control, TCanvas* target, int x, int y, bool root) {
    if (!root && !control->Visible()) return;
    const TRect area = RenderArea(control);
    if (area.Width() <= 0 || area.Height() <= 0) return;
    const TRect at = Bounds(x, y, area.Width(), area.Height());
    TObjectGuard guard(control);
    // DrawOn is preferred since it paints straight onto the target; the detour through the
    // control's own canvas is for controls without it. With neither, a plain block of the
    // control's colour stands in.
    if (auto* self = dynamic_cast<TDrawsItself*>(control))
        self->DrawOn(target, at);
    else if (TCanvas* own = OwnCanvas(control))
        PaintOnOwnCanvas(control, own, target, at);
    else
        Fill(target, at, control->Color());
    // Drawing may have run a handler that freed the control, so this test must come before
    // `control` is used again.
    if (!guard.Alive()) return;
    TWinControl* window = control->AsWinControl();
    if (!window) return;
    // Children back to front, from a copy of the list: a handler painting
    // one may change the tree.
    const std::vector<TControl*> children = window->ControlList();
    for (TControl* child : children) {
        // Both tests are repeated for each child: the first because a child's handler may free
        // this parent, the second so that a child taken out of the tree by an earlier handler is
        // passed over.
        if (!guard.Alive()) return;
        if (window->ContainsControl(child))
            PaintTree(child, target, x + child->Left(), y + child->Top(), false);
    }
}

} // namespace

// Does nothing if either pointer is null. Passing true marks the control as the root, which is
// drawn whether or not it is visible.
void PaintTo(TControl* control, TCanvas* canvas, int x, int y) {
    if (control && canvas) PaintTree(control, canvas, x, y, true);
}

void PaintTo(TControl* control, TBitmap* bitmap) {
    if (!control || !bitmap) return;
    const TRect area = RenderArea(control);
    // The bitmap takes the size of the rendered area, whatever size it had before. A control with
    // an empty area gives a 1 by 1 bitmap on which PaintTree draws nothing.
    bitmap->SetSize(std::max(area.Width(), 1), std::max(area.Height(), 1));
    PaintTo(control, bitmap->Canvas(), 0, 0);
}

// ---- Each control's look ----------------------------------------------------------------------

void TCustomGroupBox::Paint() {
    DrawOn(Canvas(), ClientRect());
}

// The order makes the caption's gap: background, then the frame all the way round, then a patch of
// background over the frame's top line, then the text. The font is selected before measuring
// because the frame's top depends on the text height; at 13 pixels it lies 6 below bounds.Top.
void TCustomGroupBox::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    UseFont(canvas, this);
    const std::string text = StripAccel(Caption());
    const int th = canvas->TextHeight("Wg");
    // An etched frame from the middle of the caption's line down.
    TRect frame = Rect(bounds.Left, bounds.Top + th / 2, bounds.Right, bounds.Bottom);
    if (frame.Width() > 2 && frame.Height() > 2) {
        // Rectangle fills its inside with the current brush, so the brush is cleared to draw
        // outlines alone.
        canvas->Brush()->SetStyle(bsClear);
        canvas->Pen()->SetStyle(psSolid);
        canvas->Pen()->SetWidth(1);
        canvas->Pen()->SetColor(clBtnHighlight);
        // The light rectangle is shifted one pixel right and down and drawn first; the dark one
        // then covers it where they cross, which gives the groove.
        canvas->Rectangle(Rect(frame.Left + 1, frame.Top + 1, frame.Right, frame.Bottom));
        canvas->Pen()->SetColor(clBtnShadow);
        canvas->Rectangle(Rect(frame.Left, frame.Top, frame.Right - 1, frame.Bottom - 1));
    }
    if (!text.empty()) {
        const int tw = canvas->TextWidth(text);
        // The patch begins 8 pixels in and is 4 wider than the text, leaving 2 pixels free on each
        // side. It is cut off at the right edge of the group box.
        const TRect label = Rect(bounds.Left + 8, bounds.Top,
                                 std::min(bounds.Left + 8 + tw + 4, bounds.Right), bounds.Top + th);
        Fill(canvas, label, Color());
        UseFont(canvas, this);
        canvas->TextRect(label, label.Left + 2, label.Top, text);
    }
}

void TCustomLabel::Paint() {
    DrawOn(Canvas(), ClientRect());
}

void TCustomLabel::DrawOn(TCanvas* canvas, const TRect& bounds) {
    // A transparent label skips the fill, so whatever the canvas already holds stays visible
    // behind the text.
    if (!transparent_) Fill(canvas, bounds, Color());
    UseFont(canvas, this);
    // UseFont has to come first, as TextLines wraps by widths measured with the canvas's font.
    DrawLines(canvas, bounds, TextLines(canvas, DisplayText(), bounds.Width(), wordWrap_),
              alignment_, layout_);
}

void TCustomStaticText::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    TRect inner = bounds;
    if (borderStyle_ == TStaticBorderStyle::sbsSunken) {
        inner = DrawFrame3D(canvas, bounds, false);
    } else if (borderStyle_ == TStaticBorderStyle::sbsSingle) {
        // FrameRect draws its one-pixel border with the brush, not the pen, hence the brush setup
        // here.
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clWindowFrame);
        canvas->FrameRect(bounds);
        inner = Rect(bounds.Left + 1, bounds.Top + 1, bounds.Right - 1, bounds.Bottom - 1);
    }
    UseFont(canvas, this);
    // With accelerators off, ampersands are ordinary text and the caption is shown as it stands.
    const std::string text = showAccelChar_ ? StripAccel(Caption()) : Caption();
    // Wrapping is off, but line breaks within the caption still start new lines.
    DrawLines(canvas, inner, TextLines(canvas, text, inner.Width(), false), alignment_,
              TTextLayout::tlTop);
}

void TCustomEdit::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    TRect inner =
        borderStyle_ == TBorderStyle::bsSingle ? DrawFrame3D(canvas, bounds, false) : bounds;
    inner = Rect(inner.Left + 1, inner.Top, inner.Right - 1, inner.Bottom);
    UseFont(canvas, this);
    // The mask has one character per char of the text, so selStart_ and selLength_ index `shown`
    // just as they index Text().
    const std::string shown = passwordChar_ ? std::string(Text().size(), passwordChar_) : Text();
    const int th = canvas->TextHeight("Wg");
    const int y = inner.Top + (inner.Height() - th) / 2;
    const bool showSelection = Focused() || !hideSelection_;
    // The line is drawn in three pieces, before, inside and after the selection, each placed by
    // measuring the text to its left. For "hello" with start 1 and length 3 they are "h", "ell"
    // and "o". The selection must lie within the text, because substr throws std::out_of_range for
    // a start past the end.
    if (showSelection && selLength_ > 0) {
        const int x1 = inner.Left + canvas->TextWidth(shown.substr(0, selStart_));
        const int x2 = inner.Left + canvas->TextWidth(shown.substr(0, selStart_ + selLength_));
        // The bar is cut at the inner right edge. If the selection begins beyond that edge the
        // rectangle is inverted and Fill ignores it.
        Fill(canvas, Rect(x1, y, std::min(x2, inner.Right), y + th), clHighlight);
        UseFont(canvas, this);
        canvas->TextRect(inner, inner.Left, y, shown.substr(0, selStart_));
        canvas->Font()->SetColor(clHighlightText);
        canvas->TextRect(inner, x1, y, shown.substr(selStart_, selLength_));
        // Brings back the normal text colour for the part after the selection.
        UseFont(canvas, this);
        canvas->TextRect(inner, x2, y, shown.substr(selStart_ + selLength_));
    } else {
        if (!shown.empty()) canvas->TextRect(inner, inner.Left, y, shown);
        // A focused edit always shows its selection, so this branch is reached with focus only
        // when nothing is selected; the caret then stands at selStart_.
        if (Focused()) {
            const int cx = inner.Left + canvas->TextWidth(shown.substr(0, selStart_));
            VLine(canvas, cx, y, y + th, clWindowText);
        }
    }
}

void TCustomMemo::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    TRect inner =
        BorderStyle() == TBorderStyle::bsSingle ? DrawFrame3D(canvas, bounds, false) : bounds;
    inner = Rect(inner.Left + 2, inner.Top + 1, inner.Right - 2, inner.Bottom);
    // A horizontal scroll bar means long lines run on past the edge, so it overrides word wrap.
    const bool wrap = wordWrap_ && scrollBars_ != TScrollStyle::ssHorizontal &&
                      scrollBars_ != TScrollStyle::ssBoth;
    UseFont(canvas, this);
    std::vector<std::string> lines;
    // Each stored line is split separately and the pieces are joined into one list. A blank stored
    // line yields one empty piece, so it keeps its row.
    for (int i = 0; i < lines_->Count(); ++i)
        for (std::string& part : TextLines(canvas, lines_->Strings(i), inner.Width(), wrap))
            lines.push_back(std::move(part));
    DrawLines(canvas, inner, lines, alignment_, TTextLayout::tlTop);
}

void TButton::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    TRect r = bounds;
    // The black frame takes one pixel on each side and the bevel moves inward. A 100 by 25 button
    // has an interior of 94 by 19 with it and 96 by 21 without.
    if (default_ || Focused()) {
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(clBlack);
        canvas->FrameRect(r);
        r = Rect(r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1);
    }
    const TRect inner = DrawFrame3D(canvas, r, true);
    UseFont(canvas, this);
    DrawLines(canvas, inner, TextLines(canvas, StripAccel(Caption()), inner.Width(), false),
              TAlignment::taCenter, TTextLayout::tlCenter);
}

namespace {

// The box and the caption's place of a check box or radio button.
void SplitMark(const TRect& bounds, TLeftRight alignment, TRect& box, TRect& text) {
    // The mark is a square of up to 13 pixels, smaller in a lower control and never negative. In a
    // height of 17 it starts 2 pixels below the top.
    const int size = std::min(13, std::max(bounds.Height(), 0));
    const int top = bounds.Top + (bounds.Height() - size) / 2;
    // The alignment names the side the caption is on, so taLeftJustify puts the mark at the right.
    // In bounds from 0 to 100 the box then spans 87 to 100 and the text 0 to 83, with a gap of 4.
    if (alignment == TAlignment::taLeftJustify) {
        box = Bounds(bounds.Right - size, top, size, size);
        text = Rect(bounds.Left, bounds.Top, box.Left - 4, bounds.Bottom);
    } else {
        box = Bounds(bounds.Left, top, size, size);
        text = Rect(box.Right + 4, bounds.Top, bounds.Right, bounds.Bottom);
    }
}

} // namespace

void TCustomCheckBox::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    TRect box, text;
    SplitMark(bounds, alignment_, box, text);
    DrawCheckMark(canvas, box, state_, Enabled());
    // Needed after the mark, whose drawing leaves a solid brush behind, and before the caption is
    // measured.
    UseFont(canvas, this);
    DrawLines(canvas, text, TextLines(canvas, StripAccel(Caption()), text.Width(), false),
              TAlignment::taLeftJustify, TTextLayout::tlCenter);
}

void TRadioButton::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    TRect box, text;
    SplitMark(bounds, alignment_, box, text);
    DrawRadioMark(canvas, box, checked_, Enabled());
    UseFont(canvas, this);
    DrawLines(canvas, text, TextLines(canvas, StripAccel(Caption()), text.Width(), false),
              TAlignment::taLeftJustify, TTextLayout::tlCenter);
}

// Walks the items from topIndex_, taking each place from ItemRect in client coordinates and
// shifting it by the corner of `bounds` to get the place on the target canvas. The guard is part
// of the loop condition because OnDrawItem may free the list box.
void TCustomListBox::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    if (borderStyle_ == TBorderStyle::bsSingle) DrawFrame3D(canvas, bounds, false);
    const TRect client = ClientRect();
    const bool ownerDraw = style_ != TListBoxStyle::lbStandard;
    TObjectGuard guard(this);
    for (int i = topIndex_; guard.Alive() && i < items_->Count(); ++i) {
        const TRect item = ItemRect(i);
        if (item.Width() <= 0 || item.Height() <= 0) {
            // Without columns the items run downwards, so the first empty one at or below the
            // client area's bottom ends the loop. In other cases an empty rectangle just skips
            // that item.
            if (columns_ == 0 && item.Top >= client.Bottom) break;
            continue;
        }
        TOwnerDrawState state;
        // selected_ is indexed by item number without a check, so it must hold an entry for every
        // item.
        const bool selected = selected_[static_cast<std::size_t>(i)];
        if (selected) state.Include(TOwnerDrawStateFlag::odSelected);
        if (Focused() && i == itemIndex_) state.Include(TOwnerDrawStateFlag::odFocused);
        if (!Enabled()) state.Include(TOwnerDrawStateFlag::odDisabled);
        const TRect target = Offset(item, bounds.Left, bounds.Top);
        // An owner-draw style without a handler falls through to the standard drawing below.
        if (ownerDraw && OnDrawItem) {
            // The handler draws on the list box's own canvas, in client
            // coordinates, as the framework gives it; that part is copied.
            TCanvas* own = Canvas();
            Fill(own, item, selected ? clHighlight : Color());
            UseFont(own, this);
            if (selected) own->Font()->SetColor(clHighlightText);
            // UseFont left the brush clear, so it is made solid again for a handler that fills its
            // background without choosing a brush.
            own->Brush()->SetStyle(bsSolid);
            own->Brush()->SetColor(selected ? clHighlight : Color());
            OnDrawItem(this, i, item, state);
            if (!guard.Alive()) return;
            if (own->Handle() != 0) canvas->CopyRect(target, own, item);
            continue;
        }
        Fill(canvas, target, selected ? clHighlight : Color());
        UseFont(canvas, this);
        if (selected) canvas->Font()->SetColor(clHighlightText);
        canvas->TextRect(target, target.Left + 2, target.Top, items_->Strings(i));
    }
}

// Serves both the edit part and the rows of the dropped list. An index outside the items, such as
// -1, makes the standard path show Text() instead of an item.
void TCustomComboBox::DrawItem(TCanvas* canvas, std::int32_t index, const TRect& rect,
                               TOwnerDrawState state) {
    const bool selected = state.Contains(TOwnerDrawStateFlag::odSelected);
    // No item (nothing selected): the place is only filled, also when owner-drawn.
    if (style_ >= TComboBoxStyle::csOwnerDrawFixed && OnDrawItem && index >= 0) {
        // The handler draws on the combo box's canvas from its top left.
        // A dropped item may be larger than the control, so the canvas
        // draws on a scratch image of the item's size for the call, which
        // is then copied into place.
        const TRect local = Rect(0, 0, std::max(rect.Width(), 1), std::max(rect.Height(), 1));
        TBitmap scratch;
        scratch.SetSize(local.Width(), local.Height());
        TCanvas* own = Canvas();
        // From here until SetHandle(0) the combo box's canvas draws into `scratch`, which
        // therefore has to outlive the handler call.
        own->SetHandle(scratch.Canvas()->Handle());
        TObjectGuard guard(this);
        try {
            Fill(own, local, selected ? clHighlight : Color());
            UseFont(own, this);
            if (selected) own->Font()->SetColor(clHighlightText);
            own->Brush()->SetStyle(bsSolid);
            own->Brush()->SetColor(selected ? clHighlight : Color());
            OnDrawItem(this, index, local, state);
        } catch (...) {
            // Unwinding destroys `scratch`, so the canvas must let go of its handle before the
            // exception travels on. If the handler freed the combo box, its canvas is left alone.
            if (guard.Alive()) own->SetHandle(0);
            throw;
        }
        if (guard.Alive()) own->SetHandle(0); // back to its own surface when next used
        // The copy reads the local scratch image and nothing of the combo box, so it needs no
        // guard.
        canvas->CopyRect(rect, scratch.Canvas(), local);
        return;
    }
    Fill(canvas, rect, selected ? clHighlight : Color());
    UseFont(canvas, this);
    if (selected) canvas->Font()->SetColor(clHighlightText);
    const std::string text =
        index >= 0 && index < items_->Count() ? items_->Strings(index) : Text();
    canvas->TextRect(rect, rect.Left + 2, rect.Top + (rect.Height() - canvas->TextHeight("Wg")) / 2,
                     text);
}

void TCustomComboBox::DrawOn(TCanvas* canvas, const TRect& bounds) {
    Fill(canvas, bounds, Color());
    const TRect inner = DrawFrame3D(canvas, bounds, false);
    // The drop-down button with its arrow.
    const int bw = std::min(17, inner.Width());
    const TRect button = Rect(inner.Right - bw, inner.Top, inner.Right, inner.Bottom);
    Fill(canvas, button, clBtnFace);
    DrawFrame3D(canvas, button, true);
    const int cx = button.Left + button.Width() / 2, cy = button.Top + button.Height() / 2;
    canvas->Pen()->SetColor(Enabled() ? clBtnText : clGrayText);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(Enabled() ? clBtnText : clGrayText);
    // Pen and brush share one colour, so outline and inside merge into a solid triangle 8 wide and
    // 4 high, pointing down.
    const TPoint arrow[] = {{cx - 4, cy - 2}, {cx + 4, cy - 2}, {cx, cy + 2}};
    canvas->Polygon(arrow);
    TObjectGuard guard(this);
    const TRect edit = Rect(inner.Left, inner.Top, button.Left, inner.Bottom);
    TOwnerDrawState editState;
    if (Focused())
        editState.Include(TOwnerDrawStateFlag::odSelected).Include(TOwnerDrawStateFlag::odFocused);
    // Outside the list styles -1 is passed, which has DrawItem show the typed text and not the
    // selected item.
    DrawItem(canvas, ListStyle() ? itemIndex_ : -1, edit, editState);
    // DrawItem may have run a handler that freed the combo box, so the guard is tested before
    // droppedDown_ is read.
    if (!guard.Alive() || !droppedDown_) return;
    // The dropped list hangs below the control, as the popup does.
    const int shown = std::min(dropDownCount_, items_->Count());
    int y = bounds.Bottom;
    int height = 0;
    std::vector<int> heights;
    // All rows are measured first, because the list's background and frame need the total height
    // and must be drawn beneath the rows. Three rows of 16 give 48, plus 2 for the frame lines.
    for (int i = 0; i < shown && guard.Alive(); ++i) {
        heights.push_back(MeasureItem(i));
        height += heights.back();
    }
    if (!guard.Alive()) return;
    const TRect list = Rect(bounds.Left, y, bounds.Right, y + height + 2);
    Fill(canvas, list, clWindow);
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(clWindowFrame);
    canvas->FrameRect(list);
    y += 1;
    // The earlier return on a dead guard ensures `heights` has an entry for each row here. Reusing
    // them keeps the rows in step with the frame.
    for (int i = 0; i < shown && guard.Alive(); ++i) {
        TOwnerDrawState state;
        if (i == itemIndex_) state.Include(TOwnerDrawStateFlag::odSelected);
        DrawItem(canvas, i,
                 Rect(list.Left + 1, y, list.Right - 1, y + heights[static_cast<std::size_t>(i)]),
                 state);
        y += heights[static_cast<std::size_t>(i)];
    }
}

void TScrollBar::DrawOn(TCanvas* canvas, const TRect& bounds) {
    const bool horizontal = kind_ == TScrollBarKind::sbHorizontal;
    Fill(canvas, bounds, clScrollBar);
    const int length = horizontal ? bounds.Width() : bounds.Height();
    const int thick = horizontal ? bounds.Height() : bounds.Width();
    // The arrow buttons are square until the bar gets too short; then each takes half its length
    // and no track remains.
    const int arrow = std::min(thick, length / 2);
    // Arrow buttons at both ends.
    const TRect first = horizontal
                            ? Rect(bounds.Left, bounds.Top, bounds.Left + arrow, bounds.Bottom)
                            : Rect(bounds.Left, bounds.Top, bounds.Right, bounds.Top + arrow);
    const TRect last = horizontal
                           ? Rect(bounds.Right - arrow, bounds.Top, bounds.Right, bounds.Bottom)
                           : Rect(bounds.Left, bounds.Bottom - arrow, bounds.Right, bounds.Bottom);
    const TColor ink = Enabled() ? clBtnText : clGrayText;
    for (int end = 0; end < 2; ++end) {
        const TRect& b = end == 0 ? first : last;
        const bool up = end == 0;
        Fill(canvas, b, clBtnFace);
        DrawFrame3D(canvas, b, true);
        // The triangle's half-size s is a fifth of the button's width, at least 2. In a 17-pixel
        // button s is 3: the tip lies 3 from the centre, the base 3 on the other side, reaching 6
        // to each side of the axis.
        const int cx = b.Left + b.Width() / 2, cy = b.Top + b.Height() / 2,
                  s = std::max(b.Width() / 5, 2);
        canvas->Pen()->SetColor(ink);
        canvas->Brush()->SetStyle(bsSolid);
        canvas->Brush()->SetColor(ink);
        if (horizontal) {
            const TPoint tri[] = {{up ? cx - s : cx + s, cy},
                                  {up ? cx + s : cx - s, cy - 2 * s},
                                  {up ? cx + s : cx - s, cy + 2 * s}};
            canvas->Polygon(tri);
        } else {
            const TPoint tri[] = {{cx, up ? cy - s : cy + s},
                                  {cx - 2 * s, up ? cy + s : cy - s},
                                  {cx + 2 * s, up ? cy + s : cy - s}};
            canvas->Polygon(tri);
        }
    }
    // The thumb, placed by the position within the range.
    const int track = length - 2 * arrow;
    // The thumb is as long as the bar is thick, at least 8 pixels, but never longer than the
    // track.
    const int thumb = std::min(std::max(thick, 8), std::max(track, 0));
    if (track <= 0 || thumb <= 0) return;
    // Widened before subtracting, since the distance between two int limits may not fit in an int.
    const long long range = static_cast<long long>(max_) - min_;
    // Scales the position to the space the thumb can move in. With length 200 and thickness 17 the
    // track is 166 and the thumb 17, so position 50 of 0 to 100 gives 50 * 149 / 100 = 74. At max_
    // the offset is 149 and the thumb touches the last arrow. An empty range puts it at the start
    // and avoids dividing by zero.
    const int offset =
        range > 0
            ? static_cast<int>((static_cast<long long>(position_ - min_) * (track - thumb)) / range)
            : 0;
    const TRect t = horizontal
                        ? Bounds(bounds.Left + arrow + offset, bounds.Top, thumb, bounds.Height())
                        : Bounds(bounds.Left, bounds.Top + arrow + offset, bounds.Width(), thumb);
    Fill(canvas, t, clBtnFace);
    DrawFrame3D(canvas, t, true);
}

} // namespace vcl
