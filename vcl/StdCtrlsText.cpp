// Labels, static texts, edits and memos: their text, sizing and editing.
#include "vcl/ObjectGuard.h"
#include "vcl/StdCtrls.h"
#include "vcl/internal/StdCtrlsDraw.h"

#include <algorithm>
#include <cctype>

namespace vcl {

namespace {

// The lower bound is applied last, so if hi lies below lo the result is lo.
std::int32_t Clamp(std::int32_t v, std::int32_t lo, std::int32_t hi) {
    return std::max(lo, std::min(v, hi));
}

// The selection is kept in signed 32-bit offsets, so sizes are brought to that type before they
// are subtracted; an unsigned difference below zero would wrap.
std::int32_t Length(const std::string& s) {
    return static_cast<std::int32_t>(s.size());
}

// Offsets in a text are byte offsets into its UTF-8, but the caret, a
// deleted character and a cut never split a character's bytes.
bool IsContinuation(char c) {
    // A continuation byte has the form 10xxxxxx, so its top two bits decide: 0xA9 & 0xC0 gives
    // 0x80, while ASCII and lead bytes give another value.
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}
// Steps back at least one byte, then on over continuation bytes to the character's first one. In
// "aé" (61 C3 A9) offset 3 goes to 2, which is a continuation byte, and ends at 1. Offset 0 stays
// 0.
std::int32_t CharBefore(const std::string& s, std::int32_t pos) {
    if (pos <= 0) return 0;
    for (--pos; pos > 0 && IsContinuation(s[static_cast<std::size_t>(pos)]);)
        --pos;
    return pos;
}
// The counterpart of CharBefore: in "aé" offset 1 passes the continuation byte at 2 and ends at 3.
// An offset at or past the end gives the text's length.
std::int32_t CharAfter(const std::string& s, std::int32_t pos) {
    const std::int32_t n = Length(s);
    if (pos >= n) return n;
    for (++pos; pos < n && IsContinuation(s[static_cast<std::size_t>(pos)]);)
        ++pos;
    return pos;
}
// Bytes of the character a lead byte starts (0: not a lead byte).
std::size_t SequenceLength(unsigned char lead) {
    // C0, C1 and everything from F5 up cannot start a valid UTF-8 character, so they fall through
    // to 0 like continuation bytes and ASCII.
    if (lead >= 0xC2 && lead <= 0xDF) return 2;
    if (lead >= 0xE0 && lead <= 0xEF) return 3;
    if (lead >= 0xF0 && lead <= 0xF4) return 4;
    return 0;
}

// The size of `text` in `control`'s font: the widest line and all lines'
// height (one line's height for no text), wrapped at `width` when `wrap`.
TPoint TextExtent(TCanvas* canvas, const TControl* control, const std::string& text, int width,
                  bool wrap) {
    // The font has to be set first: both the wrapping and the widths below are measured on this
    // canvas.
    canvas->SetFont(control->Font());
    const std::vector<std::string> lines = detail::TextLines(canvas, text, width, wrap);
    int w = 0;
    for (const std::string& line : lines)
        w = std::max(w, canvas->TextWidth(line));
    // Both factors are at least 1, so an empty caption still keeps the height of a line. Three
    // lines of 13 pixels give 39.
    const int h = std::max(canvas->TextHeight("Wg"), 1) *
                  static_cast<int>(std::max<std::size_t>(lines.size(), 1));
    return {w, h};
}

} // namespace

// ---- TCustomLabel -----------------------------------------------------------------------------

TCustomLabel::TCustomLabel(TComponent* owner) : TGraphicControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
    // A new font (its own or the parent's) changes the text's extent: the
    // control's own handling runs first, then the label sizes itself.
    controlFontChanged_ = Font()->OnChange;
    // The handler captures this, so it must not stay on the font longer than the label lives; the
    // destructor takes it off again.
    Font()->OnChange = [this](TObject* sender) {
        controlFontChanged_(sender);
        AdjustBounds();
    };
}

// Puts the saved handler back before the base destructor runs, so a font change during the rest of
// the destruction no longer reaches AdjustBounds.
TCustomLabel::~TCustomLabel() {
    Font()->OnChange = controlFontChanged_;
}

