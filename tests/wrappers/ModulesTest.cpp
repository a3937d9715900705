// The wrapper modules as scripts see them: function lists, the attribute
// chain with its conversions and error texts, events, creation functions,
// methods and the link's life.

#include "WrapperFixture.h"

#include "bridge/LiveObjects.h"
#include "bridge/Py_Misc.h"
#include "engine/PythonErrors.h"
#include "vcl/Palette.h"
#include "wrappers/PyhostModule.h"

#include "vcl/Application.h"

#include <chrono>
#include <fstream>
#include <thread>

namespace wrapperstest {
namespace {

using namespace pyhost;

TEST_F(WrapperTest, ModulesListTheirFunctionsClassByClass) {
    // vars keeps the order in which names were added, so the helper shows the registration order
    // as well as the names. Names beginning with two underscores belong to Python's own module
    // data and are left out.
    Exec("import _System, _Classes\n"
         "def functions(m): return [k for k in vars(m) if not k.startswith('__')]\n");
    EXPECT_EQ(Eval("functions(_System)"),
              "['CreateObject', 'Object_GetAttr', 'Object_SetAttr', 'CreateInterfacedObject', "
              "'InterfacedObject_GetAttr', 'InterfacedObject_SetAttr']");
    Exec("fs = functions(_Classes)");
    // Each class contributes its creation function, then its attribute reader, then its writer.
    // The first two classes show the pattern.
    EXPECT_EQ(Eval("fs[:6]"), "['CreateList', 'List_GetAttr', 'List_SetAttr', 'CreateThreadList', "
                              "'ThreadList_GetAttr', 'ThreadList_SetAttr']");
    // A class with a second constructor gets a second creation function, placed before its reader
    // and writer. The slice therefore takes four names here instead of three.
    EXPECT_EQ(Eval("fs[fs.index('CreateResourceStream'):][:4]"),
              "['CreateResourceStream', 'CreateFromIDResourceStream', 'ResourceStream_GetAttr', "
              "'ResourceStream_SetAttr']");
    EXPECT_EQ(Eval("fs[-3:]"), "['CreateComponent', 'Component_GetAttr', 'Component_SetAttr']");
    // The 22 classes listed below make three functions each, which is 66, and the second
    // constructor of the resource stream adds one.
    EXPECT_EQ(Eval("len(fs)"), "67");
    // Cutting eight characters removes the suffix _GetAttr and leaves the class name. The order
    // matters too: a base class such as Stream comes before the classes derived from it.
    EXPECT_EQ(
        Eval("[f[:-8] for f in fs if f.endswith('_GetAttr')]"),
        "['List', 'ThreadList', 'Bits', 'Persistent', 'CollectionItem', 'Collection', 'Strings', "
        "'StringList', 'Stream', 'HandleStream', 'FileStream', 'CustomMemoryStream', "
        "'MemoryStream', "
        "'StringStream', 'ResourceStream', 'StreamAdapter', 'Filer', 'Reader', 'Writer', 'Parser', "
        "'Thread', 'Component']");
    EXPECT_EQ(Eval("all(getattr(_Classes, f).__doc__ in (None, '') for f in fs)"), "True");
    // Init works once per process: a second call makes no second module.
    Python_Classes::Init(owner, engine);
    // fs is the list taken before the second Init and functions reads the module again, so names
    // registered twice under a new spelling or added late would change the length.
    EXPECT_EQ(Eval("len(fs) == len(functions(_Classes))"), "True");
}

TEST_F(WrapperTest, PropertiesListsThePublishedNamesInAnyCase) {
    Exec(R"(
import Classes, System, _Classes
s = Classes.TStringList()
o = System.TObject()
c = Classes.TComponent()
)");
    // The string list publishes no names of its own, so only __assoc__ remains, the dictionary
    // entry that links the instance to its host object. For a plain TObject the list is empty,
    // without even that entry. The component lists its published names first.
    EXPECT_EQ(Eval("s.Properties"), "['__assoc__']");
    EXPECT_EQ(Eval("s.pRoPeRtIeS"), "['__assoc__']");
    EXPECT_EQ(Eval("o.Properties"), "[]");
    EXPECT_EQ(Eval("c.Properties"), "['Name', 'Tag', '__assoc__']");
    // Calling the module function directly gives the same answer as attribute access on the
    // instance, and it ignores case in the same way.
    EXPECT_EQ(Eval("_Classes.StringList_GetAttr(s, 'PROPERTIES')"), "['__assoc__']");
    // A written Properties is a plain member from then on.
    Exec("s.Properties = 'mine'");
    // The written value sits in the instance dictionary, which is searched before the host rows,
    // so it hides the built-in list from now on.
    EXPECT_EQ(Eval("s.Properties"), "mine");
    EXPECT_EQ(Eval("vars(s)['Properties']"), "mine");
}

TEST_F(WrapperTest, ErrorsNameTheObjectThePropertyAndTheType) {
    // The objects stay alive for the whole test because the expected messages contain their repr.
    // plain is an ordinary Python object without a host link; it stands for the wrong kind of
    // instance and for the target of refused creations.
    Exec(R"(
import Classes, System, _Classes, _System
s = Classes.TStringList()
c = Classes.TComponent()
l = Classes.TList()
i = Classes.TCollectionItem(Classes.TCollection())
plain = type('Plain', (), {})()
parser = Classes.TParser(Classes.TStringStream('x'))
)");
    const std::string s = ReprOf("s");
    // The expected error is a std::string because most rows join the repr of a live object into
    // it.
    struct Case {
        const char* code;
        std::string error;
    };
    // On a write the read-only check comes before the type check: reading List complains about its
    // pointer type, while writing it says ReadOnly. VCLComObject can be written, so its type is
    // what gets named. Messages repeat the property name as the script spelled it, hence onchange
    // in lower case. Creation functions count the instance as an argument, so CreateFileStream
    // with plain and a path reports 2 given out of 3.
    const Case cases[] = {
        {"error_of(setattr, s, 'Count', 1)",
         "TypeError: the property Count of the object " + s + " is ReadOnly"},
        {"error_of(getattr, s, 'StringsAdapter')",
         "TypeError: in object " + s +
             ", type IStringsAdapter of the property StringsAdapter is not yet handled"},
        {"error_of(setattr, s, 'StringsAdapter', 1)",
         "TypeError: in object " + s +
             ", type IStringsAdapter of the property StringsAdapter is not yet handled"},
        {"error_of(getattr, s, 'onchange')",
         "TypeError: in object " + s +
             ", type TNotifyEvent of the property onchange is not yet handled"},
        {"error_of(getattr, s, 'Missing')",
         "AttributeError: unknown attribute \"Missing\" of object " + s},
        {"error_of(getattr, l, 'List')",
         "TypeError: in object " + ReprOf("l") +
             ", type PPointerList of the property List is not yet handled"},
        {"error_of(setattr, l, 'List', 0)",
         "TypeError: the property List of the object " + ReprOf("l") + " is ReadOnly"},
        {"error_of(setattr, c, 'ComObject', 0)",
         "TypeError: the property ComObject of the object " + ReprOf("c") + " is ReadOnly"},
        {"error_of(setattr, c, 'VCLComObject', 0)",
         "TypeError: in object " + ReprOf("c") +
             ", type Pointer of the property VCLComObject is not yet handled"},
        {"error_of(_Classes.StringList_GetAttr, c, 'Count')",
         "TypeError: object " + ReprOf("c") + " must contain a Host object of class TStringList"},
        {"error_of(_Classes.StringList_GetAttr, plain, 'Count')",
         "Exception: object " + ReprOf("plain") + " does not contain a host object"},
        {"error_of(setattr, i, 'Collection', None)",
         "TypeError: in object " + ReprOf("i") +
             ", the property Collection of type TCollection received an "
             "object of type "},
        {"error_of(setattr, i, 'Collection', c)",
         "TypeError: in object " + ReprOf("i") +
             ", the property Collection of type TCollection received an "
             "object of type TPyComponent"},
        {"error_of(setattr, s, 'OnChange', lambda sender: None)",
         "TypeError: in object " + s + ", the property OnChange must receive an object's method."},
        {"error_of(setattr, s, 'Duplicates', 3)",
         "ValueError: in object " + s +
             ", the value 3 is out of range for the property Duplicates of type TDuplicates"},
        {"error_of(setattr, l, 'Capacity', 2**40)",
         "OverflowError: the value 1099511627776 is out of the property's range"},
        {"error_of(_Classes.CreateList)",
         "TypeError: TList.Create() takes exactly 1 argument (0 given)"},
        {"error_of(_Classes.CreateFileStream, plain, 'x')",
         "TypeError: TFileStream.Create() takes exactly 3 arguments (2 given)"},
        {"error_of(_Classes.List_GetAttr, l)",
         "TypeError: function takes exactly 2 arguments (1 given)"},
        {"error_of(_Classes.CreateStringList, 5)",
         "TypeError: instance object needed for host component creation"},
        {"error_of(_Classes.CreateStreamAdapter, plain, None)",
         "TypeError: argument 2 must be an object of class TStream, not None"},
        {"error_of(_Classes.CreateComponent, plain, s)",
         "TypeError: object " + s + " must contain a Host object of class TComponent"},
        {"error_of(_Classes.CreateFileStream, plain, '/no/such/dir/f', 0)",
         "RuntimeError: Cannot open file \"/no/such/dir/f\". No such file or directory"},
        {"error_of(getattr, Classes.TStream(), 'Position')", "RuntimeError: Abstract Error"},
        {"error_of(_Classes.CreateReader, plain, None, 10)",
         "TypeError: argument 2 must be an object of class TStream, not None"},
        {"error_of(_Classes.CreateParser, plain, c)",
         "TypeError: object " + ReprOf("c") + " must contain a Host object of class TStream"},
        {"error_of(_Classes.CreateWriter, plain, 1)",
         "TypeError: TWriter.Create() takes exactly 3 arguments (2 given)"},
        {"error_of(getattr, parser, 'Token')",
         "TypeError: in object " + ReprOf("parser") +
             ", type Char of the property Token is not yet handled"},
        {"error_of(setattr, parser, 'Token', 'x')",
         "TypeError: the property Token of the object " + ReprOf("parser") + " is ReadOnly"},
        {"error_of(getattr, Classes.TStrings(), 'Count')", "RuntimeError: Abstract Error"},
    };
    // The rows only provoke errors, so none of them changes the objects the others use, and a
    // failed row does not affect the rest.
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.code), c.error) << c.code;
    // A refused creation leaves no host object behind and nothing linked.
    EXPECT_EQ(Eval("'__assoc__' in vars(plain)"), "False");
    // Taken before the memory stream is made, so that the stream accounts for exactly one of the
    // host objects counted afterwards.
    const std::size_t hosts = TLiveObjects::HostCount();
    // Buffer sizes of zero and below are refused while the filer is being constructed, after the
    // arguments have been converted. This is the late kind of failure, where a host object could
    // already exist.
    Exec("m = Classes.TMemoryStream()\nbad = [error_of(_Classes.CreateFiler, plain, m, n) for n in "
         "(0, -5)]");
    // Only the exception class is compared, which leaves the wording of the message free to
    // change.
    EXPECT_EQ(Eval("[b.split(':')[0] for b in bad]"), "['RuntimeError', 'RuntimeError']");
    EXPECT_EQ(TLiveObjects::HostCount(), hosts + 1); // the stream, nothing else
    // The refused constructors must not leave a link in plain, because a link to an object that
    // was never finished would make later calls take it for a valid one.
    EXPECT_EQ(Eval("'__assoc__' in vars(plain)"), "False");
}

