#pragma once
// The extra controls (unit "ExtCtrls"): shapes, paint boxes, images,
// bevels, timers, panels, notebooks with their pages, headers, radio groups
// and splitters. Every control paints itself on its canvas, so a form holding
// them renders headless with `PaintTo` (vcl/StdCtrls.h), as one with the
// standard controls does.

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsImages.h"
#include "vcl/StdCtrls.h"
#include "vcl/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// ---- Value types ------------------------------------------------------------------------

/// The figure a `TShape` draws.
enum class TShapeType : std::uint8_t {
    stRectangle,
    stSquare,
    stRoundRect,
    stRoundSquare,
    stEllipse,
    stCircle
};

/// Whether a bevel looks pressed in or standing out.
enum class TBevelStyle : std::uint8_t { bsLowered, bsRaised };
/// Which lines a `TBevel` draws.
enum class TBevelShape : std::uint8_t {
    bsBox,
    bsFrame,
    bsTopLine,
    bsBottomLine,
    bsLeftLine,
    bsRightLine
};

/// One bevel of a panel.
enum class TPanelBevel : std::uint8_t { bvNone, bvLowered, bvRaised };

/// Draws a 3D frame of `width` pixels just inside `rect` (top and left in
/// `topColor`, bottom and right in `bottomColor`) and shrinks `rect` by it.
void Frame3D(TCanvas* canvas, TRect& rect, TColor topColor, TColor bottomColor, int width);

// ---- Graphic controls -------------------------------------------------------------------

/// A rectangle, square, rounded box, ellipse or circle drawn with its own
/// pen and brush; a change to either repaints it.
class TShape : public TGraphicControl {
    VCL_DECLARE_CLASS(TShape)
public:
    /// A 65 × 65 rectangle with a black pen and a white brush.
    explicit TShape(TComponent* owner);
    ~TShape() override;
    /// The pen the outline is drawn with (owned).
    TPen* Pen() const noexcept { return pen_.get(); }
    /// Copies `value` into the pen.
    void SetPen(TPen* value) { pen_->Assign(value); }
    /// The brush the figure is filled with (owned).
    TBrush* Brush() const noexcept { return brush_.get(); }
    /// Copies `value` into the brush.
    void SetBrush(TBrush* value) { brush_->Assign(value); }
    /// The figure.
    TShapeType Shape() const noexcept { return shape_; }
    /// Sets the figure and repaints.
    void SetShape(TShapeType value);
    /// Draws the figure, inset by half the pen so the outline stays inside.
    void Paint() override;

private:
    void StyleChanged(TObject*) { Invalidate(); }
    std::unique_ptr<TPen> pen_;
    std::unique_ptr<TBrush> brush_;
    TShapeType shape_ = TShapeType::stRectangle;
};

/// A blank area a handler paints on: `OnPaint` runs each time it paints,
/// with its canvas ready in its font and colour.
class TPaintBox : public TGraphicControl {
    VCL_DECLARE_CLASS(TPaintBox)
public:
    /// A 105 × 105 paint box.
    explicit TPaintBox(TComponent* owner);
    /// Fires OnPaint.
    void Paint() override;
    /// Paint here.
    TNotifyEvent OnPaint;
};

/// Shows a picture: at its size, centred or stretched to the control. Its
/// `Canvas` draws into the picture's bitmap (made on first use when the
/// picture is empty).
class TImage : public TGraphicControl {
    VCL_DECLARE_CLASS(TImage)
public:
    /// A 105 × 105 image holding no picture.
    explicit TImage(TComponent* owner);
    ~TImage() override;
    /// The picture (owned).
    TPicture* Picture() const noexcept { return picture_.get(); }
    /// Copies `value` into the picture.
    void SetPicture(TPicture* value) { picture_->Assign(value); }
    /// The canvas of the picture's bitmap: an empty picture gets a bitmap of
    /// the control's size first. A picture holding another kind of graphic
    /// raises EInvalidOperation "Can only modify an image if it contains a bitmap".
    TCanvas* Canvas() const;
    /// True when the picture is scaled to the control.
    bool Stretch() const noexcept { return stretch_; }
    /// Sets Stretch and repaints.
    void SetStretch(bool value);
    /// True when the picture is centred in the control.
    bool Center() const noexcept { return center_; }
    /// Sets Center and repaints.
    void SetCenter(bool value);
    /// True when the control takes the picture's size.
    bool AutoSize() const noexcept { return autoSize_; }
    /// Sets AutoSize; on, the control takes the picture's size now.
    void SetAutoSize(bool value);
    /// True when the picture's background lets what lies beneath show.
    bool Transparent() const noexcept { return transparent_; }
    /// Sets Transparent (and the graphic's own flag).
    void SetTransparent(bool value);
    /// Where the picture is drawn in the control's client area.
    TRect DestRect() const;
    /// Draws the picture into `DestRect`.
    void Paint() override;
    /// The picture's progress while loading (sender: the image).
    TProgressEvent OnProgress;
    /// True when a picture being loaded is shown as it arrives.
    bool IncrementalDisplay = false;

private:
    void PictureChanged(TObject*);
    void PictureProgress(TObject*, TProgressStage stage, std::uint8_t percent, bool redrawNow,
                         const TRect& r, const std::string& msg);
    std::unique_ptr<TPicture> picture_;
    bool stretch_ = false;
    bool center_ = false;
    bool autoSize_ = false;
    bool transparent_ = false;
};

