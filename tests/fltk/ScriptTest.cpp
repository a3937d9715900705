// Form scripts run by the pyhost program with the FLTK widgetset, each on an
// Xvfb of its own, driven with real X input and checked by what they print.

#include "Display.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef PYHOST_PROGRAM // built with the pyhost program

using fltktest::RunProgram;

namespace {

class ScriptOnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.Start()) GTEST_SKIP() << "no X server for the on-screen tests: " << xvfb_.Error;
        char tmpl[] = "/tmp/pyhost-fltk-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        app_.reset();
        if (!dir_.empty()) std::system(("rm -rf '" + dir_ + "'").c_str());
    }

    // Starts `pyhost --widgetset fltk` on `script`; its output goes to a file.
    void Start(const std::string& script) {
        const std::string path = dir_ + "/form.py";
        std::ofstream(path) << script;
        StartFile(path);
    }
    void StartFile(const std::string& path) {
        app_ = std::make_unique<fltktest::TChild>(
            std::vector<std::string>{PYHOST_PROGRAM, "--widgetset", "fltk", path},
            dir_ + "/out.txt");
    }

    // Everything the script printed so far.
    std::string Printed() const {
        std::ifstream in(dir_ + "/out.txt");
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // Waits until the script printed `text`; false (with the output in the
    // failure message) when it did not within `limit`.
    ::testing::AssertionResult PrintsSoon(const std::string& text,
                                          std::chrono::seconds limit = std::chrono::seconds(20)) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            if (Printed().find(text) != std::string::npos) return ::testing::AssertionSuccess();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return ::testing::AssertionFailure() << "no \"" << text << "\" in:\n" << Printed();
    }

    // The number of the program's visible window named `title`, once it is up.
    std::string Window(const std::string& title) {
        const std::string id = fltktest::Output({"timeout", "20", "xdotool", "search", "--sync",
                                                 "--onlyvisible", "--name", "^" + title + "$"});
        return id.substr(0, id.find('\n'));
    }

    // A real click at (x, y) of a window's client area.
    static bool Click(const std::string& window, int x, int y) {
        return RunProgram({"xdotool", "mousemove", "--window", window, std::to_string(x),
                           std::to_string(y), "click", "1"});
    }

    // The program ended by itself with status 0.
    ::testing::AssertionResult EndsCleanly() {
        if (!app_->Wait()) return ::testing::AssertionFailure() << "still running:\n" << Printed();
        if (app_->ExitStatus != 0)
            return ::testing::AssertionFailure() << "exit status " << app_->ExitStatus << ":\n"
                                                 << Printed();
        return ::testing::AssertionSuccess();
    }

    fltktest::TXvfb xvfb_;
    std::string dir_;
    std::unique_ptr<fltktest::TChild> app_;
};

// A main form with a button, an edit, a timer, a button that opens a modal
// dialog and one that closes the form; every handler prints what it saw.
constexpr const char* kScript = R"(
import Forms, StdCtrls, ExtCtrls

class Handlers:
    ticks = 0
    def clicked(self, sender):
        print("clicked", sender is button, flush=True)
    def changed(self, sender):
        print("text", repr(edit.Text), flush=True)
    def tick(self, sender):
        self.ticks += 1
        print("tick", self.ticks, flush=True)
        if self.ticks == 3:
            timer.Enabled = False
    def ask(self, sender):
        dialog = Forms.TForm(None)
        dialog.Caption = "Question"
        dialog.SetBounds(400, 300, 200, 100)
        ok = StdCtrls.TButton(dialog)
        ok.Parent = dialog
        ok.Caption = "OK"
        ok.ModalResult = Forms.mrOk
        ok.SetBounds(50, 30, 100, 30)
        print("dialog", dialog.ShowModal() == Forms.mrOk, flush=True)
    def quit(self, sender):
        form.Close()
    def closed(self, sender, action):
        print("closed", flush=True)
        Forms.Application.Terminate()

h = Handlers()
form = Forms.TForm(None)
form.Caption = "Script form"
form.SetBounds(50, 40, 320, 200)
button = StdCtrls.TButton(form)
button.Parent = form
button.Caption = "Hello"
button.SetBounds(20, 20, 100, 30)
button.OnClick = h.clicked
edit = StdCtrls.TEdit(form)
edit.Parent = form
edit.SetBounds(20, 70, 200, 24)
edit.OnChange = h.changed
ask = StdCtrls.TButton(form)
ask.Parent = form
ask.Caption = "Ask"
ask.SetBounds(20, 110, 100, 30)
ask.OnClick = h.ask
quit = StdCtrls.TButton(form)
quit.Parent = form
quit.Caption = "Quit"
quit.SetBounds(140, 110, 100, 30)
quit.OnClick = h.quit
timer = ExtCtrls.TTimer(form)
timer.Interval = 100
timer.OnTimer = h.tick
form.OnClose = h.closed
form.Show()
print("shown", flush=True)
Forms.Application.Run()
form.Free()
print("done", flush=True)
)";

