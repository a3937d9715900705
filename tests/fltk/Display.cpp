/*
 * Starts and stops the helper processes of the on-screen tests, turns the application's loop until
 * a condition holds, and reads window pixels back from the server. TXvfb and TChild both launch
 * through Spawn and keep a pid that is positive only while there is a process to signal and reap.
 * TXvfb::Start has to come first: it sets DISPLAY, which later children inherit through environ
 * and XOpenDisplay reads. Waiting on a child does not run the application's loop; LoopUntil does
 * that.
 */
#include "Display.h"

#include "vcl/Application.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace fltktest {

namespace {

// Returns the pid, or -1 when the launch fails. The argv pointers borrow from `args`, which
// outlives the call. A negative `outFd` leaves the child on this process's own output; otherwise
// stdout and stderr both go there.
int Spawn(const std::vector<std::string>& args, int outFd) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, outFd, 1);
        posix_spawn_file_actions_adddup2(&actions, outFd, 2);
    }
    pid_t pid = -1;
    const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

} // namespace

bool TXvfb::Start() {
    int fds[2];
    if (pipe(fds) != 0) {
        Error = "no pipe";
        return false;
    }
    // Xvfb writes the display number it chose to the descriptor, then a newline.
    const std::string fd = std::to_string(fds[1]);
    std::vector<std::string> args{"Xvfb",        "-displayfd", fd,   "-screen",   "0",
                                  "1024x768x24", "-dpi",       "96", "-nolisten", "tcp"};
    int devnull = open("/dev/null", O_WRONLY);
    pid_ = Spawn(args, devnull);
    close(devnull);
    // The parent must drop its write end, or a server that dies early would give no end of file
    // and the loop below would use up its 20 seconds.
    close(fds[1]);
    if (pid_ < 0) {
        close(fds[0]);
        Error = "Xvfb could not be started (is the xvfb package installed?)";
        return false;
    }
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls in slices of 200 ms so the deadline is checked even when nothing arrives. Reading "42"
    // and a newline gives ":42"; end of file leaves what was read so far.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        if (read(fds[0], &c, 1) != 1) break;
        if (c == '\n') break;
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        Error = "Xvfb started but named no display";
        return false;
    }
    Display = ":" + number;
    setenv("DISPLAY", Display.c_str(), 1);
    return true;
}

TXvfb::~TXvfb() {
    // A pid of -1 must not reach kill, where it means every process this one may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
}

TChild::TChild(std::vector<std::string> args, const std::string& outFile) {
    int out = -1;
    if (!outFile.empty()) out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_ = Spawn(args, out);
    if (out >= 0) close(out);
}

// WNOHANG makes waitpid return 0 while the child runs. Once reaped, pid_ is cleared so that Signal
// and the destructor cannot hit a reused pid. A failed launch counts as finished with ExitStatus
// still -1, which RunProgram reports as false.
bool TChild::Finished() {
    if (pid_ <= 0) return true;
    int status;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return false;
    pid_ = -1;
    ExitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    EndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return true;
}

// Sleeps between checks without dispatching any events. On a timeout the child keeps running until
// the destructor ends it.
bool TChild::Wait(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!Finished()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void TChild::Signal(int signal) {
    if (pid_ > 0) kill(pid_, signal);
}

TChild::~TChild() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status;
    waitpid(pid_, &status, 0);
}

bool RunProgram(std::vector<std::string> args) {
    TChild child(std::move(args));
    return child.Wait() && child.ExitStatus == 0;
}

std::string Output(std::vector<std::string> args) {
    char name[] = "/tmp/pyhost-fltk-out-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0) return "";
    close(fd);
    std::string text;
    {
        // The inner scope ends and reaps the child before the file is unlinked, even after a
        // timeout.
        TChild child(std::move(args), name);
        if (child.Wait() && child.ExitStatus == 0) {
            std::ifstream in(name);
            std::ostringstream s;
            s << in.rdbuf();
            text = s.str();
        }
    }
    unlink(name);
    return text;
}

// The condition is tested before the clock, so one that comes true during the last pass still
// counts. A condition that is constantly false turns this into a pause that keeps the loop
// running.
bool LoopUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    vcl::TApplication& app = vcl::Application();
    // A timer of our own, so that HandleMessage returns now and then.
    const int timer = app.SetTimer(20, [] {});
    const auto deadline = std::chrono::steady_clock::now() + limit;
    bool ok = false;
    while (!(ok = done()) && std::chrono::steady_clock::now() < deadline)
        app.HandleMessage();
    app.KillTimer(timer);
    return ok;
}

// Empty when the display or image cannot be had. The window must be mapped and lie within the
// screen, or XGetImage raises an X error.
std::vector<unsigned> WindowPixels(unsigned long xid, int width, int height) {
    std::vector<unsigned> pixels;
    ::Display* display = XOpenDisplay(nullptr);
    if (!display) return pixels;
    XImage* image = XGetImage(display, xid, 0, 0, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    if (image) {
        pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(static_cast<unsigned>(XGetPixel(image, x, y)) & 0xFFFFFFu);
        XDestroyImage(image);
    }
    XCloseDisplay(display);
    return pixels;
}

} // namespace fltktest