/// A sunken or raised box, frame or line.
class TBevel : public TGraphicControl {
    VCL_DECLARE_CLASS(TBevel)
public:
    /// A 50 × 50 lowered box.
    explicit TBevel(TComponent* owner);
    /// The lines drawn.
    TBevelShape Shape() const noexcept { return shape_; }
    /// Sets the lines and repaints.
    void SetShape(TBevelShape value);
    /// Lowered or raised.
    TBevelStyle Style() const noexcept { return style_; }
    /// Sets the style and repaints.
    void SetStyle(TBevelStyle value);
    /// Draws the lines in the button shadow and highlight colours.
    void Paint() override;

private:
    TBevelShape shape_ = TBevelShape::bsBox;
    TBevelStyle style_ = TBevelStyle::bsLowered;
};

/// A bar between an aligned control and the rest of its parent: dragging it
/// resizes that neighbour (never below `MinSize`, never so far that the
/// remaining space gets smaller than `MinSize`); `OnMoved` follows each drag
/// that changed the size.
class TSplitter : public TGraphicControl {
    VCL_DECLARE_CLASS(TSplitter)
public:
    /// A 3 pixel bar aligned to the left.
    explicit TSplitter(TComponent* owner);
    /// Drawn with 3D edges.
    bool Beveled() const noexcept { return beveled_; }
    /// Sets Beveled and repaints.
    void SetBeveled(bool value);
    /// The control the splitter resizes now: the visible sibling with the
    /// same alignment that touches the splitter on its aligned side (null
    /// when none).
    TControl* FindControl() const;
    /// Fills the bar in its colour.
    void Paint() override;
    /// A drag resized the neighbour.
    TNotifyEvent OnMoved;
    /// The smallest size the neighbour (and the space left) may get
    /// (negative counts as 0).
    std::int32_t MinSize = 30;

protected:
    /// Starts a drag with the left button.
    void DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                     std::int32_t y) override;
    /// Follows the drag.
    void DoMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    /// Ends the drag: the neighbour takes its new size, then OnMoved.
    void DoMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;

private:
    bool Horizontal() const noexcept;
    std::int32_t NewSize(std::int32_t x, std::int32_t y) const;
    TControl* control_ = nullptr;
    std::int32_t downPos_ = 0;
    std::int32_t startSize_ = 0;
    std::int32_t maxSize_ = 0;
    std::int32_t minSize_ = 0; // MinSize as the drag under way took it
    bool dragging_ = false;
    bool beveled_ = false;
};

// ---- Timer --------------------------------------------------------------------------------

/// Fires `OnTimer` every `Interval` milliseconds from the application's
/// message loop while it is enabled, its interval is above 0 and a handler
/// is set. A handler may free the timer.
class TTimer : public TComponent {
    VCL_DECLARE_CLASS(TTimer)
public:
    /// An enabled timer of 1000 ms.
    explicit TTimer(TComponent* owner);
    /// Stops the timer.
    ~TTimer() override;
    /// True while it runs (given an interval and a handler).
    bool Enabled() const noexcept { return enabled_; }
    /// Starts or stops it.
    void SetEnabled(bool value);
    /// Milliseconds between ticks.
    std::uint32_t Interval() const noexcept { return interval_; }
    /// Sets the interval (0 stops the ticks); the count starts again.
    void SetInterval(std::uint32_t value);
    /// The tick handler.
    TNotifyEvent OnTimer() const noexcept { return onTimer_; }
    /// Sets the tick handler (nil stops the ticks); the count starts again.
    void SetOnTimer(TNotifyEvent value);
    /// True while a loop timer is set for it.
    bool Running() const noexcept { return timerId_ != 0; }

protected:
    /// One tick: OnTimer.
    virtual void Timer();

private:
    void UpdateTimer();
    bool enabled_ = true;
    std::uint32_t interval_ = 1000;
    TNotifyEvent onTimer_;
    int timerId_ = 0;
};

// ---- Panels -------------------------------------------------------------------------------

