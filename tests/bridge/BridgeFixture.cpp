/*
 * Gives each test a fresh Python engine, a host module and a temp folder holding the script-side
 * Classes module, then checks that nothing outlives the test. A script constructor calls into the
 * host module, which creates a host object and links it to the calling instance; the helpers run
 * code in `__main__` and lead back from an instance to its host object. The counts are nested:
 * host counts surround the engine's whole life, while Python counts are compared when the engine
 * is still running.
 */
#include "BridgeFixture.h"

#include "engine/Boundary.h"
#include "extension/ScriptHelpers.h" // of the extension tests

#include <fstream>
#include <sstream>
#include <unistd.h>

namespace bridgetest {

using namespace pyhost;

namespace {

constexpr vcl::TPropInfo kThingProps[] = {
    vcl::Prop<&TThing::Count, &TThing::Count>("Count", vcl::tkInteger, "Integer"),
    vcl::Prop<&TThing::Ratio, &TThing::Ratio>("Ratio", vcl::tkFloat, "Double"),
    vcl::Prop<&TThing::Caption, &TThing::Caption>("Caption", vcl::tkLString, "String"),
    vcl::Prop<&TThing::Enabled, &TThing::Enabled>("Enabled", vcl::tkEnumeration, "Boolean"),
    vcl::Prop<&TThing::Style, &TThing::Style>("Style", vcl::tkSet, "TComponentState"),
    vcl::Prop<&TThing::OnClick, &TThing::OnClick>("OnClick", vcl::tkMethod, "TNotifyEvent"),
};
constexpr vcl::TPropInfo kPyThingProps[] = {AssocProp<TPyThing>()};

// The script-side class modules the bridge imports by unit name.
const char* const kClassesPy = R"(import bridgetest

class TObject:
    pass

class TComponent(TObject):
    def __init__(self):
        self.init_ran = True
        bridgetest.CreateThing(self)
    def Free(self):
        bridgetest.Free(self)

class TThing(TComponent):
    pass

class TOwnedThing(TThing):
    def __init__(self):
        bridgetest.CreateOwnedThing(self)

class TPlain(TObject):
    def __init__(self):
        self.init_ran = True
        bridgetest.CreatePlain(self)
    def Free(self):
        bridgetest.Free(self)
)";

// The tuple keeps ownership of the result, so callers must not release it.
PPyObject FirstArg(PPyObject args) {
    return GetPythonEngine().PyTuple_GetItem(args, 0);
}

// Until the link succeeds the new host object belongs to this function, so a failed link deletes
// it here. The null return then tells the interpreter that the call failed.
PPyObject LinkNew(vcl::TObject* host, PPyObject inst) {
    if (!DefInterfaceObject(host, inst, true)) {
        delete host;
        return nullptr;
    }
    return GetPythonEngine().ReturnNone();
}

PPyObject CreateThing(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&] { return LinkNew(new TPyThing(nullptr), FirstArg(args)); });
}

// Callbacks are plain functions without access to the fixture, so SetUp publishes the owner here
// before any script runs.
vcl::TComponent* gHostOwner = nullptr;

// A component the host side keeps: it has an owner.
PPyObject CreateOwnedThing(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&] { return LinkNew(new TPyThing(gHostOwner), FirstArg(args)); });
}

PPyObject CreatePlain(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&] { return LinkNew(new TPyPlain, FirstArg(args)); });
}

PPyObject Free(PPyObject, PPyObject args) noexcept {
    return RunAtBoundary([&]() -> PPyObject {
        PPyObject inst = FirstArg(args);
        vcl::TObject* host = GetObjectOf(inst);
        if (!host) {
            ErrorNoObject(inst);
            return nullptr;
        }
        // The destructors of the wrapped classes call CutLink, so the instance is detached as part
        // of this delete.
        delete host;
        return GetPythonEngine().ReturnNone();
    });
}

vcl::TComponent* gShared = nullptr;

// The instance of a host component the script did not create.
PPyObject Shared(PPyObject, PPyObject) noexcept {
    return RunAtBoundary([&] { return GetPythonObject(gShared, "Classes", "TComponent"); });
}

} // namespace

// SetUp writes only Classes.py, so the unit named for TLonely has no module to import.
VCL_DEFINE_CLASS(TThing, vcl::TComponent, "Classes", kThingProps, true, nullptr)
VCL_DEFINE_CLASS(TPyThing, TThing, "Classes", kPyThingProps, true, nullptr)
VCL_DEFINE_CLASS(TLonely, vcl::TComponent, "NoSuchUnit", {}, true, nullptr)
VCL_DEFINE_CLASS(TPlain, vcl::TObject, "Classes", {}, false, nullptr)
VCL_DEFINE_CLASS(TPyPlain, TPlain, "Classes", {}, false, nullptr)

