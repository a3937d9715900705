/*
 * Exercises the message queue, timers, idle hook and run loop behind the one object that
 * Application() returns, then the replaceable handler behind InputQuery. A posted message waits
 * until the main thread pumps with ProcessMessages, HandleMessage or Run, which calls the target's
 * WndProc there. SendMessage calls straight through on the main thread, but from another thread it
 * blocks until the main thread pumps or the target goes away. The object keeps its state between
 * tests, so tests that pump begin with Drain(), and those that install a hook or handler take it
 * out again.
 */
#include "vcl/Application.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

using namespace std::chrono_literals;
using vcl::Application;

namespace {

constexpr unsigned WM_TEST = vcl::WM_USER + 1;

// Records every message it receives, with the thread it arrived on.
class Recorder : public vcl::TMessageTarget {
public:
    struct Row {
        unsigned Msg;
        std::uintptr_t WParam;
        std::intptr_t LParam;
        std::thread::id Thread;
    };
    // Has no lock: deliveries are expected on the pumping thread, which is also the thread that
    // reads the rows.
    std::vector<Row> Rows;
    std::function<void(vcl::TMessage&)> OnMessage;

protected:
    void WndProc(vcl::TMessage& msg) override {
        // Recorded before the handler runs, so a message whose handler throws still leaves a row;
        // the exception tests count on that.
        Rows.push_back({msg.Msg, msg.WParam, msg.LParam, std::this_thread::get_id()});
        if (OnMessage) OnMessage(msg);
    }
};

// Drains whatever earlier code left (a test starts from an empty queue).
void Drain() {
    Application().ProcessMessages();
}

// Pumps with ProcessMessages because HandleMessage could block past the limit. The predicate is
// tested before the clock, so a condition met by the last pump counts even when time has run out.
// A handler that blocks can still overrun the limit.
template <class Pred> bool PumpUntil(Pred done, std::chrono::milliseconds limit = 5s) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        Application().ProcessMessages();
        std::this_thread::yield();
    }
    return true;
}

} // namespace

TEST(Application, MainThreadIsTheThreadThatStartedTheProgram) {
    EXPECT_EQ(Application().MainThreadId(), std::this_thread::get_id());
    // The other tests rely on this identity: a message posted through one call is pumped through
    // another.
    EXPECT_EQ(&Application(), &vcl::Application());
}

// Each poster sends its own number as WParam and its loop counter as LParam. Order can then be
// checked for each sender, while the interleaving between senders stays free.
TEST(Application, PostsFromEightThreadsArriveOnceInOrderOnTheLoopThread) {
    Drain();
    constexpr int kThreads = 8, kPerThread = 2000;
    Recorder target;
    std::atomic<int> ready{0};
    std::vector<std::thread> posters;
    for (int t = 0; t < kThreads; ++t)
        posters.emplace_back([&, t] {
            ++ready;
            while (ready < kThreads)
                std::this_thread::yield(); // start together
            for (int i = 0; i < kPerThread; ++i)
                ASSERT_TRUE(
                    Application().PostMessage(&target, WM_TEST, static_cast<std::uintptr_t>(t), i));
        });
    // The loop runs while the posters post.
    bool all = PumpUntil([&] { return target.Rows.size() >= std::size_t{kThreads * kPerThread}; });
    // Joined before the first ASSERT, which returns from the test on failure: destroying a thread
    // that is still joinable ends the program.
    for (auto& p : posters)
        p.join();
    // With the posters finished, one more pump brings in any surplus message, so the exact size
    // check catches duplicates as well as losses.
    Application().ProcessMessages();
    ASSERT_TRUE(all);
    ASSERT_EQ(target.Rows.size(), std::size_t{kThreads * kPerThread});

    // next[t] is the LParam expected next from thread t. Rows (3,0), (5,0), (3,1) pass; (3,1)
    // ahead of (3,0) fails, because next[3] is still 0.
    std::vector<std::intptr_t> next(kThreads, 0);
    for (const auto& row : target.Rows) {
        ASSERT_EQ(row.Msg, WM_TEST);
        // Must come before the lines that use WParam as an index into next.
        ASSERT_LT(row.WParam, std::uintptr_t{kThreads});
        ASSERT_EQ(row.LParam, next[row.WParam]) << "thread " << row.WParam << " out of order";
        ++next[row.WParam];
        ASSERT_EQ(row.Thread, std::this_thread::get_id());
    }
}

