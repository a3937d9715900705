// The text form of components: tokeniser, writer, reader and its events.

#include "vcl/Filer.h"
#include "tests/vcl/ErrorText.h"
#include "vcl/Collection.h"
#include "vcl/Parser.h"
#include "vcl/StringList.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vcl {
namespace {

using test::ErrorText;

enum class TShape { stCircle, stSquare, stTriangle };
// A name is found by the ordinal of its value, so this array must keep the order of the
// enumeration; stTriangle is ordinal 2 and the third entry. The flag names below follow the same
// rule.
constexpr const char* kShapeNames[] = {"stCircle", "stSquare", "stTriangle"};
enum class TFlag { fA, fB, fC };
using TFlags = TSet<TFlag>;
constexpr const char* kFlagNames[] = {"fA", "fB", "fC"};

// A sub-object held by a widget, streamed through its own properties.
class TSample : public TPersistent {
    VCL_DECLARE_CLASS(TSample)
public:
    int Height() const { return height_; }
    void SetHeight(int v) { height_ = v; }
    std::string Color() const { return color_; }
    void SetColor(const std::string& v) { color_ = v; }

private:
    int height_ = 0;
    std::string color_;
};

// An item of the widget's collection. In the text it appears as an item block without a class
// name, so the collection has to know which class to create when reading.
class TThing : public TCollectionItem {
    VCL_DECLARE_CLASS(TThing)
public:
    using TCollectionItem::TCollectionItem;
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    int Weight() const { return weight_; }
    void SetWeight(int v) { weight_ = v; }

private:
    std::string caption_;
    int weight_ = 0;
};

// A component with a property of every kind the text form carries.
class TWidget : public TComponent {
    VCL_DECLARE_CLASS(TWidget)
public:
    // Counts the widgets that exist now, raised in the constructor and lowered in the destructor.
    // Comparing it before and after a failed read shows whether the reader left a widget behind.
    static inline int Live = 0;
    // The collection gets both the item class and a function that makes one, so Add can create
    // TThing items without knowing the type itself.
    explicit TWidget(TComponent* owner)
        : TComponent(owner), things_(TThing::StaticClass(), CollectionItemCreator<TThing>) {
        ++Live;
    }
    ~TWidget() override { --Live; }

    int Count() const { return count_; }
    void SetCount(int v) { count_ = v; }
    std::int64_t Big() const { return big_; }
    void SetBig(std::int64_t v) { big_ = v; }
    TShape Shape() const { return shape_; }
    void SetShape(TShape v) { shape_ = v; }
    TFlags Flags() const { return flags_; }
    void SetFlags(TFlags v) { flags_ = v; }
    std::string Caption() const { return caption_; }
    void SetCaption(const std::string& v) { caption_ = v; }
    bool Active() const { return active_; }
    void SetActive(bool v) { active_ = v; }
    double Ratio() const { return ratio_; }
    void SetRatio(double v) { ratio_ = v; }
    char Letter() const { return letter_; }
    void SetLetter(char v) { letter_ = v; }
    Variant Value() const { return value_; }
    void SetValue(const Variant& v) { value_ = v; }
    TWidget* Next() const { return next_; }
    void SetNext(TWidget* v) { next_ = v; }
    // Sub, Lines and Things hand out pointers to members that the widget owns. Their rows have no
    // setter, so the reader fills the existing objects in place, and a caller must not free them.
    TSample* Sub() const { return const_cast<TSample*>(&sub_); }
    TStringList* Lines() const { return const_cast<TStringList*>(&lines_); }
    TCollection* Things() const { return const_cast<TCollection*>(&things_); }
    TNotifyEvent OnPing() const { return onPing_; }
    void SetOnPing(TNotifyEvent v) { onPing_ = v; }
    // The body is empty because the tests need just a method whose address can be named and
    // compared.
    void Ping(TObject*) {}

