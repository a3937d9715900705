// Scripts driving the graphics and menu classes through "_Graphics",
// "_Menus", Graphics.py and Menus.py: properties and their conversions,
// drawing read back by pixels, sub-objects as links written by copy, events
// of script-made objects, menu trees, and create/free cycles.

#include "WrapperFixture.h"

#include "bridge/LiveObjects.h"
#include "vcl/GraphicsImages.h"
#include "vcl/Menus.h"
#include "wrappers/Python_Graphics.h"
#include "wrappers/Python_Menus.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace wrapperstest {
namespace {

using pyhost::TLiveObjects;

// Rows of one list run in the same interpreter, so a row may build on what earlier rows left
// behind. The expected text is a std::string because some rows join it from ReprOf at run time.
struct Case {
    const char* code;     // statements run first
    const char* expr;     // then evaluated
    std::string expected; // its str()
};

class GraphicsScriptTest : public WrapperTest {
protected:
    // The base SetUp has to come first, since Exec needs its interpreter. Log keeps type names and
    // stages instead of the senders, so a logged call holds no instance alive. Its handlers are
    // methods because an event refuses a plain function. red_square paints white over 40 by 30 and
    // then red from 5 up to but not including 15, so pixel (10, 10) is red while (4, 4) and (15,
    // 15) stay white.
    void SetUp() override {
        WrapperTest::SetUp();
        Exec("import gc, Graphics as G, Menus as M, Classes\n"
             "class Log:\n"
             "    def __init__(self): self.calls = []\n"
             "    def on(self, sender): self.calls.append(type(sender).__name__)\n"
             "    def progress(self, sender, stage, percent, redraw, r, msg): "
             "self.calls.append(stage)\n"
             "log = Log()\n"
             "def red_square():\n"
             "    b = G.TBitmap(); b.Width, b.Height = 40, 30\n"
             "    c = b.Canvas\n"
             "    c.Brush.Color = G.clWhite; c.FillRect(G.Rect(0, 0, 40, 30))\n"
             "    c.Brush.Color = G.clRed; c.FillRect(G.Rect(5, 5, 15, 15))\n"
             "    return b\n");
    }
    // Code runs before its expression, row after row, and an empty code string simply executes
    // nothing. A mismatch is recorded without stopping, so later rows still run, and the message
    // carries both strings to tell which row failed.
    void Cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Exec(c.code);
            EXPECT_EQ(Eval(c.expr), c.expected) << c.code << " / " << c.expr;
        }
    }
};

TEST_F(GraphicsScriptTest, FontPenAndBrushPropertiesConvertAsTheirRowsSay) {
    // The three objects must exist before the table below is built, because ReprOf looks at them
    // while the rows are being constructed, not when a row is run.
    Exec("f = G.TFont(); p = G.TPen(); br = G.TBrush()");
    // Height comes back as the negated Size scaled by PixelsPerInch over 72: at 72 per inch, size
    // 10 gives -10. Enumerations read as their ordinals, so psDash is 1 and pmXor is 14, and an
    // ordinal outside the enumeration, such as 99, is refused. A set takes a list only; even a
    // tuple of valid members raises the error.
    Cases({
        {"f.Name = 'DejaVu Sans'; f.Size = 12; f.Color = G.clBlue",
         "(f.Name, f.Size, f.Color == G.clBlue)", "('DejaVu Sans', 12, True)"},
        {"f.PixelsPerInch = 72; f.Size = 10", "(f.PixelsPerInch, f.Height)", "(72, -10)"},
        {"f.Style = [G.fsBold, G.fsItalic]", "f.Style", "[0, 1]"},
        {"f.Style = []", "f.Style", "[]"},
        {"f.Style = [3, 7]", "f.Style", "[3]"}, // only the set's own members
        {"", "error_of(setattr, f, 'Style', (0, 1))",
         "TypeError: in object " + ReprOf("f") +
             ", the property Style of type TFontStyles is a set and must receive a Python list"},
        {"", "error_of(getattr, f, 'Handle')",
         "TypeError: in object " + ReprOf("f") +
             ", type HFont of the property Handle is not yet handled"},
        {"p.Width = 3; p.Style = G.psDash; p.Mode = G.pmXor", "(p.Width, p.Style, p.Mode)",
         "(3, 1, 14)"},
        {"", "fails(setattr, p, 'Style', 99)", "True"},
        {"br.Color = G.clLime; br.Style = G.bsCross", "(br.Color == G.clLime, br.Style, br.Bitmap)",
         "(True, 6, None)"},
        {"", "error_of(getattr, br, 'Handle')",
         "TypeError: in object " + ReprOf("br") +
             ", type HBrush of the property Handle is not yet handled"},
    });
}

