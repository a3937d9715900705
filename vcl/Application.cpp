/*
 * Runs the message loop of the program: a queue of messages, timers and a quit request, all kept
 * in one TState under one mutex. PostMessage and SendMessage fill the queue from any thread,
 * HandleMessage and ProcessMessages take entries out and pass them to the target's WndProc, and
 * Run repeats HandleMessage until Terminate. Targets register on construction, and their release
 * drops queued messages and waits for deliveries on other threads. Errors that leave a handler
 * reach HandleException, which asks the exit filter, then OnException, then shows a box. The rest
 * looks after the main form, hints and the input query handler.
 */
#include "vcl/Application.h"

#include "vcl/Controls.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsImages.h"
#include "vcl/OS.h"
#include "vcl/SysUtils.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace vcl {

using Clock = std::chrono::steady_clock;

// The mutex guards the fields below and is released around each WndProc, timer callback and hook.
// Those may post, send or change timers themselves, and the mutex is not recursive.
struct TApplication::TState {
    // One queued message. `Reply` is set for a message sent from another
    // thread: the sender waits on it.
    struct Entry {
        TMessageTarget* Target = nullptr;
        TMessage Msg;
        // Queued messages count up from 1 in queue order. Zero marks a message sent on the main
        // thread, which never enters the queue.
        std::uint64_t Seq = 0;
        std::shared_ptr<std::promise<std::intptr_t>> Reply;
    };
    struct Timer {
        Clock::duration Interval;
        Clock::time_point Due;
        std::shared_ptr<std::function<void()>> Callback;
    };

    std::mutex Mutex;
    std::condition_variable Wake;      // a message, a timer change or Terminate
    std::condition_variable Delivered; // a delivery finished
    std::deque<Entry> Queue;
    std::uint64_t NextSeq = 1;
    // PostMessage and SendMessage look a pointer up here before they use it, so a target already
    // released is refused without being dereferenced.
    std::unordered_set<TMessageTarget*> Targets; // live targets
    // Deliveries in progress: target and the thread delivering it.
    std::unordered_multimap<TMessageTarget*, std::thread::id> InFlight;
    std::map<int, Timer> Timers;
    int NextTimerId = 1;
    TIdleHook IdleHook;
    std::atomic<bool> TerminatedFlag{false};
    // Consumed by one HandleMessage call to end its wait, whereas TerminatedFlag stays set for
    // good.
    bool QuitPending = false;
    std::thread::id MainThread = std::this_thread::get_id();
    TApplication* App = nullptr;

    // Takes the front message out of the queue and records its delivery as
    // in progress. Call with the mutex held.
    Entry Pop() {
        Entry e = std::move(Queue.front());
        Queue.pop_front();
        // Recorded under the same lock that removes the entry. A target being released on another
        // thread therefore finds the message either in the queue or in flight, never in between.
        InFlight.emplace(e.Target, std::this_thread::get_id());
        return e;
    }