    // These three fields record what the widget saw when Loaded ran, so that a test can check the
    // timing after the read has finished.
    int LoadedCalls = 0;
    bool ReadingAtLoaded = false;
    TWidget* NextAtLoaded = nullptr;

protected:
    // The base class runs first, then the state is sampled. Reading should be over by now and
    // references resolved, so csReading is expected to be gone and next_ to be set.
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCalls;
        ReadingAtLoaded = ComponentState().Contains(TComponentStateFlag::csReading);
        NextAtLoaded = next_;
    }

private:
    int count_ = 0;
    std::int64_t big_ = 0;
    TShape shape_ = TShape::stCircle;
    TFlags flags_;
    std::string caption_;
    bool active_ = false;
    double ratio_ = 0;
    char letter_ = 'a';
    Variant value_;
    // A plain reference to another widget, not owned. It is written as a path of names and may
    // point forward, to a widget that comes later in the text.
    TWidget* next_ = nullptr;
    TSample sub_;
    TStringList lines_;
    TCollection things_;
    TNotifyEvent onPing_;
};

constexpr TPropInfo kSampleProps[] = {
    Prop<&TSample::Height, &TSample::SetHeight>("Height", tkInteger, "Integer").WithDefault(0),
    Prop<&TSample::Color, &TSample::SetColor>("Color", tkLString, "string"),
};
constexpr TPropInfo kThingProps[] = {
    Prop<&TThing::Caption, &TThing::SetCaption>("Caption", tkLString, "string"),
    Prop<&TThing::Weight, &TThing::SetWeight>("Weight", tkInteger, "Integer").WithDefault(0),
};
// The text lists properties in the order of this table. A value equal to its default is left out,
// so on reading the widget keeps what its constructor set; the defaults here must therefore match
// the field initialisers, such as 'a' for Letter.
constexpr TPropInfo kWidgetProps[] = {
    Prop<&TWidget::Count, &TWidget::SetCount>("Count", tkInteger, "Integer").WithDefault(0),
    Prop<&TWidget::Big, &TWidget::SetBig>("Big", tkInt64, "Int64").WithDefault(0),
    Prop<&TWidget::Shape, &TWidget::SetShape>("Shape", tkEnumeration, "TShape")
        .WithNames(kShapeNames)
        .WithDefault(0),
    Prop<&TWidget::Flags, &TWidget::SetFlags>("Flags", tkSet, "TFlags")
        .WithNames(kFlagNames)
        .WithDefault(0),
    Prop<&TWidget::Caption, &TWidget::SetCaption>("Caption", tkLString, "string"),
    Prop<&TWidget::Active, &TWidget::SetActive>("Active", tkEnumeration, "Boolean").WithDefault(0),
    Prop<&TWidget::Ratio, &TWidget::SetRatio>("Ratio", tkFloat, "Double"),
    Prop<&TWidget::Letter, &TWidget::SetLetter>("Letter", tkChar, "Char").WithDefault('a'),
    Prop<&TWidget::Value, &TWidget::SetValue>("Value", tkVariant, "Variant"),
    Prop<&TWidget::Next, &TWidget::SetNext>("Next", tkClass, "TWidget"),
    Prop<&TWidget::Sub>("Sub", tkClass, "TSample"),
    Prop<&TWidget::Lines>("Lines", tkClass, "TStrings"),
    Prop<&TWidget::Things>("Things", tkClass, "TCollection"),
    Prop<&TWidget::OnPing, &TWidget::SetOnPing>("OnPing", tkMethod, "TNotifyEvent"),
};

} // namespace

// The last argument is the creator. TWidget has one because the reader makes widgets from a class
// name in the text, while a TSample lives inside its widget and a TThing is made by the
// collection's own function.
VCL_DEFINE_CLASS(TSample, TPersistent, "Tests", kSampleProps, true, nullptr)
VCL_DEFINE_CLASS(TThing, TCollectionItem, "Tests", kThingProps, true, nullptr)
VCL_DEFINE_CLASS(TWidget, TComponent, "Tests", kWidgetProps, true, ComponentCreator<TWidget>)