TEST_F(WrapperTest, ConversionsOfEveryRowKind) {
    // A new gadget starts with known values, among them Origin (1, 2), a Bounds bottom of 20 and
    // an empty Parts set, and the first reads below rely on them.
    Exec(R"(
import Classes, Gadgets
g = Gadgets.TGadget()
b = Classes.TComponent()
)");
    struct Case {
        const char* write; // statement, or "" to only read
        const char* read;
        const char* value;
    };
    // Rows run in order and share g. Records come back as copies: changing p.x does nothing to the
    // gadget until p is written back. Set members are returned in ascending order, so [2, 0, 5, 7,
    // 'x'] reads as [0, 2]. Tag and Mode share one value: after Mode = 2, Tag reads 2, and writing
    // tag = 1 makes Mode 1. A name that no row knows, such as Fresh, becomes a plain member.
    const Case cases[] = {
        {"", "(g.Origin.x, g.Origin.y)", "(1, 2)"},
        {"p = g.Origin; p.x = 7; g.Origin = p", "(g.Origin.x, g.Origin.y, p is g.Origin)",
         "(7, 2, False)"},
        {"g.Origin = (7, 8)", "(g.Origin.x, g.Origin.y)",
         "(0, 0)"}, // anything but a point gives zeros
        {"", "(g.Bounds.left, g.Bounds.bottom)", "(0, 20)"},
        {"r = g.Bounds; r.right = 30; g.Bounds = r",
         "(g.Bounds.left, g.Bounds.right, g.Bounds.bottom)", "(0, 30, 20)"},
        {"", "g.Parts", "[]"},
        {"g.Parts = [2, 0, 5, 7, 'x']", "g.Parts", "[0, 2]"}, // only the set's own members stay
        {"g.Parts = []", "g.Parts", "[]"},
        {"g.Mode = 2", "g.Mode", "2"},
        {"g.Ratio = 3", "g.Ratio", "3.0"},
        {"g.Value = 'text'", "g.Value", "text"},
        {"g.Buddy = b", "g.Buddy is b", "True"},
        {"", "g.Tag", "2"},                // the gadget's own Tag row wins over TComponent's
        {"g.Name = 'G1'", "g.Name", "G1"}, // inherited rows answer in any case
        {"g.tag = 1", "(g.Mode, g.TAG)", "(1, 1)"},
        {"g.Fresh = 5", "(g.Fresh, vars(g)['Fresh'])", "(5, 5)"},
    };
    // An empty write string marks a row that only reads, so Exec is skipped for it.
    for (const Case& c : cases) {
        if (*c.write) Exec(c.write);
        EXPECT_EQ(Eval(c.read), c.value) << c.write << " / " << c.read;
    }
    // The remaining checks look at the host object itself, so a conversion that fails the same way
    // in both directions cannot cancel itself out.
    auto* gadget = dynamic_cast<TGadget*>(HostOf("g"));
    ASSERT_NE(gadget, nullptr);
    // The last accepted write to Parts was the empty list, so no bit may be left.
    EXPECT_EQ(gadget->Parts.Bits(), 0u);
    EXPECT_EQ(gadget->Buddy, HostOf("b"));
    EXPECT_EQ(
        Eval("error_of(setattr, g, 'Parts', (1,))"),
        "TypeError: in object " + ReprOf("g") +
            ", the property Parts of type TGadgetParts is a set and must receive a Python list");
    // The first eleven characters are the exception name and its colon; the rest of the message is
    // not compared.
    EXPECT_EQ(Eval("error_of(setattr, g, 'Mode', -1)").substr(0, 11), "ValueError:");
    EXPECT_EQ(Eval("error_of(setattr, g, 'Cookie', 1)"),
              "TypeError: in object " + ReprOf("g") +
                  ", type Pointer of the property Cookie is not yet handled");
    // A refused write leaves the value as it was.
    EXPECT_EQ(Eval("g.Mode"), "1");
}