// AdjustBounds measures this text instead of Caption(), so the accelerator marks that StripAccel
// takes out add no width.
std::string TCustomLabel::DisplayText() const {
    return showAccelChar_ ? detail::StripAccel(Caption()) : Caption();
}

// Code run by the inherited call may free the label, so the guard is asked before any member is
// touched again.
void TCustomLabel::SetCaption(const std::string& value) {
    if (value == caption_) return;
    TObjectGuard guard(this);
    TGraphicControl::SetCaption(value);
    if (guard.Alive()) AdjustBounds();
}

// While the label is loading, its caption, font and width may be only partly set, and while it is
// being destroyed a new size serves nothing, so both states leave the bounds alone.
void TCustomLabel::AdjustBounds() {
    if (!autoSize_ || state_.Contains(TComponentStateFlag::csLoading) ||
        state_.Contains(TComponentStateFlag::csDestroying))
        return;
    // With word wrap the current width is the limit for the lines and is kept; only the height
    // follows the text.
    const TPoint size = TextExtent(Canvas(), this, DisplayText(), width_, wordWrap_);
    const int w = wordWrap_ ? width_ : size.X;
    // A right-justified label keeps its right edge: at left 10 and width 65, text 40 wide moves
    // left to 10 + 65 - 40 = 35, and the edge stays at 75.
    const int left =
        alignment_ == TAlignment::taRightJustify && !wordWrap_ ? left_ + width_ - w : left_;
    SetBounds(left, top_, w, size.Y);
}

void TCustomLabel::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

// Switching on fits the label at once. Switching off keeps the bounds it has, because AdjustBounds
// then returns early.
void TCustomLabel::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustBounds();
}

void TCustomLabel::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    AdjustBounds();
    // The bounds may come out unchanged, for instance without auto size, while the line breaks
    // differ, so the repaint is asked for separately.
    Invalidate();
}

void TCustomLabel::SetLayout(TTextLayout value) {
    if (value == layout_) return;
    layout_ = value;
    Invalidate();
}

void TCustomLabel::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomLabel::SetTransparent(bool value) {
    if (value == transparent_) return;
    transparent_ = value;
    Invalidate();
}

void TCustomLabel::SetFocusControl(TWinControl* value) {
    if (value == focusControl_) return;
    // The label does not own its focus control. The old one is told to stop reporting to this
    // label and the new one to report its removal, which lets Notification clear the pointer
    // before it dangles.
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = value;
    if (value) value->FreeNotification(this);
}

void TCustomLabel::Notification(TComponent* c, TOperation op) {
    TGraphicControl::Notification(c, op);
    if (op == opRemove && c == focusControl_) focusControl_ = nullptr;
}

// ---- TCustomStaticText ------------------------------------------------------------------------

TCustomStaticText::TCustomStaticText(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 65, 17);
    SetParentColor(true);
}

void TCustomStaticText::SetCaption(const std::string& value) {
    if (value == caption_) return;
    TObjectGuard guard(this);
    TWinControl::SetCaption(value);
    if (guard.Alive()) AdjustBounds();
}

void TCustomStaticText::AdjustBounds() {
    if (!autoSize_ || state_.Contains(TComponentStateFlag::csLoading) ||
        state_.Contains(TComponentStateFlag::csDestroying))
        return;
    // Measured on a scratch bitmap: a static text has no canvas of its own.
    TBitmap scratch;
    // The bitmap is only measured on and never shown, so one pixel is enough.
    scratch.SetSize(1, 1);
    const TPoint size =
        TextExtent(scratch.Canvas(), this,
                   showAccelChar_ ? detail::StripAccel(Caption()) : Caption(), width_, false);
    // The frame counts both sides together: with sbsSingle, text of 40 by 13 gives a control of 42
    // by 15.
    const int frame = borderStyle_ == TStaticBorderStyle::sbsNone     ? 0
                      : borderStyle_ == TStaticBorderStyle::sbsSingle ? 2
                                                                      : 4;
    SetBounds(left_, top_, size.X + frame, size.Y + frame);
}

void TCustomStaticText::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TCustomStaticText::SetAutoSize(bool value) {
    if (value == autoSize_) return;
    autoSize_ = value;
    AdjustBounds();
}

void TCustomStaticText::SetBorderStyle(TStaticBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    AdjustBounds();
    Invalidate();
}