namespace {

struct Registered {
    // The reader finds classes by name in the registry, so TWidget has to be there before a test
    // reads text. This global object's constructor does that during program start.
    Registered() { RegisterClasses({TWidget::StaticClass(), TComponent::StaticClass()}); }
} registered;

// Gives event handlers of widgets their names in the text, both ways.
struct MethodNames {
    // The root whose handler can be named. Name compares a method's object with it, so it must be
    // set to the tree being written.
    TWidget* Root = nullptr;
    // A name is given when both the object and the code match. In other cases the string is left
    // as it came in.
    void Name(TWriter*, TMethod m, std::string& name) {
        if (m.Data == Root && m.Code == TNotifyEvent(Root, &TWidget::Ping).Code()) name = "Ping";
    }
    // This is the reverse of Name and supplies the code address alone; the reader pairs it with
    // its own root. The error flag arrives set, so it has to be cleared to accept the name.
    void Find(TReader*, const std::string& name, void*& address, bool& error) {
        if (name == "Ping") {
            address = TNotifyEvent(Root, &TWidget::Ping).Code();
            error = false;
        }
    }
};

std::string WriteText(TComponent* root, MethodNames* names = nullptr, int bufSize = 4096) {
    TStringStream out;
    TWriter writer(&out, bufSize);
    if (names) writer.SetOnFindMethodName(TFindMethodNameEvent(names, &MethodNames::Name));
    writer.WriteRootComponent(root);
    // The text is taken while the writer still exists, so WriteRootComponent must have emptied its
    // buffer into the stream by the time it returns.
    return out.DataString();
}

// A raw string doesn't process escapes, so the two UTF-8 bytes are spliced in from an ordinary
// literal. A quote is doubled inside the text, and control characters stand outside the quotes as
// # and their number.
const char* const kTreeText = R"(object Root: TWidget
  Count = -7
  Big = 9007199254740993
  Shape = stTriangle
  Flags = [fA, fC]
  Caption = 'It''s'#13#10'na)"
                              "\xc3\xaf"
                              R"(ve'#0
  Active = True
  Ratio = 0.1
  Letter = #9
  Value = 'v'
  Next = Child2
  Sub.Height = 12
  Sub.Color = 'red'
  Lines.Strings = (
    'one'
    ''
    'three')
  Things = <
    item
      Caption = 'first'
      Weight = 2
    end
    item
    end>
  OnPing = Ping
  object Child1: TWidget
    Ratio = 1e+300
    Next = Root
    object Grand: TWidget
      Flags = []
    end
  end
  object Child2: TWidget
    Ratio = -INF
    Value = 2.5
    Next = Child1.Grand
  end
end
)";