TEST_F(WrapperTest, ReadsLookInTheDictionaryThenTheClassThenTheHost) {
    // The class defines a method with the same name as a host property. Reading finds the method
    // first, but the assignment does not replace it and goes on to the host property.
    Exec(R"(
import Classes
class Mine(Classes.TStringList):
    def Text(self):
        return 'from the class'
s = Mine()
s.Text = 'a'        # writes always reach the host
)");
    // The three spellings take different paths. Python's class lookup is case sensitive, so Text
    // finds the method, while text misses it and falls through to the host, which ignores case.
    // The host returns its line with the carriage return and line feed added.
    EXPECT_EQ(Eval("(s.Text(), s.text, s.Count)"), R"(('from the class', 'a\r\n', 1))");
    // Writing into __dict__ directly goes around the host, which would have refused Count as
    // read-only. The exact spelling now finds this member, while COUNT still reaches the host and
    // reads 1.
    Exec("s.__dict__['Count'] = 'member'");
    EXPECT_EQ(Eval("(s.Count, s.COUNT)"), "('member', 1)");
}

TEST_F(WrapperTest, EventWritesFollowTheMethodRules) {
    // Each handler appends to a shared list, so the order of calls can be checked as well as their
    // number. changed also records whether the sender is the very instance and not a second
    // wrapper for the same host object.
    Exec(R"(
import Classes
calls = []
class Watched(Classes.TStringList):
    def changed(self, sender):
        calls.append(sender is self)
    def other(self, sender):
        calls.append('other')
s = Watched()
s.OnChange = s.changed
s.Text = 'a'
)");
    auto* host = dynamic_cast<vcl::TStringList*>(HostOf("s"));
    ASSERT_NE(host, nullptr);
    // Setting Text notifies once, with the original instance as sender.
    EXPECT_EQ(Eval("calls"), "[True]");
    // Another method takes effect at once; del silences; None clears.
    Exec("s.OnChange = s.other\ns.Add('b')\ndel s.OnChange\ns.Add('c')");
    // Adding 'b' ran the new handler, and adding 'c' after the del ran none.
    EXPECT_EQ(Eval("calls"), "[True, 'other']");
    // Deleting the member leaves the host's slot filled. The forwarder still fires but finds no
    // OnChange on the instance and does nothing. Writing None is what empties the slot.
    EXPECT_TRUE(host->OnChange.Assigned());
    Exec("s.OnChange = None");
    EXPECT_FALSE(host->OnChange.Assigned());
    // None is also kept as a member, so a later read finds it in the dictionary and does not ask
    // the host for an event type it cannot convert.
    EXPECT_EQ(Eval("vars(s)['OnChange']"), "None");
    // Lower case installs, but the handler is looked up as OnChange.
    Exec("t = Watched()\nt.onchange = t.changed\nt.Add('x')");
    EXPECT_TRUE(dynamic_cast<vcl::TStringList*>(HostOf("t"))->OnChange.Assigned());
    EXPECT_EQ(Eval("calls"), "[True, 'other']");
    // A lambda is refused and nothing is stored.
    Exec("u = Watched()\nok = fails(setattr, u, 'OnChange', lambda sender: 0)");
    EXPECT_EQ(Eval("(ok, 'OnChange' in vars(u))"), "(True, False)");
    // The refusal must come before either half of the write, so neither the dictionary nor the
    // host's slot holds the lambda.
    EXPECT_FALSE(dynamic_cast<vcl::TStringList*>(HostOf("u"))->OnChange.Assigned());
}