TEST_F(GraphicsScriptTest, OnChangeOfAScriptMadeFontIsStoredAndCallsNothing) {
    // A script-made font descends from the framework's font, not from the
    // wrapped graphics object: the handler is kept as a member only.
    Exec("f = G.TFont(); f.OnChange = log.on; f.Size = 20; f.Style = [0]");
    // The handlers are compared with == because Python makes a new bound method object at each
    // read of log.on, so an identity test would fail even for the right handler.
    EXPECT_EQ(Eval("(f.OnChange == log.on, log.calls)"), "(True, [])");
    // This looks at the host's own event slot. The script-side member alone cannot show whether
    // the handler was also installed there.
    EXPECT_FALSE(static_cast<vcl::TFont*>(HostOf("f"))->OnChange.Assigned());
    // A wrapped graphics object, canvas or picture installs it.
    Exec("g = G.TGraphicsObject(); g.OnChange = log.on; cv = G.TCanvas(); cv.OnChanging = log.on");
    EXPECT_TRUE(static_cast<vcl::TGraphicsObject*>(HostOf("g"))->OnChange.Assigned());
    EXPECT_TRUE(static_cast<vcl::TCanvas*>(HostOf("cv"))->OnChanging.Assigned());
    // The two classes differ here: TGraphic installs the handler, while TBitmap only stores it.
    // The width change afterwards would put an entry in the log if the bitmap had installed it.
    Exec("gr = G.TGraphic(); gr.OnChange = log.on; bm = G.TBitmap(); bm.OnChange = log.on; "
         "bm.Width = 5");
    EXPECT_TRUE(static_cast<vcl::TGraphic*>(HostOf("gr"))->OnChange.Assigned());
    EXPECT_FALSE(static_cast<vcl::TGraphic*>(HostOf("bm"))->OnChange.Assigned());
    EXPECT_EQ(Eval("(bm.OnChange == log.on, log.calls)"), "(True, [])");
    // None clears what the host installed.
    auto* font = static_cast<vcl::TFont*>(HostOf("f"));
    // The count lives on the stack and the handler below points at it through the counter, so the
    // binding may not fire after this test's scope ends. The None written at the end removes it.
    int hostCalls = 0;
    struct Counter {
        int* n;
        void On(vcl::TObject*) { ++*n; }
    } counter{&hostCalls};
    font->OnChange.Bind(&counter, &Counter::On);
    // One property change gives exactly one host call. The log.on still stored on the script side
    // does not replace the handler bound here.
    Exec("f.Color = G.clRed");
    EXPECT_EQ(hostCalls, 1);
    // Writing None goes through to the host's slot even for this font, whose handlers are
    // otherwise only stored. The second colour change therefore leaves the count at 1.
    Exec("f.OnChange = None; f.Color = G.clBlue");
    EXPECT_EQ(hostCalls, 1);
}

TEST_F(GraphicsScriptTest, DrawingOnABitmapIsReadBackByPixels) {
    Exec("b = red_square(); c = b.Canvas");
    // LineTo leaves out its end point: the line from 20 to 35 is checked at x 34, while PenPos has
    // moved on to 35. The pen is cleared before the polygon so that no outline is drawn. The
    // triangle's slanted side follows y = x - 10, so (36, 12) lies inside it and (21, 26) lies
    // below it and stays white.
    Cases({
        {"",
         "(c.Pixels(10, 10) == G.clRed, c.Pixels(4, 4) == G.clWhite, c.Pixels(15, 15) == "
         "G.clWhite)",
         "(True, True, True)"},
        {"c.Pen.Color = G.clBlue; c.MoveTo(20, 2); c.LineTo(35, 2)",
         "(c.Pixels(20, 2) == G.clBlue, c.Pixels(34, 2) == G.clBlue, c.PenPos)",
         "(True, True, (35, 2))"},
        {"c.PenPos = G.Point(1, 25)", "c.PenPos", "(1, 25)"},
        {"c.Brush.Color = G.clLime; c.Pen.Style = G.psClear; c.Polygon([(20, 10), (38, 10), (38, "
         "28)])",
         "(c.Pixels(36, 12) == G.clLime, c.Pixels(21, 26) == G.clWhite)", "(True, True)"},
        {"c.SetPixels(0, 29, G.clYellow)", "c.Pixels(0, 29) == G.clYellow", "True"},
        {"",
         "(c.TextWidth('ab') < c.TextWidth('abcd'), c.TextWidth('abcd') == c.TextWidth('abcd'))",
         "(True, True)"},
        {"", "type(c.Handle).__name__", "int"},
    });
}

