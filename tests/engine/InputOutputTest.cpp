// Line assembly of the input/output component, host side only (no
// interpreter): character rules, pieces, the delayed queue, failures and
// concurrent writers.

#include "engine/PythonInputOutput.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <deque>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

using pyhost::TPythonInputOutput;
using pyhost::TReceiveDataEvent;
using pyhost::TSendDataEvent;

namespace {

/// Collects delivered lines; can be told to fail once.
struct Sink : vcl::TObject {
    std::vector<std::string> lines;
    int failures = 0;
    std::string reply;
    void OnSend(vcl::TObject*, const std::string& data) {
        // The throw comes before the line is stored, so a failed delivery leaves no trace in
        // `lines`. Counting down first makes `failures = 1` fail exactly one delivery.
        if (failures > 0) {
            --failures;
            throw std::runtime_error("handler failed");
        }
        lines.push_back(data);
    }
    // Replaces whatever the caller's text held, so an empty `reply` empties it.
    void OnReceive(vcl::TObject*, std::string& data) { data = reply; }
};

/// Counts the queue notices a descendant gets.
class CountingIO : public TPythonInputOutput {
public:
    using TPythonInputOutput::TPythonInputOutput;
    int notices = 0;
    // The base version is not called. The queue still has to fill without it, as the delayed-line
    // test checks through PendingCount.
    void AddPendingWrite() override { ++notices; }
};

struct InputOutput : ::testing::Test {
    TPythonInputOutput io{nullptr};
    Sink sink;
    void SetUp() override { io.SetOnSendData(TSendDataEvent(&sink, &Sink::OnSend)); }
};

struct WriteCase {
    const char* name;
    std::vector<std::string> writes;
    std::vector<std::string> lines;
};

TEST_F(InputOutput, WriteCutsTextIntoLinesByTheCharacterRules) {
    const std::string x600(600, 'x');
    const std::vector<WriteCase> cases = {
        {"word then line end in two calls", {"word", "\n"}, {"word"}},
        {"CR LF line ends lose the CR", {"one\r\ntwo\r\n"}, {"one", "two"}},
        {"a lone LF gives an empty line", {"\n"}, {""}},
        {"trailing text waits for the next line", {"tail", "next\n"}, {"tailnext"}},
        {"TAB and bytes 128-255 pass, FF and NUL drop",
         {std::string("\tA\x0c") + std::string(1, '\0') + "B\x80\xe9\xff\n"},
         {"\tAB\x80\xe9\xff"}},
        {"600 characters give two pieces of 257, 86 wait",
         {x600},
         {std::string(257, 'x'), std::string(257, 'x')}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Text without a line end stays inside the component, so one object shared by all cases
        // would put the leftovers of one case in front of the first line of the next.
        TPythonInputOutput fresh(nullptr);
        Sink s;
        fresh.SetOnSendData(TSendDataEvent(&s, &Sink::OnSend));
        for (const auto& w : c.writes)
            fresh.Write(w);
        EXPECT_EQ(s.lines, c.lines);
    }
    // With the default limit of 256 a piece goes out at 257 characters. 600 characters therefore
    // give 257 + 257 at once, and the last 600 - 514 = 86 leave only when the line end arrives as
    // a separate call.
    io.Write(x600);
    io.Write("\n");
    ASSERT_EQ(sink.lines.size(), 3u);
    EXPECT_EQ(sink.lines[2], std::string(86, 'x'));
}

TEST_F(InputOutput, PiecesOfALongLineNeverSplitAUtf8Character) {
    // A limit of 4 normally cuts after five bytes, which here would be `abcd` plus the first half
    // of the two-byte character. The cut moves in front of the lead byte instead, so the first
    // piece has four bytes and the whole character opens the next one.
    io.SetMaxLineLength(4);
    io.Write("abcd\xc3\xa9xy\n"); // the limit falls on the lead byte of é
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"abcd", "\xc3\xa9xy"}));
}

