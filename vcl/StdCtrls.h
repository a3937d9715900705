#pragma once
// The standard controls (unit "StdCtrls"): group boxes, labels, edits,
// memos, combo boxes, buttons, check boxes, radio buttons, list boxes,
// scroll bars and static texts, each with its custom ancestor. Headless:
// the model keeps the whole state (text, selection, items, positions), the
// input path edits it, and every control draws its own look onto a canvas,
// so that a form renders to a bitmap without a display (`PaintTo`).
#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsImages.h"
#include "vcl/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

// ---- Value types ------------------------------------------------------------------------

/// On which side of its box a check box or radio button writes its caption.
using TLeftRight = TAlignment;
/// Vertical placement of a label's text.
enum class TTextLayout : std::uint8_t { tlTop, tlCenter, tlBottom };
/// How an edit converts the letters typed or written into it.
enum class TEditCharCase : std::uint8_t { ecNormal, ecUpperCase, ecLowerCase };
/// Which scroll bars a memo shows.
enum class TScrollStyle : std::uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
/// How a combo box edits and draws.
enum class TComboBoxStyle : std::uint8_t {
    csDropDown,          ///< an edit with a list that drops down
    csSimple,            ///< an edit with a list always shown
    csDropDownList,      ///< no edit: the text is always one of the items
    csOwnerDrawFixed,    ///< like csDropDownList, items drawn by OnDrawItem at ItemHeight
    csOwnerDrawVariable, ///< like csOwnerDrawFixed, each item as high as OnMeasureItem says
};
/// How a list box draws its items.
enum class TListBoxStyle : std::uint8_t { lbStandard, lbOwnerDrawFixed, lbOwnerDrawVariable };
/// The three states of a check box.
enum class TCheckBoxState : std::uint8_t { cbUnchecked, cbChecked, cbGrayed };
/// The frame of a static text.
enum class TStaticBorderStyle : std::uint8_t { sbsNone, sbsSingle, sbsSunken };
/// The input method editor mode (kept for the published interface; headless
/// nothing reads it).
enum class TImeMode : std::uint8_t {
    imDisable,
    imClose,
    imOpen,
    imDontCare,
    imSAlpha,
    imAlpha,
    imHira,
    imSKata,
    imKata,
    imChineseOff,
    imChineseOn,
    imSHanguel,
    imHanguel
};

/// Virtual key codes the standard controls look at.
inline constexpr std::uint16_t VK_BACK = 0x08;   ///< Backspace
inline constexpr std::uint16_t VK_SPACE = 0x20;  ///< Space
inline constexpr std::uint16_t VK_PRIOR = 0x21;  ///< Page Up
inline constexpr std::uint16_t VK_NEXT = 0x22;   ///< Page Down
inline constexpr std::uint16_t VK_END = 0x23;    ///< End
inline constexpr std::uint16_t VK_HOME = 0x24;   ///< Home
inline constexpr std::uint16_t VK_LEFT = 0x25;   ///< Left arrow
inline constexpr std::uint16_t VK_UP = 0x26;     ///< Up arrow
inline constexpr std::uint16_t VK_RIGHT = 0x27;  ///< Right arrow
inline constexpr std::uint16_t VK_DOWN = 0x28;   ///< Down arrow
inline constexpr std::uint16_t VK_DELETE = 0x2E; ///< Delete

/// The tallest item a list or combo box has, as the framework allows: item
/// heights (set or measured) are kept within it, so the items' offsets
/// always fit their integers.
inline constexpr std::int32_t kMaxItemHeight = 255;

/// Clicks a button control as the user would (post it to click later).
inline constexpr std::uint32_t BM_CLICK = 0x00F5;

// ---- Drawing ----------------------------------------------------------------------------------

/// A control that draws its whole look onto any canvas at any place (the
/// standard controls do; `PaintTo` uses it).
class TDrawsItself {
public:
    /// Draws the control into `bounds` of `canvas` (bounds has the
    /// control's size).
    virtual void DrawOn(TCanvas* canvas, const TRect& bounds) = 0;

protected:
    ~TDrawsItself() = default;
};

/// Renders `control` and everything visible inside it onto `canvas` with
/// the control's top left at (x, y), back to front. Controls that draw
/// themselves (this unit's) draw straight onto it; other painted controls
/// (graphic and custom controls, the extra controls, forms) paint on their
/// own canvas over a copy of what lies beneath them, which is copied back;
/// other windowed controls show their colour. A form shows its client area:
/// its colour, then its OnPaint. `control` itself is drawn even while hidden
/// (a form not shown yet), hidden controls inside it are skipped. A null
/// control or canvas draws nothing.
void PaintTo(TControl* control, TCanvas* canvas, int x, int y);
/// Renders `control` into `bitmap`, which takes the size of its client area
/// (a form: without its frame). A null argument draws nothing.
void PaintTo(TControl* control, TBitmap* bitmap);

