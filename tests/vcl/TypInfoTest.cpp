// Published properties as data, read and written by name; typed events.

#include "vcl/Classes.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace vcl {
namespace {

// The enumerators count from 0 without gaps, so an ordinal is also the index into the name array
// that follows. Keep both in the same order.
enum TAlign { alNone, alTop, alBottom };
constexpr const char* kAlignNames[] = {"alNone", "alTop", "alBottom"};
enum class TStyle { fsBold, fsItalic, fsUnderline };
constexpr const char* kStyleNames[] = {"fsBold", "fsItalic", "fsUnderline"};

// A component publishing one property of each family.
class TWidget : public TComponent {
    VCL_DECLARE_CLASS(TWidget)
public:
    using TComponent::TComponent;
    // Width is the property reached through a getter and a setter; the public members below are
    // reached by their member pointers.
    int Width() const { return width_; }
    void SetWidth(int v) { width_ = v; }
    double ratio = 1.5;
    TAlign align = alNone;
    bool visible = true;
    TSet<TStyle> style;
    TComponent* buddy = nullptr;
    TNotifyEvent onClick;
    Variant value;
    std::string caption;

    // Keeps a count and the last sender, so a test can tell how often the handler ran and for
    // whom.
    void Clicked(TObject* sender) {
        ++clicks;
        lastSender = sender;
    }
    // Does nothing; it gives the event tests a second method on the same object to compare with
    // Clicked.
    void Other(TObject*) {}
    int clicks = 0;
    TObject* lastSender = nullptr;

private:
    int width_ = 0;
};

// Caption goes through free functions that take the object as their first parameter, a third way
// to back a row besides methods and data members.
std::string ReadCaption(const TWidget* w) {
    return w->caption;
}
// The brackets leave a trace of the write: hi is stored as [hi], which could not happen if the row
// wrote the member directly.
void WriteCaption(TWidget* w, const std::string& v) {
    w->caption = "[" + v + "]";
}
// Has no matching write function, which is what makes the Clicks row read-only.
int ReadOnlyCount(const TWidget* w) {
    return w->clicks;
}

// The order matters: tests take the address of row 0 as Width and compare the listed names in this
// sequence. A new row also needs a new entry in the expected list.
constexpr TPropInfo kWidgetProps[] = {
    Prop<&TWidget::Width, &TWidget::SetWidth>("Width", tkInteger, "Integer").WithDefault(0),
    Prop<&TWidget::ratio, &TWidget::ratio>("Ratio", tkFloat, "Double"),
    Prop<&TWidget::align, &TWidget::align>("Align", tkEnumeration, "TAlign").WithNames(kAlignNames),
    Prop<&TWidget::visible, &TWidget::visible>("Visible", tkEnumeration, "Boolean"),
    Prop<&TWidget::style, &TWidget::style>("Style", tkSet, "TFontStyles").WithNames(kStyleNames),
    Prop<&TWidget::buddy, &TWidget::buddy>("Buddy", tkClass, "TComponent")
        .WithClass(TComponent::StaticClass()),
    Prop<&TWidget::onClick, &TWidget::onClick>("OnClick", tkMethod, "TNotifyEvent"),
    Prop<&TWidget::value, &TWidget::value>("Value", tkVariant, "Variant"),
    Prop<&ReadCaption, &WriteCaption>("Caption", tkLString, "TCaption"),
    Prop<&ReadOnlyCount>("Clicks", tkInteger, "Integer"),
};
VCL_DEFINE_CLASS(TWidget, TComponent, "Widgets", kWidgetProps, true, ComponentCreator<TWidget>)

// A class that re-publishes Width keeps its place among the inherited ones.
class TWideWidget : public TWidget {
    VCL_DECLARE_CLASS(TWideWidget)
public:
    using TWidget::TWidget;
};
// Width is declared again with default 100 in place of 0. It must replace the inherited row where
// that stands, while Extra, a new name for the same ratio member, goes to the end.
constexpr TPropInfo kWideProps[] = {
    Prop<&TWidget::Width, &TWidget::SetWidth>("Width", tkInteger, "Integer").WithDefault(100),
    Prop<&TWidget::ratio, &TWidget::ratio>("Extra", tkFloat, "Double"),
};
VCL_DEFINE_CLASS(TWideWidget, TWidget, "Widgets", kWideProps, true, nullptr)

// No published-property information at all.
class TPlain : public TObject {
    VCL_DECLARE_CLASS(TPlain)
};
// The false flag, with an empty row list, marks the class as having no property information. That
// differs from a class that has information but no rows.
VCL_DEFINE_CLASS(TPlain, TObject, "Widgets", {}, false, nullptr)

std::vector<std::string> Names(TClass cls) {
    std::vector<std::string> names;
    for (const TPropInfo* p : GetPropInfos(cls))
        names.push_back(p->Name);
    return names;
}

TEST(TypInfo, LookupIgnoresCaseAndListsAncestorsFirst) {
    TWidget w(nullptr);
    // Compares addresses: the lookup hands back the static row itself, so a caller may keep the
    // pointer.
    EXPECT_EQ(GetPropInfo(&w, "wIdTh"), &kWidgetProps[0]);
    EXPECT_STREQ(GetPropInfo(&w, "NAME")->TypeName, "TComponentName");
    EXPECT_EQ(GetPropInfo(&w, "Missing"), nullptr);
    // A null object is answered with null. The cast is there because a bare nullptr would not say
    // which overload is meant.
    EXPECT_EQ(GetPropInfo(static_cast<const TObject*>(nullptr), "Name"), nullptr);
    // Name and Tag are inherited and come first; the widget's own rows follow in table order.
    EXPECT_EQ(
        Names(TWidget::StaticClass()),
        (std::vector<std::string>{"Name", "Tag", "Width", "Ratio", "Align", "Visible", "Style",
                                  "Buddy", "OnClick", "Value", "Caption", "Clicks"}));
    TWideWidget wideWidget(nullptr);
    std::vector<std::string> wide = Names(wideWidget.ClassType());
    // Index 2 is right after Name and Tag, where TWidget has its Width.
    EXPECT_EQ(wide[2], "Width");
    EXPECT_EQ(wide.back(), "Extra");
    // The list and the lookup by name must agree on which of the two Width rows wins.
    EXPECT_EQ(GetPropInfos(TWideWidget::StaticClass())[2]->Default, 100);
    EXPECT_EQ(GetPropInfo(TWideWidget::StaticClass(), "width")->Default, 100);
    // Without published information there is nothing, not even inherited.
    TPlain plain;
    EXPECT_TRUE(GetPropInfos(TPlain::StaticClass()).empty());
    EXPECT_EQ(GetPropInfo(&plain, "Name"), nullptr);
    // TPersistent lists no rows either, yet HasPropInfo is true for it, so an empty list alone
    // does not show that information is absent.
    EXPECT_TRUE(GetPropInfos(TPersistent::StaticClass()).empty());
    EXPECT_TRUE(HasPropInfo(TPersistent::StaticClass()));
}

TEST(TypInfo, ReadAndWriteEachFamily) {
    TWidget w(nullptr);
    TComponent other(nullptr);
    // The names are written in mixed case on purpose; each setter finds its row by name before it
    // converts the value.
    SetOrdProp(&w, "width", 42);
    // Tag is an integer wide enough for a pointer, so an address must come back unchanged.
    SetOrdProp(&w, "Tag", static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&other)));
    SetOrdProp(&w, "Align", alBottom);
    SetOrdProp(&w, "Visible", 0);
    // Bit n stands for the member with ordinal n: 0b101 sets bits 0 and 2, fsBold and fsUnderline,
    // and leaves out fsItalic at bit 1.
    SetOrdProp(&w, "Style", 0b101);
    // Object properties travel through the same ordinal call, with the address as the number.
    SetOrdProp(&w, "Buddy", static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(&other)));
    SetFloatProp(&w, "Ratio", 0.25);
    SetStrProp(&w, "Name", "W1");
    SetStrProp(&w, "Caption", "hi");
    SetVariantProp(&w, "Value", Variant(7));
    EXPECT_EQ(w.Width(), 42);
    EXPECT_EQ(w.Tag(), reinterpret_cast<std::intptr_t>(&other));
    EXPECT_EQ(w.align, alBottom);
    EXPECT_FALSE(w.visible);
    EXPECT_TRUE(w.style.Contains(TStyle::fsUnderline) && !w.style.Contains(TStyle::fsItalic));
    EXPECT_EQ(w.buddy, &other);
    EXPECT_EQ(GetOrdProp(&w, "BUDDY"), reinterpret_cast<std::intptr_t>(&other));
    EXPECT_EQ(GetOrdProp(&w, "Style"), 0b101);
    EXPECT_EQ(GetFloatProp(&w, "ratio"), 0.25);
    EXPECT_EQ(GetStrProp(&w, "name"), "W1");
    // The brackets show that the write went through WriteCaption.
    EXPECT_EQ(GetStrProp(&w, "Caption"), "[hi]");
    EXPECT_EQ(GetVariantProp(&w, "Value").AsInteger(), 7);
    const TPropInfo* style = GetPropInfo(&w, "Style");
    EXPECT_EQ(style->SetSize, 1); // the framework's layout: up to eight members fit one byte
    const TPropInfo* align = GetPropInfo(&w, "Align");
    EXPECT_EQ(GetEnumName(align, alTop), "alTop");
    // An ordinal past the last name gives empty text, and an unknown name gives -1; neither
    // raises.
    EXPECT_EQ(GetEnumName(align, 9), "");
    EXPECT_EQ(GetEnumValue(align, "ALBOTTOM"), alBottom);
    EXPECT_EQ(GetEnumValue(align, "alLeft"), -1);
    // The Visible row was given no names, yet a Boolean row still knows them.
    EXPECT_EQ(GetEnumName(GetPropInfo(&w, "Visible"), 1), "True");
    EXPECT_EQ(GetPropInfo(&w, "Buddy")->PropClass, TComponent::StaticClass());
}