/// Marks what arrives as a piece of a longer line.
class PieceIO : public TPythonInputOutput {
public:
    using TPythonInputOutput::TPythonInputOutput;
    std::vector<std::string> got;
    void SendData(const std::string& data) override { got.push_back("line " + data); }
    void SendPiece(const std::string& data) override { got.push_back("piece " + data); }
};

TEST(InputOutputPieces, ADescendantTellsPiecesFromLines) {
    PieceIO io(nullptr);
    // Pieces are one character longer than the limit: ten letters give `abcd`, `efgh` and the rest
    // `ij`, which the line end sends through SendData. `xyz` stays within the limit and is a line
    // from the start.
    io.SetMaxLineLength(3);
    io.Write("abcdefghij\nxyz\n");
    EXPECT_EQ(io.got,
              (std::vector<std::string>{"piece abcd", "piece efgh", "line ij", "line xyz"}));
    // Queued, a piece is a line like any other.
    io.got.clear();
    // With the delay on, the two parts become separate queue entries, and nothing in an entry
    // tells that `abcd` was cut from a longer line.
    io.SetDelayWrites(true);
    io.Write("abcdef\n");
    EXPECT_EQ(io.PendingQueue(), (std::deque<std::string>{"abcd", "ef"}));
}

TEST_F(InputOutput, WriteLineAddsOneLineEnd) {
    io.WriteLine("a");
    io.WriteLine("");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"a", ""}));
}

TEST_F(InputOutput, FailingHandlerKeepsItsLineForTheNextOne) {
    // The exception leaves Write at the first line end, so `lost` is never taken in. `first` stays
    // in the line buffer because its delivery did not finish, and `second` is appended to it.
    sink.failures = 1;
    EXPECT_THROW(io.Write("first\nlost\n"), std::runtime_error);
    // The lock was released on the way out: another thread gets it.
    std::thread([&] {
        // If Write had kept the lock, this call would block and the join below would never return.
        io.Lock();
        io.Unlock();
    }).join();
    io.Write("second\n");
    EXPECT_EQ(sink.lines, (std::vector<std::string>{"firstsecond"}));
}

TEST(InputOutputQueue, DelayedLinesKeepTheNewestMaxLines) {
    CountingIO io(nullptr);
    Sink sink;
    io.SetOnSendData(TSendDataEvent(&sink, &Sink::OnSend));
    io.SetDelayWrites(true);
    for (int i = 1; i <= 1001; ++i)
        io.Write("line " + std::to_string(i) + "\n");
    EXPECT_TRUE(sink.lines.empty());
    // 1001 lines bring only 1000 notices: the line that pushes out the oldest entry adds none, so
    // notices and queued entries stay equal in number.
    EXPECT_EQ(io.notices, 1000);
    ASSERT_EQ(io.PendingCount(), 1000u);
    EXPECT_EQ(io.PendingQueue().front(), "line 2");
    EXPECT_EQ(io.PendingQueue().back(), "line 1001");
    EXPECT_EQ(io.TakeDroppedCount(), 1u); // line 1, and the count starts again
    EXPECT_EQ(io.TakeDroppedCount(), 0u);

    // Switching the delay off leaves the queue as it is.
    io.SetDelayWrites(false);
    io.Write("now\n");
    EXPECT_EQ(sink.lines, std::vector<std::string>{"now"});
    std::string line;
    ASSERT_TRUE(io.TakePendingWrite(line));
    EXPECT_EQ(line, "line 2");
    EXPECT_EQ(io.PendingCount(), 999u);
}

TEST(InputOutputQueue, MaxLinesZeroQueuesNothing) {
    CountingIO io(nullptr);
    io.SetDelayWrites(true);
    // With no room at all, lines are discarded rather than delivered directly, and no notice is
    // given for them.
    io.SetMaxLines(0);
    io.Write("a\nb\n");
    EXPECT_EQ(io.PendingCount(), 0u);
    EXPECT_EQ(io.notices, 0);
}

TEST_F(InputOutput, ReceiveDataAsksTheHandlerOrLeavesTheTextEmpty) {
    std::string text;
    io.ReceiveData(text);
    EXPECT_EQ(text, "");
    sink.reply = "typed";
    io.SetOnReceiveData(TReceiveDataEvent(&sink, &Sink::OnReceive));
    io.ReceiveData(text);
    EXPECT_EQ(text, "typed");
}

