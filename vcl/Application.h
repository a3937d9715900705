#pragma once
// The application object (unit "Forms") and its message loop: a queue of
// posted messages (safe to post from any thread), timers, the loop
// primitives (ProcessMessages, HandleMessage, Run), the main form, hints,
// the application's events and its exception handler. Headless: nothing
// here draws or talks to a display; a backend sits behind the widgetset.

#include "vcl/Component.h"
#include "vcl/EventTypes.h"
#include "vcl/Messages.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>

namespace vcl {

/// Receives posted and sent messages in place of a hidden window. Messages
/// are delivered on the thread that runs the loop. Destroying a target drops
/// its pending messages, so nothing reaches a dead target. A target destroyed
/// on another thread than the loop's calls `ReleaseMessages()` first in its own
/// destructor (while its derived parts still exist).
class TMessageTarget {
public:
    /// Registers the target with the application object.
    TMessageTarget();
    /// Drops pending messages (see `ReleaseMessages`).
    virtual ~TMessageTarget();
    /// Not copyable: the queue refers to targets by address.
    TMessageTarget(const TMessageTarget&) = delete;
    /// Not copyable.
    TMessageTarget& operator=(const TMessageTarget&) = delete;

    /// The peer handle the application's `OnMessage` sees for this target
    /// (0: none).
    virtual std::uintptr_t MessageHandle() const noexcept { return 0; }

protected:
    /// Handles one message; set `msg.Result` for a sent message.
    virtual void WndProc(TMessage& msg) = 0;
    /// Stops delivery to this target: refuses further posts, drops pending
    /// ones (a waiting `SendMessage` gets 0), and waits for a delivery in
    /// progress on another thread. Safe to call more than once.
    void ReleaseMessages();

private:
    friend class TApplication;
    bool released_ = false;
};

class TForm;
class TControl;
class THintWindow;
class TIcon;

/// Tells whether an exception asks the application to end (a script's
/// `SystemExit`, say) and with which exit code.
using TExitRequestFilter = std::function<bool(const Exception& e, int& exitCode)>;

/// The process-wide application object (see `Application()`), a component
/// of unit "Forms": the posted message queue, timers and the message loop,
/// the main form, hints and the application's events. Posting, sending,
/// timers and `Terminate` work from any thread; the loop and everything
/// else run on the main thread.
class TApplication : public TComponent {
    VCL_DECLARE_CLASS(TApplication)
public:
    /// One per process.
    TApplication(const TApplication&) = delete;
    /// One per process.
    TApplication& operator=(const TApplication&) = delete;

    /// Queues a message for `target`; any thread. False when the target is
    /// null or already destroyed.
    bool PostMessage(TMessageTarget* target, unsigned msg, std::uintptr_t wparam = 0,
                     std::intptr_t lparam = 0);
    /// Delivers a message and returns its result. On the main thread it calls
    /// the target directly; from another thread it queues the message and
    /// waits until the loop has handled it (an exception the target raises is
    /// raised again in the sender). 0 for a null or destroyed target.
    std::intptr_t SendMessage(TMessageTarget* target, unsigned msg, std::uintptr_t wparam = 0,
                              std::intptr_t lparam = 0);

    /// Handles every message queued before the call and every timer due at
    /// the call, then returns without waiting. Messages posted meanwhile wait
    /// for the next call, so a handler that posts again cannot keep it busy.
    /// An exception from a plain message target or a timer reaches the
    /// caller (the rest stays queued); controls hand theirs to
    /// `HandleException` themselves.
    void ProcessMessages();
    /// Waits for one message, due timer or `Terminate`, and handles it.
    /// Before waiting it calls `OnIdle` (which may ask not to wait); the idle
    /// hook is called with true before the blocking wait and with false after
    /// it; there is no wait (and no hook call) when something is ready.
    void HandleMessage();
    /// Shows the main form (unless ShowMainForm is off) and handles messages
    /// until `Terminate` (closing or freeing the main form terminates). An
    /// exception leaving a handler goes to `HandleException` and the loop goes on.
    void Run();
    /// Asks the loop to end; wakes a waiting `HandleMessage`. Any thread.
    void Terminate();
    /// True once `Terminate` has been called.
    bool Terminated() const noexcept;
    /// The exit code an exit request handed to `HandleException` left (0 otherwise).
    int ExitCode() const noexcept { return exitCode_; }
    /// Whether an exit request ended a loop since the last call, and its
    /// code; forgets the request. A script's loop calls raise it again.
    std::tuple<bool, int> TakeExitRequest() noexcept {
        return {std::exchange(exitRequested_, false), exitCode_};
    }