TEST(TypInfo, AccessErrors) {
    TWidget w(nullptr);
    TPlain plain;
    // Runs one access and returns its error as text. The prefix tells the exception classes apart,
    // and no error stands for a call that returned normally, so a missing exception shows up as a
    // plain mismatch. An exception of another type leaves the lambda and fails the test.
    auto message = [](auto&& f) {
        try {
            f();
        } catch (const EPropertyError& e) {
            return std::string(e.what());
        } catch (const EInvalidCast& e) {
            return std::string("cast: ") + e.what();
        } catch (const ERangeError& e) {
            return std::string("range: ") + e.what();
        }
        return std::string("no error");
    };
    EXPECT_EQ(message([&] { GetOrdProp(&w, "Nope"); }), "Property Nope does not exist");
    // A class without property information gives the same error as a name that does not exist.
    EXPECT_EQ(message([&] { GetOrdProp(&plain, "Tag"); }), "Property Tag does not exist");
    EXPECT_EQ(message([&] { SetOrdProp(&w, "Clicks", 3); }), "Property is read-only");
    // The message names the type of the row, Integer, not the type the caller asked for.
    EXPECT_EQ(message([&] { GetStrProp(&w, "Width"); }), "Invalid property type: Integer");
    EXPECT_EQ(message([&] { SetFloatProp(&w, "Name", 1); }),
              "Invalid property type: TComponentName");
    // A class property refuses an object of the wrong class.
    EXPECT_EQ(message([&] { SetOrdProp(&w, "Buddy", reinterpret_cast<std::intptr_t>(&plain)); }),
              "cast: Invalid class typecast");
    // The refused write left the old value in place.
    EXPECT_EQ(w.buddy, nullptr);
    // A number the row's type cannot hold is refused, never cut to its width.
    w.SetWidth(7);
    // Cut to 32 bits, 4294967296 would be 0. The next value is one below the lowest 32-bit integer
    // and would wrap to 2147483647. Width must still be 7 afterwards.
    EXPECT_EQ(message([&] { SetOrdProp(&w, "Width", std::int64_t{1} << 32); }),
              "range: the value 4294967296 is out of the property's range");
    EXPECT_EQ(message([&] { SetOrdProp(&w, "Width", -(std::int64_t{1} << 31) - 1); }),
              "range: the value -2147483649 is out of the property's range");
    EXPECT_EQ(w.Width(), 7);
}

