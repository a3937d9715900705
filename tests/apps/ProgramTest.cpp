// The pyhost program as a user runs it: a child process with its own standard
// streams, checked by exit status and output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Starts the built program with posix_spawn and compares its exit status and captured output with
// what is expected. A test puts its scripts into the fixture's temporary folder with Write, then
// hands arguments and input text to Run. Run points the child's standard streams at files in that
// folder, or at the special targets chosen in Streams, waits for the child to end and only then
// reads the files into a Result. The child gets this process's environment through the variable
// declared here.
extern char** environ;

namespace {

struct Result {
    // Stays -1 when the child could not be started, which no ended child can yield, so the status
    // checks fail in that case.
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, just as an
// empty file does, which is what happens to stdout.txt when standard output was sent elsewhere.
std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

/// Where the child's standard streams lead, besides the usual files.
struct Streams {
    bool stdinClosed = false;       // no descriptor 0 at all
    // Has no effect together with stdoutBrokenPipe, which Run looks at first.
    const char* stdoutTo = nullptr; // a device such as /dev/full instead of the file
    bool stdoutBrokenPipe = false;  // a pipe whose reading end is already closed
};

// Files for one test in a fresh temporary folder, removed at the end.
class PyhostProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/pyhost-test-XXXXXX";
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its folder.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        // The stream is a temporary and is closed at the end of this statement, so the text is on
        // disk before the path is handed to a child.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // Runs the program once and blocks until it has ended. The file names are the same for each
    // call, so a second Run in a test overwrites the first one's files; the earlier Result keeps
    // its own copies of the text.
    Result Run(const std::vector<std::string>& args, const std::string& input = "",
               Streams streams = {}) {
        // Input comes from a file, so the child sees end of file right after the text, and with
        // the default empty input at once. It also means that standard input is not a terminal.
        const std::string in = Write("stdin.txt", input), out = dir_ + "/stdout.txt",
                          err = dir_ + "/stderr.txt";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        if (streams.stdinClosed)
            posix_spawn_file_actions_addclose(&fa, 0);
        else
            posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
        int pipeFds[2] = {-1, -1};
        if (streams.stdoutBrokenPipe) {
            // O_CLOEXEC keeps the pipe's original descriptors out of the child. The copy that dup2
            // makes as descriptor 1 does not carry the flag and survives the exec.
            EXPECT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
            posix_spawn_file_actions_adddup2(&fa, pipeFds[1], 1);
            // Has to happen before the child starts: with no reader left, its writes fail with a
            // broken pipe. With the end still open they would fill the pipe and then block.
            close(pipeFds[0]);
        } else if (streams.stdoutTo) {
            posix_spawn_file_actions_addopen(&fa, 1, streams.stdoutTo, O_WRONLY, 0);
        } else {
            posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0600);
        }
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> full{PYHOST_PROGRAM};
        full.insert(full.end(), args.begin(), args.end());
        // posix_spawn takes mutable, null-terminated pointers. They point into the strings of
        // `full`, so that vector must not grow or change from here on.
        std::vector<char*> argv;
        for (auto& a : full)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        Result r;
        // posix_spawn returns an error number instead of setting errno, so 0 means that the child
        // was started.
        if (posix_spawn(&pid, PYHOST_PROGRAM, &fa, nullptr, argv.data(), environ) == 0) {
            // A program that never ends (output to nowhere that is not
            // noticed) is killed after a while and fails on its status.
            int ws = 0;
            // WNOHANG makes waitpid return 0 while the child still runs. With a pause of 10 ms per
            // round, 3000 rounds allow about 30 seconds.
            for (int waited = 0; waitpid(pid, &ws, WNOHANG) == 0; ++waited) {
                if (waited == 3000) {
                    kill(pid, SIGKILL);
                    // Collects the killed child without WNOHANG, so no zombie is left and ws holds
                    // its real end: SIGKILL is 9, which becomes status 137.
                    waitpid(pid, &ws, 0);
                    break;
                }
                usleep(10000);
            }
            r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        }
        posix_spawn_file_actions_destroy(&fa);
        // Stays open in the parent until the child has ended. The value is still -1 when no pipe
        // was asked for.
        if (pipeFds[1] >= 0) close(pipeFds[1]);
        r.out = ReadFile(out);
        r.err = ReadFile(err);
        return r;
    }

    std::string dir_;
};

} // namespace

