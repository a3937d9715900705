// The event kinds: every kind fired on a wrapped test component linked to a
// Python instance, with its argument tuple, its write-backs, the missing
// method, the raising method, nesting and the reference balance.

#include "wrappers/EventKinds.h"

#include "bridge/PyHostAssoc.h"
#include "bridge/PyRecords.h"
#include "bridge/PyVarArg.h"
#include "bridge/Py_Misc.h"
#include "bridge/WrappedSubclass.h"
#include "engine/Boundary.h"
#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"
#include "extension/PythonModule.h"
#include "extension/ScriptHelpers.h"
#include "vcl/Classes.h"
#include "vcl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace eventtest {

using namespace pyhost;
using py::PPyObject;

// Runs a table of event cases against a host component that is linked to a script instance inside
// an embedded interpreter. A fixture starts the engine, writes a small script module to a
// temporary directory and loads helper code that records the arguments a method sees. Each table
// row installs a forwarder on one event, fires it from fixed values and returns the parameters as
// text, which the tests compare with the expected outcome of a changing, raising or absent method.
// Further tests cover senders, exits, nesting, object conversion and leaks. Rows reach the shared
// extra object through a global that SetUp fills, so they can be fired only while the fixture is
// up.
struct TLiveCount {
    static inline int Value = 0;
    TLiveCount() { ++Value; }
    ~TLiveCount() { --Value; }
};

/// A component of a unit without script-side module: its instances come
/// from the fallback names of the event's site.
class TOtherThing : public vcl::TComponent, public TLiveCount {
    VCL_DECLARE_CLASS(TOtherThing)
public:
    using vcl::TComponent::TComponent;
};

/// Stands in for the drag objects, which later units define.
class TDragThing : public vcl::TComponent, public TLiveCount {
    VCL_DECLARE_CLASS(TDragThing)
public:
    using vcl::TComponent::TComponent;
};
// The script-linked variant: scripts create it through CreateDrag, and it is the class whose name
// shows up when a method hands self.drag back to OnStartDrag.
class TPyDragThing : public TDragThing, public TWrappedSubclass {
    VCL_DECLARE_CLASS(TPyDragThing)
public:
    using TDragThing::TDragThing;
    // The link is cut in the most derived destructor, while the object is still whole. The base
    // destructors run after it.
    ~TPyDragThing() override { CutLink(); }
};

// The kinds whose parameters name classes later units define (controls,
// drag objects, the reader), with test classes of the same shape in place.
VCL_EVENT_TYPE(TDrawItemEvent, void(TOtherThing* Control, std::int32_t Index, vcl::TRect Rect,
                                    vcl::TOwnerDrawState State));
VCL_EVENT_TYPE(TMeasureItemEvent,
               void(TOtherThing* Control, std::int32_t Index, std::int32_t& Height));
// The drag object is a reference to a pointer, so a method can replace the object the caller ends
// up with, not just read it.
VCL_EVENT_TYPE(TStartDragEvent, void(vcl::TObject* Sender, TDragThing*& DragObject));
VCL_EVENT_TYPE(TReaderError, void(TOtherThing* Reader, const std::string& Message, bool& Handled));
// Address is an untyped pointer. The table expects it to reach the method as Var(None) and to stay
// null even when the method assigns 7, while Error is written back.
VCL_EVENT_TYPE(TFindMethodEvent, void(TOtherThing* Reader, const std::string& MethodName,
                                      void*& Address, bool& Error));
VCL_EVENT_TYPE(TSetNameEvent,
               void(TOtherThing* Reader, vcl::TComponent* Component, std::string& Name));
VCL_EVENT_TYPE(TReferenceNameEvent, void(TOtherThing* Reader, std::string& Name));
// ComponentClass is a class reference, not an object, and the table expects the method to see None
// for it. Component is the one parameter that can be written back.
VCL_EVENT_TYPE(TAncestorNotFoundEvent,
               void(TOtherThing* Reader, const std::string& ComponentName,
                    vcl::TPersistentClass ComponentClass, vcl::TComponent*& Component));

} // namespace eventtest

// Specialises a template of namespace pyhost, which has to happen in a scope enclosing that
// namespace. That is why eventtest is closed before this point and reopened afterwards. The
// specialisations must also precede the first use of the kinds, as in the forwarders and the table
// below.
#define EVENTTEST_KIND(Name)                                                                       \
    template <> struct pyhost::TEventKindOf<eventtest::Name> {                                     \
        static constexpr EventKind value = EventKind::Name;                                        \
    };
EVENTTEST_KIND(TDrawItemEvent)
EVENTTEST_KIND(TMeasureItemEvent)
EVENTTEST_KIND(TStartDragEvent)
EVENTTEST_KIND(TReaderError)
EVENTTEST_KIND(TFindMethodEvent)
EVENTTEST_KIND(TSetNameEvent)
EVENTTEST_KIND(TReferenceNameEvent)
EVENTTEST_KIND(TAncestorNotFoundEvent)
#undef EVENTTEST_KIND

