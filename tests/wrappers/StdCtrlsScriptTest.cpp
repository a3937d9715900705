// Scripts driving the standard controls through "_StdCtrls" and
// StdCtrls.py: a form with a button a script handles, typing, selection,
// owner drawing, scrolling, check and radio states as the user's input
// leaves them, the strings properties written by copy, the attributes that
// have no conversion, controls without owner or parent, handlers freeing
// their own control, and create/free cycles.

#include "WrapperFixture.h"

#include "../support/LiveCounts.h"
#include "engine/PythonInputOutput.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"
#include "wrappers/Python_StdCtrls.h"
#include "wrappers/internal/WrapIndex.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace wrapperstest {
namespace {

// A row of a scripted sequence, used by Cases(). Rows run in the same interpreter, so a row's code
// sees the variables and property values that earlier rows left behind; an empty code string just
// evaluates the expression against that state.
struct Case {
    const char* code;     // statements run first
    const char* expr;     // then evaluated
    std::string expected; // its str()
};

// Adds three things to the base fixture: the Python names the scripts rely on, capture of printed
// lines, and table-driven checks. Log.on is a ready-made handler that records its sender, so a
// test can compare both the number and the identity of the controls that fired.
class StdCtrlsScriptTest : public WrapperTest {
protected:
    // The base SetUp has to run first, because Exec needs a running interpreter. The script then
    // makes a new Log, so a test starts with empty log.calls.
    void SetUp() override {
        WrapperTest::SetUp();
        Exec("import gc, Classes, Controls as C, Forms as F, Graphics as G, StdCtrls as S\n"
             "class Log:\n"
             "    def __init__(self): self.calls = []\n"
             "    def on(self, sender): self.calls.append(sender)\n"
             "log = Log()\n");
    }
    // Python's output reaches the host line by line (and the test's log).
    void BeforeLoad() override {
        // The component is handed to `owner`, which frees it, so nothing here deletes it. The
        // callback captures this fixture and writes to `output`, so it must not be called once the
        // fixture is gone.
        auto* io = new pyhost::TPythonInputOutput(owner);
        io->SetOnSendData([this](vcl::TObject*, const std::string& line) {
            output.push_back(line);
            std::printf("%s\n", line.c_str());
        });
        E().SetIO(io);
    }
    // Gives nullptr when the host object behind the expression is not a T, so a null check on the
    // result also verifies the class.
    template <class T> T* Host(const std::string& expr) { return dynamic_cast<T*>(HostOf(expr)); }
    // Runs the rows in order and uses EXPECT, so a failing row is reported and the later ones
    // still run. Because state carries over, one failure can cause others further down; read the
    // first one first.
    void Cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            Exec(c.code);
            EXPECT_EQ(Eval(c.expr), c.expected) << c.code << " / " << c.expr;
        }
    }
    // Lines printed by the scripts, in order and without the line end.
    std::vector<std::string> output;
};

// Follows one button through three kinds of click: mouse events, a message posted before a modal
// loop, and a message posted while the button is disabled. The senders list grows from 1 to 2 and
// then stays at 2.
TEST_F(StdCtrlsScriptTest, AButtonOnAScriptsFormRunsItsBoundMethodAndEndsAModalLoop) {
    Exec(R"(
class App:
    def __init__(self):
        self.senders = []
        self.form = F.TForm(None)
        self.form.Caption = 'Demo'
        self.button = S.TButton(self.form)
        self.button.Parent = self.form
        self.button.Caption = 'Press'
        self.button.OnClick = self.clicked
    def clicked(self, sender):
        self.senders.append(sender)
        print('clicked', sender.Caption)
app = App()
)");
    // The host objects are fetched once and used until app.form.Free(), which also frees the
    // button that the form owns. Neither pointer may be used after that call.
    auto* form = Host<vcl::TForm>("app.form");
    auto* button = Host<vcl::TButton>("app.button");
    ASSERT_NE(form, nullptr);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Parent(), form);
    EXPECT_EQ(button->Caption(), "Press");
    // The user's click: through the input path, as a real window feeds it.
    Exec("app.form.Show()\n"
         "app.button.MouseDown(C.mbLeft, [], 5, 5); app.button.MouseUp(C.mbLeft, [], 5, 5)\n"
         "import sys; sys.stdout.flush()");
    // The `is` test demands the very Python object the script created; a second wrapper around the
    // same button would fail it.
    EXPECT_EQ(Eval("(len(app.senders), app.senders[0] is app.button)"), "(1, True)");
    // Comparing the whole vector also proves that the handler printed once. print joins its two
    // arguments with a space, hence "clicked Press".
    EXPECT_EQ(output, std::vector<std::string>{"clicked Press"});

    // A click posted before the modal loop runs in it; the button's result
    // ends the loop.
    Exec("app.form.Hide(); app.button.ModalResult = C.mrOk; app.button.PostMessage(S.BM_CLICK)\n"
         "result = app.form.ShowModal()");
    EXPECT_EQ(button->ModalResult(), vcl::mrOk);
    // The modal result is 1, the value of mrOk. The second sender comes from the posted click, and
    // the form is hidden again once ShowModal returns.
    EXPECT_EQ(Eval("(result, len(app.senders), app.senders[1] is app.button, app.form.Visible)"),
              "(1, 2, True, False)");
    // A posted click reaches no button that takes no input.
    Exec("app.form.Show(); app.button.Enabled = False; app.button.PostMessage(S.BM_CLICK)\n"
         "F.Application.ProcessMessages()");
    EXPECT_EQ(Eval("len(app.senders)"), "2");
    Exec("app.form.Free()");
}