// The code half a registered maker makes, and what it saw.
struct TValueCode : vcl::detail::TEventCode<void, vcl::TObject*, int> {
    // Set by the maker below and not owned: the site has to live as long as this code can be
    // invoked.
    const TEventSite* Site = nullptr;
};
// The lambda below captures nothing, so it leaves its record here, where the test can read it
// after the host has fired the event.
std::string gValueCalls;
// A maker receives the description of the event being wired and returns the code half as an
// untyped pointer. One static object serves all calls, so nothing has to be freed, and it refers
// to the site of the latest call.
void* MakeValueForwarder(const TEventSite& site) {
    static TValueCode code;
    code.Site = &site;
    // The call arrives with the base type, and everything it needs is reached through self. The
    // downcast is valid because the object installed here is a TValueCode. The data pointer and
    // the sender are ignored.
    code.Invoke = [](const vcl::detail::TEventCode<void, vcl::TObject*, int>* self, void*,
                     vcl::TObject*, int v) {
        gValueCalls += std::string(static_cast<const TValueCode*>(self)->Site->name) + " " +
                       static_cast<const TValueCode*>(self)->Site->className + " " +
                       std::to_string(v) + ";";
    };
    // The pointer is turned into the base type before its type is lost in void*. Whoever casts it
    // back must use this same base type, so the conversion to it may not be left out.
    return static_cast<vcl::detail::TEventCode<void, vcl::TObject*, int>*>(&code);
}

TEST_F(WrapperTest, EventKindsAreForwardedOnceTheirForwarderIsRegistered) {
    // The event kind has to be registered before the script assigns OnValue. Without a forwarder
    // the assignment would have nothing to install for this event type.
    RegisterEventForwarder("TGadgetValueEvent", &MakeValueForwarder);
    Exec(R"(
import Gadgets
class G(Gadgets.TGadget):
    def value(self, sender, v):
        pass
    def ping(self, sender):
        self.pinged = sender is self
g = G()
g.OnValue = g.value
g.OnPing = g.ping
)");
    auto* gadget = dynamic_cast<TGadget*>(HostOf("g"));
    ASSERT_NE(gadget, nullptr);
    // The host fires its event directly, so the value 7 passes through the installed forwarder and
    // not through a script call.
    gadget->OnValue(gadget, 7);
    gadget->Ping();
    // The site names the class that declares the event, so the record says TGadget although the
    // instance is of the script's class G. The test's forwarder only records the call and does not
    // run the script's method. OnPing uses the forwarder already present, and its method does run.
    EXPECT_EQ(gValueCalls, "OnValue TGadget 7;");
    EXPECT_EQ(Eval("g.pinged"), "True");
}

TEST_F(WrapperTest, AHandlerOfAHostMadeObjectIsStoredNotInstalled) {
    vcl::TStringList hostMade;
    // This gives a wrapper for an object that the host made and keeps. The reference returned
    // belongs to the caller. The dictionary takes its own, so the caller's is given back right
    // after.
    PPyObject inst = GetPythonObject(&hostMade, "Classes", "TStringList");
    pyhost::testing::Exec("import Classes\nclass H:\n    def m(self, sender): pass\nh = H()\n");
    E().PyDict_SetItemString(pyhost::testing::MainDict(), "s", inst);
    E().Py_DECREF(inst);
    Exec("s.OnChange = h.m");
    // The wrapper does not own the string list, so the handler stays on the Python side and the
    // host's slot remains empty.
    EXPECT_FALSE(hostMade.OnChange.Assigned());
    EXPECT_EQ(Eval("vars(s)['OnChange'] == h.m"), "True");
    // Not the script's to free: it belongs to the host.
    EXPECT_EQ(Eval("error_of(s.Free)").substr(0, 10), "TypeError:");
    // A read that still works shows that the refused Free left both the object and its link in
    // place.
    EXPECT_EQ(Eval("s.Count"), "0");
}

TEST_F(WrapperTest, ARaisingHandlerReachesTheHostAsItsException) {
    Exec(R"(
import Classes
class Bad(Classes.TStringList):
    def changed(self, sender):
        raise ValueError('no')
b = Bad()
b.OnChange = b.changed
)");
    auto* host = dynamic_cast<vcl::TStringList*>(HostOf("b"));
    ASSERT_NE(host, nullptr);
    // The handler's traceback is written to sys.stderr, so that is replaced by a buffer first. The
    // test can then search the text, and it does not spill into the test output.
    Exec("import sys, io\nsys.stderr = io.StringIO()\n");
    // The host calls Add itself here, without a script in between, so the Python error has to
    // arrive as a C++ exception.
    EXPECT_THROW(host->Add("x"), EPythonError);
    EXPECT_NE(Eval("sys.stderr.getvalue()").find("ValueError: no"), std::string::npos);
    // Through a script the same host exception becomes the Python error again.
    EXPECT_EQ(Eval("error_of(b.Add, 'y')"), "ValueError: no");
    // Nothing of the failed calls stays referenced.
    Exec("import sys\nrefs = sys.getrefcount(b)\nfor i in range(100): error_of(b.Add, 'z')\n");
    // A hundred failed calls must leave the reference count of b where it was. A traceback or
    // argument tuple kept from each call would raise it by about a hundred.
    EXPECT_EQ(Eval("sys.getrefcount(b) - refs"), "0");
}

TEST_F(WrapperTest, CreatingTwiceFreesTheFirstHostObject) {
    Exec("import Gadgets, _Gadgets\ng = Gadgets.TGadget()\n");
    // Kept only to compare addresses. After the second creation it points to a freed object and
    // must not be followed.
    vcl::TObject* first = HostOf("g");
    const int live = TLiveCount::Value;
    // One host object is made and one is freed, so the live count stays the same. The address
    // check below holds because the new object exists before the old one goes; otherwise the
    // allocator could return the same address.
    Exec("_Gadgets.CreateGadget(g, None)");
    EXPECT_EQ(TLiveCount::Value, live);
    EXPECT_NE(HostOf("g"), first);
    Exec("g.Free()");
    // Only the second object was left, so Free lowers the count by exactly one.
    EXPECT_EQ(TLiveCount::Value, live - 1);
    // The Python instance outlives its host object. Using it afterwards must raise this error
    // instead of reaching freed memory.
    EXPECT_EQ(Eval("error_of(getattr, g, 'Tag')"),
              "Exception: object " + ReprOf("g") + " does not contain a host object");
}

