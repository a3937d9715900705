// Scripts driving controls, forms, the application and the screen through
// "_Controls", "_Forms", Controls.py and Forms.py: properties as the host
// sees them, refused writes, the process-wide objects linked without
// ownership, events with the framework's arguments, message loops a script
// runs and ends itself, and create/free cycles.

#include "WrapperFixture.h"

#include "bridge/LiveObjects.h"
#include "support/LiveCounts.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "wrappers/Python_Controls.h"
#include "wrappers/Python_Forms.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wrapperstest {
namespace {

using pyhost::TLiveObjects;

class FormsScriptTest : public WrapperTest {
protected:
    // The base set-up comes first, since the script below runs through the fixture it prepares.
    // The module names C, F, M and G and the recorder log are then globals for each test's script.
    void SetUp() override {
        WrapperTest::SetUp();
        // Log.on keeps the sender itself, not a copy, so tests can check identity with is and a
        // recorded sender stays referenced.
        Exec("import gc, Controls as C, Forms as F, Menus as M, Graphics as G\n"
             "class Log:\n"
             "    def __init__(self): self.calls = []\n"
             "    def on(self, sender): self.calls.append(sender)\n"
             "log = Log()\n");
    }
};

TEST_F(FormsScriptTest, AFormsPropertiesReachTheHost) {
    Exec("f = F.TForm(None); f.Caption = 'Hi'; f.SetBounds(1, 2, 300, 200)\n"
         "f.BorderIcons = [F.biSystemMenu]; f.BorderStyle = F.bsDialog");
    // The cast checks that a real TForm stands behind the script's instance, before the host's own
    // getters are used to read what the script wrote.
    auto* form = dynamic_cast<vcl::TForm*>(HostOf("f"));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->Caption(), "Hi");
    // SetBounds takes a width and a height, a rectangle its right and bottom edges: 1 + 300 = 301
    // and 2 + 200 = 202.
    EXPECT_EQ(form->BoundsRect(), vcl::Rect(1, 2, 301, 202));
    EXPECT_EQ(form->BorderStyle(), vcl::TFormBorderStyle::bsDialog);
    // A set reads back as a list of ordinals, so biSystemMenu shows as 0. The client rectangle
    // starts at 0, 0 whatever the form's position.
    EXPECT_EQ(Eval("(f.BorderIcons, type(f).__mro__[1].__name__, f.ClientRect)"),
              "([0], 'TCustomForm', (0, 0, 300, 200))");
    // An empty list is a valid value and clears the set.
    Exec("f.BorderIcons = []");
    EXPECT_TRUE(form->BorderIcons().Empty());
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, RefusedWritesNameWhatTheyWant) {
    Exec("f = F.TForm(None); popup = M.TPopupMenu(f); r = f.ClientRect");
    // The messages contain the form's repr, so it is fetched once while the form is alive.
    const std::string f = ReprOf("f");
    // A popup menu is a menu, but not a main menu. The message names the wanted type and the class
    // of the object behind the instance, TPyPopupMenu.
    EXPECT_EQ(Eval("error_of(setattr, f, 'Menu', popup)"),
              "TypeError: in object " + f +
                  ", the property Menu of type TMainMenu received an object of type TPyPopupMenu");
    // The value written is the one just read, so its type is right and the refusal can come only
    // from the property being read-only.
    EXPECT_EQ(Eval("error_of(setattr, f, 'ClientRect', r)"),
              "TypeError: the property ClientRect of the object " + f + " is ReadOnly");
    EXPECT_EQ(Eval("error_of(getattr, f, 'OleFormObject')"),
              "TypeError: in object " + f +
                  ", type IOleForm of the property OleFormObject is not yet handled");
    EXPECT_EQ(Eval("error_of(setattr, F.Screen, 'Width', 5)"),
              "TypeError: the property Width of the object " + ReprOf("F.Screen") + " is ReadOnly");
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, ScreenAndApplicationAreTheProcessWideObjectsNotOwned) {
    Exec("F.Screen.Cursor = 5; F.Application.Title = 'x'");
    EXPECT_EQ(vcl::Screen().Cursor(), 5);
    EXPECT_EQ(vcl::Application().Title(), "x");
    // Same address, not an equal copy: the script objects stand for the very objects the host
    // uses.
    EXPECT_EQ(HostOf("F.Screen"), &vcl::Screen());
    EXPECT_EQ(HostOf("F.Application"), &vcl::Application());
    // Another link moves the back link to it; dropping it leaves the object.
    Exec("import _Forms\n"
         "s = F.TScreen.__new__(F.TScreen); same = _Forms.CreateScreen(s, None) is s\n"
         "s.Cursor = 0; del s; gc.collect()\n");
    // CreateScreen hands back the instance it was given, now linked to the screen.
    EXPECT_EQ(Eval("same"), "True");
    EXPECT_EQ(vcl::Screen().Cursor(), 0);
    // The first script object still drives the screen after the second one was collected.
    Exec("F.Screen.Cursor = 3");
    EXPECT_EQ(vcl::Screen().Cursor(), 3);
    // Besides the two refusals, the cursor still reads 3, which shows that the screen survived
    // both attempts.
    EXPECT_EQ(Eval("(fails(F.Screen.Free), fails(F.Application.Free), F.Screen.Cursor)"),
              "(True, True, 3)");
    // Nor by the base type's Free, nor by becoming another component's.
    Exec("import _pyhost, Classes\n"
         "c = Classes.TComponent(None)\n"
         "refused = [fails(_pyhost.Wrapper.Free, o) for o in (F.Screen, F.Application)]\n"
         "refused += [fails(c.InsertComponent, o) for o in (F.Screen, F.Application)]\n"
         "c.Free()\n");
    // InsertComponent has to fail because an owner frees its components: c.Free() right after it
    // would have destroyed the screen and the application.
    EXPECT_EQ(Eval("refused"), "[True, True, True, True]");
    EXPECT_EQ(vcl::Application().Owner(), nullptr);
    // The screen outlives the test, so its cursor is put back for those that follow.
    vcl::Screen().SetCursor(0);
}

