#pragma once
// Forms, scroll boxes and their scroll bars, data modules, form designers
// and the screen (unit "Forms"). The application object is in
// vcl/Application.h.

#include "vcl/Application.h"
#include "vcl/Controls.h"
#include "vcl/StringList.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace vcl {

class TScrollingWinControl;
class TDesigner;
class TMainMenu;
class TMenuItem;
class TIcon;

/// Which way a scroll bar scrolls.
enum class TScrollBarKind : std::uint8_t { sbHorizontal, sbVertical };

/// One scroll bar of a scrolling control: its range, position and step.
/// One made on its own (by a script, say) belongs to no control and only
/// stores its values.
class TControlScrollBar : public TPersistent {
    VCL_DECLARE_CLASS(TControlScrollBar)
public:
    /// A horizontal scroll bar of no control.
    TControlScrollBar() = default;
    /// The scroll bar of `control` of `kind`.
    TControlScrollBar(TScrollingWinControl* control, TScrollBarKind kind)
        : control_(control), kind_(kind) {}
    /// Copies range, position, step, margin, tracking and visibility from
    /// another scroll bar.
    void Assign(TPersistent* source) override;

    /// Which way it scrolls.
    TScrollBarKind Kind() const noexcept { return kind_; }
    /// Pixels a line step scrolls.
    std::int32_t Increment = 8;
    /// Pixels kept free beyond the last control.
    std::int32_t Margin = 0;
    /// True when the contents follow the thumb while it is dragged.
    bool Tracking = false;
    /// The scrollable extent (pixels).
    std::int32_t Range() const noexcept { return range_; }
    /// Sets the extent (the position is kept inside it).
    void SetRange(std::int32_t value);
    /// The scroll position: 0 up to Range minus the control's client size.
    std::int32_t Position() const noexcept { return position_; }
    /// Scrolls to `value` (kept inside the range); the control's children move.
    void SetPosition(std::int32_t value);
    /// The position when visible, else 0.
    std::int32_t ScrollPos() const noexcept { return visible_ ? position_ : 0; }
    /// True when the bar shows.
    bool Visible() const noexcept { return visible_; }
    /// Shows or hides the bar.
    void SetVisible(bool value) noexcept { visible_ = value; }

private:
    std::int32_t MaxPosition() const noexcept;
    TScrollingWinControl* control_ = nullptr;
    TScrollBarKind kind_ = TScrollBarKind::sbHorizontal;
    std::int32_t range_ = 0;
    std::int32_t position_ = 0;
    bool visible_ = true;
};

/// A windowed control whose contents scroll.
class TScrollingWinControl : public TWinControl {
    VCL_DECLARE_CLASS(TScrollingWinControl)
public:
    /// A scrolling control owned by `owner`.
    explicit TScrollingWinControl(TComponent* owner);
    /// Frees the scroll bars.
    ~TScrollingWinControl() override;
    /// The horizontal scroll bar (owned).
    TControlScrollBar* HorzScrollBar() const noexcept { return horz_.get(); }
    /// Copies `value` into the horizontal scroll bar.
    void SetHorzScrollBar(TControlScrollBar* value) { horz_->Assign(value); }
    /// The vertical scroll bar (owned).
    TControlScrollBar* VertScrollBar() const noexcept { return vert_.get(); }
    /// Copies `value` into the vertical scroll bar.
    void SetVertScrollBar(TControlScrollBar* value) { vert_->Assign(value); }
    /// True when the scroll ranges follow the children.
    bool AutoScroll() const noexcept { return autoScroll_; }
    /// Sets AutoScroll.
    void SetAutoScroll(bool value) noexcept { autoScroll_ = value; }
    /// Moves every child by (dx, dy).
    void ScrollBy(std::int32_t dx, std::int32_t dy);

private:
    std::unique_ptr<TControlScrollBar> horz_;
    std::unique_ptr<TControlScrollBar> vert_;
    bool autoScroll_ = true;
};

