// Python errors as host exceptions: the class table, the messages, syntax
// error details, and host errors going back into Python.
#include "EngineTestSupport.h"
#include "ScriptFixture.h"

#include "engine/Boundary.h"
#include "engine/PyRef.h"

#include <type_traits>

using pyhost::testing::ScriptTest;
using namespace pyhost;

// The tree: where each class sits decides which handlers see it.
static_assert(std::is_base_of_v<vcl::Exception, EPythonError>);
// EPyAttributeError sits beside EPyException, not under it, so a catch of EPyException lets an
// AttributeError pass and only a handler for EPythonError or the class itself stops it.
static_assert(std::is_base_of_v<EPythonError, EPyAttributeError>);
static_assert(!std::is_base_of_v<EPyException, EPyAttributeError>);
// EPyExecError stands for failures that are no Python Exception, such as GeneratorExit, so a
// handler for EPyException must not catch them either.
static_assert(!std::is_base_of_v<EPyException, EPyExecError>);
static_assert(std::is_base_of_v<EPyArithmeticError, EPyZeroDivisionError>);
static_assert(std::is_base_of_v<EPyStandardError, EPyArithmeticError>);
static_assert(std::is_base_of_v<EPyLookupError, EPyKeyError>);
static_assert(std::is_base_of_v<EPyStandardError, EPyLookupError>);
static_assert(std::is_base_of_v<EPyException, EPyStandardError>);
static_assert(std::is_base_of_v<EPyException, EPySyntaxError>);
// A host handler for EPyStandardError sees arithmetic and lookup errors but no TypeError.
static_assert(!std::is_base_of_v<EPyStandardError, EPyTypeError>);

namespace {

// The host class and ExceptionName a script's failure arrives as.
std::pair<std::string, std::string> Translate(TPythonEngine& e, const std::string& script) {
    try {
        e.ExecString(script);
    } catch (const EPythonError& error) {
        // Catching by reference to the root class keeps the thrown class intact, so ClassName()
        // can name the derived one.
        return {error.ClassName(), error.ExceptionName};
    }
    // A script that does not fail yields "(none)", which matches no row of the table, so a missing
    // exception shows up as a mismatch.
    return {"(none)", ""};
}

} // namespace

TEST_F(ScriptTest, EachPythonExceptionArrivesAsTheFirstMatchingRow) {
    // Each failing ExecString prints its traceback, so stderr is captured to keep the many
    // expected ones out of the test's output.
    CaptureStderr();
    E().ExecString(R"(
class MyError(Exception): pass
class MyLookup(LookupError): pass
class Outside(BaseException): pass
def throw(cls, *a): raise cls(*a)
)");
    // The host class and the Python name are checked apart, because several Python classes share
    // one host class: FileNotFoundError arrives as EPyIOError, yet ExceptionName still says
    // FileNotFoundError.
    struct Case {
        const char* raise;
        const char* hostClass;
        const char* name;
    };
    // Python 3 makes IOError an alias of OSError, hence the differing names in that row. The power
    // uses a float base because 2 ** 99999 with integers would just give a very long number.
    // Subclasses without a row of their own take their base's: RecursionError comes as
    // EPyRuntimeError and UnicodeDecodeError as EPyValueError.
    const Case cases[] = {
        {"throw(AttributeError)", "EPyAttributeError", "AttributeError"},
        {"throw(EOFError)", "EPyEOFError", "EOFError"},
        {"throw(IOError)", "EPyIOError", "OSError"},
        {"open('/nonexistent/pyhost')", "EPyIOError", "FileNotFoundError"},
        {"import no_such_module_here", "EPyImportError", "ModuleNotFoundError"},
        {"[][1]", "EPyIndexError", "IndexError"},
        {"{}[1]", "EPyKeyError", "KeyError"},
        {"throw(KeyboardInterrupt)", "EPyKeyboardInterrupt", "KeyboardInterrupt"},
        {"throw(MemoryError)", "EPyMemoryError", "MemoryError"},
        {"undefined_name", "EPyNameError", "NameError"},
        {"2.0 ** 99999", "EPyOverflowError", "OverflowError"},
        {"throw(RuntimeError)", "EPyRuntimeError", "RuntimeError"},
        {"throw(RecursionError)", "EPyRuntimeError", "RecursionError"},
        {"throw(SystemError)", "EPySystemError", "SystemError"},
        {"1 + ''", "EPyTypeError", "TypeError"},
        {"int('x')", "EPyValueError", "ValueError"},
        {"b'\\xff'.decode()", "EPyValueError", "UnicodeDecodeError"},
        {"1 / 0", "EPyZeroDivisionError", "ZeroDivisionError"},
        // Exception's row comes before these classes' own rows.
        {"throw(ArithmeticError)", "EPyException", "ArithmeticError"},
        {"throw(FloatingPointError)", "EPyException", "FloatingPointError"},
        {"throw(LookupError)", "EPyException", "LookupError"},
        {"throw(MyLookup)", "EPyException", "MyLookup"},
        {"throw(MyError, 'mine')", "EPyException", "MyError"},
        {"throw(StopIteration)", "EPyException", "StopIteration"},
        // Not an Exception at all: no row matches.
        {"throw(Outside)", "EPyExecError", "Outside"},
        {"throw(GeneratorExit)", "EPyExecError", "GeneratorExit"},
        {"exec('x = (')", "EPySyntaxError", "SyntaxError"},
        {"exec('if 1:\\nx = 1')", "EPySyntaxError", "IndentationError"},
    };
    for (const Case& c : cases) {
        const auto [hostClass, name] = Translate(E(), c.raise);
        EXPECT_EQ(hostClass, c.hostClass) << c.raise;
        EXPECT_EQ(name, c.name) << c.raise;
        // Translating must also take the error out of the interpreter; one left pending would
        // spill into the next case.
        EXPECT_EQ(E().PyErr_Occurred(), nullptr) << c.raise;
    }
}

