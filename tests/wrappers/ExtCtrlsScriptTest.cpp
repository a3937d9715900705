// Scripts driving the extra controls through "_ExtCtrls" and ExtCtrls.py:
// timers ticking from the host's message loop, header and splitter drags,
// notebook pages, radio groups, painting and rendering a form, strings
// properties written by copy, the unit's constants and create/free cycles.

#include "../support/LiveCounts.h"
#include "WrapperFixture.h"

#include "vcl/Application.h"
#include "vcl/ExtCtrls.h"
#include "wrappers/Python_ExtCtrls.h"
#include "wrappers/internal/WrapIndex.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace wrapperstest {
namespace {

using pyhost::testing::TLiveCounts;

// Drives wrapped controls from Python text and checks both sides of the wrapper. Exec runs
// statements in the interpreter, Eval returns the str() of an expression, and HostOf reaches the
// C++ object behind a script variable. Names a script binds stay bound for the rest of its test,
// so later rows and calls build on the state left by earlier ones. Mouse input is simulated by
// calling MouseDown, MouseMove and MouseUp on the control, in that order.
struct Case {
    const char* code;     // statements run first
    const char* expr;     // then evaluated
    // A tuple's str() shows its strings by repr, so a caption inside a tuple is expected in
    // quotes, as in (2, 'three', 1), while a lone number or True is bare.
    std::string expected; // its str()
};

class ExtCtrlsScriptTest : public WrapperTest {
protected:
    // Binds the module aliases, log and lines that the scripts below rely on. Log.on takes any
    // number of arguments, so one method can serve events of different signatures. Log.resize
    // returns 5 so that the header test can show the result is ignored.
    void SetUp() override {
        WrapperTest::SetUp();
        Exec("import gc, Classes, Graphics as G, Controls as C, Forms as F, StdCtrls as S, "
             "ExtCtrls as X\n"
             "class Log:\n"
             "    def __init__(self): self.calls = []\n"
             "    def on(self, *args): self.calls.append(args)\n"
             "    def resize(self, sender, section, width):\n"
             "        self.calls.append((sender, section, width)); return 5\n"
             "log = Log()\n"
             "lines = Classes.TStringList()\n"
             "for s in ('one', 'two', 'three'): lines.Add(s)\n");
    }
    // Rows run in order and share state, so a row can't be moved or dropped without checking those
    // after it. EXPECT_EQ lets the remaining rows run after a mismatch, and the message carries
    // the row's code and expression.
    void Cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Exec(c.code);
            EXPECT_EQ(Eval(c.expr), c.expected) << c.code << " / " << c.expr;
        }
    }
};

TEST_F(ExtCtrlsScriptTest, ATimerTicksTheScriptsOnTimerInTheLoopUntilNoneStopsIt) {
    // The script runs the loop itself; its handler ends the ticks.
    Exec("import time\n"
         "t = X.TTimer(None); t.Interval = 1\n"
         "class Ticker:\n"
         "    def __init__(self): self.senders = []\n"
         "    def tick(self, sender):\n"
         "        self.senders.append(sender)\n"
         "        if len(self.senders) == 3: sender.OnTimer = None\n"
         "ticker = Ticker(); t.OnTimer = ticker.tick\n"
         "def run(seconds, until=lambda: False):\n"
         "    end = time.monotonic() + seconds\n"
         "    while time.monotonic() < end and not until(): F.Application.ProcessMessages()\n"
         "run(2, lambda: len(ticker.senders) >= 3)\n"
         "run(0.05)  # no tick after the handler wrote None\n");
    auto* timer = static_cast<vcl::TTimer*>(HostOf("t"));
    EXPECT_EQ(Eval("(len(ticker.senders), all(s is t for s in ticker.senders), t.OnTimer)"),
              "(3, True, None)");
    // Writing None must reach the host: the timer stops and its host-side handler is cleared, not
    // just the script's attribute.
    EXPECT_FALSE(timer->Running());
    EXPECT_FALSE(timer->OnTimer().Assigned());
    // Disabled, a handler is kept but nothing ticks; enabled again, it does.
    Exec("t.Enabled = False; t.OnTimer = log.on; run(0.05)");
    // A handler is assigned here, so it is Enabled alone that keeps the timer from running.
    EXPECT_FALSE(timer->Running());
    EXPECT_EQ(Eval("(log.calls, t.Interval, t.Enabled)"), "([], 1, False)");
    // An empty list is false in Python, so the loop ends at the first logged call. The timer has
    // no owner and is freed explicitly.
    Exec("t.Enabled = True; run(2, lambda: log.calls); t.Free()");
    EXPECT_EQ(Eval("len(log.calls) > 0"), "True");
}