// The edit holds the focus while the key goes to the form, so the click must come from the form's
// search for a Default or Cancel button and not from a focused button.
TEST_F(StdCtrlsScriptTest, EnterAndEscapeClickTheDefaultAndCancelButtonsOfTheirForm) {
    Exec(R"(
f = F.TForm(None)
ok, cancel, edit = S.TButton(f), S.TButton(f), S.TEdit(f)
for c in (ok, cancel, edit): c.Parent = f
ok.Default = True; ok.ModalResult = C.mrOk
cancel.Cancel = True; cancel.ModalResult = C.mrCancel
ok.OnClick = log.on; cancel.OnClick = log.on
)");
    struct KeyCase {
        const char* key;
        const char* clicked;
        int result;
    };
    // log.calls is emptied at the start of each pass, so the comparison with a one-element list
    // shows that this key clicked one button and left the other alone.
    for (const KeyCase& c : {KeyCase{"C.VK_RETURN", "ok", vcl::mrOk},
                             KeyCase{"C.VK_ESCAPE", "cancel", vcl::mrCancel}}) {
        SCOPED_TRACE(c.key);
        // The key reaches the focused edit, which leaves it to the form.
        Exec(std::string("log.calls = []; f.Show(); edit.SetFocus(); f.KeyDown(") + c.key +
             ", [])");
        EXPECT_EQ(Eval(std::string("(log.calls == [") + c.clicked + "], f.ModalResult)"),
                  "(True, " + std::to_string(c.result) + ")");
        // The form is shown without a modal loop, so its ModalResult stays set. Without this
        // reset, the Escape pass would start with the Return pass's value.
        Exec("f.ModalResult = 0");
    }
    Exec("f.Free()");
}

// Types on the form and checks what the focused edit makes of it: the text, the number of OnChange
// calls, and the number of OnKeyPress calls, which also counts characters the edit then refuses.
TEST_F(StdCtrlsScriptTest, TypingEditsTheTextFiresOnChangeAndOnKeyPressGetsABoxHoldingNone) {
    struct TypingCase {
        const char* setup;
        const char* keys;
        const char* text;
        int changes;
    };
    // The changes column counts edits that took effect. "abc\bd" is four characters and one
    // backspace, so 5 changes leave "abd"; with MaxLength 2 the third key changes nothing, so 2.
    // In the last row the selection is "ell" (start 1, length 3), and typing E replaces it in one
    // change: "h" + "E" + "o".
    const TypingCase cases[] = {
        {"", "abc", "abc", 3},
        {"", "abc\bd", "abd", 5},
        {"e.MaxLength = 2", "abc", "ab", 2},
        {"e.ReadOnly = True", "ab\b", "", 0},
        {"e.CharCase = S.ecUpperCase", "aB", "AB", 2},
        {"e.Text = 'hello'; e.SelStart = 1; e.SelLength = 3", "E", "hEo", 1},
    };
    Exec(R"(
class Watch:
    def __init__(self, edit):
        self.edit, self.changes, self.boxes = edit, 0, []
        edit.OnChange = self.changed
        edit.OnKeyPress = self.key
    def changed(self, sender):
        assert sender is self.edit
        self.changes += 1
    def key(self, sender, box):
        assert sender is self.edit
        self.boxes.append(box.Value)
        box.Value = 'x'  # never written back: the character stays
)");
    for (const TypingCase& c : cases) {
        SCOPED_TRACE(c.setup);
        // AutoSelect is switched off because taking the focus would otherwise select the whole
        // text and spoil the selection the last row sets up. Watch is attached after the setup
        // code, so assignments such as e.Text = 'hello' are not counted as changes.
        Exec(
            std::string("f = F.TForm(None); e = S.TEdit(f); e.Parent = f; e.AutoSelect = False\n") +
            c.setup + "\nw = Watch(e)");
        Exec("f.Show()");
        // Keys sent to the form go to its focused control, so the rest of the pass means nothing
        // unless the edit has the focus.
        ASSERT_TRUE(Host<vcl::TEdit>("e")->Focused());
        // Character codes keep the backspace out of the Python source text. The trailing comma
        // matters: a single key gives "(69,)", a tuple that can be iterated, where "(69)" would be
        // a plain integer.
        std::string codes; // the keys as character codes, typed on the form
        for (char k : std::string(c.keys))
            codes += std::to_string(static_cast<int>(k)) + ",";
        Exec("for code in (" + codes + "): f.KeyPress(chr(code))");
        EXPECT_EQ(Eval("e.Text"), c.text);
        EXPECT_EQ(Eval("(w.changes, e.Modified)"),
                  "(" + std::to_string(c.changes) + ", " + (c.changes ? "True" : "False") + ")");
        // The `and` folds two checks into one: it yields the number of boxes if they all held
        // None, and False otherwise. The read-only row expects 3 boxes although it expects 0
        // changes.
        EXPECT_EQ(Eval("w.boxes == [None] * len(w.boxes) and len(w.boxes)"),
                  std::to_string(std::string(c.keys).size()));
        Exec("f.Free()");
    }
    // The script's own edits: SelectAll, SelText, Clear.
    Exec("e = S.TEdit(None); w = Watch(e); e.Text = 'one two'; e.SelectAll()");
    // 'one two' has 7 characters. From position 4 a length of 99 is cut to the 3 that remain, so
    // '2' replaces 'two' and the caret lands at 5. The 3 changes are the Text, SelText and Clear
    // edits; moving the selection adds none.
    Cases({
        {"", "(e.SelStart, e.SelLength, e.SelText)", "(0, 7, 'one two')"},
        {"e.SelStart = 4; e.SelLength = 99; e.SelText = '2'", "(e.Text, e.SelStart)",
         "('one 2', 5)"},
        {"e.Clear()", "(e.Text, w.changes)", "('', 3)"},
    });
    Exec("e.Free()");
}