// ---- Group boxes ------------------------------------------------------------------------------

/// A frame with a caption around a group of controls (a radio button's
/// siblings are those in the same group box).
class TCustomGroupBox : public TCustomControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TCustomGroupBox)
public:
    /// A group box owned by `owner` (185 x 105).
    explicit TCustomGroupBox(TComponent* owner);
    /// Draws the frame and the caption on the control's canvas.
    void Paint() override;
    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

protected:
    /// Children are laid out inside the frame, below the caption's line.
    TRect AlignRect() const override;
};

/// The published group box.
class TGroupBox : public TCustomGroupBox {
    VCL_DECLARE_CLASS(TGroupBox)
public:
    /// A group box owned by `owner`.
    explicit TGroupBox(TComponent* owner) : TCustomGroupBox(owner) {}
};

// ---- Labels -----------------------------------------------------------------------------------

/// A caption without a window: sized to its text while AutoSize, wrapped
/// at its width while WordWrap, placed by Alignment and Layout, with `&`
/// marking the accelerator while ShowAccelChar. FocusControl reads nil once
/// that control is freed.
class TCustomLabel : public TGraphicControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TCustomLabel)
public:
    /// A label owned by `owner`, AutoSize and ShowAccelChar on.
    explicit TCustomLabel(TComponent* owner);
    /// Gives the font back its control's own change handling.
    ~TCustomLabel() override;

    /// Horizontal placement of the text.
    TAlignment Alignment() const noexcept { return alignment_; }
    /// Sets the horizontal placement.
    void SetAlignment(TAlignment value);
    /// True while the label takes the size of its text.
    bool AutoSize() const noexcept { return autoSize_; }
    /// Sets AutoSize; on, the label is sized now.
    void SetAutoSize(bool value);
    /// True while the text breaks into lines at the label's width.
    bool WordWrap() const noexcept { return wordWrap_; }
    /// Sets WordWrap.
    void SetWordWrap(bool value);
    /// Vertical placement of the text.
    TTextLayout Layout() const noexcept { return layout_; }
    /// Sets the vertical placement.
    void SetLayout(TTextLayout value);
    /// True while `&` marks the accelerator (and `&&` stands for `&`).
    bool ShowAccelChar() const noexcept { return showAccelChar_; }
    /// Sets ShowAccelChar.
    void SetShowAccelChar(bool value);
    /// True while the parent shows through behind the text.
    bool Transparent() const noexcept { return transparent_; }
    /// Sets Transparent.
    void SetTransparent(bool value);
    /// The control its accelerator focuses (nil once freed).
    TWinControl* FocusControl() const noexcept { return focusControl_; }
    /// Sets the control its accelerator focuses.
    void SetFocusControl(TWinControl* value);
    /// The text as drawn: without the accelerator marks while ShowAccelChar.
    std::string DisplayText() const;

    void SetCaption(const std::string& value) override;
    void Paint() override;
    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

protected:
    /// Sizes the label to its text while AutoSize (keeping the right edge
    /// of a right-justified one).
    void AdjustBounds();
    void Notification(TComponent* c, TOperation op) override;

private:
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool autoSize_ = true;
    bool wordWrap_ = false;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool showAccelChar_ = true;
    bool transparent_ = false;
    TWinControl* focusControl_ = nullptr;
    TNotifyEvent controlFontChanged_;
};

/// The published label.
class TLabel : public TCustomLabel {
    VCL_DECLARE_CLASS(TLabel)
public:
    /// A label owned by `owner`.
    explicit TLabel(TComponent* owner) : TCustomLabel(owner) {}
};

// ---- Edits ------------------------------------------------------------------------------------

