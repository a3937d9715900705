// Forms on a real (virtual) display: each test starts its own Xvfb, installs
// the FLTK widgetset and drives the windows with real X input (xdotool).

#include "Display.h"

#include "backends/fltk/FltkWidgetset.h"
#include "vcl/Application.h"
#include "vcl/Forms.h"
#include "vcl/GraphicsImages.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

#include <gtest/gtest.h>

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace vcl;
using fltktest::LoopUntil;
using fltktest::RunProgram;

namespace {

// The server must be up before the widgetset opens its display, and must outlive it. TearDown
// releases the widgetset first; the member order gives the same sequence on destruction.
class OnScreen : public ::testing::Test {
protected:
    void SetUp() override {
        if (!xvfb_.Start()) GTEST_SKIP() << "no X server for the on-screen tests: " << xvfb_.Error;
        ws_ = TFltkWidgetset::Open();
        ASSERT_TRUE(ws_) << "the FLTK widgetset cannot open " << xvfb_.Display;
        SetWidgetset(ws_.get());
    }
    void TearDown() override {
        // TearDown also runs after a skipped or failed SetUp, when no widgetset was installed.
        if (!ws_) return;
        // Uninstalled before it is destroyed, so the global pointer never refers to a dead
        // widgetset. The forms of a test are locals of its body and are gone by now.
        SetWidgetset(nullptr);
        ws_.reset();
    }

    // The form's window once it is on the screen with everything drawn.
    Fl_Double_Window* Shown(TCustomForm& form) {
        Fl_Double_Window* window = nullptr;
        // Cleared damage means that FLTK has drawn what was pending; a window that is merely shown
        // may still be blank. The window is looked up anew on each pass because it may not exist
        // yet.
        const bool up = LoopUntil([&] {
            window = ws_->FormWindow(&form);
            return window && window->shown() && window->visible() && !window->damage();
        });
        // This failure does not stop the test, so callers must check the result for null before
        // using it.
        EXPECT_TRUE(up) << "the form's window did not come up";
        if (!up) return nullptr;
        // Let the server finish mapping before anything is read or clicked.
        XSync(fl_display, False);
        LoopUntil([] { return false; }, std::chrono::milliseconds(100));
        return window;
    }

    // A real click at a point of the form's client area.
    static void Click(TCustomForm& form, int x, int y, int button = 1) {
        // Adds the form's position to get screen coordinates: (130, 64) on a form at (40, 30)
        // clicks at (170, 94). No menu bar height is added. The loop does not run while xdotool
        // does, so the click waits on the X connection until the caller runs LoopUntil.
        ASSERT_TRUE(RunProgram({"xdotool", "mousemove", std::to_string(form.Left() + x),
                                std::to_string(form.Top() + y), "click", std::to_string(button)}));
    }

    fltktest::TXvfb xvfb_;
    std::unique_ptr<TFltkWidgetset> ws_;
};

// A form with one of most standard controls.
struct TSampleForm {
    // The tests aim at these bounds. The button covers x 90 to 180 and y 50 to 78, so (130, 64) is
    // inside it; (100, 100) is on the check box, (100, 20) in the edit and (300, 180) on bare
    // form. The controls are created with Form as their owner, and the struct itself deletes none
    // of them.
    TSampleForm() {
        Form.SetBounds(40, 30, 320, 200);
        Form.SetCaption("Sample");
        Label = new TLabel(&Form);
        Label->SetParent(&Form);
        Label->SetBounds(10, 12, 80, 16);
        Label->SetCaption("Name:");
        Edit = new TEdit(&Form);
        Edit->SetParent(&Form);
        Edit->SetBounds(90, 10, 200, 22);
        Button = new TButton(&Form);
        Button->SetParent(&Form);
        Button->SetBounds(90, 50, 90, 28);
        Button->SetCaption("&OK");
        Check = new TCheckBox(&Form);
        Check->SetParent(&Form);
        Check->SetBounds(90, 90, 120, 20);
        Check->SetCaption("Remember");
        // Starts checked, so that one click has to leave it unchecked.
        Check->SetChecked(true);
    }
    TForm Form{nullptr};
    TLabel* Label;
    TEdit* Edit;
    TButton* Button;
    TCheckBox* Check;
};

TEST_F(OnScreen, ShownFormHasTheHeadlessPixels) {
    TSampleForm s;
    s.Form.Show();
    Fl_Double_Window* window = Shown(s.Form);
    ASSERT_NE(window, nullptr);
    TBitmap headless;
    PaintTo(&s.Form, &headless);
    const int w = headless.Width(), h = headless.Height();
    // Both sizes must agree before the comparison, since w and h set the area read from the server
    // and the index into it.
    ASSERT_EQ(w, window->w());
    ASSERT_EQ(h, window->h());
    const std::vector<unsigned> screen = fltktest::WindowPixels(fl_xid(window), w, h);
    ASSERT_EQ(screen.size(), static_cast<std::size_t>(w * h));
    // Mismatches are counted and reported once; a check per pixel could print 64000 failures for a
    // 320 x 200 form.
    int differing = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const TColor c = headless.Canvas()->Pixels(x, y); // 0x00BBGGRR
            // Swaps red and blue to match the server's order: 0x00112233 has red 0x33, green 0x22
            // and blue 0x11, and becomes 0x332211.
            const unsigned rgb = ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
            if (screen[static_cast<std::size_t>(y * w + x)] != rgb) ++differing;
        }
    // The window shows the very picture the form renders headless.
    EXPECT_EQ(differing, 0) << "of " << w * h << " pixels";
}