/// Border of a scroll box.
enum class TBorderStyle : std::uint8_t { bsNone, bsSingle };

/// A scrolling container for other controls.
class TScrollBox : public TScrollingWinControl {
    VCL_DECLARE_CLASS(TScrollBox)
public:
    /// A 185 x 41 scroll box owned by `owner`.
    explicit TScrollBox(TComponent* owner);
    /// The border.
    TBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    /// Sets the border.
    void SetBorderStyle(TBorderStyle value) noexcept { borderStyle_ = value; }

private:
    TBorderStyle borderStyle_ = TBorderStyle::bsSingle;
};

/// The border of a form.
enum class TFormBorderStyle : std::uint8_t {
    bsNone,
    bsSingle,
    bsSizeable,
    bsDialog,
    bsToolWindow,
    bsSizeToolWin
};
/// Members of a form's title-bar buttons.
enum class TBorderIcon : std::uint8_t { biSystemMenu, biMinimize, biMaximize, biHelp };
/// A form's title-bar buttons.
using TBorderIcons = TSet<TBorderIcon>;
/// What kind of window a form is.
enum class TFormStyle : std::uint8_t { fsNormal, fsMDIChild, fsMDIForm, fsStayOnTop };
/// Where a form appears when shown.
enum class TPosition : std::uint8_t {
    poDesigned,
    poDefault,
    poDefaultPosOnly,
    poDefaultSizeOnly,
    poScreenCenter,
    poDesktopCenter
};
/// Whether a form is normal, minimised or maximised.
enum class TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
/// How a form is scaled when printed.
enum class TPrintScale : std::uint8_t { poNone, poProportional, poPrintToFit };
/// How MDI children are tiled.
enum class TTileMode : std::uint8_t { tbHorizontal, tbVertical };

/// A top-level window: caption, border, activation, closing and modal
/// showing. A form is built in code (there are no form resources); call
/// `DoCreate` once it is built to fire OnCreate (`Application().CreateForm`
/// does). Forms start hidden.
class TCustomForm : public TScrollingWinControl {
    VCL_DECLARE_CLASS(TCustomForm)
public:
    /// A hidden form owned by `owner`.
    explicit TCustomForm(TComponent* owner);
    /// The same (what `CreateNew` builds: a form without a resource).
    TCustomForm(TComponent* owner, int dummy);
    /// A form inside the backend window `parentWindow` (an opaque number).
    static TCustomForm* CreateParented(THandle parentWindow);
    /// Fires OnDestroy, leaves the screen, then frees the children.
    ~TCustomForm() override;

    /// Fires OnCreate, once.
    void DoCreate();
    /// The canvas of the form's client area (owned).
    TCanvas* Canvas() const noexcept { return canvas_.get(); }
    /// The form's main menu (not owned; null when none or once freed).
    TMainMenu* Menu() const noexcept { return menu_; }
    /// Sets the main menu.
    void SetMenu(TMainMenu* value);
    /// The menu item an embedded object's verbs go to (null once freed).
    TMenuItem* ObjectMenuItem() const noexcept { return objectMenuItem_; }
    /// Sets ObjectMenuItem.
    void SetObjectMenuItem(TMenuItem* value);
    /// The menu item that lists MDI children (null once freed).
    TMenuItem* WindowMenu() const noexcept { return windowMenu_; }
    /// Sets WindowMenu.
    void SetWindowMenu(TMenuItem* value);
    /// The form's icon (owned).
    TIcon* Icon() const noexcept { return icon_.get(); }
    /// Copies `value` into the icon (nil empties it); the form never adopts it.
    void SetIcon(TIcon* value);

