/*
 * Runs a thread object's Execute on a worker, with start and end passing through the main message
 * queue. Launch creates the worker and returns once Run has published its id; Run calls Execute,
 * marks the thread finished and posts the end message. WndProc turns a start message into Launch
 * if the start is still pending, and an end message into Ended, which joins, calls OnTerminate and
 * frees the object if asked. WaitFor on the main thread can do the join and the call earlier. The
 * mutex guards the launch flags, and the condition variable signals running and finished.
 */
#include "vcl/Thread.h"

#include "vcl/SysUtils.h"

#include <sys/syscall.h>
#include <unistd.h>

namespace vcl {

namespace {
// A name's position is its enumerator's ordinal, so tpNormal is 3: keep the order of
// TThreadPriority.
constexpr const char* kPriorityNames[] = {"tpIdle",   "tpLowest",  "tpLower",       "tpNormal",
                                          "tpHigher", "tpHighest", "tpTimeCritical"};
constexpr TPropInfo kThreadProps[] = {
    Prop<&TThread::FreeOnTerminate, &TThread::SetFreeOnTerminate>("FreeOnTerminate", tkEnumeration,
                                                                  "Boolean")
        .AsPublic(),
    Prop<&TThread::Handle>("Handle", tkInteger, "THandle").AsPublic(),
    Prop<&TThread::Priority, &TThread::SetPriority>("Priority", tkEnumeration, "TThreadPriority")
        .WithNames(kPriorityNames)
        .AsPublic(),
    Prop<&TThread::Suspended, &TThread::SetSuspended>("Suspended", tkEnumeration, "Boolean")
        .AsPublic(),
    Prop<&TThread::ThreadID>("ThreadID", tkInt64, "TThreadID").AsPublic(),
    Prop<&TThread::OnTerminate, &TThread::SetOnTerminate>("OnTerminate", tkMethod, "TNotifyEvent")
        .AsPublic(),
};
constexpr TMethodInfo kThreadMethods[] = {
    Method<&TThread::Start>("Start"),
    Method<&TThread::Terminate>("Terminate"),
    Method<&TThread::WaitFor>("WaitFor"),
};
} // namespace

// With false here and in TObject, GetPropInfo finds none of these rows on a plain TThread.
VCL_DEFINE_CLASS_METHODS(TThread, TObject, "Classes", kThreadProps, false, nullptr, kThreadMethods)

namespace {
// Messages the thread posts to itself.
constexpr unsigned kStartMessage = WM_USER + 1;
constexpr unsigned kEndMessage = WM_USER + 2;

bool OnMainThread() {
    return std::this_thread::get_id() == Application().MainThreadId();
}
} // namespace

TThread::TThread(bool createSuspended) : suspended_(createSuspended) {
    if (!createSuspended) {
        pendingStart_ = true;
        Application().PostMessage(this, kStartMessage);
    }
}

TThread::~TThread() {
    ReleaseMessages();
    {
        std::lock_guard lock(mutex_);
        pendingStart_ = false;
    }
    Terminate();
    if (thread_.joinable()) {
        if (thread_.get_id() == std::this_thread::get_id())
            thread_.detach(); // misuse (see the class); at least no deadlock
        else
            thread_.join();
    }
}

void TThread::Launch(std::unique_lock<std::mutex>& lock) {
    pendingStart_ = false;
    suspended_ = false;
    try {
        thread_ = std::thread(&TThread::Run, this);
    } catch (const std::system_error& e) {
        throw EThread(Format("Thread creation error: %s", {std::string(e.what())}));
    }
    launched_ = true;
    handle_ = static_cast<std::uintptr_t>(thread_.native_handle());
    // Run needs the mutex to set running_, and the wait gives it up while blocked. On return the
    // mutex is held again and threadId_ is set.
    changed_.wait(lock, [&] { return running_; });
}

void TThread::Run() {
    {
        std::lock_guard lock(mutex_);
        threadId_ = static_cast<std::uint64_t>(::syscall(SYS_gettid));
        running_ = true;
    }
    changed_.notify_all();
    // An exception that left the thread function would end the process, so it is kept for
    // FatalException and the thread finishes as usual.
    try {
        Execute();
    } catch (...) {
        std::lock_guard lock(mutex_);
        fatal_ = std::current_exception();
    }
    {
        // The flag is atomic but still set under the mutex: otherwise it could change between
        // WaitFor's test and its sleep, and the wake-up would be lost.
        std::lock_guard lock(mutex_);
        finished_.store(true, std::memory_order_release);
    }
    changed_.notify_all();
    // The destructor joins before anything of this object goes, so posting
    // is safe even if the owner frees the thread the moment it wakes.
    Application().PostMessage(this, kEndMessage);
}

void TThread::Start() {
    std::unique_lock lock(mutex_);
    if (launched_ || pendingStart_ || !suspended_)
        throw EThread("Cannot call Start on a running or suspended thread");
    Launch(lock);
}

bool TThread::Started() const {
    std::lock_guard lock(mutex_);
    return launched_;
}

void TThread::SetSuspended(bool value) {
    std::unique_lock lock(mutex_);
    if (value) {
        if (launched_) {
            if (Finished()) return;
            throw EThread("Cannot suspend a running thread");
        }
        // The start message may still arrive; WndProc then finds the flag cleared and launches
        // nothing.
        pendingStart_ = false;
        suspended_ = true;
    } else if (!launched_) {
        Launch(lock);
    }
}

int TThread::WaitFor() {
    {
        std::unique_lock lock(mutex_);
        // Execute waiting for its own end would never wake.
        if (launched_ && thread_.get_id() == std::this_thread::get_id())
            throw EThread("Cannot call WaitFor on the thread itself");
        if (pendingStart_) Launch(lock); // the object is complete: a member is being called on it
        if (!launched_) throw EThread("Cannot call WaitFor on a thread that has not been started");
        changed_.wait(lock, [&] { return Finished(); });
    }
    // OnTerminate may set the return value, and may free the thread: then
    // the value as it was before is the answer.
    const int before = ReturnValue();
    TObjectGuard alive(this);
    // Other threads only wait for the finish. After this branch the end message finds nothing to
    // join and ended_ set, so only the freeing is left to it.
    if (OnMainThread()) {
        if (thread_.joinable()) thread_.join();
        EndOnce();
    }
    return alive.Alive() ? ReturnValue() : before;
}

std::exception_ptr TThread::FatalException() const {
    std::lock_guard lock(mutex_);
    return fatal_;
}

void TThread::DoTerminate() {
    onTerminate_(this);
}

void TThread::EndOnce() {
    if (ended_) return;
    // Set before the call, so a handler that calls WaitFor or raises does not get OnTerminate run
    // twice.
    ended_ = true;
    DoTerminate();
}

void TThread::Ended() {
    if (thread_.joinable()) thread_.join(); // it has posted its last word: returns at once
    TObjectGuard alive(this);
    try {
        EndOnce();
    } catch (...) {
        // A raising handler does not cancel FreeOnTerminate: the object goes first, then the
        // exception travels on.
        if (alive.Alive() && freeOnTerminate_) delete this;
        throw;
    }
    if (alive.Alive() && freeOnTerminate_) delete this;
}

void TThread::WndProc(TMessage& msg) {
    if (msg.Msg == kStartMessage) {
        std::unique_lock lock(mutex_);
        if (pendingStart_) Launch(lock);
    } else if (msg.Msg == kEndMessage) {
        Ended();
    }
}

} // namespace vcl