    /// Called around the blocking wait of `HandleMessage`: true before, false after.
    using TIdleHook = std::function<void(bool beforeWait)>;
    /// Installs the idle hook (an empty one removes it); returns the previous.
    TIdleHook SetIdleHook(TIdleHook hook);

    /// Starts a repeating timer whose callback runs in `ProcessMessages` or
    /// `HandleMessage` when due; an interval of 0 counts as 1 ms. Returns its
    /// id (> 0), or 0 for an empty callback. Any thread.
    int SetTimer(unsigned intervalMs, std::function<void()> callback);
    /// Stops a timer; unknown ids are ignored. Any thread, also from inside
    /// a timer callback.
    void KillTimer(int id);

    /// The main thread: the one that started the program (the application
    /// object is created while static objects are initialised).
    std::thread::id MainThreadId() const noexcept;

    // ---- Forms and exceptions -----------------------------------------------------------
    /// Makes a form (or data module) of `cls` owned by the application and
    /// fires its OnCreate; the first form made becomes the main form.
    /// EInvalidOperation when the class cannot be made by reference.
    TComponent* CreateForm(TClass cls);
    /// The same for a C++ class: `Application().CreateForm<TMyForm>()`.
    template <class T> T* CreateForm() {
        T* form = new T(this);
        FormCreated(form);
        return form;
    }
    /// Takes `form`, a form or data module just made with the application as
    /// its owner, as `CreateForm` takes what it makes: the first form
    /// becomes the main form, and OnCreate fires (once per form).
    /// EInvalidOperation when the application does not own it.
    void FormCreated(TComponent* form);
    /// The main form (null when none or once it is freed).
    TForm* MainForm() const noexcept { return mainForm_; }
    /// Handles the exception being handled now (call inside a catch block):
    /// an exit request ends the loop with its code, EAbort is dropped,
    /// `OnException` gets the rest, or without it the message box shows the
    /// message under the title. Never raises.
    void HandleException(TObject* sender) noexcept;
    /// Shows `e`'s message through the message box, under the title.
    void ShowException(const Exception& e);
    /// Installs the test for exit requests (empty: none); returns the previous.
    TExitRequestFilter SetExitRequestFilter(TExitRequestFilter filter);
    /// Shows a message through the message-box seam; an empty caption is the title.
    int MessageBox(const std::string& text, const std::string& caption = {}, unsigned flags = 0);

    // ---- Properties ------------------------------------------------------------------------
    /// The title (default: the executable's name without its folder).
    const std::string& Title() const noexcept { return title_; }
    /// Sets the title.
    void SetTitle(const std::string& value) { title_ = value; }
    /// The full path of the running executable.
    const std::string& ExeName() const noexcept { return exeName_; }
    /// The hint shown now.
    const std::string& Hint() const noexcept { return hint_; }
    /// Sets the hint and fires OnHint.
    void SetHint(const std::string& value);
    /// True when controls show their hints.
    bool ShowHint() const noexcept { return showHint_; }
    /// Sets ShowHint.
    void SetShowHint(bool value) noexcept { showHint_ = value; }
    /// The hint window's colour.
    std::int32_t HintColor() const noexcept { return hintColor_; }
    /// Sets the hint colour.
    void SetHintColor(std::int32_t value) noexcept { hintColor_ = value; }
    /// True while the application is active.
    bool Active() const noexcept { return active_; }
    /// The application's window handle: an opaque number, never dereferenced.
    std::uintptr_t Handle() const noexcept { return handle_; }
    /// Sets the window handle number.
    void SetHandle(std::uintptr_t value) noexcept { handle_ = value; }
    /// The handle of the modeless dialog keys go to: an opaque number.
    std::uintptr_t DialogHandle() const noexcept { return dialogHandle_; }
    /// Sets the dialog handle number.
    void SetDialogHandle(std::uintptr_t value) noexcept { dialogHandle_ = value; }
    /// The application's icon (owned).
    TIcon* Icon() const noexcept { return icon_.get(); }
    /// Copies `value` into the icon (nil empties it); the application never adopts it.
    void SetIcon(TIcon* value);
    /// The help file of the application (the active form's when it has one).
    std::string CurrentHelpFile() const { return HelpFile; }