/// A one-line text editor. Its text is its caption; typed characters edit
/// it through the input path (OnKeyPress first, which may swallow or
/// replace the character), writing Text or typing fires OnChange, and the
/// selection is kept inside the text.
class TCustomEdit : public TWinControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TCustomEdit)
public:
    /// An edit owned by `owner` (121 x 21), TabStop on.
    explicit TCustomEdit(TComponent* owner);

    /// The text.
    const std::string& Text() const noexcept { return caption_; }
    /// Replaces the text (converted by CharCase): the caret goes to the
    /// start, Modified is cleared and OnChange runs when it changed.
    void SetText(const std::string& value) { SetCaption(value); }
    /// The most characters typing may bring the text to (0: no limit).
    std::int32_t MaxLength() const noexcept { return maxLength_; }
    /// Sets MaxLength (negative counts as 0); the text stays as it is.
    void SetMaxLength(std::int32_t value) noexcept { maxLength_ = value < 0 ? 0 : value; }
    /// True when typing does not change the text.
    bool ReadOnly() const noexcept { return readOnly_; }
    /// Sets ReadOnly.
    void SetReadOnly(bool value) noexcept { readOnly_ = value; }
    /// The letter conversion.
    TEditCharCase CharCase() const noexcept { return charCase_; }
    /// Sets CharCase; the text is converted now.
    void SetCharCase(TEditCharCase value);
    /// The character drawn in place of each character of the text (0: the text itself).
    char PasswordChar() const noexcept { return passwordChar_; }
    /// Sets PasswordChar.
    void SetPasswordChar(char value);
    /// Start of the selection (the caret), 0 to the text's length.
    std::int32_t SelStart() const noexcept { return selStart_; }
    /// Moves the caret (clamped into the text); the selection becomes empty.
    void SetSelStart(std::int32_t value);
    /// Length of the selection.
    std::int32_t SelLength() const noexcept { return selLength_; }
    /// Sets the selection's length (clamped to the text after SelStart).
    void SetSelLength(std::int32_t value);
    /// The selected text.
    std::string SelText() const;
    /// Replaces the selected text (also while ReadOnly, as the framework
    /// does); the caret goes after it.
    void SetSelText(const std::string& value);
    /// Selects the whole text.
    void SelectAll();
    /// Empties the text.
    void Clear() { SetText(std::string()); }
    /// True once typing changed the text (cleared by writing Text).
    bool Modified() const noexcept { return modified_; }
    /// Sets Modified.
    void SetModified(bool value) noexcept { modified_ = value; }
    /// True when getting the focus selects the whole text.
    bool AutoSelect() const noexcept { return autoSelect_; }
    /// Sets AutoSelect.
    void SetAutoSelect(bool value) noexcept { autoSelect_ = value; }
    /// True when the edit's height follows its font.
    bool AutoSize() const noexcept { return autoSize_; }
    /// Sets AutoSize.
    void SetAutoSize(bool value) noexcept { autoSize_ = value; }
    /// The frame.
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    /// Sets the frame.
    void SetBorderStyle(TBorderStyle value);
    /// True when the selection is not shown while the edit lacks the focus.
    bool HideSelection() const noexcept { return hideSelection_; }
    /// Sets HideSelection.
    void SetHideSelection(bool value) noexcept { hideSelection_ = value; }
    /// True when the text is converted to the OEM character set (nothing headless).
    bool OEMConvert() const noexcept { return oemConvert_; }
    /// Sets OEMConvert.
    void SetOEMConvert(bool value) noexcept { oemConvert_ = value; }
    /// The input method mode.
    TImeMode ImeMode() const noexcept { return imeMode_; }
    /// Sets the input method mode.
    void SetImeMode(TImeMode value) noexcept { imeMode_ = value; }
    /// The input method name.
    const std::string& ImeName() const noexcept { return imeName_; }
    /// Sets the input method name.
    void SetImeName(const std::string& value) { imeName_ = value; }

    /// Stores the text: conversion, caret, Modified cleared, OnChange.
    void SetCaption(const std::string& value) override;
    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

    /// The text changed.
    TNotifyEvent OnChange;

protected:
    /// Handles typed characters and the editing keys after the handlers.
    void WndProc(TMessage& message) override;
    /// Selects all when AutoSelect, then OnEnter.
    void DoEnter() override;
    /// Fires OnChange.
    virtual void Change();
    /// A typed character (after OnKeyPress): inserts it or, for Backspace,
    /// deletes. True when the edit used it.
    virtual bool TypeChar(char c);
    /// An editing key (arrows, Home, End, Delete): true when used.
    virtual bool EditKey(std::uint16_t key, TShiftState shift);
    /// Replaces the text from typing: Modified set, OnChange.
    void TypeText(std::string text, std::int32_t caret);
    /// Types `s` over the selection, as far as ReadOnly and MaxLength let
    /// it; true when the text changed.
    bool InsertTyped(const std::string& s);
    /// The text was stored (a memo brings its lines in step).
    virtual void TextStored() {}
    /// Applies CharCase to `s`.
    std::string Converted(std::string s) const;
    /// Stores a text without any notification or conversion.
    void StoreText(const std::string& value);

private:
    std::int32_t maxLength_ = 0;
    bool readOnly_ = false;
    TEditCharCase charCase_ = TEditCharCase::ecNormal;
    char passwordChar_ = 0;
    std::int32_t selStart_ = 0;
    std::int32_t selLength_ = 0;
    bool modified_ = false;
    bool autoSelect_ = true;
    bool autoSize_ = true;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    bool hideSelection_ = true;
    bool oemConvert_ = false;
    TImeMode imeMode_ = TImeMode::imDontCare;
    std::string imeName_;
};

/// The published edit.
class TEdit : public TCustomEdit {
    VCL_DECLARE_CLASS(TEdit)
public:
    /// An edit owned by `owner`.
    explicit TEdit(TComponent* owner) : TCustomEdit(owner) {}
};

// ---- Memos ------------------------------------------------------------------------------------