// Covers selection set by script first and by keys second. An index outside the items means no
// selection, and a combo box keeps its Text and ItemIndex consistent according to its style.
TEST_F(StdCtrlsScriptTest, ListAndComboSelectionFollowsScriptsAndInput) {
    Exec("f = F.TForm(None)\n"
         "lb = S.TListBox(f); lb.Parent = f; cb = S.TComboBox(f); cb.Parent = f\n"
         "for s in 'abc': lb.Items.Add(s); cb.Items.Add(s)\n");
    // The order of rows matters. SelCount is -1 while the list box is single-select and counts
    // items once MultiSelect is on. The combo box accepts the free text 'free' with index -1, but
    // after the switch to csDropDownList a text must match an item: 'b' selects index 1, while
    // 'zz' clears the selection and the text.
    Cases({
        {"lb.ItemIndex = 1", "(lb.ItemIndex, lb.Items[lb.ItemIndex], lb.SelCount)", "(1, 'b', -1)"},
        {"lb.ItemIndex = 3", "lb.ItemIndex", "-1"}, // outside the items: none selected
        {"lb.ItemIndex = -7", "lb.ItemIndex", "-1"},
        {"lb.MultiSelect = True; lb.SetSelected(0, True); lb.SetSelected(2, True)",
         "(lb.SelCount, lb.Selected(0), lb.Selected(1), lb.Selected(2))", "(2, True, False, True)"},
        {"", "error_of(lb.Selected, 3)", "RuntimeError: List index out of bounds (3)"},
        {"lb.MultiSelect = False; lb.Items.Clear()", "(lb.ItemIndex, lb.Items.Count)", "(-1, 0)"},
        {"cb.ItemIndex = 2", "(cb.ItemIndex, cb.Text)", "(2, 'c')"},
        {"cb.ItemIndex = 3", "(cb.ItemIndex, cb.Text)", "(-1, '')"},
        {"cb.Text = 'free'", "(cb.ItemIndex, cb.Text)", "(-1, 'free')"},
        {"cb.Style = S.csDropDownList; cb.Text = 'b'", "(cb.ItemIndex, cb.Text)", "(1, 'b')"},
        {"cb.Text = 'zz'", "(cb.ItemIndex, cb.Text)", "(-1, '')"},
        {"cb.OnDropDown = log.on; cb.DroppedDown = True", "(cb.DroppedDown, log.calls == [cb])",
         "(True, True)"},
    });
    // The user's selection fires the scripts' handlers with the very controls.
    Exec("log.calls = []; cb.DroppedDown = False; cb.ItemIndex = 0\n"
         "for s in 'abc': lb.Items.Add(s)\n"
         "lb.ItemIndex = 0; lb.OnClick = log.on; cb.OnChange = log.on; cb.OnClick = log.on");
    Exec("f.Show()\n" // a hidden control takes no input
         "for c in (lb, cb): c.KeyDown(C.VK_DOWN, []); c.KeyUp(C.VK_DOWN, [])");
    // Down moves both controls from item 0 to item 1. The combo box appears twice because OnChange
    // and OnClick are both logged, the list box once. The controls were given no Name, so the
    // expression falls back to the type name.
    EXPECT_EQ(Eval("(lb.ItemIndex, cb.ItemIndex, cb.Text, [c.Name or type(c).__name__ for c in "
                   "log.calls])"),
              "(1, 1, 'b', ['TListBox', 'TComboBox', 'TComboBox'])");
    Exec("f.Free()");
}

// Assignment to a strings property copies the lines into the control's own object. The line
// 'later', added to sl after the three assignments, must therefore show up in none of them.
TEST_F(StdCtrlsScriptTest, StringsPropertiesCopyTheLinesOfAStringsObjectAndRefuseAnythingElse) {
    Exec("sl = Classes.TStringList(); sl.Add('x'); sl.Add('y')\n"
         "lb = S.TListBox(None); cb = S.TComboBox(None); m = S.TMemo(None); font = G.TFont()\n"
         "lb.Items = sl; cb.Items = sl; m.Lines = sl; sl.Add('later')");
    EXPECT_EQ(Eval("(list(lb.Items), list(cb.Items), m.Text)"),
              "(['x', 'y'], ['x', 'y'], 'x\\r\\ny')");
    // Reading the property gives the control's own strings, not the object that was assigned, so
    // freeing or editing sl cannot affect the list box.
    EXPECT_NE(HostOf("lb.Items"), HostOf("sl"));
    // The 'z' is added after the copy, so the memo keeps 2 lines while the list box has 3. These
    // counts are checked again after the refused writes.
    Exec("m.Lines = lb.Items; lb.Items.Add('z')"); // another control's strings
    EXPECT_EQ(Eval("(list(m.Lines), len(lb.Items))"), "(['x', 'y'], 3)");
    // A target is the first two arguments of setattr as source text. The part before the comma
    // names the object for ReprOf, and the property name is picked by looking for "Lines".
    for (const char* target : {"lb, 'Items'", "cb, 'Items'", "m, 'Lines'"}) {
        const std::string obj = std::string(target).substr(0, std::string(target).find(','));
        const std::string prop =
            std::string(target).find("Lines") != std::string::npos ? "Lines" : "Items";
        const std::string head = "TypeError: in object " + ReprOf(obj) + ", the property " + prop +
                                 " of type TStrings received an object of type ";
        // The message ends with the class of the host object received. Only the font has one among
        // these values; a list, None and a str wrap no host object, so for them the text stops
        // right after "of type ".
        for (const auto& [value, received] : std::vector<std::pair<std::string, std::string>>{
                 {"['a']", ""}, {"None", ""}, {"font", "TPyFont"}, {"'a'", ""}})
            EXPECT_EQ(Eval("error_of(setattr, " + std::string(target) + ", " + value + ")"),
                      head + received)
                << target << " = " << value;
    }
    EXPECT_EQ(Eval("(len(lb.Items), len(m.Lines))"), "(3, 2)"); // refused writes change nothing
    // A memo's lines and text stay in step both ways.
    Cases({
        {"m.Lines.Add('z')", "repr(m.Text)", "'x\\r\\ny\\r\\nz'"},
        {"m.Text = 'one\\r\\ntwo'", "(list(m.Lines), m.Lines.Count)", "(['one', 'two'], 2)"},
        {"m.Lines.Clear()", "repr(m.Text)", "''"},
    });
    Exec("for o in (sl, lb, cb, m, font): o.Free()");
}

