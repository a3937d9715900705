// Points, rectangles and by-reference boxes.

#include "BridgeFixture.h"

namespace bridgetest {
namespace {

using namespace pyhost;

// Attribute names of points and rectangles are matched without regard to case, for reading and
// writing. Failed writes must leave the old field values in place.
TEST_F(BridgeTest, RecordsReadAndWriteTheirFieldsInAnyCase) {
    TPyPoint* p = CreatePoint({0, 0});
    TPyRect* r = CreateRect({1, 2, 3, 4});
    ASSERT_NE(p, nullptr);
    ASSERT_NE(r, nullptr);
    SetMain("p", p->GetSelf());
    SetMain("r", r->GetSelf());
    // The names in the main module hold references of their own, so the ones from CreatePoint and
    // CreateRect can be given up here.
    E().Py_DECREF(p->GetSelf());
    E().Py_DECREF(r->GetSelf());
    EXPECT_EQ(EvalStr("repr(p)"), "(0, 0)");
    EXPECT_EQ(EvalStr("str(r)"), "(1, 2, 3, 4)");
    Exec("p.X = 5\np.y = -6\nr.left = 10\nr.BOTTOM = 40\n");
    EXPECT_EQ(EvalStr("(p.x, p.Y, r.Left, r.top, r.Right, r.bottom)"), "(5, -6, 10, 2, 3, 40)");
    // Runs a snippet in the main module's globals and returns the exception's type and text as one
    // string, so each failure can be compared from C++.
    Exec(R"(
def err(code):
    try:
        exec(code, globals())
    except Exception as e:
        return type(e).__name__ + ': ' + str(e)
    return 'no error'
)");
    struct Case {
        const char* code;
        // Errors quote the name as the script spelled it. Fields take 32-bit integers: -2**31 - 1
        // is one below the lowest. True is refused, unlike for integer published properties, and
        // deleting a field reports the same error as a value of the wrong type.
        const char* error;
    } cases[] = {
        {"p.x = 'a'", "AttributeError: the attribute \"x\" must be an integer"},
        {"p.z = 1", "AttributeError: Unknown attribute \"z\""},
        {"p.z = 'a'", "AttributeError: the attribute \"z\" must be an integer"}, // value first
        {"p.x = 2**40", "OverflowError: the attribute \"x\" must be a 32-bit integer"},
        {"p.x = -2**31 - 1", "OverflowError: the attribute \"x\" must be a 32-bit integer"},
        {"p.x = 1.0", "AttributeError: the attribute \"x\" must be an integer"},
        {"p.x = True", "AttributeError: the attribute \"x\" must be an integer"},
        {"del r.Top", "AttributeError: the attribute \"Top\" must be an integer"},
        {"p.q", "AttributeError: Unknown attribute \"q\""},
        {"r.Width", "AttributeError: Unknown attribute \"Width\""},
        {"import bridgetest\nbridgetest.CreatePoint",
         "AttributeError: module 'bridgetest' has no attribute 'CreatePoint'"},
    };
    // Triple quotes let a snippet contain single quotes and line breaks, but it must not contain
    // three double quotes in a row.
    for (const Case& c : cases)
        EXPECT_EQ(EvalStr(std::string("err(\"\"\"") + c.code + "\"\"\")"), c.error) << c.code;
    // x still has the 5 from the first writes and Top its initial 2.
    EXPECT_EQ(EvalStr("(p.x, r.Top)"), "(5, 2)");
    Exec("del p, r\n");
}

TEST_F(BridgeTest, ObjectsAsRecordsGiveZerosForWrongTypes) {
    TPyPoint* p = CreatePoint({3, 4});
    TPyRect* r = CreateRect({5, 6, 7, 8});
    // Nonzero values are put in first, so that the zeros expected below must have been written by
    // the conversion.
    vcl::TPoint pt{9, 9};
    vcl::TRect rc{9, 9, 9, 9};
    PyObjectAsPoint(p->GetSelf(), pt);
    PyObjectAsRect(r->GetSelf(), rc);
    EXPECT_EQ(pt, (vcl::TPoint{3, 4}));
    EXPECT_EQ(rc, (vcl::TRect{5, 6, 7, 8}));
    // Null, None and a record of the other kind are all wrong types for a point.
    for (PPyObject wrong : {static_cast<PPyObject>(nullptr), E().Py_None(), r->GetSelf()}) {
        pt = {9, 9};
        PyObjectAsPoint(wrong, pt);
        EXPECT_EQ(pt, (vcl::TPoint{0, 0}));
    }
    rc = {9, 9, 9, 9};
    PyObjectAsRect(p->GetSelf(), rc);
    EXPECT_EQ(rc, (vcl::TRect{}));
    EXPECT_TRUE(PyPoint_Check(p->GetSelf()));
    EXPECT_FALSE(PyPoint_Check(r->GetSelf()));
    EXPECT_TRUE(PyRect_Check(r->GetSelf()));
    EXPECT_FALSE(PyRect_Check(nullptr));
    E().Py_DECREF(p->GetSelf());
    E().Py_DECREF(r->GetSelf());
    // A wrong type raises no Python error, so zeros alone do not tell it from a real (0, 0); the
    // Check functions do.
    EXPECT_EQ(TakeError(), "");
}

// Works on text alone and therefore needs no interpreter fixture.
TEST(RecordTexts, SourceFragmentsByTypeName) {
    std::string text;
    struct Case {
        const char* type;
        const char* make;
        const char* back;
    } cases[] = {
        {"TPoint", "CreatePoint( Bounds ).GetSelf", "PyObjectAsPoint( Value )"},
        {"trect", "CreateRect( Bounds ).GetSelf", "PyObjectAsRect( Value )"},
        {"TSize", "Py_None", ""},
    };
    for (const Case& c : cases) {
        MakeRecord("Bounds", c.type, text);
        EXPECT_EQ(text, c.make);
        // The old text is replaced by a marker, so the empty result for TSize proves that the
        // output is cleared.
        text = "x";
        PyObjectAsRecord(c.type, text);
        EXPECT_EQ(text, c.back);
        // A type counts as implemented exactly when it has a fragment for the way back.
        EXPECT_EQ(IsImplementedRecord(c.type), std::string(c.back) != "");
    }
}

// The types exist before this test starts. A second Init must keep the global pointers and give
// the new owner no components, as anything owned by it would be destroyed with it at the end of
// the test.
TEST_F(BridgeTest, RecordAndBoxInitRunOnce) {
    TPyPointType* p = gPyPointType;
    TPyRectType* r = gPyRectType;
    TPyVarArgType* v = gPyVarArgType;
    vcl::TComponent other(nullptr);
    PyRecords::Init(&other, nullptr);
    PyVarArg::Init(&other, nullptr);
    EXPECT_EQ(gPyPointType, p);
    EXPECT_EQ(gPyRectType, r);
    EXPECT_EQ(gPyVarArgType, v);
    EXPECT_EQ(other.ComponentCount(), 0);
    EXPECT_EQ(p->TypeName(), "TPoint");
    EXPECT_EQ(r->TypeName(), "TRect");
    EXPECT_EQ(v->TypeName(), "VarArg");
}

TEST_F(BridgeTest, VarArgBoxHoldsOneValue) {
    TPyVarArg* box = CreateVarArg(E().Py_None());
    ASSERT_NE(box, nullptr);
    SetMain("box", box->GetSelf());
    E().Py_DECREF(box->GetSelf());
    EXPECT_EQ(EvalStr("repr(box)"), "<PyVarArg: None>");
    EXPECT_EQ(EvalInt("box.Value is None"), 1);
    Exec("s = 'text'\nbox.value = s\n");
    // The box keeps the very object it was given, not a copy.
    EXPECT_EQ(EvalInt("box.VALUE is s"), 1);
    EXPECT_EQ(EvalStr("str(box)"), "<PyVarArg: text>");
    // A value whose text is no valid UTF-8 (a surrogate-escaped byte) or holds
    // a zero character still has a repr, with every character kept.
    Exec("box.Value = b'\\xff'.decode('utf-8', 'surrogateescape') + '\\0z'\n");
    // The comparison is done in Python and returns a number, because a lone surrogate cannot be
    // encoded as UTF-8 for a C++ string.
    EXPECT_EQ(EvalInt("repr(box) == '<PyVarArg: ' + box.Value + '>'"), 1);
    Exec("box.Value = s\n");
    Exec(R"(
try:
    box.other = 1
except AttributeError as e:
    msg = str(e)
)");
    EXPECT_EQ(EvalStr("msg"), "Unknown attribute \"other\"");
    // Deleting Value empties the box; it reads as None everywhere.
    Exec("del box.Value\n");
    EXPECT_EQ(EvalInt("box.Value is None"), 1);
    EXPECT_EQ(EvalStr("repr(box)"), "<PyVarArg: None>");
    PPyObject self = Eval("box");
    EXPECT_EQ(ExtractValueOfVarArg(self), E().Py_None());
    E().Py_DECREF(self);
    // Anything that is not a box is handed back unchanged, null included.
    EXPECT_EQ(ExtractValueOfVarArg(E().Py_None()), E().Py_None());
    EXPECT_EQ(ExtractValueOfVarArg(nullptr), nullptr);
    Exec("del box\n");
}

TEST_F(BridgeTest, CreateVarArgTakesItsOwnReference) {
    PPyObject n = Eval("10**30"); // a fresh object, ours alone
    ASSERT_EQ(Refs(n), 1);
    TPyVarArg* box = CreateVarArg(n);
    // One reference is the test's and one the box's.
    EXPECT_EQ(Refs(n), 2);
    EXPECT_EQ(ExtractValueOfVarArg(box->GetSelf()), n);
    E().Py_DECREF(n);
    // The count is back to 1, so ExtractValueOfVarArg above added no reference: its result is
    // borrowed.
    EXPECT_EQ(Refs(n), 1); // the box's
    PPyObject replaced = Eval("'other'");
    // The box held the last reference to n, so n must not be used from here on.
    box->SetValue(replaced);
    E().Py_DECREF(replaced);
    E().Py_DECREF(box->GetSelf());
    EXPECT_EQ(TakeError(), "");
}

} // namespace
} // namespace bridgetest