TEST(Filer, RoundTripKeepsEveryPropertyKind) {
    MethodNames names;
    std::string text;
    {
        TWidget root(nullptr);
        names.Root = &root;
        root.SetName("Root");
        root.SetCount(-7);
        // This is 2 to the power of 53 plus 1, which a double can't hold exactly. It would come
        // back changed if the value went through floating point on the way.
        root.SetBig(9007199254740993);
        root.SetShape(TShape::stTriangle);
        root.SetFlags({TFlag::fA, TFlag::fC});
        // The length is given because the text ends in a zero byte, which would otherwise end the
        // string. It counts 4 for It's, 2 for the line break, 2 for na, 2 for the UTF-8 letter, 2
        // for ve and 1 for the zero.
        root.SetCaption(std::string("It's\r\nna\xc3\xafve\0", 13));
        root.SetActive(true);
        root.SetRatio(0.1);
        root.SetLetter('\t');
        root.SetValue(Variant("v"));
        root.Sub()->SetHeight(12);
        root.Sub()->SetColor("red");
        // The blank middle line must survive as an empty string, so the list has three entries.
        root.Lines()->SetText("one\n\nthree\n");
        static_cast<TThing*>(root.Things()->Add())->SetCaption("first");
        static_cast<TThing*>(root.Things()->Items(0))->SetWeight(2);
        // An item whose values are at their defaults is still written, as an empty block.
        // Otherwise the number of items would be lost.
        root.Things()->Add();
        root.SetOnPing(TNotifyEvent(&root, &TWidget::Ping));
        auto* child1 = new TWidget(&root);
        child1->SetName("Child1");
        child1->SetRatio(1e300);
        child1->SetNext(&root);
        // Grand is owned by Child1, so it is nested inside it in the text and is referred to as
        // Child1.Grand from outside.
        auto* grand = new TWidget(child1);
        grand->SetName("Grand");
        grand->SetFlags({}); // stored default: left out… unless it has none
        auto* child2 = new TWidget(&root);
        child2->SetName("Child2");
        child2->SetRatio(-HUGE_VAL);
        child2->SetValue(2.5);
        child2->SetNext(grand);
        root.SetNext(child2); // a forward reference
        // The text is far longer than 32 bytes, so the buffer must be flushed many times in the
        // middle of lines without losing or repeating a byte.
        text = WriteText(&root, &names, 32);
    }
    // Flags has a stored default of 0, so Grand's empty set is left out.
    std::string expected = kTreeText;
    // The 17 characters are 6 spaces, the 10 of "Flags = []" and the line break, so the whole line
    // goes.
    expected.replace(expected.find("      Flags = []\n"), 17, "");
    EXPECT_EQ(text, expected);

    TStringStream in(text);
    // A buffer of 16 bytes makes tokens straddle refills; the caption line alone is longer than
    // that.
    TReader reader(&in, 16);
    reader.SetOnFindMethod(TFindMethodEvent(&names, &MethodNames::Find));
    std::unique_ptr<TComponent> read(reader.ReadRootComponent(nullptr));
    auto* root = dynamic_cast<TWidget*>(read.get());
    ASSERT_NE(root, nullptr);
    // The reader fetches bytes ahead into its buffer, so it must set the stream back to where
    // parsing stopped. The line break after the last end is left unread, hence size less 1.
    EXPECT_EQ(in.Position(),
              static_cast<std::int64_t>(text.size()) - 1); // just after the last `end`
    // Name compares against this pointer, so it has to move to the new tree before that tree is
    // written; with the old root OnPing would go unnamed.
    names.Root = root;
    EXPECT_EQ(WriteText(root, &names), text); // nothing lost
    EXPECT_EQ(root->Caption(), std::string("It's\r\nna\xc3\xafve\0", 13));
    EXPECT_EQ(root->Big(), 9007199254740993);
    EXPECT_EQ(root->Value().AsString(), "v");

    // References point into the new tree, the event at the new root.
    auto* child1 = dynamic_cast<TWidget*>(root->FindComponent("Child1"));
    auto* child2 = dynamic_cast<TWidget*>(root->FindComponent("Child2"));
    ASSERT_TRUE(child1 && child2);
    auto* grand = dynamic_cast<TWidget*>(child1->FindComponent("Grand"));
    ASSERT_NE(grand, nullptr);
    EXPECT_EQ(root->Next(), child2);
    EXPECT_EQ(child1->Next(), root);
    EXPECT_EQ(child2->Next(), grand);
    // The text stores the method's name but no object, so the reader has to bind the event to the
    // root it just built.
    EXPECT_EQ(root->OnPing().Data(), root);
    // Loaded once each, after reading and with the references resolved.
    for (TWidget* w : {root, child1, child2, grand}) {
        EXPECT_EQ(w->LoadedCalls, 1) << w->Name();
        EXPECT_FALSE(w->ReadingAtLoaded) << w->Name();
        EXPECT_TRUE(w->ComponentState().Empty()) << w->Name();
    }
    // Child2 comes after Next in the text, so this proves that forward references are filled in
    // before Loaded is called.
    EXPECT_EQ(root->NextAtLoaded, child2);
}

// Records what the reader's events see.
struct ReaderEvents {
    std::vector<std::string> Log;
    // The answer that Error gives the reader: true skips the faulty part and goes on, false makes
    // the reader throw.
    bool Handle = true;
    void Error(TReader*, const std::string& message, bool& handled) {
        Log.push_back("error: " + message);
        handled = Handle;
    }
    // The log shows the name as read, before it is changed. W3 becomes Renamed, so the component
    // must be looked up under that name afterwards. The root has no owner and is logged with a
    // dash.
    void SetName(TReader* r, TComponent* c, std::string& name) {
        Log.push_back("name: " + name + " of " + c->ClassName() + " in " +
                      (r->Owner() ? r->Owner()->Name() : "-"));
        if (name == "W3") name = "Renamed";
    }
    // Replacing the name redirects the reference: Nowhere then resolves to the root. Missing is
    // left as it is and fails later.
    void ReferenceName(TReader*, std::string& name) {
        Log.push_back("reference: " + name);
        if (name == "Nowhere") name = "W1";
    }
    void AncestorNotFound(TReader* r, const std::string& name, TClass cls, TComponent*& c) {
        Log.push_back("ancestor: " + name + " " + (cls ? cls->Name : "?"));
        c = new TWidget(r->Owner());
    }
    bool ClearMethodError = false;
    // No address is supplied, so the name stays unknown. The flag alone decides whether the reader
    // reports that or passes over it.
    void FindMethod(TReader*, const std::string& name, void*&, bool& error) {
        Log.push_back("method: " + name);
        if (ClearMethodError) error = false;
    }
    // The events keep a pointer to this object, so it must outlive the reader. The tests declare
    // it first for that reason.
    void Hook(TReader& r) {
        r.SetOnError(TReaderError(this, &ReaderEvents::Error));
        r.SetOnFindMethod(TFindMethodEvent(this, &ReaderEvents::FindMethod));
        r.SetOnSetName(TSetNameEvent(this, &ReaderEvents::SetName));
        r.SetOnReferenceName(TReferenceNameEvent(this, &ReaderEvents::ReferenceName));
        r.SetOnAncestorNotFound(TAncestorNotFoundEvent(this, &ReaderEvents::AncestorNotFound));
    }
};