TEST_F(ScriptTest, ZeroDivisionMessageNameAndValue) {
    CaptureStderr();
    try {
        E().EvalString("1/0");
        // Without this line a run that throws nothing would skip the handler and its checks and
        // still pass.
        FAIL() << "no exception";
    } catch (const EPyZeroDivisionError& e) {
        EXPECT_EQ(e.ExceptionName, "ZeroDivisionError");
        EXPECT_EQ(e.ExceptionValue, "division by zero");
        // what() is the name, a colon with a space, and the value, here "ZeroDivisionError" and
        // "division by zero".
        EXPECT_STREQ(e.what(), "ZeroDivisionError: division by zero");
    }
    // The traceback goes to the script's stderr even though the host catches the exception, as the
    // engine prints before it throws.
    EXPECT_NE(CapturedStderr().find("Traceback (most recent call last)"), std::string::npos);
}

TEST_F(ScriptTest, ExceptionWithoutTextGivesTheNameAlone) {
    CaptureStderr();
    try {
        E().ExecString("raise KeyboardInterrupt");
        FAIL() << "no exception";
    } catch (const EPyKeyboardInterrupt& e) {
        // A class raised without arguments has an empty str(), and then the colon is dropped as
        // well, so the message does not end in ": ".
        EXPECT_STREQ(e.what(), "KeyboardInterrupt");
        EXPECT_EQ(e.ExceptionValue, "");
    }
}

TEST_F(ScriptTest, AttributeErrorIsNoEPyException) {
    CaptureStderr();
    bool asException = false, asPythonError = false;
    // The inner handler would stop the exception if EPyAttributeError derived from EPyException.
    // Only when it passes that handler does the outer one set asPythonError, so the two flags
    // together show the path taken.
    try {
        try {
            E().ExecString("None.missing");
        } catch (const EPyException&) {
            asException = true;
        }
    } catch (const EPythonError& e) {
        asPythonError = true;
        EXPECT_STREQ(e.ClassName(), "EPyAttributeError");
    }
    EXPECT_FALSE(asException);
    EXPECT_TRUE(asPythonError);
}