// Measures, paints and hit-tests through script handlers. The measure handler answers 10 + 5 *
// index, so the three items are 10, 15 and 20 high, and this pattern is then looked for in
// MeasureItem, ItemRect and the painted rectangles.
TEST_F(StdCtrlsScriptTest, OwnerDrawHandlersGetTheControlIndexRectAndStateAndSetTheHeight) {
    Exec(R"(
class Draw:
    def __init__(self): self.calls = []
    def measure(self, control, index, height):
        height.Value = 10 + 5 * index
    def draw(self, control, index, rect, state):
        self.calls.append((control, index, type(rect).__name__,
                           (rect.Left, rect.Top, rect.Right, rect.Bottom), state))
d = Draw()
f = F.TForm(None); f.SetBounds(0, 0, 200, 200) if hasattr(f, 'SetBounds') else None
lb = S.TListBox(f); lb.Parent = f; lb.Left, lb.Top, lb.Width, lb.Height = 0, 0, 100, 100
for s in 'abc': lb.Items.Add(s)
lb.Style = S.lbOwnerDrawVariable
lb.OnMeasureItem = d.measure
lb.OnDrawItem = d.draw
lb.ItemIndex = 1
)");
    auto* list = Host<vcl::TListBox>("lb");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->MeasureItem(2), 20);
    // Tops are taken relative to item 0, so the result does not depend on where the first item
    // starts. Item 2 begins at 25, the sum of the heights 10 and 15 above it.
    EXPECT_EQ(Eval("[(lb.ItemRect(i).Top - lb.ItemRect(0).Top, lb.ItemRect(i).Bottom - "
                   "lb.ItemRect(i).Top) for i in range(3)]"),
              "[(0, 10), (10, 15), (25, 20)]");
    vcl::TBitmap picture;
    // Painting into a bitmap makes the list box call OnDrawItem without a real screen. The items
    // need 45 pixels of a control 100 high, so all three are drawn.
    vcl::PaintTo(list, &picture);
    EXPECT_EQ(Eval("[(c is lb, i, t) for c, i, t, r, s in d.calls]"),
              "[(True, 0, 'TRect'), (True, 1, 'TRect'), (True, 2, 'TRect')]");
    EXPECT_EQ(Eval("[r[3] - r[1] for c, i, t, r, s in d.calls]"), "[10, 15, 20]");
    // Item 1 carries odSelected because the script set ItemIndex to 1. The host's set of flags
    // arrives as a Python list, which is why `in` works on it.
    EXPECT_EQ(Eval("(S.odSelected in d.calls[1][4], S.odSelected in d.calls[0][4], "
                   "type(d.calls[0][4]).__name__)"),
              "(True, False, 'list')");
    // Whatever height a handler answers, the items keep within the
    // framework's range (and their offsets within their integers).
    Exec("class Fixed:\n"
         "    def __init__(self, h): self.h = h\n"
         "    def measure(self, control, index, height): height.Value = self.h\n");
    // Heights are held within 0 to 255: 2**31 - 1 becomes 255, -50 becomes 0, and 7 passes through
    // unchanged.
    for (const auto& [answer, height] :
         std::vector<std::pair<std::string, int>>{{"2**31 - 1", 255}, {"-50", 0}, {"7", 7}}) {
        Exec("fx = Fixed(" + answer + "); lb.OnMeasureItem = fx.measure");
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(list->MeasureItem(i), height) << answer;
        // With two items of 255 the third starts at 510; unclamped, adding 2**31 - 1 twice would
        // overflow an int. Equality is allowed because heights of 0 put all the items at the same
        // top.
        EXPECT_GE(list->ItemRect(2).Top, list->ItemRect(0).Top) << answer;
        vcl::PaintTo(list, &picture);
    }
    Exec("lb.ItemHeight = 10**6");
    EXPECT_EQ(Eval("lb.ItemHeight"), "255");

    // A combo box draws its selected item through the same handler.
    Exec("d.calls = []; cb = S.TComboBox(f); cb.Parent = f\n"
         "for s in 'abc': cb.Items.Add(s)\n"
         "cb.Style = S.csOwnerDrawFixed; cb.OnDrawItem = d.draw; cb.ItemIndex = 2");
    // d.calls was emptied before the combo box was set up, so the single entry shows that painting
    // it draws item 2 alone and not the whole list.
    vcl::PaintTo(Host<vcl::TComboBox>("cb"), &picture);
    EXPECT_EQ(Eval("[(c is cb, i, t, type(s).__name__) for c, i, t, r, s in d.calls]"),
              "[(True, 2, 'TRect', 'list')]");

    // A handler that frees its control ends the layout that asked it, and
    // nothing touches the control afterwards.
    Exec("class Freeing:\n"
         "    def measure(self, control, index, height): control.Free()\n"
         "fr = Freeing(); lb.OnMeasureItem = fr.measure");
    // ItemAtPos has to ask for item heights, and the handler frees the list box during that
    // question. The call must end with an abort instead of returning an index. The tuple is
    // evaluated left to right, so the Tag read happens after the free and shows that the wrapper
    // has lost its host.
    EXPECT_EQ(Eval("(error_of(lb.ItemAtPos, G.Point(3, 30)), fails(getattr, lb, 'Tag'))"),
              "('RuntimeError: Operation aborted', True)");
    Exec("f.Free()");
}

