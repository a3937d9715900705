// The graphic extra controls (shapes, paint boxes, images, bevels and
// splitters) and the 3D frame.

#include "vcl/ExtCtrls.h"

#include "vcl/ObjectGuard.h"
#include "vcl/SysUtils.h"

#include <algorithm>

namespace vcl {

namespace {

// Windows' split cursors; the control model names only the shapes it uses.
constexpr TCursor kHSplitCursor = -14;
// Used for splitters aligned to the top or bottom, which are dragged up and down. The other cursor
// is for those dragged sideways.
constexpr TCursor kVSplitCursor = -15;

// A solid band of pixels: edges drawn this way land on exact pixels, whatever
// the pen's geometry.
void Band(TCanvas* canvas, TColor color, const TRect& r) {
    // The brush keeps this style and color afterwards, so a caller that needs another brush has to
    // set it again. FillRect leaves out the right and bottom edges, so a rectangle from 0 to 1 is
    // exactly one pixel thick.
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    canvas->FillRect(r);
}

// Adds one flag to a control's style.
void AddStyle(TControl* control, TControlStyleFlag flag) {
    // This is a copy, so the flag takes effect only once the set is stored back. Flags that were
    // already there are kept.
    TControlStyle style = control->ControlStyle();
    style.Include(flag);
    control->SetControlStyle(style);
}

} // namespace

// Draws the frame as nested one-pixel rings and shrinks rect past each of them, so the caller gets
// back the area left inside. A 10 by 10 rectangle at 0,0 with width 2 comes back as 2,2,8,8.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width) {
    if (!canvas) return;
    // The size checks stop the loop when the rectangle is used up, whatever width is left. A 3 by
    // 3 rectangle with width 5 gets two rings, and then its width is -1.
    for (; width > 0 && rect.Width() > 0 && rect.Height() > 0; --width) {
        Band(canvas, topColor, Rect(rect.Left, rect.Top, rect.Right, rect.Top + 1));
        Band(canvas, topColor, Rect(rect.Left, rect.Top, rect.Left + 1, rect.Bottom));
        // Drawn after the top and left bands, so the top right and bottom left corner pixels take
        // bottomColor.
        Band(canvas, bottomColor, Rect(rect.Left, rect.Bottom - 1, rect.Right, rect.Bottom));
        Band(canvas, bottomColor, Rect(rect.Right - 1, rect.Top, rect.Right, rect.Bottom));
        rect = Rect(rect.Left + 1, rect.Top + 1, rect.Right - 1, rect.Bottom - 1);
    }
}

// ---- TShape ---------------------------------------------------------------------------------

TShape::TShape(TComponent* owner)
    : TGraphicControl(owner), pen_(std::make_unique<TPen>()), brush_(std::make_unique<TBrush>()) {
    AddStyle(this, TControlStyleFlag::csReplicatable);
    SetBounds(0, 0, 65, 65);
    brush_->SetColor(clWhite);
    // The handlers are attached after the white brush color is set, so this first change does not
    // call StyleChanged.
    pen_->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
    brush_->OnChange = TNotifyEvent(this, &TShape::StyleChanged);
}

TShape::~TShape() = default;

void TShape::SetShape(TShapeType value) {
    if (shape_ == value) return;
    shape_ = value;
    Invalidate();
}

void TShape::Paint() {
    TCanvas* c = TGraphicControl::Canvas();
    c->SetPen(pen_.get());
    c->SetBrush(brush_.get());
    const int penWidth = pen_->Width();
    // Moves the outline in by half the pen so that a thick line stays inside the control. With a
    // width of 65 and a pen of 4, x is 2 and w is 62, which puts the right edge at 64.
    int x = penWidth / 2, y = x;
    int w = Width() - penWidth + 1, h = Height() - penWidth + 1;
    // A pen of width 0 still draws one pixel. Without this step w would be one more than the
    // control's width; with it the result equals that of a pen of width 1.
    if (penWidth == 0) {
        --w;
        --h;
    }
    const int s = std::min(w, h);
    if (shape_ == TShapeType::stSquare || shape_ == TShapeType::stRoundSquare ||
        shape_ == TShapeType::stCircle) {
        // Centers the largest square that fits. At 100 by 40 with a pen of 1, s is 40, so x
        // becomes 30, y stays 0 and both sides are 40. The circle then needs no case of its own
        // below.
        x += (w - s) / 2;
        y += (h - s) / 2;
        w = h = s;
    }
    switch (shape_) {
    case TShapeType::stRectangle:
    case TShapeType::stSquare:
        c->Rectangle(x, y, x + w, y + h);
        break;
    case TShapeType::stRoundRect:
    case TShapeType::stRoundSquare:
        // The corner rounding follows the shorter side by whole-number division: a side of 65
        // gives 16.
        c->RoundRect(x, y, x + w, y + h, s / 4, s / 4);
        break;
    case TShapeType::stEllipse:
    case TShapeType::stCircle:
        c->Ellipse(x, y, x + w, y + h);
        break;
    }
}