// The same three bytes are registered under a name and under a number, so both constructors of the
// resource stream have something to open.
const unsigned char kLogo[] = {'P', 'N', 'G'};
// Registered in upper case while the scripts ask for 'logo', so the lookup by name has to ignore
// case.
const vcl::TResourceRegistration kLogoResource("LOGO", kLogo);
// The comma expression drops the result of the call and yields true. That lets the registration
// run as the initialiser of a namespace constant, before any test starts.
const bool kLogoById = (vcl::RegisterResource(7, kLogo), true);

// Cycles of the create-and-free run. Under the address sanitizer each is some
// twenty times slower; a thousand still show a reference lost per cycle far
// above the tolerance of the object count.
#if defined(__SANITIZE_ADDRESS__)
constexpr int kCycles = 1000;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits in an #if of its own because a preprocessor that does not know
// __has_feature could not parse it within the #elif line. The macro above covers compilers that
// announce the sanitizer that way.
constexpr int kCycles = 1000;
#else
constexpr int kCycles = 10000;
#endif
#else
constexpr int kCycles = 10000;
#endif

TEST_F(WrapperTest, ManyCreateAndFreeCyclesLeaveNothingBehind) {
    // File streams in the cycles create this one file again and again, so it is placed in the
    // test's own directory.
    Exec("path = r'" + (dir / "cycle.bin").string() + "'");
    // Going through the list backwards frees the adapter, filer, reader, writer and parser before
    // the streams they work on. Two entries are skipped because their owners free them: index 6
    // goes with the collection and 15 with the component. The thread is created suspended and
    // never started. The 50 warm-up cycles fill caches, so the baseline does not count first-time
    // allocations as leaks.
    Exec(R"(
import gc, Classes, System, Gadgets
class Watched(Classes.TStringList):
    def changed(self, sender):
        pass
def cycle(n):
    for i in range(n):
        c = Classes.TComponent()
        coll = Classes.TCollection()
        objs = [System.TObject(), System.TInterfacedObject(), Classes.TList(), Classes.TThreadList(),
                Classes.TBits(), Classes.TPersistent(), Classes.TCollectionItem(coll), coll,
                Classes.TStrings(), Watched(), Classes.TStream(), Classes.THandleStream(-1),
                Classes.TCustomMemoryStream(), Classes.TMemoryStream(), Classes.TStringStream('x'),
                Gadgets.TGadget(c), c]
        m = objs[13]
        objs += [Classes.TStreamAdapter(m), Classes.TFiler(m, 16), Classes.TReader(m), Classes.TWriter(m),
                 Classes.TParser(objs[14]), Classes.TThread(True),
                 Classes.TFileStream(path, Classes.fmCreate), Classes.TResourceStream(0, 'logo'),
                 Classes.TResourceStream.CreateFromID(0, 7)]
        objs[9].OnChange = objs[9].changed    # a self-reference the link cut must break
        objs[-2].Tag = 5
        objs[-1].Read(2)
        for o in reversed(objs):
            if o is not objs[6] and o is not objs[15]:   # the item goes with its collection, the gadget with c
                o.Free()
cycle(50)
gc.collect()
before = len(gc.get_objects())
)");
    // Two counters are compared: the gadgets' own live count and the number of host objects known
    // to the bridge. Both are read after the warm-up.
    const int live = TLiveCount::Value;
    const std::size_t hosts = TLiveObjects::HostCount();
    Exec("cycle(" + std::to_string(kCycles) + ")\ngc.collect()\nafter = len(gc.get_objects())\n");
    EXPECT_EQ(TLiveCount::Value, live);
    EXPECT_EQ(TLiveObjects::HostCount(), hosts);
    // The tolerance is far below one lost object per cycle, which would add at least a thousand.
    EXPECT_LE(std::stoi(Eval("after - before")), 10);
}

// A class keeps the row names its instances were asked while it lives, and
// gives them back when it goes: no name is held past its class (nor past the
// interpreter), and a class made later starts with nothing of it. (Names
// found on the type are left out: the interpreter's own type cache holds
// those.)
TEST_F(WrapperTest, AClassGivesBackTheNamesItKeptWhenItGoes) {
    // Interning makes the strings in names the same objects as the attribute names in the script,
    // so their reference counts show who holds them. Collecting after the del is necessary because
    // a Python class refers to itself and does not go by reference counting alone.
    Exec(R"(
import gc, sys, Gadgets
names = [sys.intern(n) for n in ('Ratio', 'Mode')]
def counts():
    return [sys.getrefcount(n) for n in names]
class Passing(Gadgets.TGadget):
    pass
g = Passing()
before = counts()
g.Ratio = 0.25
read = (g.Ratio, g.Mode)
held = counts()
g.Free(); del g, Passing
gc.collect()
released = counts()
class Again(Gadgets.TGadget):
    pass
a = Again()
a.Ratio = 0.75
again = a.Ratio
a.Free()
)");
    EXPECT_EQ(Eval("read"), "(0.25, 0)");
    // Ratio was both written and read but is kept once, and Mode was only read. The class holds
    // one reference for each name, however often it is used.
    EXPECT_EQ(Eval("[h - b for h, b in zip(held, before)]"), "[1, 1]");
    EXPECT_EQ(Eval("released == before"), "True");
    // The second class asks for the same name anew. A leftover from the first class would show
    // here as a wrong value or a failed read.
    EXPECT_EQ(Eval("again"), "0.75");
}

// The same classes only dropped: each owning link frees its host object
// when the instance goes, a handler cycle included once the collector runs.
TEST_F(WrapperTest, ManyCreateAndDropCyclesLeaveNothingBehind) {
    Exec("path = r'" + (dir / "drop.bin").string() + "'");
    // The list and the local names are deleted together at the end of each round, so no reference
    // from the function keeps an instance alive. Watched also refers to itself through its stored
    // handler; its host object is freed only when the collector breaks that cycle.
    Exec(R"(
import gc, Classes, System, Gadgets
class Watched(Classes.TStringList):
    def changed(self, sender):
        pass
def cycle(n):
    for i in range(n):
        c = Classes.TComponent()
        coll = Classes.TCollection()
        m = Classes.TMemoryStream()
        s = Classes.TStringStream('x')
        w = Watched()
        w.OnChange = w.changed
        objs = [System.TObject(), System.TInterfacedObject(), Classes.TList(), Classes.TThreadList(),
                Classes.TBits(), Classes.TPersistent(), Classes.TCollectionItem(coll), coll,
                Classes.TStrings(), w, Classes.TStream(), Classes.THandleStream(-1),
                Classes.TCustomMemoryStream(), m, s, Gadgets.TGadget(c), c,
                Classes.TStreamAdapter(m), Classes.TFiler(m, 16), Classes.TReader(m), Classes.TWriter(m),
                Classes.TParser(s), Classes.TThread(True), Classes.TFileStream(path, Classes.fmCreate),
                Classes.TResourceStream(0, 'logo'), Classes.TResourceStream.CreateFromID(0, 7)]
        del objs, c, coll, m, s, w
cycle(50)
gc.collect()
before = len(gc.get_objects())
)");
    const int live = TLiveCount::Value;
    const std::size_t hosts = TLiveObjects::HostCount();
    // The collector must run before the counters are read, since the self-referring string lists
    // of the last rounds are still waiting for it.
    Exec("cycle(" + std::to_string(kCycles) + ")\ngc.collect()\nafter = len(gc.get_objects())\n");
    EXPECT_EQ(TLiveCount::Value, live);
    EXPECT_EQ(TLiveObjects::HostCount(), hosts);
    EXPECT_LE(std::stoi(Eval("after - before")), 10);
}