// Each kind of fault appears once: an unknown property, a bad enumeration name, text for a number,
// an unknown method, an unresolved reference, an unregistered class and an inherited component
// without an ancestor. Valid lines in between show that reading goes on.
const char* const kFaultyText = R"(object W1: TWidget
  Count = 3
  Bogus = 5
  Shape = stHexagon
  Sub.Height = 'tall'
  OnPing = Pong
  Next = Missing
  object W2: TMissing
    Count = 1
  end
  object W3: TWidget
    Next = Nowhere
  end
  inherited W4: TWidget
    Count = 4
  end
end)";

TEST(Filer, ReaderEventsFireWhereTheyBelongAndHandledErrorsSkip) {
    ReaderEvents events;
    TStringStream in(kFaultyText);
    TReader reader(&in, 4096);
    events.Hook(reader);
    std::unique_ptr<TComponent> root(reader.ReadRootComponent(nullptr));
    ASSERT_NE(root, nullptr);
    // The order matters. Missing is logged when its line is read, but the error about it comes
    // last, since a later component could still have that name. W2 yields one error and no name
    // event, because its whole block is skipped.
    EXPECT_EQ(events.Log, (std::vector<std::string>{
                              "name: W1 of TWidget in -",
                              "error: Property Bogus does not exist",
                              "error: Invalid property value",
                              "error: Invalid property value",
                              "method: Pong",
                              "error: Method Pong not found",
                              "reference: Missing",
                              "error: Class TMissing not found",
                              "name: W3 of TWidget in W1",
                              "reference: Nowhere",
                              "ancestor: W4 TWidget",
                              "name: W4 of TWidget in W1",
                              "error: Unresolved reference to Missing",
                          }));
    auto* w1 = static_cast<TWidget*>(root.get());
    EXPECT_EQ(w1->Count(), 3);
    EXPECT_EQ(w1->Next(), nullptr);
    // The two are W3 and W4; W2 isn't created, because its class is unknown.
    EXPECT_EQ(w1->ComponentCount(), 2);
    auto* w3 = dynamic_cast<TWidget*>(w1->FindComponent("Renamed"));
    ASSERT_NE(w3, nullptr);
    EXPECT_EQ(w3->Next(), w1);
    auto* w4 = dynamic_cast<TWidget*>(w1->FindComponent("W4"));
    ASSERT_NE(w4, nullptr);
    EXPECT_EQ(w4->Count(), 4);
    // A component supplied by the handler must go through the same steps as one the reader made,
    // including a single Loaded call.
    EXPECT_EQ(w4->LoadedCalls, 1);

    // A handler that clears Error without an address silences the name.
    ReaderEvents quiet;
    quiet.ClearMethodError = true;
    TStringStream again("object W: TWidget\n  OnPing = Pong\nend");
    TReader r2(&again, 4096);
    quiet.Hook(r2);
    std::unique_ptr<TComponent> w(r2.ReadRootComponent(nullptr));
    // The method is asked for but no error follows. The event simply stays unassigned.
    EXPECT_EQ(quiet.Log, (std::vector<std::string>{"name: W of TWidget in -", "method: Pong"}));
    EXPECT_FALSE(static_cast<TWidget*>(w.get())->OnPing().Assigned());
}

