// The rich-edit input/output component: lines shown in the control, kept to
// MaxLines with a notice of what was dropped, delayed lines delivered by the main thread's message
// loop, the input dialog, and the control going away.

#include "console/PythonGUIInputOutput.h"
#include "engine/PythonEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

using namespace pyhost;

namespace {

using Lines = std::vector<std::string>;

Lines LinesOf(vcl::TRichEdit* edit) {
    Lines out;
    for (int i = 0; i < edit->Lines()->Count(); ++i)
        out.push_back(edit->Lines()->Strings(i));
    return out;
}

/// Records, for every scroll request, how many lines the control held and
/// which thread asked.
class RecordingEdit : public vcl::TRichEdit {
public:
    using vcl::TRichEdit::TRichEdit;
    std::vector<int> counts;
    std::vector<std::thread::id> threads;
    void ScrollCaret() override {
        vcl::TRichEdit::ScrollCaret();
        counts.push_back(Lines()->Count());
        threads.push_back(std::this_thread::get_id());
    }
};

struct Sink : vcl::TObject {
    Lines lines;
    void OnSend(vcl::TObject*, const std::string& data) { lines.push_back(data); }
    void OnReceive(vcl::TObject*, std::string& data) { data = "from handler"; }
};

struct Console : ::testing::Test {
    vcl::TComponent form{nullptr};
    RecordingEdit* edit = new RecordingEdit(&form);
    TPythonGUIInputOutput* io = new TPythonGUIInputOutput(&form);
    void SetUp() override {
        vcl::Application(); // the main thread is the one that made the application
        io->SetOutput(edit);
    }
};

TEST_F(Console, KeepsTheNewestMaxLinesUnderANoticeOfTheEarlierOnes) {
    io->SetMaxLines(3);
    io->Write("a\nb\nc\nd\n");
    EXPECT_EQ(LinesOf(edit), (Lines{"[1 earlier line dropped]", "b", "c", "d"}));
    EXPECT_EQ(edit->counts, (std::vector<int>{1, 2, 3, 4}));
    io->Write("e\nf\n");
    EXPECT_EQ(LinesOf(edit), (Lines{"[3 earlier lines dropped]", "d", "e", "f"}));
    // A host that clears the control starts the count again.
    edit->Lines()->Clear();
    io->Write("1\n2\n3\n4\n");
    EXPECT_EQ(LinesOf(edit), (Lines{"[1 earlier line dropped]", "2", "3", "4"}));
}

TEST_F(Console, ABurstBeyondTheQueueShowsHowManyLinesItDropped) {
    io->SetDelayWrites(true);
    io->SetMaxLines(10);
    io->Write("before\n");
    vcl::Application().ProcessMessages();
    for (int i = 1; i <= 50; ++i)
        io->WriteLine("burst " + std::to_string(i));
    vcl::Application().ProcessMessages();
    // The queue kept the newest ten and noted the forty before them; the
    // control then let go of "before" and of that notice, and counts both.
    Lines expected{"[41 earlier lines dropped]"};
    for (int i = 41; i <= 50; ++i)
        expected.push_back("burst " + std::to_string(i));
    EXPECT_EQ(LinesOf(edit), expected);

    // A handler gets the notice where the lines went missing.
    Sink sink;
    io->SetOnSendData(TSendDataEvent(&sink, &Sink::OnSend));
    for (int i = 1; i <= 12; ++i)
        io->WriteLine(std::to_string(i));
    vcl::Application().ProcessMessages();
    EXPECT_EQ(sink.lines,
              (Lines{"[2 lines dropped]", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12"}));
}

TEST_F(Console, DelayedLinesWaitForTheMessageLoopOnePerMessage) {
    io->SetDelayWrites(true);
    io->Write("one\ntwo\nthree\n");
    EXPECT_EQ(LinesOf(edit), Lines{});
    vcl::Application().HandleMessage();
    EXPECT_EQ(LinesOf(edit), Lines{"one"});
    vcl::Application().ProcessMessages();
    EXPECT_EQ(LinesOf(edit), (Lines{"one", "two", "three"}));
    EXPECT_EQ(edit->counts, (std::vector<int>{1, 2, 3}));
    // A message whose line has already left the queue shows nothing.
    io->Write("taken\n");
    std::string line;
    ASSERT_TRUE(io->TakePendingWrite(line));
    vcl::Application().ProcessMessages();
    EXPECT_EQ(edit->Lines()->Count(), 3);
}

TEST_F(Console, LinesFromOtherThreadsAreShownByTheMainThreadInOrder) {
    constexpr int kThreads = 4, kLines = 500;
    io->SetDelayWrites(true);
    io->SetMaxLines(kThreads * kLines);
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t)
        writers.emplace_back([this, t] {
            for (int i = 0; i < kLines; ++i)
                io->WriteLine(std::to_string(t) + " " + std::to_string(i));
        });
    for (auto& w : writers)
        w.join();
    EXPECT_EQ(edit->Lines()->Count(), 0);
    vcl::Application().ProcessMessages();
    ASSERT_EQ(edit->Lines()->Count(), kThreads * kLines);
    std::map<int, int> next;
    for (const std::string& l : LinesOf(edit)) {
        const int t = std::stoi(l.substr(0, l.find(' ')));
        EXPECT_EQ(std::stoi(l.substr(l.find(' ') + 1)), next[t]++) << l;
    }
    for (std::thread::id id : edit->threads)
        ASSERT_EQ(id, vcl::Application().MainThreadId());
}

TEST_F(Console, AnAssignedOnSendDataShowsNothing) {
    Sink sink;
    io->SetOnSendData(TSendDataEvent(&sink, &Sink::OnSend));
    io->Write("to the handler\n");
    EXPECT_EQ(sink.lines, Lines{"to the handler"});
    EXPECT_EQ(edit->Lines()->Count(), 0);
}

TEST_F(Console, RemovingTheControlDropsLaterLines) {
    io->WriteLine("shown");
    delete edit;
    EXPECT_EQ(io->Output(), nullptr);
    io->WriteLine("dropped");
    // A control of another owner is forgotten just the same.
    vcl::TComponent otherForm(nullptr);
    auto* other = new vcl::TRichEdit(&otherForm);
    io->SetOutput(other);
    delete other;
    EXPECT_EQ(io->Output(), nullptr);
    io->WriteLine("dropped too");
}

TEST_F(Console, DestroyedWithUndeliveredLines) {
    io->SetDelayWrites(true);
    io->Write("never shown\n");
    delete io;
    vcl::Application().ProcessMessages();
    EXPECT_EQ(edit->Lines()->Count(), 0);
}

TEST_F(Console, ReadsAskTheDialogUnlessAHandlerIsAssigned) {
    std::string caption, prompt, shown;
    bool confirm = false;
    auto previous = vcl::SetInputQueryHandler(
        [&](const std::string& c, const std::string& p, std::string& value) {
            caption = c;
            prompt = p;
            shown = value;
            if (confirm) value = "edited";
            return confirm;
        });
    std::string data = "passed in";
    io->ReceiveData(data);
    EXPECT_EQ(caption, "Query for Python");
    EXPECT_EQ(prompt, "Enter text");
    EXPECT_EQ(shown, "passed in");
    EXPECT_EQ(data, "passed in") << "cancel keeps the text";
    confirm = true;
    io->ReceiveData(data);
    EXPECT_EQ(data, "edited");
    Sink sink;
    io->SetOnReceiveData(TReceiveDataEvent(&sink, &Sink::OnReceive));
    caption.clear();
    io->ReceiveData(data);
    EXPECT_EQ(data, "from handler");
    EXPECT_EQ(caption, "") << "no dialog with a handler";
    vcl::SetInputQueryHandler(previous);
}

TEST(ConsoleRegistration, OnThePythonPageWithItsOutputProperty) {
    TPythonGUIInputOutput::Register();
    auto classes = vcl::GetPaletteClasses("Python");
    EXPECT_NE(std::find(classes.begin(), classes.end(), TPythonGUIInputOutput::StaticClass()),
              classes.end());
    const vcl::TPropInfo* output = vcl::GetPropInfo(TPythonGUIInputOutput::StaticClass(), "Output");
    ASSERT_NE(output, nullptr);
    EXPECT_EQ(output->PropClass, vcl::TRichEdit::StaticClass());
    EXPECT_NE(vcl::GetPropInfo(TPythonGUIInputOutput::StaticClass(), "MaxLines"), nullptr);
}

TEST_F(Console, ScriptOutputAndInputThroughTheEngine) {
    auto previous =
        vcl::SetInputQueryHandler([](const std::string&, const std::string&, std::string& value) {
            value = "typed";
            return true;
        });
    {
        TPythonEngine engine(nullptr);
        engine.AutoUnload = false; // the leak checker needs the interpreter mapped
        engine.SetIO(io);
        engine.LoadDll();
        ASSERT_TRUE(engine.Initialized());
        engine.ExecString("import pyio\n"
                          "pyio.SetMaxLines(3)\n"
                          "pyio.SetDelayWrites(1)\n"
                          "for word in 'abcd': print(word)\n"
                          "print(input())\n");
        EXPECT_EQ(edit->Lines()->Count(), 0);
        vcl::Application().ProcessMessages();
    }
    // The queue dropped a and b; the control let go of that notice.
    EXPECT_EQ(LinesOf(edit), (Lines{"[2 earlier lines dropped]", "c", "d", "typed"}));
    vcl::SetInputQueryHandler(previous);
}

} // namespace