TEST_F(WrapperTest, MethodsConvertTheirArgumentsAndResults) {
    // The list starts as c, b, a. The rows below change it step by step, so their expected values
    // depend on this order.
    Exec(R"(
import Classes
s = Classes.TStringList()
s.Add('b'); s.Add('a'); s.Insert(0, 'c')
l = Classes.TList()
bits = Classes.TBits()
m = Classes.TMemoryStream()
owner = Classes.TComponent()
kid = Classes.TComponent(owner)
kid.Name = 'Kid'
)");
    // The expected value is a plain character pointer, which cannot hold a repr known only at run
    // time. The row that needs one carries a placeholder instead.
    struct Case {
        const char* expr;
        const char* value;
    };
    // Rows change shared objects. Exchange and Move turn c, b, a into b, a, c. Deleting the first
    // and renaming the next leaves z, c, to which k=w is added at index 2. After sorting, Find
    // returns whether the text is there and its position; for the missing 'd' that is 1, the place
    // where it would be inserted. Reading 99 bytes returns just the three that remain.
    const Case cases[] = {
        {"list(s)", "['c', 'b', 'a']"},
        {"(s.IndexOf('A'), s.IndexOf('zz'), 'a' in s, s[-1], len(s))", "(2, -1, True, 'a', 3)"},
        {"(s.Exchange(0, 2), s.Move(0, 1), list(s))[2]", "['b', 'a', 'c']"},
        {"(s.Delete(0), s.Strings(0), s.SetStrings(0, 'z'), s[0])", "(None, 'a', None, 'z')"},
        {"(s.Add('k=v'), s.IndexOfName('K'), s.Values('k'), s.SetValues('k', 'w'), s.Values('k'))",
         "(2, 2, 'v', None, 'w')"},
        {"(s.Sort(), list(s), s.Find('k=w'), s.Find('d'))",
         "(None, ['c', 'k=w', 'z'], (True, 1), (False, 1))"},
        {"(l.Add(12345), l.Add(7), l.IndexOf(7), l[0], list(l), l.Count)",
         "(0, 1, 1, 12345, [12345, 7], 2)"},
        {"(setattr(bits, 'Size', 3), bits.SetBits(1, True), [bits[i] for i in range(3)])",
         "(None, None, [False, True, False])"},
        {"(m.Write(b'hello'), m.Write(bytearray(b'!')), m.Seek(0, Classes.soBeginning), m.Read(3), "
         "m.Read(99))",
         "(5, 1, 0, b'hel', b'lo!')"},
        {"(owner.FindComponent('kid') is kid, owner.Components(0) is kid, owner.ComponentCount)",
         "(True, True, 1)"},
        {"(owner.RemoveComponent(kid), owner.ComponentCount, kid.Owner, "
         "owner.InsertComponent(kid), "
         "kid.Owner is owner)",
         "(None, 0, None, None, True)"},
        {"error_of(kid.InsertComponent, owner)",
         "RuntimeError: A component cannot own itself or one of its owners"},
        {"(kid.ClassName(), kid.InheritsFrom('tpersistent'), kid.InheritsFrom('TStrings'))",
         "('TPyComponent', True, False)"},
        {"error_of(s.Add)", "TypeError: Add() takes 1 argument (0 given)"},
        {"error_of(s.Add, 5)", "TypeError: Add() argument 1 must be str"},
        {"error_of(m.Write, 5)", "TypeError: Write() argument 1 must be a bytes-like object"},
        {"error_of(m.CopyFrom, None, 1)",
         "TypeError: CopyFrom() argument 1 must be a TStream, not None"},
        {"error_of(s.Strings, 10)", "RuntimeError: List index out of bounds (10)"},
        // An integer wider than its parameter is refused, never cut to index 0 or 1.
        {"error_of(s.Strings, 2**32)",
         "OverflowError: Strings() argument 1 out of range (4294967296)"},
        {"error_of(bits.SetBits, 2**32 + 1, True)",
         "OverflowError: SetBits() argument 1 out of range (4294967297)"},
        {"error_of(s.Move, 0, -2**31 - 1)",
         "OverflowError: Move() argument 2 out of range (-2147483649)"},
        {"error_of(m.Seek, 0, 3)", "OverflowError: Seek() argument 2 out of range (3)"},
        {"error_of(Classes.TStrings.Add, owner, 'x')",
         "TypeError: object X must contain a Host object of class TStrings"},
    };
    for (const Case& c : cases) {
        std::string expected = c.value;
        // Only the row with the placeholder is changed. Its X becomes the repr of owner, the
        // instance of the wrong class passed to the unbound method.
        if (expected.find("object X") != std::string::npos)
            expected.replace(expected.find("X"), 1, ReprOf("owner"));
        EXPECT_EQ(Eval(c.expr), expected) << c.expr;
    }
    EXPECT_EQ(Eval("repr(Classes.TStrings.IndexOf)"), "<host method TStrings.IndexOf(str) -> int>");
    // The context manager hands out a list to work on within the block, and what was added there
    // must still be present after the block ends.
    Exec("with s.updating() as u:\n    u.Add('q')\n");
    EXPECT_EQ(Eval("'q' in s"), "True");
}

