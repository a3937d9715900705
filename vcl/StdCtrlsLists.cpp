// List boxes and combo boxes: items, selection, layout and owner-draw.
#include "vcl/ObjectGuard.h"
#include "vcl/StdCtrls.h"
#include "vcl/SysUtils.h"

#include <algorithm>
#include <functional>

namespace vcl {

namespace {

[[noreturn]] void ListIndexError(std::int32_t index) {
    throw EListError(Format("List index out of bounds (%d)", {index}));
}

// An OnMeasureItem handler freed its control: whoever asked for the height
// (a layout or painting loop over the items) must not touch the control
// again, so the work in progress is abandoned silently.
[[noreturn]] void AbortMeasuring() {
    throw EAbort("Operation aborted");
}

// The items of a list or combo box: a string list that tells its control
// where a line went in or out (or moved) before the change is announced,
// so the selection moves with its item instead of landing on another one.
struct TTrackedStrings : TStringList {
    // All four must be set before the list is first edited: they are called without a test, and an
    // empty std::function throws when called.
    std::function<void(int)> Inserted;
    std::function<void(int)> Deleted;
    std::function<void(int, int)> Moved;     // from, to
    std::function<void(int, int)> Exchanged; // the two indexes

    int AddObject(const std::string& s, TObject* obj) override {
        int index = -1;
        Tracked([&] {
            const int before = Count();
            index = TStringList::AddObject(s, obj);
            // The count is compared because a sorted list may ignore a duplicate: nothing went in
            // then, and shifting the selection would put it on the wrong item.
            if (Outermost() && Count() > before) Inserted(index);
        });
        return index;
    }
    void InsertObject(int index, const std::string& s, TObject* obj) override {
        Tracked([&] {
            const int before = Count();
            TStringList::InsertObject(index, s, obj);
            if (Outermost() && Count() > before) Inserted(index);
        });
    }
    void Delete(int index) override {
        Tracked([&] {
            // The base goes first, so an index it rejects with an exception never reaches the
            // control's bookkeeping.
            TStringList::Delete(index);
            if (Outermost()) Deleted(index);
        });
    }
    void Exchange(int a, int b) override {
        Tracked([&] {
            TStringList::Exchange(a, b);
            if (Outermost()) Exchanged(a, b);
        });
    }
    void Move(int from, int to) override {
        Tracked([&] {
            TStringList::Move(from, to);
            if (Outermost()) Moved(from, to);
        });
    }

protected:
    // While an edit is running the notice is only noted down. Listeners therefore hear of it once,
    // after the selection has been adjusted.
    void Changed() override {
        if (depth_ > 0)
            pending_ = true;
        else
            TStringList::Changed();
    }

private:
    // The base may build one change from others (a move from a delete and
    // an insert): only the change the caller asked for is told.
    bool Outermost() const noexcept { return depth_ == 1; }
    // Runs one edit and sends its notice at the end. If the base builds a move from a delete and
    // an insert, those run at depth 2: they tell nothing themselves, their notices merge into
    // pending_, and the caller sees one Moved and one Changed.
    template <class F> void Tracked(F body) {
        ++depth_;
        try {
            body();
        } catch (...) {
            // The depth must be restored on failure too, or Changed would stay held back for good.
            // A failed edit also drops its pending notice.
            --depth_;
            pending_ = false;
            throw;
        }
        if (--depth_ == 0 && pending_) {
            // Cleared before the call, because a listener may edit the list again and come back
            // through here.
            pending_ = false;
            TStringList::Changed();
        }
    }
    int depth_ = 0;
    bool pending_ = false;
};

// An index that follows its item through an insertion, a deletion (-1 when
// it was the one deleted), an exchange or a move.
void AfterInsert(std::int32_t& i, int at) {
    // An insertion at the item's own place pushes it down: index 3 becomes 4 for an insertion at
    // 3. An index of -1 stays, as no position is below 0.
    if (i >= at) ++i;
}
void AfterDelete(std::int32_t& i, int at) {
    // With index 3, deleting 3 gives -1, deleting 1 gives 2 and deleting 5 changes nothing.
    if (i == at)
        i = -1;
    else if (i > at)
        --i;
}
void AfterExchange(std::int32_t& i, int a, int b) {
    if (i == a)
        i = b;
    else if (i == b)
        i = a;
}
void AfterMove(std::int32_t& i, int from, int to) {
    // The target is the final place of the moved line. Moving 1 to 4 turns 1 into 4 and shifts 2,
    // 3 and 4 down to 1, 2 and 3; moving 4 to 1 shifts 1, 2 and 3 up by one. An index of -1
    // matches no case.
    if (i == from)
        i = to;
    else if (from < i && i <= to)
        --i;
    else if (to <= i && i < from)
        ++i;
}

} // namespace

// ---- TCustomListBox ---------------------------------------------------------------------------

TCustomListBox::TCustomListBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TTrackedStrings>()),
      canvas_(std::make_unique<TControlCanvas>()) {
    SetBounds(0, 0, 121, 97);
    SetTabStop(true);
    SetColor(clWindow);
    canvas_->SetControl(this);
    auto* items = static_cast<TTrackedStrings*>(items_.get());
    // These callbacks run before ItemsChanged, while selected_ still has its old length. The new
    // flag goes in at the item's place; were the resize there to come first, it would be added at
    // the end instead.
    items->Inserted = [this](int at) {
        selected_.insert(selected_.begin() + at, false);
        AfterInsert(itemIndex_, at);
        AfterInsert(anchor_, at);
    };
    items->Deleted = [this](int at) {
        if (at < static_cast<int>(selected_.size())) selected_.erase(selected_.begin() + at);
        AfterDelete(itemIndex_, at);
        AfterDelete(anchor_, at);
    };
    items->Exchanged = [this](int a, int b) {
        // Elements of a vector<bool> are proxy objects, not real references, so the static swap of
        // that class is used in place of std::swap.
        std::vector<bool>::swap(selected_[static_cast<std::size_t>(a)],
                                selected_[static_cast<std::size_t>(b)]);
        AfterExchange(itemIndex_, a, b);
        AfterExchange(anchor_, a, b);
    };
    items->Moved = [this](int from, int to) {
        const bool flag = selected_[static_cast<std::size_t>(from)];
        // The flag is taken out before it is put back, so that the target counts in the shortened
        // list, just as AfterMove counts it.
        selected_.erase(selected_.begin() + from);
        selected_.insert(selected_.begin() + to, flag);
        AfterMove(itemIndex_, from, to);
        AfterMove(anchor_, from, to);
    };
    items_->OnChange = TNotifyEvent(this, &TCustomListBox::ItemsChanged);
}

