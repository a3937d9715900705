// The windowed extra controls: panels, notebooks and their pages, headers
// and radio groups with their buttons; and the timer.

#include "vcl/ExtCtrls.h"

#include "vcl/ObjectGuard.h"
#include "vcl/SysUtils.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace vcl {

namespace {

// The page, section and button lookups share this, so an index out of range raises the same
// EListError from each. It does not return, so callers can use the index right after their check.
[[noreturn]] void IndexError(int index) {
    throw EListError(Format("List index out of bounds (%d)", {index}));
}

// The style is set along with the color instead of being taken as found, because FillRect under a
// clear brush would paint nothing.
void Fill(TCanvas* canvas, TColor color, const TRect& r) {
    canvas->Brush()->SetStyle(bsSolid);
    canvas->Brush()->SetColor(color);
    canvas->FillRect(r);
}

// A caption over the canvas's current background, placed in `r`.
void DrawCaption(TCanvas* canvas, TFont* font, const TRect& r, const std::string& text,
                 TAlignment alignment) {
    if (text.empty()) return;
    canvas->SetFont(font);
    // A clear brush keeps TextOut from painting a box behind the letters. Solid is put back at the
    // end for whatever is drawn next.
    canvas->Brush()->SetStyle(bsClear);
    const int tw = canvas->TextWidth(text), th = canvas->TextHeight(text);
    // Left is the starting case. With r from 0 to 185 and a text 45 wide, right alignment gives
    // 140 and centering gives (0 + 185 - 45) / 2 = 70. A wider text is not cut here: 60 wide,
    // centered in 0 to 40, it starts at -10.
    int x = r.Left;
    if (alignment == TAlignment::taRightJustify)
        x = r.Right - tw;
    else if (alignment == TAlignment::taCenter)
        x = (r.Left + r.Right - tw) / 2;
    canvas->TextOut(x, (r.Top + r.Bottom - th) / 2, text);
    canvas->Brush()->SetStyle(bsSolid);
}

// Adds one flag to a control's style.
void AddStyle(TControl* control, TControlStyleFlag flag) {
    // The set is read, extended and handed back whole, so flags that the base constructor put
    // there are kept.
    TControlStyle style = control->ControlStyle();
    style.Include(flag);
    control->SetControlStyle(style);
}

} // namespace

// ---- TTimer ---------------------------------------------------------------------------------

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

// timerId_ is 0 while no timer runs. The callback given to SetTimer holds a bare `this`, so a
// timer left running would call into a freed object.
TTimer::~TTimer() {
    if (timerId_) Application().KillTimer(timerId_);
}

void TTimer::SetEnabled(bool value) {
    if (enabled_ == value) return;
    enabled_ = value;
    UpdateTimer();
}

void TTimer::SetInterval(std::uint32_t value) {
    if (interval_ == value) return;
    interval_ = value;
    UpdateTimer();
}

// There is no equality test here, so replacing one handler with another also restarts the
// interval. Assigning an empty handler stops the timer.
void TTimer::SetOnTimer(TNotifyEvent value) {
    onTimer_ = std::move(value);
    UpdateTimer();
}

// Drops the running timer, then starts a new one if the component is enabled, the interval is
// above 0 and a handler is set. Going from 1000 to 500 in the middle of a wait therefore begins a
// full wait of 500.
void TTimer::UpdateTimer() {
    if (timerId_) {
        Application().KillTimer(timerId_);
        // Cleared before the conditions are tested: if they fail, neither the destructor nor the
        // next call kills an id that was already given up.
        timerId_ = 0;
    }
    if (enabled_ && interval_ > 0 && onTimer_)
        timerId_ = Application().SetTimer(interval_, [this] { Timer(); });
}

void TTimer::Timer() {
    // A copy: the handler may replace itself or free the timer.
    TNotifyEvent handler = onTimer_;
    // Nothing may touch a member after this call, since the timer may be gone by then.
    if (handler) handler(this);
}

// ---- TCustomPanel ---------------------------------------------------------------------------

