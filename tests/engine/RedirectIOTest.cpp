// The interpreter's standard streams redirected to the input/output
// component through the pyio module.

#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "extension/PythonHostVar.h"

#include "ScriptFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

using namespace pyhost;

namespace {

struct Host : vcl::TObject {
    std::vector<std::string> lines;
    std::string reply;
    bool failSend = false, failReceive = false;
    void OnSend(vcl::TObject*, const std::string& data) {
        if (failSend) throw std::runtime_error("display is gone");
        lines.push_back(data);
    }
    void OnReceive(vcl::TObject*, std::string& data) {
        if (failReceive) throw vcl::Exception("no keyboard");
        data = reply;
    }
};

/// A running engine whose streams go to `io` (both owned by one form, so
/// the engine hears when the component goes away).
class Redirected : public ::testing::Test {
protected:
    vcl::TComponent form{nullptr};
    TPythonInputOutput* io = new TPythonInputOutput(&form);
    TPythonEngine* engine = nullptr;
    Host host;

    void Start(bool redirect = true) {
        io->SetOnSendData(TSendDataEvent(&host, &Host::OnSend));
        engine = new TPythonEngine(&form);
        engine->SetIO(io);
        engine->RedirectIO = redirect;
        pyhost::testing::KeepLoaded(*engine);
        engine->LoadDll();
        ASSERT_TRUE(engine->Initialized());
    }
    void SetUp() override { Start(); }
    void TearDown() override {
        delete engine; // before the form frees the rest
    }

