// Published properties by name, sets as lists, representation and the
// wrapper error reports.

#include "BridgeFixture.h"

#include <cstring>
#include <functional>

namespace bridgetest {
namespace {

using namespace pyhost;

// Bit n of the set, counted from the low bit of the first byte, stands for ordinal n. SetToList
// turns the bits into a list and ListToSet turns a list back into bits; both need the size in
// bytes, which bounds the ordinals they handle.
TEST_F(BridgeTest, SetsTravelAsListsOfOrdinals) {
    // 0x05 is binary 101, so bits 0 and 2 are set.
    unsigned char one = 0x05;
    PPyObject list = SetToList(&one, 1);
    EXPECT_EQ(E().PyObjectAsString(list), "[0, 2]");
    E().Py_DECREF(list);
    // The second byte starts at ordinal 8: 0x81 has its bits 0 and 7 set, which gives 8 and 15,
    // while the zero first byte adds nothing.
    unsigned char two[2] = {0x00, 0x81};
    list = SetToList(two, 2);
    EXPECT_EQ(E().PyObjectAsString(list), "[8, 15]");
    E().Py_DECREF(list);

    struct Case {
        const char* list;
        // A one-byte set has room for ordinals 0 to 7. In [0, 2, 9] the 9 is ignored and 1 + 4
        // gives 0x05; in [7, -1, 8] just the 7 counts, giving 0x80. A value that is no list gives
        // the empty set.
        unsigned char expected;
    } cases[] = {{"[0, 2, 9]", 0x05},
                 {"[]", 0x00},
                 {"[7, -1, 8]", 0x80},
                 {"'not a list'", 0x00},
                 // items that are no integers are no members
                 {"[None, 2]", 0x04},
                 {"['1', 3.0, 2**70, 1]", 0x02}};
    for (const Case& c : cases) {
        // All bits start set, so the expected values also prove that ListToSet clears what was
        // there before it adds members.
        unsigned char set = 0xFF;
        PPyObject value = Eval(c.list);
        ListToSet(value, &set, 1);
        EXPECT_EQ(set, c.expected) << c.list;
        E().Py_DECREF(value);
    }
    // Ignored items leave no Python error pending, not even 2**70, which fits no C integer.
    EXPECT_EQ(TakeError(), "");
}

// Drives one object through the integer accessors, the reader that makes Python objects and the
// writer that takes them. The steps build on each other: Count goes from 42 to 7 and then to 9.
TEST_F(BridgeTest, PublishedPropertiesByName) {
    TThing thing(nullptr);
    thing.Count = 42;
    thing.Ratio = 0.5;
    thing.Caption = "hello";
    thing.Enabled = true;
    thing.Style = vcl::TSet<vcl::TComponentStateFlag>::FromBits(0x05);
    thing.SetTag(-3);
    EXPECT_EQ(GetPropInteger(&thing, "count"), 42);
    EXPECT_EQ(GetPropInteger(&thing, "Tag"), -3);
    // Zero is the answer for a missing name, a property that is not ordinal and a null object, so
    // a caller cannot tell these from a property that really holds 0.
    EXPECT_EQ(GetPropInteger(&thing, "Missing"), 0);
    EXPECT_EQ(GetPropInteger(&thing, "Caption"), 0); // not ordinal
    EXPECT_EQ(GetPropInteger(nullptr, "Tag"), 0);
    // Writing to an unknown name does nothing. The write after it finds Count although the case
    // differs.
    SetPropInteger(&thing, "Missing", 5);
    SetPropInteger(&thing, "COUNT", 7);
    EXPECT_EQ(thing.Count, 7);

    struct Case {
        const char* name;
        // Count shows the 7 written just above. A set property reads as the integer of its bits,
        // here 0x05 as 5, and not as a list of ordinals; an event without a handler reads as None.
        const char* repr;
    } cases[] = {{"Count", "7"}, {"Ratio", "0.5"},    {"Caption", "'hello'"}, {"Enabled", "True"},
                 {"Style", "5"}, {"OnClick", "None"}, {"Name", "''"},         {"Tag", "-3"}};
    for (const Case& c : cases) {
        PPyObject v = GetPropertyAsPyObject(&thing, c.name);
        // Ends the test on null, because the value is used and released below.
        ASSERT_NE(v, nullptr) << c.name;
        PPyObject r = E().PyObject_Repr(v);
        EXPECT_EQ(E().PyObjectAsString(r), c.repr) << c.name;
        // The value and its repr are separate new references, so each needs its own release.
        E().Py_DECREF(r);
        E().Py_DECREF(v);
    }
    // Null comes back without a Python error being set, so callers have to test the result itself.
    EXPECT_EQ(GetPropertyAsPyObject(&thing, "Missing"), nullptr);
    EXPECT_EQ(GetPropertyAsPyObject(nullptr, "Count"), nullptr);
    EXPECT_EQ(TakeError(), "");

    PPyObject nine = Eval("9");
    PPyObject text = Eval("'world'");
    PPyObject half = Eval("2.25");
    EXPECT_TRUE(SetPropertyFromPyObject(&thing, "Count", nine));
    EXPECT_TRUE(SetPropertyFromPyObject(&thing, "Caption", text));
    EXPECT_TRUE(SetPropertyFromPyObject(&thing, "Ratio", half));
    // An event property refuses an integer with false, the same result as for an unknown name or a
    // null object.
    EXPECT_FALSE(SetPropertyFromPyObject(&thing, "OnClick", nine));
    EXPECT_FALSE(SetPropertyFromPyObject(&thing, "Missing", nine));
    EXPECT_FALSE(SetPropertyFromPyObject(nullptr, "Count", nine));
    EXPECT_EQ(thing.Count, 9);
    EXPECT_EQ(thing.Caption, "world");
    EXPECT_EQ(thing.Ratio, 2.25);
    for (PPyObject o : {nine, text, half})
        E().Py_DECREF(o);
}

// Each refused value must yield false, one exact TypeError and an unchanged property. The second
// half then shows how far the accepted types reach.
TEST_F(BridgeTest, PropertiesRefuseValuesTheyCannotTakeAndKeepTheirValue) {
    TThing thing(nullptr);
    thing.Count = 4;
    thing.Ratio = 0.5;
    thing.Caption = "kept";
    thing.Enabled = true;
    struct Case {
        const char* prop;
        const char* value;
        // The message names the property, its declared type and the Python type of the value.
        // 2**70 is an int, so its text complains about the 64-bit range instead of the type.
        const char* error;
    } cases[] = {
        {"Count", "None",
         "TypeError: property \"Count\" of type Integer needs an integer, not NoneType"},
        {"Count", "[1]",
         "TypeError: property \"Count\" of type Integer needs an integer, not list"},
        {"Count", "'5'", "TypeError: property \"Count\" of type Integer needs an integer, not str"},
        {"Count", "2.5",
         "TypeError: property \"Count\" of type Integer needs an integer, not float"},
        {"Count", "2**70",
         "TypeError: property \"Count\" of type Integer needs an integer of 64 bits, not int"},
        {"Enabled", "None",
         "TypeError: property \"Enabled\" of type Boolean needs an integer, not NoneType"},
        {"Ratio", "'0.25'", "TypeError: property \"Ratio\" of type Double needs a number, not str"},
        {"Caption", "5", "TypeError: property \"Caption\" of type String needs a string, not int"},
    };
    for (const Case& c : cases) {
        PPyObject value = Eval(c.value);
        EXPECT_FALSE(SetPropertyFromPyObject(&thing, c.prop, value)) << c.prop << " = " << c.value;
        // Taking the error here also clears it, so the next Eval starts with none pending.
        EXPECT_EQ(TakeError(), c.error);
        E().Py_DECREF(value);
    }
    // No refused value was converted on the way: 2.5 was not cut to 2, and '5' was not parsed.
    EXPECT_EQ(thing.Count, 4);
    EXPECT_EQ(thing.Ratio, 0.5);
    EXPECT_EQ(thing.Caption, "kept");
    EXPECT_TRUE(thing.Enabled);

    // What Python treats as such a value is taken: bool and int subclasses
    // as integers, an int as a float.
    Exec("import enum\nclass Level(enum.IntEnum):\n    HIGH = 7\n");
    struct Taken {
        const char* prop;
        // Count appears twice, and the rows run in order: True stores 1, then Level.HIGH
        // overwrites it with 7, which is the value checked at the end.
        const char* value;
    } taken[] = {{"Count", "True"}, {"Enabled", "False"}, {"Ratio", "3"}, {"Count", "Level.HIGH"}};
    for (const Taken& t : taken) {
        PPyObject value = Eval(t.value);
        EXPECT_TRUE(SetPropertyFromPyObject(&thing, t.prop, value)) << t.prop << " = " << t.value;
        E().Py_DECREF(value);
    }
    EXPECT_EQ(TakeError(), "");
    EXPECT_EQ(thing.Count, 7);
    EXPECT_FALSE(thing.Enabled);
    EXPECT_EQ(thing.Ratio, 3.0);
}

/// A class with a property that can be written but not read.
class TWriteOnly : public vcl::TObject {
    VCL_DECLARE_CLASS(TWriteOnly)
public:
    std::int32_t Secret = 0;
};
// Works on its own copy of the property record and clears the three getters, leaving the rest,
// setters included, as it was. Being constexpr, it can be used in the constant table below.
constexpr vcl::TPropInfo WithoutReader(vcl::TPropInfo p) {
    p.Access.GetOrd = nullptr;
    p.Access.GetFloat = nullptr;
    p.Access.GetStr = nullptr;
    return p;
}
// The entry is first built as an ordinary integer property and then stripped of its getters.
constexpr vcl::TPropInfo kWriteOnlyProps[] = {
    WithoutReader(
        vcl::Prop<&TWriteOnly::Secret, &TWriteOnly::Secret>("Secret", vcl::tkInteger, "Integer")),
};
// The definition refers to kWriteOnlyProps, so the table has to come before it.
VCL_DEFINE_CLASS(TWriteOnly, vcl::TObject, "Classes", kWriteOnlyProps, true, nullptr)

TEST_F(BridgeTest, APropertyWithoutReaderReadsAsMissing) {
    TWriteOnly obj;
    obj.Secret = 9;
    PPyObject read = nullptr;
    // The reader must notice the null getter before calling it. The outcome matches an unknown
    // name: null and no Python error.
    EXPECT_NO_THROW(read = GetPropertyAsPyObject(&obj, "Secret"));
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(TakeError(), "");
}

// The order is part of the contract: Name and Tag come before the properties of TThing, and
// '__assoc__' comes last.
TEST_F(BridgeTest, PropertyListsNamesInheritedFirst) {
    TPyThing thing(nullptr);
    PPyObject list = GetPropList(&thing);
    EXPECT_EQ(E().PyObjectAsString(list),
              "['Name', 'Tag', 'Count', 'Ratio', 'Caption', 'Enabled', 'Style', 'OnClick', "
              "'__assoc__']");
    E().Py_DECREF(list);
    // An object without published properties and a null object both give an empty list, not null,
    // and the caller still has to release it.
    TPlain plain;
    list = GetPropList(&plain);
    EXPECT_EQ(E().PyObjectAsString(list), "[]");
    E().Py_DECREF(list);
    list = GetPropList(nullptr);
    EXPECT_EQ(E().PyObjectAsString(list), "[]");
    E().Py_DECREF(list);
}

TEST_F(BridgeTest, ErrorReportsShowTheInstanceByClassAndAddress) {
    Exec("class TButton: pass\nb = TButton()\n");
    PPyObject b = Eval("b");
    // The expected text is built from the live address, since that differs from run to run. The
    // hex form has a fixed width of two digits for each pointer byte, so 16 digits on a 64-bit
    // platform.
    std::string shown = "<TButton instance at " + vcl::PointerToHex(b) + ">";
    EXPECT_EQ(ObjectRepr(b), shown);
    EXPECT_EQ(vcl::PointerToHex(b).size(), 2 * sizeof(void*));
    PPyObject n = Eval("12");
    PPyObject s = Eval("'text'");
    EXPECT_EQ(ObjectRepr(n), "12");
    // The text has no quotes, so strings are shown by their str and not by their repr.
    EXPECT_EQ(ObjectRepr(s), "text");

    // Supplies the class name TThing for the wrong-type message. With a null object in its place
    // the name is left empty and the message ends after "of type ".
    TThing received(nullptr);
    struct Case {
        // Each report is wrapped in a function so that the loop can plant another error before it
        // runs.
        std::function<void()> report;
        std::string error;
    } cases[] = {
        {[&] { UnknownProperty(b, "Foo"); },
         "AttributeError: unknown attribute \"Foo\" of object " + shown},
        {[&] { ErrorNoObject(b); },
         "Exception: object " + shown + " does not contain a host object"},
        {[&] { ErrorWrongExpectedType(b, "TForm"); },
         "TypeError: object " + shown + " must contain a Host object of class TForm"},
        {[&] { ErrorWrongPropertyType(b, &received, "Font", "TFont"); },
         "TypeError: in object " + shown +
             ", the property Font of type TFont received an object of type TThing"},
        {[&] { ErrorWrongPropertyType(b, nullptr, "Font", "TFont"); },
         "TypeError: in object " + shown +
             ", the property Font of type TFont received an object of type "},
        {[&] { ErrorWrongSetPropertyType(b, "Anchors", "TAnchors"); },
         "TypeError: in object " + shown +
             ", the property Anchors of type TAnchors is a set and must receive a Python list"},
        {[&] { ErrorTypeNotHandled(b, "OnClick", "TNotifyEvent"); },
         "TypeError: in object " + shown +
             ", type TNotifyEvent of the property OnClick is not yet handled"},
        {[&] { ErrorPropReadOnly(b, "Handle"); },
         "TypeError: the property Handle of the object " + shown + " is ReadOnly"},
        {[&] { ErrorBadEventType(b, "OnClick"); },
         "TypeError: in object " + shown +
             ", the property OnClick must receive an object's method."},
    };
    for (const Case& c : cases) {
        // A KeyError is already pending when the report is called, which shows that the report
        // replaces an earlier error instead of keeping it.
        E().PyErr_SetString(*E().PyExc_KeyError, "replaced");
        c.report();
        EXPECT_EQ(TakeError(), c.error);
    }
    for (PPyObject o : {b, n, s})
        E().Py_DECREF(o);
}

} // namespace
} // namespace bridgetest