// ---- TPaintBox ------------------------------------------------------------------------------

TPaintBox::TPaintBox(TComponent* owner) : TGraphicControl(owner) {
    AddStyle(this, TControlStyleFlag::csReplicatable);
    SetBounds(0, 0, 105, 105);
}

void TPaintBox::Paint() {
    TCanvas* c = Canvas();
    // Font and brush color are set again on every paint, so a handler starts from the control's
    // own settings whatever the last one left behind. With no handler, nothing is drawn.
    c->SetFont(Font());
    c->Brush()->SetColor(Color());
    if (OnPaint) OnPaint(this);
}

// ---- TImage ---------------------------------------------------------------------------------

TImage::TImage(TComponent* owner) : TGraphicControl(owner), picture_(std::make_unique<TPicture>()) {
    AddStyle(this, TControlStyleFlag::csReplicatable);
    picture_->OnChange = TNotifyEvent(this, &TImage::PictureChanged);
    picture_->OnProgress = TProgressEvent(this, &TImage::PictureProgress);
    SetBounds(0, 0, 105, 105);
}

TImage::~TImage() {
    // Detached first, because the picture is destroyed only after this body has run and must not
    // call back into an image that is being torn down.
    picture_->OnChange = nullptr;
    picture_->OnProgress = nullptr;
}

// Gives the canvas of the bitmap in the picture, not the one the control paints on. Although
// const, it fills an empty picture with a new bitmap of the control's size.
TCanvas* TImage::Canvas() const {
    if (!picture_->Graphic()) {
        TBitmap bitmap;
        // A control with no width or height still gets a bitmap of at least one pixel each way.
        bitmap.SetSize(std::max(Width(), 1), std::max(Height(), 1));
        picture_->SetGraphic(&bitmap);
    }
    // Fetched from the picture again, because the local bitmap above is gone by now.
    auto* bitmap = dynamic_cast<TBitmap*>(picture_->Graphic());
    if (!bitmap) throw EInvalidOperation("Can only modify an image if it contains a bitmap");
    return bitmap->Canvas();
}

void TImage::SetStretch(bool value) {
    if (stretch_ == value) return;
    stretch_ = value;
    Invalidate();
}

void TImage::SetCenter(bool value) {
    if (center_ == value) return;
    center_ = value;
    Invalidate();
}

void TImage::SetAutoSize(bool value) {
    autoSize_ = value;
    // An empty picture is skipped so that the control does not collapse to nothing. Setting true
    // again fits the size again, and setting false leaves the size as it is.
    if (autoSize_ && picture_->Width() > 0 && picture_->Height() > 0)
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
}

void TImage::SetTransparent(bool value) {
    if (transparent_ == value) return;
    transparent_ = value;
    // Calling the change handler passes the new flag on to the graphic and repaints.
    PictureChanged(this);
}

TRect TImage::DestRect() const {
    const int pw = picture_->Width(), ph = picture_->Height();
    // Stretching wins over centering. When centered, a picture larger than the control gets a
    // negative offset: 205 pixels in a width of 105 start at -50, so both sides are cut equally.
    if (stretch_) return ClientRect();
    if (center_) return Bounds((Width() - pw) / 2, (Height() - ph) / 2, pw, ph);
    return Rect(0, 0, pw, ph);
}

void TImage::Paint() {
    // The base class must be named here: plain Canvas() would give the picture's own bitmap canvas
    // and draw the picture onto itself.
    if (TGraphic* g = picture_->Graphic(); g && !g->Empty())
        TGraphicControl::Canvas()->StretchDraw(DestRect(), g);
}

void TImage::PictureChanged(TObject*) {
    if (autoSize_ && picture_->Width() > 0 && picture_->Height() > 0)
        SetBounds(Left(), Top(), picture_->Width(), picture_->Height());
    // Set only when it differs, so if the graphic reports this as another change, the nested call
    // finds the flag equal and goes no deeper.
    if (TGraphic* g = picture_->Graphic(); g && g->Transparent() != transparent_)
        g->SetTransparent(transparent_);
    Invalidate();
}