TEST(Application, ProcessMessagesHandlesWhatWasPendingAndReturns) {
    Drain();
    Recorder target;
    // A handler that posts again must not keep one call busy forever.
    target.OnMessage = [&](vcl::TMessage& m) {
        Application().PostMessage(&target, WM_TEST, m.WParam + 1);
    };
    // The first call delivers 0, whose handler posts 1; the second delivers 1, whose handler posts
    // 2. Each call therefore adds exactly one row.
    Application().PostMessage(&target, WM_TEST, 0);
    Application().ProcessMessages();
    ASSERT_EQ(target.Rows.size(), 1u);
    Application().ProcessMessages();
    ASSERT_EQ(target.Rows.size(), 2u);
    EXPECT_EQ(target.Rows[1].WParam, 1u);
    // Breaks the chain: the pending message with WParam 2 becomes the third row and posts no
    // successor.
    target.OnMessage = nullptr;
    Application().ProcessMessages();
    Application().ProcessMessages(); // nothing pending: returns at once
    EXPECT_EQ(target.Rows.size(), 3u);
}

TEST(Application, ExceptionFromAHandlerLeavesTheRestQueued) {
    Drain();
    Recorder target;
    target.OnMessage = [](vcl::TMessage& m) {
        if (m.WParam == 1) throw vcl::EInvalidOperation("boom");
    };
    for (std::uintptr_t i = 0; i < 3; ++i)
        Application().PostMessage(&target, WM_TEST, i);
    // Message 0 is handled, message 1 is recorded and then throws out of ProcessMessages, and
    // message 2 stays queued for the next call. That makes two rows here and three after it.
    EXPECT_THROW(Application().ProcessMessages(), vcl::EInvalidOperation);
    ASSERT_EQ(target.Rows.size(), 2u);
    Application().ProcessMessages();
    ASSERT_EQ(target.Rows.size(), 3u);
    EXPECT_EQ(target.Rows[2].WParam, 2u);
}

TEST(Application, IdleHookRunsAroundTheWaitAndAPostFromAnotherThreadWakesIt) {
    Drain();
    Recorder target;
    std::mutex logMutex;
    std::vector<std::string> log;
    auto note = [&](std::string s) {
        std::lock_guard lock(logMutex);
        log.push_back(std::move(s));
    };
    // Set by the hook on the main thread and read by the poster, hence atomic.
    std::atomic<bool> waiting{false};
    auto previous = Application().SetIdleHook([&](bool before) {
        note(before ? "before" : "after");
        if (before) waiting = true;
    });
    target.OnMessage = [&](vcl::TMessage&) { note("message"); };

    // Posts only once HandleMessage is about to block, so the post is what wakes it.
    std::thread poster([&] {
        while (!waiting)
            std::this_thread::yield();
        // The flag is raised inside the hook, just before the wait begins; the pause gives the
        // main thread time to really block.
        std::this_thread::sleep_for(20ms);
        Application().PostMessage(&target, WM_TEST, 7);
    });
    // The queue is empty, so the hook runs with true, the wait lasts until the post arrives, the
    // hook runs with false, and only then is the message delivered.
    Application().HandleMessage();
    poster.join();
    EXPECT_EQ(log, (std::vector<std::string>{"before", "after", "message"}));
    ASSERT_EQ(target.Rows.size(), 1u);
    EXPECT_EQ(target.Rows[0].Thread, std::this_thread::get_id());

    // Something ready: no wait, so no hook calls.
    log.clear();
    Application().PostMessage(&target, WM_TEST, 8);
    Application().HandleMessage();
    EXPECT_EQ(log, (std::vector<std::string>{"message"}));

    // SetIdleHook returns the hook it replaces. Putting the old one back matters because this
    // test's hook refers to locals that die with the test.
    auto mine = Application().SetIdleHook(previous);
    EXPECT_TRUE(static_cast<bool>(mine));
}