/// A box with an outer and an inner bevel, a border between them and a
/// caption; child controls are laid out inside the bevels.
class TCustomPanel : public TCustomControl {
    VCL_DECLARE_CLASS(TCustomPanel)
public:
    /// A 185 × 41 raised panel in the button face colour.
    explicit TCustomPanel(TComponent* owner);
    /// Where the caption is placed.
    TAlignment Alignment() const noexcept { return alignment_; }
    /// Sets the alignment and repaints.
    void SetAlignment(TAlignment value);
    /// The inner bevel.
    TPanelBevel BevelInner() const noexcept { return bevelInner_; }
    /// Sets the inner bevel; children are laid out again.
    void SetBevelInner(TPanelBevel value);
    /// The outer bevel.
    TPanelBevel BevelOuter() const noexcept { return bevelOuter_; }
    /// Sets the outer bevel; children are laid out again.
    void SetBevelOuter(TPanelBevel value);
    /// Width of each bevel.
    std::int32_t BevelWidth() const noexcept { return bevelWidth_; }
    /// Sets the bevel width (at least 1).
    void SetBevelWidth(std::int32_t value);
    /// Pixels between the outer and the inner bevel.
    std::int32_t BorderWidth() const noexcept { return borderWidth_; }
    /// Sets the border width (negative counts as 0).
    void SetBorderWidth(std::int32_t value);
    /// A single line around the panel, or none.
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    /// Sets the border style.
    void SetBorderStyle(TBorderStyle value);
    /// Fills the colour, draws the border and bevels, then the caption.
    void Paint() override;
    /// True when the whole panel repaints on a resize.
    bool FullRepaint = true;
    /// True when the panel keeps its controls when it goes into another container.
    bool Locked = false;

protected:
    /// The client area inside the border and bevels.
    TRect AlignRect() const override;

private:
    std::int32_t FrameWidth() const noexcept;
    TAlignment alignment_ = TAlignment::taCenter;
    TPanelBevel bevelInner_ = TPanelBevel::bvNone;
    TPanelBevel bevelOuter_ = TPanelBevel::bvRaised;
    std::int32_t bevelWidth_ = 1;
    std::int32_t borderWidth_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::bsNone;
};

/// A panel.
class TPanel : public TCustomPanel {
    VCL_DECLARE_CLASS(TPanel)
public:
    /// A panel owned by `owner`.
    explicit TPanel(TComponent* owner) : TCustomPanel(owner) {}
};

// ---- Notebook -----------------------------------------------------------------------------

class TNotebook;

/// One page of a notebook: only the active page is visible.
class TPage : public TCustomControl {
    VCL_DECLARE_CLASS(TPage)
public:
    /// A page owned by `owner`; a notebook adds it through its `Pages`.
    explicit TPage(TComponent* owner);
    /// Leaves its notebook's pages.
    ~TPage() override;
    /// Fills the page in its colour.
    void Paint() override;

private:
    friend class TNotebook;
    TNotebook* notebook_ = nullptr;
};

/// Pages on top of each other of which one shows. `Pages` are the pages'
/// captions as strings: adding a string adds a page, deleting one frees it.
class TNotebook : public TCustomControl {
    VCL_DECLARE_CLASS(TNotebook)
public:
    /// A 150 × 150 notebook with one page, "Default".
    explicit TNotebook(TComponent* owner);
    /// Frees the pages.
    ~TNotebook() override;
    /// The pages' captions (owned by the notebook).
    TStrings* Pages() const noexcept;
    /// Replaces the pages by copies of `value`'s lines (pages whose caption
    /// stays at its index are kept).
    void SetPages(TStrings* value);
    /// Index of the page shown (-1 when there are none).
    std::int32_t PageIndex() const noexcept { return pageIndex_; }
    /// Shows page `value` and fires OnPageChanged; an index outside the
    /// pages is ignored.
    void SetPageIndex(std::int32_t value);
    /// Caption of the page shown ("" when none).
    std::string ActivePage() const;
    /// Shows the first page with this caption (ASCII case ignored); an
    /// unknown caption is ignored.
    void SetActivePage(const std::string& value);
    /// Number of pages.
    int PageCount() const noexcept { return static_cast<int>(pageList_.size()); }
    /// The page at `index`; EListError "List index out of bounds (%d)".
    TPage* Page(int index) const;
    /// The page shown changed.
    TNotifyEvent OnPageChanged;

private:
    friend class TPage;
    class TPageStrings;
    void InsertPage(int index, const std::string& caption);
    void DeletePage(int index);
    void PageGone(TPage* page) noexcept;
    void ShowActive();
    std::vector<TPage*> pageList_;
    std::unique_ptr<TPageStrings> pages_;
    std::int32_t pageIndex_ = -1;
    bool destroying_ = false;
};

