#include "apps/pyhost/Runner.h"

#include "apps/pyhost/LoopInterrupt.h"

#include "engine/Boundary.h"
#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "engine/Version.h"
#include "wrappers/PythonVclStd.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <pthread.h>
#include <signal.h>
#include <stdio_ext.h>

namespace pyhost::app {

namespace {

// Runs the interactive console in __main__'s namespace. It runs in a private
// namespace of its own, so the user's __main__ starts as empty as Python's.
constexpr const char* kInteractive = R"(
import code, sys
if getattr(sys.stdin, "isatty", lambda: False)() and hasattr(sys, "__interactivehook__"):
    sys.__interactivehook__()   # readline, completion and history, as python3 does
code.interact(banner=banner, local=sys.modules["__main__"].__dict__, exitmsg="")
)";

class TRunner {
public:
    TRunner(TPythonEngine& engine, const TOptions& options) : e_(engine), options_(options) {}

    /// Whether the script ended by an uncaught KeyboardInterrupt (Ctrl-C).
    bool Interrupted() const noexcept { return interrupted_; }

    int Run(const std::string& source) {
        if (options_.Mode == TRunMode::Version) {
            std::string version = e_.Py_GetVersion();
            version = version.substr(0, version.find(' '));
            std::printf("pyhost %s (Python %s)\n", Version(), version.c_str());
            return 0;
        }
        if (!SetArgvAndPath()) return Failed();
        PPyObject main = e_.PyImport_AddModule(e_.MainModuleName().c_str());
        if (!main) return Failed();
        PPyObject globals = e_.PyModule_GetDict(main); // borrowed

        if (options_.Mode == TRunMode::Interactive) return Interact();

        const char* fileName = "<string>";
        if (options_.Mode == TRunMode::Stdin) fileName = "<stdin>";
        if (options_.Mode == TRunMode::Script) {
            fileName = options_.Target.c_str();
            if (!SetItem(globals, "__file__", e_.MakePyString(options_.Target)) ||
                !SetItem(globals, "__cached__", e_.ReturnNone()))
                return Failed();
        }
        PPyObject code = Compile(source, fileName);
        if (!code) return Failed();
        PPyObject result = e_.PyEval_EvalCode(code, globals, globals);
        e_.Py_DECREF(code);
        if (!result) return Failed();
        e_.Py_DECREF(result);
        return 0;
    }

private:
    // Stores a new reference in a dictionary; false (error set) on failure.
    bool SetItem(PPyObject dict, const char* key, PPyObject value) {
        if (!value) return false;
        const int rc = e_.PyDict_SetItemString(dict, key, value);
        e_.Py_DECREF(value);
        return rc == 0;
    }

    // sys.argv as the options give it; sys.path[0] the script's folder (with
    // symbolic links resolved, as Python does) or "" for the other modes, so
    // the script imports the modules that lie beside it.
    bool SetArgvAndPath() {
        PPyObject argv = e_.PyList_New(0);
        if (!argv) return false;
        for (const std::string& a : options_.Argv) {
            PPyObject s = e_.MakePyString(a);
            if (!s || e_.PyList_Append(argv, s) != 0) {
                e_.Py_XDECREF(s);
                e_.Py_DECREF(argv);
                return false;
            }
            e_.Py_DECREF(s);
        }
        const int rc = e_.PySys_SetObject("argv", argv);
        e_.Py_DECREF(argv);
        if (rc != 0) return false;

        std::string first;
        if (options_.Mode == TRunMode::Script) {
            std::error_code ec;
            auto real = std::filesystem::canonical(options_.Target, ec);
            if (ec) real = std::filesystem::absolute(options_.Target, ec);
            first = real.parent_path().string();
        }
        PPyObject path = e_.PySys_GetObject("path");      // borrowed
        if (!path || !e_.PyList_Check(path)) return true; // nothing to extend
        PPyObject entry = e_.MakePyString(first);
        if (!entry) return false;
        const int ok = e_.PyList_Insert(path, 0, entry);
        e_.Py_DECREF(entry);
        return ok == 0;
    }