// The timer and panel are created in C++ with the form as owner, so f.Free() destroys them and the
// test must not delete them. Components(0) and Components(1) follow the order of creation.
TEST_F(ExtCtrlsScriptTest, AHostMadeTimerReachesTheScriptBareAndKeepsItsOwnHandler) {
    // Only a timer a script made forwards to a method; None clears any timer's handler.
    Exec("f = F.TForm(None)");
    auto* form = static_cast<vcl::TComponent*>(HostOf("f"));
    auto* timer = new vcl::TTimer(form);
    auto* panel = new vcl::TPanel(form);
    panel->SetCaption("host panel");
    int hostTicks = 0;
    timer->SetOnTimer([&](vcl::TObject*) { ++hostTicks; });
    // The script's write reads back as log.on even though the host keeps its own handler, so
    // reading the property doesn't tell which handler a tick will call.
    Cases({
        {"t, p = f.Components(0), f.Components(1)",
         "(type(t).__name__, type(p).__module__, p.Caption, sorted(t.__dict__))",
         "('TTimer', 'ExtCtrls', 'host panel', ['__assoc__'])"},
        {"t.OnTimer = log.on", "t.OnTimer == log.on", "True"},
    });
    EXPECT_TRUE(timer->OnTimer().Assigned()); // the host's handler is left in place
    // The handler is called directly and no message loop runs in this test, so the count is
    // exactly 1 and doesn't depend on timing.
    timer->OnTimer()(timer);
    EXPECT_EQ(hostTicks, 1);
    EXPECT_EQ(Eval("log.calls"), "[]");
    Exec("t.OnTimer = None");
    EXPECT_FALSE(timer->OnTimer().Assigned());
    Exec("f.Free()");
}

// The section widths 50 and 60 put the dragged edge at 110, and the press at 111 still catches it.
// The new width matches the pointer's distance from the section's left edge: 130 - 50 = 80. Adding
// the 19 pixels moved to the old 60 would give 79.
TEST_F(ExtCtrlsScriptTest, HeaderDragsReportSizingAndSizedAndTheHandlerCannotChangeTheWidth) {
    Exec("h = X.THeader(None); h.BorderStyle = 0; h.Sections = lines\n"
         "h.SetSectionWidth(0, 50); h.SetSectionWidth(1, 60)\n"
         "h.OnSizing = log.resize; h.OnSized = log.on\n"
         "def drag():  # the second section's right edge, 19 pixels on\n"
         "    h.MouseDown(C.mbLeft, [], 111, 5); h.MouseMove([C.ssLeft], 130, 5)\n"
         "    h.MouseUp(C.mbLeft, [], 130, 5)\n"
         "drag()\n");
    // The two equal log entries come from different handlers: the move calls OnSizing through
    // log.resize, the release calls OnSized through log.on. The width stays 80 although resize
    // returned 5. With AllowResize off, SetSectionWidth still takes the width from 80 back to 60,
    // but the drag changes nothing and fires no event.
    Cases({
        {"", "log.calls == [(h, 1, 80), (h, 1, 80)]", "True"},
        {"", "(h.SectionWidth(1), h.SectionWidth(0), h.Sections.Count)", "(80, 50, 3)"},
        {"", "fails(h.SectionWidth, 3)", "True"},
        {"h.AllowResize = False; h.SetSectionWidth(1, 60); log.calls = []; drag()",
         "(log.calls, h.SectionWidth(1))", "([], 60)"},
    });
    EXPECT_FALSE(static_cast<vcl::THeader*>(HostOf("h"))->AllowResize);
    Exec("h.Free()");
}

