// Running statements and expressions, calling functions and finding names.
#include "ScriptFixture.h"

#include "engine/PythonText.h"

#include "vcl/Component.h"
#include "vcl/StringList.h"

using pyhost::testing::ScriptTest;
using namespace pyhost;

TEST(CleanString, RemovesEveryCrAndEndsWithOneLf) {
    // A final LF is added only where one is missing: "a\r\nb" gains one, while "a\n\n" keeps both
    // of its own. Text that is empty once the CRs are gone stays empty and gains none.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},           {"a\r\nb", "a\nb\n"},
        {"a\n", "a\n"},     {"a\rb", "ab\n"}, // a lone CR is not a line end
        {"\r\r", ""},       {"x = 1\r\n\r\ny = 2\r\n", "x = 1\n\ny = 2\n"},
        {"a\n\n", "a\n\n"},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(CleanString(in), out) << in;
}

TEST_F(ScriptTest, CommandsShareTheMainModuleDictionary) {
    E().ExecString("x = 6*7");
    EXPECT_EQ(E().EvalStringAsStr("x"), "42");
    EXPECT_EQ(E().EvalStringAsStr("__name__"), "__main__");
    // EvalString hands over a new reference, which ReprAndRelease gives up after taking the text.
    PPyObject v = E().EvalString("x + 1");
    EXPECT_EQ(ReprAndRelease(v), "43");
}

TEST_F(ScriptTest, CrLfSourceWithoutFinalLineEndRuns) {
    E().ExecString("a = 1\r\nif a:\r\n    b = a + 1\r\nc = b * 10");
    EXPECT_EQ(E().EvalStringAsStr("c"), "20");
    // A backslash continues a line only when the line end follows at once. With the CR left in
    // between the expression would depend on how the parser treats it; once it is removed, the
    // source reads as 1 + 2.
    EXPECT_EQ(E().EvalStringAsStr("1 +\\\r\n 2"), "3");
}

TEST_F(ScriptTest, StringListsRunAsOneProgram) {
    vcl::TStringList lines;
    lines.Add("def f(n):");
    lines.Add("    return n * 2");
    lines.Add("y = f(21)");
    E().ExecStrings(lines);
    EXPECT_EQ(E().EvalStringAsStr("y"), "42");
    vcl::TStringList expr;
    // Neither line is an expression alone. The open bracket lets Python read on across the line
    // end once the list is joined.
    expr.Add("[y,");
    expr.Add(" y + 1]");
    EXPECT_EQ(E().EvalStringsAsStr(expr), "[42, 43]");
    EXPECT_EQ(ReprAndRelease(E().EvalStrings(expr)), "[42, 43]");
}

TEST_F(ScriptTest, StatementAsExpressionRaisesSyntaxErrorAfterPrinting) {
    CaptureStderr();
    try {
        // An assignment is a valid statement but no expression, so it already fails to compile and
        // y is never bound.
        E().EvalString("y = 1");
        FAIL() << "no exception";
    } catch (const EPySyntaxError& e) {
        EXPECT_EQ(e.ExceptionName, "SyntaxError");
        EXPECT_EQ(e.FileName, "<string>");
        EXPECT_EQ(e.LineNumber, 1);
    }
    // By the time the host sees the exception, the error has been printed and cleared, so the next
    // command starts clean.
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
    EXPECT_NE(CapturedStderr().find("SyntaxError"), std::string::npos);
}

TEST_F(ScriptTest, FailingCommandKeepsWhatItBoundAndLeavesNoError) {
    CaptureStderr();
    // Statements run one by one, so the first assignment stays in the module after the raise,
    // while the last line is never reached.
    EXPECT_THROW(E().ExecString("before = 1\nraise KeyError('k')\nafter = 1"), EPyKeyError);
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
    EXPECT_EQ(E().EvalStringAsStr("before"), "1");
    EXPECT_THROW(E().EvalStringAsStr("after"), EPyNameError);
    EXPECT_NE(CapturedStderr().find("KeyError: 'k'"), std::string::npos);
}