    // Compiles through Python's own compile() from the raw bytes, so a
    // coding declaration, a byte-order mark and a stray zero byte are
    // handled exactly as python3 handles them in a script file.
    PPyObject Compile(const std::string& source, const char* fileName) {
        PPyObject builtins = e_.PyEval_GetBuiltins(); // borrowed
        PPyObject compile = builtins ? e_.PyDict_GetItemString(builtins, "compile") : nullptr;
        if (!compile) return e_.Py_CompileString(source.c_str(), fileName, py::kFileInput);
        PPyObject args[] = {
            e_.PyBytes_FromStringAndSize(source.data(), static_cast<py::Py_ssize_t>(source.size())),
            e_.MakePyString(fileName), e_.MakePyString("exec")};
        PPyObject code = nullptr;
        if (args[0] && args[1] && args[2]) {
            PPyObject tuple = e_.MakePyTuple(args);
            code = e_.PyObject_CallObject(compile, tuple);
            e_.Py_DECREF(tuple);
        }
        for (PPyObject a : args)
            e_.Py_XDECREF(a);
        return code;
    }

    int Interact() {
        // No standard input at all (closed, not merely empty): like python3,
        // there is nothing to read and the session ends at once, successfully.
        PPyObject in = e_.PySys_GetObject("stdin"); // borrowed
        if (!in || in == e_.Py_None()) return 0;
        PPyObject ns = e_.PyDict_New();
        if (!ns) return Failed();
        std::string version = e_.Py_GetVersion();
        const std::string banner = std::string("pyhost ") + Version() + ", Python " + version +
                                   " on linux\nType \"help\", \"copyright\", \"credits\" or "
                                   "\"license\" for more information.";
        PPyObject result = nullptr;
        if (SetItem(ns, "banner", e_.MakePyString(banner)) &&
            e_.PyDict_SetItemString(ns, "__builtins__", e_.PyEval_GetBuiltins()) == 0)
            result = e_.PyRun_String(kInteractive, py::kFileInput, ns, ns);
        e_.Py_DECREF(ns);
        if (!result) return Failed();
        e_.Py_DECREF(result);
        return 0;
    }

    // The exit status for the pending Python error: SystemExit's code as
    // python3 computes it; 1 for anything else, after its traceback.
    int Failed() {
        if (!e_.PyErr_Occurred()) return 1;
        if (!e_.PyErr_ExceptionMatches(*e_.PyExc_SystemExit)) {
            interrupted_ = e_.PyErr_ExceptionMatches(*e_.PyExc_KeyboardInterrupt) != 0;
            e_.PyErr_Print();
            return interrupted_ ? 128 + SIGINT : 1;
        }
        // Not through PyErr_Print: for SystemExit it ends the process on the
        // spot, and the engine would never be shut down.
        PPyObject type = nullptr, value = nullptr, tb = nullptr;
        e_.PyErr_Fetch(&type, &value, &tb);
        e_.PyErr_NormalizeException(&type, &value, &tb);
        PPyObject code = nullptr;
        if (value) {
            code = e_.PyObject_GetAttrString(value, "code");
            if (!code) e_.PyErr_Clear();
        }
        int status = 0;
        if (!code || code == e_.Py_None()) {
            status = 0;
        } else if (e_.PyType_GetFlags(code->ob_type) &
                   py::tpflags::LongSubclass) { // an int (or bool)
            const long long v = e_.PyLong_AsLongLong(code);
            if (v == -1 && e_.PyErr_Occurred()) {
                e_.PyErr_Clear();
                status = -1;
            } else {
                status = static_cast<int>(v);
            }
        } else { // any other object is printed, and the status is 1
            WriteStderr(e_.PyObjectAsString(code) + "\n");
            status = 1;
        }
        e_.Py_XDECREF(code);
        e_.Py_XDECREF(type);
        e_.Py_XDECREF(value);
        e_.Py_XDECREF(tb);
        return status;
    }

    // Writes through sys.stderr, so the text keeps its place among what the
    // script wrote there; straight to the process's stderr when there is none.
    void WriteStderr(const std::string& text) {
        if (e_.PyErr_Occurred()) e_.PyErr_Clear();
        PPyObject err = e_.PySys_GetObject("stderr");
        PPyObject write =
            err && err != e_.Py_None() ? e_.PyObject_GetAttrString(err, "write") : nullptr;
        PPyObject r = nullptr;
        if (write) {
            PPyObject s = e_.MakePyString(text);
            PPyObject args = s ? e_.MakePyTuple({s}) : nullptr;
            if (args) r = e_.PyObject_CallObject(write, args);
            e_.Py_XDECREF(args);
            e_.Py_XDECREF(s);
            e_.Py_DECREF(write);
        }
        if (!r) {
            e_.PyErr_Clear();
            std::fputs(text.c_str(), stderr);
        }
        e_.Py_XDECREF(r);
    }

