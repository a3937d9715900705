#pragma once
// What the on-screen tests need around them: a private X server (Xvfb on a
// display number it picks itself), programs run beside the test (xdotool),
// and the pixels of a window as the server has them.

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace fltktest {

/// An Xvfb of its own for this process, stopped on destruction. `DISPLAY`
/// names it while it runs.
class TXvfb {
public:
    /// Starts it (1024 x 768, 24 bits, 96 dpi); false, with `Error` saying
    /// why, when it cannot start.
    bool Start();
    /// Stops it.
    ~TXvfb();
    /// Why it did not start.
    std::string Error;
    /// ":N" once started.
    std::string Display;

private:
    int pid_ = -1;
};

/// A program started beside the test; waited for on destruction.
class TChild {
public:
    /// Starts `args` (args[0] looked up in PATH); output goes to `outFile`
    /// when it is not empty.
    explicit TChild(std::vector<std::string> args, const std::string& outFile = "");
    /// True once it ended; `ExitStatus` then holds its exit status.
    bool Finished();
    /// Waits for it (at most `limit`); true when it ended.
    bool Wait(std::chrono::milliseconds limit = std::chrono::seconds(20));
    /// Ends it (SIGTERM) and waits.
    ~TChild();
    /// Sends it `signal`.
    void Signal(int signal);
    /// Its exit status once it ended (-1 before, or when a signal ended it).
    int ExitStatus = -1;
    /// The signal that ended it (0 when none did).
    int EndSignal = 0;

private:
    int pid_ = -1;
};

/// Runs `args` and waits for it; true when it ended with status 0.
bool RunProgram(std::vector<std::string> args);
/// Runs `args` and returns what it printed ("" when it failed).
std::string Output(std::vector<std::string> args);

/// Runs the application's loop (`HandleMessage` with a timer so it never
/// blocks for long) until `done` is true or `limit` passes; true when done.
bool LoopUntil(const std::function<bool()>& done,
               std::chrono::milliseconds limit = std::chrono::seconds(10));

/// A window's pixels as 0xRRGGBB, row by row, read from the server.
std::vector<unsigned> WindowPixels(unsigned long xid, int width, int height);

} // namespace fltktest