TEST(Filer, AnUnhandledErrorPropagatesAndLeavesNothingBehind) {
    // The base count is taken first, since the test compares the number of widgets before and
    // after and not with zero.
    const int live = TWidget::Live;
    ReaderEvents events;
    events.Handle = false;
    TStringStream in(kFaultyText);
    TReader reader(&in, 4096);
    events.Hook(reader);
    // Bogus is the first fault in the text, so the read ends there and the later ones aren't
    // reached.
    EXPECT_EQ(ErrorText<EReadError>([&] { reader.ReadRootComponent(nullptr); }),
              "Property Bogus does not exist");
    EXPECT_EQ(TWidget::Live, live); // the root the reader made is gone

    // Reading into an existing root keeps it, but not marked loading.
    TWidget root(nullptr);
    // The same reader is used again after its failure, so an exception must not leave old state in
    // it that spoils the next read from the start of the stream.
    in.SetPosition(0);
    EXPECT_EQ(ErrorText<EReadError>([&] { reader.ReadRootComponent(&root); }),
              "Property Bogus does not exist");
    EXPECT_TRUE(root.ComponentState().Empty());
    // Count stands before the faulty line. What was already read into the caller's component
    // stays; nothing is rolled back.
    EXPECT_EQ(root.Count(), 3);

    // A text that breaks the form is a parser error, with its line.
    TStringStream broken("object A: TWidget\n  Count = 1\n  Caption = ]\nend");
    TReader r2(&broken, 4096);
    // Broken syntax gives an EParserError with a line number, while a well-formed line with a bad
    // property gives an EReadError without one.
    EXPECT_EQ(ErrorText<EParserError>([&] { r2.ReadRootComponent(nullptr); }),
              "Invalid property value on line 3");
    // Nesting a script could feed without end stops long before the stack does.
    TStringStream deep("object A: TWidget\n  Lines = " + std::string(100000, '('));
    // Each open bracket is a list inside a list, so a reader that calls itself for each would go
    // 100000 levels deep. A limit on the depth turns that into an ordinary error.
    TReader r3(&deep, 4096);
    EXPECT_EQ(ErrorText<EParserError>([&] { r3.ReadRootComponent(nullptr); }),
              "Nesting too deep on line 2");
}

TEST(Filer, StreamHelpersReadIntoAnInstanceAndStopAfterIt) {
    TWidget a(nullptr), b(nullptr);
    a.SetName("A");
    a.SetCount(1);
    b.SetName("B");
    b.SetCount(2);
    TMemoryStream m;
    m.WriteComponent(&a);
    m.WriteComponent(&b);
    // The two components lie back to back. The first read must leave the stream right after A,
    // despite any reading ahead, or the second would start in the middle of B.
    m.SetPosition(0);
    TWidget x(nullptr), y(nullptr);
    EXPECT_EQ(m.ReadComponent(&x), &x);
    EXPECT_EQ(m.ReadComponent(&y), &y);
    EXPECT_EQ(std::make_pair(x.Name(), x.Count()), std::make_pair(std::string("A"), 1));
    EXPECT_EQ(std::make_pair(y.Name(), y.Count()), std::make_pair(std::string("B"), 2));
}

TEST(Filer, DescendantsWriteOnlyWhatDiffersAndIgnoreChildrenSkipsOwned) {
    TWidget base(nullptr), derived(nullptr);
    base.SetName("Form");
    base.SetCount(5);
    // The caption is the same on both sides and is therefore missing from the output, while Count
    // differs, 6 against 5, and is written.
    base.SetCaption("same");
    (new TWidget(&base))->SetName("Kept");
    derived.SetName("Form");
    derived.SetCount(6);
    derived.SetCaption("same");
    (new TWidget(&derived))->SetName("Kept");
    (new TWidget(&derived))->SetName("Added");
    TStringStream out;
    TWriter writer(&out, 4096);
    // A component with a counterpart of the same name in the ancestor is written as inherited,
    // even if it has no differences, as Kept shows. Added has no counterpart and is written as a
    // full object.
    writer.WriteDescendent(&derived, &base);
    EXPECT_EQ(out.DataString(),
              "inherited Form: TWidget\n  Count = 6\n  inherited Kept: TWidget\n  end\n"
              "  object Added: TWidget\n  end\nend\n");
    TStringStream bare;
    TWriter w2(&bare, 4096);
    // Without children the two owned widgets are left out. There is no ancestor to compare with
    // here either, so the caption comes back although it equals the base's.
    w2.SetIgnoreChildren(true);
    w2.WriteRootComponent(&derived);
    EXPECT_EQ(bare.DataString(), "object Form: TWidget\n  Count = 6\n  Caption = 'same'\nend\n");
}