TEST_F(GraphicsScriptTest, ClipRectIsANewRectangleEachReadAndReadOnly) {
    // The rectangle is changed after the read. If it were tied to the canvas, the next read of
    // ClipRect would show a right edge of 1 instead of 40.
    Exec("b = red_square(); c = b.Canvas; r = c.ClipRect; r.Right = 1");
    EXPECT_EQ(Eval("(c.ClipRect, c.ClipRect is c.ClipRect, r)"),
              "((0, 0, 40, 30), False, (0, 0, 1, 30))");
    // The value offered is a valid rectangle, so it is the read-only rule that refuses the write
    // and not a failed conversion.
    EXPECT_EQ(Eval("error_of(setattr, c, 'ClipRect', r)"),
              "TypeError: the property ClipRect of the object " + ReprOf("c") + " is ReadOnly");
    EXPECT_EQ(Eval("error_of(setattr, c, 'LockCount', 1)"),
              "TypeError: the property LockCount of the object " + ReprOf("c") + " is ReadOnly");
}

TEST_F(GraphicsScriptTest, SubObjectsAreLinksWrittenByCopy) {
    // The sources are changed after they are assigned: the font goes to size 8 and the bitmap to
    // width 3. If the holder shared the object instead of copying it, the checks below would see
    // those late values rather than 31 and 40.
    Exec("b = red_square(); c = b.Canvas\n"
         "f = G.TFont(); f.Size = 31; f.Style = [G.fsUnderline]\n"
         "c.Font = f; f.Size = 8\n"
         "p = G.TPicture(); p.Bitmap = b; b.Width = 3\n"
         "brush = G.TBrush(); tile = G.TBitmap(); brush.Bitmap = tile\n");
    // The canvas kept its own font and took the values; the picture its own bitmap.
    EXPECT_EQ(Eval("(c.Font.Size, c.Font.Style, p.Width, p.Height)"), "(31, [2], 40, 30)");
    EXPECT_NE(HostOf("c.Font"), HostOf("f"));
    EXPECT_NE(HostOf("p.Bitmap"), HostOf("b"));
    // A brush's bitmap is the exception to copying: the brush refers to the very object it was
    // given. That is why freeing the tile later has to turn this property into None.
    EXPECT_EQ(HostOf("brush.Bitmap"), HostOf("tile"));
    // Nothing the holder owns can be freed by a script; freeing the copied
    // source leaves the holder intact; a freed brush bitmap reads None.
    EXPECT_EQ(Eval("fails(c.Font.Free)"), "True");
    Exec("f.Free(); tile.Free()");
    EXPECT_EQ(Eval("(c.Font.Size, brush.Bitmap)"), "(31, None)");
    // Both are wrapped graphics objects, but a font is no pen, so the write is refused by class.
    EXPECT_EQ(Eval("fails(setattr, c, 'Pen', f)"), "True");
}

TEST_F(GraphicsScriptTest, PictureMakesItsBitmapOnFirstReadAndReportsChanges) {
    // The path is pasted into the script as a raw string, which keeps any backslashes in it from
    // being read as escapes.
    const std::string png = (dir / "square.png").string();
    // The tuple is taken before Bitmap is touched, which shows that reading Graphic or Width does
    // not create anything. The first read of p.Bitmap makes the bitmap, and setting its size then
    // reports through the picture.
    Exec("png = r'" + png +
         "'\n"
         "p = G.TPicture(); p.OnChange = log.on\n"
         "first = (p.Graphic, p.Width)\n"
         "p.Bitmap.Width = 12; p.Bitmap.Height = 5\n");
    EXPECT_EQ(Eval("(first, p.Width, p.Height, type(p.Graphic).__name__)"),
              "((None, 0), 12, 5, 'TBitmap')");
    // How many notifications two size changes cause is left open; there has to be at least one.
    // The next check pins the sender, which must be the picture and not the bitmap inside it.
    EXPECT_NE(Eval("len(log.calls)"), "0");
    EXPECT_EQ(Eval("set(log.calls)"), "{'TPicture'}");
    EXPECT_EQ(Eval("error_of(setattr, p, 'Width', 3)"),
              "TypeError: the property Width of the object " + ReprOf("p") + " is ReadOnly");
    // Saved as PNG and loaded back pixel for pixel, with the progress stages.
    Exec("red_square().SaveToFile(png)\n"
         "log.calls = []; p.OnProgress = log.progress; p.LoadFromFile(png)\n"
         "q = G.TBitmap(); q.LoadFromFile(png); s = red_square()\n"
         "same = all(q.Canvas.Pixels(x, y) == s.Canvas.Pixels(x, y) for x in range(40) for y in "
         "range(30))\n");
    // OnChange is still installed during the load and may add type names to the same log, so only
    // the integers are kept. They must be the stages 0, 1 and 2 in that order. The comparison
    // covers all 1200 pixels.
    EXPECT_EQ(Eval("(same, p.Width, [s for s in log.calls if isinstance(s, int)])"),
              "(True, 40, [0, 1, 2])");
}