// Checks the order of a scroll: the proposed position goes to OnScroll in a box, the handler's
// answer is clamped to the range, and OnChange fires if the position really differs from before.
TEST_F(StdCtrlsScriptTest, OnScrollsPositionIsAppliedClampedAndThenOnChangeFires) {
    Exec(R"(
class Scroll:
    def __init__(self, answer): self.answer, self.seen, self.changes = answer, [], []
    def scroll(self, sender, code, pos):
        self.seen.append((sender is sb, code, pos.Value))
        if self.answer is not None: pos.Value = self.answer
    def change(self, sender): self.changes.append(sender.Position)
)");
    struct ScrollCase {
        const char* answer;
        const char* scroll;
        std::string seen;
        std::string position;
    };
    // All rows start at position 10 with LargeChange 10. A line down proposes 11 and the answer 50
    // wins; a page down proposes 20, which stands because the handler leaves the box alone. The
    // answers 500 and -3 are clamped to 100 and 0. In the last row 9 is proposed but 10 is
    // answered, which is the current position.
    const ScrollCase cases[] = {
        {"50", "sb.Scroll(S.scLineDown)", "[(True, 1, 11)]", "(50, [50])"},
        {"None", "sb.Scroll(S.scPageDown)", "[(True, 3, 20)]", "(20, [20])"},
        {"500", "sb.Scroll(S.scTrack, 30)", "[(True, 5, 30)]", "(100, [100])"},
        {"-3", "sb.Scroll(S.scTop)", "[(True, 6, 0)]", "(0, [0])"},
        {"10", "sb.Scroll(S.scLineUp)", "[(True, 0, 9)]", "(10, [])"}, // unchanged: no OnChange
    };
    for (const ScrollCase& c : cases) {
        SCOPED_TRACE(c.scroll);
        // Position is set before the handlers are attached, so neither list contains anything from
        // the setup. The handler compares its sender with the global `sb`, so the scroll bar must
        // keep that name.
        Exec(std::string("sb = S.TScrollBar(None); sb.Position = 10; sb.LargeChange = 10\n"
                         "s = Scroll(") +
             c.answer + "); sb.OnScroll = s.scroll; sb.OnChange = s.change\n" + c.scroll);
        EXPECT_EQ(Eval("s.seen"), c.seen);
        EXPECT_EQ(Eval("(sb.Position, s.changes)"), c.position);
        Exec("sb.Free()");
    }
    // The user's keys scroll the same way; writes are clamped or refused.
    Exec("sb = S.TScrollBar(None); s = Scroll(50); sb.OnScroll = s.scroll; sb.OnChange = s.change");
    Exec("sb.KeyDown(C.VK_RIGHT, []); sb.KeyUp(C.VK_RIGHT, [])");
    // SetParams takes position, minimum and maximum, so (0, 10, 5) asks for a maximum below the
    // minimum. The last row shows that the refused call changed none of the three values.
    Cases({
        {"", "(sb.Position, s.changes)", "(50, [50])"},
        {"sb.Position = 250", "sb.Position", "100"},
        {"sb.Min = 20; sb.Position = -5", "sb.Position", "20"},
        {"", "error_of(sb.SetParams, 0, 10, 5)", "RuntimeError: Scroll bar property out of range"},
        {"", "(sb.Min, sb.Max, sb.Position)", "(20, 100, 20)"},
    });
    Exec("sb.Free()");
}

// Clicks a check box three times from different starting states. The numbers are the state values:
// 0 unchecked, 1 checked, 2 grayed.
TEST_F(StdCtrlsScriptTest, CheckBoxStatesCycleThroughGrayedOnlyWhileAllowed) {
    struct CheckCase {
        const char* setup;
        std::string states; // after each of three clicks
    };
    // With AllowGrayed the cycle is 0, 2, 1, 0, so starting checked gives 0, 2, 1. Without it a
    // grayed box goes to 1 on the first click and then alternates between 0 and 1.
    const CheckCase cases[] = {
        {"", "[1, 0, 1]"},
        {"c.AllowGrayed = True", "[2, 1, 0]"},
        {"c.State = S.cbGrayed", "[1, 0, 1]"}, // grayed is kept without AllowGrayed
        {"c.AllowGrayed = True; c.Checked = True", "[0, 2, 1]"},
    };
    Exec("class States:\n"
         "    def __init__(self): self.seen = []\n"
         "    def on(self, sender): self.seen.append(sender.State)\n");
    for (const CheckCase& c : cases) {
        SCOPED_TRACE(c.setup);
        // OnClick is attached after the setup, so state changes made there are not recorded. The
        // box has no parent and still reacts to the mouse calls.
        Exec(std::string("c = S.TCheckBox(None); ") + c.setup +
             "\nst = States(); c.OnClick = st.on");
        Exec("for i in range(3): c.MouseDown(C.mbLeft, [], 2, 2); c.MouseUp(C.mbLeft, [], 2, 2)");
        EXPECT_EQ(Eval("st.seen"), c.states);
        // Picks the digit before the closing bracket, which is the state after the third click:
        // for "[1, 0, 1]" that is index 7, a 1. Checked and State must agree on it.
        EXPECT_EQ(Eval("(c.Checked, c.State == S.cbChecked)"),
                  c.states.substr(c.states.size() - 2, 1) == "1" ? "(True, True)"
                                                                 : "(False, False)");
        Exec("c.Toggle(); c.Free()");
    }
    Exec("c = S.TCheckBox(None)");
    // The valid values are 0 to 2, so 3 is the first one too high. It is refused with an error
    // that names the object, the property and the type.
    EXPECT_EQ(Eval("error_of(setattr, c, 'State', 3)"),
              "ValueError: in object " + ReprOf("c") +
                  ", the value 3 is out of range for the property State of type TCheckBoxState");
    Exec("c.Free()");
}

