// Host values to Python objects and back.
#include "ScriptFixture.h"

#include "vcl/StringList.h"

#include <climits>
#include <cmath>

using pyhost::testing::ScriptTest;
using namespace pyhost;

// Each case turns one variant into a new Python object and compares its repr, which shows the type
// as well as the value: True and not 1, 'ole' with its quotes. The last eight cases are empty or
// of a kind that has no Python counterpart here, and these give None instead of raising.
TEST_F(ScriptTest, VariantsBecomePythonObjects) {
    struct Case {
        vcl::Variant v;
        const char* repr;
    };
    // 1 << 40 needs more than 32 bits, so that case covers the 64-bit path. 1.5 and 2.25 are exact
    // in binary, so single and double precision print the same digits.
    const Case cases[] = {
        {vcl::Variant(5), "5"},
        {vcl::Variant::SmallInt(-3), "-3"},
        {vcl::Variant(std::int64_t{1} << 40), "1099511627776"},
        {vcl::Variant(true), "True"},
        {vcl::Variant(false), "False"},
        {vcl::Variant::Single(1.5f), "1.5"},
        {vcl::Variant(2.25), "2.25"},
        {vcl::Variant(vcl::Currency::FromDouble(1.5)), "1.5"},
        {vcl::Variant("h\xc3\xa9llo"), "'h\xc3\xa9llo'"},
        {vcl::Variant::OleStr("ole"), "'ole'"},
        {vcl::Variant(std::string("a\0b", 3)), "'a'"}, // cut at the zero character
        {vcl::Variant(std::string("\xff")),
         "'\\udcff'"}, // a byte that is not UTF-8 survives escaped
        {vcl::Variant(), "None"},
        {vcl::Variant::Null(), "None"},
        {vcl::Variant::Date(45000.5), "None"},
        {vcl::Variant::Byte(7), "None"},
        {vcl::Variant::Error(1), "None"},
        {vcl::Variant::OfType(vcl::varArray | vcl::varInteger), "None"},
        {vcl::Variant::OfType(vcl::varByRef | vcl::varInteger), "None"},
        {vcl::Variant::OfType(vcl::varDispatch), "None"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ReprAndRelease(E().VariantAsPyObject(c.v)), c.repr) << c.repr;
}

TEST_F(ScriptTest, PythonObjectsBecomeVariants) {
    // The three classes derive from int, str and float. The cases below show that their instances
    // convert like the base type, while the class Color itself has no counterpart.
    E().ExecString(R"(
import enum
class Color(enum.IntEnum):
    RED = 7
class Name(str): pass
class Real(float): pass
)");
    struct Case {
        const char* expr;
        vcl::Variant expected;
    };
    // An integer takes the narrowest kind that holds it: -2**31 still fits 32 bits, 2**31 needs
    // 64, and 2**70 fits neither and becomes a double. The 32-bit minimum is written as
    // -2147483647 - 1 because 2147483648 is too large for an int literal and would pick a wider
    // type. Objects without a counterpart, None among them, give the integer 1.
    const Case cases[] = {
        {"7", vcl::Variant(7)},
        {"-2**31", vcl::Variant(-2147483647 - 1)},
        {"2**31", vcl::Variant(std::int64_t{2147483648})},
        {"-2**63", vcl::Variant(INT64_MIN)},
        {"2**70", vcl::Variant(1180591620717411303424.0)},
        {"True", vcl::Variant(true)},
        {"False", vcl::Variant(false)},
        {"1.5", vcl::Variant(1.5)},
        {"'abc'", vcl::Variant("abc")},
        {"'\\udcff'", vcl::Variant(std::string("\xff"))}, // back to the byte it escaped
        {"b'xy'", vcl::Variant("xy")},
        {"Color.RED", vcl::Variant(7)},
        {"Name('n')", vcl::Variant("n")},
        {"Real(0.5)", vcl::Variant(0.5)},
        {"None", vcl::Variant(1)},
        {"(1, 2)", vcl::Variant(1)},
        {"[1]", vcl::Variant(1)},
        {"{}", vcl::Variant(1)},
        {"Color", vcl::Variant(1)},
    };
    for (const Case& c : cases) {
        PPyObject obj = E().EvalString(c.expr);
        const vcl::Variant v = E().PyObjectAsVariant(obj);
        // The kind is compared apart from the value, so that a right number in the wrong kind,
        // such as True arriving as 1, fails whatever the equality of variants accepts.
        EXPECT_EQ(vcl::VarType(v), vcl::VarType(c.expected)) << c.expr;
        EXPECT_TRUE(v == c.expected) << c.expr << " gave " << vcl::VarToStr(v);
        E().Py_DECREF(obj);
    }
    // A null pointer gets the same fallback value as an object without a counterpart.
    EXPECT_TRUE(E().PyObjectAsVariant(nullptr) == vcl::Variant(1));
    // 10**400 is above the largest double, about 1.8e308, so it becomes positive infinity and no
    // overflow error comes out.
    PPyObject huge = E().EvalString("10**400");
    EXPECT_TRUE(E().PyObjectAsVariant(huge) == vcl::Variant(HUGE_VAL));
    E().Py_DECREF(huge);
}

TEST_F(ScriptTest, TypedValuesBecomeTupleListAndDictElements) {
    const std::string shortText = "sh", longText = "long", empty;
    const vcl::Variant variant(3);
    PPyObject obj = E().MakePyString("passed");
    E().Py_INCREF(obj); // the array hands this reference on
    // Taken after the extra reference was added, so once the array's reference is used up and the
    // tuple is gone, the count must be one lower.
    const auto count = obj->ob_refcnt;
    // A vector: a braced TVarRecs would not outlive its declaration.
    const std::vector<vcl::TVarRec> items{5,
                                          true,
                                          'A',
                                          2.5L,
                                          vcl::TVarRec::ShortString(shortText),
                                          static_cast<void*>(obj),
                                          "pc",
                                          longText,
                                          vcl::Currency::FromDouble(1.5),
                                          variant,
                                          empty,
                                          5LL};
    // As an element the character 'A' becomes its code 65, whereas as a dict key below it becomes
    // the text 'A'.
    EXPECT_EQ(ReprAndRelease(E().ArrayToPyTuple(items)),
              "(5, True, 65, 2.5, 'sh', 'passed', 'pc', 'long', 1.5, 3, '', 5)");
    EXPECT_EQ(obj->ob_refcnt, count - 1);
    // The same items are converted a second time and hand on a reference again. Without this one
    // the list would use up the test's own reference.
    E().Py_INCREF(obj);
    EXPECT_EQ(ReprAndRelease(E().ArrayToPyList(items)),
              "[5, True, 65, 2.5, 'sh', 'passed', 'pc', 'long', 1.5, 3, '', 5]");
    EXPECT_EQ(ReprAndRelease(E().ArrayToPyTuple({})), "()");
    EXPECT_EQ(ReprAndRelease(E().ArrayToPyTuple({nullptr})), "(None,)");

    const vcl::Variant key("v");
    // Ten values make five pairs but only four entries: the second "k" replaces 2.5 with 9 and
    // keeps the place of the first.
    EXPECT_EQ(
        ReprAndRelease(E().ArrayToPyDict({'A', 1, "k", 2.5, longText, "x", key, true, "k", 9})),
        "{'A': 1, 'k': 9, 'long': 'x', 'v': True}");
    EXPECT_EQ(obj->ob_refcnt, count - 1);
    E().Py_DECREF(obj);
}

TEST_F(ScriptTest, TypedValuesOfKindsNotAllowedAreRefusedWithoutLeaks) {
    PPyObject obj = E().MakePyString("counted");
    vcl::TObject host;
    const auto count = obj->ob_refcnt;
    // Runs one call that must throw. The count was read before the reference for the call is
    // added, so the call has to use up that reference even though it fails.
    auto expectRefused = [&](auto make) {
        E().Py_INCREF(obj);
        try {
            make();
            ADD_FAILURE() << "no exception";
        } catch (const vcl::Exception& e) {
            EXPECT_STREQ(e.what(), "Argument type not allowed");
        }
        EXPECT_EQ(obj->ob_refcnt, count); // the partly built container was released
    };
    // In each of these four calls obj stands before the refused value, so a container filled in
    // order already holds it when the exception comes.
    expectRefused([&] { E().ArrayToPyTuple({static_cast<void*>(obj), &host}); });
    expectRefused([&] { E().ArrayToPyList({static_cast<void*>(obj), L'w'}); });
    // The integer 1 is refused here as a key, although the same kind is accepted as a value.
    expectRefused([&] { E().ArrayToPyDict({"a", static_cast<void*>(obj), 1, 2}); });
    expectRefused([&] { E().ArrayToPyDict({"a", static_cast<void*>(obj), "b", L"wide"}); });
    try {
        E().ArrayToPyDict({"a", 1, "b"});
        ADD_FAILURE() << "no exception";
    } catch (const vcl::Exception& e) {
        EXPECT_STREQ(e.what(), "You must provide an even number of arguments");
    }
    E().Py_DECREF(obj);
}

// Unlike the typed arrays above, these two calls leave the caller its own references and add one
// for each container. Here a sits in both the tuple and the list (+2) and b only in the tuple
// (+1), and releasing the containers takes the counts back to where they began.
TEST_F(ScriptTest, MakePyTupleAndListAddOneCountEach) {
    PPyObject a = E().MakePyString("a"), b = E().PyFloat_FromDouble(1.25);
    const auto ca = a->ob_refcnt, cb = b->ob_refcnt;
    PPyObject t = E().MakePyTuple({a, b});
    // A null element is stored as None.
    PPyObject l = E().MakePyList({a, nullptr});
    EXPECT_EQ(a->ob_refcnt, ca + 2);
    EXPECT_EQ(b->ob_refcnt, cb + 1);
    EXPECT_EQ(ReprAndRelease(t), "('a', 1.25)");
    EXPECT_EQ(ReprAndRelease(l), "['a', None]");
    EXPECT_EQ(a->ob_refcnt, ca);
    EXPECT_EQ(b->ob_refcnt, cb);
    E().Py_DECREF(a);
    E().Py_DECREF(b);
}

TEST_F(ScriptTest, StringListsToAndFromPython) {
    vcl::TStringList lines;
    lines.Add("one");
    lines.Add(std::string("t\0wo", 4));
    lines.Add("");
    // On the way to Python a string ends at its first zero character, so "t\0wo" arrives as 't'.
    EXPECT_EQ(ReprAndRelease(E().StringsToPyList(lines)), "['one', 't', '']");
    EXPECT_EQ(ReprAndRelease(E().StringsToPyTuple(lines)), "('one', 't', '')");

    PPyObject list = E().EvalString("[1, 'x', None, 'a\\x00b']");
    // Elements that are not strings are stored as their text. The old three lines are replaced,
    // not added to, hence a count of 4 and not 7.
    E().PyListToStrings(list, lines);
    ASSERT_EQ(lines.Count(), 4);
    EXPECT_EQ(lines.Strings(0), "1");
    EXPECT_EQ(lines.Strings(2), "None");
    // In this direction the zero character is kept, and all three bytes arrive.
    EXPECT_EQ(lines.Strings(3), std::string("a\0b", 3));
    try {
        E().PyTupleToStrings(list, lines);
        ADD_FAILURE() << "no exception";
    } catch (const EPythonError& e) {
        EXPECT_STREQ(e.what(), "the python object is not a tuple");
    }
    E().Py_DECREF(list);
    PPyObject tuple = E().EvalString("(2.5,)");
    E().PyTupleToStrings(tuple, lines);
    EXPECT_EQ(lines.Count(), 1);
    EXPECT_EQ(lines.Strings(0), "2.5");
    try {
        E().PyListToStrings(tuple, lines);
        ADD_FAILURE() << "no exception";
    } catch (const EPythonError& e) {
        EXPECT_STREQ(e.what(), "the python object is not a list");
    }
    EXPECT_EQ(lines.Count(), 1); // untouched by the refused call
    E().Py_DECREF(tuple);
}

TEST_F(ScriptTest, ObjectTextKeepsEveryByte) {
    EXPECT_EQ(E().PyObjectAsString(nullptr), "");
    // The length is given because the text holds a zero byte, where the constructor would
    // otherwise stop.
    const std::string bytes("\xff\xfe ok \x00 \xc3\xa9", 10);
    PPyObject s = E().MakePyString(bytes);
    EXPECT_EQ(E().PyObjectAsString(s), bytes); // round trip through surrogateescape
    E().Py_DECREF(s);
    PPyObject lone = E().EvalString("'x\\ud800y'"); // a surrogate no escape made
    // surrogateescape only turns U+DC80 to U+DCFF back into bytes. U+D800 lies outside that range,
    // so it comes out spelled as a backslash escape.
    EXPECT_EQ(E().PyObjectAsString(lone), "x\\ud800y");
    // A Python error left pending here would surface in some later, unrelated call.
    EXPECT_EQ(E().PyErr_Occurred(), nullptr);
    E().Py_DECREF(lone);
    PPyObject none = E().ReturnNone();
    EXPECT_EQ(E().PyObjectAsString(none), "None");
    E().Py_DECREF(none);
}

// A currency reaches Python as its scaled value divided by 10000, the same
// float on every path (typed values and Py_BuildValue).
TEST_F(ScriptTest, CurrencyIsTheScaledValueOver10000OnEveryPath) {
    // These are raw scaled values, not amounts: 70001 stands for 7.0001. A single division gives
    // the double nearest to the decimal value, and so the short repr.
    const std::pair<std::int64_t, const char*> cases[] = {
        {12345, "1.2345"}, {1, "0.0001"}, {-3, "-0.0003"}, {10000 * 7 + 1, "7.0001"}, {0, "0.0"}};
    for (const auto& [scaled, text] : cases) {
        const vcl::TVarRec value(vcl::Currency{scaled});
        EXPECT_EQ(ReprAndRelease(E().VarRecAsPyObject(value)), text) << scaled;
        EXPECT_EQ(ReprAndRelease(E().Py_BuildValue("d", {value})), text) << scaled;
        EXPECT_EQ(ReprAndRelease(E().ArrayToPyTuple({value})), std::string("(") + text + ",)")
            << scaled;
    }
}