TCustomListBox::~TCustomListBox() {
    // The list is destroyed after this body, as a member; unhooked, it can no longer call into a
    // control that is being torn down.
    items_->OnChange = nullptr;
}

void TCustomListBox::ItemsChanged(TObject*) {
    // The selection keeps to the items: flags for each, indexes inside.
    const auto count = static_cast<std::size_t>(items_->Count());
    // The tracked edits have already fitted the flags by now. The resize catches a count that
    // changed without them, and new items start unselected.
    selected_.resize(count, false);
    const auto n = static_cast<std::int32_t>(count);
    if (itemIndex_ >= n) itemIndex_ = -1;
    if (anchor_ >= n) anchor_ = -1;
    // The inner max keeps the limits ordered for an empty list, where the top index becomes 0.
    topIndex_ = std::clamp(topIndex_, 0, std::max(n - 1, 0));
    Invalidate();
}

void TCustomListBox::SetItems(TStrings* value) {
    // Assigning the list to itself returns early, which also keeps the selection.
    if (value == items_.get()) return;
    // The selection is dropped before the new lines arrive, so none of them inherits a flag from
    // an old one. A null value just empties the list.
    std::fill(selected_.begin(), selected_.end(), false);
    itemIndex_ = -1;
    if (value)
        items_->Assign(value);
    else
        items_->Clear();
}

// An index of -1 leaves nothing selected. A larger one must already be below the item count, as it
// is not checked here.
void TCustomListBox::SelectOnly(std::int32_t index) {
    std::fill(selected_.begin(), selected_.end(), false);
    if (index >= 0) selected_[static_cast<std::size_t>(index)] = true;
}

// Any index outside the list means no current item. In single selection the flags are reduced to
// match; with multi-select the item is added to those already chosen.
void TCustomListBox::SetItemIndex(std::int32_t value) {
    if (value < 0 || value >= items_->Count()) value = -1;
    if (!multiSelect_)
        SelectOnly(value);
    else if (value >= 0)
        selected_[static_cast<std::size_t>(value)] = true;
    itemIndex_ = value;
    anchor_ = value;
    Invalidate();
}

