/*
 * Builds a small host class, its wrapper and its script module, and runs each test inside a fresh
 * engine around them. The tables near the top tell the core how to reach the gadget's properties,
 * methods and constructor, and the two Python texts supply the script side. SetUp hangs the engine
 * and both modules on one owner component, attaches them before the interpreter loads, then writes
 * the script module to a folder put on sys.path. TearDown collects Python garbage while the engine
 * still runs, and only then deletes the owner. ReprOf and HostOf evaluate expressions in
 * `__main__` and clear any error these raise.
 */
#include "WrapperFixture.h"

#include "bridge/Py_Misc.h"

#include <fstream>
#include <unistd.h>

namespace wrapperstest {

using namespace pyhost;

namespace {

// Same order as TGadgetPart, so an ordinal finds its name: gpDial is 1 and so is its index here.
constexpr const char* kPartNames[] = {"gpKnob", "gpDial", "gpLamp"};
constexpr vcl::TPropInfo kGadgetProps[] = {
    vcl::Prop<&TGadget::Origin, &TGadget::Origin>("Origin", vcl::tkRecord, "TPoint").AsPublic(),
    vcl::Prop<&TGadget::Bounds, &TGadget::Bounds>("Bounds", vcl::tkRecord, "TRect").AsPublic(),
    vcl::Prop<&TGadget::Parts, &TGadget::Parts>("Parts", vcl::tkSet, "TGadgetParts")
        .WithNames(kPartNames),
    vcl::Prop<&TGadget::Mode, &TGadget::Mode>("Mode", vcl::tkEnumeration, "TGadgetMode")
        .WithCount(3),
    vcl::Prop<&TGadget::Ratio, &TGadget::Ratio>("Ratio", vcl::tkFloat, "Double"),
    vcl::Prop<&TGadget::Value, &TGadget::Value>("Value", vcl::tkVariant, "Variant").AsPublic(),
    vcl::Prop<&TGadget::Buddy, &TGadget::Buddy>("Buddy", vcl::tkClass, "TComponent"),
    vcl::Field<&TGadget::OnPing>("OnPing", vcl::tkMethod, "TNotifyEvent"),
    vcl::Field<&TGadget::OnValue>("OnValue", vcl::tkMethod, "TGadgetValueEvent"),
    vcl::NotHandled("Cookie", "Pointer", false),
    // A row of the parent's name: the first match along the chain wins.
    vcl::Prop<&TGadget::Mode, &TGadget::Mode>("Tag", vcl::tkInteger, "Integer").AsPublic(),
};
// Every kind of default, and one name with two argument counts: each call
// reports what the host received.
std::string Describe(TGadget*, const std::string& text, int n, bool flag, double ratio,
                     vcl::TComponent* buddy) {
    // With the defaults from the method table, Describe("a") gives "a 2 T 0.500000 nil";
    // std::to_string always writes six decimals.
    return text + " " + std::to_string(n) + " " + (flag ? "T" : "F") + " " + std::to_string(ratio) +
           " " + (buddy ? buddy->Name() : std::string("nil"));
}
std::string Label(TGadget*, const std::string& prefix, const std::string& text) {
    return prefix + text;
}
std::string Mix1(TGadget*, int a) {
    return "one " + std::to_string(a);
}
std::string Mix3(TGadget*, int a, int b, int c) {
    return "three " + std::to_string(a + b + c);
}
// Values after the name fill the trailing parameters, so Label("Now ") gives "Now it's ". The two
// "Mix" rows differ in argument count: Mix(5) gives "one 5" and Mix(1, 2, 3) gives "three 6".
constexpr vcl::TMethodInfo kGadgetMethods[] = {
    vcl::Method<&TGadget::Ping>("Ping"),
    vcl::Method<&Describe>("Describe", 2, true, 0.5, nullptr),
    vcl::Method<&Label>("Label", "it's "),
    vcl::Method<&Mix1>("Mix"),
    vcl::Method<&Mix3>("Mix"),
};

// Creates the wrapped subclass TPyGadget, not a plain TGadget. The script module reaches it as
// CreateGadget.
constexpr TWrapCreator kGadgetCreators[] = {Ctor<&New<TPyGadget, vcl::TComponent*>, kCreate>()};

// `self` goes along with the owner, so the new host object is tied to the Python instance under
// construction. The imported name has to match the one SetUp gives the module.
const char* const kGadgetsPy = R"(
import _Gadgets
from Classes import TComponent
class TGadget(TComponent):
    def __init__(self, owner=None):
        _Gadgets.CreateGadget(self, owner)
)";

// `error_of` catches Exception only, so a SystemExit passes through it. The text starts with the
// type name, as in "ValueError: ...", and `fails` relies on 'no error' being returned when nothing
// was raised.
const char* const kHelpers = R"(
def error_of(f, *args):
    try:
        f(*args)
    except Exception as e:
        return '%s: %s' % (type(e).__name__, e)
    return 'no error'
def fails(f, *args):
    return error_of(f, *args) != 'no error'
)";

} // namespace

