// Form scripts run by the pyhost program with the FLTK widgetset, each on an
// Xvfb of its own, driven with real X input and checked by what they print.

#include "Display.h"

#include <gtest/gtest.h>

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
        app_ = std::make_unique<fltktest::TChild>(
            std::vector<std::string>{PYHOST_PROGRAM, "--widgetset", "fltk", path}, dir_ + "/out.txt");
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
        const std::string id = fltktest::Output(
            {"xdotool", "search", "--sync", "--onlyvisible", "--name", "^" + title + "$"});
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

} // namespace

#endif // PYHOST_PROGRAM