bool TCustomListBox::Selected(std::int32_t index) const {
    // Unlike SetItemIndex, which turns a bad index into -1, the per-item calls throw.
    if (index < 0 || index >= items_->Count()) ListIndexError(index);
    return selected_[static_cast<std::size_t>(index)];
}

void TCustomListBox::SetSelected(std::int32_t index, bool value) {
    if (index < 0 || index >= items_->Count()) ListIndexError(index);
    // Single selection goes through SetItemIndex so that the flag and itemIndex_ agree. Turning
    // off an item that is not the current one changes nothing.
    if (!multiSelect_) {
        if (value)
            SetItemIndex(index);
        else if (itemIndex_ == index)
            SetItemIndex(-1);
        return;
    }
    selected_[static_cast<std::size_t>(index)] = value;
    Invalidate();
}

std::int32_t TCustomListBox::SelCount() const {
    // In single selection the count has no meaning, and -1 says so.
    if (!multiSelect_) return -1;
    return static_cast<std::int32_t>(std::count(selected_.begin(), selected_.end(), true));
}

void TCustomListBox::SetMultiSelect(bool value) {
    if (value == multiSelect_) return;
    multiSelect_ = value;
    // Leaving multi-select keeps the current item alone, or nothing if there is none.
    if (!value) SelectOnly(itemIndex_);
    Invalidate();
}

void TCustomListBox::SetTopIndex(std::int32_t value) {
    topIndex_ = std::clamp(value, 0, std::max(items_->Count() - 1, 0));
    Invalidate();
}

void TCustomListBox::SetSorted(bool value) {
    if (value == items_->Sorted()) return;
    // Sorting moves the lines: the selection goes with nothing, so it is cleared.
    std::fill(selected_.begin(), selected_.end(), false);
    itemIndex_ = -1;
    items_->SetSorted(value);
    Invalidate();
}

void TCustomListBox::SetColumns(std::int32_t value) {
    // Zero stands for one scrolling column, and negative values are folded into it.
    value = std::max(value, 0);
    if (value == columns_) return;
    columns_ = value;
    Invalidate();
}

void TCustomListBox::SetStyle(TListBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    Invalidate();
}

void TCustomListBox::SetItemHeight(std::int32_t value) {
    // The lower limit of 1 matters beyond looks: ItemRect divides by this height when there are
    // columns.
    value = std::clamp(value, 1, kMaxItemHeight);
    if (value == itemHeight_) return;
    itemHeight_ = value;
    Invalidate();
}

void TCustomListBox::SetBorderStyle(TBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    Invalidate();
}

// The handler is asked only in the variable style, starting from itemHeight_, and its answer is
// clamped to 0..kMaxItemHeight. If it frees the control this throws instead of returning, so
// callers need no check of their own.
std::int32_t TCustomListBox::MeasureItem(std::int32_t index) const {
    std::int32_t height = itemHeight_;
    if (style_ == TListBoxStyle::lbOwnerDrawVariable && OnMeasureItem) {
        TObjectGuard guard(this);
        OnMeasureItem(const_cast<TCustomListBox*>(this), index, height);
        if (!guard.Alive()) AbortMeasuring();
    }
    return std::clamp(height, 0, kMaxItemHeight);
}

TRect TCustomListBox::ItemRect(std::int32_t index) const {
    // Items scrolled off above the top one, and indexes past the end, have an empty rectangle.
    if (index < topIndex_ || index >= items_->Count()) return {};
    const TRect client = ClientRect();
    // A frame of two pixels on each side while bsSingle.
    const int inset = borderStyle_ == TBorderStyle::bsSingle ? 2 : 0;
    const TRect area =
        Rect(client.Left + inset, client.Top + inset, client.Right - inset, client.Bottom - inset);
    if (columns_ > 0) {
        // Items run down each column, then into the next one.
        const int perColumn = std::max(area.Height() / itemHeight_, 1);
        const int width = std::max(area.Width() / columns_, 1);
        const int slot = index - topIndex_;
        const int left = area.Left + (slot / perColumn) * width;
        const int top = area.Top + (slot % perColumn) * itemHeight_;
        // Columns that start beyond the right edge are not shown.
        if (left >= area.Right) return {};
        return Rect(left, top, std::min(left + width, area.Right), top + itemHeight_);
    }
    int top = area.Top;
    // Heights may differ per item, so the top is the sum of those above it. Once that passes the
    // bottom, the loop stops measuring and returns a rectangle of no height.
    for (int i = topIndex_; i < index; ++i) {
        top += MeasureItem(i);
        if (top >= area.Bottom) return Rect(area.Left, top, area.Right, top);
    }
    return Rect(area.Left, top, area.Right, std::min(top + MeasureItem(index), area.Bottom));
}