TEST(Events, BindCallClearCompare) {
    TWidget w(nullptr), v(nullptr);
    TNotifyEvent e;
    EXPECT_FALSE(e);
    e(&w); // calling nil is harmless
    e.Bind(&w, &TWidget::Clicked);
    EXPECT_TRUE(e);
    EXPECT_EQ(e.Data(), &w);
    e(&v);
    EXPECT_EQ(w.clicks, 1);
    EXPECT_EQ(w.lastSender, &v);
    // Two events are equal when both the object and the method match; the next two lines change
    // one of them at a time.
    EXPECT_EQ(e, TNotifyEvent(&w, &TWidget::Clicked));
    EXPECT_NE(e, TNotifyEvent(&v, &TWidget::Clicked));
    EXPECT_NE(e, TNotifyEvent(&w, &TWidget::Other));
    // The raw pair travels through an event property and still calls.
    SetMethodProp(&v, "OnClick", e.Method());
    // The pair reads back unchanged, with the property name in another case.
    EXPECT_EQ(GetMethodProp(&v, "onclick"), e.Method());
    v.onClick(&v);
    // The property belongs to v but the handler to w, so calling v's event raises w's count from 1
    // to 2.
    EXPECT_EQ(w.clicks, 2);
    e.Clear();
    EXPECT_FALSE(e);
    EXPECT_EQ(e, TNotifyEvent());
    // Writing an empty pair is how a property is set to nil.
    SetMethodProp(&v, "OnClick", TMethod{});
    EXPECT_FALSE(v.onClick);
}