// Radios 0 to 2 sit in the first group box and 3 to 5 in the second. The form owns all six, so the
// exclusion must follow Parent and not Owner.
TEST_F(StdCtrlsScriptTest, OneRadioButtonIsCheckedPerGroupBox) {
    Exec(R"(
f = F.TForm(None)
groups = [S.TGroupBox(f) for i in range(2)]
radios = []
for g in groups:
    g.Parent = f
    for i in range(3):
        r = S.TRadioButton(f); r.Parent = g; r.OnClick = log.on; radios.append(r)
def checked(): return [radios.index(r) for r in radios if r.Checked]
radios[0].Checked = True
radios[4].Checked = True
)");
    // Both stay checked because they have different parents. The log shows that setting Checked to
    // True from a script fires OnClick, just as a click does.
    EXPECT_EQ(Eval("(checked(), [radios.index(r) for r in log.calls])"), "([0, 4], [0, 4])");
    Exec("f.Show()\n" // a hidden control takes no input
         "radios[2].MouseDown(C.mbLeft, [], 2, 2); radios[2].MouseUp(C.mbLeft, [], 2, 2)");
    // Clicking radio 2 unchecks radio 0 in its own group and leaves radio 4 in the other group
    // untouched.
    EXPECT_EQ(Eval("(checked(), log.calls[-1] is radios[2])"), "([2, 4], True)");
    // Checking radio 5 first takes the check away from radio 4. Unchecking it afterwards does not
    // give it back, so the second group ends up empty.
    Exec("radios[5].Checked = True; radios[5].Checked = False");
    EXPECT_EQ(Eval("checked()"), "[2]"); // unchecking leaves the group without a checked one
    Exec("lone = S.TRadioButton(None); lone.Checked = True"); // no parent, no siblings
    EXPECT_EQ(Eval("(lone.Checked, checked())"), "(True, [2])");
    Exec("lone.Free(); f.Free()");
}

TEST_F(StdCtrlsScriptTest, PasswordCharIsNotHandledAndTheCustomAncestorsInstallNoEvents) {
    Exec("e = S.TEdit(None)");
    auto* edit = Host<vcl::TEdit>("e");
    edit->SetPasswordChar('*');
    // Reading and writing raise the same error, whatever the type of the value written. The host
    // property itself works, which is why it is set from C++ and must still hold '*' after the
    // refused writes.
    const std::string nh = "TypeError: in object " + ReprOf("e") +
                           ", type Char of the property PasswordChar is not yet handled";
    EXPECT_EQ(Eval("error_of(getattr, e, 'PasswordChar')"), nh);
    EXPECT_EQ(Eval("error_of(setattr, e, 'PasswordChar', '#')"), nh);
    EXPECT_EQ(Eval("error_of(setattr, e, 'PasswordChar', 35)"), nh);
    EXPECT_EQ(edit->PasswordChar(), '*');
    // A refused write must not fall through to an ordinary Python attribute, which would hide the
    // host property on later reads.
    EXPECT_EQ(Eval("'PasswordChar' in e.__dict__"), "False");

    // Events are installed on the leaf classes only: on a custom ancestor a
    // method written under an event's name is a member of the instance.
    for (const char* cls :
         {"TCustomEdit", "TCustomMemo", "TCustomComboBox", "TButtonControl", "TCustomCheckBox",
          "TCustomListBox", "TCustomGroupBox", "TCustomStaticText", "TCustomLabel"}) {
        SCOPED_TRACE(cls);
        Exec(std::string("o = S.") + cls + "(None); o.OnClick = log.on");
        // Python makes a new bound method object at each access to log.on, so the comparison uses
        // == and not `is`. The instance dictionary proves that the value was stored on the Python
        // side.
        EXPECT_EQ(Eval("(o.OnClick == log.on, 'OnClick' in o.__dict__)"), "(True, True)");
        EXPECT_FALSE(Host<vcl::TControl>("o")->OnClick.Assigned());
        // Fires the host's click directly; the empty log confirms that no link to the script's
        // method was made behind the attribute.
        Host<vcl::TControl>("o")->Click();
        EXPECT_EQ(Eval("log.calls"), "[]");
        Exec("o.Free()");
    }
    // The counterpart on a leaf class: the same assignment on a TEdit reaches the host's event.
    Exec("e.OnClick = log.on");
    EXPECT_TRUE(edit->OnClick.Assigned());
    Exec("e.Free()");
}