namespace eventtest {

/// One event of each kind.
class TEventHost : public vcl::TComponent, public TLiveCount {
    VCL_DECLARE_CLASS(TEventHost)
public:
    using vcl::TComponent::TComponent;
    // The field names are shared: EVENTTEST_ROW pairs the member Name with the site kName, and the
    // site's text is the attribute a script assigns. Renaming a field means renaming its site
    // entry as well.
    vcl::TNotifyEvent OnClick;
    vcl::TMouseEvent OnMouseDown;
    vcl::TMouseMoveEvent OnMouseMove;
    vcl::TKeyEvent OnKeyDown;
    vcl::TKeyPressEvent OnKeyPress;
    vcl::TDragDropEvent OnDragDrop;
    vcl::TDragOverEvent OnDragOver;
    vcl::TEndDragEvent OnEndDrag;
    TStartDragEvent OnStartDrag;
    vcl::TCloseEvent OnClose;
    vcl::TCloseQueryEvent OnCloseQuery;
    // Unlike its neighbours, this event returns a value, so its row has to report the result as
    // well as the reference parameter.
    vcl::THelpEvent OnHelp;
    TDrawItemEvent OnDrawItem;
    TMeasureItemEvent OnMeasureItem;
    vcl::TScrollEvent OnScroll;
    vcl::TSectionEvent OnSectionClick;
    vcl::TProgressEvent OnProgress;
    vcl::TExceptionEvent OnException;
    vcl::TIdleEvent OnIdle;
    vcl::TMessageEvent OnMessage;
    vcl::TShowHintEvent OnShowHint;
    // Takes a message by reference and no sender, so its argument tuple has a single element.
    vcl::TWndMethod WindowProc;
    TReaderError OnError;
    TFindMethodEvent OnFindMethod;
    TSetNameEvent OnSetName;
    TReferenceNameEvent OnReferenceName;
    TAncestorNotFoundEvent OnAncestorNotFound;
};
// The class scripts create through CreateHost. The events are declared in the base, which is why
// the table uses TEventHost member pointers on a TPyEventHost.
class TPyEventHost : public TEventHost, public TWrappedSubclass {
    VCL_DECLARE_CLASS(TPyEventHost)
public:
    using TEventHost::TEventHost;
    // Cut here, before the event fields and the component base are destroyed, for the same reason
    // as in TPyDragThing.
    ~TPyEventHost() override { CutLink(); }
};

// Property tables for the two classes that derive from TWrappedSubclass. The unlinked classes pass
// an empty list to VCL_DEFINE_CLASS instead.
constexpr vcl::TPropInfo kPyEventHostProps[] = {AssocProp<TPyEventHost>()};
constexpr vcl::TPropInfo kPyDragThingProps[] = {AssocProp<TPyDragThing>()};

} // namespace eventtest