// Rows a script reaches besides the published ones: public members,
// points and rectangles, a data member stored in place, a type without
// conversion, and method rows converted from their C++ signatures.
class TShape : public TWidget {
    VCL_DECLARE_CLASS(TShape)
public:
    using TWidget::TWidget;
    TPoint origin{1, 2};
    TRect bounds{0, 0, 10, 20};
    int hidden = 5;
    void* handle = nullptr;
    // Uses both arguments and a member, so one number checks all three: 5 * 3 plus the two letters
    // of cm is 17.
    int Scale(int by, const std::string& unit) {
        return hidden * by + static_cast<int>(unit.size());
    }
    TComponent* Buddy() const { return buddy; }
};
// Tests reach these rows by index, so their order is fixed. Bounds has a getter and no setter; the
// last row reuses the published name Width for a set, to show that a public row does not hide a
// published one.
constexpr TPropInfo kShapeProps[] = {
    Prop<&TShape::origin, &TShape::origin>("Origin", tkRecord, "TPoint").AsPublic(),
    Prop<&TShape::bounds>("Bounds", tkRecord, "TRect").AsPublic(),
    Field<&TShape::hidden>("Hidden", tkInteger, "Integer").AsPublic(),
    NotHandled("Handle", "Pointer", true),
    Prop<&TShape::style, &TShape::style>("Width", tkSet, "TFontStyles")
        .WithNames(kStyleNames)
        .AsPublic(),
};
// The tests also use these by index: 0 is Scale, 1 is Buddy.
constexpr TMethodInfo kShapeMethods[] = {
    Method<&TShape::Scale>("Scale"),
    Method<&TShape::Buddy>("Buddy"),
};
VCL_DEFINE_CLASS_METHODS(TShape, TWidget, "Widgets", kShapeProps, true, nullptr, kShapeMethods)