TEST_F(FormsScriptTest, EventsReachTheScriptWithTheFrameworksArguments) {
    // The handlers name f before it exists; Python looks the global up when the handler runs. The
    // key comes as an object with a Value, which lets the handler change the caller's variable.
    Exec("class H(Log):\n"
         "    def down(self, sender, button, shift, x, y):\n"
         "        self.calls.append((sender is f, button, shift, x, y))\n"
         "    def key(self, sender, key, shift):\n"
         "        self.calls.append((key.Value, shift)); key.Value = 0\n"
         "h = H()\n"
         "f = F.TForm(None); f.SetBounds(0, 0, 200, 100); f.Show()\n"
         "f.OnClick = h.on; f.OnMouseDown = h.down; f.OnKeyDown = h.key\n");
    Exec("f.MouseDown(C.mbLeft, [C.ssShift], 7, 8); f.MouseUp(C.mbLeft, [C.ssShift], 7, 8)");
    // The script passed ssShift, ordinal 0; the handler also sees 3, the left button being
    // pressed. The release completes a click, so the second entry is the sender given to OnClick,
    // and nothing else was recorded.
    EXPECT_EQ(Eval("(h.calls[0], h.calls[1] is f, len(h.calls))"),
              "((True, 0, [0, 3], 7, 8), True, 2)");
    // The key a handler leaves is the key the framework goes on with.
    Exec("h.calls = []; left = f.KeyDown(65, [C.ssCtrl])");
    // The handler saw 65 and stored 0; KeyDown returns what was left, so 0 comes back to the
    // script.
    EXPECT_EQ(Eval("(h.calls, left)"), "([(65, [2])], 0)");
    auto* form = static_cast<vcl::TForm*>(HostOf("f"));
    std::uint16_t key = 66;
    // The same path started from the host: the key is passed by reference and the script's handler
    // turns 66 into 0.
    form->KeyDown(key, {});
    EXPECT_EQ(key, 0);
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, ScriptsDriveFocusOrderAndDragAndDropThroughMethods) {
    // Setting accept.Value in over is what lets the drop happen. The boxes lie apart, a from 0 to
    // 50 and b from 100 to 150, so a move to x = 120 leaves a and lands in b.
    Exec(
        "class D(Log):\n"
        "    def over(self, sender, source, x, y, state, accept):\n"
        "        self.calls.append(('over', source is a, x, y, state)); accept.Value = True\n"
        "    def drop(self, sender, source, x, y): self.calls.append(('drop', source is a, x, y))\n"
        "    def end(self, sender, target, x, y): self.calls.append(('end', target is b))\n"
        "d = D()\n"
        "f = F.TForm(None); f.SetBounds(0, 0, 300, 200); f.Show()\n"
        "a = F.TScrollBox(f); a.Parent = f; a.SetBounds(0, 0, 50, 50)\n"
        "b = F.TScrollBox(f); b.Parent = f; b.SetBounds(100, 0, 50, 50)\n"
        "a.OnEnter = log.on; a.OnExit = log.on; b.OnEnter = log.on\n");
    // The cases run in order on the same form and build on each other: log.calls grows from [a] to
    // [a, a, b] when focus leaves a and enters b. In the drag case, form position 120 is 20 inside
    // b; the first over has state 0 for entering, and the release asks once more with state 2
    // before the drop and the end.
    struct Case {
        const char* code;
        const char* expr;
        const char* expected;
    } cases[] = {
        {"a.SetFocus()", "(a.Focused(), b.Focused(), f.ActiveControl is a, log.calls == [a])",
         "(True, False, True, True)"},
        {"f.SelectNext(a, True, True).SetFocus()",
         "(b.Focused(), log.calls == [a, a, b], F.Screen.ActiveControl is b)",
         "(True, True, True)"},
        {"b.TabOrder = 0", "(a.TabOrder, b.TabOrder, f.SelectNext(b, True, True) is a)",
         "(1, 0, True)"},
        {"b.Enabled = False", "(b.CanFocus(), a.CanFocus())", "(False, True)"},
        {"b.Enabled = True; a.BringToFront()", "f.Controls(1) is a", "True"},
        {"a.SendToBack()", "f.Controls(0) is a", "True"},
        {"b.OnDragOver = d.over; b.OnDragDrop = d.drop; a.OnEndDrag = d.end\n"
         "f.MouseDown(C.mbLeft, [], 10, 10); a.BeginDrag(True); f.MouseMove([C.ssLeft], 120, 10)\n"
         "f.MouseUp(C.mbLeft, [], 120, 10)",
         "d.calls",
         "[('over', True, 20, 10, 0), ('over', True, 20, 10, 2), ('drop', True, 20, 10), ('end', "
         "True)]"},
        {"", "(f.KeyPress('x'), fails(f.KeyPress, 'xy'), a.Dragging())", "('x', True, False)"},
    };
    for (const Case& k : cases) {
        // The last case has no statements; empty code runs and does nothing, so the case only
        // evaluates its expression.
        Exec(k.code);
        EXPECT_EQ(Eval(k.expr), k.expected) << k.code << " / " << k.expr;
    }
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, AFormsOnDestroyMethodIsNotCalledWhenTheScriptFreesIt) {
    // The link is cut before the framework's destructor fires OnDestroy.
    Exec("f = F.TForm(None); f.OnDestroy = log.on; f.OnHide = log.on; f.Free(); "
         "g = F.TForm(None); g.OnDestroy = log.on; del g; gc.collect()");
    // Covers both ways to lose a form, an explicit Free and the collector taking an unreferenced
    // one. OnHide must stay silent during Free as well.
    EXPECT_EQ(Eval("log.calls"), "[]");
}