TEST_F(StdCtrlsScriptTest, AHandlerMayFreeItsOwnControl) {
    // Each control fires an event whose handler frees it; the control's
    // code that fired it touches nothing of it afterwards (the asan preset
    // sees any use after free).
    struct FreeCase {
        // The parent is set after this code runs and before `act`. Rows that need text or items
        // set them before attaching the handler, so the free cannot happen too early.
        const char* make; // makes `o` on the shown form `f`; `h.free` frees its sender
        const char* act;
    };
    // The rows reach the handlers by different routes: mouse calls, keys sent to the control or
    // through the form, posted messages, and property or method calls made by the script. A new
    // event that can free its sender belongs here as a row.
    const FreeCase cases[] = {
        {"o = S.TButton(f); o.OnClick = h.free",
         "o.MouseDown(C.mbLeft, [], 2, 2); o.MouseUp(C.mbLeft, [], 2, 2)"},
        {"o = S.TButton(f); o.Default = True; o.OnClick = h.free", "f.KeyDown(C.VK_RETURN, [])"},
        {"o = S.TCheckBox(f); o.OnClick = h.free",
         "o.SetFocus(); o.KeyDown(C.VK_SPACE, []); o.KeyUp(C.VK_SPACE, [])"},
        {"o = S.TRadioButton(f); o.OnClick = h.free",
         "o.PostMessage(S.BM_CLICK); F.Application.ProcessMessages()"},
        {"o = S.TEdit(f); o.OnChange = h.free", "o.SetFocus(); f.KeyPress('a')"},
        {"o = S.TEdit(f); o.OnKeyPress = h.free", "o.SetFocus(); f.KeyPress('a')"},
        {"o = S.TEdit(f); o.Text = 'abc'; o.OnChange = h.free", "o.SelText = 'Z'"},
        {"o = S.TMemo(f); o.OnChange = h.free", "o.SetFocus(); f.KeyPress('\\r')"},
        {"o = S.TMemo(f); o.OnChange = h.free", "o.Lines.Add('x')"},
        {"o = S.TComboBox(f); o.Items.Add('a'); o.OnChange = h.free",
         "o.SetFocus(); f.KeyPress('z')"},
        {"o = S.TComboBox(f); o.Text = 'abc'; o.OnChange = h.free", "o.SelText = 'Z'"},
        {"o = S.TComboBox(f); o.Items.Add('a'); o.Items.Add('b'); o.OnClick = h.free",
         "o.SetFocus(); o.KeyDown(C.VK_DOWN, [])"},
        {"o = S.TComboBox(f); o.OnDropDown = h.free", "o.DroppedDown = True"},
        {"o = S.TListBox(f); o.Items.Add('a'); o.Items.Add('b'); o.OnClick = h.free",
         "o.SetFocus(); o.KeyDown(C.VK_DOWN, [])"},
        {"o = S.TScrollBar(f); o.OnScroll = h.free", "o.Scroll(S.scLineDown)"},
        {"o = S.TScrollBar(f); o.OnChange = h.free", "o.SetFocus(); o.KeyDown(C.VK_RIGHT, [])"},
    };
    // The extra arguments let one method serve events of different shapes: OnKeyPress also passes
    // a box, and OnScroll passes a code and a position.
    Exec("class Freeing:\n"
         "    def free(self, sender, *args): self.freed = sender; sender.Free()\n");
    for (const FreeCase& c : cases) {
        SCOPED_TRACE(c.make);
        Exec(std::string("f = F.TForm(None); f.Show(); h = Freeing()\n") + c.make +
             "\no.Parent = f\n" + c.act);
        // The Python object outlives the host control, so `h.freed is o` still holds while reading
        // Tag fails. A ControlCount of 0 shows that the form dropped the control from its list and
        // will not free it a second time.
        EXPECT_EQ(Eval("(h.freed is o, fails(getattr, o, 'Tag'), f.ControlCount)"),
                  "(True, True, 0)");
        Exec("f.Free()");
    }
}

// CreateParented exists on windowed controls and not on TLabel, which has no window. The number
// passed in does not turn into a Parent or an Owner: both read as None, and 0 is accepted too.
TEST_F(StdCtrlsScriptTest, CreationFunctionsMakeTheirClassesAndParentedOnesTakeAWindowNumber) {
    Cases({
        {"import _StdCtrls",
         "[n for n in ('CreateParentedLabel', 'CreateParentedCustomLabel') "
         "if hasattr(_StdCtrls, n)]",
         "[]"},
        {"", "hasattr(S.TLabel, 'CreateParented')", "False"},
        {"e = S.TEdit.CreateParented(123456); b = S.TButton.CreateParented(0)",
         "(type(e).__name__, e.Parent, e.Owner, type(b).__name__)",
         "('TEdit', None, None, 'TButton')"},
    });
    // __new__ without __init__ gives an instance with no host control. The font does wrap a host
    // object, but not a component, so it is refused as owner. The missing Tag then shows that the
    // failed creation left the instance unbound.
    Exec("font = G.TFont(); bare = S.TEdit.__new__(S.TEdit)");
    EXPECT_EQ(Eval("(error_of(_StdCtrls.CreateEdit, bare, font), 'Tag' in dir(bare))"),
              "('TypeError: object " + ReprOf("font") +
                  " must contain a Host object of class TComponent', False)");
    Exec("e.Free(); b.Free(); font.Free()");
}