TEST_F(GraphicsScriptTest, MetafileCanvasNeedsAMetafileAndReplaysItsDrawing) {
    // The count is taken before the refused creation and compared after it, so a host object left
    // over from a half-finished constructor would show.
    const std::size_t hosts = TLiveObjects::HostCount();
    EXPECT_EQ(Eval("error_of(G.TMetafileCanvas, None, 0)"),
              "TypeError: argument 2 must be an object of class TMetafile, not None");
    EXPECT_EQ(TLiveObjects::HostCount(), hosts);
    // The recording canvas is freed before the metafile is drawn, because closing it is what
    // stores the recording in the metafile. Drawing earlier would replay an empty picture. The
    // shapes repeat red_square, so the replay can be compared with it pixel by pixel.
    Exec("m = G.TMetafile(); m.Width, m.Height = 40, 30\n"
         "mc = G.TMetafileCanvas.CreateWithComment(m, 0, 'pyhost', 'a square')\n"
         "mc.Brush.Color = G.clWhite; mc.FillRect(G.Rect(0, 0, 40, 30))\n"
         "mc.Brush.Color = G.clRed; mc.FillRect(G.Rect(5, 5, 15, 15)); mc.Free()\n"
         "b = G.TBitmap(); b.Width, b.Height = 40, 30; b.Canvas.Draw(0, 0, m); s = red_square()\n"
         "same = all(b.Canvas.Pixels(x, y) == s.Canvas.Pixels(x, y) for x in range(40) for y in "
         "range(30))\n");
    // The first two values are the two strings given to CreateWithComment. Nothing else in the
    // script sets them, and CreatedBy cannot be written afterwards.
    EXPECT_EQ(Eval("(m.CreatedBy, m.Description, same, m.Empty)"),
              "('pyhost', 'a square', True, False)");
    EXPECT_EQ(Eval("error_of(setattr, m, 'CreatedBy', 'x')"),
              "TypeError: the property CreatedBy of the object " + ReprOf("m") + " is ReadOnly");
}

TEST_F(GraphicsScriptTest, MenuTreesClicksRadioGroupsAndPopups) {
    // OnClick goes to the Open item while it is still at index 0. Each radio item is then inserted
    // at index 1, so the second pushes the first down: the order ends as Open, r2, r1, separator,
    // Exit.
    Exec("form = Classes.TComponent()\n"
         "menu = M.TMainMenu(form)\n"
         "file = M.TMenuItem(form); file.Caption = '&File'; menu.Items.Add(file)\n"
         "names = ['&Open', '-', 'E&xit']\n"
         "for n in names:\n"
         "    i = M.TMenuItem(form); i.Caption = n; file.Add(i)\n"
         "file[0].OnClick = log.on\n"
         "r1, r2 = M.TMenuItem(form), M.TMenuItem(form)\n"
         "for r in (r1, r2):\n"
         "    r.RadioItem = True; r.GroupIndex = 3; file.Insert(1, r)\n");
    // The rows depend on their order. r1 starts at index 2 and r2 at 1. Checking r2 unchecks r1
    // because both are radio items of group 3. Moving r1 to index 0 gives r1, Open, r2, separator,
    // Exit, so Delete(4) removes Exit and leaves the separator last. Clear empties the submenu but
    // keeps the File item in the main menu.
    Cases({
        {"",
         "(menu.Items.Count, file.Count, [i.Caption for i in file][-1], file[-1].Parent.Caption)",
         "(1, 5, 'E&xit', '&File')"},
        {"", "(file.IndexOf(r1), r2.MenuIndex, file[2].Parent is None)", "(2, 1, False)"},
        {"file[0].Click()", "log.calls", "['TMenuItem']"},
        {"r1.Checked = True; r2.Checked = True", "(r1.Checked, r2.Checked)", "(False, True)"},
        {"r1.MenuIndex = 0", "file.IndexOf(r1)", "0"},
        {"file.Delete(4)", "(file.Count, file[-1].Caption)", "(4, '-')"},
        {"r1.ShortCut = M.ShortCut(ord('S'), [M.ssCtrl])", "M.ShortCutToText(r1.ShortCut)",
         "Ctrl+S"},
        {"r1.HelpContext = 7; r1.Hint = 'save it'", "(r1.HelpContext, r1.Hint)", "(7, 'save it')"},
        {"", "fails(setattr, menu, 'Items', file)", "True"},
        {"", "error_of(setattr, menu, 'Items', file)",
         "TypeError: the property Items of the object " + ReprOf("menu") + " is ReadOnly"},
        {"", "error_of(getattr, file, 'Handle')",
         "TypeError: in object " + ReprOf("file") +
             ", type HMENU of the property Handle is not yet handled"},
        {"", "fails(setattr, file, 'Count', 2)", "True"},
        {"file.Clear()", "(file.Count, menu.Items.Count)", "(0, 1)"},
    });
}