TEST_F(OnScreen, WindowFollowsTheModel) {
    TSampleForm s;
    s.Form.Show();
    Fl_Double_Window* window = Shown(s.Form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(std::string(window->label()), "Sample");
    EXPECT_EQ(window->x(), 40);
    EXPECT_EQ(window->y(), 30);
    EXPECT_EQ(window->w(), 320);
    EXPECT_EQ(window->h(), 200);

    // The label is checked with no loop in between, so the caption has to reach the FLTK window at
    // once. The size is asked of the X server instead, which takes it later, hence the wait.
    s.Form.SetCaption("Renamed");
    s.Form.SetBounds(60, 50, 300, 180);
    EXPECT_EQ(std::string(window->label()), "Renamed");
    EXPECT_TRUE(LoopUntil([&] {
        XWindowAttributes a;
        XGetWindowAttributes(fl_display, fl_xid(window), &a);
        return a.width == 300 && a.height == 180;
    })) << "the X window did not take the model's size";

    s.Form.Hide();
    EXPECT_TRUE(LoopUntil([&] { return !window->shown() || !window->visible(); }));
    // The same `window` pointer is used after hiding and showing, so the form has to keep its FLTK
    // window across both.
    s.Form.Show();
    EXPECT_TRUE(LoopUntil([&] { return window->shown() && window->visible(); }));

    // Sized from outside (a user, a window manager): the model follows.
    int resized = 0;
    // Attached only now, so that the SetBounds above is not counted.
    s.Form.OnResize = [&](TObject*) { ++resized; };
    // Goes straight to the server, past the form and the widgetset, so the model can learn of the
    // change only from the event that comes back. Position and size travel in one such event,
    // which is why Left and Top need no wait of their own.
    XMoveResizeWindow(fl_display, fl_xid(window), 70, 60, 340, 220);
    EXPECT_TRUE(LoopUntil([&] { return s.Form.Width() == 340 && s.Form.Height() == 220; }));
    EXPECT_EQ(s.Form.Left(), 70);
    EXPECT_EQ(s.Form.Top(), 60);
    EXPECT_GE(resized, 1);
}

TEST_F(OnScreen, FreedFormTakesItsWindowAway) {
    auto form = std::make_unique<TSampleForm>();
    form->Form.Show();
    Fl_Double_Window* window = Shown(form->Form);
    ASSERT_NE(window, nullptr);
    // Taken while the window exists; after the reset `window` may dangle and only the id can still
    // be looked for.
    const Window xid = fl_xid(window);
    form.reset();
    EXPECT_TRUE(LoopUntil([&] { return Fl::first_window() == nullptr; }));
    // The server no longer has it.
    XSync(fl_display, False);
    // Top-level windows are direct children of the root here, as no window manager runs to put
    // them into frames. With no children the pointer may be null and the count 0, which std::find
    // takes as an empty range.
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    ASSERT_TRUE(
        XQueryTree(fl_display, DefaultRootWindow(fl_display), &root, &parent, &children, &count));
    const bool listed = std::find(children, children + count, xid) != children + count;
    // The list is allocated by Xlib and has to be released with XFree.
    if (children) XFree(children);
    EXPECT_FALSE(listed);
}

TEST_F(OnScreen, ClickHandlerMayFreeItsOwnForm) {
    // Held by a raw pointer because the click handler does the deleting, while the click on the
    // form's own button is still being dispatched.
    auto* s = new TSampleForm;
    bool freed = false;
    s->Button->OnClick = [&](TObject*) {
        delete s;
        freed = true;
    };
    s->Form.Show();
    ASSERT_NE(Shown(s->Form), nullptr);
    // Read before the click, as the form may be gone once the loop has run.
    const int left = s->Form.Left(), top = s->Form.Top();
    ASSERT_TRUE(RunProgram({"xdotool", "mousemove", std::to_string(left + 130),
                            std::to_string(top + 64), "click", "1"}));
    EXPECT_TRUE(LoopUntil([&] { return freed; }));
    EXPECT_TRUE(LoopUntil([] { return Fl::first_window() == nullptr; }));
    // Input that follows finds no window and no form.
    ASSERT_TRUE(RunProgram({"xdotool", "click", "1"}));
    // There is nothing to assert: the loop runs for 200 ms so that the stray click is dispatched,
    // and the test passes if that does no harm.
    LoopUntil([] { return false; }, std::chrono::milliseconds(200));
}

TEST_F(OnScreen, RealClickRunsTheButtonsOnClick) {
    TSampleForm s;
    std::vector<std::string> seen;
    s.Button->OnClick = [&](TObject* sender) {
        seen.push_back(sender == s.Button ? "button" : "other");
    };
    s.Check->OnClick = [&](TObject*) { seen.push_back("check"); };
    s.Form.Show();
    ASSERT_NE(Shown(s.Form), nullptr);
    Click(s.Form, 130, 64);
    // The first click must be handled before the second is sent, which fixes the order compared
    // below.
    EXPECT_TRUE(LoopUntil([&] { return !seen.empty(); }));
    Click(s.Form, 100, 100);
    EXPECT_TRUE(LoopUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (std::vector<std::string>{"button", "check"}));
    EXPECT_FALSE(s.Check->Checked());
    // A click on the empty form clicks nothing.
    Click(s.Form, 300, 180);
    // That something does not happen can only be shown by waiting: the constant false keeps the
    // loop running for the full 200 ms, time enough for a wrong click to show up in `seen`.
    LoopUntil([] { return false; }, std::chrono::milliseconds(200));
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(OnScreen, TypingIntoAnEditChangesItsText) {
    TSampleForm s;
    int changes = 0;
    s.Edit->OnChange = [&](TObject*) { ++changes; };
    std::vector<std::uint16_t> keys;
    // Records key codes, not text, so the test sees both halves of a key press: the code here and
    // the character in Text.
    s.Edit->OnKeyDown = [&](TObject*, std::uint16_t& key, TShiftState) { keys.push_back(key); };
    s.Form.Show();
    Fl_Double_Window* window = Shown(s.Form);
    ASSERT_NE(window, nullptr);
    Click(s.Form, 100, 20);
    ASSERT_TRUE(LoopUntil([&] { return s.Edit->Focused(); }));
    // No window manager hands out the keyboard focus, so the X window is given it explicitly. The
    // edit's own focus, checked above, only decides which control inside the form gets the keys.
    ASSERT_TRUE(RunProgram({"xdotool", "windowfocus", "--sync", std::to_string(fl_xid(window))}));
    // Typed text arrives as the keyboard layout makes it, UTF-8 included.
    ASSERT_TRUE(RunProgram({"xdotool", "type", "--delay", "20", "Hi 5"}));
    EXPECT_TRUE(LoopUntil([&] { return s.Edit->Text() == "Hi 5"; })) << s.Edit->Text();
    ASSERT_TRUE(RunProgram({"xdotool", "key", "BackSpace", "BackSpace"}));
    EXPECT_TRUE(LoopUntil([&] { return s.Edit->Text() == "Hi"; })) << s.Edit->Text();
    // A key outside the layout: xdotool maps it for a moment, so the loop
    // must be running while it types. Its text arrives as UTF-8.
    fltktest::TChild typist({"xdotool", "key", "--delay", "200", "eacute"});
    EXPECT_TRUE(LoopUntil([&] { return s.Edit->Text() == "Hi\xC3\xA9"; })) << s.Edit->Text();
    ASSERT_TRUE(typist.Wait());
    // Four characters, two deletions and the accented letter make seven edits; the check asks for
    // at least six.
    EXPECT_GE(changes, 6);
    // A letter's key code is its upper-case character, so 'H' is looked for; the "i" would show up
    // as 'I'.
    EXPECT_NE(std::find(keys.begin(), keys.end(), 'H'), keys.end());
    EXPECT_NE(std::find(keys.begin(), keys.end(), VK_BACK), keys.end());
}

TEST_F(OnScreen, WindowFocusActivatesItsForm) {
    TSampleForm a, b;
    // Placed to the right of the first form, which ends at x 360, so the two windows do not
    // overlap.
    b.Form.SetBounds(400, 30, 320, 200);
    std::vector<std::string> seen;
    a.Form.OnActivate = [&](TObject*) { seen.push_back("a+"); };
    a.Form.OnDeactivate = [&](TObject*) { seen.push_back("a-"); };
    b.Form.OnActivate = [&](TObject*) { seen.push_back("b+"); };
    a.Form.Show();
    b.Form.Show();
    Fl_Double_Window* wa = Shown(a.Form);
    ASSERT_NE(wa, nullptr);
    ASSERT_NE(Shown(b.Form), nullptr);
    ASSERT_TRUE(RunProgram({"xdotool", "windowfocus", "--sync", std::to_string(fl_xid(wa))}));
    // The form's own flag and the Screen's active form are both checked, since both have to follow
    // the X focus.
    EXPECT_TRUE(LoopUntil([&] { return a.Form.Active(); }));
    EXPECT_EQ(vcl::Screen().ActiveForm(), &a.Form);
    Fl_Double_Window* wb = ws_->FormWindow(&b.Form);
    ASSERT_TRUE(RunProgram({"xdotool", "windowfocus", "--sync", std::to_string(fl_xid(wb))}));
    EXPECT_TRUE(LoopUntil([&] { return b.Form.Active(); }));
    EXPECT_FALSE(a.Form.Active());
    // Showing the forms may already have activated them, so the start of the list is left open and
    // only the last two entries are compared. The size check also keeps `end() - 2` within the
    // vector.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(seen.end() - 2, seen.end()),
              (std::vector<std::string>{"a-", "b+"}));
}

TEST_F(OnScreen, CloseBoxAsksOnCloseQuery) {
    TSampleForm s;
    int asked = 0;
    // Refuses the first request and allows the second: `asked` becomes 1, and 1 > 1 is false; then
    // 2 > 1 is true.
    s.Form.OnCloseQuery = [&](TObject*, bool& canClose) { canClose = ++asked > 1; };
    s.Form.Show();
    Fl_Double_Window* window = Shown(s.Form);
    ASSERT_NE(window, nullptr);
    // What a window manager sends for the close box.
    auto requestClose = [&] {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = fl_xid(window);
        e.xclient.message_type = XInternAtom(fl_display, "WM_PROTOCOLS", False);
        // Format 32 makes the data an array of longs: the protocol atom first, then a timestamp.
        e.xclient.format = 32;
        e.xclient.data.l[0] = static_cast<long>(XInternAtom(fl_display, "WM_DELETE_WINDOW", False));
        e.xclient.data.l[1] = CurrentTime;
        // With an empty event mask the server delivers the event to the client that created the
        // window, which is this process. It therefore comes in through the loop like any other
        // input.
        XSendEvent(fl_display, fl_xid(window), False, NoEventMask, &e);
        // XSendEvent only queues the request; the flush sends it off without waiting for a reply.
        XFlush(fl_display);
    };
    requestClose();
    EXPECT_TRUE(LoopUntil([&] { return asked == 1; }));
    EXPECT_TRUE(s.Form.Visible()) << "refused: the form stays";
    requestClose();
    EXPECT_TRUE(LoopUntil([&] { return asked == 2 && !s.Form.Visible(); }));
    EXPECT_TRUE(LoopUntil([&] { return !window->visible() || !window->shown(); }));
}

TEST_F(OnScreen, ShowModalReturnsTheClickedButtonsResult) {
    TSampleForm s;
    // Clicking a button with a modal result hands that result to the form, which ends ShowModal.
    // The click below at (170, 94) is the form's (130, 64), and its 0.8 second delay gives the
    // dialog time to come up.
    s.Button->SetModalResult(mrOk);
    // The click comes while ShowModal waits in the loop.
    fltktest::TChild clicker({"xdotool", "sleep", "0.8", "mousemove", "170", "94", "click", "1"});
    // Should the click miss, the dialog is cancelled rather than left open.
    const int giveUp = Application().SetTimer(10000, [&] { s.Form.ModalResult = mrAbort; });
    const TModalResult result = s.Form.ShowModal();
    Application().KillTimer(giveUp);
    EXPECT_EQ(result, mrOk);
    EXPECT_FALSE(s.Form.Visible());
}

TEST_F(OnScreen, LoopWakesForTimersAndOtherThreads) {
    TSampleForm s;
    s.Form.Show();
    ASSERT_NE(Shown(s.Form), nullptr);
    TApplication& app = Application();
    // A timer ticks while the window is up.
    int ticks = 0;
    const int timer = app.SetTimer(30, [&] { ++ticks; });
    // LoopUntil has a timer of its own that wakes the loop, so the test counts the ticks of this
    // one rather than the returns of HandleMessage.
    EXPECT_TRUE(LoopUntil([&] { return ticks >= 3; }));
    app.KillTimer(timer);

    // A message posted from another thread ends a wait that has no deadline.
    std::vector<std::string> order;
    // The hook refers to the local `order`, so the previous hook must be put back before the test
    // ends.
    auto previous =
        app.SetIdleHook([&](bool before) { order.push_back(before ? "wait" : "woke"); });
    std::atomic<bool> handled{false};
    struct TTarget : TMessageTarget {
        std::atomic<bool>* Flag;
        void WndProc(TMessage&) override { *Flag = true; }
        ~TTarget() override { ReleaseMessages(); }
    };
    auto target = std::make_unique<TTarget>();
    target->Flag = &handled;
    // The pause lets the main thread enter its wait first, so that the message has to wake it and
    // is not simply found in the queue.
    std::thread poster([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        app.PostMessage(target.get(), 0x8001);
    });
    const auto start = std::chrono::steady_clock::now();
    // Calls HandleMessage directly because LoopUntil's 20 ms timer would end the wait by itself
    // and hide a post that wakes nothing. The time limit is checked only between calls.
    while (!handled && std::chrono::steady_clock::now() - start < std::chrono::seconds(10))
        app.HandleMessage();
    // Joined before `target` goes out of scope, as the thread uses it.
    poster.join();
    app.SetIdleHook(previous);
    EXPECT_TRUE(handled);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    ASSERT_GE(order.size(), 2u);
    // The hook has to come in pairs: a wait is announced before it starts, and the last one has
    // been closed by the time HandleMessage returns.
    EXPECT_EQ(order.front(), "wait");
    EXPECT_EQ(order.back(), "woke");
}

TEST_F(OnScreen, InputReachesHandlersWithTheIdleGivenBack) {
    TSampleForm s;
    std::vector<std::string> order;
    s.Button->OnClick = [&](TObject*) { order.push_back("click"); };
    s.Form.Show();
    ASSERT_NE(Shown(s.Form), nullptr);
    // Installed after the form is up, so the record starts just before the click.
    auto previous =
        Application().SetIdleHook([&](bool before) { order.push_back(before ? "wait" : "woke"); });
    Click(s.Form, 130, 64);
    EXPECT_TRUE(
        LoopUntil([&] { return std::find(order.begin(), order.end(), "click") != order.end(); }));
    Application().SetIdleHook(previous);
    // Every handler runs between a "woke" and the next "wait".
    bool waiting = false;
    for (const std::string& e : order) {
        if (e == "click") {
            EXPECT_FALSE(waiting) << "a handler ran during the wait";
        }
        if (e == "wait") waiting = true;
        if (e == "woke") waiting = false;
    }
}

TEST_F(OnScreen, MainMenuWorksWithMouseAndKeyboard) {
    TSampleForm s;
    auto* menu = new TMainMenu(&s.Form);
    auto* file = new TMenuItem(menu);
    file->SetCaption("&File");
    menu->Items()->Add(file);
    auto* open = new TMenuItem(menu);
    open->SetCaption("&Open");
    open->SetShortCut(ShortCut('O', TShiftState{TShiftStateFlag::ssCtrl}));
    file->Add(open);
    int opened = 0;
    // Counts across the whole test: 1 after the mouse, 2 after the shortcut, 3 after the
    // accelerator, so each step also shows that the one before did not fire twice.
    open->OnClick = [&](TObject*) { ++opened; };
    s.Form.SetMenu(menu);
    s.Form.Show();
    Fl_Double_Window* window = Shown(s.Form);
    ASSERT_NE(window, nullptr);
    // The bar sits above the client area, which keeps its size.
    EXPECT_EQ(window->h(), 200 + 25);
    // Mouse: open "File", pick "Open" under it. The open menu runs a loop of
    // its own, so the clicks come from a script running beside the test
    // (ending with Escape, which closes a menu a click missed).
    fltktest::TChild mouse({"xdotool", "mousemove", "55", "42", "click", "1", "sleep", "0.5",
                            "mousemove", "65", "67", "click", "1", "sleep", "0.5", "key",
                            "Escape"});
    EXPECT_TRUE(LoopUntil([&] { return opened == 1; }));
    // Lets the script send its closing Escape before the next step, so that the key cannot disturb
    // the shortcut.
    ASSERT_TRUE(mouse.Wait());
    // Keyboard: the item's shortcut.
    ASSERT_TRUE(RunProgram({"xdotool", "windowfocus", "--sync", std::to_string(fl_xid(window))}));
    // The loop stands still while xdotool runs; the key press is handled in the LoopUntil that
    // follows.
    ASSERT_TRUE(RunProgram({"xdotool", "key", "ctrl+o"}));
    EXPECT_TRUE(LoopUntil([&] { return opened == 2; }));
    // Keyboard: the accelerator opens the menu, the arrows and Enter pick.
    fltktest::TChild keys({"xdotool", "key", "alt+f", "sleep", "0.5", "key", "Down", "sleep", "0.2",
                           "key", "Return", "sleep", "0.5", "key", "Escape"});
    EXPECT_TRUE(LoopUntil([&] { return opened == 3; }));
    ASSERT_TRUE(keys.Wait());
    // A click in the client area is still the client's.
    int clicks = 0;
    // Attached only now, so that the menu clicks above cannot be counted.
    s.Button->OnClick = [&](TObject*) { ++clicks; };
    // Spelled out because the Click helper leaves out the bar: form top 30, bar 25 and button row
    // 64 give y 119.
    ASSERT_TRUE(
        RunProgram({"xdotool", "mousemove", "170", std::to_string(30 + 25 + 64), "click", "1"}));
    EXPECT_TRUE(LoopUntil([&] { return clicks == 1; }));
}

TEST_F(OnScreen, PopupMenuOpensOnRightClick) {
    TSampleForm s;
    auto* popup = new TPopupMenu(&s.Form);
    auto* item = new TMenuItem(popup);
    item->SetCaption("Copy");
    popup->Items()->Add(item);
    int chosen = 0;
    item->OnClick = [&](TObject*) { ++chosen; };
    // The menu belongs to the button alone, so the right click has to land on it: (170, 94) is the
    // form's (130, 64). As with the main menu, the clicks come from a process beside the test.
    s.Button->SetPopupMenu(popup);
    s.Form.Show();
    ASSERT_NE(Shown(s.Form), nullptr);
    // The second click lands on the menu's one item, just below the pointer.
    fltktest::TChild picker({"xdotool", "mousemove", "170", "94", "click", "3", "sleep", "0.5",
                             "mousemove_relative", "15", "10", "click", "1", "sleep", "0.5", "key",
                             "Escape"});
    // The relative move takes the pointer from (170, 94) to (185, 104), onto the item, if the menu
    // opens at the pointer.
    EXPECT_TRUE(LoopUntil([&] { return chosen == 1; }));
}

TEST_F(OnScreen, ScreenAndClipboardComeFromTheDisplay) {
    // These are the values TXvfb::Start passes to Xvfb, 1024x768x24 and 96 dpi, so the two places
    // must change together.
    EXPECT_EQ(vcl::Screen().Width(), 1024);
    EXPECT_EQ(vcl::Screen().Height(), 768);
    EXPECT_EQ(vcl::Screen().PixelsPerInch(), 96);
    EXPECT_TRUE(vcl::Screen().ShowsWindows());
    // The text ends in a check mark, three bytes in UTF-8, so a conversion to a single-byte
    // encoding on the way would show.
    ws_->SetClipboardText("copied \xE2\x9C\x93");
    EXPECT_EQ(ws_->ClipboardText(), "copied \xE2\x9C\x93");
}

} // namespace