    // Calls the target's WndProc; call without the mutex, after recording the
    // delivery in InFlight. The target may destroy itself inside WndProc, so
    // after the call the pointer is only used as a key.
    std::intptr_t Deliver(Entry& e) {
        // A destructor does the bookkeeping so that it also happens when WndProc throws. Otherwise
        // a ReleaseMessages on another thread would wait forever.
        struct Done {
            TState& S;
            TMessageTarget* T;
            ~Done() {
                std::lock_guard lock(S.Mutex);
                auto [first, last] = S.InFlight.equal_range(T);
                // One entry of this thread goes, not all of them. If a WndProc sends to its own
                // target, two entries exist, and the inner delivery must leave the outer one in
                // place.
                for (auto it = first; it != last; ++it)
                    if (it->second == std::this_thread::get_id()) {
                        S.InFlight.erase(it);
                        break;
                    }
                S.Delivered.notify_all();
            }
        } done{*this, e.Target};
        // Only posted messages pass: one sent from another thread has a Reply, and one sent on the
        // main thread has Seq 0.
        if (!e.Reply && e.Seq != 0 && App->OnMessage.Assigned()) {
            // A posted message: the application's OnMessage may take it.
            TMsg msg{
                e.Target->MessageHandle(),
                e.Msg.Msg,
                static_cast<std::intptr_t>(e.Msg.WParam),
                e.Msg.LParam,
                static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                               Clock::now().time_since_epoch())
                                               .count()),
                TPoint{}};
            bool handled = false;
            App->OnMessage(msg, handled);
            // A message taken by OnMessage never reaches WndProc.
            if (handled) return 0;
        }
        try {
            e.Target->WndProc(e.Msg);
        } catch (...) {
            // Without a waiting sender the error goes up to whoever runs the loop. With one, it is
            // stored and comes out of the sender's SendMessage, and the loop goes on.
            if (!e.Reply) throw;
            e.Reply->set_exception(std::current_exception());
            return 0;
        }
        // The sender may resume here and destroy the target at once. Its ReleaseMessages still
        // waits, because the InFlight entry goes only when `done` is destroyed.
        if (e.Reply) e.Reply->set_value(e.Msg.Result);
        return e.Msg.Result;
    }

    // The timer due first (the lowest id among equals); Timers.end() when none.
    std::map<int, Timer>::const_iterator Earliest() const {
        return std::min_element(Timers.begin(), Timers.end(), [](const auto& a, const auto& b) {
            return a.second.Due < b.second.Due;
        });
    }

    // Fires timer `id` if it still exists and is due at `now`. Called with the
    // lock held; the callback runs without it. True when it fired.
    bool Fire(std::unique_lock<std::mutex>& lock, int id, Clock::time_point now) {
        auto it = Timers.find(id);
        // Looked up again by id because an earlier callback may have killed the timer, or a nested
        // loop may have fired it already and moved its due time.
        if (it == Timers.end() || it->second.Due > now) return false;
        // Set before the callback, so a loop run inside it does not find the timer still due.
        // Counting from now drops missed ticks: with an interval of 100 ms, a timer due at 1000
        // but fired at 1250 is next due at 1350.
        it->second.Due = Clock::now() + it->second.Interval;
        auto callback = it->second.Callback; // survives KillTimer inside the callback
        lock.unlock();
        try {
            (*callback)();
        } catch (...) {
            // Callers expect the lock to be held on every way out, including this one.
            lock.lock();
            throw;
        }
        lock.lock();
        return true;
    }
};

namespace {
// Created while static objects are initialised, so on the thread that
// started the program. Never destroyed: other threads may still post while
// the process exits.
[[maybe_unused]] TApplication& gApplication = Application();

std::mutex gInputQueryMutex;
TInputQueryHandler gInputQuery;
} // namespace

// The local static is built on first use, so another static object that needs the application
// earlier still gets a complete one.
TApplication& Application() {
    static TApplication* app = new TApplication;
    return *app;
}