void TImage::PictureProgress(TObject*, TProgressStage stage, std::uint8_t percent, bool redrawNow,
                             const TRect& r, const std::string& msg) {
    // Passes the event on with the image as the sender.
    if (OnProgress) OnProgress(this, stage, percent, redrawNow, r, msg);
}

// ---- TBevel ---------------------------------------------------------------------------------

TBevel::TBevel(TComponent* owner) : TGraphicControl(owner) {
    AddStyle(this, TControlStyleFlag::csReplicatable);
    SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
    if (shape_ == value) return;
    shape_ = value;
    Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
    if (style_ == value) return;
    style_ = value;
    Invalidate();
}

void TBevel::Paint() {
    TCanvas* c = Canvas();
    // The first color goes to the top and left edges. Shadow there looks sunken and highlight
    // there looks raised, so the two styles only swap the colors.
    const TColor first = style_ == TBevelStyle::bsLowered ? clBtnShadow : clBtnHighlight;
    const TColor second = style_ == TBevelStyle::bsLowered ? clBtnHighlight : clBtnShadow;
    const int w = Width(), h = Height();
    TRect r;
    switch (shape_) {
    case TBevelShape::bsBox:
        r = Rect(0, 0, w, h);
        Frame3D(c, r, first, second, 1);
        break;
    case TBevelShape::bsFrame: // etched: a light frame one pixel below a dark one
        r = Rect(1, 1, w, h);
        Frame3D(c, r, second, second, 1);
        // Drawn second so that the first color wins at the two pixels where the frames cross.
        r = Rect(0, 0, w - 1, h - 1);
        Frame3D(c, r, first, first, 1);
        break;
    case TBevelShape::bsTopLine:
        Band(c, first, Rect(0, 0, w, 1));
        Band(c, second, Rect(0, 1, w, 2));
        break;
    case TBevelShape::bsBottomLine:
        // The pair of lines ends on the last row: with a height of 50 they fill rows 48 and 49.
        Band(c, first, Rect(0, h - 2, w, h - 1));
        Band(c, second, Rect(0, h - 1, w, h));
        break;
    case TBevelShape::bsLeftLine:
        Band(c, first, Rect(0, 0, 1, h));
        Band(c, second, Rect(1, 0, 2, h));
        break;
    case TBevelShape::bsRightLine:
        Band(c, first, Rect(w - 2, 0, w - 1, h));
        Band(c, second, Rect(w - 1, 0, w, h));
        break;
    }
}

// ---- TSplitter ------------------------------------------------------------------------------

TSplitter::TSplitter(TComponent* owner) : TGraphicControl(owner) {
    SetAlign(TAlign::alLeft);
    SetBounds(0, 0, 3, 100);
    SetCursor(kHSplitCursor);
    SetParentColor(true);
}

void TSplitter::SetBeveled(bool value) {
    if (beveled_ == value) return;
    beveled_ = value;
    Invalidate();
}

// Tells the direction of the drag, not of the bar: a splitter aligned left or right is an upright
// bar that moves sideways.
bool TSplitter::Horizontal() const noexcept {
    return Align() == TAlign::alLeft || Align() == TAlign::alRight;
}

// Finds the control to resize by testing the point one pixel beyond the splitter, on the side of
// the parent edge it is aligned to. A left splitter at 100 tests 99, which falls in a neighbour
// covering 0 to 100. Without a parent, or with any other alignment, there is none and no drag
// starts.
TControl* TSplitter::FindControl() const {
    TWinControl* parent = Parent();
    if (!parent) return nullptr;
    TPoint p{Left(), Top()};
    switch (Align()) {
    case TAlign::alLeft:
        --p.X;
        break;
    case TAlign::alRight:
        p.X += Width();
        break;
    case TAlign::alTop:
        --p.Y;
        break;
    case TAlign::alBottom:
        p.Y += Height();
        break;
    default:
        return nullptr;
    }
    for (TControl* c : parent->ControlList()) {
        if (c == this || !c->Visible() || !c->Enabled() || c->Align() != Align()) continue;
        TRect r = c->BoundsRect();
        // A neighbour with no width contains no point, so it is widened by one pixel toward the
        // tested one. This lets a control of zero size be dragged open again.
        if (r.Width() == 0)
            (Align() == TAlign::alLeft || Align() == TAlign::alTop) ? --r.Left : ++r.Right;
        if (r.Height() == 0)
            (Align() == TAlign::alLeft || Align() == TAlign::alTop) ? --r.Top : ++r.Bottom;
        if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return c;
    }
    return nullptr;
}

