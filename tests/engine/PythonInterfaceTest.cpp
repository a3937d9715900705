// The operations built on the table: variadic calls over open arrays, type
// tests, reference counting, executing code as a module, line numbers, and
// the boundary that turns C++ exceptions into Python errors.

#include "EngineTestSupport.h"

#include "engine/Boundary.h"

#include <cstring>
#include <stdexcept>

using namespace pyhost;
using namespace pyhost::test;

class InterfaceTest : public RunningInterpreterTest {};

TEST_P(InterfaceTest, BuildValuePassesEveryKindOfArgument) {
    const std::string text = "host";
    // Currency holds ten-thousandths, so 12345 reads as 1.2345. `1LL << 40` does not fit in 32
    // bits and would lose its value if it were passed as an int.
    const struct {
        const char* format;
        std::vector<vcl::TVarRec> values; // a TVarRecs view would outlive its braced list
        const char* expected;
    } cases[] = {
        {"(idd)", {7, 2.5L, vcl::Currency{12345}}, "(7, 2.5, 1.2345)"},
        {"(sLdic)",
         {text, 1LL << 40, 0.25, true, 'A'},
         "('host', 1099511627776, 0.25, 1, b'A')"}, // 'c' makes bytes in Python 3
        {"(dididi)",
         {1.5, 1, 2.5, 2, 3.5, 3},
         "(1.5, 1, 2.5, 2, 3.5, 3)"}, // floats and ints interleaved
        {"()", {}, "()"},
    };
    for (const auto& c : cases) {
        PPyObject v = engine_->Py_BuildValue(c.format, c.values);
        EXPECT_EQ(Repr(v), c.expected) << c.format;
        // Repr leaves the reference from Py_BuildValue with the caller. The X form also accepts
        // null, so a failed build is reported by the comparison above and not by a crash here.
        engine_->Py_XDECREF(v);
    }
}