TEST_F(FormsScriptTest, AScriptsWindowProcSeesEachMessageOnceAndTheControlKeepsWorking) {
    Exec("class W(Log):\n"
         "    def proc(self, message): self.calls.append(message.Value)\n"
         "w = W()\n"
         "f = F.TForm(None); f.SetBounds(0, 0, 200, 100); f.Show()\n"
         "c = C.TControl(f); c.Parent = f; c.SetBounds(10, 10, 50, 20)\n"
         "c.WindowProc = w.proc\n");
    // The host pointer stays valid until f.Free() at the end, because the form owns the control.
    auto* control = static_cast<vcl::TControl*>(HostOf("c"));
    // The counter hangs on the host's own event, past the script, so it shows whether the control
    // still acts on messages that the script procedure has seen.
    int clicks = 0;
    struct Counter {
        int* n;
        void On(vcl::TObject*) { ++*n; }
    } counter{&clicks};
    control->OnClick.Bind(&counter, &Counter::On);
    // A click on the control is two messages; the control's own procedure
    // still turns them into its click.
    Exec("f.MouseDown(C.mbLeft, [], 20, 15); f.MouseUp(C.mbLeft, [], 20, 15)");
    // The script gets a holder for each message, and its Value reads None. Two entries for press
    // and release show that neither was delivered twice.
    EXPECT_EQ(Eval("w.calls"), "[None, None]");
    EXPECT_EQ(clicks, 1);
    // Perform sends a message straight to the control; it passes the script's procedure too, which
    // makes the third entry.
    EXPECT_EQ(Eval("c.Perform(C.CM_TEXTCHANGED)"), "0");
    EXPECT_EQ(Eval("len(w.calls)"), "3");
    // Read before a script wrote one, it is a type scripts cannot hold.
    Exec("d = C.TControl(f)");
    EXPECT_EQ(Eval("error_of(getattr, d, 'WindowProc')"),
              "TypeError: in object " + ReprOf("d") +
                  ", type TWndMethod of the property WindowProc is not yet handled");
    // None puts the control's own procedure back alone.
    Exec("c.WindowProc = None; c.Perform(C.CM_TEXTCHANGED); c.Click()");
    // After None the host's hook is empty: the next message no longer reaches the script, so the
    // count stays at 3, while Click still raises the host counter to 2.
    EXPECT_FALSE(control->WindowProc().Assigned());
    EXPECT_EQ(Eval("len(w.calls)"), "3");
    EXPECT_EQ(clicks, 2);
    // Only the control class made here installs it; a windowed control keeps it as a member.
    Exec("wc = C.TWinControl(f); wc.WindowProc = w.proc");
    // For a windowed control the assignment leaves the host's hook empty, and the script reads its
    // own method back.
    EXPECT_FALSE(static_cast<vcl::TControl*>(HostOf("wc"))->WindowProc().Assigned());
    EXPECT_EQ(Eval("wc.WindowProc == w.proc"), "True");
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, ApplicationAndScreenEventsAreStoredNeverInstalledAndNoneClears) {
    Exec("F.Application.OnException = log.on; F.Screen.OnActiveFormChange = log.on");
    // Assigning from a script leaves the host's event empty, so the handler is not called by the
    // framework, yet the next check shows that the script can read it back.
    EXPECT_FALSE(vcl::Application().OnException.Assigned());
    EXPECT_FALSE(vcl::Screen().OnActiveFormChange.Assigned());
    EXPECT_EQ(Eval("(F.Application.OnException == log.on, F.Screen.OnActiveFormChange == log.on)"),
              "(True, True)");
    // The events keep the address of this local object. Clearing them below therefore also matters
    // for the host, since the application and the screen outlive the test.
    struct Host {
        void OnHint(vcl::TObject*) {}
    } host;
    vcl::Application().OnHint.Bind(&host, &Host::OnHint);
    vcl::Screen().OnActiveControlChange.Bind(&host, &Host::OnHint);
    // None reaches further than a stored method: it clears handlers that the host bound itself.
    Exec("F.Application.OnHint = None; F.Screen.OnActiveControlChange = None");
    EXPECT_FALSE(vcl::Application().OnHint.Assigned());
    EXPECT_FALSE(vcl::Screen().OnActiveControlChange.Assigned());
}