void TCustomStaticText::SetShowAccelChar(bool value) {
    if (value == showAccelChar_) return;
    showAccelChar_ = value;
    AdjustBounds();
    Invalidate();
}

// Follows the label's rule: the control is not owned, and Notification clears the pointer when it
// is removed.
void TCustomStaticText::SetFocusControl(TWinControl* value) {
    if (value == focusControl_) return;
    if (focusControl_) focusControl_->RemoveFreeNotification(this);
    focusControl_ = value;
    if (value) value->FreeNotification(this);
}

void TCustomStaticText::Notification(TComponent* c, TOperation op) {
    TWinControl::Notification(c, op);
    if (op == opRemove && c == focusControl_) focusControl_ = nullptr;
}

// ---- TCustomEdit ------------------------------------------------------------------------------

TCustomEdit::TCustomEdit(TComponent* owner) : TWinControl(owner) {
    SetBounds(0, 0, 121, 21);
    SetTabStop(true);
    SetColor(clWindow);
}

// Works byte by byte, so the length never changes, which SetCharCase relies on. The lambdas take
// unsigned char because toupper and tolower are undefined for most negative values. In the C
// locale only ASCII letters change, and the bytes of longer characters pass through.
std::string TCustomEdit::Converted(std::string s) const {
    if (charCase_ == TEditCharCase::ecUpperCase)
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    else if (charCase_ == TEditCharCase::ecLowerCase)
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

void TCustomEdit::StoreText(const std::string& value) {
    TWinControl::SetCaption(value);
    // The start is clamped before the length, whose limit depends on it. If the text shrinks to 5
    // bytes under a selection of 6 from offset 4, the start stays 4 and the length becomes 1.
    selStart_ = Clamp(selStart_, 0, Length(caption_));
    selLength_ = Clamp(selLength_, 0, Length(caption_) - selStart_);
}

void TCustomEdit::SetCaption(const std::string& value) {
    // The converted text is what gets compared: under ecUpperCase, setting "abc" over "ABC" is no
    // change, so the selection and modified_ stay and OnChange is not called.
    const std::string text = Converted(value);
    if (text == caption_) return;
    TObjectGuard guard(this);
    StoreText(text);
    if (!guard.Alive()) return;
    // A text set as a whole starts fresh, with the caret at the front and modified_ cleared.
    // TypeText does the opposite for typed changes.
    selStart_ = 0;
    selLength_ = 0;
    modified_ = false;
    // TextStored comes before Change, so a memo's lines already match the text when an OnChange
    // handler reads them.
    TextStored();
    Change();
}

void TCustomEdit::Change() {
    OnChange(this);
}

void TCustomEdit::SetCharCase(TEditCharCase value) {
    if (value == charCase_) return;
    charCase_ = value;
    // The text is rewritten in place and its earlier case is not remembered, so going back to no
    // conversion changes nothing. modified_ keeps its value either way.
    const std::string text = Converted(caption_);
    if (text != caption_) {
        // Same length: the selection stays where it is.
        const std::int32_t start = selStart_, length = selLength_;
        TObjectGuard guard(this);
        StoreText(text);
        if (!guard.Alive()) return;
        selStart_ = start;
        selLength_ = length;
        TextStored();
        Change();
    }
}

void TCustomEdit::SetPasswordChar(char value) {
    if (value == passwordChar_) return;
    passwordChar_ = value;
    Invalidate();
}

void TCustomEdit::SetBorderStyle(TBorderStyle value) {
    if (value == borderStyle_) return;
    borderStyle_ = value;
    Invalidate();
}

void TCustomEdit::SetSelStart(std::int32_t value) {
    selStart_ = Clamp(value, 0, Length(caption_));
    // Moving the start drops the selection, so a caller who wants a range sets the start first and
    // the length after it.
    selLength_ = 0;
    Invalidate();
}

void TCustomEdit::SetSelLength(std::int32_t value) {
    // The selection ends at the text's end at the latest: in 10 bytes with the start at 7, a
    // length of 20 becomes 3.
    selLength_ = Clamp(value, 0, Length(caption_) - selStart_);
    Invalidate();
}

std::string TCustomEdit::SelText() const {
    return caption_.substr(static_cast<std::size_t>(selStart_),
                           static_cast<std::size_t>(selLength_));
}

// Replaces the selection, or inserts at the caret when nothing is selected, and leaves the caret
// after the new piece. This is the program's way in: readOnly_ and maxLength_ are not consulted
// here, and modified_ keeps its value.
void TCustomEdit::SetSelText(const std::string& value) {
    const std::string piece = Converted(value);
    std::string text = caption_;
    text.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), piece);
    const std::int32_t caret = selStart_ + Length(piece);
    TObjectGuard guard(this);
    StoreText(text);
    if (!guard.Alive()) return;
    selStart_ = Clamp(caret, 0, Length(caption_));
    selLength_ = 0;
    TextStored();
    Change();
}