TEST_F(StdCtrlsScriptTest, EveryAttributeOfEveryClassWorksWithoutOwnerOrParent) {
    // Each row reads, and writes back what it read, on a control made with
    // no owner and no parent; then the methods run on it.
    int rows = 0;
    for (const pyhost::TWrapClass* w : pyhost::Python_StdCtrls::ClassRecords()) {
        SCOPED_TRACE(w->Class()->Name);
        Exec(std::string("o = S.") + w->Class()->Name + "(None)");
        // Walking the property tables, not a list written by hand, means that a newly added row is
        // tested without a change here.
        for (vcl::TClass table : pyhost::OwnTables(*w))
            for (const vcl::TPropInfo& row : table->Props) {
                // Events, unhandled types and character properties are left out; reading
                // PasswordChar, for example, raises an error by design.
                if (row.Kind == vcl::tkMethod || row.NotHandled || row.Kind == vcl::tkChar)
                    continue;
                ++rows;
                const std::string name = row.Name;
                Exec("v = o." + name);
                // The read has already been tested at this point. Rows that cannot be written are
                // skipped, and so are values read as None, such as a Parent that is not set.
                if (row.ReadOnly || !row.Writable() || Eval("v is None") == "True") continue;
                EXPECT_EQ(Eval("error_of(setattr, o, '" + name + "', v)"), "no error") << name;
            }
        // The hasattr test lets one script serve all the classes. The list boxes are empty here,
        // so ItemAtPos and ItemRect(0) also cover the case of an index without an item.
        Exec("for m in ('Clear', 'SelectAll', 'Toggle'):\n"
             "    if hasattr(o, m): getattr(o, m)()\n"
             "if isinstance(o, S.TCustomListBox): o.ItemAtPos(G.Point(1, 1)); o.ItemRect(0)\n"
             "if isinstance(o, S.TScrollBar): o.Scroll(S.scPageDown); o.SetParams(5, 0, 10)\n"
             "o.Free()");
    }
    // A floor on the row count, so that empty tables or a filter that skips too much cannot let
    // the test pass without checking anything.
    EXPECT_GT(rows, 250);
}

TEST_F(StdCtrlsScriptTest, ScriptConstantsAreTheHostsValues) {
    // Every value name of an enumeration row of the module is a constant of
    // StdCtrls or of the unit that declares its type, of the host's value.
    int checked = 0;
    for (const pyhost::TWrapClass* w : pyhost::Python_StdCtrls::ClassRecords())
        for (const vcl::TPropInfo& row : w->Class()->Props) {
            // Compares the address of the name table, not its text. Boolean rows are skipped
            // because their values are Python's own False and True and not constants of a module.
            if (row.EnumNames.data() == vcl::BooleanNames) continue;
            // A name's position in the table is its value. Rows without names have size 0 and are
            // passed over; `checked` advances together with `i`.
            for (std::size_t i = 0; i < row.EnumNames.size(); ++i, ++checked) {
                const std::string n = row.EnumNames[i];
                // Takes the first of StdCtrls, Controls and Forms that has the name. A constant
                // missing from all three gives "[]", which fails the comparison and prints the row
                // and name instead of raising an error.
                EXPECT_EQ(Eval("[getattr(m, '" + n + "') for m in (S, C, F) if hasattr(m, '" + n +
                               "')][:1]"),
                          "[" + std::to_string(i) + "]")
                    << row.Name << " " << n;
            }
        }
    EXPECT_GT(checked, 40);
    // The event argument types' values: owner-draw states and scroll codes.
    EXPECT_EQ(Eval("(S.odSelected, S.odFocused, S.scLineUp, S.scEndScroll, S.sbVertical)"),
              "(" + std::to_string(int(vcl::TOwnerDrawStateFlag::odSelected)) + ", " +
                  std::to_string(int(vcl::TOwnerDrawStateFlag::odFocused)) + ", " +
                  std::to_string(int(vcl::TScrollCode::scLineUp)) + ", " +
                  std::to_string(int(vcl::TScrollCode::scEndScroll)) + ", 1)");
}

TEST_F(StdCtrlsScriptTest, CreateAndFreeOfEveryClassLeavesNothingBehind) {
    // The script picks controls by their index in `classes`: 1 is the group box, 3 the label, 5
    // the edit, 7 the memo, 9 the combo box and 16 the list box, so reordering the list breaks it.
    // Controls from index 10 on are freed one by one, including the two without an owner; the
    // first ten must go with the form. The five cycles at the end let objects that are created
    // once come into being before anything is counted.
    Exec(R"(
classes = [S.TCustomGroupBox, S.TGroupBox, S.TCustomLabel, S.TLabel, S.TCustomEdit, S.TEdit,
           S.TCustomMemo, S.TMemo, S.TCustomComboBox, S.TComboBox, S.TButtonControl, S.TButton,
           S.TCustomCheckBox, S.TCheckBox, S.TRadioButton, S.TCustomListBox, S.TListBox,
           S.TScrollBar, S.TCustomStaticText, S.TStaticText]
def cycle(n):
    for i in range(n):
        f = F.TForm(None)
        objs = [cls(f) for cls in classes] + [S.TEdit(None), S.TListBox.CreateParented(7)]
        for o in objs:
            o.Parent = f if isinstance(o, C.TWinControl) else objs[1]
            o.OnClick = log.on
        objs[9].Items.Add('a'); objs[7].Lines.Add('b'); objs[16].Items = objs[9].Items
        objs[3].FocusControl = objs[5]
        objs[5].Text = 'x'
        for o in objs[10:]:
            o.Free()
        f.Free()
        for o in objs[:10]:
            assert fails(getattr, o, 'Tag')  # freed with their owner
cycle(5)
log.calls = []
)");
    // The counts are taken after the warm-up and after log.calls was emptied, since recorded
    // senders would keep their Python objects alive.
    const auto start = pyhost::testing::TLiveCounts::Take(&E());
    // A cycle makes 22 controls and a form, so 300 cycles make 6600 controls, and an object left
    // behind once per cycle would add 300 to the count. The log is emptied again so that both
    // counts are taken in the same state.
    Exec("cycle(300)\nlog.calls = []\n");
    const auto end = pyhost::testing::TLiveCounts::Take(&E());
    pyhost::testing::ExpectNoHostLeaks(start, end);
    pyhost::testing::ExpectNoPythonLeaks(start, end, 200, 2000);
}

} // namespace
} // namespace wrapperstest