// Prepared calls are kept per shape: a call of the same function with other
// argument kinds, more arguments than fit on the stack, more shapes than the
// cache keeps, or one made while an outer call runs Python code must each
// still pass every argument as what it is.
TEST_P(InterfaceTest, VariadicCallsOfEveryShapeKeepTheirArguments) {
    // values[j] is j or j + 0.5.
    auto build = [&](const std::vector<vcl::TVarRec>& values) {
        const int n = static_cast<int>(values.size());
        std::string format = "(", expected = "(";
        for (int j = 0; j < n; ++j) {
            // The format letter comes from the kind the value really has, so format and arguments
            // cannot disagree. A float at position 2 gives `d` and the expected text `2.5`; an int
            // there gives `i` and `2`.
            const bool d = values[static_cast<std::size_t>(j)].VType == vcl::vtExtended;
            format += d ? 'd' : 'i';
            expected += (j ? ", " : "") + (d ? std::to_string(j) + ".5" : std::to_string(j));
        }
        // Python prints a tuple of one element with a trailing comma, `(0,)`.
        expected += n == 1 ? ",)" : ")";
        format += ')';
        PPyObject v = engine_->Py_BuildValue(format.c_str(), values);
        EXPECT_EQ(Repr(v), expected) << format;
        engine_->Py_XDECREF(v);
    };
    // 9 arguments, each an int or a float: 300 shapes, more than are kept.
    for (int mask = 0; mask < 300; ++mask) {
        // Bit j of the mask makes argument j a float. Mask 5 sets bits 0 and 2 and gives `(0.5, 1,
        // 2.5, 3, 4, 5, 6, 7, 8)`. Nine bits allow 512 combinations, so no shape repeats within
        // the 300.
        std::vector<vcl::TVarRec> values;
        for (int j = 0; j < 9; ++j)
            if (mask >> j & 1)
                values.emplace_back(static_cast<long double>(j) + 0.5L);
            else
                values.emplace_back(j);
        build(values);
    }
    for (int n : {1, 17, 40}) { // on the stack, beyond it, beyond what one key describes
        std::vector<vcl::TVarRec> values;
        for (int j = 0; j < n; ++j)
            values.emplace_back(j);
        build(values);
    }

    // A method that calls host code making calls of new shapes meanwhile.
    static py::PyMethodDef methods[] = {
        {"shapes",
         [](PPyObject, PPyObject) -> PPyObject {
             // Python calls this function from C code, which a C++ exception must not unwind
             // through; the boundary turns it into a Python error.
             return RunAtBoundary([&] {
                 TPythonEngine& e = GetPythonEngine();
                 // Twenty more shapes are prepared while the outer PyObject_CallMethod is still
                 // running. That call's own prepared entry must survive them.
                 for (int n = 1; n <= 20; ++n) {
                     std::vector<vcl::TVarRec> values(static_cast<std::size_t>(n),
                                                      vcl::TVarRec(2.5L));
                     // The temporary format string lives until the end of the full expression, so
                     // its pointer stays valid throughout the call.
                     e.Py_XDECREF(e.Py_BuildValue(
                         ("(" + std::string(static_cast<std::size_t>(n), 'd') + ")").c_str(),
                         values));
                 }
                 return e.PyLong_FromLong(1);
             });
         },
         py::meth::VarArgs, nullptr},
        {nullptr, nullptr, 0, nullptr}};
    // The method table is static because the function objects made from it keep pointing into it
    // after this call returns.
    ASSERT_NE(engine_->Py_InitModule("shapemod", methods), nullptr);
    Run("import shapemod\nclass C:\n  def m(self, a, b):\n    shapemod.shapes()\n    return (a, "
        "b)\nc = C()\n");
    // The dictionary keeps ownership of `c`; this is a borrowed reference and is not released
    // below.
    PPyObject c = engine_->PyDict_GetItemString(globals_, "c");
    // The script calls `shapes` before it returns its arguments, so `(3, 4.5)` comes back only if
    // both were passed correctly and the nested calls did not disturb the outer one.
    PPyObject r = engine_->PyObject_CallMethod(c, "m", "(id)", {3, 4.5});
    EXPECT_EQ(Repr(r), "(3, 4.5)");
    engine_->Py_XDECREF(r);
}

TEST_P(InterfaceTest, ParseTupleFillsTheGivenAddresses) {
    PPyObject args = Eval("(3, 'abc', 2.5)");
    ASSERT_NE(args, nullptr);
    int i = 0;
    const char* s = nullptr;
    double d = 0;
    // Each address must match its format letter: `i` writes an int, `s` a `const char*`, `d` a
    // double. The text is not copied; `s` points into the string object, so it must be read before
    // `args` is released.
    ASSERT_NE(engine_->PyArg_ParseTuple(args, "isd", {&i, &s, &d}), 0);
    EXPECT_EQ(i, 3);
    EXPECT_STREQ(s, "abc");
    EXPECT_EQ(d, 2.5);
    EXPECT_EQ(engine_->PyArg_ParseTuple(args, "ii", {&i, &i}), 0); // wrong types: TypeError set
    EXPECT_NE(engine_->PyErr_Occurred(), nullptr);
    // A pending error would otherwise be carried into the calls that follow.
    engine_->PyErr_Clear();
    engine_->Py_DECREF(args);
    PPyObject one = Eval("41");
    // PyArg_Parse reads the object itself, whereas PyArg_ParseTuple expects a tuple around the
    // arguments.
    ASSERT_NE(engine_->PyArg_Parse(one, "i", {&i}), 0);
    EXPECT_EQ(i, 41);
    engine_->Py_DECREF(one);
}