TEST(Filer, ConstructorsRefuseAMissingStreamOrBuffer) {
    TStringStream s;
    EXPECT_EQ(ErrorText<EArgumentException>([] { TFiler f(nullptr, 10); }),
              "Stream must not be nil");
    EXPECT_EQ(ErrorText<EArgumentException>([] { TReader r(nullptr, 10); }),
              "Stream must not be nil");
    EXPECT_EQ(ErrorText<EArgumentException>([] { TWriter w(nullptr, 10); }),
              "Stream must not be nil");
    EXPECT_EQ(ErrorText<EArgumentException>([] { TParser p(nullptr); }), "Stream must not be nil");
    // Zero is tested beside a negative size because it is the largest value that must still be
    // refused.
    for (int size : {0, -1})
        EXPECT_EQ(ErrorText<EArgumentException>([&] { TWriter w(&s, size); }),
                  "Buffer size must be greater than 0");
    TWriter w(&s, 10);
    // The writer itself is valid here, so the check for a missing root belongs to the write call
    // and not to the constructor.
    EXPECT_EQ(ErrorText<EArgumentException>([&] { w.WriteRootComponent(nullptr); }),
              "Root must not be nil");
}

TEST(Filer, StoredReferencesReadNilOnceFreed) {
    // The objects are on the heap so that they can be freed while the reader and writer still
    // refer to them. The filers don't own them.
    auto* stream = new TStringStream("object A: TWidget\nend");
    auto* root = new TWidget(nullptr);
    auto* ancestor = new TPersistent;
    auto* owner = new TComponent(nullptr);
    TReader reader(stream, 100);
    reader.SetRoot(root);
    reader.SetAncestor(ancestor);
    reader.SetOwner(owner);
    // Owner and parent are the same object, so freeing it once must clear both references.
    reader.SetParent(owner);
    TWriter writer(stream, 100);
    writer.SetRootAncestor(root);
    EXPECT_EQ(reader.Stream(), stream);
    delete root;
    delete ancestor;
    delete owner;
    EXPECT_EQ(reader.Root(), nullptr);
    EXPECT_EQ(reader.Ancestor(), nullptr);
    EXPECT_EQ(reader.Owner(), nullptr);
    EXPECT_EQ(reader.Parent(), nullptr);
    EXPECT_EQ(writer.RootAncestor(), nullptr);
    // The reader and the writer share this stream and both outlive it. Their calls must report the
    // loss, and their destructors, which run at the end of the test, have to manage without a
    // stream.
    delete stream;
    EXPECT_EQ(reader.Stream(), nullptr);
    EXPECT_EQ(ErrorText<EFilerError>([&] { reader.ReadRootComponent(nullptr); }),
              "Stream has been freed");
    EXPECT_EQ(ErrorText<EFilerError>([&] { writer.Position(); }), "Stream has been freed");
}

TEST(Parser, TokensOfTheTextForm) {
    // Adjacent quoted parts and # codes join into one string token. The code 233 is beyond ASCII,
    // so that token becomes a wide string with UTF-8 content, A followed by C3 A9. A sign before a
    // digit belongs to the number, but a minus on its own is a token whose kind is the character
    // itself.
    TStringStream s("object A.B: TFoo 12 -3 $1F 1.5 2e3 +4 'it''s'#13#10'x' #$41#233 - [ ] end");
    TParser p(&s);
    std::vector<std::pair<int, std::string>> tokens;
    // The constructor already stands on the first token, so the loop uses the current token before
    // it moves on.
    for (; p.Token() != toEOF; p.NextToken())
        tokens.emplace_back(p.Token(), p.TokenString());
    EXPECT_EQ(tokens, (std::vector<std::pair<int, std::string>>{{toSymbol, "object"},
                                                                {toSymbol, "A.B"},
                                                                {':', ":"},
                                                                {toSymbol, "TFoo"},
                                                                {toInteger, "12"},
                                                                {toInteger, "-3"},
                                                                {toInteger, "$1F"},
                                                                {toFloat, "1.5"},
                                                                {toFloat, "2e3"},
                                                                {toInteger, "+4"},
                                                                {toString, "it's\r\nx"},
                                                                {toWString, "A\xc3\xa9"},
                                                                {'-', "-"},
                                                                {'[', "["},
                                                                {']', "]"},
                                                                {toSymbol, "end"}}));

    TStringStream numbers("$1F 2e3 -3 x");
    TParser n(&numbers);
    // The token text stays $1F, as checked above, while its value is converted from hexadecimal: 1
    // * 16 + 15 = 31.
    EXPECT_EQ(n.TokenInt(), 31);
    n.NextToken();
    EXPECT_EQ(n.TokenFloat(), 2000.0);
    n.NextToken();
    EXPECT_EQ(n.TokenInt(), -3);
    n.NextToken();
    // Symbols compare without regard to case, so x in the text matches X.
    EXPECT_TRUE(n.TokenSymbolIs("X"));
    EXPECT_EQ(ErrorText<EParserError>([&] { n.TokenInt(); }), "Number expected on line 1");
}