TEST_F(ScriptTest, ZeroByteInSourceIsRefusedNotCut) {
    CaptureStderr();
    // Cut at the zero byte, the program would run as "ok = 1" alone.
    EXPECT_THROW(E().ExecString(std::string("ok = 1\0import sys; sys.exit(3)\n", 30)),
                 EPySyntaxError);
    // The name is unbound, so not even the part before the zero byte was run.
    EXPECT_THROW(E().EvalStringAsStr("ok"), EPyNameError);
    // The length is given because a std::string made from the bare literal would end at the zero
    // byte and hold only "1", which is valid source.
    EXPECT_FALSE(E().CheckExecSyntax(std::string("1\0+", 3)));
    // The syntax check leaves its error pending, unlike ExecString, so the test has to clear it.
    E().PyErr_Clear();
}

TEST_F(ScriptTest, ValueWhoseStrFailsRaisesItsError) {
    CaptureStderr();
    E().ExecString("class Bad:\n    def __str__(self): raise ValueError('no text')");
    // The expression itself succeeds; the error comes up only when the result is turned into text,
    // and it must be raised and cleared like any other.
    EXPECT_THROW(E().EvalStringAsStr("Bad()"), EPyValueError);
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
}

TEST_F(ScriptTest, SyntaxChecksLeaveTheErrorForTheCaller) {
    EXPECT_TRUE(E().CheckEvalSyntax("1+1"));
    EXPECT_TRUE(E().CheckExecSyntax("x = 1\nif x:\n    pass\n"));
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);

    EXPECT_FALSE(E().CheckExecSyntax("if x:"));
    // The checks report through their result and throw nothing, but they leave the SyntaxError
    // pending so that the caller can print or examine it. Whoever calls them must clear or raise
    // it before running more Python code.
    ASSERT_NE(E().PyErr_Occurred(), nullptr);
    EXPECT_TRUE(E().PyErr_ExceptionMatches(*E().PyExc_SyntaxError));
    E().PyErr_Clear();

    EXPECT_FALSE(E().CheckEvalSyntax("x = 1")); // a statement is no expression
    EXPECT_TRUE(E().PyErr_ExceptionMatches(*E().PyExc_SyntaxError));
    E().PyErr_Clear();
    // Nothing ran: checking is not executing.
    EXPECT_TRUE(E().CheckExecSyntax("never_bound = 1"));
    // A NameError here proves that the check compiled the assignment without running it.
    EXPECT_THROW(E().EvalString("never_bound"), EPyNameError);
}

TEST_F(ScriptTest, FunctionResultsAsVariants) {
    E().ExecString(R"(
def none(): return None
def half(): return 2.5
def lst(): return [1, 2]
def text(): return "abc"
def flag(): return True
def big(): return 2**40
def add3(a, b, c): return a + b + c
)");
    struct Case {
        const char* name;
        vcl::Variant expected;
    };
    // None comes back as the integer 0 and the list [1, 2] as 1, while float, text and bool keep
    // their kind. 2**40 does not fit into 32 bits, so it needs a 64-bit variant.
    const Case cases[] = {
        {"none", vcl::Variant(0)},    {"half", vcl::Variant(2.5)},
        {"lst", vcl::Variant(1)},     {"text", vcl::Variant("abc")},
        {"flag", vcl::Variant(true)}, {"big", vcl::Variant(std::int64_t{1} << 40)},
    };
    for (const Case& c : cases) {
        PPyObject f = E().FindFunction("__main__", c.name);
        ASSERT_NE(f, nullptr) << c.name;
        const vcl::Variant v = E().EvalFunctionNoArgs(f);
        // The kind is compared besides the value, because variants of different kinds may compare
        // equal.
        EXPECT_EQ(vcl::VarType(v), vcl::VarType(c.expected)) << c.name;
        EXPECT_TRUE(v == c.expected) << c.name << ": " << vcl::VarToStr(v);
        // FindFunction returns a new reference, so each function found is released after its call.
        E().Py_DECREF(f);
    }
    PPyObject add3 = E().FindFunction("__main__", "add3");
    ASSERT_NE(add3, nullptr);
    // Integers and a float may be mixed in one argument list: 1 + 2.5 + 3 gives 6.5.
    EXPECT_TRUE(E().EvalFunction(add3, {1, 2.5, 3}) == vcl::Variant(6.5));
    const std::string a = "x", b = "y";
    EXPECT_TRUE(E().EvalFunction(add3, {a, b, "z"}) == vcl::Variant("xyz"));
    E().Py_DECREF(add3);
    // A null function is not called and raises nothing; the result is -1.
    EXPECT_TRUE(E().EvalPyFunction(nullptr, nullptr) == vcl::Variant(-1));
}

