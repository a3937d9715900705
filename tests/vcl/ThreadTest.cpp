// Threads: the body on its own thread, the end on the main thread.

#include "vcl/Thread.h"
#include "tests/vcl/ErrorText.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace vcl {
namespace {

using test::ErrorText;
using namespace std::chrono_literals;

// A thread whose body a test gives; it waits for its body in its own
// destructor, while the body still exists.
class TWorker : public TThread {
public:
    using Body = std::function<void(TWorker&)>;
    TWorker(bool createSuspended, Body body) : TThread(createSuspended), body_(std::move(body)) {}
    ~TWorker() override {
        Terminate();
        if (Started()) WaitFor();
        if (destroyedOn_) *destroyedOn_ = std::this_thread::get_id();
    }
    using TThread::SetReturnValue;
    std::thread::id* destroyedOn_ = nullptr;

protected:
    void Execute() override { body_(*this); }

private:
    Body body_;
};

// Records OnTerminate calls: the sender and the thread they ran on.
struct TerminateLog {
    int Calls = 0;
    TObject* Sender = nullptr;
    std::thread::id On;
    void Terminated(TObject* sender) {
        ++Calls;
        Sender = sender;
        On = std::this_thread::get_id();
    }
};

// Handles messages until `done` holds (at most a few seconds).
template <class F> bool PumpUntil(F done) {
    for (auto until = std::chrono::steady_clock::now() + 5s;
         std::chrono::steady_clock::now() < until;) {
        Application().ProcessMessages();
        if (done()) return true;
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

TEST(Thread, EndsWithOnTerminateOnTheMainThreadDuringProcessMessages) {
    std::atomic<std::thread::id> bodyOn;
    TerminateLog log;
    TWorker t(true, [&](TWorker& self) {
        bodyOn = std::this_thread::get_id();
        self.SetReturnValue(42);
    });
    t.SetOnTerminate(TNotifyEvent(&log, &TerminateLog::Terminated));
    EXPECT_TRUE(t.Suspended());
    EXPECT_EQ(t.ThreadID(), 0u);
    t.Start();
    EXPECT_FALSE(t.Suspended());
    EXPECT_NE(t.ThreadID(), 0u);
    EXPECT_NE(t.Handle(), 0u);
    while (!t.Finished())
        std::this_thread::sleep_for(1ms);
    EXPECT_NE(bodyOn.load(), std::this_thread::get_id());
    EXPECT_EQ(log.Calls, 0); // nothing runs off the loop
    ASSERT_TRUE(PumpUntil([&] { return log.Calls > 0; }));
    EXPECT_EQ(log.Sender, &t);
    EXPECT_EQ(log.On, std::this_thread::get_id());
    EXPECT_EQ(t.WaitFor(), 42);
    Application().ProcessMessages();
    EXPECT_EQ(log.Calls, 1);
}

TEST(Thread, FreeOnTerminateFreesOnTheMainThread) {
    std::thread::id destroyedOn;
    TerminateLog log;
    auto* t = new TWorker(false, [](TWorker&) {});
    TObjectGuard alive(t);
    t->destroyedOn_ = &destroyedOn;
    t->SetFreeOnTerminate(true);
    t->SetOnTerminate(TNotifyEvent(&log, &TerminateLog::Terminated));
    ASSERT_TRUE(PumpUntil([&] { return !alive.Alive(); }));
    EXPECT_EQ(log.Calls, 1);
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

TEST(Thread, DestroyingARunningThreadWaitsForIt) {
    std::atomic<bool> sawTerminated{false}, done{false};
    TerminateLog log;
    {
        TWorker t(false, [&](TWorker& self) {
            while (!self.Terminated())
                std::this_thread::sleep_for(1ms);
            sawTerminated = true;
            std::this_thread::sleep_for(20ms);
            done = true;
        });
        t.SetOnTerminate(TNotifyEvent(&log, &TerminateLog::Terminated));
        Application().ProcessMessages(); // the posted start
        EXPECT_TRUE(t.Started());
    }
    EXPECT_TRUE(sawTerminated);
    EXPECT_TRUE(done);
    // The base class, which owns no body of its own, waits just the same.
    auto* plain = new TThread(true);
    plain->Start();
    delete plain;
    Application().ProcessMessages();
    EXPECT_EQ(log.Calls, 1); // through WaitFor in the destructor; nothing left queued
}

TEST(Thread, StartWaitForAndSuspendedFollowTheirRules) {
    TThread made(true);
    EXPECT_EQ(ErrorText<EThread>([&] { made.WaitFor(); }),
              "Cannot call WaitFor on a thread that has not been started");
    made.SetSuspended(false); // same as Start
    EXPECT_EQ(made.WaitFor(), 0);
    EXPECT_EQ(ErrorText<EThread>([&] { made.Start(); }),
              "Cannot call Start on a running or suspended thread");

    // Made running: it starts once complete, at the latest in WaitFor, and
    // WaitFor on the main thread has run OnTerminate when it returns.
    TerminateLog log;
    TWorker running(false, [](TWorker& self) { self.SetReturnValue(7); });
    running.SetOnTerminate(TNotifyEvent(&log, &TerminateLog::Terminated));
    EXPECT_FALSE(running.Suspended());
    EXPECT_EQ(ErrorText<EThread>([&] { running.Start(); }),
              "Cannot call Start on a running or suspended thread");
    EXPECT_EQ(running.WaitFor(), 7);
    EXPECT_EQ(log.Calls, 1);

    // A pending start can be held back; a running thread cannot be paused.
    std::atomic<bool> release{false};
    TWorker held(false, [&](TWorker&) {
        while (!release)
            std::this_thread::sleep_for(1ms);
    });
    held.SetSuspended(true);
    Application().ProcessMessages();
    EXPECT_FALSE(held.Started());
    held.Start();
    EXPECT_EQ(ErrorText<EThread>([&] { held.SetSuspended(true); }),
              "Cannot suspend a running thread");
    release = true;
    held.WaitFor();

    held.SetPriority(TThreadPriority::tpHigher);
    EXPECT_EQ(held.Priority(), TThreadPriority::tpHigher);
}

TEST(Thread, AnExceptionInTheBodyIsKeptAndTheThreadStillEnds) {
    TWorker t(true, [](TWorker&) { throw std::runtime_error("boom"); });
    t.Start();
    t.WaitFor();
    ASSERT_TRUE(t.FatalException());
    EXPECT_EQ(ErrorText<std::runtime_error>([&] { std::rethrow_exception(t.FatalException()); }),
              "boom");
}

} // namespace
} // namespace vcl