TEST_F(GraphicsScriptTest, PopupFiresOnPopupAndForgetsAFreedComponent) {
    // AutoPopup is switched off before Popup is called, and the event still fires, so the flag has
    // no say over an explicit call.
    Exec("pm = M.TPopupMenu(None); pm.OnPopup = log.on; target = Classes.TComponent()\n"
         "pm.PopupComponent = target; pm.Alignment = M.paCenter; pm.AutoPopup = False\n"
         "pm.Popup(10, 20)\n");
    EXPECT_EQ(Eval("(log.calls, pm.PopupComponent is target, pm.Alignment, pm.AutoPopup)"),
              "(['TPopupMenu'], True, 2, False)");
    // The menu does not own its target. It has to drop the reference when the target goes, or the
    // next read would follow a pointer to a freed object.
    Exec("target.Free()");
    EXPECT_EQ(Eval("pm.PopupComponent"), "None");
    Exec("pm.Free()");
}

TEST_F(GraphicsScriptTest, ShortcutHelpersAgreeWithTheHost) {
    Exec("texts = ['Ctrl+S', 'shift+ctrl+F10', 'Alt+Del', 'Num 5', 'Space', 'Ctrl+', 'Hyper+X', "
         "'A']");
    // The host functions supply the expected values, so the list can hold incomplete and unknown
    // texts such as 'Ctrl+' and 'Hyper+X'. The script only has to give the same answer as the
    // host, in both directions.
    for (const char* text :
         {"Ctrl+S", "shift+ctrl+F10", "Alt+Del", "Num 5", "Space", "Ctrl+", "Hyper+X", "A"}) {
        const vcl::TShortCut sc = vcl::TextToShortCut(text);
        EXPECT_EQ(Eval(std::string("M.TextToShortCut('") + text + "')"), std::to_string(sc))
            << text;
        EXPECT_EQ(Eval("M.ShortCutToText(" + std::to_string(sc) + ")"), vcl::ShortCutToText(sc))
            << text;
    }
    // The captions cover single, doubled and trailing ampersands and a caption without any, where
    // telling a hotkey mark from an escaped ampersand matters.
    for (const char* caption : {"&File", "Save &As", "a&&b", "a&&&b", "&", "x&", "none", "&&&&"}) {
        EXPECT_EQ(Eval(std::string("M.StripHotkey(r'") + caption + "')"), vcl::StripHotkey(caption))
            << caption;
        // The host reports a missing hotkey as the zero character. The script must see an empty
        // string for it, not a string holding one zero.
        const char hot = vcl::GetHotkey(caption);
        EXPECT_EQ(Eval(std::string("M.GetHotkey(r'") + caption + "')"),
                  hot ? std::string(1, hot) : "")
            << caption;
    }
    // A key code above 0xFF gives shortcut 0. Cutting 0x141 to its low byte would wrongly give
    // Ctrl with 0x41. In the other direction 0x41 comes back as 65, with Shift and Alt as the set
    // ordinals 0 and 1.
    EXPECT_EQ(Eval("(M.ShortCut(0x141, [M.ssCtrl]), M.ShortCutToKey(M.scShift | M.scAlt | 0x41))"),
              "(0, (65, [0, 1]))");
}