TEST(TypInfo, PublicRowsStayOutOfThePublishedView) {
    // A public row, even one named like a published ancestor's, is not seen
    // by the published-property functions.
    EXPECT_EQ(GetPropInfo(TShape::StaticClass(), "origin"), nullptr);
    // The answer is TWidget's row, although TShape has a nearer row called Width.
    EXPECT_EQ(GetPropInfo(TShape::StaticClass(), "Width"), &kWidgetProps[0]);
    EXPECT_EQ(Names(TShape::StaticClass()), Names(TWidget::StaticClass()));
    TShape s(nullptr);
    // The published lookup does not find these rows, so the test calls the accessors on the table
    // entries.
    EXPECT_EQ(kShapeProps[0].Access.GetPoint(&s), Point(1, 2));
    kShapeProps[0].Access.SetPoint(&s, Point(3, 4));
    EXPECT_EQ(s.origin, Point(3, 4));
    EXPECT_EQ(kShapeProps[1].Access.GetRect(&s).Height(), 20);
    EXPECT_TRUE(kShapeProps[1].ReadOnly);
    EXPECT_FALSE(kShapeProps[1].Writable());
    EXPECT_TRUE(kShapeProps[2].FieldStore);
    EXPECT_TRUE(kShapeProps[3].NotHandled && !kShapeProps[3].Readable() &&
                !kShapeProps[3].Writable());
    // Sets are as wide as their members need; enumerations know their count.
    EXPECT_EQ(kShapeProps[4].SetSize, 1);
    // One bit per member: the three style names fit in one byte, twelve members need two.
    EXPECT_EQ(Prop<&TShape::style>("S", tkSet, "T").WithCount(12).SetSize, 2);
    // The count comes from the three names in the row; the Boolean row has two without naming any.
    EXPECT_EQ(GetPropInfo(&s, "Align")->EnumCount, 3);
    EXPECT_EQ(GetPropInfo(&s, "Visible")->EnumCount, 2);
    EXPECT_EQ(GetPropInfo(&s, "Buddy")->PropClass, TComponent::StaticClass());
}

// A call frame over plain values, as the script layer implements one.
struct TFakeCall final : TMethodCall {
    // Both vectors are indexed by argument position, so each needs a filler where the other holds
    // the real value. Count looks at ints alone, which must therefore have an entry for text
    // arguments too.
    std::vector<std::int64_t> ints;
    std::vector<std::string> strs;
    std::vector<std::string> results;
    int Count() const noexcept override { return static_cast<int>(ints.size()); }
    // at() makes a read past the given arguments throw instead of returning garbage.
    std::int64_t Int(int i) override { return ints.at(static_cast<std::size_t>(i)); }
    bool Bool(int i) override { return Int(i) != 0; }
    double Float(int i) override { return static_cast<double>(Int(i)); }
    std::string Str(int i) override { return strs.at(static_cast<std::size_t>(i)); }
    std::string Bytes(int i) override { return Str(i); }
    // Objects, pointers, points and rectangles get empty answers, since the methods called in
    // these tests take integers and text.
    TObject* Object(int, TClass, bool) override { return nullptr; }
    void* Opaque(int) override { return nullptr; }
    TPoint Point(int) override { return {}; }
    TRect Rect(int) override { return {}; }
    void ResultNone() override { results.push_back("None"); }
    void ResultInt(std::int64_t v) override { results.push_back(std::to_string(v)); }
    void ResultBool(bool v) override { results.push_back(v ? "True" : "False"); }
    void ResultFloat(double v) override { results.push_back(std::to_string(v)); }
    void ResultStr(const std::string& v) override { results.push_back(v); }
    void ResultBytes(const std::string& v) override { results.push_back(v); }
    // Records the class passed in, not that of the object, so a null result still shows its
    // declared type.
    void ResultObject(TObject* v, TClass cls) override {
        results.push_back(std::string(v ? "object " : "nil ") + cls->Name);
    }
    void ResultOpaque(const void*) override { results.push_back("pointer"); }
    void ResultPoint(const TPoint&) override { results.push_back("point"); }
    void ResultRect(const TRect&) override { results.push_back("rect"); }
    void ResultTuple(int n) override { results.push_back("tuple " + std::to_string(n)); }
};

