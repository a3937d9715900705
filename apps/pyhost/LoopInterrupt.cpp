#include "apps/pyhost/LoopInterrupt.h"

#include "vcl/Application.h"

#include <cerrno>
#include <csignal>
#include <string>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace pyhost::app {

namespace {

constexpr unsigned kInterrupted = 0x7F01; // a message of ours to our own target

// Runs `code` in a namespace of its own (the script's __main__ stays as it
// was); false, with the error cleared, when it fails.
bool RunPrivately(TPythonEngine& e, const std::string& code) {
    py::PPyObject ns = e.PyDict_New();
    if (!ns) {
        e.PyErr_Clear();
        return false;
    }
    py::PPyObject result = nullptr;
    if (e.PyDict_SetItemString(ns, "__builtins__", e.PyEval_GetBuiltins()) == 0)
        if (py::PPyObject compiled =
                e.Py_CompileString(code.c_str(), "<pyhost loop interrupt>", py::kFileInput)) {
            result = e.PyEval_EvalCode(compiled, ns, ns);
            e.Py_DECREF(compiled);
        }
    e.Py_DECREF(ns);
    if (!result) {
        e.PyErr_Clear();
        return false;
    }
    e.Py_DECREF(result);
    return true;
}

} // namespace

struct TLoopInterrupt::TState final : vcl::TMessageTarget {
    explicit TState(TPythonEngine& engine) : e(engine) {}
    ~TState() override { ReleaseMessages(); }

    // On the main thread, inside whichever loop handles messages now (with
    // the interpreter's lock held). A Ctrl-C Python has not taken yet ends
    // the loop; it is handed back to Python so the script sees it once the
    // loop has returned.
    void WndProc(vcl::TMessage& msg) override {
        if (msg.Msg != kInterrupted || !e.Initialized()) return;
        if (e.PyErr_CheckSignals() == 0) return; // already taken (or a handler let it go)
        e.PyErr_Clear();
        if (setInterrupt) setInterrupt(); // raised again at the script's next step
        vcl::Application().Terminate();
    }

    // The watcher: each SIGINT byte Python's handler writes becomes a message.
    void Watch() {
        unsigned char bytes[64];
        for (;;) {
            const ssize_t n = ::read(readEnd, bytes, sizeof bytes);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return; // the write end is closed: watching ends
            for (ssize_t i = 0; i < n; ++i)
                if (bytes[i] == SIGINT) vcl::Application().PostMessage(this, kInterrupted);
        }
    }

    TPythonEngine& e;
    void (*setInterrupt)() = nullptr; // PyErr_SetInterrupt: Python's "a SIGINT came"
    int readEnd = -1;
    int writeEnd = -1;
    std::thread watcher;
};

TLoopInterrupt::TLoopInterrupt(TPythonEngine& engine) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    // With a standard stream closed the pipe would take its number, and the
    // script would read or write the pipe: keep them above the three.
    for (int& fd : fds)
        if (fd <= 2) {
            const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
            ::close(fd);
            fd = moved;
        }
    if (fds[0] < 0 || fds[1] < 0) {
        for (int fd : fds)
            if (fd >= 0) ::close(fd);
        return;
    }
    ::fcntl(fds[1], F_SETFL,
            ::fcntl(fds[1], F_GETFL) | O_NONBLOCK); // a signal handler never blocks
    auto state = std::make_unique<TState>(engine);
    try {
        state->setInterrupt = reinterpret_cast<void (*)()>(engine.Import("PyErr_SetInterrupt"));
    } catch (const std::exception&) {
        // every CPython 3 exports it; without it the loop still ends
    }
    state->readEnd = fds[0];
    state->writeEnd = fds[1];
    if (!RunPrivately(engine, "import signal\nsignal.set_wakeup_fd(" + std::to_string(fds[1]) +
                                  ", warn_on_full_buffer=False)\n")) {
        ::close(fds[0]);
        ::close(fds[1]);
        return;
    }
    TState* s = state.get();
    state->watcher = std::thread([s] { s->Watch(); });
    state_ = std::move(state);
}

TLoopInterrupt::~TLoopInterrupt() {
    if (!state_) return;
    // Only ours is taken back: a script may have put its own in place.
    RunPrivately(state_->e, "import signal\nold = signal.set_wakeup_fd(-1)\nif old != " +
                                std::to_string(state_->writeEnd) +
                                ":\n    signal.set_wakeup_fd(old)\n");
    ::close(state_->writeEnd);
    state_->watcher.join();
    ::close(state_->readEnd);
}

} // namespace pyhost::app