TEST_F(ScriptTest, SyntaxErrorCarriesFileLineAndOffset) {
    CaptureStderr();
    try {
        // The bracket opened on the second line is never closed, so the parser fails there and
        // LineNumber must be 2, counted from 1.
        E().ExecString("x = 1\ny = (1 +\n");
        FAIL() << "no exception";
    } catch (const EPySyntaxError& e) {
        const std::string message = e.what();
        // The expected ending is built from the exception's own fields, because the exact offset
        // depends on how the parser reports an open bracket. The offset itself is only required to
        // be positive.
        const std::string tail =
            " (line " + std::to_string(e.LineNumber) + ", offset " + std::to_string(e.Offset) + ")";
        EXPECT_TRUE(message.starts_with("SyntaxError: ")) << message;
        EXPECT_TRUE(message.ends_with(tail)) << message;
        EXPECT_EQ(e.LineNumber, 2);
        EXPECT_GT(e.Offset, 0);
        EXPECT_EQ(e.FileName, "<string>");
        // Only the first eight characters are compared, so it does not matter whether the stored
        // line keeps its line end.
        EXPECT_EQ(e.LineText.substr(0, 8), "y = (1 +");
        EXPECT_FALSE(e.ExceptionValue.empty());
        // ExceptionValue holds Python's bare message; the class name before it and the position
        // after it are added in what() alone.
        EXPECT_EQ(message, "SyntaxError: " + e.ExceptionValue + tail);
    }
}

TEST_F(ScriptTest, RaiseErrorWithoutAnyErrorAndAfterAnEarlierOne) {
    try {
        // Nothing is pending and no script has failed in this interpreter yet, so RaiseError has
        // no Python error to translate and throws the root class with a fixed text.
        E().RaiseError();
    } catch (const EPythonError& e) {
        EXPECT_STREQ(e.ClassName(), "EPythonError");
        EXPECT_STREQ(e.what(), "RaiseError: could'nt fetch last exception");
    }
    CaptureStderr();
    // This failure is no longer pending once it has been thrown, but the interpreter keeps it as
    // its last error, which the next call relies on.
    EXPECT_THROW(E().ExecString("[][0]"), EPyIndexError);
    // The last printed error stays on record: it is raised again.
    EXPECT_THROW(E().RaiseError(), EPyIndexError);
    // A pending error is printed first and then raised.
    E().PyErr_SetString(*E().PyExc_ValueError, "pending");
    // The pending ValueError wins over the IndexError still on record. Afterwards it must be
    // neither pending nor unprinted, which the two checks below the handler cover.
    try {
        E().RaiseError();
    } catch (const EPyValueError& e) {
        EXPECT_STREQ(e.what(), "ValueError: pending");
    }
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
    EXPECT_NE(CapturedStderr().find("ValueError: pending"), std::string::npos);
    // A record the script cleared is none.
    E().ExecString("_sys.last_type = _sys.last_value = _sys.last_traceback = None");
    try {
        E().RaiseError();
    } catch (const EPythonError& e) {
        EXPECT_STREQ(e.ClassName(), "EPythonError");
        EXPECT_STREQ(e.what(), "RaiseError: could'nt fetch last exception");
    }
}

namespace {
// A function the interpreter calls, failing with a host exception.
std::string gThrowWhat;
// The interpreter calls this through a C function pointer and it is noexcept, so a C++ exception
// leaving it would end the process. RunAtBoundary catches what the lambda throws and sets it as a
// Python error instead. gThrowWhat picks the failure at the time of the call.
PPyObject HostThrows(PPyObject, PPyObject) noexcept {
    return RunAtBoundary([]() -> PPyObject {
        if (gThrowWhat == "key") throw EPyKeyError("missing key");
        if (gThrowWhat == "root") throw EPythonError("host failure");
        // ExecString throws by itself here, so the last line is reached only by values without a
        // branch, such as "plain".
        if (gThrowWhat == "python") GetPythonEngine().ExecString("1/0");
        throw vcl::Exception("plain");
    });
}
// The function object made from this entry keeps a pointer to it and does not copy it, so the
// entry must outlive the object; hence the namespace scope.
py::PyMethodDef gHostThrowsDef{"host_throws", &HostThrows, py::meth::VarArgs, nullptr};
} // namespace