/// A text editor of many lines. `Lines` is kept in step with `Text` both
/// ways: the text is the lines joined by CR LF, each change of one shows at
/// once in the other and fires OnChange. Enter types a line break while
/// WantReturns, Tab a tab while WantTabs (else they go to the form).
class TCustomMemo : public TCustomEdit {
    VCL_DECLARE_CLASS(TCustomMemo)
public:
    /// A memo owned by `owner` (185 x 89).
    explicit TCustomMemo(TComponent* owner);
    /// Frees the lines.
    ~TCustomMemo() override;

    /// The lines (owned by the memo).
    TStrings* Lines() const noexcept { return lines_.get(); }
    /// Copies the lines of `value` (nil empties them).
    void SetLines(TStrings* value);
    /// Horizontal placement of the lines.
    TAlignment Alignment() const noexcept { return alignment_; }
    /// Sets the placement.
    void SetAlignment(TAlignment value);
    /// Which scroll bars show.
    TScrollStyle ScrollBars() const noexcept { return scrollBars_; }
    /// Sets the scroll bars.
    void SetScrollBars(TScrollStyle value);
    /// True while long lines are drawn wrapped at the memo's width.
    bool WordWrap() const noexcept { return wordWrap_; }
    /// Sets WordWrap.
    void SetWordWrap(bool value);
    /// True when Enter types a line break.
    bool WantReturns() const noexcept { return wantReturns_; }
    /// Sets WantReturns.
    void SetWantReturns(bool value) noexcept { wantReturns_ = value; }
    /// True when Tab types a tab instead of moving the focus.
    bool WantTabs() const noexcept { return wantTabs_; }
    /// Sets WantTabs.
    void SetWantTabs(bool value) noexcept { wantTabs_ = value; }

    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

protected:
    void WndProc(TMessage& message) override;
    bool TypeChar(char c) override;
    void TextStored() override;

private:
    void LinesChanged(TObject*);
    std::unique_ptr<TStringList> lines_;
    bool syncing_ = false;
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    bool wordWrap_ = true;
    bool wantReturns_ = true;
    bool wantTabs_ = false;
};

/// The published memo.
class TMemo : public TCustomMemo {
    VCL_DECLARE_CLASS(TMemo)
public:
    /// A memo owned by `owner`.
    explicit TMemo(TComponent* owner) : TCustomMemo(owner) {}
};

// ---- Combo boxes ------------------------------------------------------------------------------

/// An edit (or a fixed text) with a list of items that drops down.
/// ItemIndex outside the items selects none; in the list styles the text
/// is always the selected item's. Owner-drawn styles draw each item through
/// OnDrawItem, and csOwnerDrawVariable asks OnMeasureItem for its height.
class TCustomComboBox : public TWinControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TCustomComboBox)
public:
    /// A combo box owned by `owner` (145 x 21), TabStop on.
    explicit TCustomComboBox(TComponent* owner);
    /// Frees the items and the canvas.
    ~TCustomComboBox() override;

    /// The style.
    TComboBoxStyle Style() const noexcept { return style_; }
    /// Sets the style (a list style keeps only an item's text).
    void SetStyle(TComboBoxStyle value);
    /// The items (owned).
    TStrings* Items() const noexcept { return items_.get(); }
    /// Copies the lines of `value` (nil empties them); the selection is cleared.
    void SetItems(TStrings* value);
    /// The selected item (-1: none).
    std::int32_t ItemIndex() const noexcept { return itemIndex_; }
    /// Selects an item and shows its text; an index outside the items
    /// selects none (and empties the text), as the framework does.
    void SetItemIndex(std::int32_t value);
    /// The text: the selected item's in the list styles.
    const std::string& Text() const noexcept { return caption_; }
    /// Writes the text; in the list styles only an item's text is taken (it
    /// selects that item), any other selects none.
    void SetText(const std::string& value);
    /// True while the list is shown.
    bool DroppedDown() const noexcept { return droppedDown_; }
    /// Shows (OnDropDown first) or hides the list.
    void SetDroppedDown(bool value);
    /// True while the items are kept in order.
    bool Sorted() const noexcept { return items_->Sorted(); }
    /// Sets Sorted; the items are sorted now.
    void SetSorted(bool value);
    /// Height of an item in the list (owner-drawn fixed: as set).
    std::int32_t ItemHeight() const noexcept { return itemHeight_; }
    /// Sets the item height (1 to kMaxItemHeight).
    void SetItemHeight(std::int32_t value);
    /// How many items the dropped list shows at most.
    std::int32_t DropDownCount() const noexcept { return dropDownCount_; }
    /// Sets DropDownCount (at least 1).
    void SetDropDownCount(std::int32_t value) noexcept { dropDownCount_ = value < 1 ? 1 : value; }
    /// The most characters of the edit's text (0: no limit).
    std::int32_t MaxLength() const noexcept { return maxLength_; }
    /// Sets MaxLength (negative counts as 0).
    void SetMaxLength(std::int32_t value) noexcept { maxLength_ = value < 0 ? 0 : value; }
    /// Start of the text's selection.
    std::int32_t SelStart() const noexcept { return selStart_; }
    /// Moves the caret (clamped).
    void SetSelStart(std::int32_t value);
    /// Length of the text's selection.
    std::int32_t SelLength() const noexcept { return selLength_; }
    /// Sets the selection's length (clamped).
    void SetSelLength(std::int32_t value);
    /// The selected part of the text.
    std::string SelText() const;
    /// Replaces the selected part of the text (not in the list styles).
    void SetSelText(const std::string& value);
    /// The input method mode.
    TImeMode ImeMode() const noexcept { return imeMode_; }
    /// Sets the input method mode.
    void SetImeMode(TImeMode value) noexcept { imeMode_ = value; }
    /// The input method name.
    const std::string& ImeName() const noexcept { return imeName_; }
    /// Sets the input method name.
    void SetImeName(const std::string& value) { imeName_ = value; }
    /// The canvas owner-draw handlers draw on (owned).
    TCanvas* Canvas() const noexcept { return canvas_.get(); }
    /// Height of item `index`: OnMeasureItem's answer (0 to kMaxItemHeight)
    /// in csOwnerDrawVariable, else ItemHeight.
    /// EAbort when the handler frees the control (nothing may touch it then).
    std::int32_t MeasureItem(std::int32_t index);
    /// Empties the items and the text.
    void Clear();

    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

    /// The text or the selection changed.
    TNotifyEvent OnChange;
    /// The list is about to drop down.
    TNotifyEvent OnDropDown;
    /// An owner-drawn item is to be drawn on Canvas.
    TDrawItemEvent OnDrawItem;
    /// The height of an owner-drawn item is asked for.
    TMeasureItemEvent OnMeasureItem;