// ---- Header -------------------------------------------------------------------------------

/// A row of captioned sections whose right edges a user drags to resize
/// them (while `AllowResize`): `OnSizing` follows the drag, `OnSized` ends it.
class THeader : public TCustomControl {
    VCL_DECLARE_CLASS(THeader)
public:
    /// A 250 × 25 header without sections.
    explicit THeader(TComponent* owner);
    ~THeader() override;
    /// The sections' captions (owned); a new section is as wide as its text plus a margin.
    TStrings* Sections() const noexcept;
    /// Replaces the sections by copies of `value`'s lines.
    void SetSections(TStrings* value);
    /// Width of section `index`; EListError "List index out of bounds (%d)".
    std::int32_t SectionWidth(int index) const;
    /// Sets the width of section `index` (negative counts as 0) and repaints.
    void SetSectionWidth(int index, std::int32_t value);
    /// A single line around the header, or none.
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    /// Sets the border style.
    void SetBorderStyle(TBorderStyle value);
    /// The section whose right edge lies within 2 pixels of x (-1 when none).
    int SectionEdgeAt(std::int32_t x) const;
    /// Draws each section as a raised box with its caption.
    void Paint() override;
    /// A section is being resized (sender, section, new width).
    TSectionEvent OnSizing;
    /// A section was resized (sender, section, final width).
    TSectionEvent OnSized;
    /// True when a user may resize sections.
    bool AllowResize = true;

protected:
    /// Starts resizing the section whose edge is under the mouse.
    void DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                     std::int32_t y) override;
    /// Resizes it, firing OnSizing.
    void DoMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) override;
    /// Ends resizing, firing OnSized.
    void DoMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) override;

private:
    class TSectionStrings;
    std::int32_t SectionLeft(int index) const;
    std::unique_ptr<TSectionStrings> sections_;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    int sizing_ = -1;
};

// ---- Radio group ---------------------------------------------------------------------------

class TCustomRadioGroup;

/// One radio button of a radio group: a real radio button the group makes
/// for each of its items, exclusive with its siblings. Becoming checked (a
/// click, or its Checked written) makes it the group's ItemIndex.
class TGroupButton : public TRadioButton {
    VCL_DECLARE_CLASS(TGroupButton)
public:
    /// A button of `group` (its owner and parent).
    explicit TGroupButton(TCustomRadioGroup* group);
    /// Leaves its group's buttons.
    ~TGroupButton() override;

private:
    friend class TCustomRadioGroup;
    TCustomRadioGroup* group_;
};

/// A group box of radio buttons, one for each line of `Items`, laid out in
/// `Columns`; `ItemIndex` is the checked one, kept in step with the buttons
/// both ways.
class TCustomRadioGroup : public TCustomGroupBox {
    VCL_DECLARE_CLASS(TCustomRadioGroup)
public:
    /// A 185 × 105 radio group without items.
    explicit TCustomRadioGroup(TComponent* owner);
    ~TCustomRadioGroup() override;
    /// The items (owned); each change remakes the buttons.
    TStrings* Items() const noexcept { return items_.get(); }
    /// Replaces the items by copies of `value`'s lines.
    void SetItems(TStrings* value);
    /// Index of the checked item (-1: none).
    std::int32_t ItemIndex() const noexcept { return itemIndex_; }
    /// Checks item `value`, clamped to -1 … Items.Count - 1; OnClick when it changed.
    void SetItemIndex(std::int32_t value);
    /// Number of columns the buttons are laid out in.
    std::int32_t Columns() const noexcept { return columns_; }
    /// Sets the columns, clamped to 1 … 16.
    void SetColumns(std::int32_t value);
    /// Number of buttons (one per item).
    int ButtonCount() const noexcept { return static_cast<int>(buttons_.size()); }
    /// The button of item `index`; EListError "List index out of bounds (%d)".
    TGroupButton* Button(int index) const;

protected:
    /// Lays the buttons out again.
    void SizeChanged() override;

private:
    friend class TGroupButton;
    void ItemsChanged(TObject*);
    void ArrangeButtons();
    void ButtonChecked(TObject* sender);
    std::unique_ptr<TStringList> items_;
    std::vector<TGroupButton*> buttons_;
    std::int32_t itemIndex_ = -1;
    std::int32_t columns_ = 1;
    bool destroying_ = false;
    bool updating_ = false; // the group itself checks buttons: no event from them
};

/// A radio group.
class TRadioGroup : public TCustomRadioGroup {
    VCL_DECLARE_CLASS(TRadioGroup)
public:
    /// A radio group owned by `owner`.
    explicit TRadioGroup(TComponent* owner) : TCustomRadioGroup(owner) {}
};

} // namespace vcl