// The arguments reach a function or bound method in order whatever their
// number (a few go on the stack, many through a tuple); a null pointer is
// None; a kind that is not allowed releases those already made.
TEST_F(ScriptTest, EvalFunctionPassesEveryArgumentInOrder) {
    E().ExecString("class K:\n    def m(self, *a): return repr(a)\n"
                   "def f(*a): return repr(a)\nbound = K().m");
    PPyObject f = E().FindFunction("__main__", "f");
    PPyObject bound = E().EvalString("bound");
    ASSERT_NE(f, nullptr);
    ASSERT_NE(bound, nullptr);
    // Python puts self in front for the bound method and *a leaves it out, so both callees must
    // give the same text.
    for (PPyObject callee : {f, bound}) {
        EXPECT_EQ(vcl::VarToStr(E().EvalFunction(callee, {})), "()");
        // The cast marks the null as an object pointer, the kind that is passed on as None.
        const vcl::TVarRec mixed[] = {1, "b", static_cast<void*>(nullptr), true};
        EXPECT_EQ(vcl::VarToStr(E().EvalFunction(callee, std::span<const vcl::TVarRec>(mixed))),
                  "(1, 'b', None, True)");
        EXPECT_EQ(vcl::VarToStr(E().EvalFunction(callee, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10})),
                  "(1, 2, 3, 4, 5, 6, 7, 8, 9, 10)");
    }
    PPyObject obj = E().MakePyString("payload");
    const auto before = obj->ob_refcnt;
    E().Py_INCREF(obj); // the call takes this one over
    vcl::TComponent component(nullptr);
    // The string comes first and is already taken over when the component, a kind that is not
    // allowed, is refused. The call must then give back the added reference, so the count returns
    // to its value before Py_INCREF.
    EXPECT_ANY_THROW(E().EvalFunction(f, {static_cast<void*>(obj), &component}));
    EXPECT_EQ(obj->ob_refcnt, before);
    E().Py_INCREF(obj);
    // The arguments are taken over even when there is no function to call, so the extra reference
    // is released here too.
    EXPECT_TRUE(E().EvalFunction(nullptr, {static_cast<void*>(obj)}) == vcl::Variant(-1));
    EXPECT_EQ(obj->ob_refcnt, before);
    E().Py_DECREF(obj);
    E().Py_DECREF(bound);
    E().Py_DECREF(f);
}

TEST_F(ScriptTest, FailingCallRaisesAndReleasesItsArguments) {
    CaptureStderr();
    E().ExecString("def fail(o): raise TypeError('nope')");
    PPyObject f = E().FindFunction("__main__", "fail");
    ASSERT_NE(f, nullptr);
    PPyObject obj = E().MakePyString("payload");
    E().Py_INCREF(obj); // one reference for the call to take over
    // The count is read after the extra reference was added, unlike in the test above. If the
    // string starts at 1, before is 2, and the failed call must bring it down to 1.
    const auto before = obj->ob_refcnt;
    EXPECT_THROW(E().EvalFunction(f, {static_cast<void*>(obj)}), EPyTypeError);
    // The recorded last error's traceback still sees the argument; forget it.
    E().ExecString("for _n in ('last_type', 'last_value', 'last_traceback', 'last_exc'):\n"
                   "    _sys.__dict__.pop(_n, None)");
    EXPECT_EQ(obj->ob_refcnt, before - 1); // the tuple took it and was released
    E().Py_DECREF(obj);
    E().Py_DECREF(f);
}

TEST_F(ScriptTest, FindFunctionFindsFunctionsOnly) {
    E().ExecString(R"(
import math
def pyfunc(): pass
class Klass:
    def method(self): pass
bound = Klass().method
number = 5
)");
    // Functions written in Python and built-in ones, such as math.sqrt and len, both count as
    // functions.
    for (auto [module, name] : {std::pair{"__main__", "pyfunc"}, std::pair{"math", "sqrt"},
                                std::pair{"builtins", "len"}}) {
        PPyObject f = E().FindFunction(module, name);
        EXPECT_NE(f, nullptr) << name;
        E().Py_XDECREF(f);
    }
    // These names exist but are no functions, which is not treated as an error: the result is null
    // and nothing is pending.
    for (const char* name : {"Klass", "bound", "number"}) {
        EXPECT_EQ(E().FindFunction("__main__", name), nullptr) << name;
        EXPECT_EQ(E().PyErr_Occurred(), nullptr) << name;
    }
    EXPECT_EQ(E().FindFunction("__main__", "missing"), nullptr);
    // A name that does not exist differs from one of the wrong kind: the AttributeError stays
    // pending, and the caller has to clear it. A module that is not found gives null without an
    // error.
    EXPECT_TRUE(E().PyErr_ExceptionMatches(*E().PyExc_AttributeError));
    E().PyErr_Clear();
    EXPECT_EQ(E().FindFunction("no_such_module", "f"), nullptr);
    EXPECT_EQ(E().FindModule("no_such_module"), nullptr);
    EXPECT_NE(E().FindModule("math"), nullptr);
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
}