    /// Runs statements in __main__; false when they raised (traceback printed).
    bool Run(const std::string& source) { return engine->PyRun_SimpleString(source.c_str()) == 0; }
    /// str() of an expression evaluated in __main__.
    std::string Eval(const std::string& expr) {
        PPyObject globals = engine->PyModule_GetDict(engine->PyImport_AddModule("__main__"));
        PPyObject value = engine->PyRun_String(expr.c_str(), py::kEvalInput, globals, globals);
        if (!value) {
            engine->PyErr_Print();
            return "<error>";
        }
        PPyObject text = engine->PyObject_Str(value);
        std::string result = engine->PyUnicode_AsUTF8(text);
        engine->Py_DECREF(text);
        engine->Py_DECREF(value);
        return result;
    }
};

using Lines = std::vector<std::string>;

TEST_F(Redirected, PrintOfAWordSendsOneLine) {
    EXPECT_EQ(host.lines, Lines{}) << "start-up writes nothing";
    ASSERT_TRUE(Run("print('word')"));
    EXPECT_EQ(host.lines, Lines{"word"});
    ASSERT_TRUE(Run("print('a', end='')\nprint('b\\r\\nc')\nprint('\\u00e9t\\u00e9')"));
    EXPECT_EQ(host.lines, (Lines{"word", "ab", "c", "\xc3\xa9t\xc3\xa9"}));
}

TEST_F(Redirected, TracebacksReachTheComponent) {
    EXPECT_FALSE(Run("def f():\n  return 1/0\nf()"));
    ASSERT_GE(host.lines.size(), 3u);
    EXPECT_EQ(host.lines.front(), "Traceback (most recent call last):");
    EXPECT_EQ(host.lines.back(), "ZeroDivisionError: division by zero");
}

TEST_F(Redirected, PyioFunctionsHaveTheirDocumentation) {
    ASSERT_TRUE(Run("import pyio"));
    EXPECT_EQ(Eval("pyio.write.__doc__"), "write(String) -> None");
    EXPECT_EQ(Eval("pyio.read.__doc__"), "read() -> String");
    EXPECT_EQ(Eval("pyio.SetDelayWrites.__doc__"), "SetDelayWrites(Boolean) -> None");
    EXPECT_EQ(Eval("pyio.SetMaxLines.__doc__"), "SetMaxLines(Integer) -> None");
    // The module is the engine's client, made before the client loop: the
    // object scripts import is the one ModuleByName hands out.
    PPyObject module = engine->ModuleByName("pyio");
    ASSERT_NE(module, nullptr);
    EXPECT_EQ(module, engine->PyImport_AddModule("pyio"));
}

TEST_F(Redirected, WriteTakesStringsIgnoresOthersAndNeedsAnArgument) {
    ASSERT_TRUE(Run("import pyio\n"
                    "pyio.write(b'raw\\xff\\n')\n"
                    "pyio.write(42)\n"
                    "class S(str): pass\n"
                    "pyio.write(S('sub\\n'), 'ignored')\n"
                    "pyio.write(b'\\xe9'.decode('utf-8', 'surrogateescape') + '\\n')\n"
                    "try:\n  pyio.write()\nexcept TypeError:\n  err = 'TypeError'\n"));
    EXPECT_EQ(host.lines, (Lines{"raw\xff", "sub", "\xe9"}));
    EXPECT_EQ(Eval("err"), "TypeError");
}

TEST_F(Redirected, ScriptSetsMaxLinesAndDelayWrites) {
    ASSERT_TRUE(Run("import pyio\npyio.SetMaxLines(5)\npyio.SetDelayWrites(1)"));
    EXPECT_EQ(io->MaxLines(), 5);
    EXPECT_TRUE(io->DelayWrites());
    ASSERT_TRUE(Run("print('queued')\npyio.SetDelayWrites(0)"));
    EXPECT_FALSE(io->DelayWrites());
    EXPECT_EQ(io->PendingCount(), 1u);
    EXPECT_FALSE(Run("pyio.SetMaxLines('many')"));
    EXPECT_EQ(io->MaxLines(), 5);
    EXPECT_EQ(host.lines.back(), "TypeError: 'str' object cannot be interpreted as an integer");
}

TEST_F(Redirected, ReadsComeFromTheHandlerOrAreEmpty) {
    ASSERT_TRUE(Run("import pyio, sys\nfirst = pyio.read()"));
    EXPECT_EQ(Eval("repr(first)"), "''");
    io->SetOnReceiveData(TReceiveDataEvent(&host, &Host::OnReceive));
    host.reply = std::string("typed\0cut", 9);
    ASSERT_TRUE(Run("answer = input('Name? ')\nline = sys.stdin.readline()"));
    EXPECT_EQ(Eval("answer"), "typed");
    EXPECT_EQ(Eval("line"), "typed");
    ASSERT_TRUE(Run("print()"));
    EXPECT_EQ(host.lines, Lines{"Name? "}) << "the prompt comes out in front of the next line";
}

TEST_F(Redirected, HostExceptionsBecomePythonErrors) {
    io->SetOnReceiveData(TReceiveDataEvent(&host, &Host::OnReceive));
    host.failSend = true;
    host.failReceive = true;
    ASSERT_TRUE(Run("import pyio\n"
                    "try:\n  pyio.write('kept\\n')\nexcept RuntimeError as e:\n  sent = str(e)\n"
                    "try:\n  pyio.read()\nexcept RuntimeError as e:\n  read = str(e)\n"));
    EXPECT_EQ(Eval("sent"), "display is gone");
    EXPECT_EQ(Eval("read"), "no keyboard");
    host.failSend = false;
    ASSERT_TRUE(Run("print('again')"));
    EXPECT_EQ(host.lines, Lines{"keptagain"}) << "the failed line stays in the buffer";
}

TEST_F(Redirected, SwitchingRedirectionOffOrRemovingTheComponentSilencesPyio) {
    ASSERT_TRUE(Run("import pyio"));
    engine->RedirectIO = false;
    EXPECT_EQ(Eval("pyio.read()"), "None");
    ASSERT_TRUE(Run("pyio.write('dropped\\n')"));
    EXPECT_EQ(host.lines, Lines{});
    engine->RedirectIO = true;
    delete io;
    io = nullptr;
    EXPECT_EQ(engine->IO(), nullptr);
    ASSERT_TRUE(Run("print('nowhere')"));
    EXPECT_EQ(Eval("repr(pyio.read())"), "''");
}

// The redirection lives in a namespace of its own: __main__ holds nothing
// of it, and a script rebinding the names it used there loses no output.
TEST_F(Redirected, MainHoldsOnlyWhatScriptsPutThere) {
    EXPECT_EQ(Eval("sorted(k for k in vars(__import__('__main__')) if not k.startswith('__'))"),
              "[]");
    ASSERT_TRUE(Run("pyio = sys = DebugOutput = None\nprint('still here')"));
    EXPECT_FALSE(Run("1/0"));
    ASSERT_GE(host.lines.size(), 2u);
    EXPECT_EQ(host.lines.front(), "still here");
    EXPECT_EQ(host.lines.back(), "ZeroDivisionError: division by zero");
}

TEST_F(Redirected, SecondInitializeChangesNothing) {
    const int clients = engine->GetClientCount();
    engine->Initialize();
    EXPECT_EQ(engine->GetClientCount(), clients);
    ASSERT_TRUE(Run("print('once')"));
    EXPECT_EQ(host.lines, Lines{"once"});
}

// Objects a script keeps in __main__ are torn down when the engine stops,
// their __del__ run, with redirection as without it, and when sys.stdout is
// an object of the script's own (which the engine's flush cache refers to).
enum class TStdout { Python, Redirected, Script };
class ShutDown : public Redirected, public ::testing::WithParamInterface<TStdout> {
    void SetUp() override {}
};

TEST_P(ShutDown, RunsTheDestructorsOfWhatMainKept) {
    Start(GetParam() == TStdout::Redirected);
    const std::string path = ::testing::TempDir() + "pyhost_del_" + std::to_string(::getpid());
    std::remove(path.c_str());
    ASSERT_TRUE(Run("class Kept:\n"
                    "    def __del__(self, open=open, path=" +
                    std::string("'") + path +
                    "'):\n"
                    "        open(path, 'w').write('ran')\n"
                    "keep = [Kept()]\n"
                    "print('before')\n"));
    if (GetParam() == TStdout::Script) {
        ASSERT_TRUE(
            Run("import sys\nclass Out:\n    def write(self, s): pass\n    def flush(self): pass\n"
                "sys.stdout = Out()\n"));
    }
    engine->ExecString("pass"); // a command through the engine fills its flush cache
    delete engine;
    engine = nullptr;
    std::FILE* f = std::fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr) << "__del__ never ran";
    char text[8] = {};
    EXPECT_EQ(std::fread(text, 1, 3, f), 3u);
    std::fclose(f);
    std::remove(path.c_str());
    EXPECT_STREQ(text, "ran");
}