TEST_F(PyhostProgram, RunsAScriptWithItsArgumentsInMain) {
    const std::string script = Write("args.py", R"(import sys, os
print(__name__, sys.argv[1:])
print(os.path.basename(sys.argv[0]), os.path.basename(__file__))
print(sys.path[0] == os.path.dirname(os.path.realpath(__file__)))
)");
    // The arguments go to the child without a shell, so "two words" arrives as one argument. The
    // -x after the script belongs to the script and must not be refused as an unknown option.
    Result r = Run({script, "one", "two words", "-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "__main__ ['one', 'two words', '-x']\nargs.py args.py\nTrue\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(PyhostProgram, ScriptImportsModulesBesideIt) {
    Write("helper_mod.py", "VALUE = 'from beside'\n");
    // The child keeps the test's working directory, so helper_mod is found through the script's
    // folder at the front of sys.path.
    Result r = Run({Write("main.py", "import helper_mod\nprint(helper_mod.VALUE)\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "from beside\n");
}

TEST_F(PyhostProgram, RunsTheHelloExample) {
    const char* src = std::getenv("PYHOST_SOURCE_DIR");
    // Needs the variable set by whoever starts the tests; building a std::string from a null
    // pointer would be undefined.
    ASSERT_NE(src, nullptr);
    Result r = Run({std::string(src) + "/examples/hello.py", "pyhost"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("Hello, pyhost!"), std::string::npos) << r.out;
}

TEST_F(PyhostProgram, ScriptsUseTheFrameworkClasses) {
    Result r = Run({"-c", "import Classes; s = Classes.TStringList(); s.Add('a'); print(s.Count)"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1\n");
}

TEST_F(PyhostProgram, CommandStringGetsDashCAsArgvZero) {
    Result r = Run({"-c", "import sys; print(sys.argv)", "a"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "['-c', 'a']\n");
}

TEST_F(PyhostProgram, ProgramFromStandardInput) {
    Result r = Run({"-", "z"}, "import sys\nprint(sys.argv)\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "['-', 'z']\n");
}

TEST_F(PyhostProgram, UncaughtExceptionPrintsTracebackAndExitsOne) {
    const std::string script = Write("boom.py", "print('before')\ndef f():\n    1/0\nf()\n");
    Result r = Run({script});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "before\n"); // output before the failure is not lost
    EXPECT_NE(r.err.find("Traceback (most recent call last):"), std::string::npos) << r.err;
    // The division is on the third line of boom.py, inside f, so this checks both the file name
    // and the line numbers of the traceback.
    EXPECT_NE(r.err.find("boom.py\", line 3, in f"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("ZeroDivisionError: division by zero"), std::string::npos) << r.err;
}

TEST_F(PyhostProgram, SyntaxErrorInScriptExitsOne) {
    Result r = Run({Write("bad.py", "x = (\n")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("SyntaxError"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("bad.py"), std::string::npos) << r.err;
}

TEST_F(PyhostProgram, SystemExitCodeAsPythonGivesIt) {
    // None and a bare SystemExit mean success, an integer is cut to its low eight bits (256 + 7 =
    // 263 gives 7), True counts as 1, and any other object is printed and gives 1.
    const std::pair<std::string, int> cases[] = {
        {"raise SystemExit", 0},
        {"import sys; sys.exit(0)", 0},
        {"import sys; sys.exit(None)", 0},
        {"import sys; sys.exit(3)", 3},
        {"import sys; sys.exit(256 + 7)", 7},
        {"import sys; sys.exit(True)", 1},
        {"import sys; sys.exit('bye now')", 1},
        {"import sys; print('out'); sys.exit(5)", 5},
        {"exit(4)", 4}, // the site module's exit
    };
    for (const auto& [code, status] : cases) {
        Result r = Run({"-c", code});
        EXPECT_EQ(r.status, status) << code << "\n" << r.err;
        EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << code << "\n" << r.err;
    }
    // The table looks only at the status and the missing traceback; this run shows that the
    // message goes to standard error while ordinary output stays on standard output.
    Result r = Run({"-c", "import sys; print('out'); sys.exit('bye now')"});
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "bye now\n");
}

TEST_F(PyhostProgram, BadArgumentsPrintUsageAndExitTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"-q"}, {"-c"}, {"--python"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("usage: pyhost"), std::string::npos) << r.err;
        // Usage after a mistake belongs on standard error, so that a pipe reading the output gets
        // nothing.
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PyhostProgram, MissingScriptExitsTwo) {
    Result r = Run({dir_ + "/nowhere.py"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pyhost: can't open file '" + dir_ +
                         "/nowhere.py': [Errno 2] No such file or directory\n");
    // A folder given as the script is refused with the same status. Only the start of the message
    // is compared, not the reason the system gives.
    r = Run({dir_});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("pyhost: can't open file '" + dir_ + "'"), std::string::npos) << r.err;
}

TEST_F(PyhostProgram, InteractivePromptAnswersFromStandardInput) {
    Result r = Run({}, "1+1\nx = 6*7\nprint(x)\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // Input from a file is not echoed, so the answer 2 follows the prompt directly. The assignment
    // prints nothing but another prompt, which is why 42 is looked for without one.
    EXPECT_NE(r.out.find(">>> 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("42\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("pyhost"), std::string::npos) << r.err; // the banner
}

TEST_F(PyhostProgram, InteractivePromptSurvivesErrorsAndHonoursExit) {
    // The division error must leave the session running, whereas sys.exit(9) ends it with input
    // still unread. As input is not echoed, "not reached" could only appear if its line were run.
    Result r = Run({}, "1/0\nprint('still here')\nimport sys; sys.exit(9)\nprint('not reached')\n");
    EXPECT_EQ(r.status, 9);
    EXPECT_NE(r.err.find("ZeroDivisionError"), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("still here"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("not reached"), std::string::npos) << r.out;
}

TEST_F(PyhostProgram, VersionNamesPyhostAndPython) {
    Result r = Run({"--version"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(r.out.starts_with("pyhost ")) << r.out;
    EXPECT_NE(r.out.find("Python 3."), std::string::npos) << r.out;
}

TEST_F(PyhostProgram, UnloadableInterpreterLibraryFailsCleanly) {
    Result r = Run({"--python", dir_ + "/libnopython.so", "-c", "pass"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("libnopython.so"), std::string::npos) << r.err;
    // The loader's own reason, once.
    const std::string reason = "cannot open shared object file: No such file or directory";
    ASSERT_NE(r.err.find(reason), std::string::npos) << r.err;
    // The first and the last place of the text are the same only if it occurs exactly once.
    EXPECT_EQ(r.err.find(reason), r.err.rfind(reason)) << r.err;
    // The maths library does load but has no Python functions, so this reaches the later failure,
    // the symbol lookup.
    r = Run({"--python", "libm.so.6", "-c", "pass"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("undefined symbol"), std::string::npos) << r.err;
}

TEST_F(PyhostProgram, CtrlCEndsTheProgramBySigintAsPython3Does) {
    // The script signals itself, so the moment is fixed: after the print and before the sleep, in
    // which a lost interrupt would leave it waiting.
    const std::string interrupt = "import os, signal, time\n"
                                  "print('before')\n"
                                  "os.kill(os.getpid(), signal.SIGINT)\n"
                                  "time.sleep(30)\n";
    for (const char* console : {"", "--console"}) {
        SCOPED_TRACE(console);
        std::vector<std::string> args{"-c", interrupt};
        // Goes in front of -c, since words after the command text are handed to the script.
        if (*console) args.insert(args.begin(), console);
        Result r = Run(args);
        EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
        // The traceback is on standard error in the plain run but on standard output with
        // --console, so both are searched.
        EXPECT_NE((r.out + r.err).find("KeyboardInterrupt"), std::string::npos) << r.out << r.err;
        EXPECT_TRUE(r.out.starts_with("before\n")) << r.out; // buffered output is not lost
    }
}

TEST_F(PyhostProgram, AScriptRunsAFormLoopAndEndsItItselfOrByCtrlC) {
    // Common start of the scripts below: the imports and one form, f, made through the
    // application.
    const std::string form = "import os, signal, sys, threading, Controls as C, Forms as F\n"
                             "f = F.Application.CreateForm(F.TForm)\n";
    // A close posted before the loop starts is what ends it.
    Result r = Run({"-c", form + "f.PostMessage(C.WM_CLOSE)\nF.Application.Run()\n"
                                 "print('ran', F.Application.Terminated)\nf.Free()\n"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "ran True\n");
    // sys.exit() in a handler the loop runs ends the program with its code.
    r = Run({"-c", form + "class H:\n"
                          "    def down(self, *args): sys.exit(3)\n"
                          "h = H(); f.OnMouseDown = h.down\n"
                          "f.PostMessage(C.WM_LBUTTONDOWN, 0, C.PackPoint(1, 1))\n"
                          "F.Application.Run()\nprint('not here')\n"});
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.out, "");
    // Ctrl-C while the loop waits (the thread runs: the loop lets the GIL go)
    // ends the loop, and the program by SIGINT, as anywhere else.
    const std::string ctrlC =
        "threading.Timer(0.2, os.kill, (os.getpid(), signal.SIGINT)).start()\n";
    // Covers the application's loop and the nested one of a modal form, as both have to give way
    // to the interrupt.
    for (const char* loop : {"F.Application.Run()\n", "F.TForm(None).ShowModal()\n"}) {
        SCOPED_TRACE(loop);
        r = Run({"-c", form + ctrlC + loop + "print('not here')\n"});
        EXPECT_EQ(r.status, 128 + SIGINT) << r.err;
        EXPECT_NE(r.err.find("KeyboardInterrupt"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PyhostProgram, PromptWithStandardInputClosedEndsQuietly) {
    // Without descriptor 0 the prompt has to behave as at end of input: status 0 and no traceback.
    Result r = Run({}, "", {.stdinClosed = true});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
    r = Run({"--console"}, "", {.stdinClosed = true});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err.find("Traceback"), std::string::npos) << r.err;
}

TEST_F(PyhostProgram, ConsoleSendsEveryStreamThroughTheComponent) {
    const std::string script = Write("console.py", R"(import sys
print(type(sys.stdout).__name__, sys.stdout is sys.stderr)
name = input('name? ')
print('hello', name)
print('tail without line end', end='')
1/0
)");
    Result r = Run({"--console", script}, "world\n");
    EXPECT_EQ(r.status, 1);
    // With --console, even the traceback and the text written to sys.stderr go to standard output,
    // although the two stream objects are distinct.
    EXPECT_EQ(r.err, "");
    // Takes all text before the traceback. The typed "world" is not echoed, so the greeting
    // follows the prompt on the same line.
    EXPECT_EQ(r.out.substr(0, r.out.find("Traceback")),
              "ConsoleOutput False\nname? hello world\ntail without line end");
    EXPECT_NE(r.out.find("\nZeroDivisionError: division by zero\n"), std::string::npos) << r.out;
}

TEST_F(PyhostProgram, ConsoleShowsAPromptBeforeReadingAndOnlyOnce) {
    // os.write goes straight to the file: it lands after whatever pyhost
    // had put out when input() returned.
    const std::string script = Write("prompt.py", "import os\n"
                                                  "a = input('first? ')\n"
                                                  "os.write(1, b'[read]')\n"
                                                  "b = input(a + ' then? ')\n"
                                                  "print('got', b)\n"
                                                  "input('last? ')\n");
    Result r = Run({"--console", script}, "one\ntwo\nthree\n");
    EXPECT_EQ(r.status, 0) << r.err;
    // The mark [read] stands after "first? ", so the prompt was written out before input()
    // returned, and it appears once, so it was not sent again with later output. The answer "one"
    // then forms the start of the second prompt.
    EXPECT_EQ(r.out, "first? [read]one then? got two\nlast? ");
}

TEST_F(PyhostProgram, ConsolePromptReadsStandardInput) {
    Result r = Run({"--console"}, "print(6 * 7)\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("42\n"), std::string::npos) << r.out;
}

TEST_F(PyhostProgram, OutputThatCannotBeWrittenFailsAsInPython) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        Streams streams;
        // The console rows separate two moments. A flushed print fails inside the script and gives
        // 1; an unflushed one fails in the final write-out and gives 120, Python's own status for
        // a failed flush at exit.
        int status;
        const char* error;
    };
    // Prints without end, so the buffer must overflow and meet the closed pipe. If the failure
    // went unnoticed, Run would kill the child and the status would be 137.
    const std::string forever = "while 1: print(1)";
    const Case cases[] = {
        {"closed pipe",
         {"-c", forever},
         {.stdoutBrokenPipe = true},
         1,
         "BrokenPipeError: [Errno 32] Broken pipe"},
        {"console, closed pipe",
         {"--console", "-c", forever},
         {.stdoutBrokenPipe = true},
         1,
         "BrokenPipeError: [Errno 32] Broken pipe"},
        {"full device",
         {"-c", "print(1)"},
         {.stdoutTo = "/dev/full"},
         1,
         "No space left on device"},
        // The failure shows when the buffer is written out at the end.
        {"console, full device",
         {"--console", "-c", "print(1)"},
         {.stdoutTo = "/dev/full"},
         120,
         "OSError: [Errno 28] No space left on device"},
        {"console, full device, flushed",
         {"--console", "-c", "print(1, flush=True)"},
         {.stdoutTo = "/dev/full"},
         1,
         "OSError: [Errno 28] No space left on device"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Result r = Run(c.args, "", c.streams);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    }
}

TEST_F(PyhostProgram, ConsoleFlushesWherePythonWould) {
    // os.write goes straight to the file, so the marks show where pyhost had
    // put the script's text out at that moment.
    const std::string script = Write("flush.py", R"(import os, sys
print('flushed', flush=True)
os.write(1, b'[1]')
print('to stderr', file=sys.stderr)
os.write(1, b'[2]')
print('prompt: ', end='', flush=True)
os.write(1, b'[3]')
print('answer')
print('held in the buffer')
os.write(1, b'[4]')
)");
    Result r = Run({"--console", script});
    EXPECT_EQ(r.status, 0) << r.err;
    // Marks 1 to 3 come after the text printed before them, as flush=True and printing to stderr
    // both write the buffer out. Mark 4 comes before "answer" and "held in the buffer", which wait
    // until the end.
    EXPECT_EQ(r.out, "flushed\n[1]to stderr\n[2]prompt: [3][4]answer\nheld in the buffer\n");
}

TEST_F(PyhostProgram, ConsoleShowsWhatTheScriptWrote) {
    // One line of 101002 bytes with a two-byte character inside; it has to come out whole, with no
    // break added.
    const std::string longLine = std::string(100000, 'x') + "\xc3\xa9" + std::string(1000, 'y');
    const std::string script =
        Write("long.py", "import sys\n"
                         "print('" +
                             longLine +
                             "')\n"
                             "sys.stdout.write('a\\x07b\\r\\n')\n" // control characters still go
                             "sys.stdout.write('z' * 300)\n");
    Result r = Run({"--console", script});
    EXPECT_EQ(r.status, 0) << r.err;
    // The bell and the carriage return are dropped, so a\x07b\r\n arrives as "ab" and a line end.
    // The last write had no line end and gets none.
    EXPECT_EQ(r.out, longLine + "\nab\n" + std::string(300, 'z'));
}

TEST_F(PyhostProgram, ConsoleDeliversDelayedWritesInOrder) {
    // Mixes print and pyio.write while writes are delayed, to show that both keep one order. Of
    // the four lines a to d, the older two give way to the notice. "now" must not overtake what is
    // waiting, and "last", still delayed when the script ends, must come before the atexit output.
    const std::string script = Write("delay.py", R"(import atexit, pyio, sys
atexit.register(print, 'at exit')
pyio.SetDelayWrites(1)
print('one')
pyio.write('two\n')
print('three')
pyio.SetMaxLines(2)
sys.stdout.write('a\nb\nc\nd\n')
pyio.SetDelayWrites(0)
print('now')
pyio.SetDelayWrites(1)
print('last')
)");
    Result r = Run({"--console", script});
    EXPECT_EQ(r.status, 0) << r.err;
    // One write of four lines overflows a queue of two: the loss is shown.
    EXPECT_EQ(r.out, "one\ntwo\nthree\n[2 lines dropped]\nc\nd\nnow\nlast\nat exit\n");
}

TEST_F(PyhostProgram, ConsoleStreamsOfferWhatScriptsProbe) {
    // out.flush() comes before the write to out.buffer so that text and raw bytes keep their
    // order. The bytes ff fe are not valid UTF-8 and have to pass unchanged.
    const std::string script = Write("probe.py", R"(import io, sys
out = sys.stdout
print(out.isatty(), out.encoding, out.errors, out.writable(), out.readable(), sys.stdin.readable())
print(sys.stderr.name, sys.stdin.isatty())
for stream in (out, out.buffer, sys.stdin):
    try:
        stream.fileno()
    except io.UnsupportedOperation:
        print('no descriptor')
out.flush()
out.buffer.write(b'\xff\xfe bytes as bytes\n')
out.buffer.flush()
try:
    out.write(b'bytes')
except TypeError as e:
    print('TypeError', e)
print(repr(sys.stdin.readline(3)), repr(sys.stdin.readline()))
print([line for line in sys.stdin][:2])
print(repr(sys.stdin.read()))
)");
    // The reads share one position: readline(3) takes "abc", the next readline the rest "def" with
    // its line end, the loop the two other lines, and read() finds nothing left.
    Result r = Run({"--console", script}, "abcdef\nsecond\nthird\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "False utf-8 surrogateescape True False True\n"
                     "<stderr> False\n"
                     "no descriptor\nno descriptor\nno descriptor\n"
                     "\xff\xfe bytes as bytes\n"
                     "TypeError write() argument must be str, not bytes\n"
                     "'abc' 'def\\n'\n"
                     "['second\\n', 'third\\n']\n"
                     "''\n");
}