// A form with a scroll box a posted press reaches through the message loop.
constexpr const char* kModalForm = R"(
f = F.TForm(None); f.SetBounds(0, 0, 200, 100)
sb = F.TScrollBox(f); sb.Parent = f; sb.SetBounds(0, 0, 100, 50)
def post_press(control):
    control.PostMessage(C.WM_LBUTTONDOWN, 0, C.PackPoint(5, 5))
class M(Log):
    def ok(self, sender, button, shift, x, y): f.ModalResult = C.mrOk
    def refuse(self, sender, canClose): canClose.Value = 0
    def boom(self, sender, button, shift, x, y): raise ValueError('boom')
    def free_later(self, sender, action): action.Value = F.caFree
m = M()
)";

TEST_F(FormsScriptTest, ShowModalRunsTheLoopUntilAResultIsSet) {
    Exec(kModalForm);
    // The press and the close are posted before ShowModal because that call does not return until
    // the loop ends; they wait in the queue until the loop takes them.
    Exec("sb.OnMouseDown = m.ok; post_press(sb); first = f.ShowModal()\n"
         "f.PostMessage(C.WM_CLOSE); second = f.ShowModal()\n");
    // The handler's mrOk gives 1, and closing without a result of its own gives 2, which is
    // mrCancel. The form is hidden after each run.
    EXPECT_EQ(Eval("(first, second, f.Visible)"), "(1, 2, False)");
    Exec("f.OnCloseQuery = m.refuse");
    // The handler wrote 0 to canClose, so the query answers False and the form stays open.
    EXPECT_EQ(Eval("f.CloseQuery()"), "False");
    // Show returns None, so the condition both shows the form and lets the ShowModal attempt run.
    EXPECT_EQ(Eval("fails(f.ShowModal) if f.Show() is None else None"), "True"); // already shown
    // sys.exit() in a handler the loop runs ends the loop, then goes on
    // exiting from the ShowModal call.
    Exec("import sys\n"
         "class X:\n"
         "    def down(self, sender, button, shift, x, y): sys.exit(4)\n"
         "x = X(); f.Hide(); f.OnCloseQuery = None; sb.OnMouseDown = x.down; post_press(sb)\n"
         "try:\n"
         "    f.ShowModal(); code = None\n"
         "except SystemExit as e:\n"
         "    code = e.code\n");
    // Code 4 came out of the ShowModal call as SystemExit. The script had to call Hide first
    // because the check above left the form shown, and to drop OnCloseQuery so that the refusal
    // could not interfere.
    EXPECT_EQ(Eval("(code, f.Visible, F.Application.TakeExitRequest())"), "(4, False, (False, 4))");
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, AnExceptionFromAScriptHandlerInTheLoopReachesOnException) {
    // Declared before the sink, which holds its address; both must outlive the time they are bound
    // to the application.
    std::vector<std::string> seen;
    struct Sink {
        std::vector<std::string>* seen;
        // The exception may be null, in which case a question mark is recorded so the entry still
        // counts.
        void On(vcl::TObject*, vcl::Exception* e) { seen->push_back(e ? e->Message : "?"); }
    } sink{&seen};
    vcl::Application().OnException.Bind(&sink, &Sink::On);
    Exec(kModalForm);
    // The loop goes on after the error: the close posted after it still ends the modal loop.
    Exec("sb.OnMouseDown = m.boom; post_press(sb); f.PostMessage(C.WM_CLOSE); result = "
         "f.ShowModal()");
    // Unbound before the checks: a failing ASSERT leaves the function at once, and the application
    // would keep a handler pointing at a dead local.
    vcl::Application().OnException.Clear();
    EXPECT_EQ(Eval("result"), "2");
    ASSERT_EQ(seen.size(), 1u);
    // Only part of the text is compared, as the message may hold more than the words given to
    // ValueError.
    EXPECT_NE(seen[0].find("boom"), std::string::npos) << seen[0];
    // A script hands one over itself the same way.
    vcl::Application().OnException.Bind(&sink, &Sink::On);
    Exec("F.Application.HandleException(f, 'by hand')");
    vcl::Application().OnException.Clear();
    ASSERT_EQ(seen.size(), 2u);
    // A plain string becomes the message unchanged.
    EXPECT_EQ(seen[1], "by hand");
    Exec("f.Free()");
}

