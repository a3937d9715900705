#include "apps/pyhost/Runner.h"

#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "engine/Version.h"
#include "wrappers/PythonVclStd.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
        PPyObject path = e_.PySys_GetObject("path"); // borrowed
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
        for (PPyObject a : args) e_.Py_XDECREF(a);
        return code;
    }

    int Interact() {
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
            e_.PyErr_Print();
            return 1;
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
        } else if (e_.PyType_GetFlags(code->ob_type) & py::tpflags::LongSubclass) { // an int (or bool)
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
        PPyObject write = err && err != e_.Py_None() ? e_.PyObject_GetAttrString(err, "write") : nullptr;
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
};

/// The program's standard streams behind the input/output component.
///
/// A prompt (input's, the interactive console's) is text without a line
/// end, which the component keeps until the next line; a terminal user must
/// see it before typing, so a read first shows what is waiting, and that
/// part is left out when it comes back in front of the next line. The
/// script's threads hold the GIL in both handlers, which serialises them.
struct TConsoleStreams : vcl::TObject {
    TPythonInputOutput* io = nullptr;
    std::string shown; // the start of the unfinished line already on stdout

    void OnSendData(vcl::TObject*, const std::string& line) {
        const std::size_t skip = line.starts_with(shown) ? shown.size() : 0;
        shown.clear();
        std::fwrite(line.data() + skip, 1, line.size() - skip, stdout);
        std::fputc('\n', stdout);
    }
    // One line of standard input with its line end; "" at the end of input.
    void OnReceiveData(vcl::TObject*, std::string& data) {
        std::fputs(NotShown().c_str(), stdout);
        shown = io->UnfinishedLine();
        std::fflush(stdout);
        char buffer[4096];
        while (std::fgets(buffer, sizeof buffer, stdin)) {
            data += buffer;
            if (!data.empty() && data.back() == '\n') break;
        }
    }
    /// The unfinished line without what a read already showed.
    std::string NotShown() const {
        std::string rest = io->UnfinishedLine();
        return rest.starts_with(shown) ? rest.substr(shown.size()) : rest;
    }
};

} // namespace

int Run(const TOptions& options, const std::string& source) {
    // With --console the interpreter's streams go to an input/output
    // component; it outlives the engine, which may still write while the
    // interpreter shuts down.
    TConsoleStreams console;
    std::unique_ptr<TPythonInputOutput> io;
    if (options.Console) {
        io = std::make_unique<TPythonInputOutput>(nullptr);
        console.io = io.get();
        io->SetOnSendData(TSendDataEvent(&console, &TConsoleStreams::OnSendData));
        io->SetOnReceiveData(TReceiveDataEvent(&console, &TConsoleStreams::OnReceiveData));
    }
    int status = 1;
    {
        TPythonEngine engine(nullptr);
        // The process ends right after the engine: unmapping the interpreter
        // would only pull code from under exit handlers that extension modules
        // may have registered.
        engine.AutoUnload = false;
        if (!options.PythonLib.empty()) engine.DllName = options.PythonLib;
        engine.IO = io.get();
        // Scripts get the framework's classes (import Classes, …).
        TPythonVclStd vclStd(nullptr);
        vclStd.SetEngine(&engine);
        engine.LoadDll(); // a library that cannot be loaded ends the process (status 1)
        if (!engine.Initialized()) return 1;
        status = TRunner(engine, options).Run(source);
        // Destroying the engine finalises the interpreter: atexit functions run,
        // and buffered output is flushed before the status is returned.
    }
    // Text after the last line end is not lost at exit.
    if (io) std::fputs(console.NotShown().c_str(), stdout);
    return status;
}

} // namespace pyhost::app