void BridgeTest::SetUp() {
    atStart = pyhost::testing::TLiveCounts::Take(nullptr);
    owner = new vcl::TComponent(nullptr);
    engine = new TPythonEngine(owner);
    // Keep the library mapped until exit, so the leak checker can tell the
    // interpreter's own start-up allocations from ours.
    engine->AutoUnload = false;
    InitBridge(owner, engine);
    module = new TPythonModule(owner);
    module->SetModuleName("bridgetest");
    module->AddMethod("CreateThing", &CreateThing, "");
    module->AddMethod("CreatePlain", &CreatePlain, "");
    module->AddMethod("CreateOwnedThing", &CreateOwnedThing, "");
    module->AddMethod("Free", &Free, "");
    module->AddMethod("Shared", &Shared, "");
    module->SetEngine(engine);
    gShared = new TThing(owner);
    gHostOwner = hostOwner = new vcl::TComponent(owner);
    // Taken after gShared exists, because that TThing is counted too. If it brings the count to 1,
    // one further script-made object gives 2, and Live() reports 1.
    baseLive = TCounted::Live;
    engine->LoadDll();
    ASSERT_TRUE(engine->Initialized());

    static int counter = 0;
    // The process id separates test runs going on in parallel and the counter separates tests
    // within one process, for example pyhost_bridge_4242_0 and then pyhost_bridge_4242_1.
    dir = std::filesystem::temp_directory_path() /
          ("pyhost_bridge_" + std::to_string(getpid()) + "_" + std::to_string(counter++));
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "Classes.py") << kClassesPy;
    // Position 0 puts the folder ahead of other import locations, and the raw string keeps
    // backslashes in the path literal.
    Exec("import sys\nsys.path.insert(0, r'" + dir.string() +
         "')\nsys.dont_write_bytecode = True\n");
    pyAtStart = pyhost::testing::TLiveCounts::Take(engine);
}

void BridgeTest::TearDown() {
    // Instances and their associations form cycles that reference counting alone cannot free, so
    // they are collected before counting.
    Exec("import gc\ngc.collect()\n");
    pyhost::testing::ExpectNoPythonLeaks(pyAtStart, pyhost::testing::TLiveCounts::Take(engine));
    // Takes the engine and the other owned components with it, so the Python counts must come
    // first and the host counts after.
    delete owner;
    gShared = nullptr;
    gHostOwner = nullptr;
    pyhost::testing::ExpectNoHostLeaks(atStart, pyhost::testing::TLiveCounts::Take(nullptr));
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

void BridgeTest::Exec(const std::string& code) {
    pyhost::testing::Exec(code);
}

PPyObject BridgeTest::Eval(const std::string& expr) {
    TPythonEngine& e = E();
    PPyObject main = pyhost::testing::MainDict();
    // One dictionary serves as globals and locals, so expressions see the names that Exec defined.
    PPyObject r = e.PyRun_String(expr.c_str(), py::kEvalInput, main, main);
    if (!r) {
        e.PyErr_Print();
        ADD_FAILURE() << "expression failed: " << expr;
    }
    return r;
}

long long BridgeTest::EvalInt(const std::string& expr) {
    PPyObject r = Eval(expr);
    // Eval has already recorded the test failure; this value merely lets the caller continue.
    if (!r) return -999;
    long long v = E().PyLong_AsLongLong(r);
    E().Py_DECREF(r);
    return v;
}

std::string BridgeTest::EvalStr(const std::string& expr) {
    PPyObject r = Eval(expr);
    if (!r) return "<error>";
    std::string s = E().PyObjectAsString(r);
    E().Py_DECREF(r);
    return s;
}

TPyThing* BridgeTest::WrappedHost(const std::string& expr) {
    PPyObject inst = Eval(expr);
    auto* host = inst ? dynamic_cast<TPyThing*>(GetObjectOf(inst)) : nullptr;
    // The host pointer is not owned by the caller and stays valid only while something else keeps
    // the object alive.
    E().Py_XDECREF(inst);
    return host;
}

TPyThing* BridgeTest::MakeButton(const std::string& click) {
    std::string method; // the source indented into the class body
    std::istringstream lines(click);
    // Each line moves four spaces right, so `def click(self):` lands inside the class and its
    // body, already at four, ends up at eight.
    for (std::string line; std::getline(lines, line);)
        method += "    " + line + "\n";
    Exec("import Classes\nclass Button(Classes.TThing):\n" + method +
         "b = Button()\nb.OnClick = b.click\n");
    return WrappedHost("b");
}

void BridgeTest::SetMain(const std::string& name, PPyObject obj) {
    // The dictionary takes its own reference, so the caller still has to release the one it holds.
    E().PyDict_SetItemString(pyhost::testing::MainDict(), name.c_str(), obj);
}

std::string BridgeTest::TakeError() {
    TPythonEngine& e = E();
    if (!e.PyErr_Occurred()) return "";
    PPyObject type, value, tb;
    e.PyErr_Fetch(&type, &value, &tb);
    // Fetching clears the pending error and may yield a bare value; normalizing makes it an
    // exception instance. A raised KeyError('k') thus becomes "KeyError: 'k'".
    e.PyErr_NormalizeException(&type, &value, &tb);
    std::string name;
    if (PPyObject n = e.PyObject_GetAttrString(type, "__name__")) {
        name = e.PyObjectAsString(n);
        e.Py_DECREF(n);
    }
    std::string text = name + ": " + (value ? e.PyObjectAsString(value) : std::string());
    e.Py_XDECREF(type);
    e.Py_XDECREF(value);
    e.Py_XDECREF(tb);
    return text;
}

} // namespace bridgetest