namespace eventtest {

VCL_DEFINE_CLASS(TOtherThing, vcl::TComponent, "NoSuchUnit", {}, true, nullptr)
VCL_DEFINE_CLASS(TDragThing, vcl::TComponent, "EventTest", {}, true, nullptr)
VCL_DEFINE_CLASS(TPyDragThing, TDragThing, "EventTest", kPyDragThingProps, true, nullptr)
VCL_DEFINE_CLASS(TEventHost, vcl::TComponent, "EventTest", {}, true, nullptr)
VCL_DEFINE_CLASS(TPyEventHost, TEventHost, "EventTest", kPyEventHostProps, true, nullptr)

namespace {

// Types that share a signature are still told apart.
static_assert(EventKindOf<vcl::TCloseQueryEvent> == EventKind::TCloseQueryEvent);
// OnIdle and OnCloseQuery are both fired with a sender and a bool reference, so the parameter list
// alone could not tell these two kinds apart.
static_assert(EventKindOf<vcl::TIdleEvent> == EventKind::TIdleEvent);
static_assert(EventKindOf<vcl::TDragDropEvent> == EventKind::TDragDropEvent);
// OnEndDrag and OnDragDrop both take a sender, another object and two coordinates, and must still
// map to different kinds.
static_assert(EventKindOf<vcl::TEndDragEvent> == EventKind::TEndDragEvent);
// A type that is no event has to be rejected at compile time, not mapped to some default kind.
static_assert(!KnownEventType<int>);

// The sites: event name, then the fallback module and class of objects.
#define EVENTTEST_SITE(Name) constexpr TEventSite k##Name{#Name, "EventTest", "TEventHost"};
// Defines kOnClick with the text "OnClick". The sites are namespace-scope constants because
// Install and EventForwarder take them as reference template arguments, which need static storage.
EVENTTEST_SITE(OnClick)
EVENTTEST_SITE(OnMouseDown)
EVENTTEST_SITE(OnMouseMove)
EVENTTEST_SITE(OnKeyDown)
EVENTTEST_SITE(OnKeyPress)
EVENTTEST_SITE(OnDragDrop)
EVENTTEST_SITE(OnDragOver)
EVENTTEST_SITE(OnEndDrag)
EVENTTEST_SITE(OnStartDrag)
EVENTTEST_SITE(OnClose)
EVENTTEST_SITE(OnCloseQuery)
EVENTTEST_SITE(OnHelp)
EVENTTEST_SITE(OnDrawItem)
EVENTTEST_SITE(OnMeasureItem)
EVENTTEST_SITE(OnScroll)
EVENTTEST_SITE(OnSectionClick)
EVENTTEST_SITE(OnProgress)
EVENTTEST_SITE(OnException)
EVENTTEST_SITE(OnIdle)
EVENTTEST_SITE(OnMessage)
EVENTTEST_SITE(OnShowHint)
EVENTTEST_SITE(WindowProc)
EVENTTEST_SITE(OnError)
EVENTTEST_SITE(OnFindMethod)
EVENTTEST_SITE(OnSetName)
EVENTTEST_SITE(OnReferenceName)
EVENTTEST_SITE(OnAncestorNotFound)
#undef EVENTTEST_SITE

template <auto Member, const TEventSite& Site> void Install(TPyEventHost* h) {
    // Member is a pointer to a field of TEventHost. The reference is needed so that SetMethod
    // changes the host's own field and not a copy.
    auto& event = h->*Member;
    using Event = std::remove_reference_t<decltype(event)>;
    // Sets the host side only. A method is called once the script instance also has an attribute
    // with the site's name, which Arm or the test itself assigns.
    event.SetMethod(EventForwarder<Event, Site>(h));
}

std::string B(bool b) {
    return b ? "true" : "false";
}
// Gives the run-time class, so a pointer declared as TDragThing can yield "TPyDragThing". A null
// pointer gives "nil", the text the rows expect for an object that was not set.
std::string NameOf(const vcl::TObject* o) {
    return o ? o->ClassName() : "nil";
}

/// Objects the events pass besides their sender.
struct TWorld {
    // Belongs to the fixture's owner component. SetUp creates it and TearDown resets the pointer
    // after the owner is deleted.
    TOtherThing* other = nullptr;
};
// A global because the fire functions are lambdas stored as plain function pointers, which cannot
// capture. They read it when fired, not when the table is built.
TWorld gWorld;

/// One event: how to install and fire it, what the script changes, and
/// what comes out.
struct TCase {
    // Supplies the attribute name for Arm and the label that SCOPED_TRACE prints when a row fails.
    const TEventSite* site;
    // Takes the host as a parameter, so the same row can be installed on the fixture's host or on
    // an unlinked one.
    void (*install)(TPyEventHost*);
    /// Fires the event from fixed starting values; the text of the
    /// parameters afterwards (the result too, for a help event).
    std::string (*fire)(TPyEventHost*);
    // Compared with the output of describe in kPrelude: the instance itself reads self, a
    // by-reference parameter reads Var(...), and another wrapped object reads as its script type
    // in angle brackets.
    const char* args;      ///< the argument tuple the method sees; null: no call
    // Arm places this text inside a raw triple-quoted string, so it must not contain three double
    // quotes in a row. Several statements are separated by semicolons.
    const char* change;    ///< statements of the method, on the tuple `a`
    const char* changed;   ///< the parameters after that method
    const char* unchanged; ///< the parameters after no call or a raising method
};

// Fills the first two members of a row, the site and the installer, from one name so that they
// cannot disagree.
#define EVENTTEST_ROW(Name) &k##Name, &Install<&TEventHost::Name, k##Name>
const TCase kCases[] = {
    {EVENTTEST_ROW(OnClick),
     [](TPyEventHost* h) {
         h->OnClick(h);
         return std::string();
     },
     "(self,)", "", "", ""},
    {EVENTTEST_ROW(OnMouseDown),
     [](TPyEventHost* h) {
         using enum vcl::TShiftStateFlag;
         // The button arrives as its ordinal and the set as a list of ordinals: mbRight becomes 1,
         // and {ssShift, ssLeft} becomes [0, 3].
         h->OnMouseDown(h, vcl::TMouseButton::mbRight, {ssShift, ssLeft}, 10, 20);
         return std::string();
     },
     "(self, 1, [0, 3], 10, 20)", "", "", ""},
    {EVENTTEST_ROW(OnMouseMove),
     [](TPyEventHost* h) {
         using enum vcl::TShiftStateFlag;
         h->OnMouseMove(h, {ssCtrl, ssDouble}, -5, 7);
         return std::string();
     },
     "(self, [2, 6], -5, 7)", "", "", ""},
    {EVENTTEST_ROW(OnKeyDown),
     [](TPyEventHost* h) {
         // The key is 16 bits wide, so a larger value keeps its low 16 bits: 0x12345 becomes
         // 0x2345, which is 9029.
         std::uint16_t key = 65;
         h->OnKeyDown(h, key, {vcl::TShiftStateFlag::ssAlt});
         return std::to_string(key);
     },
     "(self, Var(65), [1])", "a[1].Value = 0x12345", "9029", "65"},
    {EVENTTEST_ROW(OnKeyPress),
     [](TPyEventHost* h) {
         // A char parameter is expected as Var(None) and is not written back: the method assigns
         // 'y' and the key is still 'x'.
         char key = 'x';
         h->OnKeyPress(h, key);
         return std::string(1, key);
     },
     "(self, Var(None))", "a[1].Value = 'y'", "x", "x"},
    {EVENTTEST_ROW(OnDragDrop),
     [](TPyEventHost* h) {
         // The source object has no instance and its unit no script module, so the method sees an
         // instance of the site's fallback class, shown as <TEventHost>.
         h->OnDragDrop(h, gWorld.other, 3, 4);
         return std::string();
     },
     "(self, <TEventHost>, 3, 4)", "", "", ""},
    {EVENTTEST_ROW(OnDragOver),
     [](TPyEventHost* h) {
         bool accept = false;
         // A null source object becomes None. The drag state dsDragMove arrives as 2, and the bool
         // goes in as Var(False).
         h->OnDragOver(h, nullptr, 1, 2, vcl::TDragState::dsDragMove, accept);
         return B(accept);
     },
     "(self, None, 1, 2, 2, Var(False))", "a[5].Value = True", "true", "false"},
    {EVENTTEST_ROW(OnEndDrag),
     [](TPyEventHost* h) {
         // The target is the sender itself, so both positions must show the same instance, self.
         h->OnEndDrag(h, h, 5, 6);
         return std::string();
     },
     "(self, self, 5, 6)", "", "", ""},
    {EVENTTEST_ROW(OnStartDrag),
     [](TPyEventHost* h) {
         // Starts at null, which the method sees as Var(None). Assigning self.drag must give back
         // the host object behind that instance, hence "TPyDragThing".
         TDragThing* drag = nullptr;
         h->OnStartDrag(h, drag);
         return NameOf(drag);
     },
     "(self, Var(None))", "a[1].Value = self.drag", "TPyDragThing", "nil"},
    {EVENTTEST_ROW(OnClose),
     [](TPyEventHost* h) {
         // The action is written back from the low byte: 0x102 is 258, which leaves 2. The
         // starting value caHide is 1.
         vcl::TCloseAction action = vcl::TCloseAction::caHide;
         h->OnClose(h, action);
         return std::to_string(static_cast<int>(action));
     },
     "(self, Var(1))", "a[1].Value = 0x102", "2", "1"},
    {EVENTTEST_ROW(OnCloseQuery),
     [](TPyEventHost* h) {
         // The method assigns the integer 0, not False, so the row also covers the conversion from
         // a number to bool.
         bool canClose = true;
         h->OnCloseQuery(h, canClose);
         return B(canClose);
     },
     "(self, Var(True))", "a[1].Value = 0", "false", "true"},
    {EVENTTEST_ROW(OnHelp),
     [](TPyEventHost* h) {
         bool callHelp = true;
         // No script method is called for a help event, so the result is false and callHelp keeps
         // its true in the changed and unchanged texts alike.
         bool handled = h->OnHelp(3, 4, callHelp);
         return B(handled) + " " + B(callHelp);
     },
     nullptr, "", "false true", "false true"},
    {EVENTTEST_ROW(OnDrawItem),
     [](TPyEventHost* h) {
         using enum vcl::TOwnerDrawStateFlag;
         // The rectangle arrives as a plain tuple of four numbers and the state set as ordinals,
         // {odSelected, odFocused} giving [0, 4]. Neither is a Var, so there is nothing to write
         // back.
         h->OnDrawItem(gWorld.other, 2, vcl::Rect(1, 2, 3, 4), {odSelected, odFocused});
         return std::string();
     },
     "(<TEventHost>, 2, (1, 2, 3, 4), [0, 4])", "", "", ""},
    {EVENTTEST_ROW(OnMeasureItem),
     [](TPyEventHost* h) {
         // A negative value is written back to show that the sign survives the trip: 13 goes in
         // and -21 comes out.
         std::int32_t height = 13;
         h->OnMeasureItem(gWorld.other, 3, height);
         return std::to_string(height);
     },
     "(<TEventHost>, 3, Var(13))", "a[2].Value = -21", "-21", "13"},
    {EVENTTEST_ROW(OnScroll),
     [](TPyEventHost* h) {
         // The method reads the Var as well as writing it: 50 plus 1 gives 51. The scroll code
         // scTrack arrives as 5.
         std::int32_t pos = 50;
         h->OnScroll(h, vcl::TScrollCode::scTrack, pos);
         return std::to_string(pos);
     },
     "(self, 5, Var(50))", "a[2].Value = a[2].Value + 1", "51", "50"},
    {EVENTTEST_ROW(OnSectionClick),
     [](TPyEventHost* h) {
         h->OnSectionClick(h, 1, 80);
         return std::string();
     },
     "(self, 1, 80)", "", "", ""},
    {EVENTTEST_ROW(OnProgress),
     [](TPyEventHost* h) {
         h->OnProgress(h, vcl::TProgressStage::psRunning, 42, true, vcl::Rect(0, 0, 8, 9), "half");
         return std::string();
     },
     "(self, 1, 42, True, (0, 0, 8, 9), 'half')", "", "", ""},
    {EVENTTEST_ROW(OnException),
     [](TPyEventHost* h) {
         // The exception object is expected as None. The method learns that an exception occurred
         // but does not get the object.
         vcl::Exception error("failed");
         h->OnException(h, &error);
         return std::string();
     },
     "(self, None)", "", "", ""},
    {EVENTTEST_ROW(OnIdle),
     [](TPyEventHost* h) {
         bool done = false;
         h->OnIdle(h, done);
         return B(done);
     },
     "(self, Var(False))", "a[1].Value = 1", "true", "false"},
    {EVENTTEST_ROW(OnMessage),
     [](TPyEventHost* h) {
         // The record has no script form here: it goes in as Var(None), and assigning 5 leaves
         // Message at 7. The bool next to it is still written back, so one ignored parameter does
         // not stop the others.
         vcl::TMsg msg;
         msg.Message = 7;
         bool handled = false;
         h->OnMessage(msg, handled);
         return std::to_string(msg.Message) + " " + B(handled);
     },
     "(Var(None), Var(False))", "a[0].Value = 5; a[1].Value = True", "7 true", "7 false"},
    {EVENTTEST_ROW(OnShowHint),
     [](TPyEventHost* h) {
         std::string hint = "tip";
         bool canShow = true;
         vcl::THintInfo info;
         info.HintMaxWidth = 9;
         h->OnShowHint(hint, canShow, info);
         return hint + " " + B(canShow) + " " + std::to_string(info.HintMaxWidth);
     },
     "(Var('tip'), Var(True), Var(None))",
     "a[0].Value = 'new \\u00e9'; a[1].Value = False; a[2].Value = 1", "new \xc3\xa9 false 9",
     "tip true 9"},
    {EVENTTEST_ROW(WindowProc),
     [](TPyEventHost* h) {
         // With no sender and a record that is not written back, both texts are "5 0": the message
         // number as set and a Result of zero.
         vcl::TMessage message;
         message.Msg = 5;
         h->WindowProc(message);
         return std::to_string(message.Msg) + " " + std::to_string(message.Result);
     },
     "(Var(None),)", "a[0].Value = 1", "5 0", "5 0"},
    {EVENTTEST_ROW(OnError),
     [](TPyEventHost* h) {
         bool handled = false;
         h->OnError(gWorld.other, "bad", handled);
         return B(handled);
     },
     "(<TEventHost>, 'bad', Var(False))", "a[2].Value = True", "true", "false"},
    {EVENTTEST_ROW(OnFindMethod),
     [](TPyEventHost* h) {
         void* address = nullptr;
         bool error = true;
         h->OnFindMethod(gWorld.other, "Click", address, error);
         return std::string(address ? "address" : "null") + " " + B(error);
     },
     "(<TEventHost>, 'Click', Var(None), Var(True))", "a[2].Value = 7; a[3].Value = False",
     "null false", "null true"},
    {EVENTTEST_ROW(OnSetName),
     [](TPyEventHost* h) {
         // The component being named is the host, so the second argument must be self, while the
         // reader shows as the fallback class.
         std::string name = "Button1";
         h->OnSetName(gWorld.other, h, name);
         return name;
     },
     "(<TEventHost>, self, Var('Button1'))", "a[2].Value = 'Renamed'", "Renamed", "Button1"},
    {EVENTTEST_ROW(OnReferenceName),
     [](TPyEventHost* h) {
         std::string name = "Ref";
         h->OnReferenceName(gWorld.other, name);
         return name;
     },
     "(<TEventHost>, Var('Ref'))", "a[1].Value = a[1].Value + '2'", "Ref2", "Ref"},
    {EVENTTEST_ROW(OnAncestorNotFound),
     [](TPyEventHost* h) {
         // The class reference arrives as None. Assigning self to the last parameter yields the
         // host component, whose run-time class is TPyEventHost.
         vcl::TComponent* component = nullptr;
         h->OnAncestorNotFound(gWorld.other, "Base", vcl::TComponent::StaticClass(), component);
         return NameOf(component);
     },
     "(<TEventHost>, 'Base', None, Var(None))", "a[3].Value = self", "TPyEventHost", "nil"},
};
#undef EVENTTEST_ROW

} // namespace
} // namespace eventtest