void TCustomEdit::SelectAll() {
    selStart_ = 0;
    selLength_ = Length(caption_);
    Invalidate();
}

void TCustomEdit::DoEnter() {
    // The selection is made before the inherited call, so whatever runs there can still change it.
    if (autoSelect_) SelectAll();
    TWinControl::DoEnter();
}

// Typed insertions, Backspace and Delete all end here with the complete new text and the caret's
// new offset. Callers check readOnly_ first; this method does not.
void TCustomEdit::TypeText(std::string text, std::int32_t caret) {
    TObjectGuard guard(this);
    StoreText(text);
    if (!guard.Alive()) return;
    selStart_ = Clamp(caret, 0, Length(caption_));
    selLength_ = 0;
    modified_ = true;
    TextStored();
    Change();
}

// Puts typed text in place of the selection and returns false when nothing could be typed. A piece
// that is too long is shortened to what fits.
bool TCustomEdit::InsertTyped(const std::string& s) {
    if (readOnly_) return false;
    std::string piece = Converted(s);
    if (maxLength_ > 0) {
        // The selected bytes are about to go, so they count as free: with a maximum of 10, a text
        // of 8 and 3 selected, the room is 10 - (8 - 3) = 5.
        const std::int32_t room = maxLength_ - (Length(caption_) - selLength_);
        if (room <= 0) return false;
        if (Length(piece) > room) {
            std::int32_t cut = room; // at a character's first byte, never inside one
            // piece[cut] is the first byte left out, and it exists because cut is below the
            // piece's length. For "é€" (C3 A9 E2 82 AC) and room 3, byte 3 is a continuation byte,
            // so cut drops to 2 and only "é" goes in.
            while (cut > 0 && IsContinuation(piece[static_cast<std::size_t>(cut)]))
                --cut;
            // Not even the first character fits, so the selection is kept as well.
            if (cut == 0) return false;
            piece.resize(static_cast<std::size_t>(cut));
        }
    }
    std::string text = caption_;
    text.replace(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_), piece);
    TypeText(std::move(text), selStart_ + Length(piece));
    return true;
}

// Takes one byte at a time and gathers longer characters in typing_. For "é", C3 is stored and
// returns true, then A9 completes the two bytes and InsertTyped gets both. An ASCII byte or a new
// lead byte drops an unfinished character.
bool TCustomEdit::TypeChar(char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x80) {
        // A character of several bytes goes in whole: the text never holds
        // part of one, and a stray byte types nothing.
        if (!IsContinuation(c)) typing_.clear();
        if (SequenceLength(byte) != 0) {
            typing_.assign(1, c);
            return true;
        }
        if (typing_.empty()) return false;
        typing_ += c;
        if (typing_.size() < SequenceLength(static_cast<unsigned char>(typing_[0]))) return true;
        const std::string whole = std::move(typing_);
        // A moved-from string has no guaranteed content, so it is emptied explicitly before the
        // next character.
        typing_.clear();
        return InsertTyped(whole);
    }
    typing_.clear();
    if (c == static_cast<char>(VK_BACK)) {
        if (readOnly_) return false;
        std::string text = caption_;
        if (selLength_ > 0) {
            text.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
            TypeText(std::move(text), selStart_);
        } else if (selStart_ > 0) {
            const std::int32_t from = CharBefore(text, selStart_);
            text.erase(static_cast<std::size_t>(from), static_cast<std::size_t>(selStart_ - from));
            TypeText(std::move(text), from);
        }
        // Backspace at the start of the text with no selection changes nothing and still counts as
        // handled.
        return true;
    }
    // Control characters other than Backspace type nothing in one line.
    if (byte < 0x20 || c == 0x7F) return false;
    return InsertTyped(std::string(1, c));
}