void TSplitter::DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                            std::int32_t y) {
    TGraphicControl::DoMouseDown(button, shift, x, y);
    if (button != TMouseButton::mbLeft || dragging_) return;
    control_ = FindControl();
    if (!control_) return;
    TWinControl* parent = Parent();
    const bool horizontal = Horizontal();
    minSize_ = std::max(MinSize, 0);
    // The neighbour may grow until the controls on the same axis and
    // MinSize of free space take the rest of the parent.
    maxSize_ = (horizontal ? parent->ClientWidth() : parent->ClientHeight()) - minSize_;
    for (TControl* c : parent->ControlList()) {
        if (!c->Visible()) continue;
        const TAlign a = c->Align();
        if (horizontal && (a == TAlign::alLeft || a == TAlign::alRight))
            maxSize_ -= c->Width();
        else if (!horizontal && (a == TAlign::alTop || a == TAlign::alBottom))
            maxSize_ -= c->Height();
    }
    startSize_ = horizontal ? control_->Width() : control_->Height();
    // The loop also took off the neighbour's own size, so it is added back. In a parent 500 wide,
    // with MinSize 30, a neighbour of 100 and a splitter of 3, the limit is 470 - 103 + 100 = 467.
    maxSize_ += startSize_;
    downPos_ = horizontal ? x : y;
    dragging_ = true;
}

std::int32_t TSplitter::NewSize(std::int32_t x, std::int32_t y) const {
    const std::int32_t split = (Horizontal() ? x : y) - downPos_;
    const bool grows = Align() == TAlign::alLeft || Align() == TAlign::alTop;
    // Moving right or down enlarges a left or top neighbour but shrinks a right or bottom one.
    // From 100, a move of 40 gives 140 or 60.
    const std::int32_t s = grows ? startSize_ + split : startSize_ - split;
    // Has to come before the clamp, whose result is undefined when the lower limit is above the
    // upper one.
    if (maxSize_ < minSize_) return startSize_; // no room to move at all
    return std::clamp(s, minSize_, maxSize_);
}

void TSplitter::DoMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
    TGraphicControl::DoMouseMove(shift, x, y);
    // Moving the mouse resizes nothing; the new size is applied on release. The cursor is chosen
    // here each time because Align may have changed since the constructor set it.
    if (Horizontal())
        SetCursor(kHSplitCursor);
    else
        SetCursor(kVSplitCursor);
}

void TSplitter::DoMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    if (dragging_ && button == TMouseButton::mbLeft) {
        // The drag state is cleared before any resizing or event, so a handler that runs from here
        // finds the drag already ended.
        dragging_ = false;
        TControl* control = control_;
        control_ = nullptr;
        // The neighbour may have gone while the button was down.
        TWinControl* parent = Parent();
        if (control && parent && parent->ContainsControl(control)) {
            const std::int32_t size = NewSize(x, y);
            if (size != startSize_) {
                // Holds back the parent's realignment until the new size is in place.
                parent->DisableAlign();
                switch (Align()) {
                case TAlign::alLeft:
                    control->SetWidth(size);
                    break;
                case TAlign::alTop:
                    control->SetHeight(size);
                    break;
                case TAlign::alRight:
                    // Keeps the right edge where it is: a control at 300 with a width of 100 that
                    // grows to 140 moves to 260 and still ends at 400.
                    control->SetBounds(control->Left() + control->Width() - size, control->Top(),
                                       size, control->Height());
                    break;
                case TAlign::alBottom:
                    control->SetBounds(control->Left(), control->Top() + control->Height() - size,
                                       control->Width(), size);
                    break;
                default:
                    break;
                }
                parent->EnableAlign();
                TObjectGuard guard(this);
                if (OnMoved) OnMoved(this);
                // The handler may have destroyed this splitter, in which case not even the
                // inherited call below may run.
                if (!guard.Alive()) return;
            }
        }
    }
    TGraphicControl::DoMouseUp(button, shift, x, y);
}

void TSplitter::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    Band(c, Color(), r);
    // Frame3D shrinks r, which no longer matters because the whole area has been filled already.
    if (beveled_) Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
}

} // namespace vcl