TEST_F(ExtCtrlsScriptTest, DraggingASplitterResizesItsNeighbourAndFiresOnMoved) {
    // The expected positions leave no room for a panel border, hence bvNone. Mouse positions are
    // relative to the splitter, so drag(50) goes from 1 to 51.
    Exec("p = X.TPanel(None); p.BevelOuter = X.bvNone; p.SetBounds(0, 0, 400, 100)\n"
         "left = X.TPanel(p); left.Parent = p; left.Align = C.alLeft; left.Width = 100\n"
         "sp = X.TSplitter(p); sp.Parent = p; sp.Left = 150; sp.OnMoved = log.on\n"
         "rest = X.TPanel(p); rest.Parent = p; rest.Align = C.alClient\n"
         "def drag(dx):\n"
         "    sp.MouseDown(C.mbLeft, [], 1, 50); sp.MouseMove([C.ssLeft], 1 + dx, 50)\n"
         "    sp.MouseUp(C.mbLeft, [], 1 + dx, 50)\n");
    // After drag(50) the left panel is 100 + 50 = 150 wide, the splitter starts at 150 and the
    // rest at 153, so the splitter takes 3 pixels. drag(-300) would give 150 - 300 = -150; MinSize
    // holds the panel at 120, and OnMoved still fires.
    Cases({
        {"drag(50)", "(left.Width, sp.Left, rest.Left, log.calls == [(sp,)])",
         "(150, 150, 153, True)"},
        {"sp.MinSize = 120; drag(-300)", "(left.Width, len(log.calls))", "(120, 2)"},
    });
    EXPECT_EQ(static_cast<vcl::TSplitter*>(HostOf("sp"))->MinSize, 120);
    Exec("p.Free()");
}

TEST_F(ExtCtrlsScriptTest, NotebookPagesFollowTheirStringsAndPageIndexStaysOnAPage) {
    Exec("n = X.TNotebook(None); n.OnPageChanged = log.on");
    // An index outside the pages, 3 or -1 with three pages, is ignored and fires no event, so the
    // count stays at 1. ActivePage finds its page without regard to case, and an unknown name
    // leaves the index alone. Each string's object is the TPage itself, and the page at PageIndex
    // is the visible one.
    Cases({
        {"", "(n.Pages.Count, n.PageIndex, n.ActivePage)", "(1, 0, 'Default')"},
        // A strings object written is copied: later changes to it stay out.
        {"n.Pages = lines; lines.Add('four')", "(list(n.Pages), lines.Count)",
         "(['one', 'two', 'three'], 4)"},
        {"n.PageIndex = 2", "(n.PageIndex, n.ActivePage, len(log.calls))", "(2, 'three', 1)"},
        {"n.PageIndex = 3", "(n.PageIndex, len(log.calls))", "(2, 1)"},
        {"n.PageIndex = -1", "(n.PageIndex, len(log.calls))", "(2, 1)"},
        {"n.ActivePage = 'TWO'", "(n.PageIndex, len(log.calls))", "(1, 2)"},
        {"n.ActivePage = 'none'", "n.PageIndex", "1"},
        {"", "(type(n.Pages.Objects(1)).__name__, n.Pages.Objects(1).Caption)", "('TPage', 'two')"},
        {"", "(n.Pages.Objects(1).Visible, n.Pages.Objects(0).Visible)", "(True, False)"},
        {"n.Pages.Add('five')", "(n.Pages.Count, n.PageIndex)", "(4, 1)"},
        {"n.Pages.Delete(1)", "n.Pages.Count", "3"},
    });
    Exec("n.Free()");
}