    TPythonEngine& e_;
    const TOptions& options_;
    bool interrupted_ = false;
};

/// The program's standard streams behind the input/output component.
///
/// The component cuts what a script writes into lines and pieces of long
/// lines; each is written to stdout as it comes, a piece without a line end
/// of its own, so the terminal shows what the script wrote. stdout keeps C
/// stdio's buffering, which is Python's (line by line on a terminal, in
/// blocks otherwise); text of sys.stderr, a read and an explicit flush push
/// it out at once.
///
/// A prompt (input's, the interactive console's) is text without a line
/// end, which the component keeps until the next line; a terminal user must
/// see it before typing, so a read or flush first shows what is waiting,
/// and that part is left out when it comes back in front of the next line.
///
/// A failed write to stdout is kept as its errno and raised as OSError (a
/// BrokenPipeError for a closed pipe) from the script's next console call,
/// as Python raises it from print. From then on text of sys.stderr goes to
/// the process's stderr, so the traceback of that error is not lost too.
/// The script's threads hold the GIL in all of this, which serialises them.
class TConsole : public TPythonInputOutput {
public:
    TConsole() : TPythonInputOutput(nullptr) {}

    void SendData(const std::string& line) override {
        Drain();
        Show(line, true);
    }
    void SendPiece(const std::string& piece) override {
        Drain();
        Show(piece, false);
    }
    // Delayed lines wait until the script's next console call, a read, a
    // flush or the engine's end, and come out in order before newer text.
    void AddPendingWrite() override {}

    /// One line of standard input with its line end; "" at the end of input.
    void ReceiveData(std::string& data) override {
        ShowUnfinished();
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            data += buffer;
            if (!data.empty() && data.back() == '\n') break;
        }
    }

    /// Writes text of sys.stdout (`err` false) or sys.stderr through the
    /// component; the errno of a failed write, or 0.
    int WriteText(std::string_view text, bool err) {
        writingErr_ = err;
        try {
            Write(text);
            Drain();
        } catch (...) {
            writingErr_ = false;
            throw;
        }
        writingErr_ = false;
        if (err) FlushStdout(); // stderr is line-buffered in Python: its text is never held back
        return TakeError();
    }

    /// Shows everything written so far (the unfinished line included) and
    /// flushes stdout; the errno of a failed write, or 0.
    int Flush() {
        ShowUnfinished();
        return TakeError();
    }

    /// Delivers the queued lines, oldest first, after a notice of any the
    /// queue had to drop.
    void Drain() {
        if (const std::size_t dropped = TakeDroppedCount())
            Show("[" + std::to_string(dropped) + (dropped == 1 ? " line" : " lines") + " dropped]",
                 true);
        std::string line;
        while (TakePendingWrite(line))
            Show(line, true);
    }

    /// Errno of a failed write not reported yet (0 when none); reading it clears it.
    int TakeError() noexcept { return std::exchange(error_, 0); }

private:
    void ShowUnfinished() {
        Drain();
        const std::string rest = UnfinishedLine();
        if (rest.starts_with(shown_)) Put(std::string_view(rest).substr(shown_.size()), false);
        shown_ = rest;
        FlushStdout();
    }

    // Writes a delivery, without what a read or flush already showed of it.
    void Show(const std::string& text, bool lineEnd) {
        std::string_view rest = text;
        if (rest.starts_with(shown_)) {
            rest.remove_prefix(shown_.size());
            shown_.clear();
        } else if (!lineEnd && std::string_view(shown_).starts_with(rest)) {
            shown_.erase(0, rest.size()); // a piece shorter than what was shown
            rest = {};
        } else {
            shown_.clear();
        }
        Put(rest, lineEnd);
    }