namespace {
std::string ReadExeName() {
    std::string path(4096, '\0');
    // readlink writes no terminator and returns the length, or -1 on failure, which leaves an
    // empty path here.
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    path.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return path;
}

// Rows given a single member pointer, such as Active or ExeName, have a getter and no setter.
constexpr TPropInfo kApplicationProps[] = {
    Prop<&TApplication::Active>("Active", tkEnumeration, "Boolean"),
    Prop<&TApplication::AllowTesting, &TApplication::AllowTesting>("AllowTesting", tkEnumeration,
                                                                   "Boolean")
        .AsField(),
    Prop<&TApplication::CurrentHelpFile>("CurrentHelpFile", tkLString, "string"),
    Prop<&TApplication::DialogHandle, &TApplication::SetDialogHandle>("DialogHandle", tkInteger,
                                                                      "HWnd"),
    Prop<&TApplication::ExeName>("ExeName", tkLString, "string"),
    Prop<&TApplication::Handle, &TApplication::SetHandle>("Handle", tkInteger, "HWnd"),
    Prop<&TApplication::HelpFile, &TApplication::HelpFile>("HelpFile", tkLString, "string")
        .AsField(),
    Prop<&TApplication::Hint, &TApplication::SetHint>("Hint", tkLString, "string"),
    Prop<&TApplication::HintColor, &TApplication::SetHintColor>("HintColor", tkInteger, "TColor"),
    Prop<&TApplication::HintPause, &TApplication::HintPause>("HintPause", tkInteger, "Integer")
        .AsField(),
    Prop<&TApplication::HintShortPause, &TApplication::HintShortPause>("HintShortPause", tkInteger,
                                                                       "Integer")
        .AsField(),
    Prop<&TApplication::HintHidePause, &TApplication::HintHidePause>("HintHidePause", tkInteger,
                                                                     "Integer")
        .AsField(),
    Prop<&TApplication::Icon, &TApplication::SetIcon>("Icon", tkClass, "TIcon"),
    Prop<&TApplication::MainForm>("MainForm", tkClass, "TForm").WithClass(TForm::StaticClass()),
    Prop<&TApplication::ShowHint, &TApplication::SetShowHint>("ShowHint", tkEnumeration, "Boolean"),
    Prop<&TApplication::ShowMainForm, &TApplication::ShowMainForm>("ShowMainForm", tkEnumeration,
                                                                   "Boolean")
        .AsField(),
    Prop<&TApplication::Terminated>("Terminated", tkEnumeration, "Boolean"),
    Prop<&TApplication::Title, &TApplication::SetTitle>("Title", tkLString, "string"),
    Prop<&TApplication::UpdateFormatSettings, &TApplication::UpdateFormatSettings>(
        "UpdateFormatSettings", tkEnumeration, "Boolean")
        .AsField(),
    Prop<&TApplication::UpdateMetricSettings, &TApplication::UpdateMetricSettings>(
        "UpdateMetricSettings", tkEnumeration, "Boolean")
        .AsField(),
    Prop<&TApplication::OnActivate, &TApplication::OnActivate>("OnActivate", tkMethod,
                                                               "TNotifyEvent"),
    Prop<&TApplication::OnDeactivate, &TApplication::OnDeactivate>("OnDeactivate", tkMethod,
                                                                   "TNotifyEvent"),
    Prop<&TApplication::OnException, &TApplication::OnException>("OnException", tkMethod,
                                                                 "TExceptionEvent"),
    Prop<&TApplication::OnIdle, &TApplication::OnIdle>("OnIdle", tkMethod, "TIdleEvent"),
    Prop<&TApplication::OnHelp, &TApplication::OnHelp>("OnHelp", tkMethod, "THelpEvent"),
    Prop<&TApplication::OnHint, &TApplication::OnHint>("OnHint", tkMethod, "TNotifyEvent"),
    Prop<&TApplication::OnMessage, &TApplication::OnMessage>("OnMessage", tkMethod,
                                                             "TMessageEvent"),
    Prop<&TApplication::OnMinimize, &TApplication::OnMinimize>("OnMinimize", tkMethod,
                                                               "TNotifyEvent"),
    Prop<&TApplication::OnRestore, &TApplication::OnRestore>("OnRestore", tkMethod, "TNotifyEvent"),
    Prop<&TApplication::OnShowHint, &TApplication::OnShowHint>("OnShowHint", tkMethod,
                                                               "TShowHintEvent"),
};

// ---- Methods scripts call ---------------------------------------------------------------------

// Hands an error to the application as the message loop does (OnException,
// else the message box); `message` is its text.
void HandleExceptionOf(TApplication* app, TObject* sender, std::string message) {
    // HandleException reads the exception being handled, not an argument, so the text has to be
    // thrown and caught around the call.
    try {
        throw Exception(message);
    } catch (...) {
        app->HandleException(sender);
    }
}
void ShowExceptionOf(TApplication* app, std::string message) {
    app->ShowException(Exception(message));
}
// The main form comes to the front (nothing without one).
void BringToFrontOf(TApplication* app) {
    if (TForm* form = app->MainForm()) form->BringToFront();
}

// The trailing values are defaults: a script's MessageBox with only a text passes an empty
// caption, which TApplication::MessageBox replaces by the title.
constexpr TMethodInfo kApplicationMethods[] = {
    Method<&TApplication::Run>("Run"),
    Method<&TApplication::ProcessMessages>("ProcessMessages"),
    Method<&TApplication::HandleMessage>("HandleMessage"),
    Method<&TApplication::Terminate>("Terminate"),
    Method<&TApplication::TakeExitRequest>("TakeExitRequest"),
    Method<&TApplication::FormCreated>("FormCreated"),
    Method<&HandleExceptionOf>("HandleException", nullptr, ""),
    Method<&ShowExceptionOf>("ShowException"),
    Method<&TApplication::MessageBox>("MessageBox", "", 0u),
    Method<&BringToFrontOf>("BringToFront"),
    Method<&TApplication::Minimize>("Minimize"),
    Method<&TApplication::Restore>("Restore"),
    Method<&TApplication::CancelHint>("CancelHint"),
};

} // namespace