// Eval takes an expression, so the writes go through setattr. In the last check the tuple's first
// item performs the write and [1] picks the list read back afterwards.
TEST_F(ExtCtrlsScriptTest, StringsPropertiesRefuseWhatIsNotAStringsObject) {
    Exec("n = X.TNotebook(None); h = X.THeader(None); g = X.TRadioGroup(None)");
    for (const char* target : {"n", "h", "g"}) {
        // The error message quotes the object's repr, which is read from the live object rather
        // than written out here.
        const std::string inst = ReprOf(target);
        const std::string property = target[0] == 'n'   ? "Pages"
                                     : target[0] == 'h' ? "Sections"
                                                        : "Items";
        for (const char* value : {"['a']", "None", "G.TFont()"}) {
            // Of the three values only G.TFont() starts with G; it is a wrapped object, and the
            // message names its type as TPyFont.
            const std::string received = value[0] == 'G' ? "TPyFont" : "";
            EXPECT_EQ(Eval(std::string("error_of(setattr, ") + target + ", '" + property + "', " +
                           value + ")"),
                      "TypeError: in object " + inst + ", the property " + property +
                          " of type TStrings received an object of type " + received)
                << target << " " << value;
        }
        // A strings object is copied line by line.
        EXPECT_EQ(Eval(std::string("(setattr(") + target + ", '" + property + "', lines), list(" +
                       target + "." + property + "))[1]"),
                  "['one', 'two', 'three']");
    }
    Exec("n.Free(); h.Free(); g.Free()");
}

TEST_F(ExtCtrlsScriptTest, ARadioGroupsButtonsAreExclusiveAndItemIndexKeepsInStep) {
    Exec("g = X.TRadioGroup(None); g.SetBounds(0, 0, 200, 100); g.OnClick = log.on\n"
         "for s in ('red', 'green', 'blue'): g.Items.Add(s)\n"
         "def checked(): return [g.Buttons(i).Checked for i in range(g.Items.Count)]\n");
    // Out-of-range indexes differ by side: 9 is ignored and leaves 2 selected without an event,
    // while -7 becomes -1 and clears the buttons. Writing ItemIndex or Checked fires OnClick just
    // as a click would, so a handler that writes either one can be called again. Deleting the
    // third item removes its button, after which Buttons(2) fails.
    Cases({
        {"", "(g.ItemIndex, checked(), type(g.Buttons(0)).__name__, g.Buttons(2).Caption)",
         "(-1, [False, False, False], 'TRadioButton', 'blue')"},
        {"g.ItemIndex = 1", "(g.ItemIndex, checked(), log.calls == [(g,)])",
         "(1, [False, True, False], True)"},
        // Checking a button unchecks the others and moves the index.
        {"g.Buttons(2).Checked = True", "(g.ItemIndex, checked(), len(log.calls))",
         "(2, [False, False, True], 2)"},
        {"g.ItemIndex = 9", "(g.ItemIndex, len(log.calls))", "(2, 2)"},
        {"g.ItemIndex = -7", "(g.ItemIndex, checked())", "(-1, [False, False, False])"},
        {"g.ItemIndex = 0; g.Items.Delete(2)", "(g.ItemIndex, checked())", "(0, [True, False])"},
        {"g.Columns = 0", "g.Columns", "1"},
        {"", "fails(g.Buttons, 2)", "True"},
    });
    // A click on a button, as a user's, goes the same way.
    Exec("b = g.Buttons(1); b.MouseDown(C.mbLeft, [], 2, 2); b.MouseUp(C.mbLeft, [], 2, 2)");
    EXPECT_EQ(Eval("(g.ItemIndex, checked(), log.calls[-1] == (g,))"), "(1, [False, True], True)");
    Exec("g.Buttons(0).Click()");
    EXPECT_EQ(Eval("(g.ItemIndex, checked())"), "(0, [True, False])");
    Exec("g.Free()");
}