TEST_F(ScriptTest, ZeroByteKeptByStrTextCutByVariant) {
    const std::string full = E().EvalStringAsStr("'a\\x00b'");
    // All three bytes arrive as text, while the variant made from the same object ends at the zero
    // byte and holds only "a".
    EXPECT_EQ(full, std::string("a\0b", 3));
    PPyObject s = E().EvalString("'a\\x00b'");
    EXPECT_TRUE(E().PyObjectAsVariant(s) == vcl::Variant("a"));
    E().Py_DECREF(s);
}

TEST_F(ScriptTest, GetAttrStringAndIsType) {
    E().ExecString("import types\nns = types.SimpleNamespace(name='n\\u00e9', count=3)");
    PPyObject ns = E().EvalString("ns");
    EXPECT_EQ(E().GetAttrString(ns, "name"), std::optional<std::string>("n\xc3\xa9"));
    EXPECT_EQ(E().GetAttrString(ns, "count"), std::nullopt); // not a string
    EXPECT_EQ(E().GetAttrString(ns, "missing"), std::nullopt);
    // The missing attribute raised an AttributeError inside, which GetAttrString must clear, since
    // an empty optional is its whole answer.
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
    EXPECT_FALSE(E().IsType(ns, E().PyUnicode_Type));
    PPyObject s = E().MakePyString("x");
    EXPECT_TRUE(E().IsType(s, E().PyUnicode_Type));
    E().Py_DECREF(s);
    E().Py_DECREF(ns);
}

TEST_F(ScriptTest, PrintedLinesReachStdoutAfterEachCommand) {
    E().ExecString("import io, sys\nout = io.StringIO()\nsys.stdout = out\nprint('hi', end='')");
    EXPECT_EQ(E().EvalStringAsStr("out.getvalue()"), "hi");
}

TEST(ScriptEngine, InitScriptRunsAtStart) {
    // These tests make their own engine because the init script must be set before LoadDll starts
    // the interpreter.
    TPythonEngine engine(nullptr);
    pyhost::testing::KeepLoaded(engine);
    vcl::TStringList script;
    // The line ends in a stray CR, which must not keep the script from running.
    script.Add("started = 'yes'\r");
    engine.SetInitScript(&script);
    engine.LoadDll();
    EXPECT_EQ(engine.EvalStringAsStr("started"), "yes");
}

TEST(ScriptEngine, FailingInitScriptLeavesStartUpWithItsErrorButTheInterpreterRuns) {
    TPythonEngine engine(nullptr);
    pyhost::testing::KeepLoaded(engine);
    bool afterInit = false;
    // An event binds to a method of an object, so this small class passes the call on to the local
    // flag.
    struct Flag : vcl::TObject {
        bool* f;
        void On(vcl::TObject*) { *f = true; }
    } flag;
    flag.f = &afterInit;
    engine.OnAfterInit.Bind(&flag, &Flag::On);
    vcl::TStringList script;
    // The script redirects stderr itself, as there is no interpreter to do it in before LoadDll.
    script.Add("import sys, io; sys.stderr = io.StringIO()");
    script.Add("half = 1");
    script.Add("1/0");
    engine.SetInitScript(&script);
    EXPECT_THROW(engine.LoadDll(), EPyZeroDivisionError);
    // The failing script does not undo the start: the interpreter stays usable and keeps what ran
    // before the error. OnAfterInit is skipped, because the exception leaves LoadDll before it is
    // fired.
    EXPECT_TRUE(engine.Initialized());
    EXPECT_FALSE(afterInit);
    EXPECT_EQ(engine.EvalStringAsStr("half"), "1");
}