VCL_DEFINE_CLASS_METHODS(TApplication, TComponent, "Forms", kApplicationProps, true, nullptr,
                         kApplicationMethods)

TApplication::TApplication()
    : TComponent(nullptr), state_(new TState), icon_(std::make_unique<TIcon>()),
      exeName_(ReadExeName()) {
    state_->App = this;
    // "/opt/demo/app" gives the title "app". Without a slash find_last_of returns npos, and npos +
    // 1 wraps to 0, so the whole name is used.
    title_ = exeName_.substr(exeName_.find_last_of('/') + 1);
}
TApplication::~TApplication() {
    delete state_;
}

void TApplication::SetIcon(TIcon* value) {
    // The application keeps its own icon object and takes over the contents, so the caller still
    // owns `value`.
    icon_->Assign(value);
}

// ---- TMessageTarget ----------------------------------------------------------

TMessageTarget::TMessageTarget() {
    TApplication::TState& s = *Application().state_;
    std::lock_guard lock(s.Mutex);
    s.Targets.insert(this);
}

TMessageTarget::~TMessageTarget() {
    // A derived destructor may call ReleaseMessages earlier, while its own WndProc and members are
    // still whole; this second call then returns at once.
    ReleaseMessages();
}

void TMessageTarget::ReleaseMessages() {
    TApplication::TState& s = *Application().state_;
    std::unique_lock lock(s.Mutex);
    if (released_) return;
    released_ = true;
    // Comes first, under the lock, so no new message can be queued for this target while the old
    // ones are removed.
    s.Targets.erase(this);
    for (auto it = s.Queue.begin(); it != s.Queue.end();) {
        if (it->Target != this) {
            ++it;
            continue;
        }
        // A sender on another thread is blocked on this reply. Its SendMessage returns 0.
        if (it->Reply) it->Reply->set_value(0);
        it = s.Queue.erase(it);
    }
    // A delivery on this thread is the caller itself (a target destroyed in
    // its own WndProc); only wait for other threads.
    auto self = std::this_thread::get_id();
    // The wait gives up the mutex, which the delivering thread needs to erase its InFlight entry.
    s.Delivered.wait(lock, [&] {
        auto [first, last] = s.InFlight.equal_range(this);
        return std::none_of(first, last, [&](const auto& p) { return p.second != self; });
    });
}

// ---- TApplication ------------------------------------------------------------

bool TApplication::PostMessage(TMessageTarget* target, unsigned msg, std::uintptr_t wparam,
                               std::intptr_t lparam) {
    if (!target) return false;
    {
        std::lock_guard lock(state_->Mutex);
        // Check and push share one lock. A target released between them would leave a dangling
        // pointer in the queue.
        if (!state_->Targets.contains(target)) return false;
        state_->Queue.push_back(
            {target, TMessage{msg, wparam, lparam, 0}, state_->NextSeq++, nullptr});
    }
    state_->Wake.notify_all();
    return true;
}

// On the main thread the call goes straight to WndProc, ahead of anything already posted. From any
// other thread it joins the queue and blocks until a loop delivers it, so the caller must hold
// nothing that the loop needs to get there.
std::intptr_t TApplication::SendMessage(TMessageTarget* target, unsigned msg, std::uintptr_t wparam,
                                        std::intptr_t lparam) {
    if (!target) return 0;
    TState& s = *state_;
    TState::Entry e{target, TMessage{msg, wparam, lparam, 0}, 0, nullptr};
    std::unique_lock lock(s.Mutex);
    if (!s.Targets.contains(target)) return 0;
    if (std::this_thread::get_id() == s.MainThread) {
        // Marked in flight before the lock goes, so a release on another thread waits for this
        // delivery.
        s.InFlight.emplace(target, std::this_thread::get_id());
        lock.unlock();
        return s.Deliver(e);
    }
    e.Reply = std::make_shared<std::promise<std::intptr_t>>();
    e.Seq = s.NextSeq++;
    // Taken before the entry is moved into the queue, because `e.Reply` is empty afterwards.
    auto reply = e.Reply->get_future();
    s.Queue.push_back(std::move(e));
    lock.unlock();
    s.Wake.notify_all();
    return reply.get();
}