INSTANTIATE_TEST_SUITE_P(Stdout, ShutDown,
                         ::testing::Values(TStdout::Python, TStdout::Redirected, TStdout::Script),
                         [](const ::testing::TestParamInfo<TStdout>& info) {
                             return std::string(info.param == TStdout::Python       ? "Python"
                                                : info.param == TStdout::Redirected ? "Redirected"
                                                                                    : "Script");
                         });

// A host variable's object goes with the interpreter (the leak checker of
// the asan preset reports it otherwise), also when a script kept it in
// __main__ and put a sys.stdout of its own there, which the engine's flush
// cache refers to.
TEST_F(Redirected, HostVariableObjectIsFreedAtShutDown) {
    delete engine;
    engine = new TPythonEngine(&form);
    engine->SetIO(io);
    pyhost::testing::KeepLoaded(*engine);
    auto* var = new TPythonHostVar(&form);
    var->SetVarName("hostvar");
    var->SetEngine(engine);
    engine->LoadDll();
    ASSERT_TRUE(engine->Initialized());
    var->SetValue(vcl::Variant(7));
    ASSERT_TRUE(Run("kept = [hostvar]\nprint(hostvar.Value)\nimport sys\n"
                    "class Out:\n    def write(self, s): pass\n    def flush(self): pass\n"
                    "sys.stdout = Out()"));
    engine->ExecString("pass"); // fills the flush cache
    EXPECT_EQ(host.lines, Lines{"7"});
    delete engine;
    engine = nullptr;
}

class NotRedirected : public Redirected {
    void SetUp() override { Start(false); }
};

TEST_F(NotRedirected, StreamsStayPythonsOwn) {
    EXPECT_EQ(Eval("type(__import__('sys').stdout).__name__"), "TextIOWrapper");
    EXPECT_FALSE(Run("import pyio"));
    EXPECT_EQ(host.lines, Lines{});
}

} // namespace