// Returns whether the key belongs to the edit, not whether the text changed: Delete in a read-only
// edit, or at the end of the text, also gives true.
bool TCustomEdit::EditKey(std::uint16_t key, TShiftState) {
    const std::int32_t length = Length(caption_);
    switch (key) {
    case VK_LEFT:
        // With a selection the arrows only collapse it: for bytes 3 to 7, Left puts the caret at 3
        // and Right at 7. Without one they move by a whole character.
        SetSelStart(selLength_ > 0 ? selStart_ : CharBefore(caption_, selStart_));
        return true;
    case VK_RIGHT:
        SetSelStart(selLength_ > 0 ? selStart_ + selLength_ : CharAfter(caption_, selStart_));
        return true;
    case VK_HOME:
        SetSelStart(0);
        return true;
    case VK_END:
        SetSelStart(length);
        return true;
    case VK_DELETE: {
        if (readOnly_) return true;
        std::string text = caption_;
        if (selLength_ > 0)
            text.erase(static_cast<std::size_t>(selStart_), static_cast<std::size_t>(selLength_));
        else if (selStart_ < length)
            text.erase(static_cast<std::size_t>(selStart_),
                       static_cast<std::size_t>(CharAfter(text, selStart_) - selStart_));
        else
            return true;
        TypeText(std::move(text), selStart_);
        return true;
    }
    default:
        return false;
    }
}

void TCustomEdit::WndProc(TMessage& message) {
    TObjectGuard guard(this);
    TWinControl::WndProc(message);
    if (!guard.Alive()) return;
    // The inherited handling runs first and may use up the key. A WParam of 0 afterwards means
    // there is nothing left to type, the same sign the memo gives below.
    if (message.Msg == WM_CHAR && message.WParam != 0) {
        TypeChar(static_cast<char>(message.WParam));
    } else if (message.Msg == WM_KEYDOWN && message.WParam != 0) {
        EditKey(static_cast<std::uint16_t>(message.WParam),
                TShiftState::FromBits(static_cast<std::uint32_t>(message.LParam)));
    }
}

// ---- TCustomMemo ------------------------------------------------------------------------------

namespace {

// The memo's lines of `text`: split at CR LF, LF or CR; a text ending in a
// line break ends in an empty line, so joining gives the text back.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    // An empty text gives no lines at all instead of one empty line; JoinLines turns either into
    // an empty text.
    if (text.empty()) return lines;
    std::size_t start = 0;
    for (;;) {
        // CR LF is passed over as one break, or it would leave an extra empty line. "a\r\nb\n"
        // gives "a", "b" and an empty last line.
        const std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string::npos) {
            lines.push_back(text.substr(start));
            break;
        }
        lines.push_back(text.substr(start, end - start));
        start =
            end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// The break goes between lines and not after the last one, so "a" and an empty line give "a\r\n".
std::string JoinLines(const TStrings* lines) {
    std::string text;
    for (int i = 0; i < lines->Count(); ++i) {
        if (i) text += "\r\n";
        text += lines->Strings(i);
    }
    return text;
}

} // namespace

TCustomMemo::TCustomMemo(TComponent* owner)
    : TCustomEdit(owner), lines_(std::make_unique<TStringList>()) {
    SetBounds(0, 0, 185, 89);
    SetAutoSize(false);
    // From here on, edits made directly to the list reach the text through LinesChanged.
    lines_->OnChange = TNotifyEvent(this, &TCustomMemo::LinesChanged);
}

TCustomMemo::~TCustomMemo() {
    // Unhooked first, so nothing the list does while it is destroyed calls into a memo that is
    // already going away.
    lines_->OnChange = nullptr;
}

// Only the contents are taken over: the memo keeps its own list and the caller keeps theirs. Null
// empties the memo.
void TCustomMemo::SetLines(TStrings* value) {
    if (value == lines_.get()) return;
    if (value)
        lines_->Assign(value);
    else
        lines_->Clear();
}