VCL_DEFINE_CLASS_METHODS(TGadget, vcl::TComponent, "Gadgets", kGadgetProps, true, nullptr,
                         kGadgetMethods)
PYHOST_DEFINE_WRAPPED_SUBCLASS(TPyGadget, TGadget, "Gadgets", true)

constinit const TWrapClass kGadgetWrap =
    WrapClass<kGadgetWrap>("Gadget", TPyGadget::StaticClass(), &kComponentWrap, kGadgetCreators);
constexpr const TWrapClass* kGadgetClasses[] = {&kGadgetWrap};
PYHOST_DECLARE_WRAPPER_MODULE(TModule_Gadgets)
PYHOST_DEFINE_WRAPPER_MODULE(TModule_Gadgets, "Python_Gadgets", kGadgetClasses)

void WrapperTest::SetUp() {
    owner = new vcl::TComponent(nullptr);
    engine = new TPythonEngine(owner);
    engine->AutoUnload = false; // the leak checker can then name the interpreter's own allocations
    auto* vclStd = new TPythonVclStd(owner);
    vclStd->SetEngine(engine);
    // The owner holds this module too, so TearDown frees it together with the engine by one
    // delete.
    auto* gadgets = new TModule_Gadgets(owner);
    gadgets->SetModuleName("_Gadgets");
    gadgets->SetEngine(engine);
    BeforeLoad();
    engine->LoadDll();
    ASSERT_TRUE(engine->Initialized());
    // The process id keeps parallel test runs apart and the counter keeps tests of one process
    // apart: process 4711 uses pyhost_wrappers_4711_0, then pyhost_wrappers_4711_1.
    static int counter = 0;
    dir = std::filesystem::temp_directory_path() /
          ("pyhost_wrappers_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    // The temporary stream closes at the end of this statement, so the module is fully written
    // before a test can import it.
    std::ofstream(dir / "Gadgets.py") << kGadgetsPy;
    Exec("import sys\nsys.path.append(r'" + dir.string() + "')\nsys.dont_write_bytecode = True\n" +
         kHelpers);
}

void WrapperTest::TearDown() {
    // Checked before anything else runs, because the Exec below would otherwise start with the
    // error still pending. PyErr_Print also clears it.
    if (engine->PyErr_Occurred()) {
        engine->PyErr_Print();
        ADD_FAILURE() << "a Python error was left pending";
    }
    // Instances caught in reference cycles are let go here, while the interpreter and their host
    // objects still exist.
    Exec("import gc\ngc.collect()\n");
    delete owner;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

std::string WrapperTest::ReprOf(const std::string& expr) {
    PPyObject dict = pyhost::testing::MainDict();
    // kEvalInput accepts a single expression, not statements, and the result is a new reference,
    // or null on an error.
    PPyObject inst = E().PyRun_String(expr.c_str(), py::kEvalInput, dict, dict);
    std::string text = inst ? ObjectRepr(inst) : "<error>";
    E().Py_XDECREF(inst);
    // Without this, an expression that failed on purpose would be reported by TearDown as an error
    // left pending.
    E().PyErr_Clear();
    return text;
}

vcl::TObject* WrapperTest::HostOf(const std::string& expr) {
    PPyObject dict = pyhost::testing::MainDict();
    PPyObject inst = E().PyRun_String(expr.c_str(), py::kEvalInput, dict, dict);
    vcl::TObject* host = inst ? GetObjectOf(inst) : nullptr;
    // The reference is dropped before the host is returned, so the expression should name an
    // instance that something else, such as a variable, keeps alive.
    E().Py_XDECREF(inst);
    E().PyErr_Clear();
    return host;
}

} // namespace wrapperstest