void TApplication::ProcessMessages() {
    TState& s = *state_;
    std::unique_lock lock(s.Mutex);
    // Fixes the end of this pass. With 7 as the last number given out, a message posted by a
    // handler gets 8 and stays queued, so handlers that post again cannot keep the call from
    // returning.
    const std::uint64_t last = s.NextSeq - 1;
    const Clock::time_point now = Clock::now();
    // Ids are collected first because callbacks may add or kill timers, which would upset an
    // iteration over the map. A timer created during the pass is not fired in it.
    std::vector<int> due;
    for (const auto& [id, t] : s.Timers)
        if (t.Due <= now) due.push_back(id);
    while (!s.Queue.empty() && s.Queue.front().Seq <= last) {
        TState::Entry e = s.Pop();
        lock.unlock();
        s.Deliver(e);
        lock.lock();
    }
    for (int id : due)
        s.Fire(lock, id, now);
}

// Handles one thing per call, in this order: a queued message, a quit request, the earliest due
// timer. With nothing ready it runs OnIdle and waits, then starts over.
void TApplication::HandleMessage() {
    TState& s = *state_;
    std::unique_lock lock(s.Mutex);
    for (;;) {
        if (!s.Queue.empty()) {
            TState::Entry e = s.Pop();
            lock.unlock();
            s.Deliver(e);
            return;
        }
        if (s.QuitPending) {
            // Cleared on use, so a single Terminate ends a single wait. Run sees the lasting flag
            // instead.
            s.QuitPending = false;
            return;
        }
        const Clock::time_point now = Clock::now();
        if (auto first = s.Earliest(); first != s.Timers.end() && s.Fire(lock, first->first, now))
            return;

        // Nothing ready: OnIdle first (it may ask not to wait), then wait,
        // with the idle hook around the wait (the engine releases the
        // interpreter lock there).
        TIdleHook hook = s.IdleHook;
        lock.unlock();
        // OnIdle asked not to wait, so control returns to the caller, and Run comes straight back
        // for the next round.
        if (!Idle()) return;
        lock.lock();
        // The lock was free during OnIdle, which may itself have posted a message or asked to
        // quit.
        if (!s.Queue.empty() || s.QuitPending) continue;
        lock.unlock();
        // Called without the mutex, since the hook may block on a lock held by a thread that is
        // posting here. `hook` is a copy, so both calls reach the same function even if
        // SetIdleHook swaps it meanwhile.
        if (hook) hook(true);
        lock.lock();
        for (;;) {
            // Tested before each wait: a message posted while the hook ran has already sent its
            // notification, and waiting first would miss it.
            if (!s.Queue.empty() || s.QuitPending) break;
            auto first = s.Earliest();
            if (first == s.Timers.end()) {
                s.Wake.wait(lock);
                continue;
            }
            // The deadline is taken again after every wake-up: a new timer
            // may be due sooner.
            const Clock::time_point next = first->second.Due;
            if (next <= Clock::now()) break;
            s.Wake.wait_until(lock, next);
        }
        lock.unlock();
        if (hook) hook(false);
        lock.lock();
    }
}

void TApplication::Run() {
    // An error while showing the main form is reported like any other, and the loop still starts.
    if (mainForm_ && ShowMainForm) {
        try {
            mainForm_->Show();
        } catch (...) {
            HandleException(this);
        }
    }
    while (!Terminated()) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
    std::lock_guard lock(state_->Mutex);
    // Terminate may have been called from inside a handler, so the loop can end with the request
    // unconsumed. Left set, it would cut short the next HandleMessage.
    state_->QuitPending = false;
}

bool TApplication::Idle() {
    // True means the loop may wait. A loop on another thread never raises OnIdle.
    if (!OnIdle.Assigned() || std::this_thread::get_id() != state_->MainThread) return true;
    bool done = true;
    OnIdle(this, done);
    return done;
}

void TApplication::Terminate() {
    {
        std::lock_guard lock(state_->Mutex);
        // Atomic because Terminated reads it without the mutex.
        state_->TerminatedFlag = true;
        state_->QuitPending = true;
    }
    state_->Wake.notify_all();
}

bool TApplication::Terminated() const noexcept {
    return state_->TerminatedFlag;
}

TApplication::TIdleHook TApplication::SetIdleHook(TIdleHook hook) {
    std::lock_guard lock(state_->Mutex);
    // The previous hook is returned, so a caller can put it back later.
    std::swap(state_->IdleHook, hook);
    return hook;
}