TEST(TypInfo, MethodRowsConvertFromTheSignature) {
    TShape s(nullptr);
    const TMethodInfo& scale = TShape::StaticClass()->Methods[0];
    EXPECT_EQ(scale.SelfClass, TShape::StaticClass());
    EXPECT_EQ(scale.MinArgs, 2);
    EXPECT_EQ(scale.Signature(), "(int, str) -> int");
    EXPECT_EQ(TShape::StaticClass()->Methods[1].Signature(), "() -> TComponent");
    TFakeCall call;
    call.ints = {3, 0};
    // The empty text fills position 0, where the argument is the integer 3.
    call.strs = {"", "cm"};
    scale.Invoke(&s, call);
    // The same frame serves again: Buddy takes no arguments, so those left in it go unread and its
    // result is added after Scale's.
    TShape::StaticClass()->Methods[1].Invoke(&s, call);
    EXPECT_EQ(call.results, (std::vector<std::string>{"17", "nil TComponent"}));
}

TEST(TypInfo, MethodRowsCarryTheirDefaultsAndCheckNarrowIntegers) {
    // Defaults are matched from the right. Two of them cover both parameters, hence no required
    // argument; the single one further down belongs to the last parameter, and its quote is
    // escaped in the signature.
    constexpr TMethodInfo scale = Method<&TShape::Scale>("Scale", 2, "mm");
    EXPECT_EQ(scale.MinArgs, 0);
    EXPECT_EQ(scale.MaxArgs, 2);
    EXPECT_EQ(MethodSignature(scale), "(int=2, str='mm') -> int");
    EXPECT_EQ(MethodSignature(Method<&TShape::Scale>("Scale", "a'b")), "(int, str='a\\'b') -> int");
    EXPECT_EQ(MethodSignature(Method<&TShape::Scale>("Scale")), "(int, str) -> int");
    // Without a script layer's own report, a value wider than `int` is an
    // EArgumentException, not the value cut to 32 bits.
    TShape s(nullptr);
    TFakeCall call;
    call.ints = {std::int64_t{1} << 32, 0};
    call.strs = {"", "cm"};
    EXPECT_THROW(scale.Invoke(&s, call), EArgumentException);
    // The call stopped while converting its arguments, before a result was recorded.
    EXPECT_TRUE(call.results.empty());
}

TEST(TypInfo, IndexFindsTheFirstRowOfANameInAnyCase) {
    TNameIndex index;
    std::vector<std::string> names;
    for (int i = 0; i < 200; ++i)
        names.push_back("Prop" + std::to_string(i));
    // Addresses are taken only once the vector is full. Adding them in the loop above would leave
    // dangling pointers each time the vector grew and moved its strings.
    for (std::size_t i = 0; i < names.size(); ++i)
        index.Add(names[i].c_str(), &names[i]);
    index.Add("PROP7", nullptr); // a later row of the same name loses
    // The second PROP7 adds no entry, and the loop below still finds the first one's value.
    EXPECT_EQ(index.Size(), 200u);
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(index.Find("pRoP" + std::to_string(i)), &names[i]);
    EXPECT_EQ(index.Find("Prop200"), nullptr);
    EXPECT_EQ(index.Find(""), nullptr);
    // An index that never had an entry must answer too, without a table to search.
    EXPECT_EQ(TNameIndex().Find("x"), nullptr);
}

// A handler may free the very object whose event it runs.
class TSelfFreeing : public TComponent {
public:
    using TComponent::TComponent;
    TNotifyEvent onDone;
    bool Fire() {
        // The guard sits on the stack, so it outlives the object. After the event call it is the
        // one thing that may still be read: a member access there would touch freed memory if the
        // handler deleted the sender.
        TObjectGuard guard(this);
        onDone(this);
        return guard.Alive();
    }
};
struct Killer {
    void Kill(TObject* sender) { delete sender; }
};

TEST(Events, GuardTellsWhenTheSenderWasFreed) {
    Killer killer;
    // Made with new because the handler deletes it; the test must not use s once Fire has
    // returned.
    auto* s = new TSelfFreeing(nullptr);
    s->onDone.Bind(&killer, &Killer::Kill);
    EXPECT_FALSE(s->Fire());
    // No handler is bound here. The empty event does nothing and the guard reports the object as
    // alive.
    TSelfFreeing kept(nullptr);
    EXPECT_TRUE(kept.Fire());
}

} // namespace
} // namespace vcl