TEST_F(ScriptOnScreen, RealClickRunsTheScriptsOnClick) {
    Start(kScript);
    const std::string window = Window("Script form");
    ASSERT_FALSE(window.empty()) << Printed();
    ASSERT_TRUE(Click(window, 60, 35));
    EXPECT_TRUE(PrintsSoon("clicked True\n"));
}

TEST_F(ScriptOnScreen, TypingChangesTextAndFiresOnChange) {
    Start(kScript);
    const std::string window = Window("Script form");
    ASSERT_FALSE(window.empty()) << Printed();
    ASSERT_TRUE(Click(window, 60, 80));
    ASSERT_TRUE(RunProgram({"xdotool", "windowfocus", "--sync", window}));
    ASSERT_TRUE(RunProgram({"xdotool", "type", "--delay", "30", "ok"}));
    EXPECT_TRUE(PrintsSoon("text 'o'\ntext 'ok'\n"));
}

TEST_F(ScriptOnScreen, TimerTicksWhileTheWindowIsUp) {
    Start(kScript);
    ASSERT_FALSE(Window("Script form").empty()) << Printed();
    EXPECT_TRUE(PrintsSoon("tick 3\n"));
}

TEST_F(ScriptOnScreen, ModalDialogReturnsTheClickedButtonsResult) {
    Start(kScript);
    const std::string window = Window("Script form");
    ASSERT_FALSE(window.empty()) << Printed();
    ASSERT_TRUE(Click(window, 60, 125));
    const std::string dialog = Window("Question");
    ASSERT_FALSE(dialog.empty()) << Printed();
    ASSERT_TRUE(Click(dialog, 100, 45));
    EXPECT_TRUE(PrintsSoon("dialog True\n"));
    EXPECT_TRUE(RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^Question$"}) == false)
        << "the dialog's window is still up";
}

TEST_F(ScriptOnScreen, FormClosedByTheScriptLeavesTheScreen) {
    Start(kScript);
    const std::string window = Window("Script form");
    ASSERT_FALSE(window.empty()) << Printed();
    ASSERT_TRUE(Click(window, 180, 125));
    EXPECT_TRUE(PrintsSoon("closed\n"));
    EXPECT_TRUE(EndsCleanly());
    EXPECT_NE(Printed().find("done\n"), std::string::npos);
    // xdotool's search fails when it finds nothing.
    EXPECT_FALSE(RunProgram({"xdotool", "search", "--onlyvisible", "--name", "^Script form$"}));
}

TEST_F(ScriptOnScreen, CtrlCEndsTheLoopWhileTheWindowIsUp) {
    Start(kScript);
    ASSERT_FALSE(Window("Script form").empty()) << Printed();
    ASSERT_TRUE(PrintsSoon("tick 3\n"));
    // The loop waits in FLTK with nothing due: the interrupt has to wake it.
    app_->Signal(SIGINT);
    ASSERT_TRUE(app_->Wait()) << "Ctrl-C did not end the loop:\n" << Printed();
    EXPECT_EQ(app_->EndSignal, SIGINT) << Printed(); // as python3 ends
    EXPECT_NE(Printed().find("KeyboardInterrupt"), std::string::npos) << Printed();
}

// The example application, as `./dev run examples/form.py` shows it.
TEST_F(ScriptOnScreen, ExampleGreetsByMouseAndByEnter) {
    const char* source = std::getenv("PYHOST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    StartFile(std::string(source) + "/examples/form.py");
    const std::string window = Window("pyhost greeter");
    ASSERT_FALSE(window.empty()) << Printed();
    ASSERT_TRUE(Click(window, 300, 64)); // Greet
    EXPECT_TRUE(PrintsSoon("Good day to you, world.\n"));
    ASSERT_TRUE(Click(window, 96, 98));  // Politely: off
    ASSERT_TRUE(Click(window, 120, 64)); // the name
    ASSERT_TRUE(RunProgram({"xdotool", "windowfocus", "--sync", window}));
    ASSERT_TRUE(RunProgram({"xdotool", "key", "End", "BackSpace", "BackSpace", "BackSpace",
                            "BackSpace", "BackSpace", "type", "you"}));
    ASSERT_TRUE(RunProgram({"xdotool", "key", "Return"})); // the default button
    EXPECT_TRUE(PrintsSoon("Hi you!\n"));
}

} // namespace

#endif // PYHOST_PROGRAM