TEST_P(InterfaceTest, TypeTestsAreExactAndFalseForNull) {
    Run("class C:\n  def m(self): pass\n"
        "def f(): pass\n"
        "c = C()\n");
    struct Case {
        const char* expr;
        bool function, instance, klass, integer, string;
    };
    // At most one flag is set per row. A bound method such as `c.m` sets none, and both script and
    // built-in classes count as classes.
    const Case cases[] = {
        {"len", true, false, false, false, false},
        {"f", true, false, false, false, false},
        {"c.m", false, false, false, false, false},
        {"c", false, true, false, false, false},
        {"C", false, false, true, false, false},
        {"int", false, false, true, false, false},
        {"5", false, false, false, true, false},
        {"True", false, false, false, false, false}, // bool is not exactly int
        {"'x'", false, false, false, false, true},
        {"ValueError('v')", false, false, false, false,
         false}, // built-in class: not an instance of a class statement
    };
    for (const Case& k : cases) {
        PPyObject ob = Eval(k.expr);
        ASSERT_NE(ob, nullptr) << k.expr;
        EXPECT_EQ(engine_->PyFunction_Check(ob), k.function) << k.expr;
        EXPECT_EQ(engine_->PyInstance_Check(ob), k.instance) << k.expr;
        EXPECT_EQ(engine_->PyClass_Check(ob), k.klass) << k.expr;
        EXPECT_EQ(engine_->PyInt_Check(ob), k.integer) << k.expr;
        EXPECT_EQ(engine_->PyString_Check(ob), k.string) << k.expr;
        engine_->Py_DECREF(ob);
    }
    EXPECT_FALSE(engine_->PyString_Check(nullptr) || engine_->PyFloat_Check(nullptr) ||
                 engine_->PyInt_Check(nullptr) || engine_->PyTuple_Check(nullptr) ||
                 engine_->PyInstance_Check(nullptr) || engine_->PyClass_Check(nullptr) ||
                 engine_->PyMethod_Check(nullptr) || engine_->PyList_Check(nullptr) ||
                 engine_->PyDict_Check(nullptr) || engine_->PyModule_Check(nullptr) ||
                 engine_->PyFunction_Check(nullptr));
}

TEST_P(InterfaceTest, ReferenceCountsLeaveImmortalObjectsAlone) {
    PPyObject none = engine_->Py_None();
    const auto before = none->ob_refcnt;
    engine_->Py_INCREF(none);
    // From 3.12 None is immortal and its count must not move. Before that it rises by one, and the
    // release below brings it back. A release that ignored immortality would leave the count one
    // too low on the newer versions.
    EXPECT_EQ(none->ob_refcnt, engine_->PythonMinorVersion() >= 12 ? before : before + 1);
    engine_->Py_DECREF(none);
    EXPECT_EQ(none->ob_refcnt, before);
    // An ordinary object is freed at zero: its weak reference dies with it.
    Run("import weakref\nclass C: pass\n");
    PPyObject obj = Eval("C()");
    ASSERT_NE(obj, nullptr);
    // Eval's result is the only reference, so the single release below must destroy the object.
    EXPECT_EQ(obj->ob_refcnt, 1);
    // The script has already imported weakref, so PyImport_AddModule finds the loaded module. The
    // argument tuple holds `obj` only during the call, and the weak reference does not keep it
    // alive.
    PPyObject weak =
        engine_->PyObject_CallMethod(engine_->PyImport_AddModule("weakref"), "ref", "(O)", {obj});
    ASSERT_NE(weak, nullptr);
    engine_->Py_DECREF(obj);
    // Calling a weak reference returns its target, or None once the target is gone. A leaked
    // reference would give back the object instead.
    PPyObject target = engine_->PyObject_CallObject(weak, nullptr);
    EXPECT_EQ(target, engine_->Py_None());
    engine_->Py_XDECREF(target);
    engine_->Py_DECREF(weak);
}

