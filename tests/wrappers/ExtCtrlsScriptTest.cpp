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

#include <chrono>
#include <string>
#include <vector>

namespace wrapperstest {
namespace {

using pyhost::testing::TLiveCounts;

struct Case {
    const char* code;     // statements run first
    const char* expr;     // then evaluated
    std::string expected; // its str()
};

class ExtCtrlsScriptTest : public WrapperTest {
protected:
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
             "def place(c, left, top, width, height):\n"
             "    c.Left, c.Top, c.Width, c.Height = left, top, width, height\n"
             "lines = Classes.TStringList()\n"
             "for s in ('one', 'two', 'three'): lines.Add(s)\n");
    }
    void Cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Exec(c.code);
            EXPECT_EQ(Eval(c.expr), c.expected) << c.code << " / " << c.expr;
        }
    }
    // Runs the host's message loop until `expr` is true or half a second has passed.
    void LoopUntil(const std::string& expr) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
        while (Eval(expr) != "True" && std::chrono::steady_clock::now() < end)
            vcl::Application().ProcessMessages();
    }
};

TEST_F(ExtCtrlsScriptTest, ATimerTicksTheScriptsOnTimerInTheLoopUntilNoneStopsIt) {
    Exec("t = X.TTimer(None); t.Interval = 1; t.OnTimer = log.on");
    auto* timer = static_cast<vcl::TTimer*>(HostOf("t"));
    EXPECT_TRUE(timer->Running());
    LoopUntil("len(log.calls) >= 3");
    EXPECT_EQ(Eval("len(log.calls) >= 3 and all(c == (t,) for c in log.calls)"), "True");
    Exec("t.OnTimer = None; log.calls = []");
    EXPECT_FALSE(timer->Running());
    EXPECT_FALSE(timer->OnTimer().Assigned());
    for (int i = 0; i < 20; ++i)
        vcl::Application().ProcessMessages();
    EXPECT_EQ(Eval("(log.calls, t.OnTimer, t.Interval, t.Enabled)"), "([], None, 1, True)");
    // Disabled, the handler stays but no tick comes.
    Exec("t.Enabled = False; t.OnTimer = log.on");
    EXPECT_FALSE(timer->Running());
    Exec("t.Free()");
}

TEST_F(ExtCtrlsScriptTest, HeaderDragsReportSizingAndSizedAndTheHandlerCannotChangeTheWidth) {
    Exec("h = X.THeader(None); h.BorderStyle = 0; h.Sections = lines\n"
         "h.SetSectionWidth(0, 50); h.SetSectionWidth(1, 60)\n"
         "h.OnSizing = log.resize; h.OnSized = log.on\n");
    auto* header = static_cast<vcl::THeader*>(HostOf("h"));
    auto drag = [&] {
        header->MouseDown(vcl::TMouseButton::mbLeft, {}, 111, 5); // the second section's edge
        header->MouseMove({vcl::TShiftStateFlag::ssLeft}, 130, 5);
        header->MouseUp(vcl::TMouseButton::mbLeft, {}, 130, 5);
    };
    drag();
    Cases({
        {"", "log.calls == [(h, 1, 80), (h, 1, 80)]", "True"},
        {"", "(h.SectionWidth(1), h.SectionWidth(0), h.Sections.Count)", "(80, 50, 3)"},
        {"", "fails(h.SectionWidth, 3)", "True"},
        {"h.AllowResize = False; h.SetSectionWidth(1, 60); log.calls = []", "h.AllowResize",
         "False"},
    });
    EXPECT_FALSE(header->AllowResize);
    drag();
    EXPECT_EQ(Eval("(log.calls, h.SectionWidth(1))"), "([], 60)");
    Exec("h.Free()");
}

TEST_F(ExtCtrlsScriptTest, DraggingASplitterResizesItsNeighbourAndFiresOnMoved) {
    Exec("p = X.TPanel(None); p.BevelOuter = X.bvNone; place(p, 0, 0, 400, 100)\n"
         "left = X.TPanel(p); left.Parent = p; left.Align = 3; left.Width = 100\n"
         "sp = X.TSplitter(p); sp.Parent = p; sp.Left = 150; sp.OnMoved = log.on\n"
         "rest = X.TPanel(p); rest.Parent = p; rest.Align = 5\n");
    auto* splitter = static_cast<vcl::TSplitter*>(HostOf("sp"));
    auto drag = [&](int dx) {
        splitter->MouseDown(vcl::TMouseButton::mbLeft, {}, 1, 50);
        splitter->MouseMove({vcl::TShiftStateFlag::ssLeft}, 1 + dx, 50);
        splitter->MouseUp(vcl::TMouseButton::mbLeft, {}, 1 + dx, 50);
    };
    drag(50);
    EXPECT_EQ(Eval("(left.Width, sp.Left, log.calls == [(sp,)])"), "(150, 150, True)");
    Exec("sp.MinSize = 120");
    EXPECT_EQ(splitter->MinSize, 120);
    drag(-300);
    EXPECT_EQ(Eval("(left.Width, len(log.calls))"), "(120, 2)");
    Exec("p.Free()");
}