protected:
    /// Typed characters edit the text in the edit styles; Up and Down
    /// select the neighbouring item (OnChange, then OnClick).
    void WndProc(TMessage& message) override;
    /// Fires OnChange.
    virtual void Change();
    /// Fires OnDropDown.
    virtual void DropDown();
    /// A typed character (after OnKeyPress) in an edit style: inserts it
    /// over the selection or, for Backspace, deletes; OnChange follows.
    void TypeChar(char c);
    /// Draws item `index` in `rect` of `canvas`: OnDrawItem (on Canvas, then
    /// copied) in the owner-draw styles, else the item's text.
    void DrawItem(TCanvas* canvas, std::int32_t index, const TRect& rect, TOwnerDrawState state);

private:
    bool ListStyle() const noexcept { return style_ >= TComboBoxStyle::csDropDownList; }
    void ItemsChanged(TObject*);
    TComboBoxStyle style_ = TComboBoxStyle::csDropDown;
    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TControlCanvas> canvas_;
    std::int32_t itemIndex_ = -1;
    bool droppedDown_ = false;
    std::int32_t itemHeight_ = 16;
    std::int32_t dropDownCount_ = 8;
    std::int32_t maxLength_ = 0;
    std::int32_t selStart_ = 0;
    std::int32_t selLength_ = 0;
    TImeMode imeMode_ = TImeMode::imDontCare;
    std::string imeName_;
};

/// The published combo box.
class TComboBox : public TCustomComboBox {
    VCL_DECLARE_CLASS(TComboBox)
public:
    /// A combo box owned by `owner`.
    explicit TComboBox(TComponent* owner) : TCustomComboBox(owner) {}
};

// ---- Buttons ----------------------------------------------------------------------------------

/// The base of push buttons, check boxes and radio buttons: Space clicks,
/// and so does `BM_CLICK` while the control takes input.
class TButtonControl : public TWinControl {
    VCL_DECLARE_CLASS(TButtonControl)
public:
    /// A button control owned by `owner`, TabStop on.
    explicit TButtonControl(TComponent* owner);

protected:
    /// Space (up) clicks the focused button; BM_CLICK clicks it.
    void WndProc(TMessage& message) override;
};

/// A push button. A click sets the form's ModalResult to the button's (so
/// a modal form closes) and fires OnClick; Enter clicks the Default button
/// of its form unless another button has the focus, Escape the Cancel one.
class TButton : public TButtonControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TButton)
public:
    /// A button owned by `owner` (75 x 25).
    explicit TButton(TComponent* owner);

    /// True when Enter on its form clicks it.
    bool Default() const noexcept { return default_; }
    /// Sets Default.
    void SetDefault(bool value);
    /// True when Escape on its form clicks it.
    bool Cancel() const noexcept { return cancel_; }
    /// Sets Cancel.
    void SetCancel(bool value) noexcept { cancel_ = value; }
    /// The result a click gives its form.
    TModalResult ModalResult() const noexcept { return modalResult_; }
    /// Sets the result a click gives.
    void SetModalResult(TModalResult value) noexcept { modalResult_ = value; }

    /// Sets the form's ModalResult (when on a form), then OnClick.
    void Click() override;
    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