TEST_F(WrapperTest, LeftOutArgumentsTakeTheirDefaultsAndOverloadsGoByCount) {
    // The stream is left positioned after its sixth byte, which matters for the copy below: it
    // appends at the end instead of overwriting the start.
    Exec(R"(
import Classes, Gadgets
g = Gadgets.TGadget()
b = Classes.TComponent()
b.Name = 'B'
m = Classes.TMemoryStream()
m.Write(b'abcdef')
src = Classes.TMemoryStream()
src.Write(b'xyz')
s = Classes.TStringList()
)");
    struct Case {
        const char* expr;
        const char* value;
    };
    // CopyFrom without a count takes the whole source whatever its position: src stands at 2, yet
    // all three bytes arrive and m grows from 6 to 9. Write(b'ABCDE', 1, 3) skips one byte and
    // writes BCD over the start, so reading four bytes gives BCDd. Inserting d at index 0 moves
    // b=2 to index 2 and c, with its object, to 3.
    const Case cases[] = {
        // Each default of its kind, and a given value overriding it.
        {"g.Describe('t')", "t 2 T 0.500000 nil"},
        {"g.Describe('t', 5, False, 1.25, b)", "t 5 F 1.250000 B"},
        {"(g.Label('x'), g.Label('>', 'x'))", "(\"xit's \", '>x')"},
        // The row of the count given answers; the error names every count.
        {"(g.Mix(1), g.Mix(1, 2, 3))", "('one 1', 'three 6')"},
        {"error_of(g.Mix, 1, 2)", "TypeError: Mix() takes 1 or 3 arguments (2 given)"},
        {"error_of(g.Describe)", "TypeError: Describe() takes from 1 to 5 arguments (0 given)"},
        {"error_of(g.Label, 'a', 'b', 'c')", "TypeError: Label() takes 1 or 2 arguments (3 given)"},
        // A given argument is still checked against its type.
        {"error_of(g.Mix, 1, 2, 'x')", "TypeError: Mix() argument 3 must be int"},
        {"repr(Gadgets.TGadget.Describe)", "<host method TGadget.Describe(str, int=2, bool=True, "
                                           "float=0.5, TComponent=None) -> str>"},
        {"repr(Gadgets.TGadget.Label)", "<host method TGadget.Label(str, str='it\\'s ') -> str>"},
        {"repr(Gadgets.TGadget.Mix)",
         "<host method TGadget.Mix(int) -> str | (int, int, int) -> str>"},
        // The framework's own: Seek from the beginning, CopyFrom the whole source.
        {"(m.Seek(2), m.Read(2), m.Seek(-1, Classes.soEnd), m.Read(5))", "(2, b'cd', 5, b'f')"},
        {"(src.Seek(2), m.CopyFrom(src), m.Size, m.Seek(-3, Classes.soEnd), m.Read(3))",
         "(2, 3, 9, 6, b'xyz')"},
        {"(m.Seek(0), m.Write(b'ABCDE', 1, 3), m.Seek(0), m.Read(4))", "(0, 3, 0, b'BCDd')"},
        {"error_of(m.Write, b'AB', 1, 2)",
         "RuntimeError: Write of 2 bytes at offset 1 is outside the 2 bytes given"},
        {"(s.AddPair('a', '1') is s, s.AddPair('b', '2', b).Count, s.Objects(1) is b, "
         "s.Objects(0), list(s))",
         "(True, 2, True, None, ['a=1', 'b=2'])"},
        {"(s.AddObject('c', b), s.InsertObject(0, 'd', None), s.Objects(3) is b, "
         "s.IndexOfName('b'))",
         "(2, None, True, 2)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Eval(c.expr), c.value) << c.expr;
}

TEST_F(WrapperTest, FileStreamsOnATemporaryFile) {
    const std::string path = (dir / "data.bin").string();
    // The first stream is freed before the file is opened again, so its contents are on disk and
    // its handle is closed when the second one reads.
    Exec("import Classes\nf = Classes.TFileStream(r'" + path +
         "', Classes.fmCreate)\n"
         "n = f.Write(b'abc')\nf.Free()\n"
         "g = Classes.TFileStream(r'" +
         path + "', Classes.fmOpenRead)\n");
    // Asking for ten bytes returns the three that exist, without an error.
    EXPECT_EQ(Eval("(n, g.Size, g.Read(10), g.Handle > 0)"), "(3, 3, b'abc', True)");
    // String lists and memory streams load from and save to files and streams.
    const std::string text = (dir / "lines.txt").string();
    // SaveToStream leaves the position behind the last byte, so it is set back to 0 before
    // loading. Otherwise the second list would read nothing.
    Exec("s = Classes.TStringList()\ns.Text = 'x\\ny'\ns.SaveToFile(r'" + text +
         "')\n"
         "t = Classes.TStringList()\nt.LoadFromFile(r'" +
         text +
         "')\n"
         "m = Classes.TMemoryStream()\nt.SaveToStream(m)\nm.Position = 0\n"
         "u = Classes.TStringList()\nu.LoadFromStream(m)\n");
    // Both lines are stored with carriage return and line feed, including the last one: two times
    // three bytes make the size of 6.
    EXPECT_EQ(Eval("(list(t), list(u), m.Size)"), "(['x', 'y'], ['x', 'y'], 6)");
    EXPECT_EQ(Eval("error_of(u.LoadFromStream, None).split(':')[0]"), "RuntimeError");
}

TEST_F(WrapperTest, ComponentsStreamThroughScriptsAndBack) {
    // The position is reset twice, once to read the streamed text and once more so that
    // ReadComponent starts at the beginning. kid is owned by root, which is why writing the root
    // also writes it.
    Exec(R"(
import Classes
root = Classes.TComponent()
root.Name = 'Root'
kid = Classes.TComponent(root)
kid.Name = 'Kid'
kid.Tag = 42
m = Classes.TMemoryStream()
m.WriteComponent(root)
text = (m.Seek(0, Classes.soBeginning), m.Read(1000))[1]
m.Position = 0
copy = Classes.TComponent()
back = m.ReadComponent(copy)
)");
    EXPECT_EQ(Eval("text.startswith(b'object Root')"), "True");
    // ReadComponent fills the component it is given and returns that same instance. The child is
    // created anew and owned by it, with its name and tag restored.
    EXPECT_EQ(Eval("(back is copy, copy.Name, copy.ComponentCount, copy.Components(0).Name, "
                   "copy.Components(0).Tag)"),
              "(True, 'Root', 1, 'Kid', 42)");
    // A reader's events reach the script's methods with their boxes written back.
    Exec(R"(
log = []
class Reader(Classes.TReader):
    def error(self, reader, message, handled):
        log.append(('error', reader is self, message, handled.Value))
        handled.Value = True
    def setname(self, reader, component, name):
        log.append(('name', name.Value, component.Name))
        name.Value = name.Value + '2'
source = Classes.TStringStream(text.decode().replace('Tag = 42', 'Tag = 42\n    Bogus = 1'))
r = Reader(source, 4096)
r.OnError = r.error
r.OnSetName = r.setname
again = Classes.TComponent()
got = r.ReadRootComponent(again)
)");
    // The digit 2 comes from the name handler: what it writes into the box is the name that gets
    // used. Setting handled to True makes the reader pass over the unknown property, so the tag
    // read before it survives.
    EXPECT_EQ(Eval("(got is again, again.Name, again.Components(0).Name, again.Components(0).Tag)"),
              "(True, 'Root2', 'Kid2', 42)");
    // The names are reported while the components still have none, first the root and then the
    // child. The error follows because the added line stands inside the child, and handled arrives
    // as False.
    EXPECT_EQ(Eval("log"), "[('name', 'Root', ''), ('name', 'Kid', ''), "
                           "('error', True, 'Property Bogus does not exist', False)]");
    // Without a handler the unknown property is the reader's error.
    Exec("plainReader = Classes.TReader(Classes.TStringStream(source.DataString), 4096)\n");
    // The same text without a handler stops at the unknown property, and the reader's message
    // reaches the script as a RuntimeError.
    EXPECT_EQ(Eval("error_of(plainReader.ReadRootComponent, Classes.TComponent())"),
              "RuntimeError: Property Bogus does not exist");
    // A filer's stored references read as nil once their target is gone.
    Exec("w = Classes.TWriter(m, 64)\nw.Root = kid\nwas = w.Root is kid\nkid.Free()\n");
    // w.Root was the child until it was freed. Reading None shows that the writer gave up its
    // reference when the child went.
    EXPECT_EQ(Eval("(was, w.Root, w.IgnoreChildren)"), "(True, None, False)");
}

TEST_F(WrapperTest, AThreadEndsWithOnTerminateOnTheMainThread) {
    // The thread is created suspended so that the handler and FreeOnTerminate are set before it
    // can run. Started at once, it might finish before either took effect.
    Exec(R"(
import Classes, threading
calls = []
class Worker(Classes.TThread):
    def done(self, sender):
        calls.append((sender is self, threading.current_thread() is threading.main_thread()))
t = Worker(True)
t.OnTerminate = t.done
t.FreeOnTerminate = True
t.Start()
)");
    // The end notice waits for the main thread, so this loop pumps messages until the handler has
    // run. It gives up after 500 rounds of 2 ms, about a second, which makes a lost notice a
    // failed check and not a hang.
    for (int i = 0; i < 500 && Eval("len(calls)") == "0"; ++i) {
        vcl::Application().ProcessMessages();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Eval("calls"), "[(True, True)]");
    // FreeOnTerminate has freed the host object after the handler ran, so the instance that is
    // left reports that it has none.
    EXPECT_NE(Eval("error_of(getattr, t, 'Priority')").find("does not contain a host object"),
              std::string::npos);
    // WaitFor on a thread that never ran its end: the handler runs there.
    Exec("u = Worker(False)\nu.OnTerminate = u.done\nu.WaitFor()\nu.Free()\n");
    EXPECT_EQ(Eval("len(calls)"), "2");
}

TEST_F(WrapperTest, BareInstancesWorkWithoutTheirInit) {
    // The component lives on the stack, so neither the wrapper nor the script may ever free it.
    // Its child is on the heap and belongs to it.
    vcl::TComponent hostMade(nullptr);
    hostMade.SetName("Made");
    auto* kid = new vcl::TComponent(&hostMade);
    kid->SetName("Kid");
    // The instance is made by the bridge and not by calling the class, so no __init__ has run. The
    // link in __assoc__ has to be enough for all the reads below.
    PPyObject inst = GetPythonObject(&hostMade, "Classes", "TComponent");
    E().PyDict_SetItemString(pyhost::testing::MainDict(), "h", inst);
    E().Py_DECREF(inst);
    EXPECT_EQ(
        Eval("(type(h).__name__, list(vars(h)), h.Name, h.Components(0).Name, h.ComponentState)"),
        "('TComponent', ['__assoc__'], 'Made', 'Kid', [])");
    Exec("h.Components(0).Free()");
    // Freeing the child from the script also takes it out of its owner's list, so the owner will
    // not free it a second time.
    EXPECT_EQ(hostMade.ComponentCount(), 0);
    // Dropping the wrapper while the component is still alive must leave the component alone,
    // since this link does not own it.
    Exec("del h");
}

TEST(WrapperComponent, RegistersOnThePythonPageAndCreatesNothingInDesignMode) {
    // Plain TEST is used from here on: these checks need the component classes but no running
    // interpreter.
    TPythonVclStd::Register();
    auto classes = vcl::GetPaletteClasses("Python");
    EXPECT_NE(std::find(classes.begin(), classes.end(), TPythonVclStd::StaticClass()),
              classes.end());
    // The owner frees the engine and the components made below when it goes out of scope, so the
    // raw pointers need no delete.
    vcl::TComponent owner(nullptr);
    auto* engine = new TPythonEngine(&owner);
    auto* designed = new TPythonVclStd(&owner);
    // Design mode is set before the engine is assigned, because assigning the engine is the step
    // that would otherwise create the wrapper parts.
    designed->SetDesigning(true);
    designed->SetEngine(engine);
    auto* none = new TPythonVclStd(&owner);
    none->SetEngine(nullptr);
    EXPECT_EQ(owner.ComponentCount(), 3); // the engine and the two components: nothing made
    // Design mode holds back only the creation; the engine reference itself is still stored.
    EXPECT_EQ(designed->Engine(), engine);
}

TEST(WrapperComponent, ScriptModulesAreFoundFromTheSourceTree) {
    // The test run has to provide this variable. If it is unset, the test fails here instead of
    // being skipped, and the assertion keeps a null pointer out of the path below.
    const char* source = std::getenv("PYHOST_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    auto folders = ScriptModuleFolders();
    ASSERT_FALSE(folders.empty());
    // The order of the folders matters: the source tree's python folder must come first so that
    // its modules are found before any others.
    EXPECT_EQ(std::filesystem::path(folders.front()), std::filesystem::path(source) / "python");
}

} // namespace
} // namespace wrapperstest