    /// Shows the form, brings it to the front and activates it (its active
    /// control, else the first in the tab order, gets the focus).
    void Show();
    /// Hides it.
    void Hide() { SetVisible(false); }
    /// Closes it: a modal form gets ModalResult mrCancel; otherwise
    /// OnCloseQuery may refuse, OnClose picks what happens (hide, free later,
    /// minimise, nothing); closing the main form ends the application.
    void Close();
    /// Asks OnCloseQuery whether the form may close.
    virtual bool CloseQuery();
    /// Shows the form modally: runs the message loop until ModalResult is
    /// set (a handler, a button, `Close`) and the form agrees to close, then
    /// hides it and returns the result. EInvalidOperation "Cannot make a
    /// visible window modal" when it is already shown. An exception leaving
    /// a handler meanwhile goes to `Application().HandleException`. A form
    /// freed while modal ends the loop with its last result (mrCancel when none).
    TModalResult ShowModal();
    /// Frees the form from the message loop, once the current handlers are done.
    void Release();

    /// True while it is the active form.
    bool Active() const noexcept { return active_; }
    /// The control that has (or gets, when the form is activated) the focus.
    TWinControl* ActiveControl() const noexcept { return activeControl_; }
    /// Sets the active control (focused at once when the form is active);
    /// EInvalidOperation when it lies outside the form.
    void SetActiveControl(TWinControl* value);
    /// The border.
    TFormBorderStyle BorderStyle() const noexcept { return borderStyle_; }
    /// Sets the border.
    void SetBorderStyle(TFormBorderStyle value) noexcept { borderStyle_ = value; }
    /// The title-bar buttons.
    TBorderIcons BorderIcons() const noexcept { return borderIcons_; }
    /// Sets the title-bar buttons.
    void SetBorderIcons(TBorderIcons value) noexcept { borderIcons_ = value; }
    /// The kind of window.
    TFormStyle FormStyle() const noexcept { return formStyle_; }
    /// Sets the kind of window.
    void SetFormStyle(TFormStyle value) noexcept { formStyle_ = value; }
    /// Where it appears.
    TPosition Position() const noexcept { return position_; }
    /// Sets where it appears (poScreenCenter centres it now).
    void SetPosition(TPosition value);
    /// Normal, minimised or maximised.
    TWindowState WindowState() const noexcept { return windowState_; }
    /// Sets the window state.
    void SetWindowState(TWindowState value) noexcept { windowState_ = value; }
    /// The resolution it was designed at.
    std::int32_t PixelsPerInch() const noexcept { return pixelsPerInch_; }
    /// Sets PixelsPerInch.
    void SetPixelsPerInch(std::int32_t value) noexcept { pixelsPerInch_ = value; }
    /// True when it scales to the screen's resolution.
    bool Scaled() const noexcept { return scaled_; }
    /// Sets Scaled.
    void SetScaled(bool value) noexcept { scaled_ = value; }
    /// The designer of the form (null when none or once freed).
    TDesigner* Designer() const noexcept { return designer_; }
    /// Sets the designer.
    void SetDesigner(TDesigner* value) noexcept { designer_ = value; }
    /// True while it is shown modally.
    bool Modal() const noexcept { return modal_; }
    /// The active MDI child (none: there are no MDI windows here).
    TForm* ActiveMDIChild() const noexcept { return nullptr; }
    /// The MDI client window (none).
    THandle ClientHandle() const noexcept { return 0; }
    /// Number of MDI children (none).
    std::int32_t MDIChildCount() const noexcept { return 0; }

    /// Forms with it see key input before their controls.
    bool KeyPreview = false;
    /// The answer of a modal form; setting it non-zero ends `ShowModal`.
    TModalResult ModalResult = mrNone;
    /// The form's help file.
    std::string HelpFile;
    /// True when it takes part in drops from other applications.
    bool DropTarget = false;
    /// The active embedded control (nil once freed).
    TWinControl* ActiveOleControl = nullptr;
    /// How it prints.
    TPrintScale PrintScale = TPrintScale::poProportional;
    /// How MDI children are tiled.
    TTileMode TileMode = TTileMode::tbHorizontal;