protected:
    /// Answers the dialog keys.
    void WndProc(TMessage& message) override;

private:
    bool default_ = false;
    bool cancel_ = false;
    TModalResult modalResult_ = mrNone;
};

/// A box with a caption, checked or not (or grayed). A click, the user's or
/// the program's, moves the state on: unchecked, grayed (only while
/// AllowGrayed), checked, unchecked. Each change of State fires OnClick.
class TCustomCheckBox : public TButtonControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TCustomCheckBox)
public:
    /// A check box owned by `owner` (97 x 17).
    explicit TCustomCheckBox(TComponent* owner);

    /// On which side the caption is.
    TLeftRight Alignment() const noexcept { return alignment_; }
    /// Sets the side (taCenter counts as taRightJustify).
    void SetAlignment(TLeftRight value);
    /// True when a click may leave the box grayed.
    bool AllowGrayed() const noexcept { return allowGrayed_; }
    /// Sets AllowGrayed.
    void SetAllowGrayed(bool value) noexcept { allowGrayed_ = value; }
    /// The state.
    TCheckBoxState State() const noexcept { return state_; }
    /// Sets the state (grayed also without AllowGrayed); a change fires OnClick.
    void SetState(TCheckBoxState value);
    /// True when checked.
    bool Checked() const noexcept { return state_ == TCheckBoxState::cbChecked; }
    /// Checks or unchecks it.
    void SetChecked(bool value) {
        SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
    }
    /// Moves the state on as a click does.
    void Toggle();

    /// Toggles (which fires OnClick).
    void Click() override;
    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

private:
    TLeftRight alignment_ = TAlignment::taRightJustify;
    bool allowGrayed_ = false;
    TCheckBoxState state_ = TCheckBoxState::cbUnchecked;
};

/// The published check box.
class TCheckBox : public TCustomCheckBox {
    VCL_DECLARE_CLASS(TCheckBox)
public:
    /// A check box owned by `owner`.
    explicit TCheckBox(TComponent* owner) : TCustomCheckBox(owner) {}
};

/// A round button of a group: checking one unchecks the other radio
/// buttons of the same parent. A click checks it; becoming checked fires
/// OnClick.
class TRadioButton : public TButtonControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TRadioButton)
public:
    /// A radio button owned by `owner` (113 x 17).
    explicit TRadioButton(TComponent* owner);

    /// On which side the caption is.
    TLeftRight Alignment() const noexcept { return alignment_; }
    /// Sets the side (taCenter counts as taRightJustify).
    void SetAlignment(TLeftRight value);
    /// True when checked.
    bool Checked() const noexcept { return checked_; }
    /// Checks it (unchecking its siblings, then OnClick) or unchecks it.
    void SetChecked(bool value);

    /// Checks it.
    void Click() override;
    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

private:
    TLeftRight alignment_ = TAlignment::taRightJustify;
    bool checked_ = false;
};

// ---- List boxes -------------------------------------------------------------------------------