// The host must not touch the control after its event returns, since the handler has freed it.
// Four routes are tried: a mouse click on a button, a write to ItemIndex, a write to Checked and a
// write to PageIndex. Freer records the type name before calling Free.
TEST_F(ExtCtrlsScriptTest, AHandlerMayFreeTheRadioGroupOrNotebookThatCalledIt) {
    Exec("f = F.TForm(None); f.Show()\n"
         "class Freer:\n"
         "    def __init__(self): self.seen = []\n"
         "    def on(self, sender): self.seen.append(type(sender).__name__); sender.Free()\n"
         "freer = Freer()\n"
         "def group():\n"
         "    g = X.TRadioGroup(f); g.Parent = f; g.SetBounds(0, 0, 200, 100)\n"
         "    g.Items.Add('a'); g.Items.Add('b'); g.OnClick = freer.on\n"
         "    return g\n");
    // Counted before any group exists, so an equal count at the end shows that each freed control
    // also left its owner's list.
    const int components = static_cast<vcl::TComponent*>(HostOf("f"))->ComponentCount();
    Exec("b = group().Buttons(1); b.MouseDown(C.mbLeft, [], 2, 2); b.MouseUp(C.mbLeft, [], 2, 2)\n"
         "group().ItemIndex = 1\n"
         "group().Buttons(0).Checked = True\n"
         "n = X.TNotebook(f); n.Parent = f; n.Pages.Add('two'); n.OnPageChanged = freer.on\n"
         "n.PageIndex = 1\n");
    EXPECT_EQ(Eval("freer.seen"), "['TRadioGroup', 'TRadioGroup', 'TRadioGroup', 'TNotebook']");
    EXPECT_EQ(static_cast<vcl::TComponent*>(HostOf("f"))->ComponentCount(), components);
    Exec("f.Free()");
}

TEST_F(ExtCtrlsScriptTest, AFormRendersAPanelsCaptionInPlaceAndAPaintBoxsOnPaint) {
    const std::string png = (dir / "form.png").string();
    // The box's rectangle (10, 10, 30, 30) is in its own coordinates; with the box at (200, 100)
    // it lands at 210 to 230 across and 110 to 130 down. The paths are raw strings so that
    // backslashes in them are not read as escapes.
    Exec("f = F.TForm(None); f.SetBounds(0, 0, 300, 200); f.Color = G.clWhite\n"
         "p = X.TPanel(f); p.Parent = f; p.SetBounds(20, 30, 160, 40); p.Caption = 'Hello'\n"
         "pb = X.TPaintBox(f); pb.Parent = f; pb.SetBounds(200, 100, 50, 50)\n"
         "class Painter:\n"
         "    def paint(self, sender):\n"
         "        c = sender.Canvas; c.Brush.Color = G.clRed; c.FillRect(G.Rect(10, 10, 30, 30))\n"
         "        log.calls.append(sender)\n"
         "painter = Painter(); pb.OnPaint = painter.paint\n"
         "bmp = G.TBitmap(); f.PaintTo(bmp); bmp.SaveToFile(r'" +
         png +
         "')\n"
         "px = bmp.Canvas.Pixels\n"
         "face = px(22, 32)  # inside the panel's bevel\n"
         "def ink(x1, x2):  # any pixel other than the panel's face in the caption's band\n"
         "    return any(px(x, y) != face for x in range(x1, x2) for y in range(35, 65))\n");
    // Point (220, 120) is inside the red square, while (205, 105) is in the box but outside the
    // square, so the form's white shows through. The panel spans 20 to 180, centre 100, so the
    // caption's ink is sought from 70 to 130. The rows 35 to 64 keep clear of the bevel at the top
    // and bottom.
    Cases({
        {"", "(log.calls == [pb], bmp.Width, bmp.Height)", "(True, 300, 200)"},
        // The paint box's drawing where the box is, the form's colour around it.
        {"", "(px(220, 120) == G.clRed, px(205, 105) == G.clWhite, px(10, 10) == G.clWhite)",
         "(True, True, True)"},
        // The caption, centred in the panel: ink in the middle, face at the ends.
        {"", "(ink(70, 130), ink(25, 50), ink(150, 175))", "(True, False, False)"},
    });
    // file_size throws if the file doesn't exist, so a failed save fails the test as well as an
    // empty file does.
    EXPECT_TRUE(std::filesystem::file_size(png) > 0);
    Exec("f.Free()");
}

