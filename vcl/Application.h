#pragma once
// The application object and its message loop: a queue of posted messages
// (safe to post from any thread), timers, and the loop primitives
// (ProcessMessages, HandleMessage, Run). Headless: nothing here draws or
// talks to a display, so a rendering backend can later sit behind the same
// names.

#include "vcl/Messages.h"

#include <cstdint>
#include <functional>
#include <string>
#include <thread>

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

/// The process-wide application object (see `Application()`): the posted
/// message queue, timers and the message loop. Posting, sending, timers and
/// `Terminate` work from any thread; the loop runs on the main thread.
class TApplication {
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
    void ProcessMessages();
    /// Waits for one message, due timer or `Terminate`, and handles it. The
    /// idle hook is called with true before the blocking wait and with false
    /// after it; there is no wait (and no hook call) when something is ready.
    void HandleMessage();
    /// Handles messages until `Terminate` is called.
    void Run();
    /// Asks the loop to end; wakes a waiting `HandleMessage`. Any thread.
    void Terminate();
    /// True once `Terminate` has been called.
    bool Terminated() const noexcept;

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

private:
    friend TApplication& Application();
    friend class TMessageTarget;
    TApplication();
    ~TApplication();
    struct TState;
    TState* state_;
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