    /// Milliseconds before a hint shows.
    std::int32_t HintPause = 500;
    /// Milliseconds before the next hint shows when one was just shown.
    std::int32_t HintShortPause = 50;
    /// Milliseconds a hint stays.
    std::int32_t HintHidePause = 2500;
    /// The application's help file.
    std::string HelpFile;
    /// Whether `Run` shows the main form.
    bool ShowMainForm = true;
    /// Kept for the framework's testing hooks; no effect here.
    bool AllowTesting = true;
    /// Whether format settings follow system changes; no effect here.
    bool UpdateFormatSettings = true;
    /// Whether metrics follow system changes; no effect here.
    bool UpdateMetricSettings = true;

    // ---- What a backend (or a test) reports ----------------------------------------------
    /// The application became active: OnActivate.
    void Activate();
    /// The application lost the activation: OnDeactivate.
    void Deactivate();
    /// The application was minimised: OnMinimize.
    void Minimize();
    /// The application was restored: OnRestore.
    void Restore();
    /// Asks for help: OnHelp decides; true when it was dealt with.
    bool HelpCommand(std::uint16_t command, std::intptr_t data);
    /// Shows the hint of `control` at `cursorPos` (screen): OnShowHint may
    /// change or refuse it. True when the hint window shows.
    bool ActivateHint(TControl* control, TPoint cursorPos);
    /// Hides the hint window.
    void CancelHint();
    /// The hint window (made on first use; owned by the application).
    THintWindow* HintWindow();

    /// The application became active.
    TNotifyEvent OnActivate;
    /// The application lost the activation.
    TNotifyEvent OnDeactivate;
    /// An exception reached `HandleException`.
    TExceptionEvent OnException;
    /// The loop has nothing to do; `Done` false asks not to wait.
    TIdleEvent OnIdle;
    /// Help was asked for.
    THelpEvent OnHelp;
    /// The hint changed.
    TNotifyEvent OnHint;
    /// A posted message is about to be handled; `Handled` true drops it.
    TMessageEvent OnMessage;
    /// The application was minimised.
    TNotifyEvent OnMinimize;
    /// The application was restored.
    TNotifyEvent OnRestore;
    /// A hint is about to show.
    TShowHintEvent OnShowHint;

protected:
    /// Forgets the main form (and terminates) or the hint window when freed.
    void Notification(TComponent* c, TOperation op) override;

    /// Only `Application()` makes it (the script layer's wrapped subclass
    /// of it is declared, never built).
    TApplication();
    /// Lives until the process ends.
    ~TApplication() override;

private:
    friend TApplication& Application();
    friend class TMessageTarget;
    friend class TCustomForm;
    bool Idle();
    struct TState;
    TState* state_;
    TForm* mainForm_ = nullptr;
    THintWindow* hintWindow_ = nullptr;
    std::unique_ptr<TIcon> icon_;
    std::string title_;
    std::string exeName_;
    std::string hint_;
    bool showHint_ = true;
    std::int32_t hintColor_ = static_cast<std::int32_t>(0x80000018);
    bool active_ = false;
    std::uintptr_t handle_ = 0;
    std::uintptr_t dialogHandle_ = 0;
    int exitCode_ = 0;
    bool exitRequested_ = false;
    TExitRequestFilter exitFilter_;
};

/// The process-wide application object.
TApplication& Application();

/// Asks the user for a text; true with `value` changed when accepted.
using TInputQueryHandler =
    std::function<bool(const std::string& caption, const std::string& prompt, std::string& value)>;
/// Asks through the installed handler. Headless default: cancel (false, value kept).
bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value);
/// Installs a handler (an empty one restores the default); returns the previous.
TInputQueryHandler SetInputQueryHandler(TInputQueryHandler handler);

} // namespace vcl