/// A list of items to pick from: one (ItemIndex) or, while MultiSelect,
/// any number (Selected; ExtendedSelect lets Shift pick ranges). Items are
/// laid out from TopIndex, in Columns when set; owner-drawn styles draw
/// through OnDrawItem and lbOwnerDrawVariable asks OnMeasureItem for each
/// height. Indexes outside the items select none or raise EListError.
class TCustomListBox : public TWinControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TCustomListBox)
public:
    /// A list box owned by `owner` (121 x 97), TabStop on.
    explicit TCustomListBox(TComponent* owner);
    /// Frees the items and the canvas.
    ~TCustomListBox() override;

    /// The items (owned).
    TStrings* Items() const noexcept { return items_.get(); }
    /// Copies the lines of `value` (nil empties them); the selection is cleared.
    void SetItems(TStrings* value);
    /// The selected item (the focused one while MultiSelect); -1: none.
    std::int32_t ItemIndex() const noexcept { return itemIndex_; }
    /// Selects an item (only it, unless MultiSelect); an index outside the
    /// items selects none, as the framework does.
    void SetItemIndex(std::int32_t value);
    /// True when item `index` is selected; EListError "List index out of bounds (%d)" outside.
    bool Selected(std::int32_t index) const;
    /// Selects or deselects item `index` (single selection: moves ItemIndex);
    /// EListError outside the items.
    void SetSelected(std::int32_t index, bool value);
    /// Number of selected items while MultiSelect; -1 otherwise, as the framework answers.
    std::int32_t SelCount() const;
    /// True while many items may be selected.
    bool MultiSelect() const noexcept { return multiSelect_; }
    /// Sets MultiSelect; off, only ItemIndex stays selected.
    void SetMultiSelect(bool value);
    /// True while Shift-clicks select ranges (with MultiSelect).
    bool ExtendedSelect() const noexcept { return extendedSelect_; }
    /// Sets ExtendedSelect.
    void SetExtendedSelect(bool value) noexcept { extendedSelect_ = value; }
    /// The first item shown (clamped into the items).
    std::int32_t TopIndex() const noexcept { return topIndex_; }
    /// Scrolls so that `value` is the first item shown.
    void SetTopIndex(std::int32_t value);
    /// True while the items are kept in order.
    bool Sorted() const noexcept { return items_->Sorted(); }
    /// Sets Sorted; the items are sorted now.
    void SetSorted(bool value);
    /// Number of columns the items are laid out in (0: one, scrolling down).
    std::int32_t Columns() const noexcept { return columns_; }
    /// Sets Columns (negative counts as 0).
    void SetColumns(std::int32_t value);
    /// The drawing style.
    TListBoxStyle Style() const noexcept { return style_; }
    /// Sets the style.
    void SetStyle(TListBoxStyle value);
    /// Height of an item.
    std::int32_t ItemHeight() const noexcept { return itemHeight_; }
    /// Sets the item height (1 to kMaxItemHeight).
    void SetItemHeight(std::int32_t value);
    /// True when the height shows whole items only (kept, nothing headless).
    bool IntegralHeight() const noexcept { return integralHeight_; }
    /// Sets IntegralHeight.
    void SetIntegralHeight(bool value) noexcept { integralHeight_ = value; }
    /// Width of a tab stop in the items' text, in dialog units (0: default).
    std::int32_t TabWidth() const noexcept { return tabWidth_; }
    /// Sets TabWidth.
    void SetTabWidth(std::int32_t value) noexcept { tabWidth_ = value < 0 ? 0 : value; }
    /// The frame.
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    /// Sets the frame.
    void SetBorderStyle(TBorderStyle value);
    /// The input method mode.
    TImeMode ImeMode() const noexcept { return imeMode_; }
    /// Sets the input method mode.
    void SetImeMode(TImeMode value) noexcept { imeMode_ = value; }
    /// The input method name.
    const std::string& ImeName() const noexcept { return imeName_; }
    /// Sets the input method name.
    void SetImeName(const std::string& value) { imeName_ = value; }
    /// The canvas owner-draw handlers draw on (owned).
    TCanvas* Canvas() const noexcept { return canvas_.get(); }

    /// The item under client point (x, y); -1 when none.
    std::int32_t ItemAtPos(TPoint p) const;
    /// The client rectangle of item `index` (empty when it is not shown).
    TRect ItemRect(std::int32_t index) const;
    /// Height of item `index`: OnMeasureItem's answer (0 to kMaxItemHeight)
    /// in lbOwnerDrawVariable, else ItemHeight.
    /// EAbort when the handler frees the control (nothing may touch it then).
    std::int32_t MeasureItem(std::int32_t index) const;
    /// Empties the items.
    void Clear() { items_->Clear(); }

    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

    /// An owner-drawn item is to be drawn on Canvas.
    TDrawItemEvent OnDrawItem;
    /// The height of an owner-drawn item is asked for.
    TMeasureItemEvent OnMeasureItem;

protected:
    /// A left button down selects the item under it (Ctrl toggles and
    /// Shift extends while MultiSelect).
    void DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                     std::int32_t y) override;
    /// Up, Down, Home and End move the selection (then OnClick).
    void WndProc(TMessage& message) override;

private:
    void ItemsChanged(TObject*);
    void SelectOnly(std::int32_t index);
    std::unique_ptr<TStringList> items_;
    std::unique_ptr<TControlCanvas> canvas_;
    std::vector<bool> selected_;
    std::int32_t itemIndex_ = -1;
    std::int32_t anchor_ = -1;
    bool multiSelect_ = false;
    bool extendedSelect_ = true;
    std::int32_t topIndex_ = 0;
    std::int32_t columns_ = 0;
    TListBoxStyle style_ = TListBoxStyle::lbStandard;
    std::int32_t itemHeight_ = 16;
    bool integralHeight_ = false;
    std::int32_t tabWidth_ = 0;
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
    TImeMode imeMode_ = TImeMode::imDontCare;
    std::string imeName_;
};

/// The published list box.
class TListBox : public TCustomListBox {
    VCL_DECLARE_CLASS(TListBox)
public:
    /// A list box owned by `owner`.
    explicit TListBox(TComponent* owner) : TCustomListBox(owner) {}
};

// ---- Scroll bars ------------------------------------------------------------------------------