TEST_F(ScriptTest, HostPythonErrorsReachScriptsAsTheirOwnClass) {
    CaptureStderr();
    PPyObject f = E().PyCFunction_NewEx(&gHostThrowsDef, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    PPyObject main = E().FindModule("__main__");
    ASSERT_EQ(E().PyObject_SetAttrString(main, "host_throws", f), 0);
    // Setting the attribute takes a reference of its own, so the one from PyCFunction_NewEx is
    // given up here. The module from FindModule is not released, as it is only borrowed.
    E().Py_DECREF(f);
    E().ExecString(R"(
def probe():
    try:
        host_throws()
    except Exception as e:
        return type(e).__name__ + ": " + str(e)
)");
    // The quotes around 'missing key' come from Python: str() of a KeyError shows the repr of its
    // single argument. The root class and a plain host exception have no Python class of their own
    // and both become RuntimeError.
    const std::pair<std::string, std::string> cases[] = {
        {"key", "KeyError: 'missing key'"},
        {"root", "RuntimeError: host failure"},
        // A Python error translated on the way out goes back as itself.
        {"python", "ZeroDivisionError: division by zero"},
        {"plain", "RuntimeError: plain"},
    };
    for (const auto& [what, expected] : cases) {
        gThrowWhat = what;
        EXPECT_EQ(E().EvalStringAsStr("probe()"), expected) << what;
    }
}

namespace {
// call_back(f, *args): host code that calls f through the engine, as a host
// event or callback does, and lets whatever f raises pass as a host exception.
PPyObject HostCallsBack(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        // For call_back(fails, code) the tuple has two items, and the slice from 1 to 2 is
        // (code,). The slice is a new object held by TPyRef, so it is released even when the call
        // below throws. The function from PyTuple_GetItem is borrowed and needs no release.
        const TPyRef rest(e.PyTuple_GetSlice(args, 1, e.PyTuple_Size(args)));
        // The failed slice has already set a Python error, and returning null makes the
        // interpreter raise it.
        if (!rest) return nullptr;
        return e.VariantAsPyObject(e.EvalPyFunction(e.PyTuple_GetItem(args, 0), rest.get()));
    });
}
py::PyMethodDef gHostCallsBackDef{"call_back", &HostCallsBack, py::meth::VarArgs, nullptr};

// Returns void because the ASSERT macros need that. A failed ASSERT leaves this helper but not the
// test that called it.
void PublishCallBack(TPythonEngine& e) {
    PPyObject f = e.PyCFunction_NewEx(&gHostCallsBackDef, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(e.PyObject_SetAttrString(e.FindModule("__main__"), "call_back", f), 0);
    e.Py_DECREF(f);
}

// The search resumes one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}
} // namespace

TEST_F(ScriptTest, PythonErrorThroughHostCodeKeepsItsIdentity) {
    CaptureStderr();
    // The error crosses the host on its way: inner() raises, EvalPyFunction turns that into a host
    // exception, and RunAtBoundary in call_back puts the original back for outer() to catch. The
    // script compares with "is", so an equal copy would fail. call_back is missing from the
    // traceback names because a C function has no Python frame.
    PublishCallBack(E());
    E().ExecString(R"(
import traceback
class MyError(Exception): pass
def inner():
    global raised
    raised = MyError('boom')
    raise raised
def outer():
    try:
        call_back(inner)
    except MyError as e:
        return (e is raised, [f.name for f in traceback.extract_tb(e.__traceback__)])
    return 'missed'
)");
    // The very object raised inside, its traceback reaching down to inner():
    // nothing was printed, since the script handled it.
    EXPECT_EQ(E().EvalStringAsStr("outer()"), "(True, ['outer', 'inner'])");
    EXPECT_EQ(CapturedStderr(), "");
}

