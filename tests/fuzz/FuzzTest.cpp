// The fuzzer (tests/fuzz/fuzz.py) over every module of the golden dumps,
// in an engine with the standard wrappers component, and the leak
// accounting after it: every host object made for scripts, association,
// link, by-reference box and record is gone, and the interpreter holds about
// as many objects as before the run.
//
// A run is one seed. The suite runs a few fixed seeds for a fixed number of
// operations; `./dev fuzz [SECONDS]` runs random seeds for a while on the
// asan preset. The environment overrides a run:
//   PYHOST_FUZZ_SEED     the seed (replays a failure)
//   PYHOST_FUZZ_OPS      operations to run
//   PYHOST_FUZZ_SECONDS  run for this long instead (operations are then ignored)
//   PYHOST_FUZZ_TRACE    where to write the run as a script, kept for the
//                        caller (default: a temporary file, named in the
//                        output, removed when the run passes)

#include "../support/LiveCounts.h"
#include "engine/PyRef.h"
#include "engine/PythonEngine.h"
#include "engine/PythonInputOutput.h"
#include "vcl/Application.h"
#include "vcl/OS.h"
#include "wrappers/PythonVclStd.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <new>
#include <ostream>
#include <string>
#include <vector>

// A script may ask for more memory than there is (a stream of 2**63 - 1
// bytes); the host then raises its out-of-memory error. Under
// AddressSanitizer a failing `operator new` ends the process instead, so in
// this program it is `malloc`, which the sanitizer lets fail
// (allocator_may_return_null), behind the standard contract.
#if defined(__SANITIZE_ADDRESS__)
extern "C" [[gnu::visibility("default"), gnu::used]] const char* __asan_default_options() {
    return "allocator_may_return_null=1";
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
    if (void* p = ::operator new(size, std::nothrow)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    return ::operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return ::operator new(size, std::nothrow);
}
void* operator new(std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    const auto a = static_cast<std::size_t>(align);
    return std::aligned_alloc(a, (size + a - 1) / a * a);
}
void* operator new(std::size_t size, std::align_val_t align) {
    if (void* p = ::operator new(size, align, std::nothrow)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return ::operator new(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align, const std::nothrow_t&) noexcept {
    return ::operator new(size, align, std::nothrow);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    std::free(p);
}
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept {
    std::free(p);
}
#endif

namespace {

using namespace pyhost;
namespace fs = std::filesystem;

std::string SourceDir() {
    const char* root = std::getenv("PYHOST_SOURCE_DIR");
    return root ? root : ".";
}

long long EnvNumber(const char* name, long long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::atoll(text) : fallback;
}

// A Python string literal of `text` (paths of this machine: no quotes in them).
std::string Quoted(const std::string& text) {
    return "r'" + text + "'";
}

// The golden dumps of the wrapper modules, in name order.
std::string GoldenList() {
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(fs::path(SourceDir()) / "tests/golden")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("wrappers", 0) == 0 && entry.path().extension() == ".txt")
            files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    std::string list = "[";
    for (const std::string& f : files)
        list += Quoted(f) + ", ";
    return list + "]";
}

/// An engine with the standard wrappers, run in a temporary working folder
/// (file methods and the examples create their files there); the lines it
/// prints and the errors that end in the message box are counted.
class WrappersEngine : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("pyhost_fuzz_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        previousDir_ = fs::current_path();
        fs::current_path(dir_);
        // Errors of handlers that the message loop dispatched end in the
        // message box: counted, never shown.
        previousBox_ =
            vcl::SetMessageBoxHandler([this](const std::string&, const std::string&, unsigned) {
                ++boxes_;
                return vcl::IDOK;
            });
        owner_ = std::make_unique<vcl::TComponent>(nullptr);
        engine_ = new TPythonEngine(owner_.get());
        engine_->AutoUnload = false; // the leak checker can then name the interpreter's own
        auto* io = new TPythonInputOutput(owner_.get());
        io->SetOnSendData([this](vcl::TObject*, const std::string&) { ++lines_; });
        engine_->SetIO(io);
        auto* vclStd = new TPythonVclStd(owner_.get());
        vclStd->SetEngine(engine_);
        engine_->LoadDll();
        ASSERT_TRUE(engine_->Initialized());
    }

    void TearDown() override {
        owner_.reset();
        vcl::SetMessageBoxHandler(std::move(previousBox_));
        fs::current_path(previousDir_);
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    /// The counts once what the script dropped is gone: a dropped instance
    /// goes at one full collection, the association and host object it
    /// leaves at the next.
    pyhost::testing::TLiveCounts SettledCounts() {
        engine_->ExecString("import gc\ngc.collect()\n");
        return pyhost::testing::TLiveCounts::Take(engine_);
    }

    /// Every host object, association, link, box and record alive at
    /// `end` was alive at `start`.
    static void ExpectNoHostLeft(const pyhost::testing::TLiveCounts& start,
                                 const pyhost::testing::TLiveCounts& end) {
        EXPECT_EQ(end.Wrapped, start.Wrapped) << "host objects made for scripts";
        EXPECT_EQ(end.Assocs, start.Assocs) << "associations";
        EXPECT_EQ(end.Linked, start.Linked) << "linked host objects";
        EXPECT_EQ(end.Boxes, start.Boxes) << "by-reference boxes";
        EXPECT_EQ(end.Records, start.Records) << "records";
    }

    fs::path dir_, previousDir_;
    vcl::TMessageBoxHandler previousBox_;
    std::unique_ptr<vcl::TComponent> owner_;
    TPythonEngine* engine_ = nullptr;
    int boxes_ = 0;
    long long lines_ = 0;
};

/// One fuzz run. Loops a script may start (Run, ShowModal, HandleMessage)
/// end at once: the application is told to terminate, and a timer that
/// fires all the time lets a waiting HandleMessage return.
class FuzzEngine : public WrappersEngine {
protected:
    void SetUp() override {
        vcl::Application().Terminate();
        tick_ = vcl::Application().SetTimer(1, [] {});
        WrappersEngine::SetUp();
    }

    void TearDown() override {
        WrappersEngine::TearDown();
        vcl::Application().KillTimer(tick_);
    }

    int tick_ = 0;
};

class Fuzz : public FuzzEngine, public ::testing::WithParamInterface<int> {};

TEST_P(Fuzz, RandomOperationsOverEveryClassLeaveNothingBehind) {
    const long long seed = EnvNumber("PYHOST_FUZZ_SEED", GetParam());
    const long long ops = EnvNumber("PYHOST_FUZZ_OPS", 4000);
    const long long seconds = EnvNumber("PYHOST_FUZZ_SECONDS", 0);
    const char* traceEnv = std::getenv("PYHOST_FUZZ_TRACE");
    const std::string trace =
        traceEnv && *traceEnv
            ? std::string(traceEnv)
            : (fs::temp_directory_path() / ("pyhost_fuzz_trace_" + std::to_string(seed) + ".py"))
                  .string();
    std::fprintf(stderr, "fuzz seed %lld; the run as a script: %s\n", seed, trace.c_str());

    engine_->ExecString("import sys\nsys.dont_write_bytecode = True\nsys.path.insert(0, " +
                        Quoted(SourceDir() + "/tests/fuzz") + ")\nimport fuzz\nfuzz.prepare(" +
                        GoldenList() + ")\n");
    const int classes = std::atoi(engine_->EvalStringAsStr("len(fuzz._fuzzer.usable)").c_str());
    EXPECT_GT(classes, 40) << "the script-side classes were not found";
    const auto start = pyhost::testing::TLiveCounts::Take(engine_);

    engine_->ExecString("result = fuzz.run(" + std::to_string(seed) + ", " + std::to_string(ops) +
                        ", " + std::to_string(seconds) + ", " + Quoted(trace) + ")\n");
    const std::string done = engine_->EvalStringAsStr("result[0]");
    const int faults = std::atoi(engine_->EvalStringAsStr("len(result[1])").c_str());
    for (int i = 0; i < faults; ++i)
        ADD_FAILURE() << "seed " << seed << ": "
                      << engine_->EvalStringAsStr("result[1][" + std::to_string(i) + "]");
    std::fprintf(stderr,
                 "fuzz seed %lld: %s operations, %lld lines printed, %d errors shown; "
                 "the slowest operation (seconds, statement): %s\n",
                 seed, done.c_str(), lines_, boxes_,
                 engine_->EvalStringAsStr("fuzz._fuzzer.slowest").c_str());
    engine_->ExecString("fuzz.finish()\ndel result\n");

    const auto end = SettledCounts();
    ExpectNoHostLeft(start, end);
    // What the interpreter caches on first use (method caches, interned
    // names, exception classes' state) stays; a leak per operation does not.
    pyhost::testing::ExpectNoPythonLeaks(start, end, 1500, 15000);
    // A trace the caller named stays: the leak checker reports only after
    // the test has passed, and the caller needs the script then.
    if (!HasFailure() && !(traceEnv && *traceEnv)) std::remove(trace.c_str());
}

// The suite's slice: fixed seeds, a few thousand operations each (seed 5
// once freed the process-wide screen; seed 1 leaked a failed copy's
// snapshot under the leak checker).
INSTANTIATE_TEST_SUITE_P(Seeds, Fuzz, ::testing::Values(1, 2, 3, 4, 5, 6),
                         [](const auto& info) { return "Seed" + std::to_string(info.param); });

/// What a run found, as the shortest script that shows it, and the error
/// the script must get instead (type and text, or "no error").
struct TFound {
    const char* Name;
    const char* Script; ///< sets `result` to the call's outcome
    const char* Expected;
};

const TFound kFound[] = {
    // A list asked for two thousand million items reserved gigabytes.
    {"ListCountPastTheLimit",
     "l = Classes.TList()\nresult = error_of(setattr, l, 'Count', 2**31-1)",
     "RuntimeError: List count out of bounds (2147483647)"},
    {"ListCapacityPastTheLimit",
     "l = Classes.TList()\nresult = error_of(setattr, l, 'Capacity', 2**31-1)",
     "RuntimeError: List capacity out of bounds (2147483647)"},
    {"StringListCapacityPastTheLimit",
     "s = Classes.TStringList()\nresult = error_of(setattr, s, 'Capacity', 2**31-1)",
     "RuntimeError: List capacity out of bounds (2147483647)"},
    // The last index overflowed when the array grew to hold it.
    {"BitAtTheTopIndex", "b = Classes.TBits()\nresult = error_of(b.SetBits, 2**31-1, True)",
     "RuntimeError: Bits index out of range"},
    // A stream size no allocator can give is the host's out-of-memory error.
    {"HugeMemoryStream",
     "m = Classes.TMemoryStream()\nresult = error_of(setattr, m, 'Size', 2**63-1)",
     "MemoryError: "},
    // A handler that freed its own list left the change running on freed memory; after
    // the change (OnChange) nothing is left to do, before it (OnChanging) it stops.
    {"ListFreedInItsOnChanging",
     "class H:\n    def free(self, sender):\n        sender.Free()\n"
     "h = H()\ns = Classes.TStringList()\ns.OnChanging = h.free\n"
     "result = error_of(setattr, s, 'Text', 'a\\nb')",
     "RuntimeError: The string list was freed by its own event handler"},
    {"ListFreedInItsOnChange",
     "class H:\n    def free(self, sender):\n        sender.Free()\n"
     "h = H()\ns = Classes.TStringList()\ns.OnChange = h.free\nresult = error_of(s.Add, 'x')",
     "no error"},
    // Reading a picture's Bitmap makes one and fires OnChange, whose handler freed the picture.
    {"PictureFreedInItsOnChange",
     "class H:\n    def free(self, sender):\n        sender.Free()\n"
     "h = H()\np = Graphics.TPicture()\np.OnChange = h.free\n"
     "result = error_of(getattr, p, 'Bitmap')",
     "RuntimeError: The picture was freed by its own event handler"},
    // An instance made again, its new object owned by its previous one: linking let the
    // previous object go, which took the new one along while it was being linked.
    {"MadeAgainOwnedByItsPreviousObject",
     "c = Classes.TComponent()\nresult = error_of(_Menus.CreateMenu, c, c)",
     "RuntimeError: the new object was freed with the instance's previous object, which owned it"},
    // Handlers that re-enter their own event down to the interpreter's recursion limit,
    // where an instance died without its weak reference's callback (refused there): its
    // association still named it, and walked and released it a second time.
    {"InstanceDiesAtTheRecursionLimit",
     "import gc\n"
     "o = [None] * 24\n"
     "class H:\n"
     "    n = 0\n"
     "    def drop(self, *args):\n"
     "        o[:] = [None] * len(o)\n"
     "        gc.collect()\n"
     "    def reenter(self, sender):\n"
     "        H.n += 1\n"
     "        if H.n > 100000:\n"
     "            return\n"
     "        for n in ('Name', 'Count', 'Text', 'Caption', 'Tag'):\n"
     "            try:\n"
     "                setattr(sender, n, getattr(sender, n))\n"
     "            except Exception:\n"
     "                pass\n"
     "h = H()\n"
     "o[3] = Classes.TStringList()\n"
     "o[3].OnChange = h.drop\n"
     "o[8] = Graphics.TIcon()\n"
     "o[3].OnChanging = h.reenter\n"
     "error_of(o[3].AddPair, 'a', 'b')\n"
     "result = 'survived'",
     "survived"},
    // A memory stream saved into itself grew and wrote from the bytes it had just moved.
    {"MemoryStreamSavedIntoItself",
     "m = Classes.TMemoryStream()\nm.Write(b'abc')\nm.SaveToStream(m)\nm.Position = 0\n"
     "result = m.Read(10)",
     "b'abcabc'"},
    // AddPair returns its own list, which the OnChange of the line it added had freed.
    {"ListReturnedAfterItsOnChangeFreedIt",
     "class H:\n    def free(self, sender): sender.Free()\n"
     "h = H()\ns = Classes.TStringList()\ns.OnChange = h.free\nresult = repr(s.AddPair('a', 'b'))",
     "None"},
    // A panel painted onto a canvas that refuses drawing: the copy of what lay beneath it
    // failed after its snapshot was made, and the snapshot and its context stayed.
    {"PaintedOntoACanvasThatRefusesDrawing",
     "b = Graphics.TBitmap()\nb.Width = 20\nb.Height = 20\nb.Canvas.Handle = 12345\n"
     "p = ExtCtrls.TPanel(None)\np.Width = 10\np.Height = 10\n"
     "result = error_of(p.PaintTo, b.Canvas, 0, 0)\np.Free()",
     "RuntimeError: Canvas does not allow drawing"},
    // A label painted onto a canvas whose OnChanging frees it: the label went on painting
    // its text with the freed canvas after its background.
    {"PaintedOntoACanvasThatItsHandlerFrees",
     "class H:\n    def free(self, sender):\n        sender.Free()\n"
     "h = H()\nb = Graphics.TBitmap()\nb.Width = 20\nb.Height = 20\n"
     "c = Graphics.TCanvas()\nc.Handle = b.Canvas.Handle\nc.OnChanging = h.free\n"
     "l = StdCtrls.TLabel(None)\nl.Caption = 'x'\nl.SetBounds(0, 0, 10, 10)\n"
     "result = error_of(l.PaintTo, c, 0, 0)\nl.Free()",
     "RuntimeError: The canvas was freed by its own event handler"},
    // A group box wider than the largest image cairo makes measured its caption on a canvas
    // of its own size, which failed; freeing its panel re-aligned it from a destructor.
    {"GroupBoxWiderThanAnImage",
     "p = ExtCtrls.TPanel(None)\ng = StdCtrls.TGroupBox(p)\ng.Parent = p\n"
     "result = error_of(setattr, g, 'ClientWidth', 65535)\np.Free()",
     "no error"},
    // A menu item owned by the item it holds, and a menu owned by one of its items: freeing
    // the holder freed the held item, which freed the holder again.
    {"MenuItemOwnedByItsOwnChild",
     "b = Menus.TMenuItem(None)\na = Menus.TMenuItem(b)\na.Add(b)\na.Free()\n"
     "result = 'host object' in error_of(b.ClassName) and 'both freed'",
     "both freed"},
    {"MenuOwnedByItsOwnItem",
     "i = Menus.TMenuItem(None)\nm = Menus.TPopupMenu(i)\nm.Items.Add(i)\nm.Free()\n"
     "result = 'host object' in error_of(i.ClassName) and 'both freed'",
     "both freed"},
    // A control at the far left of the coordinate range: its origin taken from a point
    // overflowed; coordinates wrap as the framework's 32-bit integers do.
    {"ControlAtTheEdgeOfTheCoordinates",
     "c = Controls.TControl(None)\nc.Left = -2**31\np = c.ScreenToClient(Graphics.Point(0, 7))\n"
     "result = str((p.X, p.Y))",
     "(-2147483648, 7)"},
    // A screen link made again as a button: its Free was refused for the class, not for the
    // object it stands for.
    {"ScreenLinkMadeAgainAsAnotherObject",
     "import _StdCtrls\ns = Forms.TScreen(None)\n_StdCtrls.CreateButton(s, None)\n"
     "result = (error_of(s.Free), error_of(Forms.Screen.Free)[:9])",
     "('no error', 'TypeError')"},
    // A menu's root item taken from the menu: the menu forgot it, and nothing freed it.
    {"MenuRootItemTakenFromItsMenu",
     "m = Menus.TPopupMenu(None)\nc = Classes.TComponent(None)\n"
     "result = (error_of(m.RemoveComponent, m.Items), error_of(c.InsertComponent, m.Items))\n"
     "m.Free()\nc.Free()",
     "('RuntimeError: TMenuItem cannot leave its owner', "
     "'RuntimeError: TMenuItem cannot leave its owner')"},
    // A thread whose OnTerminate frees it, waited for: WaitFor read its return value from the
    // freed thread.
    {"ThreadFreedByItsOnTerminateWhileWaitedFor",
     "class H:\n    def free(self, sender):\n        sender.Free()\n"
     "h = H()\nt = Classes.TThread(False)\nt.OnTerminate = h.free\nresult = error_of(t.WaitFor)",
     "no error"},
    // A form owned by the label it holds: freeing the form freed the label, which freed the
    // form again.
    {"FormOwnedByItsOwnChild",
     "l = StdCtrls.TCustomLabel(None)\nf = Forms.TCustomForm(l)\nl.Parent = f\nf.Release()\n"
     "Forms.Application.ProcessMessages()\n"
     "result = 'host object' in error_of(l.ClassName) and 'both freed'",
     "both freed"},
};

void PrintTo(const TFound& found, std::ostream* out) {
    *out << found.Name;
}

class Found : public FuzzEngine, public ::testing::WithParamInterface<TFound> {};

TEST_P(Found, ScriptGetsTheErrorAndLeavesNothingBehind) {
    engine_->ExecString(
        "import Classes, Controls, Graphics, Menus, _Menus, Forms, StdCtrls, ExtCtrls\n"
        "Graphics.Point(0, 0)  # makes the records' source, kept for the process\n"
        "def error_of(f, *args):\n"
        "    try:\n"
        "        f(*args)\n"
        "    except Exception as e:\n"
        "        return '%s: %s' % (type(e).__name__, e)\n"
        "    return 'no error'\n");
    const auto start = pyhost::testing::TLiveCounts::Take(engine_);
    engine_->ExecString(GetParam().Script);
    EXPECT_EQ(engine_->EvalStringAsStr("result"), GetParam().Expected);
    engine_->ExecString(
        "for _n in [n for n in globals() if len(n) == 1]:\n    del globals()[_n]\n");
    const auto end = SettledCounts();
    EXPECT_EQ(end.Wrapped, start.Wrapped);
    EXPECT_EQ(end.Assocs, start.Assocs);
}

INSTANTIATE_TEST_SUITE_P(Runs, Found, ::testing::ValuesIn(kFound),
                         [](const auto& info) { return std::string(info.param.Name); });

/// Each script example, run in the engine as the pyhost program runs it
/// where nobody can click its forms (it plays its own session and closes
/// itself), leaves nothing behind: once its names are gone, but for a form
/// it left to the application, which goes when the engine stops.
class Example : public WrappersEngine, public ::testing::WithParamInterface<const char*> {};

TEST_P(Example, LeavesNothingBehind) {
    const std::string path = SourceDir() + "/examples/" + GetParam();
    // The modules the examples import stay imported; they are not the
    // example's to give back.
    engine_->ExecString("import argparse, os, platform, sys, time\n"
                        "import Classes, Controls, ExtCtrls, Forms, Graphics, Menus, StdCtrls\n");
    const auto start = pyhost::testing::TLiveCounts::Take(engine_);
    const int appComponents = vcl::Application().ComponentCount();
    engine_->ExecString("sys.argv = [" + Quoted(path) + "]\n_names = {'__name__': '__main__'}\n" +
                        "with open(" + Quoted(path) + ", 'rb') as _f:\n" +
                        "    exec(compile(_f.read(), " + Quoted(path) + ", 'exec'), _names)\n" +
                        "_names.clear()\ndel _names, _f\n");
    EXPECT_GT(lines_, 0) << "the example printed nothing";
    EXPECT_EQ(boxes_, 0) << "errors shown";
    const auto end = SettledCounts();
    if (vcl::Application().ComponentCount() == appComponents) {
        ExpectNoHostLeft(start, end);
        pyhost::testing::ExpectNoPythonLeaks(start, end, 100, 1000);
    }
    owner_.reset(); // the engine stops
    pyhost::testing::ExpectNoHostLeaks(start, pyhost::testing::TLiveCounts::Take(nullptr));
    EXPECT_EQ(vcl::Application().ComponentCount(), appComponents);
}

INSTANTIATE_TEST_SUITE_P(Scripts, Example, ::testing::Values("hello.py", "form.py", "todo.py"),
                         [](const auto& info) {
                             const std::string file = info.param;
                             return file.substr(0, file.find('.'));
                         });

} // namespace