int TApplication::SetTimer(unsigned intervalMs, std::function<void()> callback) {
    if (!callback) return 0;
    // At least 1 ms: a timer with a zero interval would be due on every pass, and HandleMessage
    // would never get to wait.
    const Clock::duration interval = std::chrono::milliseconds(std::max(1u, intervalMs));
    int id;
    {
        std::lock_guard lock(state_->Mutex);
        id = state_->NextTimerId++;
        state_->Timers.emplace(
            id, TState::Timer{interval, Clock::now() + interval,
                              std::make_shared<std::function<void()>>(std::move(callback))});
    }
    // A waiting loop wakes and takes its deadline again, as this timer may be due before the one
    // it waits for.
    state_->Wake.notify_all();
    return id;
}

void TApplication::KillTimer(int id) {
    std::lock_guard lock(state_->Mutex);
    // No wake-up is needed: a loop waiting for this timer wakes at the old deadline, finds it gone
    // and waits for the next. An unknown id changes nothing.
    state_->Timers.erase(id);
}

std::thread::id TApplication::MainThreadId() const noexcept {
    return state_->MainThread;
}

// ---- Forms, hints and exceptions ----------------------------------------------

TComponent* TApplication::CreateForm(TClass cls) {
    if (!cls || !cls->Create || !vcl::InheritsFrom(cls, TComponent::StaticClass()))
        throw EInvalidOperation(
            Format("Cannot create a form of class %s", {cls ? cls->Name : "nil"}));
    // The new component is owned by the application, which FormCreated insists on.
    auto* form = static_cast<TComponent*>(cls->Create(this));
    FormCreated(form);
    return form;
}

void TApplication::FormCreated(TComponent* form) {
    if (!form || form->Owner() != this)
        throw EInvalidOperation("A form the application takes must be owned by it");
    // The first TForm becomes the main form, before its DoCreate runs, so creation handlers can
    // already see it. A data module created earlier does not take that place.
    if (auto* f = dynamic_cast<TForm*>(form); f && !mainForm_) {
        mainForm_ = f;
        // Asks for the Notification call that clears `mainForm_` when the form is destroyed.
        f->FreeNotification(this);
    }
    if (auto* f = dynamic_cast<TCustomForm*>(form))
        f->DoCreate();
    else if (auto* d = dynamic_cast<TDataModule*>(form))
        d->DoCreate();
}

void TApplication::Notification(TComponent* c, TOperation op) {
    TComponent::Notification(c, op);
    if (op != opRemove) return;
    if (c == mainForm_) {
        mainForm_ = nullptr;
        // Losing the main form ends the program's loop.
        Terminate();
    }
    if (c == hintWindow_) hintWindow_ = nullptr;
}

TExitRequestFilter TApplication::SetExitRequestFilter(TExitRequestFilter filter) {
    std::swap(exitFilter_, filter);
    return filter;
}

// Has to be called from inside a catch block, since it takes the exception from
// std::current_exception and returns if there is none.
void TApplication::HandleException(TObject* sender) noexcept {
    std::exception_ptr current = std::current_exception();
    if (!current) return;
    auto handle = [&](const Exception& e) {
        int code = 0;
        // The filter comes before everything else: an error it accepts becomes an exit code and
        // ends the loop, without OnException or a box.
        if (exitFilter_ && exitFilter_(e, code)) {
            exitCode_ = code;
            exitRequested_ = true;
            Terminate();
            return;
        }
        // EAbort ends an operation silently, so neither OnException nor the box sees it.
        if (dynamic_cast<const EAbort*>(&e)) return;
        if (OnException.Assigned())
            OnException(sender, const_cast<Exception*>(&e));
        else
            ShowException(e);
    };
    try {
        try {
            // Thrown again to recover its type. Errors that are not an Exception are wrapped in
            // one, so `handle` deals with a single type.
            std::rethrow_exception(current);
        } catch (const Exception& e) {
            handle(e);
        } catch (const std::exception& e) {
            handle(Exception(e.what()));
        } catch (...) {
            handle(Exception("Unknown exception"));
        }
    } catch (...) {
        // The handler itself failed: nothing is left to hand it to but the
        // message box, and this function must not raise.
        try {
            ::vcl::MessageBox("Exception in the application's exception handler", title_,
                              MB_OK | MB_ICONERROR);
        } catch (...) {
        }
    }
}