TEST_F(ScriptTest, ExceptionsWithoutAHostClassOfTheirOwnTravelWhole) {
    CaptureStderr();
    PublishCallBack(E());
    // probe() catches BaseException because GeneratorExit and SystemExit are no Exceptions. It
    // returns the class name followed by the repr of the argument tuple, so a single argument
    // shows its trailing comma: RecursionError('deep',).
    E().ExecString(R"(
def fails(code): exec(code)
def probe(code):
    try:
        call_back(fails, code)
    except BaseException as e:
        return type(e).__name__ + repr(e.args)
)");
    // The last row goes through host code twice, since the code that fails() runs calls call_back
    // again.
    const std::pair<const char*, const char*> cases[] = {
        {"raise RecursionError('deep')", "RecursionError('deep',)"},
        {"raise StopIteration(7)", "StopIteration(7,)"},
        {"b'\\xff'.decode()", "UnicodeDecodeError('utf-8', b'\\xff', 0, 1, 'invalid start byte')"},
        // Its text is not quoted a second time.
        {"{}['k']", "KeyError('k',)"},
        {"raise GeneratorExit", "GeneratorExit()"},
        // sys.exit() in a callback ends neither the host nor the script:
        // the caller's script gets SystemExit back with its code.
        {"import sys; sys.exit(3)", "SystemExit(3,)"},
        {"import sys; sys.exit('bye')", "SystemExit('bye',)"},
        {"call_back(exec, 'raise SystemExit(None)')", "SystemExit(None,)"},
    };
    for (const auto& [code, expected] : cases) {
        // The code is handed over as a module attribute and not pasted into the expression, so its
        // quotes and backslashes need no escaping.
        PPyObject text = E().MakePyString(code);
        ASSERT_EQ(E().PyObject_SetAttrString(E().FindModule("__main__"), "code", text), 0);
        E().Py_DECREF(text);
        EXPECT_EQ(E().EvalStringAsStr("probe(code)"), expected) << code;
    }
    // Every error above was handled by the script, so none may leave a traceback, nor the text
    // 'bye' of the exit.
    EXPECT_EQ(CapturedStderr(), "");
}

TEST_F(ScriptTest, ErrorEndingInTheHostIsPrintedOnceAndKeepsTheOriginal) {
    CaptureStderr();
    PublishCallBack(E());
    E().ExecString(R"(
class MyError(Exception): pass
def inner(): raise MyError('boom')
def outer(): call_back(call_back, inner)
def endless(): call_back(endless)
)");
    try {
        // outer() nests call_back in call_back, so the error passes two host functions before it
        // ends in this ExecString. It may be printed only at this last stop.
        E().ExecString("outer()");
        FAIL() << "no exception";
    } catch (const EPyException& e) {
        EXPECT_EQ(e.ExceptionName, "MyError");
        EXPECT_STREQ(e.what(), "MyError: boom");
        // The host exception also carries the original Python type, value and traceback, usable
        // while the interpreter lives.
        ASSERT_NE(e.PythonValue(), nullptr);
        EXPECT_EQ(E().GetAttrString(e.PythonType(), "__name__"), "MyError");
        EXPECT_EQ(E().PyObjectAsString(e.PythonValue()), "boom");
        EXPECT_NE(e.PythonTraceback(), nullptr);
    }
    // One traceback, from the outer script down to where it was raised.
    std::string printed = CapturedStderr();
    EXPECT_EQ(Count(printed, "Traceback"), 1) << printed;
    EXPECT_NE(printed.find("in outer"), std::string::npos);
    EXPECT_NE(printed.find("in inner"), std::string::npos);

    // A recursion through host code ends in one traceback, not one per level.
    E().ExecString("_sys.stderr = _io.StringIO()\n_sys.setrecursionlimit(150)");
    // The fresh StringIO drops the traceback counted above, and the low limit keeps the nesting of
    // C++ frames shallow. RecursionError is a RuntimeError in Python, hence the host class.
    EXPECT_THROW(E().ExecString("endless()"), EPyRuntimeError);
    printed = CapturedStderr();
    EXPECT_EQ(Count(printed, "Traceback"), 1);
    EXPECT_NE(printed.find("RecursionError"), std::string::npos);
}

namespace {
// swallow(f): host code that a script calls, ending f's error itself.
PPyObject HostSwallows(PPyObject, PPyObject args) noexcept {
    // The catch ends the error in host code, so it never goes back to the script and has to be
    // printed here or be lost. Errors outside EPyException, such as an AttributeError, are not
    // caught and still reach the script through RunAtBoundary.
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        try {
            e.EvalFunctionNoArgs(e.PyTuple_GetItem(args, 0));
        } catch (const EPyException&) {
        }
        return e.ReturnNone();
    });
}
py::PyMethodDef gHostSwallowsDef{"swallow", &HostSwallows, py::meth::VarArgs, nullptr};
} // namespace