TCustomPanel::TCustomPanel(TComponent* owner) : TCustomControl(owner) {
    // Replaces the style left by the base constructor, where AddStyle would extend it. csOpaque
    // matches Paint, which covers the whole client area with frames and fill.
    SetControlStyle(TControlStyle{TControlStyleFlag::csAcceptsControls,
                                  TControlStyleFlag::csCaptureMouse,
                                  TControlStyleFlag::csClickEvents, TControlStyleFlag::csSetCaption,
                                  TControlStyleFlag::csOpaque, TControlStyleFlag::csDoubleClicks,
                                  TControlStyleFlag::csReplicatable});
    SetBounds(0, 0, 185, 41);
    SetColor(clBtnFace);
}

void TCustomPanel::SetAlignment(TAlignment value) {
    if (alignment_ == value) return;
    alignment_ = value;
    Invalidate();
}

// A bevel counts in FrameWidth, so changing it moves the area that aligned children get: hence
// Realign as well as a repaint. The same holds for the other frame setters, while SetAlignment
// moves just the caption and needs no Realign.
void TCustomPanel::SetBevelInner(TPanelBevel value) {
    if (bevelInner_ == value) return;
    bevelInner_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelOuter(TPanelBevel value) {
    if (bevelOuter_ == value) return;
    bevelOuter_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBevelWidth(std::int32_t value) {
    // Clamped before the comparison, so asking for 0 when the width is already 1 counts as no
    // change and repaints nothing.
    value = std::max(value, 1);
    if (bevelWidth_ == value) return;
    bevelWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderWidth(std::int32_t value) {
    value = std::max(value, 0);
    if (borderWidth_ == value) return;
    borderWidth_ = value;
    Realign();
    Invalidate();
}

void TCustomPanel::SetBorderStyle(TBorderStyle value) {
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    Realign();
    Invalidate();
}

// Thickness of the frame on one side. A border width of 2, a single border and both bevels at
// width 1 give 2 + 1 + 1 + 1 = 5. It has to match what Paint draws, or aligned children would
// cover the frame.
std::int32_t TCustomPanel::FrameWidth() const noexcept {
    std::int32_t w = borderWidth_;
    if (borderStyle_ == TBorderStyle::bsSingle) ++w;
    if (bevelOuter_ != TPanelBevel::bvNone) w += bevelWidth_;
    if (bevelInner_ != TPanelBevel::bvNone) w += bevelWidth_;
    return w;
}

// With a frame of 5, a client area of 185 by 41 leaves 5, 5, 180, 36. On a panel smaller than its
// frame the max calls stop the far edge at the near one: a width of 6 gives 5 to 5, which is empty
// but not inverted.
TRect TCustomPanel::AlignRect() const {
    const TRect r = ClientRect();
    const std::int32_t f = FrameWidth();
    return Rect(r.Left + f, r.Top + f, std::max(r.Left + f, r.Right - f),
                std::max(r.Top + f, r.Bottom - f));
}

void TCustomPanel::Paint() {
    TCanvas* c = Canvas();
    TRect r = ClientRect();
    // Works on r by reference: Frame3D draws along the edge of r and leaves r smaller, so each
    // following step lands inside the one before. A lowered bevel is the raised one with its two
    // colors swapped.
    auto bevel = [&](TPanelBevel b) {
        if (b == TPanelBevel::bvNone) return;
        const bool lowered = b == TPanelBevel::bvLowered;
        Frame3D(c, r, lowered ? clBtnShadow : clBtnHighlight,
                lowered ? clBtnHighlight : clBtnShadow, bevelWidth_);
    };
    if (borderStyle_ == TBorderStyle::bsSingle) Frame3D(c, r, clWindowFrame, clWindowFrame, 1);
    bevel(bevelOuter_);
    // The gap between the bevels is itself drawn as a frame in the panel's own color, which also
    // moves r inward by borderWidth_ for the inner bevel and the caption.
    Frame3D(c, r, Color(), Color(), borderWidth_);
    bevel(bevelInner_);
    Fill(c, Color(), r);
    DrawCaption(c, Font(), r, Caption(), alignment_);
}

// ---- TPage and TNotebook --------------------------------------------------------------------

TPage::TPage(TComponent* owner) : TCustomControl(owner) {
    // A page starts hidden and fills its parent, so the pages of a notebook lie on top of each
    // other until ShowActive makes one visible.
    AddStyle(this, TControlStyleFlag::csAcceptsControls);
    SetVisible(false);
    SetAlign(TAlign::alClient);
}

TPage::~TPage() {
    // Serves a page that is freed on its own. DeletePage and the notebook's destructor clear
    // notebook_ beforehand and so do not come through here.
    if (notebook_) notebook_->PageGone(this);
}

void TPage::Paint() {
    Fill(Canvas(), Color(), ClientRect());
}

/// The notebook's pages seen as strings: a page's caption is its line.
class TNotebook::TPageStrings : public TStrings {
public:
    explicit TPageStrings(TNotebook* notebook) : notebook_(notebook) {}
    void Clear() override {
        // Taking the last page each time leaves the indexes of the others alone; DeletePage lowers
        // PageCount, which ends the loop.
        while (notebook_->PageCount() > 0)
            notebook_->DeletePage(notebook_->PageCount() - 1);
    }
    void Delete(int index) override { notebook_->DeletePage(index); }
    void Insert(int index, const std::string& s) override { notebook_->InsertPage(index, s); }

protected:
    // The list stores no text of its own. Range errors come from Page, which raises EListError, so
    // Get, GetObject and Put have no check.
    std::string Get(int index) const override { return notebook_->Page(index)->Caption(); }
    int GetCount() const override { return notebook_->PageCount(); }
    TObject* GetObject(int index) const override { return notebook_->Page(index); }
    void Put(int index, const std::string& s) override { notebook_->Page(index)->SetCaption(s); }

private:
    // Not owned: the notebook holds this list through pages_, so the pointer outlasts it.
    TNotebook* notebook_;
};

TNotebook::TNotebook(TComponent* owner)
    : TCustomControl(owner), pages_(std::make_unique<TPageStrings>(this)) {
    SetBounds(0, 0, 150, 150);
    // A new notebook has one page, so there is something to show before Pages is assigned.
    InsertPage(0, "Default");
}

TStrings* TNotebook::Pages() const noexcept {
    return pages_.get();
}

TNotebook::~TNotebook() {
    // The pages are freed with the other children and owned components.
    destroying_ = true;
    // ~TPage runs after this body, when pageList_ and the other members are gone. The null pointer
    // keeps it from calling PageGone on them.
    for (TPage* page : pageList_)
        page->notebook_ = nullptr;
    pageList_.clear();
}

TPage* TNotebook::Page(int index) const {
    if (index < 0 || index >= PageCount()) IndexError(index);
    return pageList_[static_cast<std::size_t>(index)];
}

void TNotebook::InsertPage(int index, const std::string& caption) {
    // An index equal to PageCount is allowed here, unlike in Page, and appends.
    if (index < 0 || index > PageCount()) IndexError(index);
    // The notebook is the page's owner and frees it if nobody does so sooner; pageList_ merely
    // refers to it.
    auto* page = new TPage(this);
    page->SetCaption(caption);
    page->notebook_ = this;
    pageList_.insert(pageList_.begin() + index, page);
    page->SetParent(this);
    // The first page becomes the one shown. Later, with page 1 shown, an insert at 0 or 1 moves
    // the index to 2, and an insert at 2 leaves it at 1.
    if (pageIndex_ < 0)
        pageIndex_ = 0;
    else if (index <= pageIndex_)
        ++pageIndex_; // the page shown stays the same page
    ShowActive();
}

void TNotebook::DeletePage(int index) {
    TPage* page = Page(index);
    // With notebook_ cleared, ~TPage does not call PageGone a second time. The page also leaves
    // the list before it is freed, so ShowActive works on the remaining pages alone.
    page->notebook_ = nullptr;
    PageGone(page);
    delete page;
}

void TNotebook::PageGone(TPage* page) noexcept {
    if (destroying_) return;
    auto it = std::find(pageList_.begin(), pageList_.end(), page);
    if (it == pageList_.end()) return;
    const int index = static_cast<int>(it - pageList_.begin());
    pageList_.erase(it);
    page->notebook_ = nullptr;
    // With three pages and page 2 shown, removing page 0 gives index 1, still the same page.
    // Removing page 2 itself also gives 1, the new last page. Removing page 0 while it is shown
    // keeps 0, now the page that followed. Removing the last one left gives -1.
    if (index < pageIndex_ || pageIndex_ >= PageCount()) --pageIndex_;
    // A page's destructor calls this: only the survivors are touched, and
    // nothing may escape (showing a page only sets model state).
    try {
        ShowActive();
    } catch (...) {
    }
}

void TNotebook::ShowActive() {
    // The range test covers an empty notebook, where pageIndex_ is -1 and there is nothing to
    // show.
    if (pageIndex_ >= 0 && pageIndex_ < PageCount()) {
        TPage* shown = pageList_[static_cast<std::size_t>(pageIndex_)];
        shown->SetVisible(true);
        shown->BringToFront();
    }
    for (int i = 0; i < PageCount(); ++i)
        if (i != pageIndex_) pageList_[static_cast<std::size_t>(i)]->SetVisible(false);
}

void TNotebook::SetPages(TStrings* value) {
    if (value == pages_.get()) return;
    TStrings* lines = value;
    if (!lines) {
        pages_->Assign(nullptr); // the framework's assign error
        return;
    }
    // Pages are kept where a line stays, so the controls on them survive.
    const int n = lines->Count();
    for (int i = 0; i < n && i < PageCount(); ++i)
        Page(i)->SetCaption(lines->Strings(i));
    while (PageCount() > n)
        DeletePage(PageCount() - 1);
    for (int i = PageCount(); i < n; ++i)
        InsertPage(i, lines->Strings(i));
}

void TNotebook::SetPageIndex(std::int32_t value) {
    // A bad index is ignored here, where Page would raise; SetActivePage relies on that.
    // OnPageChanged reports changes made through this method, not the index shifts caused by
    // inserting or deleting pages.
    if (value < 0 || value >= PageCount() || value == pageIndex_) return;
    pageIndex_ = value;
    ShowActive();
    if (OnPageChanged) OnPageChanged(this);
}

std::string TNotebook::ActivePage() const {
    return pageIndex_ >= 0 && pageIndex_ < PageCount() ? Page(pageIndex_)->Caption()
                                                       : std::string();
}

void TNotebook::SetActivePage(const std::string& value) {
    // IndexOf gives -1 for a caption that no page has, and SetPageIndex then leaves the current
    // page shown.
    SetPageIndex(pages_->IndexOf(value));
}

// ---- THeader --------------------------------------------------------------------------------

/// The header's sections: a caption and a width per line.
class THeader::TSectionStrings : public TStrings {
public:
    explicit TSectionStrings(THeader* header) : header_(header) {}
    void Clear() override {
        sections_.clear();
        header_->Invalidate();
    }
    void Delete(int index) override {
        Check(index, Count() - 1);
        sections_.erase(sections_.begin() + index);
        header_->Invalidate();
    }
    void Insert(int index, const std::string& s) override {
        Check(index, Count());
        TCanvas* c = header_->Canvas();
        // The width is measured in the header's own font, with 8 added: a caption 42 wide gets a
        // section of 50. Put changes the caption later without touching the width.
        c->SetFont(header_->Font());
        sections_.insert(sections_.begin() + index, {s, c->TextWidth(s) + 8});
        header_->Invalidate();
    }
    std::int32_t Width(int index) const {
        Check(index, Count() - 1);
        return sections_[static_cast<std::size_t>(index)].second;
    }
    void SetWidth(int index, std::int32_t value) {
        Check(index, Count() - 1);
        // Widths stay at 0 or more, so the edges that SectionLeft and SectionEdgeAt add up do not
        // run backwards.
        sections_[static_cast<std::size_t>(index)].second = std::max(value, 0);
        header_->Invalidate();
    }

protected:
    std::string Get(int index) const override {
        Check(index, Count() - 1);
        return sections_[static_cast<std::size_t>(index)].first;
    }
    int GetCount() const override { return static_cast<int>(sections_.size()); }
    void Put(int index, const std::string& s) override {
        Check(index, Count() - 1);
        sections_[static_cast<std::size_t>(index)].first = s;
        header_->Invalidate();
    }

private:
    static void Check(int index, int last) {
        if (index < 0 || index > last) IndexError(index);
    }
    THeader* header_;
    std::vector<std::pair<std::string, std::int32_t>> sections_;
};

THeader::THeader(TComponent* owner)
    : TCustomControl(owner), sections_(std::make_unique<TSectionStrings>(this)) {
    SetBounds(0, 0, 250, 25);
    SetColor(clBtnFace);
}

THeader::~THeader() = default;

TStrings* THeader::Sections() const noexcept {
    return sections_.get();
}

void THeader::SetSections(TStrings* value) {
    if (value == sections_.get()) return;
    sections_->Assign(value);
}

std::int32_t THeader::SectionWidth(int index) const {
    return sections_->Width(index);
}

void THeader::SetSectionWidth(int index, std::int32_t value) {
    sections_->SetWidth(index, value);
}

void THeader::SetBorderStyle(TBorderStyle value) {
    if (borderStyle_ == value) return;
    borderStyle_ = value;
    Invalidate();
}

// Adds the widths before `index`, plus 1 for a single border: widths of 50 and 30 with a border
// put section 2 at 81. An index equal to the count gives the right end of the last section.
std::int32_t THeader::SectionLeft(int index) const {
    std::int32_t x = borderStyle_ == TBorderStyle::bsSingle ? 1 : 0;
    for (int i = 0; i < index; ++i)
        x += sections_->Width(i);
    return x;
}

// Widths of 50, 0 and 30 without a border have right edges at 50, 50 and 80. At x = 51 both of the
// first two match, and section 1 is the answer. No edge within 2 pixels gives -1.
int THeader::SectionEdgeAt(std::int32_t x) const {
    int found = -1;
    std::int32_t right = SectionLeft(0);
    for (int i = 0; i < sections_->Count(); ++i) {
        right += sections_->Width(i);
        if (std::abs(x - right) <= 2)
            found = i; // the last one: a section of width 0 can still be pulled open
    }
    return found;
}

void THeader::DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    TCustomControl::DoMouseDown(button, shift, x, y);
    // sizing_ is the section being dragged, or -1. It carries the drag from here through
    // DoMouseMove to DoMouseUp.
    if (button == TMouseButton::mbLeft && AllowResize) sizing_ = SectionEdgeAt(x);
}

void THeader::DoMouseMove(TShiftState shift, std::int32_t x, std::int32_t y) {
    TCustomControl::DoMouseMove(shift, x, y);
    // No drag is going on, so the move just updates the cursor to show whether an edge could be
    // grabbed.
    if (sizing_ < 0) {
        SetCursor(AllowResize && SectionEdgeAt(x) >= 0 ? TCursor(-14) : crDefault);
        return;
    }
    if (sizing_ >= sections_->Count()) { // the sections changed meanwhile
        sizing_ = -1;
        return;
    }
    // The left edge stays put and the right edge follows the mouse: a section that starts at 50
    // with the mouse at 120 becomes 70 wide. A mouse left of the start gives 0.
    const std::int32_t width = std::max(x - SectionLeft(sizing_), 0);
    SetSectionWidth(sizing_, width);
    if (OnSizing) OnSizing(this, sizing_, width);
}

void THeader::DoMouseUp(TMouseButton button, TShiftState shift, std::int32_t x, std::int32_t y) {
    // The drag ends before a handler runs, and whichever button is released. OnSized still needs
    // the left button and a section that exists.
    const int section = std::exchange(sizing_, -1);
    if (section >= 0 && section < sections_->Count() && button == TMouseButton::mbLeft) {
        TObjectGuard guard(this);
        if (OnSized) OnSized(this, section, sections_->Width(section));
        // OnSized may have freed the header, and the inherited call would then run on a dead
        // object.
        if (!guard.Alive()) return;
    }
    TCustomControl::DoMouseUp(button, shift, x, y);
}

void THeader::Paint() {
    TCanvas* c = Canvas();
    TRect all = ClientRect();
    if (borderStyle_ == TBorderStyle::bsSingle) Frame3D(c, all, clWindowFrame, clWindowFrame, 1);
    Fill(c, Color(), all);
    std::int32_t x = all.Left;
    // Sections wholly past the right edge are not drawn, and one that crosses it is cut: widths of
    // 100 and 200 in a client width of 250 draw the second from 100 to 250.
    for (int i = 0; i < sections_->Count() && x < all.Right; ++i) {
        const std::int32_t w = sections_->Width(i);
        TRect r = Rect(x, all.Top, std::min(x + w, all.Right), all.Bottom);
        x += w;
        if (r.Width() <= 0) continue;
        Frame3D(c, r, clBtnHighlight, clBtnShadow, 1);
        Fill(c, Color(), r);
        DrawCaption(c, Font(), Rect(r.Left + 3, r.Top, r.Right, r.Bottom), sections_->Strings(i),
                    TAlignment::taLeftJustify);
    }
}

// ---- TGroupButton and TCustomRadioGroup -----------------------------------------------------

TGroupButton::TGroupButton(TCustomRadioGroup* group) : TRadioButton(group), group_(group) {
    // The group learns of each check through the button's click, as the
    // framework wires it; a script never reaches these buttons' events.
    OnClick = TNotifyEvent(group, &TCustomRadioGroup::ButtonChecked);
    SetParent(group);
}

TGroupButton::~TGroupButton() {
    // Unhooked first, so nothing during teardown can report a click to the group.
    OnClick = nullptr;
    if (group_ && !group_->destroying_) {
        auto& list = group_->buttons_;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
        if (group_->updating_) return; // the items went: the group sets the index itself
        // Freed on its own: ItemIndex keeps naming the checked button (none
        // when it was this one).
        auto checked = std::find_if(list.begin(), list.end(),
                                    [](const TGroupButton* b) { return b->Checked(); });
        // Found again from the buttons' state because the positions have shifted: with button 2
        // checked, freeing button 0 makes the index 1. No Click is raised for this.
        group_->itemIndex_ =
            checked == list.end() ? -1 : static_cast<std::int32_t>(checked - list.begin());
    }
}

TCustomRadioGroup::TCustomRadioGroup(TComponent* owner)
    : TCustomGroupBox(owner), items_(std::make_unique<TStringList>()) {
    SetControlStyle(
        TControlStyle{TControlStyleFlag::csSetCaption, TControlStyleFlag::csDoubleClicks,
                      TControlStyleFlag::csCaptureMouse, TControlStyleFlag::csClickEvents});
    SetBounds(0, 0, 185, 105);
    SetColor(clBtnFace);
    // Buttons follow the strings: a change to Items, from SetItems or from a caller editing the
    // list, comes back through ItemsChanged.
    items_->OnChange = TNotifyEvent(this, &TCustomRadioGroup::ItemsChanged);
}

TCustomRadioGroup::~TCustomRadioGroup() {
    // The buttons are owned components and are freed after this body, when buttons_ no longer
    // exists. Clearing group_ keeps ~TGroupButton away from it, and clearing OnChange does the
    // same for the string list.
    destroying_ = true;
    items_->OnChange = nullptr;
    for (TGroupButton* b : buttons_) {
        b->group_ = nullptr;
        b->OnClick = nullptr;
    }
    buttons_.clear();
}

void TCustomRadioGroup::SetItems(TStrings* value) {
    if (value != items_.get()) items_->Assign(value);
}

TGroupButton* TCustomRadioGroup::Button(int index) const {
    if (index < 0 || index >= ButtonCount()) IndexError(index);
    return buttons_[static_cast<std::size_t>(index)];
}

void TCustomRadioGroup::SetColumns(std::int32_t value) {
    // ArrangeButtons divides by columns_, so the lower limit of 1 matters: 0 becomes 1, and 20
    // becomes 16.
    value = std::clamp(value, 1, 16);
    if (columns_ == value) return;
    columns_ = value;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::SetItemIndex(std::int32_t value) {
    // With three buttons, 7 becomes 2. With no buttons both limits are -1, so the result is -1 for
    // any request.
    value = std::clamp(value, -1, ButtonCount() - 1);
    if (value == itemIndex_) return;
    {
        TObjectGuard guard(this);
        // SetChecked reaches ButtonChecked through OnClick. The flag silences it there, so the
        // change is reported once, by the Click at the end.
        updating_ = true;
        // Checking a button unchecks its siblings; -1 unchecks the one checked.
        if (value >= 0)
            Button(value)->SetChecked(true);
        else if (itemIndex_ >= 0 && itemIndex_ < ButtonCount())
            Button(itemIndex_)->SetChecked(false);
        // A handler run by the check may free the group, and from then on not even updating_ may
        // be written.
        if (!guard.Alive()) return;
        updating_ = false;
    }
    itemIndex_ = value;
    Click();
}

// The path for a button the user checks. The index is stored before Click, so a handler already
// reads the new ItemIndex.
void TCustomRadioGroup::ButtonChecked(TObject* sender) {
    if (updating_ || destroying_) return;
    auto it = std::find(buttons_.begin(), buttons_.end(), sender);
    if (it == buttons_.end()) return;
    itemIndex_ = static_cast<std::int32_t>(it - buttons_.begin());
    Click();
}

void TCustomRadioGroup::ItemsChanged(TObject*) {
    const int n = items_->Count();
    // While this is set, ~TGroupButton leaves itemIndex_ alone and SetChecked raises no click, so
    // the loops below can free, add and recheck buttons freely.
    updating_ = true;
    while (ButtonCount() > n)
        delete buttons_.back(); // its destructor takes it out of the list
    while (ButtonCount() < n)
        buttons_.push_back(new TGroupButton(this));
    // With the last of three items chosen, a cut to two moves the index to 1; an empty list gives
    // -1.
    if (itemIndex_ >= n) itemIndex_ = n - 1;
    for (int i = 0; i < n; ++i) {
        TGroupButton* b = Button(i);
        b->SetCaption(items_->Strings(i));
        b->SetChecked(i == itemIndex_);
    }
    updating_ = false;
    ArrangeButtons();
    Invalidate();
}

void TCustomRadioGroup::ArrangeButtons() {
    if (buttons_.empty()) return;
    TCanvas* c = Canvas();
    c->SetFont(Font());
    const int textHeight = c->TextHeight("W");
    const int count = ButtonCount();
    // Rounded up so that all buttons fit: five buttons in two columns give (5 + 2 - 1) / 2 = 3 per
    // column. In a group 185 wide and 105 high with text 13 high, each button is 87 wide and 87 /
    // 3 = 29 high, with a top margin of 14. Button 4 is then in column 1, row 1, at 95, 43.
    const int perColumn = (count + columns_ - 1) / columns_;
    const int buttonWidth = std::max((Width() - 10) / columns_, 0);
    const int room = std::max(Height() - textHeight - 5, 0);
    const int buttonHeight = room / perColumn;
    const int topMargin = textHeight + 1 + (room % perColumn) / 2;
    for (int i = 0; i < count; ++i)
        Button(i)->SetBounds((i / perColumn) * buttonWidth + 8,
                             (i % perColumn) * buttonHeight + topMargin, buttonWidth, buttonHeight);
}

void TCustomRadioGroup::SizeChanged() {
    TCustomGroupBox::SizeChanged();
    ArrangeButtons();
}

} // namespace vcl