// Each ItemRect call adds up the heights from the top item again, so an OnMeasureItem handler can
// be asked for the same item several times in one search.
std::int32_t TCustomListBox::ItemAtPos(TPoint p) const {
    for (int i = topIndex_; i < items_->Count(); ++i) {
        const TRect r = ItemRect(i);
        // The right and bottom edges are exclusive: a pixel on the border of two items belongs to
        // the lower one, and an empty rectangle matches no point.
        if (p.X >= r.Left && p.X < r.Right && p.Y >= r.Top && p.Y < r.Bottom) return i;
        // In one column the tops only grow, so nothing further down can match. With columns the
        // tops start over, and the search has to go on.
        if (columns_ == 0 && r.Top >= ClientRect().Bottom) break;
    }
    return -1;
}

void TCustomListBox::DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                                 std::int32_t y) {
    if (button == TMouseButton::mbLeft) {
        const std::int32_t index = ItemAtPos({x, y});
        if (index >= 0) {
            if (!multiSelect_) {
                SetItemIndex(index);
            } else if (shift.Contains(TShiftStateFlag::ssShift) && extendedSelect_ &&
                       anchor_ >= 0) {
                // Shift selects the run between the anchor and the click: anchor 2 and a click on
                // 5 give 2 to 5. With Ctrl held as well, the items chosen earlier stay.
                if (!shift.Contains(TShiftStateFlag::ssCtrl))
                    std::fill(selected_.begin(), selected_.end(), false);
                for (int i = std::min(anchor_, index); i <= std::max(anchor_, index); ++i)
                    selected_[static_cast<std::size_t>(i)] = true;
                // The anchor stays where it was, so a further Shift click on 0 selects 0 to 2 from
                // the same start.
                itemIndex_ = index;
            } else if (shift.Contains(TShiftStateFlag::ssCtrl) || !extendedSelect_) {
                // Without extended selection a plain click toggles its item, the same as a Ctrl
                // click with it.
                selected_[static_cast<std::size_t>(index)] =
                    !selected_[static_cast<std::size_t>(index)];
                itemIndex_ = anchor_ = index;
            } else {
                SelectOnly(index);
                itemIndex_ = anchor_ = index;
            }
            Invalidate();
        }
    }
    // The inherited call comes last, so code it runs already sees the new selection, and nothing
    // here touches the control afterwards.
    TWinControl::DoMouseDown(button, shift, x, y);
}

void TCustomListBox::WndProc(TMessage& message) {
    TObjectGuard guard(this);
    TWinControl::WndProc(message);
    if (!guard.Alive() || message.Msg != WM_KEYDOWN || items_->Count() == 0) return;
    const std::int32_t last = items_->Count() - 1;
    // With no current item the index is -1, and both Up and Down lead to item 0.
    std::int32_t index = itemIndex_;
    switch (message.WParam) {
    case VK_UP:
        index = std::max(index - 1, 0);
        break;
    case VK_DOWN:
        index = std::min(index + 1, last);
        break;
    case VK_HOME:
        index = 0;
        break;
    case VK_END:
        index = last;
        break;
    default:
        return;
    }
    // Pressing against either end of the list raises no Click.
    if (index == itemIndex_) return;
    // With multi-select, SetItemIndex only adds an item, so the others are cleared first and the
    // keyboard leaves a single choice.
    if (multiSelect_) SelectOnly(index);
    SetItemIndex(index);
    // The first item shown follows the selection down and up.
    if (index < topIndex_)
        SetTopIndex(index);
    else if (columns_ == 0 && ItemRect(index).Bottom > ClientRect().Bottom)
        SetTopIndex(topIndex_ + 1);
    Click();
}

// ---- TCustomComboBox --------------------------------------------------------------------------