namespace eventtest {
namespace {

/// A drag object of a unit without script-side module.
class TLonelyDrag : public TDragThing {
    VCL_DECLARE_CLASS(TLonelyDrag)
public:
    using TDragThing::TDragThing;
};

} // namespace

VCL_DEFINE_CLASS(TLonelyDrag, TDragThing, "NoSuchUnit", {}, true, nullptr)

namespace {

// Written to disk as EventTest.py, the unit name given to the linked classes. Constructing either
// class calls back into the extension module, which creates the host object and links it to the
// new instance.
const char* const kEventTestPy = R"(import eventtest

class TEventHost:
    def __init__(self):
        eventtest.CreateHost(self)

class TDragThing:
    def __init__(self):
        eventtest.CreateDrag(self)
)";

// The identity test in describe comes first, so the instance reads as self even inside a Var or a
// tuple. Host.handle runs its change with exec inside the method, which makes a and self visible
// to the text. It raises after the change, so a failing method has already altered its Vars.
// Functions from make compile the change once and overwrite self.last instead of growing a list,
// which suits the leak test.
const char* const kPrelude = R"(import gc, sys, types, EventTest, eventtest

def describe(self, x):
    if x is self:
        return 'self'
    t = type(x).__name__
    if t == 'VarArg':
        return 'Var(%s)' % describe(self, x.Value)
    if isinstance(x, tuple):
        return '(' + ', '.join(describe(self, i) for i in x) + (',)' if len(x) == 1 else ')')
    if isinstance(x, (EventTest.TEventHost, EventTest.TDragThing)):
        return '<%s>' % t
    return repr(x)

class Host(EventTest.TEventHost):
    change = ''
    fail = False
    def handle(self, *a):
        self.seen.append(describe(self, a))
        exec(self.change)
        if self.fail:
            raise ValueError('boom')

fail = False

def make(code):
    code = compile(code, 'change', 'exec')
    def handle(self, *a):
        self.last = describe(self, a)
        exec(code)
        if fail:
            raise ValueError('boom')
    return handle

class Sink:
    def write(self, text):
        pass
    def flush(self):
        pass

h = Host()
h.seen = []
h.drag = drag = EventTest.TDragThing()
)";

