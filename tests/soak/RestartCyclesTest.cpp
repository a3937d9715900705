// The engine with every wrapper module, started, used and stopped a hundred
// times in one process, under each CPython 3.8-3.13 on this machine (the
// system's and those under ~/.pyenv; a version not found is skipped and
// named). Each cycle makes strings with events, streams, graphics, menus and
// forms where their modules exist, checks what the script printed, and
// destroys everything. The resident memory per cycle is measured after a
// warm-up and stated; it must stay bounded.
//
// The last cycle imports the C extensions that CPython 3.12 cannot start
// again after: the next start then works on every other version and is
// refused on 3.12 with a clear error, the engine left unusable but sound.
//
// PYHOST_RESTART_CYCLES replaces the number of cycles.

#include "engine/PythonEngine.h"
#include "engine/PythonErrors.h"
#include "engine/PythonInputOutput.h"
#include "engine/Version.h"
#include "tests/support/Interpreters.h"
#include "wrappers/PythonVclStd.h"

#include <gtest/gtest.h>

#include <glob.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace pyhost;

const std::vector<std::string>& kVersions = pyhost::testing::kPythonVersions;

// The best library of `version` found; "" when none.
std::string FindPython(const std::string& version) {
    const std::vector<std::string> found = pyhost::testing::PythonLibraries(version);
    return found.empty() ? std::string() : found.front();
}

using pyhost::testing::ResidentKB;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr int kDefaultCycles = 10; // the sanitizers' quarantine hides growth anyway
constexpr bool kMeasured = false;
#else
constexpr int kDefaultCycles = 100;
constexpr bool kMeasured = true;
#endif
constexpr int kWarmUp = 10;

// What one cycle runs; prints one line per part, each checked after.
const char* const kScript = R"(
import sys, gc
import Classes, Graphics, Menus
class Watch:
    def __init__(self):
        self.seen = []
    def changed(self, sender):
        self.seen.append(sender.Count)
    def clicked(self, sender):
        self.seen.append(sender is item)
    def shown(self, sender):
        self.seen.append(1)
s = Classes.TStringList()
changes = Watch()
s.OnChange = changes.changed
s.Text = 'b\na\n\u00e9\u2713'
s.Sorted = True
print('strings', list(s), changes.seen[-1])
m = Classes.TMemoryStream()
m.Write(b'\x00pyhost\xff')
m.Position = 0
print('stream', m.Read(9) == b'\x00pyhost\xff', m.Size)
t = Classes.TStringStream('text')
print('string stream', t.DataString)
b = Graphics.TBitmap()
b.Width, b.Height = 8, 8
b.Canvas.Brush.Color = Graphics.clRed
b.Canvas.FillRect(Graphics.Rect(0, 0, 8, 8))
print('bitmap', b.Canvas.Pixels(3, 3) == Graphics.clRed)
item = Menus.TMenuItem(None)
clicked = Watch()
item.OnClick = clicked.clicked
item.Click()
print('menu', clicked.seen)
try:
    import Forms
except ImportError:
    print('forms absent')
else:
    f = Forms.TForm(None)
    shown = Watch()
    f.OnShow = shown.shown
    f.Caption = 'cycle'
    f.Show()
    f.Hide()
    print('forms', f.Caption, shown.seen)
    f.Free()
for o in (s, m, t, b, item):
    o.Free()
del s, m, t, b, item, changes, clicked
gc.collect()
)";

const std::vector<std::string> kExpected = {"strings ['a', 'b', 'é✓'] 3", "stream True 8",
                                            "string stream text", "bitmap True", "menu [True]"};

class RestartCycles : public ::testing::TestWithParam<std::string> {};