TEST_P(InterfaceTest, ExecCodeModuleRunsCodeAsAModule) {
    PPyObject code = engine_->Py_CompileString("answer = 6 * 7\n", "answer.py", py::kFileInput);
    ASSERT_NE(code, nullptr);
    PPyObject m = engine_->PyImport_ExecCodeModule("answer", code);
    ASSERT_NE(m, nullptr);
    // `__file__` comes from the file name given at compile time, since the call itself passes only
    // a module name and the code.
    EXPECT_EQ(Repr(engine_->PyDict_GetItemString(engine_->PyModule_GetDict(m), "__file__")),
              "'answer.py'");
    EXPECT_EQ(Repr(engine_->PyDict_GetItemString(engine_->PyModule_GetDict(m), "answer")), "42");
    engine_->Py_DECREF(m);
    engine_->Py_DECREF(code);

    // The code removes its own module from `sys.modules` while it runs. The lookup after execution
    // then finds nothing, which has to end in null and an ImportError even though the code raised
    // no error.
    code = engine_->Py_CompileString("import sys\ndel sys.modules['vanishing']\n", "v.py",
                                     py::kFileInput);
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(engine_->PyImport_ExecCodeModule("vanishing", code), nullptr);
    ASSERT_TRUE(engine_->PyErr_ExceptionMatches(*engine_->PyExc_ImportError));
    PPyObject type, value, tb;
    // Fetching takes the error out of the interpreter and hands over three references. The
    // traceback may be null, which is why the release loop uses the X form.
    engine_->PyErr_Fetch(&type, &value, &tb);
    // The value may still be the bare message rather than an exception object; str gives the same
    // text for either.
    PPyObject text = engine_->PyObject_Str(value);
    EXPECT_EQ(std::string(engine_->PyUnicode_AsUTF8(text)).rfind("Loaded module vanishing", 0), 0u);
    for (PPyObject o : {text, type, value, tb, code})
        engine_->Py_XDECREF(o);
}

TEST_P(InterfaceTest, LineNumbersFromTheLineTableMatchTheInterpreter) {
    Run("def f(x):\n"
        "    y = x + 1\n"
        "    for i in range(3):\n"
        "        y += i\n"
        "    return y\n");
    PPyObject code = Eval("f.__code__");
    PPyObject size = Eval("len(f.__code__.co_code)");
    ASSERT_TRUE(code && size);
    ASSERT_NE(engine_->PyCode_Addr2Line_Raw, nullptr); // every real Python 3 exports it
    auto* raw = engine_->PyCode_Addr2Line_Raw;
    std::vector<int> exported, walked;
    // Bytecode is laid out in two-byte units, so stepping by 2 visits each instruction address.
    for (int addr = 0; addr < engine_->PyLong_AsLong(size); addr += 2) {
        exported.push_back(engine_->PyCode_Addr2Line(code, addr));
        // With the exported function's pointer set to null, the same call falls back to walking
        // the line table. The pointer is put back before the next round, because otherwise
        // `exported` would hold walked results too and the comparison would prove nothing.
        engine_->PyCode_Addr2Line_Raw = nullptr;
        walked.push_back(engine_->PyCode_Addr2Line(code, addr));
        engine_->PyCode_Addr2Line_Raw = raw;
    }
    engine_->PyErr_Clear(); // co_lnotab is deprecated (a warning) from 3.12
    EXPECT_EQ(walked, exported);
    engine_->Py_DECREF(code);
    engine_->Py_DECREF(size);
}

TEST_P(InterfaceTest, InitModuleEntersTheModuleInSysModules) {
    static py::PyMethodDef methods[] = {{"twice",
                                         [](PPyObject, PPyObject args) -> PPyObject {
                                             return RunAtBoundary([&] {
                                                 TPythonEngine& e = GetPythonEngine();
                                                 long v = 0;
                                                 // A failed parse has already set the Python error,
                                                 // so null is returned to pass it on. The explicit
                                                 // PPyObject type is needed because all returns of
                                                 // the lambda must deduce the same type.
                                                 if (!e.PyArg_ParseTuple(args, "l", {&v}))
                                                     return PPyObject{nullptr};
                                                 if (v < 0)
                                                     throw std::runtime_error("negative input");
                                                 return e.PyLong_FromLong(2 * v);
                                             });
                                         },
                                         py::meth::VarArgs, nullptr},
                                        {nullptr, nullptr, 0, nullptr}};
    ASSERT_NE(engine_->Py_InitModule("hostmod", methods), nullptr);
    Run("import hostmod\nassert hostmod.twice(21) == 42\n");
    // A C++ exception inside a published function arrives as a Python error.
    Run("try:\n  hostmod.twice(-1)\nexcept RuntimeError as e:\n  caught = str(e)\n");
    EXPECT_EQ(Repr(engine_->PyDict_GetItemString(globals_, "caught")), "'negative input'");
}