TEST_F(FormsScriptTest, AHandlerMayFreeItsOwnForm) {
    // Both counts are taken before the first form is made, so the test must end on the same
    // numbers.
    const std::size_t hosts = TLiveObjects::HostCount();
    const int forms = vcl::Screen().CustomFormCount();
    Exec(kModalForm);
    // Freed inside its own handler, dispatched by the loop.
    Exec("class Drop:\n"
         "    def free(self, sender, button, shift, x, y): self.form.Free()\n"
         "d = Drop(); d.form = F.TForm(None); d.form.SetBounds(0, 0, 50, 50); d.form.Show()\n"
         "d.form.OnMouseDown = d.free; post_press(d.form); F.Application.ProcessMessages()\n");
    // The Python instance outlives its host object; using it then raises an error instead of
    // reaching freed memory.
    EXPECT_EQ(Eval("fails(getattr, d.form, 'Caption')"), "True");
    // The remaining form is f from kModalForm; the one freed inside its handler is gone from the
    // screen's list.
    EXPECT_EQ(vcl::Screen().CustomFormCount(), forms + 1);
    // OnClose asking for a free: the form goes from the loop, later.
    Exec("f.OnClose = m.free_later; f.Show(); f.Close()");
    // Close returned, but caFree only requests the free, so the form is still counted until
    // messages are processed.
    EXPECT_EQ(vcl::Screen().CustomFormCount(), forms + 1);
    Exec("F.Application.ProcessMessages()");
    EXPECT_EQ(vcl::Screen().CustomFormCount(), forms);
    EXPECT_EQ(Eval("fails(getattr, f, 'Caption')"), "True");
    // A second creation call on the instance of a modal form drops the
    // modal form (and the scroll box whose handler runs) in the middle of it.
    Exec(kModalForm);
    // CreateForm on an instance that already has a form gives it a new one. The old form goes away
    // while its own modal loop and the scroll box's handler are still running, so the loop must
    // end without touching either.
    Exec("import _Forms\n"
         "class Again:\n"
         "    def down(self, sender, button, shift, x, y): _Forms.CreateForm(f, None)\n"
         "a = Again(); sb.OnMouseDown = a.down; post_press(sb); result = f.ShowModal()\n");
    // ShowModal ends with the cancel result 2, and Visible is read from the new form, which was
    // not shown.
    EXPECT_EQ(Eval("(result, f.Visible)"), "(2, False)");
    // Deleting the names drops the last references from the script, so the collector can release
    // the instances before the hosts are counted.
    Exec("f.Free(); del f, sb, d, a; gc.collect()");
    EXPECT_EQ(TLiveObjects::HostCount(), hosts);
    EXPECT_EQ(vcl::Screen().CustomFormCount(), forms);
}

TEST_F(FormsScriptTest, StoredReferencesReadNoneOnceTheirTargetIsFreed) {
    // Each case links a target a script can free, frees it, reads the link.
    struct Ref {
        const char* link; // statements; `t` is the target
        const char* read;
    } cases[] = {
        {"t = M.TPopupMenu(None); c = F.TScrollBox(None); c.PopupMenu = t", "c.PopupMenu"},
        {"t = M.TPopupMenu(None); c = F.TForm(None); c.PopupMenu = t", "c.PopupMenu"},
        {"t = M.TMainMenu(None); c = F.TForm(None); c.Menu = t", "c.Menu"},
        {"c = F.TForm(None); c.Show(); t = C.TWinControl(c); t.Parent = c; c.ActiveControl = t",
         "c.ActiveControl"},
        {"c = F.TForm(None); t = C.TWinControl(c); t.Parent = c; c.ActiveOleControl = t",
         "c.ActiveOleControl"},
        {"t = M.TMenuItem(None); c = F.TForm(None); c.ObjectMenuItem = t", "c.ObjectMenuItem"},
        {"t = M.TMenuItem(None); c = F.TForm(None); c.WindowMenu = t", "c.WindowMenu"},
        {"t = F.TDesigner(); c = F.TForm(None); c.Designer = t", "c.Designer"},
        {"t = F.TForm(None); c = F.TDesigner(); c.Form = t", "c.Form"},
        {"t = C.TImageList(None); c = C.TChangeLink(); c.Sender = t", "c.Sender"},
        {"t = C.TControl(None); c = C.TDragControlObject(t)", "c.Control"},
        {"t = C.TControl(None); c = C.TControlCanvas(); c.Control = t", "c.Control"},
    };
    for (const Ref& r : cases) {
        Exec(r.link);
        // Checked first, so that None after the free means the link was cut and not that it was
        // never made.
        EXPECT_EQ(Eval(r.read + std::string(" is t")), "True") << r.link;
        Exec("t.Free()");
        EXPECT_EQ(Eval(r.read), "None") << r.link;
        // Both objects are gone before the next case reuses the names t and c.
        Exec("c.Free()");
    }
    // A parent takes its children with it: the child's instance stands for nothing.
    Exec("t = C.TWinControl(None); c = C.TControl(None); c.Parent = t; t.Free()");
    // Here c is not just unlinked but destroyed, so reading its property fails instead of giving
    // None.
    EXPECT_EQ(Eval("fails(getattr, c, 'Parent')"), "True");
}