void TApplication::ShowException(const Exception& e) {
    std::string text = e.Message;
    // Adds a full stop when the last character sorts above '.': "Disk full" becomes "Disk full.",
    // while a text ending in '.' or '!' stays as it is.
    if (!text.empty() && text.back() > '.') text += '.';
    ::vcl::MessageBox(text, title_, MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
    return ::vcl::MessageBox(text, caption.empty() ? title_ : caption, flags);
}

void TApplication::SetHint(const std::string& value) {
    // OnHint fires on changes only, so moving within one control does not repeat it.
    if (hint_ == value) return;
    hint_ = value;
    OnHint(this);
}

void TApplication::Activate() {
    // Repeated calls are ignored, so OnActivate and OnDeactivate alternate.
    if (active_) return;
    active_ = true;
    OnActivate(this);
}

void TApplication::Deactivate() {
    if (!active_) return;
    active_ = false;
    OnDeactivate(this);
}

void TApplication::Minimize() {
    OnMinimize(this);
}
void TApplication::Restore() {
    OnRestore(this);
}

bool TApplication::HelpCommand(std::uint16_t command, std::intptr_t data) {
    bool callHelp = true;
    return OnHelp.Assigned() ? OnHelp(command, data, callHelp) : false;
}

THintWindow* TApplication::HintWindow() {
    if (!hintWindow_) {
        hintWindow_ = new THintWindow(this);
        // If the window is destroyed elsewhere, Notification clears the pointer and the next call
        // makes a new one.
        hintWindow_->FreeNotification(this);
    }
    return hintWindow_;
}

bool TApplication::ActivateHint(TControl* control, TPoint cursorPos) {
    if (!control || !showHint_) return false;
    // SetHint below raises OnHint, whose handler may destroy the control; the guard tells whether
    // it is still there.
    TObjectGuard guard(control);
    std::string text = control->Hint();
    // Done before ShowHint is tested, so OnHint reports the text even for a control that shows no
    // hint window.
    SetHint(text);
    if (!guard.Alive() || text.empty() || !control->ShowHint()) return false;
    THintInfo info;
    info.HintControl = control;
    info.CursorPos = control->ScreenToClient(cursorPos);
    info.HintPos = TPoint{cursorPos.X, cursorPos.Y + 20};
    info.HintMaxWidth = 300;
    info.HintColor = static_cast<std::uint32_t>(hintColor_);
    info.CursorRect = Rect(0, 0, control->Width(), control->Height());
    bool canShow = true;
    // The handler can veto the hint. Colour, position and maximum width are read from `info`
    // afterwards, so its changes take effect.
    OnShowHint(text, canShow, info);
    if (!canShow) return false;
    THintWindow* window = HintWindow();
    window->SetColor(static_cast<std::int32_t>(info.HintColor));
    // The width allows 7 per byte of text plus 8, up to the maximum: 10 bytes give 78, while 42
    // would give 302 and are cut to the default of 300.
    window->ActivateHint(
        Bounds(info.HintPos.X, info.HintPos.Y,
               std::min<std::int32_t>(info.HintMaxWidth,
                                      static_cast<std::int32_t>(text.size()) * 7 + 8),
               18),
        text);
    return true;
}

void TApplication::CancelHint() {
    // The window object stays, ready for the next ActivateHint.
    if (hintWindow_) hintWindow_->ReleaseHandle();
}

// ---- InputQuery ----------------------------------------------------------------

bool InputQuery(const std::string& caption, const std::string& prompt, std::string& value) {
    TInputQueryHandler handler;
    {
        std::lock_guard lock(gInputQueryMutex);
        // Copied so that it runs without the mutex: a dialog may stay open for long, and a handler
        // that calls SetInputQueryHandler would otherwise deadlock.
        handler = gInputQuery;
    }
    // Without a handler the answer is false, as for a cancelled query, and `value` is left alone.
    return handler ? handler(caption, prompt, value) : false;
}

TInputQueryHandler SetInputQueryHandler(TInputQueryHandler handler) {
    std::lock_guard lock(gInputQueryMutex);
    // Hands back the previous handler, so a caller can restore it.
    std::swap(gInputQuery, handler);
    return handler;
}

} // namespace vcl