/// A scroll bar of its own: Position within [Min, Max]. Scrolling (keys,
/// clicks or `Scroll`) asks OnScroll, whose answer for the position is
/// applied, clamped, and a changed position fires OnChange.
class TScrollBar : public TWinControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TScrollBar)
public:
    /// A horizontal scroll bar owned by `owner` (121 x 16), range 0 to 100.
    explicit TScrollBar(TComponent* owner);

    /// Horizontal or vertical.
    TScrollBarKind Kind() const noexcept { return kind_; }
    /// Sets the direction (width and height swap).
    void SetKind(TScrollBarKind value);
    /// The smallest position.
    std::int32_t Min() const noexcept { return min_; }
    /// Sets Min (see SetParams).
    void SetMin(std::int32_t value) { SetParams(position_, value, max_); }
    /// The largest position.
    std::int32_t Max() const noexcept { return max_; }
    /// Sets Max (see SetParams).
    void SetMax(std::int32_t value) { SetParams(position_, min_, value); }
    /// The position.
    std::int32_t Position() const noexcept { return position_; }
    /// Sets the position (clamped into [Min, Max]); a change fires OnChange.
    void SetPosition(std::int32_t value) { SetParams(value, min_, max_); }
    /// Sets all three at once: EInvalidOperation "Scroll bar property out of
    /// range" when max < min (nothing changes); the position is clamped and
    /// a changed position fires OnChange.
    void SetParams(std::int32_t position, std::int32_t min, std::int32_t max);
    /// Step of a line scroll.
    std::int32_t SmallChange() const noexcept { return smallChange_; }
    /// Sets SmallChange.
    void SetSmallChange(std::int32_t value) noexcept { smallChange_ = value; }
    /// Step of a page scroll.
    std::int32_t LargeChange() const noexcept { return largeChange_; }
    /// Sets LargeChange.
    void SetLargeChange(std::int32_t value) noexcept { largeChange_ = value; }
    /// Scrolls as `code` says (scPosition/scTrack: to `trackPos`): OnScroll
    /// sees the new position by reference, then the answer is applied.
    void Scroll(TScrollCode code, std::int32_t trackPos = 0);

    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

    /// The position changed.
    TNotifyEvent OnChange;
    /// A scroll happens; the handler may change the position.
    TScrollEvent OnScroll;

protected:
    /// The arrow keys, Page Up/Down, Home and End scroll.
    void WndProc(TMessage& message) override;
    /// A click before or after the thumb scrolls a page, on an arrow a line.
    void DoMouseDown(TMouseButton button, TShiftState shift, std::int32_t x,
                     std::int32_t y) override;
    /// Fires OnChange.
    virtual void Change();

private:
    TScrollBarKind kind_ = TScrollBarKind::sbHorizontal;
    std::int32_t min_ = 0;
    std::int32_t max_ = 100;
    std::int32_t position_ = 0;
    std::int32_t smallChange_ = 1;
    std::int32_t largeChange_ = 1;
};

// ---- Static texts -----------------------------------------------------------------------------

/// A label with a window of its own (it can have a frame and sits in the
/// tab order, though it never takes the focus). FocusControl reads nil once
/// that control is freed.
class TCustomStaticText : public TWinControl, public TDrawsItself {
    VCL_DECLARE_CLASS(TCustomStaticText)
public:
    /// A static text owned by `owner` (65 x 17), AutoSize and ShowAccelChar on.
    explicit TCustomStaticText(TComponent* owner);

    /// Horizontal placement of the text.
    TAlignment Alignment() const noexcept { return alignment_; }
    /// Sets the placement.
    void SetAlignment(TAlignment value);
    /// True while it takes the size of its text.
    bool AutoSize() const noexcept { return autoSize_; }
    /// Sets AutoSize; on, it is sized now.
    void SetAutoSize(bool value);
    /// The frame.
    TStaticBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    /// Sets the frame.
    void SetBorderStyle(TStaticBorderStyle value);
    /// The control its accelerator focuses (nil once freed).
    TWinControl* FocusControl() const noexcept { return focusControl_; }
    /// Sets the control its accelerator focuses.
    void SetFocusControl(TWinControl* value);
    /// True while `&` marks the accelerator.
    bool ShowAccelChar() const noexcept { return showAccelChar_; }
    /// Sets ShowAccelChar.
    void SetShowAccelChar(bool value);

    void SetCaption(const std::string& value) override;
    void DrawOn(TCanvas* canvas, const TRect& bounds) override;

protected:
    void Notification(TComponent* c, TOperation op) override;

private:
    void AdjustBounds();
    TAlignment alignment_ = TAlignment::taLeftJustify;
    bool autoSize_ = true;
    TStaticBorderStyle borderStyle_ = TStaticBorderStyle::sbsNone;
    TWinControl* focusControl_ = nullptr;
    bool showAccelChar_ = true;
};

/// The published static text.
class TStaticText : public TCustomStaticText {
    VCL_DECLARE_CLASS(TStaticText)
public:
    /// A static text owned by `owner`.
    explicit TStaticText(TComponent* owner) : TCustomStaticText(owner) {}
};

} // namespace vcl