// One cycle: a new engine and wrappers on `dll`, the script, `extra`, then
// everything destroyed (the interpreter finalised). Returns the lines printed.
std::vector<std::string> Cycle(const std::string& dll, const std::string& extra) {
    std::vector<std::string> lines;
    auto owner = std::make_unique<vcl::TComponent>(nullptr);
    auto* engine = new TPythonEngine(owner.get());
    engine->DllName = dll;
    auto* io = new TPythonInputOutput(owner.get());
    io->SetOnSendData([&](vcl::TObject*, const std::string& line) { lines.push_back(line); });
    engine->SetIO(io);
    (new TPythonVclStd(owner.get()))->SetEngine(engine);
    engine->LoadDll();
    if (!engine->Initialized()) return {"(not started)"};
    engine->ExecString(kScript);
    if (!extra.empty()) engine->ExecString(extra);
    owner.reset();
    return lines;
}

TEST_P(RestartCycles, StartUseStopAHundredTimes) {
    const std::string dll = FindPython(GetParam());
    if (dll.empty()) GTEST_SKIP() << "no CPython " << GetParam() << " on this machine";
    const char* env = std::getenv("PYHOST_RESTART_CYCLES");
    const int cycles = env && *env ? std::atoi(env) : kDefaultCycles;

    long atWarm = 0;
    int minor = 0;
    for (int i = 0; i < cycles; ++i) {
        SCOPED_TRACE("cycle " + std::to_string(i));
        const bool last = i == cycles - 1;
        const auto lines = Cycle(dll, last ? "import datetime, decimal, ctypes, sqlite3, asyncio\n"
                                             "import sys\n"
                                             "print('minor', sys.version_info[1])\n"
                                           : "");
        ASSERT_GE(lines.size(), kExpected.size() + 1) << (lines.empty() ? "" : lines[0]);
        for (std::size_t k = 0; k < kExpected.size(); ++k)
            EXPECT_EQ(lines[k], kExpected[k]);
        EXPECT_TRUE(lines[kExpected.size()] == "forms absent" ||
                    lines[kExpected.size()].rfind("forms cycle [1", 0) == 0)
            << lines[kExpected.size()];
        if (last) minor = std::atoi(lines.back().substr(6).c_str());
        if (i == kWarmUp - 1) atWarm = ResidentKB();
        if (HasFatalFailure() || (HasFailure() && i > 2)) return;
    }
    if (kMeasured && cycles > kWarmUp + 1) {
        const double perCycle = static_cast<double>(ResidentKB() - atWarm) / (cycles - kWarmUp);
        std::fprintf(stderr, "CPython %s (%s): %.1f KB resident growth per cycle over %d cycles\n",
                     GetParam().c_str(), dll.c_str(), perCycle, cycles - kWarmUp);
        // The interpreter itself keeps memory per restart, more for each
        // module a cycle imports: about 170 KB bare under 3.8, 3.9 and
        // 3.13, 1.2 MB under 3.12, next to nothing under 3.10 and 3.11
        // (bench/RestartGrowth). A cycle's interpreter, module tables or
        // wrapper types left behind whole would be several times more.
        EXPECT_LT(perCycle, minor == 12 ? 4096.0 : 1024.0);
    }

    // After the C extensions: a restart works, or on 3.12 is refused.
    auto owner = std::make_unique<vcl::TComponent>(nullptr);
    auto* engine = new TPythonEngine(owner.get());
    engine->DllName = dll;
    (new TPythonVclStd(owner.get()))->SetEngine(engine);
    if (minor != 12) {
        engine->LoadDll();
        ASSERT_TRUE(engine->Initialized());
        EXPECT_EQ(engine->EvalStringAsStr("__import__('Classes').TStringList().Count"), "0");
        return;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            engine->LoadDll();
            FAIL() << "a restart of CPython 3.12 after _datetime was not refused";
        } catch (const EPythonError& e) {
            const std::string text = e.what();
            EXPECT_NE(text.find("cannot be restarted in this process"), std::string::npos) << text;
            EXPECT_NE(text.find("_datetime"), std::string::npos) << text;
        }
        EXPECT_FALSE(engine->Initialized());
        EXPECT_THROW(engine->ExecString("x = 1"), EPythonError);
    }
}

INSTANTIATE_TEST_SUITE_P(Versions, RestartCycles, ::testing::ValuesIn(kVersions),
                         [](const auto& info) {
                             std::string name = "Py" + info.param;
                             for (char& c : name)
                                 if (c == '.') c = '_';
                             return name;
                         });

} // namespace