TEST_F(FormsScriptTest, HandlesAScriptWritesAreOpaqueNumbers) {
    // Numbers that name no window (or name memory) are kept or mean none;
    // nothing is ever read through them.
    Exec(
        "w = C.TWinControl.CreateParented(0x7fffdead); f = F.TForm.CreateParented(0)\n"
        "w.ParentWindow = 0x1000; F.Application.Handle = id(w); F.Application.DialogHandle = 12\n");
    // id(w) is the address of a Python object, a number that would do harm if it were used as a
    // pointer; it must come back as the same number. A parent of 0 means no parent.
    EXPECT_EQ(Eval("(F.Application.Handle == id(w), F.Application.DialogHandle, f.ParentWindow)"),
              "(True, 12, 0)");
    EXPECT_EQ(Eval("type(w.Handle).__name__"), "int");
    // The two application handles are process-wide and would otherwise stay set for later tests.
    Exec("w.Free(); f.Free(); F.Application.Handle = 0; F.Application.DialogHandle = 0");
}

TEST_F(FormsScriptTest, ControlRowsConvertAsTheirTypesSay) {
    Exec("f = F.TForm(None); c = C.TWinControl(f); c.Parent = f\n"
         "il = C.TImageList.CreateSize(16, 16); cl = C.TCustomImageList(None)\n");
    // Part of the expected messages; it is fetched before the cases change the control.
    const std::string c = ReprOf("c");
    struct Case {
        const char* code;
        const char* expr;
        std::string expected;
    } cases[] = {
        {"c.ControlStyle = [C.csAcceptsControls, C.csOpaque]", "c.ControlStyle", "[0, 6]"},
        {"", "error_of(setattr, c, 'ControlStyle', (0,))",
         "TypeError: in object " + c +
             ", the property ControlStyle of type TControlStyle is a set and must receive a "
             "Python list"},
        {"", "error_of(setattr, c, 'Parent', None)",
         "TypeError: in object " + c +
             ", the property Parent of type TWinControl received an object of type "},
        {"c.Align = C.alClient; f.SetBounds(0, 0, 100, 80)", "(c.Align, c.BoundsRect)",
         "(5, (0, 0, 100, 80))"},
        {"c.Hint = 'tip'; c.HelpContext = 7; c.TabStop = True",
         "(c.Hint, c.HelpContext, c.TabStop)", "('tip', 7, True)"},
        {"", "(f.ControlCount, f.Controls(0) is c, type(c.ClientOrigin).__name__)",
         "(1, True, 'TPoint')"},
        {"", "(il.Width, il.Height, il.Owner, il.Count)", "(16, 16, None, 0)"},
        {"", "error_of(getattr, cl, 'Handle')",
         "TypeError: in object " + ReprOf("cl") +
             ", type HImageList of the property Handle is not yet handled"},
        {"f.HorzScrollBar.Range = 500; sb = F.TControlScrollBar(); sb.Range = 9; f.VertScrollBar = "
         "sb",
         "(f.HorzScrollBar.Range, f.VertScrollBar.Range, f.VertScrollBar is sb)",
         "(500, 9, False)"},
        {"font = G.TFont(); font.Size = 13; F.Screen.IconFont = font",
         "(F.Screen.IconFont.Size, F.Screen.IconFont is font)", "(13, False)"},
        {"", "fails(setattr, F.Screen, 'IconFont', f)", "True"},
        {"ic = G.TIcon(); f.Icon = ic; F.Application.Icon = ic",
         "(type(f.Icon).__name__, f.Icon is ic, F.Application.Icon is ic, f.Icon.Empty)",
         "('TIcon', False, False, True)"},
        {"", "fails(setattr, f, 'Icon', G.TBitmap())", "True"},
        {"", "(F.Screen.Width > 0, F.Screen.PixelsPerInch > 0, F.Screen.Forms(0) is f)",
         "(True, True, True)"},
    };
    // An empty code string means that the case needs no preparation, only the check.
    for (const Case& k : cases) {
        Exec(k.code);
        EXPECT_EQ(Eval(k.expr), k.expected) << k.code << " / " << k.expr;
    }
    Exec("f.Free(); il.Free(); cl.Free(); sb.Free(); font.Free(); ic.Free()");
}

TEST_F(FormsScriptTest, ImageListsTakeBitmapsAndDrawThem) {
    // The bitmap is 8 by 4, red on the left and lime on the right, and the list holds 4 by 4
    // images. Add therefore cuts it into two, with red at index 0 and lime at 1.
    Exec("b = G.TBitmap(); b.Width, b.Height = 8, 4\n"
         "b.Canvas.Brush.Color = G.clRed; b.Canvas.FillRect(G.Rect(0, 0, 4, 4))\n"
         "b.Canvas.Brush.Color = G.clLime; b.Canvas.FillRect(G.Rect(4, 0, 8, 4))\n"
         "il = C.TImageList.CreateSize(4, 4); link = C.TChangeLink(); link.Sender = il\n"
         "link.OnChange = log.on; first = il.Add(b)\n"
         "t = G.TBitmap(); t.Width, t.Height = 10, 10\n"
         "t.Canvas.Brush.Color = G.clWhite; t.Canvas.FillRect(G.Rect(0, 0, 10, 10))\n"
         "il.Draw(t.Canvas, 1, 1, 1); il.AddMasked(b, G.clRed)\n");
    // Add and AddMasked give two images each, four in all. Image 1 drawn at 1, 1 covers pixels 1
    // to 4, so pixel 2, 2 is lime while 0, 0 keeps the white background.
    EXPECT_EQ(Eval("(first, il.Count, t.Canvas.Pixels(2, 2) == G.clLime, t.Canvas.Pixels(0, 0) == "
                   "G.clWhite)"),
              "(0, 4, True, True)");
    // A 10 by 10 bitmap cannot be divided into 4 by 4 images.
    EXPECT_EQ(Eval("fails(il.Add, t)"), "True"); // not a whole number of images
    Exec("il.Draw(t.Canvas, 5, 5, 2)");          // the red one of the masked pair shows nothing
    // Image 2 is the red half added with red as its mask colour, so drawing it leaves the white at
    // 6, 6 showing.
    EXPECT_EQ(Eval("t.Canvas.Pixels(6, 6) == G.clWhite"), "True");
    Exec("il.Clear()");
    // Deleting from the emptied list fails, and the change link has reported to the script.
    EXPECT_EQ(Eval("(il.Count, len(log.calls) > 0, fails(il.Delete, 0))"), "(0, True, True)");
    Exec("il.Free(); link.Free()");
}