TEST_F(ExtCtrlsScriptTest, AnImagesOnProgressGetsTheFrameworksArguments) {
    const std::string png = (dir / "dot.png").string();
    // The test writes its own 4 by 3 image to load. OnProgress is set before LoadFromFile because
    // the calls come during the load.
    Exec("b = G.TBitmap(); b.Width, b.Height = 4, 3; b.SaveToFile(r'" + png +
         "')\n"
         "im = X.TImage(None); im.OnProgress = log.on; im.Picture.LoadFromFile(r'" +
         png + "')\n");
    Cases({
        {"", "len(log.calls) >= 2", "True"},
        {"", "[type(a).__name__ for a in log.calls[0]]",
         "['TImage', 'int', 'int', 'bool', 'TRect', 'str']"},
        {"", "(log.calls[0][0] is im, log.calls[0][1], log.calls[-1][1])", "(True, 0, 2)"},
        {"", "(im.Picture.Width, im.Picture.Height)", "(4, 3)"},
    });
    Exec("im.Free()");
}

// Walks the property tables behind the unit's wrapper records, so an enumeration added to a table
// is checked without editing this test. Rows without names add nothing.
TEST_F(ExtCtrlsScriptTest, EveryNamedValueOfTheUnitsRowsIsAConstantOfItsScriptModule) {
    // Names of other units' types (alClient, bsSingle …) come from their modules.
    int checked = 0;
    for (const pyhost::TWrapClass* w : pyhost::Python_ExtCtrls::ClassRecords())
        for (vcl::TClass table : pyhost::OwnTables(*w))
            for (const vcl::TPropInfo& row : table->Props) {
                // Compares the address of the name array, not its text, so this skips the rows
                // that share vcl::BooleanNames.
                if (row.EnumNames.data() == vcl::BooleanNames) continue;
                for (std::size_t i = 0; i < row.EnumNames.size(); ++i, ++checked) {
                    const std::string name = row.EnumNames[i];
                    // A name's position in the row is its ordinal, so the constant must equal i.
                    // The first module that has the name wins; if none has it, next() raises
                    // StopIteration and the name doesn't pass unnoticed.
                    EXPECT_EQ(Eval("next(getattr(m, '" + name +
                                   "') for m in (X, S, F, C) if hasattr(m, '" + name + "'))"),
                              std::to_string(i))
                        << w->Name << "." << row.Name << " " << name;
                }
            }
    // Guards against the loops passing because they found no rows to check.
    EXPECT_GT(checked, 40);
}

TEST_F(ExtCtrlsScriptTest, CreateAndFreeOfEveryClassLeavesNothingBehind) {
    // The slices give a parent to the form-owned controls and leave out the timer at index 4 and
    // the five objects from index 13 on, which are made without the form as owner. lines has three
    // strings, so Buttons(2) exists. Objects are freed in reverse order, before the form that owns
    // most of them.
    Exec(R"(
def cycle(n):
    for i in range(n):
        f = F.TForm(None)
        objs = [X.TShape(f), X.TPaintBox(f), X.TImage(f), X.TBevel(f), X.TTimer(f),
                X.TCustomPanel(f), X.TPanel(f), X.TPage(f), X.TNotebook(f), X.THeader(f),
                X.TCustomRadioGroup(f), X.TRadioGroup(f), X.TSplitter(f),
                X.TPanel.CreateParented(0), X.TNotebook.CreateParented(0),
                X.TRadioGroup.CreateParented(0), X.TCustomPanel(None), X.TRadioGroup(None)]
        for o in objs[:4] + objs[5:13]:
            o.Parent = f
        objs[0].OnMouseDown = log.on
        objs[1].OnPaint = log.on
        objs[4].OnTimer = log.on
        objs[8].Pages = lines
        objs[9].Sections = lines
        objs[11].Items = lines
        objs[11].ItemIndex = 1
        objs[11].Buttons(2).Checked = True
        objs[2].Canvas.Pixels(0, 0)
        for o in reversed(objs):
            o.Free()
        f.Free()
cycle(10)
)");
    // The ten cycles above run first, so what is created once on first use is already in this
    // baseline.
    const TLiveCounts start = TLiveCounts::Take(engine);
    // Each cycle makes 18 objects and a form, so 300 cycles make 5700, and even one object left
    // behind per cycle adds 300 to the counts.
    Exec("cycle(300)");
    const TLiveCounts end = TLiveCounts::Take(engine);
    pyhost::testing::ExpectNoHostLeaks(start, end);
    pyhost::testing::ExpectNoPythonLeaks(start, end, 200, 2000);
}

} // namespace
} // namespace wrapperstest