TEST(Parser, ErrorsNameTheLineAndTheStreamResumesAtTheCurrentToken) {
    struct Case {
        const char* text;
        // The token kind that each token must have, or 0 to read through the text without a check.
        char check;
        const char* error;
    };
    for (const Case& c : std::vector<Case>{
             {"\n\n  'open", 0, "Invalid string constant on line 3"},
             {"x\n'a\nb'", 0, "Invalid string constant on line 2"},
             {"12", toSymbol, "Identifier expected on line 1"},
             {"\nx", toString, "String expected on line 2"},
             {"x", '=', "'=' expected on line 1"},
             {"#", 0, "Invalid string constant on line 1"},
         })
        EXPECT_EQ(ErrorText<EParserError>([&] {
                      TStringStream s(c.text);
                      // The first token is read on construction, so the case "#" already fails on
                      // this line. That is why the parser is built inside the function whose error
                      // is caught.
                      TParser p(&s);
                      while (p.Token() != toEOF) {
                          if (c.check) p.CheckToken(c.check);
                          p.NextToken();
                      }
                  }),
                  c.error)
            << c.text;

    TStringStream s("{0aFF} rest");
    TParser p(&s);
    TMemoryStream bytes;
    // The call starts at the opening brace, takes pairs of digits in either case, here 0a and FF,
    // and goes on past the closing brace, so the next token is current when it returns.
    p.HexToBinary(&bytes);
    EXPECT_EQ(bytes.Size(), 2);
    EXPECT_EQ(bytes.Memory()[1], 0xFF);
    EXPECT_TRUE(p.TokenSymbolIs("rest"));

    TStringStream three("abc def ghi");
    // Parsing starts at the stream's position and not at its beginning, so the first token is
    // "def" at offset 4.
    three.SetPosition(4);
    {
        // The inner scope ends the parser before the position is checked. Its destructor hands
        // back what it read ahead and sets the stream to the start of the current token, 8 for
        // "ghi".
        TParser q(&three);
        q.NextToken(); // at "ghi"
    }
    EXPECT_EQ(three.Position(), 8);
}

TEST(ClassRegistry, FindsByNameAndRefusesAnotherClassOfTheSameName) {
    EXPECT_EQ(FindClass("twidget"), TWidget::StaticClass());
    // GetClass answers an unknown name with null, while FindClass throws for it. The first lookup
    // above also shows that case is ignored.
    EXPECT_EQ(GetClass("TNothing"), nullptr);
    EXPECT_EQ(ErrorText<EClassNotFound>([] { FindClass("TNothing"); }), "Class TNothing not found");
    // This is a different class record with the same name. It is static so that the lambda can use
    // it without a capture and the record stays valid as long as the registry might refer to it.
    static const TClassInfo impostor{"TWidget", "Elsewhere", TComponent::StaticClass(),
                                     false,     {},          nullptr};
    EXPECT_EQ(ErrorText<EFilerError>([] { RegisterClass(&impostor); }),
              "A class named TWidget already exists");
    // Registering the same record twice is harmless, because the refusal applies to another record
    // under the same name.
    RegisterClass(TWidget::StaticClass()); // again: fine
    // Removal compares the record and not just the name, so the impostor can't push out the real
    // class.
    UnRegisterClass(&impostor);            // not the registered one: ignored
    EXPECT_EQ(GetClass("TWidget"), TWidget::StaticClass());
}

} // namespace
} // namespace vcl