// sys.exit() in a script must not end the host process: the engine raises
// EPySystemExit with the status Python would exit with, and prints no
// traceback (only a non-integer code's text, to sys.stderr).
TEST_F(ScriptTest, SystemExitRaisesWithPythonsExitStatus) {
    struct TCase {
        const char* statement;
        int code;
        const char* printed;
    };
    // True counts as the integer 1. 2**70 fits no int and gives -1. A text code gives status 1 and
    // is printed with a line end, and a subclass of SystemExit is treated like its base.
    const TCase cases[] = {
        {"sys.exit(3)", 3, ""},          {"sys.exit()", 0, ""},
        {"sys.exit(None)", 0, ""},       {"raise SystemExit(True)", 1, ""},
        {"sys.exit(-2)", -2, ""},        {"sys.exit(2**70)", -1, ""},
        {"sys.exit('bye')", 1, "bye\n"}, {"class Quit(SystemExit): pass\nraise Quit(4)", 4, ""},
    };
    E().ExecString("import sys\ndef quit(src):\n    exec(src, globals())");
    PPyObject quit = E().FindFunction("__main__", "quit");
    ASSERT_NE(quit, nullptr);
    CaptureStderr();
    for (const TCase& c : cases) {
        // Every case runs both as a command and inside a called function, since either entry point
        // can meet the exit and must handle it alike.
        const std::function<void()> ways[] = {
            [&] { E().ExecString(c.statement); },
            [&] { E().EvalFunction(quit, {c.statement}); },
        };
        for (const auto& way : ways) {
            // truncate() cuts at the current position, so the stream is first moved to its start;
            // otherwise the text of an earlier case would remain.
            E().ExecString("_sys.stderr.seek(0); _sys.stderr.truncate()");
            try {
                way();
                ADD_FAILURE() << c.statement << ": no exception";
            } catch (const EPySystemExit& e) {
                EXPECT_EQ(e.Code, c.code) << c.statement;
            }
            EXPECT_EQ(E().PyErr_Occurred(), nullptr) << c.statement;
            EXPECT_EQ(CapturedStderr(), c.printed) << c.statement;
        }
    }
    E().Py_DECREF(quit);
}

TEST_F(ScriptTest, EachCommandFlushesTheCurrentStdout) {
    E().ExecString(R"(
import sys
class Rec:
    def __init__(self): self.flushes = 0
    def write(self, s): pass
    def flush(self): self.flushes += 1
a, b = Rec(), Rec()
sys.stdout = a
)");
    E().ExecString("pass");
    const std::string afterA = E().EvalStringAsStr("a.flushes");
    // Only "not zero" is checked, because the command that installed the stream may already have
    // flushed it as well.
    EXPECT_NE(afterA, "0");
    E().ExecString("sys.stdout = b");
    E().ExecString("pass");
    EXPECT_NE(E().EvalStringAsStr("b.flushes"), "0"); // the new stream, not the old one
    const std::string a1 = E().EvalStringAsStr("a.flushes");
    E().ExecString("pass");
    // Once sys.stdout is b, the count of a must stand still, or the engine would still be flushing
    // a stream the script has replaced.
    EXPECT_EQ(E().EvalStringAsStr("a.flushes"), a1);
    E().ExecString("sys.stdout = object()"); // no flush method: nothing to do, no error
    E().ExecString("pass");

    // A flush that is no bound method does not hold its stream: a new stream
    // at the old one's address must still get its own flush.
    E().ExecString(R"(
class S:
    def __init__(self, log): self.flush = lambda: log.append(1)
    def write(self, s): pass
la, lb = [], []
sys.stdout = S(la)
)");
    // Setting None first frees the old stream before the new one is made, which gives the new one
    // a chance to get the same address. The flush is a lambda stored on the instance, so holding
    // it does not hold the stream.
    E().ExecString("old = id(sys.stdout); sys.stdout = None; sys.stdout = S(lb)");
    // The one entry comes from the flush after the command that installed the stream. An engine
    // that told streams apart by address alone could call the old lambda and leave lb empty.
    EXPECT_EQ(E().EvalStringAsStr("len(lb)"), "1")
        << "same address: " << E().EvalStringAsStr("old == id(sys.stdout)");
    E().ExecString("sys.stdout = sys.__stdout__");
}