    /// The form became active.
    TNotifyEvent OnActivate;
    /// The form closes.
    TCloseEvent OnClose;
    /// The form is asked whether it may close.
    TCloseQueryEvent OnCloseQuery;
    /// The form was made.
    TNotifyEvent OnCreate;
    /// The form is being freed.
    TNotifyEvent OnDestroy;
    /// The form lost the activation.
    TNotifyEvent OnDeactivate;
    /// The form was hidden.
    TNotifyEvent OnHide;
    /// Help was asked for.
    THelpEvent OnHelp;
    /// The form paints.
    TNotifyEvent OnPaint;
    /// The form was shown.
    TNotifyEvent OnShow;

protected:
    /// Fires OnShow or OnHide.
    void VisibleChanged() override;
    /// Fires OnClose.
    virtual void DoClose(TCloseAction& action);
    /// Paints through OnPaint.
    void PaintWindow() override;
    /// Frees the form on CM_RELEASE; closes it (`Close`) on WM_CLOSE.
    void WndProc(TMessage& message) override;
    /// The form itself when KeyPreview is on.
    TWinControl* KeyPreviewForm() const override;
    /// Forgets a menu or menu item that goes away.
    void Notification(TComponent* c, TOperation op) override;

private:
    friend void detail::ActivateForm(TCustomForm*);
    friend void detail::ScreenControlGone(TControl*) noexcept;
    friend void detail::ChangeFocus(TWinControl*);
    friend class TDesigner;
    void Init();
    void CloseModal();
    void SizeChanged() override;
    std::unique_ptr<TControlCanvas> canvas_;
    std::unique_ptr<TIcon> icon_;
    TMainMenu* menu_ = nullptr;
    TMenuItem* objectMenuItem_ = nullptr;
    TMenuItem* windowMenu_ = nullptr;
    TWinControl* activeControl_ = nullptr;
    TDesigner* designer_ = nullptr;
    TFormBorderStyle borderStyle_ = TFormBorderStyle::bsSizeable;
    TBorderIcons borderIcons_{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize,
                              TBorderIcon::biMaximize};
    TFormStyle formStyle_ = TFormStyle::fsNormal;
    TPosition position_ = TPosition::poDesigned;
    TWindowState windowState_ = TWindowState::wsNormal;
    std::int32_t pixelsPerInch_ = 96;
    bool scaled_ = true;
    bool active_ = false;
    bool modal_ = false;
    bool created_ = false;
    bool releasing_ = false;
};

/// The form class applications derive from; publishes the form properties.
class TForm : public TCustomForm {
    VCL_DECLARE_CLASS(TForm)
public:
    /// A hidden form owned by `owner`.
    explicit TForm(TComponent* owner) : TCustomForm(owner) {}
    /// The same (what `CreateNew` builds).
    TForm(TComponent* owner, int dummy) : TCustomForm(owner, dummy) {}
    /// A form inside the backend window `parentWindow` (an opaque number).
    static TForm* CreateParented(THandle parentWindow);
};

/// A container of non-visual components with creation and destruction events.
class TDataModule : public TComponent {
    VCL_DECLARE_CLASS(TDataModule)
public:
    /// A data module owned by `owner` (listed by the screen).
    explicit TDataModule(TComponent* owner);
    /// The same (what `CreateNew` builds).
    TDataModule(TComponent* owner, int dummy) : TDataModule(owner) { (void)dummy; }
    /// Fires OnDestroy and leaves the screen.
    ~TDataModule() override;
    /// Fires OnCreate, once.
    void DoCreate();
    /// Where a designer shows it.
    TPoint DesignOffset;
    /// Its size in a designer.
    TPoint DesignSize;
    /// The module was made.
    TNotifyEvent OnCreate;
    /// The module is being freed.
    TNotifyEvent OnDestroy;

private:
    bool created_ = false;
};