TEST_F(ScriptTest, ErrorEndedByHostCodeInsideAScriptCallIsPrintedOnce) {
    CaptureStderr();
    PPyObject f = E().PyCFunction_NewEx(&gHostSwallowsDef, nullptr, nullptr);
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(E().PyObject_SetAttrString(E().FindModule("__main__"), "swallow", f), 0);
    E().Py_DECREF(f);
    E().ExecString("def inner(): raise ValueError('ended in the host')\n"
                   "swallow(inner)\n"
                   "after = 1\n");
    // The name is bound only if the script went on after swallow(), which shows that no error was
    // left behind in the interpreter.
    EXPECT_EQ(E().EvalStringAsStr("after"), "1");
    const std::string printed = CapturedStderr();
    EXPECT_EQ(Count(printed, "Traceback"), 1) << printed;
    EXPECT_NE(printed.find("ValueError: ended in the host"), std::string::npos) << printed;
}

TEST_F(ScriptTest, HostExceptionMayOutliveTheInterpreter) {
    CaptureStderr();
    std::optional<EPythonError> kept;
    try {
        E().ExecString("raise ValueError('late')");
    } catch (const EPythonError& e) {
        // The assignment copies just the EPythonError part of the caught object. That is enough,
        // as the message and the hold on the Python error belong to the root class.
        kept = e;
    }
    ASSERT_TRUE(kept);
    EXPECT_NE(kept->PythonValue(), nullptr);
    // This ends the interpreter while the copy is still alive, so from here on the copy must not
    // touch the Python objects it referred to.
    engine_.reset();
    // The interpreter's objects are gone with it: nothing is reached, nothing released.
    EXPECT_EQ(kept->PythonValue(), nullptr);
    EXPECT_FALSE(kept->RestorePythonError());
    EXPECT_EQ(kept->Message, "ValueError: late");
    // Nor in the next interpreter of the process, which may reuse the addresses.
    SetUp();
    EXPECT_EQ(kept->PythonValue(), nullptr);
    EXPECT_FALSE(kept->RestorePythonError());
    // Destroying the copy while a second interpreter runs must not release references that
    // belonged to the first one.
    kept.reset();
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
}

// The exception state changed shape across versions (3.12 keeps only the
// value): the round trip must hold on every one.
class ErrorRoundTripTest : public pyhost::test::RunningInterpreterTest {};

TEST_P(ErrorRoundTripTest, OriginalComesBackAndIsPrintedOnceWhereItEnds) {
    PublishCallBack(*engine_);
    Run(R"(
import io, sys, traceback
sys.stderr = io.StringIO()
class MyError(Exception): pass
def inner(): raise MyError('boom')
def outer():
    try:
        call_back(inner)
    except MyError as e:
        return [f.name for f in traceback.extract_tb(e.__traceback__)]
def uncaught(): call_back(inner)
)");
    EXPECT_EQ(Repr(Eval("outer()")), "['outer', 'inner']");
    try {
        engine_->ExecString("uncaught()");
        // ADD_FAILURE goes on where FAIL would return, so the printed text is still examined
        // below.
        ADD_FAILURE() << "no exception";
    } catch (const EPyException& e) {
        EXPECT_EQ(e.ExceptionName, "MyError");
    }
    PPyObject printed = Eval("sys.stderr.getvalue()");
    const std::string text = engine_->PyObjectAsString(printed);
    engine_->Py_XDECREF(printed);
    // The error handled inside outer() must have printed nothing, so the only traceback is that of
    // uncaught().
    EXPECT_EQ(Count(text, "Traceback"), 1) << text;
    EXPECT_NE(text.find("in uncaught"), std::string::npos) << text;
    EXPECT_NE(text.find("in inner"), std::string::npos) << text;
}

// Each entry of kPythonVersions gives one run of the test with its own interpreter.
INSTANTIATE_TEST_SUITE_P(Versions, ErrorRoundTripTest,
                         ::testing::ValuesIn(pyhost::test::kPythonVersions),
                         pyhost::test::VersionName);