TEST_F(FormsScriptTest, CreateFormRunsTheScriptsInitBeforeOnCreateAndMakesTheMainForm) {
    // OnCreate is assigned inside __init__, so it can fire only if the application waits until the
    // constructor has finished. That created logs main also shows that the caption was set by
    // then.
    Exec("class Main(F.TForm):\n"
         "    def __init__(self, owner):\n"
         "        super().__init__(owner); self.Caption = 'main'; self.OnCreate = self.created\n"
         "    def created(self, sender): log.calls.append(self.Caption)\n"
         "class Data(F.TDataModule):\n"
         "    def __init__(self, owner): super().__init__(owner); self.OnCreate = log.on\n"
         "m = F.Application.CreateForm(Main); second = F.Application.CreateForm(F.TForm)\n"
         "dm = F.Application.CreateForm(Data)\n");
    // The first form created becomes the main form and the later ones do not replace it. The class
    // defined by the script is kept, and the application is the owner.
    EXPECT_EQ(Eval("(log.calls[0], log.calls[1] is dm, F.Application.MainForm is m, m.Owner is "
                   "F.Application, type(m).__name__)"),
              "('main', True, True, True, 'Main')");
    EXPECT_EQ(vcl::Application().MainForm(), HostOf("m"));
    // Only what the application owns: a form of no owner is refused.
    Exec("loose = F.TForm(None)");
    // loose was made without an owner, so it may not be reported as one of the application's
    // forms.
    EXPECT_EQ(Eval("fails(F.Application.FormCreated, loose)"), "True");
    Exec("m.Free(); second.Free(); dm.Free(); loose.Free()");
    // Freeing the main form clears the application's reference to it.
    EXPECT_EQ(vcl::Application().MainForm(), nullptr);
}

TEST_F(FormsScriptTest, ScriptConstantsAreTheHostsValues) {
    // Every named value of an enumeration or set row of the two modules has
    // a constant of that name in Controls or Forms.
    int checked = 0;
    // The class tables drive this check, so a value added to a row is covered without touching the
    // test.
    for (auto records :
         {pyhost::Python_Controls::ClassRecords(), pyhost::Python_Forms::ClassRecords()})
        for (const pyhost::TWrapClass* w : records)
            for (const vcl::TPropInfo& row : w->Class()->Props) {
                // Boolean rows share one name array, recognised by its address. Their names are
                // Python's own True and False, not constants of these modules.
                if (row.EnumNames.data() == vcl::BooleanNames) continue;
                for (std::size_t i = 0; i < row.EnumNames.size(); ++i, ++checked) {
                    const std::string name = row.EnumNames[i];
                    // The position in the name array is the expected value. If neither module has
                    // the constant, the script yields None and the comparison fails with the row
                    // and name shown.
                    EXPECT_EQ(Eval("getattr(F, '" + name + "', getattr(C, '" + name + "', None))"),
                              std::to_string(i))
                        << row.Name << " " << name;
                }
            }
    // Without a lower limit the loops above would pass if the tables came back empty.
    EXPECT_GT(checked, 40);
    // Cursor, message and key numbers have no enumeration row to be found in, so they are listed
    // by hand, with a few ordinals as a cross-check.
    struct Named {
        const char* name;
        long long value;
    } values[] = {{"C.crDefault", vcl::crDefault},
                  {"C.crHourGlass", vcl::crHourGlass},
                  {"C.crNoDrop", vcl::crNoDrop},
                  {"C.mrOk", vcl::mrOk},
                  {"C.mrAll", vcl::mrAll},
                  {"F.mrCancel", vcl::mrCancel},
                  {"C.WM_CLOSE", vcl::WM_CLOSE},
                  {"C.CM_TEXTCHANGED", vcl::CM_TEXTCHANGED},
                  {"C.WM_KEYDOWN", vcl::WM_KEYDOWN},
                  {"C.VK_RETURN", vcl::VK_RETURN},
                  {"F.caFree", static_cast<long long>(vcl::TCloseAction::caFree)},
                  {"C.ssDouble", static_cast<long long>(vcl::ssDouble)},
                  {"C.mbMiddle", static_cast<long long>(vcl::TMouseButton::mbMiddle)},
                  {"C.dsDragMove", static_cast<long long>(vcl::TDragState::dsDragMove)}};
    for (const Named& v : values)
        EXPECT_EQ(Eval(v.name), std::to_string(v.value)) << v.name;
}

