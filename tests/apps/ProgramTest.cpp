// The pyhost program as a user runs it: a child process with its own standard
// streams, checked by exit status and output.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

struct Result {
    int status = -1; // exit status, or 128 + signal
    std::string out;
    std::string err;
};

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

// Files for one test in a fresh temporary folder, removed at the end.
class PyhostProgram : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/pyhost-test-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    std::string Write(const std::string& name, const std::string& text) {
        std::string path = dir_ + "/" + name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    Result Run(const std::vector<std::string>& args, const std::string& input = "") {
        const std::string in = Write("stdin.txt", input), out = dir_ + "/stdout.txt",
                          err = dir_ + "/stderr.txt";
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, in.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&fa, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<std::string> full{PYHOST_PROGRAM};
        full.insert(full.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : full) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = 0;
        Result r;
        if (posix_spawn(&pid, PYHOST_PROGRAM, &fa, nullptr, argv.data(), environ) == 0) {
            int ws = 0;
            waitpid(pid, &ws, 0);
            r.status = WIFEXITED(ws) ? WEXITSTATUS(ws) : 128 + WTERMSIG(ws);
        }
        posix_spawn_file_actions_destroy(&fa);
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
    Result r = Run({script, "one", "two words", "-x"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "__main__ ['one', 'two words', '-x']\nargs.py args.py\nTrue\n");
    EXPECT_EQ(r.err, "");
}

TEST_F(PyhostProgram, ScriptImportsModulesBesideIt) {
    Write("helper_mod.py", "VALUE = 'from beside'\n");
    Result r = Run({Write("main.py", "import helper_mod\nprint(helper_mod.VALUE)\n")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "from beside\n");
}

TEST_F(PyhostProgram, RunsTheHelloExample) {
    const char* src = std::getenv("PYHOST_SOURCE_DIR");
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
    Result r = Run({"-c", "import sys; print('out'); sys.exit('bye now')"});
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "bye now\n");
}

TEST_F(PyhostProgram, BadArgumentsPrintUsageAndExitTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{{"-q"}, {"-c"}, {"--python"}}) {
        Result r = Run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_NE(r.err.find("usage: pyhost"), std::string::npos) << r.err;
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(PyhostProgram, MissingScriptExitsTwo) {
    Result r = Run({dir_ + "/nowhere.py"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "pyhost: can't open file '" + dir_ +
                         "/nowhere.py': [Errno 2] No such file or directory\n");
    r = Run({dir_});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("pyhost: can't open file '" + dir_ + "'"), std::string::npos) << r.err;
}

TEST_F(PyhostProgram, InteractivePromptAnswersFromStandardInput) {
    Result r = Run({}, "1+1\nx = 6*7\nprint(x)\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find(">>> 2\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("42\n"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("pyhost"), std::string::npos) << r.err; // the banner
}

TEST_F(PyhostProgram, InteractivePromptSurvivesErrorsAndHonoursExit) {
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
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out.substr(0, r.out.find("Traceback")), "DebugOutput True\nname? hello world\ntail without line end");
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
    EXPECT_EQ(r.out, "first? [read]one then? got two\nlast? ");
}

TEST_F(PyhostProgram, ConsolePromptReadsStandardInput) {
    Result r = Run({"--console"}, "print(6 * 7)\n");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("42\n"), std::string::npos) << r.out;
}