// PyTuple_GetItem gives a borrowed reference, so callers must not release the result. It stays
// valid as long as the argument tuple does.
PPyObject FirstArg(PPyObject args) {
    return GetPythonEngine().PyTuple_GetItem(args, 0);
}

template <class T> PPyObject CreateLinked(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        // Created without an owner component. If linking to the instance fails, nothing else holds
        // the object, so it is deleted here. Returning null is how an extension function signals
        // an error to the interpreter.
        auto* host = new T(nullptr);
        if (!DefInterfaceObject(host, FirstArg(args), true)) {
            delete host;
            return nullptr;
        }
        return GetPythonEngine().ReturnNone();
    });
}

// FireKeyDown(instance, key): fires the OnKeyDown of the instance's host
// from inside a script, and gives the key it ends with.
PPyObject FireKeyDown(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        TPythonEngine& e = GetPythonEngine();
        auto* host = dynamic_cast<TEventHost*>(GetObjectOf(FirstArg(args)));
        if (!host) return nullptr;
        auto key = static_cast<std::uint16_t>(e.PyLong_AsLong(e.PyTuple_GetItem(args, 1)));
        // Passes the local key by reference, so whatever the script method writes back is in it
        // when it is returned. With a method that adds 1, a call with 65 returns 66.
        host->OnKeyDown(host, key, {});
        return e.PyLong_FromLong(key);
    });
}

class EventKindsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The root of ownership: the engine, the module and the extra object are created with it
        // as owner, so deleting it in TearDown frees them.
        owner = new vcl::TComponent(nullptr);
        engine = new TPythonEngine(owner);
        engine->AutoUnload =
            false; // the leak checker tells the interpreter's own allocations apart
        PyHostAssoc::Init(owner, engine);
        PyRecords::Init(owner, engine);
        PyVarArg::Init(owner, engine);
        module = new TPythonModule(owner);
        module->SetModuleName("eventtest");
        // Methods are added and the engine attached before LoadDll, so the module is complete when
        // the interpreter starts and scripts import it.
        module->AddMethod("CreateHost", &CreateLinked<TPyEventHost>, "");
        module->AddMethod("CreateDrag", &CreateLinked<TPyDragThing>, "");
        module->AddMethod("FireKeyDown", &FireKeyDown, "");
        module->SetEngine(engine);
        gWorld.other = new TOtherThing(owner);
        // Taken after the extra object exists and before any script runs, so Live counts just the
        // hosts and drag objects created later.
        baseLive = TLiveCount::Value;
        engine->LoadDll();
        ASSERT_TRUE(engine->Initialized());

        static int counter = 0;
        // The process id separates test processes running in parallel, and the counter separates
        // the tests within one process.
        dir = std::filesystem::temp_directory_path() /
              ("pyhost_events_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(dir);
        std::ofstream(dir / "EventTest.py") << kEventTestPy;
        // The directory has to be on the path before the prelude runs, since that imports
        // EventTest. The raw string keeps backslashes in a path from being read as escapes, and
        // switching off bytecode keeps cache files out of the directory.
        Exec("import sys\nsys.path.insert(0, r'" + dir.string() +
             "')\nsys.dont_write_bytecode = True\n");
        Exec(kPrelude);
        // The prelude has already created h, so this finds the host object linked to it. The
        // pointer is valid as long as the script keeps that instance.
        host = Host("h");
        ASSERT_NE(host, nullptr);
    }
    void TearDown() override {
        // Collects garbage cycles while the interpreter still runs. A test that has deleted the
        // engine sets the pointer to null, and then no script may be executed.
        if (engine) Exec("import gc\ngc.collect()\n");
        delete owner;
        gWorld.other = nullptr;
        std::error_code ec;
        // The overload with an error code does not throw, so a directory that cannot be removed
        // does not fail the test.
        std::filesystem::remove_all(dir, ec);
    }

    static void Exec(const std::string& code) { pyhost::testing::Exec(code); }
    static std::string Eval(const std::string& expr) { return pyhost::testing::Eval(expr); }
    static TPyEventHost* Host(const std::string& name) {
        TPythonEngine& e = GetPythonEngine();
        // The lookup returns a borrowed reference, or null when the name is missing. An instance
        // linked to an object of another class gives null through the cast.
        PPyObject inst = e.PyDict_GetItemString(pyhost::testing::MainDict(), name.c_str());
        return dynamic_cast<TPyEventHost*>(inst ? GetObjectOf(inst) : nullptr);
    }
    /// Makes the case's event call h.handle with the case's changes (or raise after them).
    static void Arm(const TCase& c, TPyEventHost* h, bool fail) {
        // Both halves are needed: the forwarder on the host event and the attribute on the
        // instance. The script half is written to the global h, so the host passed in should be
        // the one behind h. It also clears h.seen, which lets each row check its own calls.
        c.install(h);
        Exec(std::string("h.") + c.site->name + " = h.handle\nh.seen = []\nh.change = r\"\"\"" +
             c.change + "\"\"\"\nh.fail = " + (fail ? "True" : "False") + "\n");
    }
    int Live() const { return TLiveCount::Value - baseLive; }
    /// Stores the new reference `obj` in __main__ under `name`.
    static void SetMain(const char* name, PPyObject obj) {
        // PyDict_SetItemString takes a reference of its own, so the caller's is released
        // afterwards and the dictionary is left as the holder.
        TPythonEngine& e = GetPythonEngine();
        e.PyDict_SetItemString(pyhost::testing::MainDict(), name, obj);
        e.Py_XDECREF(obj);
    }

    vcl::TComponent* owner = nullptr;
    TPythonEngine* engine = nullptr;
    TPythonModule* module = nullptr;
    TPyEventHost* host = nullptr;
    std::filesystem::path dir;
    int baseLive = 0;
};

TEST_F(EventKindsTest, EveryKindPassesItsArgumentsAndWritesBackWhatTheMethodChanged) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.site->name);
        Arm(c, host, false);
        // The fire function starts from fresh locals, so a row does not depend on the ones before
        // it. A second call of the method would show up in h.seen as another entry after a bar.
        EXPECT_EQ(c.fire(host), c.changed);
        EXPECT_EQ(Eval("'|'.join(h.seen)"), c.args ? c.args : "");
        EXPECT_EQ(Eval("sys.exc_info()[0] is None"), "True");
    }
}

TEST_F(EventKindsTest, ARaisingMethodPrintsItsErrorRaisesItsHostExceptionAndWritesNothingBack) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.site->name);
        Arm(c, host, true);
        // A new buffer for each row, so that the traceback looked for below cannot come from an
        // earlier row.
        Exec("import io\nsys.stderr = io.StringIO()\n");
        if (c.args) {
            // The script's ValueError has to surface as the matching host exception, after its
            // traceback has been printed to the script's stderr.
            EXPECT_THROW(c.fire(host), EPyValueError);
            EXPECT_EQ(Eval("'Traceback' in sys.stderr.getvalue() and 'ValueError: boom' in "
                           "sys.stderr.getvalue()"),
                      "True");
        } else {
            // The help event calls no method, so nothing can raise and the parameters come out as
            // they went in.
            EXPECT_EQ(c.fire(host), c.unchanged);
        }
        Exec("sys.stderr = sys.__stderr__\n");
        EXPECT_EQ(Eval("'|'.join(h.seen)"), c.args ? c.args : "");
        // Fired again without the failure: the parameters started as before.
        Exec("h.fail = False\nh.change = ''\n");
        EXPECT_EQ(c.fire(host), c.unchanged);
    }
}