TCustomComboBox::TCustomComboBox(TComponent* owner)
    : TWinControl(owner), items_(std::make_unique<TTrackedStrings>()),
      canvas_(std::make_unique<TControlCanvas>()) {
    SetBounds(0, 0, 145, 21);
    SetTabStop(true);
    SetColor(clWindow);
    canvas_->SetControl(this);
    auto* items = static_cast<TTrackedStrings*>(items_.get());
    items->Inserted = [this](int at) { AfterInsert(itemIndex_, at); };
    items->Deleted = [this](int at) {
        AfterDelete(itemIndex_, at);
        // The list styles show only the selected item's text.
        if (itemIndex_ < 0 && ListStyle()) TWinControl::SetCaption(std::string());
    };
    items->Exchanged = [this](int a, int b) { AfterExchange(itemIndex_, a, b); };
    items->Moved = [this](int from, int to) { AfterMove(itemIndex_, from, to); };
    items_->OnChange = TNotifyEvent(this, &TCustomComboBox::ItemsChanged);
}

TCustomComboBox::~TCustomComboBox() {
    items_->OnChange = nullptr;
}

// Catches an index left beyond the end by a change that the callbacks did not report. The caption
// is written through the base, which avoids the item lookup of SetText.
void TCustomComboBox::ItemsChanged(TObject*) {
    if (itemIndex_ >= items_->Count()) {
        itemIndex_ = -1;
        if (ListStyle()) TWinControl::SetCaption(std::string());
    }
    Invalidate();
}

void TCustomComboBox::Change() {
    OnChange(this);
}

void TCustomComboBox::DropDown() {
    OnDropDown(this);
}

void TCustomComboBox::SetStyle(TComboBoxStyle value) {
    if (value == style_) return;
    style_ = value;
    // A list style can show only an item's text, so text typed earlier gives way to the current
    // item, or to nothing when there is none.
    if (ListStyle())
        TWinControl::SetCaption(itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string());
    Invalidate();
}

void TCustomComboBox::SetItems(TStrings* value) {
    if (value == items_.get()) return;
    itemIndex_ = -1;
    if (value)
        items_->Assign(value);
    else
        items_->Clear();
}

// Raises no Change by itself: the keyboard path in WndProc calls that separately. Choosing the
// current index again returns early and leaves the text and its selection alone.
void TCustomComboBox::SetItemIndex(std::int32_t value) {
    if (value < 0 || value >= items_->Count()) value = -1;
    if (value == itemIndex_) return;
    itemIndex_ = value;
    TWinControl::SetCaption(value >= 0 ? items_->Strings(value) : std::string());
    selStart_ = 0;
    selLength_ = 0;
    Invalidate();
}

void TCustomComboBox::SetText(const std::string& value) {
    if (ListStyle()) {
        // Only an item's text can stand here: it selects that item.
        SetItemIndex(items_->IndexOf(value));
        return;
    }
    if (value == caption_) return;
    TObjectGuard guard(this);
    TWinControl::SetCaption(value);
    if (!guard.Alive()) return;
    // The typed text picks up the item it matches, or -1 for free text, before Change runs, so a
    // handler sees text and index in agreement.
    itemIndex_ = items_->IndexOf(value);
    selStart_ = 0;
    selLength_ = 0;
    Change();
}

void TCustomComboBox::SetDroppedDown(bool value) {
    if (value == droppedDown_) return;
    if (value) {
        TObjectGuard guard(this);
        // The handler runs while the list still counts as closed, which lets it fill the items
        // before they are shown. Closing calls no handler.
        DropDown();
        if (!guard.Alive()) return;
    }
    droppedDown_ = value;
    Invalidate();
}

void TCustomComboBox::SetSorted(bool value) {
    if (value == items_->Sorted()) return;
    // The item is remembered by its text, as its index loses its meaning once the lines are
    // sorted. Among equal lines IndexOf decides which one is selected.
    const std::string selected = itemIndex_ >= 0 ? items_->Strings(itemIndex_) : std::string();
    const bool hadSelection = itemIndex_ >= 0;
    items_->SetSorted(value);
    // The selected item keeps its selection at its new place.
    itemIndex_ = hadSelection ? items_->IndexOf(selected) : -1;
    Invalidate();
}

void TCustomComboBox::SetItemHeight(std::int32_t value) {
    value = std::clamp(value, 1, kMaxItemHeight);
    if (value == itemHeight_) return;
    itemHeight_ = value;
    Invalidate();
}