void TCustomMemo::TextStored() {
    // The text was written or typed: the lines follow without echoing back.
    syncing_ = true;
    try {
        lines_->BeginUpdate();
        lines_->Clear();
        for (const std::string& line : SplitLines(caption_))
            lines_->Add(line);
        lines_->EndUpdate();
    } catch (...) {
        syncing_ = false;
        throw;
    }
    syncing_ = false;
    // The text reads as its lines joined: lone LF or CR become CR LF.
    const std::string joined = JoinLines(lines_.get());
    // "a\nb" is stored as "a\r\nb". StoreText is used because SetCaption would come back here and
    // call Change a second time.
    if (joined != caption_) StoreText(joined);
}

void TCustomMemo::LinesChanged(TObject*) {
    // TextStored is filling the list from the text, so joining the list and storing it again would
    // be an echo.
    if (syncing_) return;
    const std::string text = JoinLines(lines_.get());
    if (text == caption_) return;
    TObjectGuard guard(this);
    // SetCaption would rebuild the list while it is still reporting its own change. StoreText only
    // replaces the text and clamps the selection.
    StoreText(text);
    if (guard.Alive()) Change();
}

void TCustomMemo::SetAlignment(TAlignment value) {
    if (value == alignment_) return;
    alignment_ = value;
    Invalidate();
}

void TCustomMemo::SetScrollBars(TScrollStyle value) {
    if (value == scrollBars_) return;
    scrollBars_ = value;
    Invalidate();
}

void TCustomMemo::SetWordWrap(bool value) {
    if (value == wordWrap_) return;
    wordWrap_ = value;
    Invalidate();
}

bool TCustomMemo::TypeChar(char c) {
    // Enter arrives as a single CR and is stored as CR LF, the break that JoinLines writes.
    if (c == '\r') return wantReturns_ && InsertTyped("\r\n");
    if (c == '\t') return wantTabs_ && InsertTyped("\t");
    return TCustomEdit::TypeChar(c);
}

void TCustomMemo::WndProc(TMessage& message) {
    TObjectGuard guard(this);
    TCustomEdit::WndProc(message);
    if (!guard.Alive() || message.Msg != WM_KEYDOWN) return;
    if (message.WParam == VK_UP || message.WParam == VK_DOWN) {
        // The caret goes to the same column of the line above or below
        // (the line's end when it is shorter).
        const std::string& text = caption_;
        // Where the line holding offset `at` starts and ends (before its break).
        auto lineStart = [&](std::size_t at) {
            // At offset 0 the at - 1 would wrap around, so it is handled apart. Looking for LF is
            // enough because the stored text breaks its lines with CR LF.
            const std::size_t lf = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
            return lf == std::string::npos ? 0 : lf + 1;
        };
        auto lineEnd = [&](std::size_t start) {
            const std::size_t end = text.find_first_of("\r\n", start);
            return end == std::string::npos ? text.size() : end;
        };
        const auto caret = static_cast<std::size_t>(SelStart());
        const std::size_t start = lineStart(caret);
        const std::size_t column = caret - start;
        std::size_t target = caret;
        if (message.WParam == VK_UP && start > 0) {
            // start - 1 is the LF that ends the line above, and the search begins before it. In
            // "abc\r\nde" with the caret at 7, start is 5 and column 2, so Up lands at 0 + min(2,
            // 3) = 2.
            const std::size_t prevStart = lineStart(start - 1);
            target = prevStart + std::min(column, lineEnd(prevStart) - prevStart);
        } else if (message.WParam == VK_DOWN) {
            const std::size_t end = lineEnd(start);
            if (end < text.size()) {
                const bool crlf =
                    text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
                // In the same text, Down from offset 3 finds the break at 3 and the next line at
                // 5, and lands at 5 + min(3, 2) = 7.
                const std::size_t nextStart = end + (crlf ? 2 : 1);
                target = nextStart + std::min(column, lineEnd(nextStart) - nextStart);
            }
        }
        // Also reached when there is no line above or below: the caret stays where it is and a
        // selection is dropped.
        SetSelStart(static_cast<std::int32_t>(target));
        return;
    }
    // Keys the memo types itself go no further: no dialog key, no focus move.
    if ((message.WParam == VK_RETURN && wantReturns_) || (message.WParam == VK_TAB && wantTabs_))
        message.WParam = 0;
}

} // namespace vcl