TEST_F(EventKindsTest, ANotificationPassesTheInstanceOfWhicheverObjectSendsIt) {
    // Installed once for the loop: the sender changes from case to case, but the method that runs
    // is the one on h, because the forwarder is bound to the host and not to the sender.
    Install<&TEventHost::OnClick, kOnClick>(host);
    Exec("h.OnClick = h.handle\nh2 = Host()\n");
    const struct {
        vcl::TObject* sender;
        const char* seen;
    } cases[] = {
        {host, "(self,)"},
        {Host("h2"), "(<Host>,)"},         // another linked object: its own instance
        {gWorld.other, "(<TEventHost>,)"}, // unlinked: a bare instance of the site's class
        {nullptr, "(None,)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seen);
        Exec("h.seen = []\n");
        host->OnClick(c.sender);
        EXPECT_EQ(Eval("'|'.join(h.seen)"), c.seen);
    }
}

TEST_F(EventKindsTest, SysExitInAMethodRaisesSystemExitOutOfTheEvent) {
    Install<&TEventHost::OnKeyDown, kOnKeyDown>(host);
    // The method changes the key before it exits, so a write-back that ignored the exit would
    // leave 1 in the key instead of 65.
    Exec(R"(def key(self, sender, k, shift):
    k.Value = 1
    sys.exit(7)
Host.key = key
h.OnKeyDown = h.key
)");
    std::uint16_t key = 65;
    try {
        host->OnKeyDown(host, key, {});
        ADD_FAILURE() << "no exception";
    } catch (const EPySystemExit& e) {
        EXPECT_EQ(e.Code, 7);
    }
    EXPECT_EQ(key, 65); // nothing written back
    // The exit was turned into a host exception, so it must no longer be pending in the
    // interpreter, where it would disturb the next call.
    EXPECT_EQ(GetPythonEngine().PyErr_Occurred(), nullptr);
}

TEST_F(EventKindsTest, WithoutAMethodNothingIsCalledAndNothingChanges) {
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.site->name);
        Arm(c, host, false);
        // Arm has just installed the forwarder and set the attribute. Deleting the attribute
        // leaves a forwarder that finds no method to call.
        Exec(std::string("del h.") + c.site->name + "\n");
        EXPECT_EQ(c.fire(host), c.unchanged);
        EXPECT_EQ(Eval("h.seen"), "[]");
    }
    // A host object that no instance stands for calls nothing either.
    TPyEventHost unlinked(nullptr);
    // Installs the rows directly, without Arm, because there is no instance to put an attribute
    // on. The forwarders have to cope with a host that has no link.
    for (const TCase& c : kCases) {
        SCOPED_TRACE(c.site->name);
        c.install(&unlinked);
        EXPECT_EQ(c.fire(&unlinked), c.unchanged);
    }
    EXPECT_EQ(Eval("h.seen"), "[]");
}

TEST_F(EventKindsTest, OnceTheInterpreterIsGoneEventsCallNothing) {
    TPyEventHost kept(nullptr);
    // Creates an instance for a host that lives on the stack and stores it as k. The method below
    // is a plain function on the instance, so it takes no self.
    SetMain("k", GetPythonObject(&kept, "EventTest", "TEventHost"));
    Install<&TEventHost::OnKeyDown, kOnKeyDown>(&kept);
    Exec("def key(sender, k, shift):\n    k.Value = 0\nk.OnKeyDown = key\n");
    // The host outlives the interpreter with its forwarder still installed. The method would have
    // set the key to 0, so the 65 checked below shows that it was not called.
    delete engine; // finalises the interpreter
    engine = nullptr;
    std::uint16_t key = 65;
    kept.OnKeyDown(&kept, key, {});
    EXPECT_EQ(key, 65);
}

TEST_F(EventKindsTest, ObjectWriteBacksTakeTheHostObjectOfTheValue) {
    // Neither this module nor the unit of TLonelyDrag can be imported, which forces the case where
    // no instance can be made. It is static because a reference template argument needs static
    // storage.
    static constexpr TEventSite kNowhere{"OnStartDrag", "NoSuchModule", "TNothing"};
    host->OnStartDrag.SetMethod(EventForwarder<TStartDragEvent, kNowhere>(host));
    TLonelyDrag lonely(nullptr);
    // The host object behind the script's drag, so a case can start from an object that already
    // has an instance.
    auto* linked = dynamic_cast<TDragThing*>(
        GetObjectOf(GetPythonEngine().PyDict_GetItemString(pyhost::testing::MainDict(), "drag")));
    struct {
        TDragThing* start;
        const char* change;
        const char* seen;
        const char* after; // "exception" for the invalid cast
        const char* printed;
    } cases[] = {
        {nullptr, "a[1].Value = self.drag", "(self, Var(None))", "TPyDragThing", ""},
        {linked, "a[1].Value = None", "(self, Var(<TDragThing>))", "nil", ""},
        // No instance can be made for the starting object (no module for
        // its unit nor for the site's fallback): the method sees None, and
        // leaving it alone keeps the object.
        {&lonely, "", "(self, Var(None))", "TLonelyDrag", ""},
        // No host object behind the value: nil, the error reported, none left pending.
        {linked, "a[1].Value = 5", "(self, Var(<TDragThing>))", "nil", "Could not find attribute"},
        {&lonely, "a[1].Value = object()", "(self, Var(None))", "nil", "Could not find attribute"},
        // A host object of another class is no drag object.
        {nullptr, "a[1].Value = self", "(self, Var(None))", "exception", ""},
    };
    Exec("h.OnStartDrag = h.handle\n");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        Exec(std::string("import io\nsys.stderr = io.StringIO()\nh.seen = []\nh.change = r\"\"\"") +
             c.change + "\"\"\"\n");
        // A fresh copy for each case, so that c.start still holds the starting pointer when the
        // catch block compares them.
        TDragThing* drag = c.start;
        std::string after;
        try {
            host->OnStartDrag(host, drag);
            after = NameOf(drag);
        } catch (const vcl::EInvalidCast&) {
            after = "exception";
            // The failed cast must leave the caller's pointer as it was.
            EXPECT_EQ(drag, c.start);
        }
        EXPECT_EQ(after, c.after);
        EXPECT_EQ(Eval("sys.exc_info()[0] is None"), "True");
        EXPECT_EQ(Eval("'|'.join(h.seen)"), c.seen);
        // Cases with no expected message have an empty text, which is contained in every string,
        // so the test is meaningful for those that name a message.
        EXPECT_EQ(Eval(std::string("'") + c.printed + "' in sys.stderr.getvalue()"), "True");
        Exec("sys.stderr = sys.__stderr__\n");
        // An error left pending would spoil the script calls of the following cases, so the test
        // stops here instead of going on.
        ASSERT_FALSE(GetPythonEngine().PyErr_Occurred());
    }
}