TEST_F(FormsScriptTest, CreateAndFreeOfEveryClassLeavesNothingBehind) {
    // The drag object is inserted at index 1 and moves the rest up, so objs[3] is the TControl it
    // was built on. Freeing in reverse order takes the children before their form. The 20 rounds
    // at the end run before counting starts, so that what is created once and kept is not taken
    // for a leak.
    Exec(R"(
def cycle(n):
    for i in range(n):
        f = F.TForm(None)
        objs = [C.TDragObject(), C.TControlCanvas(), C.TControl(f), C.TWinControl(f),
                C.TGraphicControl(f), C.TCustomControl(f), C.THintWindow(None),
                C.TChangeLink(), C.TCustomImageList(None), C.TImageList.CreateSize(16, 16),
                C.TWinControl.CreateParented(0), F.TControlScrollBar(), F.TScrollingWinControl(f),
                F.TScrollBox(f), F.TDesigner(), F.TCustomForm(None), F.TForm.CreateNew(None),
                F.TDataModule(None), F.TDataModule.CreateNew(None), F.TScreen(None),
                F.TApplication(None)]
        objs.insert(1, C.TDragControlObject(objs[2]))
        objs[3].Parent = f
        objs[3].OnClick = log.on
        for o in reversed(objs[:-2]):  # the last two are links to the process-wide objects
            o.Free()
        f.Free()
cycle(20)
)");
    using pyhost::testing::TLiveCounts;
    const TLiveCounts start = TLiveCounts::Take(engine);
    const int forms = vcl::Screen().CustomFormCount();
    Exec("cycle(500)");
    const TLiveCounts end = TLiveCounts::Take(engine);
    // Host objects must balance exactly; the Python counts are given limits, since the interpreter
    // may keep a little for itself.
    pyhost::testing::ExpectNoHostLeaks(start, end);
    // 500 rounds of 21 objects: a reference lost per object or per round shows.
    pyhost::testing::ExpectNoPythonLeaks(start, end, 10, 400);
    EXPECT_EQ(vcl::Screen().CustomFormCount(), forms);
}

// The usual shape of a script's form: an object holds the form, and the
// form's controls call the object's methods. The handlers sit in the
// controls' instances, which the form's host object keeps, so the cycle runs
// through the host; dropping the object must still free all of it. A control
// the script no longer names, on a form it still holds, keeps its instance.
TEST_F(FormsScriptTest, AFormWhoseControlsCallItsHoldersMethodsIsFreedWhenDropped) {
    // Each Dialog is a cycle: it holds the form, the form's host keeps the button's instance, and
    // the button's handler is a method bound to the Dialog. The menu item closes a second one the
    // same way through the menu.
    Exec("import StdCtrls as S\n"
         "class Dialog:\n"
         "    def __init__(self):\n"
         "        self.form = F.TForm(None)\n"
         "        self.ok = S.TButton(self.form)\n"
         "        self.ok.Parent = self.form\n"
         "        self.ok.OnClick = self.clicked\n"
         "        self.menu = M.TMainMenu(self.form)\n"
         "        self.item = M.TMenuItem(self.menu)\n"
         "        self.item.OnClick = self.clicked\n"
         "    def clicked(self, sender): pass\n"
         "gc.collect()\n");
    using pyhost::testing::TLiveCounts;
    const TLiveCounts start = TLiveCounts::Take(engine);
    // Nothing keeps the 50 dialogs, but reference counts alone cannot free a cycle, so the
    // collector has to run before the count.
    Exec("for i in range(50): Dialog()\ngc.collect()\n");
    pyhost::testing::ExpectNoHostLeaks(start, TLiveCounts::Take(engine));
    EXPECT_EQ(TLiveCounts::Take(engine).Wrapped, start.Wrapped);

    // Now the dialog lives on while the script drops its names for the button and the item.
    // Collecting twice gives the collector a chance to take the button wrongly; component 0 is the
    // button, the first one the form came to own.
    Exec("d = Dialog()\nd.ok.mark = 'kept'\ndel d.ok, d.item\ngc.collect(); gc.collect()\n"
         "ok = d.form.Components(0)\n");
    // A new instance made for the same button would lack this attribute, so finding it proves that
    // the old one was kept.
    EXPECT_EQ(Eval("ok.mark"), "kept");
    // The handler is stored in the instance, so it survived along with it.
    EXPECT_EQ(Eval("ok.OnClick.__name__"), "clicked");
    EXPECT_EQ(Eval("'__pyhost_owned__' in d.form.__dict__"), "False");
    // With the last names gone, keeping the button's instance must not hold the dialog: the
    // wrapped count returns to where it started.
    Exec("del ok, d\ngc.collect()\n");
    EXPECT_EQ(TLiveCounts::Take(engine).Wrapped, start.Wrapped);
}

} // namespace
} // namespace wrapperstest