TEST_F(GraphicsScriptTest, ScriptConstantsAreTheHostsValues) {
    // Every named value of an enumeration or set row of the two modules has
    // a constant of that name in the unit's script module.
    int checked = 0;
    for (auto records :
         {pyhost::Python_Graphics::ClassRecords(), pyhost::Python_Menus::ClassRecords()})
        for (const pyhost::TWrapClass* w : records)
            for (const vcl::TPropInfo& row : w->Class()->Props) {
                // Boolean rows carry a name table too, but their names have no constants in the
                // script modules. They are recognised by the address of the shared table.
                if (row.EnumNames.data() == vcl::BooleanNames) continue;
                const std::string module =
                    std::string(w->Class()->UnitName) == "Menus" ? "M." : "G.";
                // The expected value is the position in the name table, because the ordinals start
                // at 0 without gaps. An enumeration used by several rows is checked again for each
                // of them.
                for (std::size_t i = 0; i < row.EnumNames.size(); ++i, ++checked)
                    EXPECT_EQ(Eval(module + row.EnumNames[i]), std::to_string(i)) << row.Name;
            }
    // Without this lower bound the test would pass if the loops found no rows at all.
    EXPECT_GT(checked, 50);
    // Every colour constant is the host's colour of that name.
    std::istringstream colours(Eval("' '.join('%s=%d' % (n, getattr(G, n)) for n in dir(G) if "
                                    "n.startswith('cl') and n != 'clSystemColor')"));
    int named = 0;
    // Items arrive separated by blanks in the form name=number, clRed=255 for instance, and are
    // split at the equals sign.
    for (std::string item; colours >> item; ++named) {
        const std::string name = item.substr(0, item.find('='));
        vcl::TColor colour = 0;
        if (name == "clLtGray" || name == "clDkGray") // aliases the colour table does not name
            colour = name == "clLtGray" ? vcl::clLtGray : vcl::clDkGray;
        else
            ASSERT_TRUE(vcl::IdentToColor(name, colour)) << name;
        EXPECT_EQ(std::to_string(colour), item.substr(item.find('=') + 1)) << name;
    }
    EXPECT_GT(named, 50);
    // clBtnFace stands for a system colour instead of a red, green and blue value. It must come
    // back as it was written, not resolved to the colour it currently shows as.
    Exec("f = G.TFont(); f.Color = G.clBtnFace");
    EXPECT_EQ(Eval("f.Color == G.clBtnFace"), "True");
}

TEST_F(GraphicsScriptTest, CreateAndFreeOfEveryClassLeavesNothingBehind) {
    // Objects are freed in list order, which puts the metafile canvas before its metafile, the
    // brush before its bitmap, and the main menu before the popup menu that refers to it. The
    // added menu item is not freed by the script; it has to go with its parent. The 20 warm-up
    // cycles fill caches before the baseline count is taken.
    Exec(R"(
def cycle(n):
    for i in range(n):
        m = G.TMetafile(); m.Width = 4; m.Height = 4
        objs = [G.TGraphicsObject(), G.TFont(), G.TPen(), G.TBrush(), G.TCanvas(), G.TGraphic(),
                G.TPicture(), G.TMetafileCanvas(m, 0), G.TSharedImage(), G.TMetafileImage(), m,
                G.TBitmapImage(), G.TBitmap(), G.TIconImage(), G.TIcon(),
                M.TMenuItem(), M.TMenu(), M.TMainMenu(), M.TPopupMenu()]
        objs[0].OnChange = log.on
        objs[6].OnChange = log.on
        objs[6].Bitmap.Width = 2
        objs[3].Bitmap = objs[12]
        objs[-4].Add(M.TMenuItem())
        objs[-1].PopupComponent = objs[-2]
        for o in objs:
            o.Free()
cycle(20)
log.calls = []
gc.collect()
before = len(gc.get_objects())
)");
    const std::size_t hosts = TLiveObjects::HostCount();
    // The log is emptied and the collector run before counting, as at the baseline, so logged
    // entries and waiting cycles do not distort the difference.
    Exec("cycle(2000)\nlog.calls = []\ngc.collect()\nafter = len(gc.get_objects())\n");
    EXPECT_EQ(TLiveObjects::HostCount(), hosts);
    // One container object lost per cycle would add 2000, so a tolerance of 10 absorbs interpreter
    // noise without hiding a leak.
    EXPECT_LE(std::stoi(Eval("after - before")), 10);
}

} // namespace
} // namespace wrapperstest