/// A form designer: a host's design surface attaches one to a form. Its
/// `Form` reads nil once the form is freed, and a form's `Designer` once
/// the designer is.
class TDesigner : public TObject {
    VCL_DECLARE_CLASS(TDesigner)
public:
    /// A designer of no form.
    TDesigner();
    /// Detaches from every form that refers to it.
    ~TDesigner() override;
    /// The form designed (null when none or once freed).
    TCustomForm* Form() const noexcept { return form_; }
    /// Sets the form designed.
    void SetForm(TCustomForm* value) noexcept { form_ = value; }
    /// True when the designed object is a control.
    bool IsControl = false;
    /// Tells the designer something changed (the base does nothing).
    virtual void Modified() {}

private:
    friend class TCustomForm;
    TCustomForm* form_ = nullptr;
};

/// The process-wide screen (see `Screen()`): the forms and data modules,
/// the active form and control, the cursor, the fonts and the screen's
/// size as the widgetset reports it.
class TScreen : public TComponent {
    VCL_DECLARE_CLASS(TScreen)
public:
    /// Number of forms that are TForm descendants.
    int FormCount() const noexcept;
    /// The `index`th TForm descendant; EListError for a bad index.
    TForm* Forms(int index) const;
    /// Number of forms of every kind.
    int CustomFormCount() const noexcept { return static_cast<int>(forms_.size()); }
    /// The `index`th form; EListError for a bad index.
    TCustomForm* CustomForms(int index) const;
    /// Number of data modules.
    int DataModuleCount() const noexcept { return static_cast<int>(dataModules_.size()); }
    /// The `index`th data module; EListError for a bad index.
    TDataModule* DataModules(int index) const;
    /// The active form when it is a TForm (else null).
    TForm* ActiveForm() const noexcept;
    /// The active form (null when none).
    TCustomForm* ActiveCustomForm() const noexcept { return activeForm_; }
    /// The control that has the focus (null when none).
    TWinControl* ActiveControl() const noexcept;
    /// The cursor shown over the whole application (crDefault: each control's own).
    TCursor Cursor() const noexcept { return cursor_; }
    /// Sets the application-wide cursor.
    void SetCursor(TCursor value) noexcept { cursor_ = value; }
    /// The font of icon titles (owned by the screen).
    TFont* IconFont() const noexcept { return iconFont_.get(); }
    /// Copies `value` into the icon font; the screen never adopts it.
    void SetIconFont(TFont* value) { iconFont_->Assign(value); }
    /// The font families (fontconfig's, else a fixed list), read once.
    TStrings* Fonts() const;
    /// The input methods (none here).
    TStrings* Imes() const;
    /// The default input method (none here).
    std::string DefaultIme() const { return {}; }
    /// The screen's width (from the widgetset).
    std::int32_t Width() const;
    /// The screen's height (from the widgetset).
    std::int32_t Height() const;
    /// The screen's resolution (from the widgetset).
    std::int32_t PixelsPerInch() const;

    /// The focus moved to another control.
    TNotifyEvent OnActiveControlChange;
    /// Another form became active.
    TNotifyEvent OnActiveFormChange;

protected:
    /// Only `Screen()` makes it (the script layer's wrapped subclass of it
    /// is declared, never built).
    TScreen();
    /// Lives until the process ends.
    ~TScreen() override;

private:
    friend TScreen& Screen();
    friend class TCustomForm;
    friend class TDesigner;
    friend class TDataModule;
    friend void detail::ActivateForm(TCustomForm*);
    friend void detail::ScreenControlGone(TControl*) noexcept;
    std::vector<TCustomForm*> forms_;
    std::vector<TDataModule*> dataModules_;
    TCustomForm* activeForm_ = nullptr;
    TCursor cursor_ = crDefault;
    std::unique_ptr<TFont> iconFont_;
    mutable std::unique_ptr<TStringList> fonts_;
    mutable std::unique_ptr<TStringList> imes_;
};

/// The process-wide screen.
TScreen& Screen();

} // namespace vcl