TEST(Application, DestroyedTargetGetsNothing) {
    Drain();
    std::vector<int> log;
    struct Logger : vcl::TMessageTarget {
        std::vector<int>& Log;
        int Id;
        Logger(std::vector<int>& log, int id) : Log(log), Id(id) {}
        void WndProc(vcl::TMessage&) override { Log.push_back(Id); }
    };
    Logger keep(log, 1);
    auto* dead = new Logger(log, 2);
    // The two targets alternate, so dropping the messages of one must leave those of the other in
    // place on both sides of the gaps.
    Application().PostMessage(&keep, WM_TEST);
    Application().PostMessage(dead, WM_TEST);
    Application().PostMessage(&keep, WM_TEST);
    Application().PostMessage(dead, WM_TEST);

    // A sender waiting on a target that goes away is released with 0 (or,
    // had it come too late, refused with 0: no delivery either way).
    std::atomic<std::intptr_t> sent{-1};
    std::thread sender([&] { sent = Application().SendMessage(dead, WM_TEST); });
    std::this_thread::sleep_for(50ms);
    delete dead;
    // The main thread has not pumped since the send, so this join can return only because the
    // target's destruction released the sender or the send was refused.
    sender.join();
    EXPECT_EQ(sent, 0);

    Application().ProcessMessages();
    EXPECT_EQ(log, (std::vector<int>{1, 1}));
    EXPECT_FALSE(Application().PostMessage(dead, WM_TEST)); // only the address is compared
    EXPECT_FALSE(Application().PostMessage(nullptr, WM_TEST));
    EXPECT_EQ(Application().SendMessage(nullptr, WM_TEST), 0);
}

TEST(Application, TargetMayDestroyItselfWhileHandlingAMessage) {
    Drain();
    struct SelfDeleting : vcl::TMessageTarget {
        int* Count;
        explicit SelfDeleting(int* count) : Count(count) {}
        void WndProc(vcl::TMessage&) override {
            // Counted before the delete, since Count is a member and no member may be touched
            // afterwards. The int it points to belongs to the test and outlives the object.
            ++*Count;
            delete this;
        }
    };
    int count = 0;
    auto* t = new SelfDeleting(&count);
    Application().PostMessage(t, WM_TEST);
    Application().PostMessage(t, WM_TEST); // dropped by the first delivery's delete
    Application().ProcessMessages();
    EXPECT_EQ(count, 1);
}

TEST(Application, SendMessageCallsDirectlyOnTheMainThreadAndWaitsFromOthers) {
    Drain();
    Recorder target;
    target.OnMessage = [](vcl::TMessage& m) {
        if (m.WParam == 99) throw vcl::EInvalidOperation("refused");
        m.Result = static_cast<std::intptr_t>(m.WParam) * 2 + m.LParam;
    };
    // No pump is needed on the main thread: the handler runs inside the call and its Result comes
    // back, 20 * 2 + 2 = 42.
    EXPECT_EQ(Application().SendMessage(&target, WM_TEST, 20, 2), 42);
    ASSERT_EQ(target.Rows.size(), 1u);
    EXPECT_THROW(Application().SendMessage(&target, WM_TEST, 99), vcl::EInvalidOperation);

    std::atomic<bool> done{false};
    std::intptr_t result = 0;
    bool raised = false;
    // The first send returns 5 * 2 + 1 = 11. The second throws in the handler on the main thread,
    // and the exception surfaces here, in the sender's thread.
    std::thread sender([&] {
        result = Application().SendMessage(&target, WM_TEST, 5, 1);
        try {
            Application().SendMessage(&target, WM_TEST, 99);
        } catch (const vcl::EInvalidOperation& e) {
            raised = std::string(e.what()) == "refused";
        }
        done = true;
    });
    // The sender blocks in each SendMessage until this thread pumps, so joining without pumping
    // would hang.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    sender.join();
    EXPECT_EQ(result, 11);
    EXPECT_TRUE(raised);
    // Two rows come from the direct calls and two from the sender. Row 2 is the sender's first,
    // and it too was handled on the main thread.
    ASSERT_EQ(target.Rows.size(), 4u);
    EXPECT_EQ(target.Rows[2].Thread, std::this_thread::get_id());
}