TEST_F(ExtCtrlsScriptTest, NotebookPagesFollowTheirStringsAndPageIndexStaysOnAPage) {
    Exec("n = X.TNotebook(None); n.OnPageChanged = log.on");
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

TEST_F(ExtCtrlsScriptTest, StringsPropertiesRefuseWhatIsNotAStringsObject) {
    Exec("n = X.TNotebook(None); h = X.THeader(None); g = X.TRadioGroup(None)");
    for (const char* target : {"n", "h", "g"}) {
        const std::string inst = ReprOf(target);
        const std::string property = target[0] == 'n'   ? "Pages"
                                     : target[0] == 'h' ? "Sections"
                                                        : "Items";
        for (const char* value : {"['a']", "None", "G.TFont()"}) {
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
    Exec("g = X.TRadioGroup(None); place(g, 0, 0, 200, 100); g.OnClick = log.on\n"
         "for s in ('red', 'green', 'blue'): g.Items.Add(s)\n"
         "def checked(): return [g.Buttons(i).Checked for i in range(g.Items.Count)]\n");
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
    auto* group = static_cast<vcl::TRadioGroup*>(HostOf("g"));
    vcl::TGroupButton* second = group->Button(1);
    second->MouseDown(vcl::TMouseButton::mbLeft, {}, 2, 2);
    second->MouseUp(vcl::TMouseButton::mbLeft, {}, 2, 2);
    EXPECT_EQ(Eval("(g.ItemIndex, checked(), log.calls[-1] == (g,))"), "(1, [False, True], True)");
    Exec("g.Free()");
}

TEST_F(ExtCtrlsScriptTest, AFormRendersAPanelsCaptionInPlaceAndAPaintBoxsOnPaint) {
    Exec("f = F.TForm(None); place(f, 0, 0, 300, 200); f.Color = G.clWhite\n"
         "p = X.TPanel(f); p.Parent = f; place(p, 20, 30, 160, 40); p.Caption = 'Hello'\n"
         "pb = X.TPaintBox(f); pb.Parent = f; place(pb, 200, 100, 50, 50)\n"
         "class Painter:\n"
         "    def paint(self, sender):\n"
         "        c = sender.Canvas; c.Brush.Color = G.clRed; c.FillRect(G.Rect(10, 10, 30, 30))\n"
         "        log.calls.append(sender)\n"
         "painter = Painter(); pb.OnPaint = painter.paint\n");
    vcl::TBitmap picture;
    vcl::PaintTo(static_cast<vcl::TControl*>(HostOf("f")), &picture);
    vcl::TCanvas* c = picture.Canvas();
    EXPECT_EQ(Eval("log.calls == [pb]"), "True");
    // The paint box's drawing where the box is, the form's colour around it.
    EXPECT_EQ(c->Pixels(200 + 20, 100 + 20), vcl::ColorToRGB(vcl::clRed));
    EXPECT_EQ(c->Pixels(200 + 5, 100 + 5), vcl::ColorToRGB(vcl::clWhite));
    // The caption, centred in the panel: ink in the middle, face at the ends.
    auto inkIn = [&](int left, int right) {
        for (int y = 30 + 5; y < 30 + 35; ++y)
            for (int x = left; x < right; ++x)
                if (c->Pixels(x, y) != vcl::ColorToRGB(vcl::clBtnFace)) return true;
        return false;
    };
    EXPECT_TRUE(inkIn(20 + 50, 20 + 110));
    EXPECT_FALSE(inkIn(20 + 5, 20 + 30));
    EXPECT_FALSE(inkIn(20 + 130, 20 + 155));
    EXPECT_EQ(c->Pixels(10, 10), vcl::ColorToRGB(vcl::clWhite));
    Exec("f.Free()");
}

TEST_F(ExtCtrlsScriptTest, AnImagesOnProgressGetsTheFrameworksArguments) {
    const std::string png = (dir / "dot.png").string();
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

TEST_F(ExtCtrlsScriptTest, EveryNamedValueOfTheUnitsRowsIsAConstantOfItsScriptModule) {
    // Names of other units' types (alClient, bsSingle …) come from their modules.
    int checked = 0;
    for (const pyhost::TWrapClass* w : pyhost::Python_ExtCtrls::ClassRecords())
        for (vcl::TClass table : pyhost::OwnTables(*w))
            for (const vcl::TPropInfo& row : table->Props) {
                if (row.EnumNames.data() == vcl::BooleanNames) continue;
                for (std::size_t i = 0; i < row.EnumNames.size(); ++i, ++checked) {
                    const std::string name = row.EnumNames[i];
                    EXPECT_EQ(Eval("next(getattr(m, '" + name +
                                   "') for m in (X, S, F, C) if hasattr(m, '" + name + "'))"),
                              std::to_string(i))
                        << w->Name << "." << row.Name << " " << name;
                }
            }
    EXPECT_GT(checked, 40);
}

TEST_F(ExtCtrlsScriptTest, CreateAndFreeOfEveryClassLeavesNothingBehind) {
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
    const TLiveCounts start = TLiveCounts::Take(engine);
    Exec("cycle(300)");
    const TLiveCounts end = TLiveCounts::Take(engine);
    pyhost::testing::ExpectNoHostLeaks(start, end);
    pyhost::testing::ExpectNoPythonLeaks(start, end, 200, 2000);
}

} // namespace
} // namespace wrapperstest