    void Put(std::string_view text, bool lineEnd) {
        if (broken_ && writingErr_) {
            std::fwrite(text.data(), 1, text.size(), stderr);
            if (lineEnd) std::fputc('\n', stderr);
            return;
        }
        if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stdout);
        if (lineEnd) std::fputc('\n', stdout);
        CheckStdout();
    }

    void FlushStdout() {
        if (broken_ && writingErr_) return;
        std::fflush(stdout);
        CheckStdout();
    }

    // A failed write drops what stdio still holds (it cannot be written) and
    // keeps the first errno for the script.
    void CheckStdout() {
        if (!std::ferror(stdout)) return;
        const int err = errno ? errno : EIO;
        std::clearerr(stdout);
        __fpurge(stdout);
        if (!error_) error_ = err;
        broken_ = true;
    }

    std::string shown_; // the start of the unfinished line already on stdout
    int error_ = 0;
    bool broken_ = false;
    bool writingErr_ = false;
};

// None, or null with the OSError for `err` (its subclass by errno, as
// Python picks it) when a write failed.
PPyObject Raised(TPythonEngine& e, int err) {
    if (!err) return e.ReturnNone();
    errno = err;
    return e.PyErr_SetFromErrno(*e.PyExc_OSError);
}

TConsole* gConsole = nullptr; // the program's one console, while it runs a script

// _pyhost_console.write(data: bytes, err: bool)
PPyObject ConsoleWrite(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        PPyObject data = args && e.PyTuple_Size(args) == 2 ? e.PyTuple_GetItem(args, 0) : nullptr;
        char* bytes = nullptr;
        py::Py_ssize_t size = 0;
        if (!data || !gConsole || e.PyBytes_AsStringAndSize(data, &bytes, &size) != 0) {
            if (!e.PyErr_Occurred()) e.PyErr_BadArgument();
            return nullptr;
        }
        const int err = e.PyObject_IsTrue(e.PyTuple_GetItem(args, 1));
        if (err < 0) return nullptr;
        return Raised(e, gConsole->WriteText(
                             std::string_view(bytes, static_cast<std::size_t>(size)), err != 0));
    });
}

// _pyhost_console.flush()
PPyObject ConsoleFlush(PPyObject, PPyObject) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        return Raised(e, gConsole ? gConsole->Flush() : 0);
    });
}

py::PyMethodDef gConsoleMethods[] = {
    {"write", &ConsoleWrite, py::meth::VarArgs, "write(data: bytes, err: bool) -> None"},
    {"flush", &ConsoleFlush, py::meth::VarArgs, "flush() -> None"},
    {nullptr, nullptr, 0, nullptr},
};

// The console's standard streams: text streams as scripts and libraries
// expect of sys.stdout, sys.stderr and sys.stdin, each with a byte buffer;
// nothing here has a file descriptor, and the component passes no control
// characters, so none claims to be a terminal.
constexpr const char* kConsoleStreams = R"(
import io, sys, pyio, _pyhost_console as host

class ConsoleBuffer(io.BufferedIOBase):
    """Bytes written here reach the console unchanged."""
    def __init__(self, text):
        self._text = text
    @property
    def closed(self):
        return self._text.closed
    def writable(self):
        return self._text.writable()
    def write(self, data):
        self._text._check_open()
        data = memoryview(data).tobytes()
        host.write(data, self._text._err)
        return len(data)
    def flush(self):
        self._text.flush()

class ConsoleOutput(io.TextIOBase):
    encoding = "utf-8"
    errors = "surrogateescape"
    def __init__(self, name, err):
        self.name = name
        self._err = err
        self.buffer = ConsoleBuffer(self)
    def __repr__(self):
        return "<pyhost console %s>" % self.name
    def _check_open(self):
        if self.closed:
            raise ValueError("I/O operation on closed file.")
    def writable(self):
        return True
    def write(self, text):
        self._check_open()
        if not isinstance(text, str):
            raise TypeError("write() argument must be str, not %s" % type(text).__name__)
        host.write(text.encode("utf-8", "surrogateescape"), self._err)
        return len(text)
    def flush(self):
        self._check_open()
        host.flush()