TEST(Application, TimersFireWhenDueUntilKilled) {
    Drain();
    int ticks = 0, once = 0;
    int id = Application().SetTimer(5, [&] { ++ticks; });
    ASSERT_GT(id, 0);
    // Declared ahead of the timer so the callback can read its own id by reference. Callbacks run
    // only while this thread pumps, by which time the id has been assigned.
    int selfKill = 0;
    selfKill = Application().SetTimer(1, [&] {
        ++once;
        Application().KillTimer(selfKill);
    });
    // A timer without a callback is refused with 0, which is why a valid id must be above 0.
    EXPECT_EQ(Application().SetTimer(1, nullptr), 0);

    // Not due yet: ProcessMessages does not wait for it.
    Application().ProcessMessages();
    EXPECT_EQ(ticks, 0);

    auto start = std::chrono::steady_clock::now();
    while (ticks < 3)
        Application().HandleMessage(); // waits for the timer
    // Three ticks of 5 ms take at least 15 ms from SetTimer. The clock was read a little later, so
    // the bound of 10 ms leaves slack.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 10ms);
    Application().KillTimer(id);
    // Long enough for three more periods, so a timer that survived KillTimer would show up in the
    // count.
    std::this_thread::sleep_for(15ms);
    Application().ProcessMessages();
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(once, 1);
    Application().KillTimer(12345); // unknown: ignored
}

TEST(Application, TimerDueInProcessMessages) {
    Drain();
    int ticks = 0;
    int id = Application().SetTimer(1, [&] { ++ticks; });
    std::this_thread::sleep_for(5ms);
    Application().ProcessMessages();
    EXPECT_EQ(ticks, 1); // once per call, however late
    // The callback refers to a local, and the timer would otherwise live on in the shared
    // application.
    Application().KillTimer(id);
}

TEST(Application, TerminateFromAnotherThreadEndsRun) {
    Drain();
    std::atomic<bool> waiting{false};
    auto previous = Application().SetIdleHook([&](bool before) {
        if (before) waiting = true;
    });
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        // Also watches returned, so the stopper does not spin forever if Run comes back without
        // ever having waited.
        while (!waiting && !returned)
            std::this_thread::yield();
        Application().Terminate();
    });
    EXPECT_FALSE(Application().Terminated());
    // Blocks with nothing queued; Terminate, called from the stopper, has to wake it. The
    // Terminated flag stays set afterwards.
    Application().Run();
    returned = true;
    stopper.join();
    EXPECT_TRUE(Application().Terminated());
    Application().SetIdleHook(previous);
}

TEST(InputQuery, DefaultCancelsAndAReplacedHandlerAnswers) {
    std::string value = "kept";
    EXPECT_FALSE(vcl::InputQuery("Caption", "Prompt", value));
    EXPECT_EQ(value, "kept");

    std::string seen;
    auto previous = vcl::SetInputQueryHandler(
        [&](const std::string& caption, const std::string& prompt, std::string& v) {
            // Noted before v is overwritten, which shows that the handler receives the caller's
            // current value as its starting text.
            seen = caption + "|" + prompt + "|" + v;
            v = "typed";
            return true;
        });
    EXPECT_FALSE(static_cast<bool>(previous));
    EXPECT_TRUE(vcl::InputQuery("Name", "Your name:", value));
    EXPECT_EQ(seen, "Name|Your name:|kept");
    EXPECT_EQ(value, "typed");

    // Null brings back the default, which cancels and leaves the value alone. It also drops a
    // handler that refers to this test's locals.
    EXPECT_TRUE(static_cast<bool>(vcl::SetInputQueryHandler(nullptr)));
    value = "again";
    EXPECT_FALSE(vcl::InputQuery("c", "p", value));
    EXPECT_EQ(value, "again");
}