TEST_F(EventKindsTest, AValueThatDoesNotConvertRaisesAndKeepsTheWriteBacksBeforeIt) {
    host->OnShowHint.SetMethod(EventForwarder<vcl::TShowHintEvent, kOnShowHint>(host));
    // Two changes in one method: the first converts to a string, while 'maybe' is no bool.
    // Parameters are written back in order, so the hint is already "new" when the second one
    // raises, and canShow keeps its true.
    Exec("h.OnShowHint = h.handle\nh.change = \"a[0].Value = 'new'; a[1].Value = 'maybe'\"\n");
    std::string hint = "tip";
    bool canShow = true;
    vcl::THintInfo info;
    EXPECT_THROW(host->OnShowHint(hint, canShow, info), vcl::EVariantError);
    EXPECT_EQ(hint, "new");
    EXPECT_TRUE(canShow);
    EXPECT_FALSE(GetPythonEngine().PyErr_Occurred());
}

TEST_F(EventKindsTest, NestedEventsEachHaveTheirOwnArguments) {
    Install<&TEventHost::OnClick, kOnClick>(host);
    Install<&TEventHost::OnKeyDown, kOnKeyDown>(host);
    // The click method fires OnKeyDown on the same host while its own event is still running. The
    // outer arguments are described after the inner call, to show that it left them intact. The
    // inner ones are described after the increment, which gives Var(66), and an empty shift set
    // gives [].
    Exec(R"(def click(self, sender):
    self.inner = eventtest.FireKeyDown(self, 65)
    self.outer = describe(self, (sender,))
def key(self, sender, k, shift):
    k.Value = k.Value + 1
    self.inner_args = describe(self, (sender, k, shift))
Host.click = click
Host.key = key
h.OnClick = h.click
h.OnKeyDown = h.key
)");
    host->OnClick(host);
    EXPECT_EQ(Eval("(h.inner, h.outer, h.inner_args)"), "(66, '(self,)', '(self, Var(66), [])')");
}

TEST_F(EventKindsTest, ForwardersAreOnePairPerEventTypeSiteAndHost) {
    // Asking twice must give an equal pair of code and data, so a stored handler can be recognised
    // by comparison. Another site changes the code, and a null host gives the empty method.
    vcl::TMethod click = EventForwarder<vcl::TNotifyEvent, kOnClick>(host);
    EXPECT_EQ(click, (EventForwarder<vcl::TNotifyEvent, kOnClick>(host)));
    // Compared as a TObject pointer because the host class has a second base, and the data has to
    // be the address of the object part.
    EXPECT_EQ(click.Data, static_cast<vcl::TObject*>(host));
    EXPECT_NE(click.Code, (EventForwarder<vcl::TNotifyEvent, kOnMouseDown>(host).Code));
    EXPECT_EQ((EventForwarder<vcl::TNotifyEvent, kOnClick>(nullptr)), vcl::TMethod{});
    EXPECT_STREQ(EventTypeName(EventKind::TAncestorNotFoundEvent), "TAncestorNotFoundEvent");
}

TEST_F(EventKindsTest, EventsLeaveNoReferenceAndNoHostObjectBehind) {
    // Every event gets a handler of its own with its changes compiled
    // once, so that the rounds below run no new code.
    for (const TCase& c : kCases) {
        c.install(host);
        // Bound to h by hand, because a function stored on an instance is not bound by the
        // attribute lookup.
        Exec(std::string("h.") + c.site->name + " = types.MethodType(make(r\"\"\"" + c.change +
             "\"\"\"), h)\n");
    }
    // The object passed besides the sender keeps one instance, so that
    // only the events' own references are counted.
    SetMain("other", GetPythonObject(gWorld.other, "EventTest", "TEventHost"));
    TPythonEngine& e = GetPythonEngine();
    auto round = [&] {
        for (bool fail : {false, true}) {
            // Switches the flag through the dictionary instead of running a script, which would
            // compile new code in each round and disturb the block count.
            e.PyDict_SetItemString(pyhost::testing::MainDict(), "fail",
                                   fail ? e.Py_True() : e.Py_False());
            for (const TCase& c : kCases) {
                try {
                    c.fire(host);
                } catch (const EPyValueError&) {
                }
            }
        }
    };
    // Half the firings print a traceback. Discarding the text keeps a growing buffer from being
    // counted as a leak.
    Exec("sys.stderr = Sink()\n");
    // Two rounds before the first measurement let caches and one-time allocations settle, so that
    // the counts start from a steady state.
    round();
    round();
    // The tuple holds allocated blocks, references to h and tracked objects, in that order, and
    // the checks below use the same indexes. Collecting first removes cycles that are merely
    // waiting to be freed.
    Exec("gc.collect()\nstart = sys.getallocatedblocks(), sys.getrefcount(h), "
         "len(gc.get_objects())\n");
    const int liveBefore = Live();
    // A round fires the table of 27 rows twice, once normally and once raising, so 100 rounds make
    // 5400 firings.
    for (int i = 0; i < 100; ++i)
        round();
    Exec("gc.collect()\nend = sys.getallocatedblocks(), sys.getrefcount(h), len(gc.get_objects())\n"
         "sys.stderr = sys.__stderr__\n");
    // 100 rounds fire about 5000 events: one object lost per event, or per
    // string argument (about 600), shows beyond the interpreter's own
    // bookkeeping (under a hundred blocks in a fresh process, a few hundred
    // after other interpreters ran in it).
    EXPECT_EQ(Eval("end[1] - start[1]"), "0");
    // The number of tracked objects may fall, when something older is freed meanwhile, but must
    // not rise.
    EXPECT_LE(std::stoi(Eval("end[2] - start[2]")), 0);
    // The limit lies above the interpreter's own drift and below the roughly 600 blocks that
    // losing one string argument per firing would leave.
    EXPECT_LT(std::stoi(Eval("end[0] - start[0]")), 400);
    // Counts host-side objects, which the interpreter's figures do not cover: the events must not
    // create a component that stays alive.
    EXPECT_EQ(Live(), liveBefore);
}

} // namespace
} // namespace eventtest