class ConsoleInput(io.TextIOBase):
    encoding = "utf-8"
    errors = "surrogateescape"
    def __init__(self):
        self.name = "<stdin>"
        self._rest = ""
    def __repr__(self):
        return "<pyhost console %s>" % self.name
    def readable(self):
        return True
    def readline(self, size=-1):
        if self.closed:
            raise ValueError("I/O operation on closed file.")
        size = -1 if size is None else size.__index__()
        line, self._rest = (self._rest or pyio.read() or ""), ""
        if 0 <= size < len(line):
            line, self._rest = line[:size], line[size:]
        return line
    def read(self, size=-1):
        size = -1 if size is None else size.__index__()
        parts, count = [], 0
        while size < 0 or count < size:
            line = self.readline(size - count if size >= 0 else -1)
            if not line:
                break
            parts.append(line)
            count += len(line)
        return "".join(parts)

sys.stdout = ConsoleOutput("<stdout>", False)
sys.stderr = ConsoleOutput("<stderr>", True)
sys.stdin = ConsoleInput()
)";

// Puts the console's streams in place of the engine's plain redirection.
bool InstallConsoleStreams(TPythonEngine& e) {
    if (!e.Py_InitModule("_pyhost_console", gConsoleMethods)) return false;
    PPyObject ns = e.PyDict_New();
    if (!ns) return false;
    PPyObject result = nullptr;
    if (e.PyDict_SetItemString(ns, "__builtins__", e.PyEval_GetBuiltins()) == 0) {
        // Named, so a traceback through a stream method says whose it is.
        if (PPyObject code =
                e.Py_CompileString(kConsoleStreams, "<pyhost console>", py::kFileInput)) {
            result = e.PyEval_EvalCode(code, ns, ns);
            e.Py_DECREF(code);
        }
    }
    e.Py_DECREF(ns);
    e.Py_XDECREF(result);
    return result != nullptr;
}

// How Python names an errno's OSError, for the note on a failed final flush.
const char* OSErrorName(int err) noexcept {
    return err == EPIPE ? "BrokenPipeError" : "OSError";
}

} // namespace

int Run(const TOptions& options, const std::string& source) {
    // With --console the interpreter's streams go to an input/output
    // component; it outlives the engine, which may still write while the
    // interpreter shuts down.
    std::unique_ptr<TConsole> console;
    if (options.Console) {
        console = std::make_unique<TConsole>();
        std::signal(SIGPIPE, SIG_IGN); // a closed pipe is an error to report, as in Python
    }
    int status = 1;
    bool interrupted = false;
    {
        TPythonEngine engine(nullptr);
        // The process ends right after the engine: unmapping the interpreter
        // would only pull code from under exit handlers that extension modules
        // may have registered.
        engine.AutoUnload = false;
        if (!options.PythonLib.empty()) engine.DllName = options.PythonLib;
        engine.SetIO(console.get());
        // Scripts get the framework's classes (import Classes, …).
        TPythonVclStd vclStd(nullptr);
        vclStd.SetEngine(&engine);
        engine.LoadDll(); // a library that cannot be loaded ends the process (status 1)
        if (!engine.Initialized()) return 1;
        gConsole = console.get();
        TRunner runner(engine, options);
        if (console && !InstallConsoleStreams(engine)) {
            engine.PyErr_Print();
            gConsole = nullptr;
            return 1;
        }
        {
            TLoopInterrupt loopInterrupt(engine); // Ctrl-C ends a loop the script runs
            status = runner.Run(source);
        }
        interrupted = runner.Interrupted();
        // Output the script left in buffers fails here, while the script's
        // status can still say so.
        if (console) {
            if (const int err = console->Flush()) {
                std::fprintf(stderr,
                             "Exception ignored in: <pyhost console <stdout>>\n%s: [Errno %d] %s\n",
                             OSErrorName(err), err, std::strerror(err));
                if (status == 0) status = 120;
            }
        }
        // Destroying the engine finalises the interpreter: atexit functions run,
        // and buffered output is flushed before the status is returned.
    }
    gConsole = nullptr;
    // What the interpreter wrote while it shut down, delayed lines and text
    // after the last line end are not lost at exit.
    if (console && console->Flush() && status == 0) status = 120;
    if (interrupted) {
        // Like python3: a script ended by Ctrl-C ends the process by SIGINT,
        // so a calling shell sees the interrupt (status 130) and stops too.
        std::fflush(nullptr);
        std::signal(SIGINT, SIG_DFL);
        sigset_t set;
        sigemptyset(&set);
        sigaddset(&set, SIGINT);
        pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
        std::raise(SIGINT);
    }
    return status;
}

} // namespace pyhost::app
