#pragma once
// Threads of the framework (unit "Classes").

#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/System.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <thread>

namespace vcl {

/// Scheduling priorities of a thread.
enum class TThreadPriority {
    tpIdle,
    tpLowest,
    tpLower,
    tpNormal,
    tpHigher,
    tpHighest,
    tpTimeCritical
};

/// A thread that runs `Execute` on a thread of its own (std::thread).
///
/// Only `Execute` runs on that thread. Its end is posted to the
/// application's message queue and handled on the main thread when the loop
/// gets to it (`ProcessMessages`, `HandleMessage`, `Run`): `OnTerminate`
/// runs (unless `WaitFor` on the main thread has run it already), then a
/// `FreeOnTerminate` thread is freed. So neither the handler nor the freeing
/// ever happens off the main thread, where a script must not run.
///
/// A thread made with `createSuspended` false starts once its constructor,
/// the most-derived one included, has returned: the start is posted too,
/// and also happens in `WaitFor` or `Start`. (Starting it inside the base
/// constructor would let `Execute` run on a half-made object.)
///
/// Destroying a thread that runs asks it to terminate and waits for it; a
/// descendant whose `Execute` uses its own members does that in its own
/// destructor (`Terminate(); WaitFor();`), while they still exist. A thread
/// must not be destroyed from its own `Execute`.
class TThread : public TObject, private TMessageTarget {
    VCL_DECLARE_CLASS(TThread)
public:
    /// A thread that starts once made, or waits for `Start` when `createSuspended`.
    explicit TThread(bool createSuspended);
    /// Terminates and waits for a running thread; pending ends are dropped
    /// (OnTerminate no longer fires).
    ~TThread() override;

    /// Starts a thread made suspended; raises EThread "Cannot call Start on a
    /// running or suspended thread" when it has been started already.
    void Start();
    /// Asks `Execute` to end (it polls `Terminated`). Any thread.
    void Terminate() noexcept { terminated_.store(true, std::memory_order_release); }
    /// Waits until `Execute` has returned and returns `ReturnValue`. On the
    /// main thread `OnTerminate` has run when it returns. Raises EThread for
    /// a thread never started and when called from the thread's own `Execute`.
    int WaitFor();

    /// True once `Terminate` has been called. Any thread.
    bool Terminated() const noexcept { return terminated_.load(std::memory_order_acquire); }
    /// True once the thread has been launched.
    bool Started() const;
    /// True once `Execute` has returned. Any thread.
    bool Finished() const noexcept { return finished_.load(std::memory_order_acquire); }
    /// True while a thread made suspended waits for `Start`.
    bool Suspended() const noexcept { return suspended_.load(std::memory_order_acquire); }
    /// False starts a suspended thread; true holds back a thread whose start
    /// is still pending, and raises EThread "Cannot suspend a running thread"
    /// for one that runs (threads here cannot be paused).
    void SetSuspended(bool value);
    /// The priority asked for. It is recorded, not applied: raising a
    /// thread's priority needs privileges a desktop program lacks, so all
    /// threads run at the normal one.
    TThreadPriority Priority() const noexcept { return priority_.load(std::memory_order_relaxed); }
    /// Sets `Priority`.
    void SetPriority(TThreadPriority value) noexcept {
        priority_.store(value, std::memory_order_relaxed);
    }
    /// The value `Execute` left for `WaitFor`.
    int ReturnValue() const noexcept { return returnValue_.load(std::memory_order_acquire); }
    /// Frees the object on the main thread once it has ended (see the class).
    bool FreeOnTerminate() const noexcept { return freeOnTerminate_; }
    /// Sets `FreeOnTerminate`.
    void SetFreeOnTerminate(bool value) noexcept { freeOnTerminate_ = value; }
    /// The thread's handle (pthread_t) as a number; 0 before it starts.
    std::uintptr_t Handle() const noexcept { return handle_; }
    /// The system's thread id (gettid); 0 before it starts.
    std::uint64_t ThreadID() const noexcept { return threadId_; }
    /// What `Execute` raised, if it raised (null otherwise).
    std::exception_ptr FatalException() const;

    /// Called on the main thread once the thread has ended.
    const TNotifyEvent& OnTerminate() const noexcept { return onTerminate_; }
    /// Sets `OnTerminate`.
    void SetOnTerminate(TNotifyEvent value) noexcept { onTerminate_ = value; }

protected:
    /// The thread's body; the default does nothing and ends at once.
    virtual void Execute() {}
    /// Sets `ReturnValue` (from `Execute`).
    void SetReturnValue(int value) noexcept {
        returnValue_.store(value, std::memory_order_release);
    }
    /// Calls `OnTerminate` with the thread as sender; main thread.
    virtual void DoTerminate();

private:
    void WndProc(TMessage& msg) override;
    void Launch(std::unique_lock<std::mutex>& lock);
    void Run();
    void Ended();
    void EndOnce();

    std::thread thread_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::atomic<bool> terminated_{false};
    std::atomic<bool> finished_{false};
    std::atomic<TThreadPriority> priority_{TThreadPriority::tpNormal};
    std::atomic<int> returnValue_{0};
    std::atomic<bool> suspended_;
    bool pendingStart_ = false; // guarded by mutex_, like launched_ and running_
    bool launched_ = false;
    bool ended_ = false; // OnTerminate has been handled (main thread only)
    bool freeOnTerminate_ = false;
    bool running_ = false; // the worker has published its id
    std::uintptr_t handle_ = 0;
    std::uint64_t threadId_ = 0;
    std::exception_ptr fatal_;
    TNotifyEvent onTerminate_;
};

} // namespace vcl