TEST_P(InterfaceTest, CompareAndFindMethodUseTheirPython3Forms) {
    PPyObject one = engine_->PyLong_FromLong(1), two = engine_->PyLong_FromLong(2);
    // Python 3 has no three-way comparison in its C API, so the engine supplies the -1, 0 or 1
    // itself.
    EXPECT_EQ(engine_->PyObject_Compare(one, two), -1);
    EXPECT_EQ(engine_->PyObject_Compare(two, one), 1);
    EXPECT_EQ(engine_->PyObject_Compare(one, one), 0);
    static py::PyMethodDef methods[] = {{"self",
                                         [](PPyObject self, PPyObject) -> PPyObject {
                                             // `self` is borrowed, while a result must be a
                                             // reference the caller owns. Without the increment,
                                             // releasing the result would take away a reference
                                             // held elsewhere.
                                             GetPythonEngine().Py_INCREF(self);
                                             return self;
                                         },
                                         py::meth::VarArgs, nullptr},
                                        {nullptr, nullptr, 0, nullptr}};
    // The method found is bound to `two`, so calling it without arguments must return that very
    // object.
    PPyObject bound = engine_->Py_FindMethod(methods, two, "self");
    ASSERT_NE(bound, nullptr);
    PPyObject result = engine_->PyObject_CallObject(bound, nullptr);
    EXPECT_EQ(result, two);
    EXPECT_EQ(engine_->Py_FindMethod(methods, two, "Self"), nullptr); // exact names
    EXPECT_TRUE(engine_->PyErr_ExceptionMatches(*engine_->PyExc_AttributeError));
    engine_->PyErr_Clear();
    for (PPyObject o : {result, bound, one, two})
        engine_->Py_XDECREF(o);
}

// Each TEST_P above runs once per entry in kPythonVersions, so expectations must hold for all of
// them or branch on the minor version.
INSTANTIATE_TEST_SUITE_P(Versions, InterfaceTest, testing::ValuesIn(kPythonVersions), VersionName);

TEST(LineTableWalk, FollowsTheAddressAndLineIncrements) {
    const unsigned char table[] = {6, 1, 8, 2};
    const std::pair<int, int> cases[] = {{5, 10}, {6, 11}, {14, 13}, {15, 13}};
    for (const auto& [address, line] : cases)
        EXPECT_EQ(TPythonInterface::Addr2LineWalk(table, 10, address), line) << address;
    const unsigned char back[] = {2, 3, 2, 0xFE}; // a line increment of -2
    EXPECT_EQ(TPythonInterface::Addr2LineWalk(back, 10, 5), 11);
}

TEST(Boundary, ErrorResultsByResultType) {
    EXPECT_EQ(RunAtBoundary([]() -> PPyObject { throw std::runtime_error("x"); }), nullptr);
    // A thrown int belongs to no exception class, so this shows that the boundary catches any
    // type. Integer results report failure as -1, object results as null.
    EXPECT_EQ(RunAtBoundary([]() -> int { throw 1; }), -1);
    EXPECT_EQ(RunAtBoundary([]() -> py::Py_ssize_t { throw vcl::Exception("x"); }), -1);
    // A leading argument replaces the default error result, for callbacks where -1 would not mean
    // failure.
    EXPECT_EQ(RunAtBoundary(7, []() -> int { throw 1; }), 7);
    EXPECT_EQ(RunAtBoundary([] { return 5; }), 5);
}