void TCustomComboBox::SetSelStart(std::int32_t value) {
    // Positions count the chars of the caption string. Setting the start also drops the selected
    // length, so the start has to be set before the length.
    selStart_ = std::clamp(value, 0, static_cast<std::int32_t>(caption_.size()));
    selLength_ = 0;
}

void TCustomComboBox::SetSelLength(std::int32_t value) {
    // Start plus length never exceeds the text here, which the substr and replace calls on the
    // caption rely on.
    selLength_ = std::clamp(value, 0, static_cast<std::int32_t>(caption_.size()) - selStart_);
}

std::string TCustomComboBox::SelText() const {
    return caption_.substr(static_cast<std::size_t>(selStart_),
                           static_cast<std::size_t>(selLength_));
}

void TCustomComboBox::SetSelText(const std::string& value) {
    if (ListStyle()) return;
    std::string text = caption_;
    text.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), value);
    // The caret goes behind the inserted text: replacing 3 characters at 2 in "hello" with "ab"
    // gives "heab" and caret 4.
    const auto caret = static_cast<std::int32_t>(selStart_ + value.size());
    TObjectGuard guard(this); // OnChange may free the combo box
    SetText(text);
    // SetText puts the caret back to 0, so it is placed afterwards. SetSelStart clamps it in case
    // a handler has shortened the text.
    if (guard.Alive()) SetSelStart(caret);
}

std::int32_t TCustomComboBox::MeasureItem(std::int32_t index) {
    std::int32_t height = itemHeight_;
    if (style_ == TComboBoxStyle::csOwnerDrawVariable && OnMeasureItem) {
        TObjectGuard guard(this);
        OnMeasureItem(this, index, height);
        if (!guard.Alive()) AbortMeasuring();
    }
    return std::clamp(height, 0, kMaxItemHeight);
}

void TCustomComboBox::Clear() {
    itemIndex_ = -1;
    items_->Clear();
    SetText(std::string());
}

// Applies one character to a copy of the text, then hands it to SetText so that the item lookup
// and Change run as for any other edit. Control characters other than backspace are ignored; the
// unsigned cast lets chars from 0x80 up pass as text.
void TCustomComboBox::TypeChar(char c) {
    const auto length = static_cast<std::int32_t>(caption_.size());
    std::string text = caption_;
    std::int32_t caret = selStart_;
    if (c == static_cast<char>(VK_BACK)) {
        // Backspace removes the selected text if there is some, and the caret stays at its start.
        // Otherwise it removes the character before the caret; at the very start it does nothing.
        if (selLength_ > 0) {
            text.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
        } else if (selStart_ > 0) {
            text.erase(static_cast<std::size_t>(selStart_ - 1), 1);
            --caret;
        } else {
            return;
        }
    } else if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) {
        // The selected part is about to be replaced, so it does not count. With a limit of 5,
        // "hello" refuses a further character, but accepts one when 2 are selected. A limit of 0
        // means none.
        if (maxLength_ > 0 && length - selLength_ >= maxLength_) return;
        text.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), 1,
                     c);
        ++caret;
    } else {
        return;
    }
    TObjectGuard guard(this); // OnChange may free the combo box
    SetText(text);
    if (guard.Alive()) SetSelStart(caret);
}

void TCustomComboBox::WndProc(TMessage& message) {
    TObjectGuard guard(this);
    TWinControl::WndProc(message);
    if (!guard.Alive()) return;
    // The edit styles type into their text; the list styles only select.
    if (message.Msg == WM_CHAR && message.WParam != 0 && !ListStyle()) {
        TypeChar(static_cast<char>(message.WParam));
        return;
    }
    if (message.Msg != WM_KEYDOWN || items_->Count() == 0) return;
    // From no selection, at -1, both Up and Down go to item 0.
    std::int32_t index = itemIndex_;
    if (message.WParam == VK_UP)
        index = std::max(index - 1, 0);
    else if (message.WParam == VK_DOWN)
        index = std::min(index + 1, items_->Count() - 1);
    else
        return;
    if (index == itemIndex_) return;
    SetItemIndex(index);
    if (!guard.Alive()) return;
    // SetItemIndex is silent, so the keyboard path raises Change and then Click itself, asking the
    // guard before each, as either handler may free the control.
    Change();
    if (guard.Alive()) Click();
}

} // namespace vcl