TEST(InputOutputProperties, PublishedInOrderWithDefaults) {
    TPythonInputOutput io(nullptr);
    std::vector<std::string> names;
    for (const vcl::TPropInfo* p : vcl::GetPropInfos(io.ClassType()))
        names.push_back(p->Name);
    const std::vector<std::string> own = {"MaxLines", "MaxLineLength", "DelayWrites", "OnSendData",
                                          "OnReceiveData"};
    // Guards the next check: with fewer names than `own`, the iterator arithmetic would start
    // before the vector's beginning. Only the tail is compared because inherited properties are
    // listed first.
    ASSERT_GE(names.size(), own.size());
    EXPECT_EQ(std::vector<std::string>(names.end() - own.size(), names.end()), own);
    EXPECT_EQ(vcl::GetOrdProp(&io, "MaxLines"), 1000);
    // The lower-case spelling checks that property names are found regardless of case.
    EXPECT_EQ(vcl::GetOrdProp(&io, "maxlinelength"), 256);
    EXPECT_EQ(vcl::GetOrdProp(&io, "DelayWrites"), 0);
    EXPECT_EQ(vcl::GetPropInfo(&io, "DelayWrites")->Default, 0);
    vcl::SetOrdProp(&io, "MaxLines", 5);
    EXPECT_EQ(io.MaxLines(), 5);
    Sink sink;
    vcl::SetMethodProp(&io, "OnSendData", TSendDataEvent(&sink, &Sink::OnSend).Method());
    io.Write("x\n");
    EXPECT_EQ(sink.lines, std::vector<std::string>{"x"});
}

/// Records lines per writer under its own mutex (the delivery runs on the
/// writing threads).
struct ThreadSink : vcl::TObject {
    std::mutex mutex;
    std::map<int, std::vector<int>> seen;
    int malformed = 0;
    void OnSend(vcl::TObject*, const std::string& data) {
        int writer = -1, index = -1;
        std::lock_guard g(mutex);
        // Reading the two numbers is not enough, since sscanf ignores what follows them. The line
        // is rebuilt from the numbers and compared whole, so text mixed in from another writer
        // counts as malformed.
        if (std::sscanf(data.c_str(), "w%d:%d", &writer, &index) != 2 ||
            data !=
                "w" + std::to_string(writer) + ":" + std::to_string(index) + std::string(20, '.'))
            ++malformed;
        else
            seen[writer].push_back(index);
    }
};

TEST(InputOutputThreads, EightWritersEachLineArrivesWholeAndInOrder) {
    constexpr int kThreads = 8, kLines = 10000;
    TPythonInputOutput io(nullptr);
    ThreadSink sink;
    io.SetOnSendData(TSendDataEvent(&sink, &ThreadSink::OnSend));
    std::atomic<bool> go{false};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([&, t] {
            // Writers spin until all threads exist, so that their writes really overlap.
            while (!go.load())
                std::this_thread::yield();
            for (int i = 0; i < kLines; ++i) {
                std::string line =
                    "w" + std::to_string(t) + ":" + std::to_string(i) + std::string(20, '.');
                // Both entry points are mixed on the same component. Each line, its line end
                // included, is handed over in one call; splitting it over two calls would let
                // another writer's text in between.
                if (i % 2)
                    io.WriteLine(line); // atomic as a whole
                else
                    io.Write(line + "\n");
            }
        });
    go = true;
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(sink.malformed, 0);
    ASSERT_EQ(sink.seen.size(), static_cast<std::size_t>(kThreads));
    // Order is promised only within one writer; lines of different writers may interleave freely.
    for (auto& [writer, indexes] : sink.seen) {
        ASSERT_EQ(indexes.size(), static_cast<std::size_t>(kLines)) << "writer " << writer;
        for (int i = 0; i < kLines; ++i)
            ASSERT_EQ(indexes[i], i) << "writer " << writer;
    }
}

} // namespace
