/*
 * Drives trees of controls through the headless widgetset and compares geometry, focus, peers,
 * pixels and lifetimes with exact values. Event tests bind a Log to the handlers of interest and
 * compare its lines with a full expected sequence, so an extra, missing or reordered event fails
 * too. Input enters through a form's or control's MouseDown, MouseMove, MouseUp and KeyDown, the
 * same calls a backend would make. The screen, the application loop and the widgetset outlive each
 * test, so peer counts are taken relative to a starting value and a replaced widgetset is put
 * back.
 */
#include "vcl/Controls.h"
#include "vcl/ControlsImageList.h"
#include "vcl/Forms.h"
#include "vcl/SysUtils.h"
#include "vcl/widgetset/HeadlessWidgetset.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Records the events it is bound to as "Event:Name" lines.
struct Log {
    std::vector<std::string> Lines;
    // Extra work for a click, such as freeing the sender's form; empty means the click is only
    // logged.
    std::function<void(TObject*)> OnClickAction;
    // Written into the key by KeyDown; 0xFFFF leaves the key as it came, 0 swallows it.
    std::uint16_t KeyReplacement = 0xFFFF;
    // The answer DragOver gives to every question, until a test changes it.
    bool AcceptDrop = true;

    // A null pointer, or an object that is not a component, gives "?" because the cast then yields
    // null.
    static std::string NameOf(TObject* o) {
        auto* c = dynamic_cast<TComponent*>(o);
        return c ? c->Name() : std::string("?");
    }
    void Click(TObject* s) {
        // The name is read and stored before the action runs, since the action may free the
        // sender.
        Lines.push_back("Click:" + NameOf(s));
        if (OnClickAction) OnClickAction(s);
    }
    void DblClick(TObject* s) { Lines.push_back("DblClick:" + NameOf(s)); }
    void Enter(TObject* s) { Lines.push_back("Enter:" + NameOf(s)); }
    void Exit(TObject* s) { Lines.push_back("Exit:" + NameOf(s)); }
    void Activate(TObject* s) { Lines.push_back("Activate:" + NameOf(s)); }
    void Deactivate(TObject* s) { Lines.push_back("Deactivate:" + NameOf(s)); }
    void Resize(TObject* s) { Lines.push_back("Resize:" + NameOf(s)); }
    // Logs button ordinal, shift bits and point. The bits are a mask by ordinal: Shift (0) and the
    // left button (3) give 1 + 8 = 9.
    void MouseDown(TObject* s, TMouseButton b, TShiftState shift, std::int32_t x, std::int32_t y) {
        Lines.push_back(Format("Down:%s:%d:%d:%d,%d", {NameOf(s), static_cast<int>(b),
                                                       static_cast<int>(shift.Bits()), x, y}));
    }
    void MouseUp(TObject* s, TMouseButton, TShiftState, std::int32_t x, std::int32_t y) {
        Lines.push_back(Format("Up:%s:%d,%d", {NameOf(s), x, y}));
    }
    void KeyDown(TObject* s, std::uint16_t& key, TShiftState) {
        // The key is logged as received, before any replacement, so the line shows what this
        // handler saw.
        Lines.push_back(Format("Key:%s:%d", {NameOf(s), static_cast<int>(key)}));
        if (KeyReplacement != 0xFFFF) key = KeyReplacement;
    }
    void DragOver(TObject* s, TObject* source, std::int32_t, std::int32_t, TDragState state,
                  bool& accept) {
        Lines.push_back(
            Format("Over:%s:%s:%d", {NameOf(s), NameOf(source), static_cast<int>(state)}));
        // The parameter is a reference, so this is the reply the drag code reads.
        accept = AcceptDrop;
    }
    void DragDrop(TObject* s, TObject* source, std::int32_t x, std::int32_t y) {
        Lines.push_back(Format("Drop:%s:%s:%d,%d", {NameOf(s), NameOf(source), x, y}));
    }
    void EndDrag(TObject* s, TObject* target, std::int32_t, std::int32_t) {
        // A null target is an expected result here, a refused drop, so it gets its own word
        // instead of NameOf's "?".
        Lines.push_back("End:" + NameOf(s) + ":" + (target ? NameOf(target) : std::string("nil")));
    }
    // The number is in hex and the message is not passed on to anything.
    void Message(TMessage& m) { Lines.push_back(Format("Msg:%x", {static_cast<int>(m.Msg)})); }
};

// The parent is also made the owner, so the returned pointer is borrowed: the tree frees the
// control, and a test deletes one only to check what that does.
template <class T> T* Make(TWinControl* parent, const char* name, TRect bounds) {
    auto* c = new T(parent);
    c->SetName(name);
    c->SetBoundsRect(bounds);
    c->SetParent(parent);
    return c;
}

// A windowed control Tab stops at, as an edit or a button would be.
struct TFocusable : TWinControl {
    // A plain TWinControl is passed over by Tab, so the tab stop has to be switched on here.
    explicit TFocusable(TComponent* owner) : TWinControl(owner) { SetTabStop(true); }
};

} // namespace

TEST(Controls, ParentingKeepsOrderCountsAndRefusesCycles) {
    TForm form(nullptr);
    // The form gets panel at index 0 and a at index 1; inner sits in the panel and does not count
    // for the form.
    auto* panel = Make<TWinControl>(&form, "panel", Bounds(0, 0, 100, 100));
    auto* a = Make<TControl>(&form, "a", Bounds(0, 0, 10, 10));
    auto* inner = Make<TWinControl>(panel, "inner", Bounds(0, 0, 50, 50));
    EXPECT_EQ(form.ControlCount(), 2);
    EXPECT_EQ(form.Controls(0), panel);
    EXPECT_EQ(form.Controls(1), a);
    EXPECT_THROW(form.Controls(2), EListError);

    a->SetParent(panel); // moves: out of the form, into the panel
    EXPECT_EQ(form.ControlCount(), 1);
    EXPECT_EQ(panel->ControlCount(), 2);
    EXPECT_EQ(a->Parent(), panel);

    // A control can be neither its own parent nor the child of its descendant: inner is inside
    // panel, so the second call would close a loop.
    EXPECT_THROW(panel->SetParent(panel), EInvalidOperation);
    EXPECT_THROW(panel->SetParent(inner), EInvalidOperation);
    // The refused calls must leave the old parent in place, not a half-moved control.
    EXPECT_EQ(panel->Parent(), &form);

    delete a; // a freed control leaves its parent
    EXPECT_EQ(panel->ControlCount(), 1);
}

TEST(Controls, FreeingAParentFreesItsChildrenEvenWhenOthersOwnThem) {
    // Owner and parent are deliberately different objects here: the owner component owns panel and
    // child, while the form is only at the top of their parent chain.
    TComponent owner(nullptr);
    auto* form = new TForm(nullptr);
    auto* panel = new TWinControl(&owner);
    panel->SetParent(form);
    auto* child = new TControl(&owner);
    child->SetParent(panel);
    // The guards watch the two objects without keeping them alive, so they can be asked after the
    // pointers have gone stale.
    TObjectGuard p(panel), c(child);
    delete form;
    EXPECT_FALSE(p.Alive());
    EXPECT_FALSE(c.Alive());
    // The freed controls must also have left their owner, or its destructor at the end of the test
    // would free them a second time.
    EXPECT_EQ(owner.ComponentCount(), 0);
}

TEST(Controls, AlignedControlsFollowTheParentInTheFrameworksOrder) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    // Created in an order other than the layout order: the client one first.
    auto* client = Make<TWinControl>(&form, "client", Bounds(0, 0, 10, 10));
    auto* left = Make<TWinControl>(&form, "left", Bounds(0, 0, 40, 10));
    auto* bottom = Make<TWinControl>(&form, "bottom", Bounds(0, 0, 10, 20));
    auto* top = Make<TWinControl>(&form, "top", Bounds(0, 0, 10, 30));
    auto* right = Make<TWinControl>(&form, "right", Bounds(0, 0, 50, 10));
    // Each call lays the form out again, so the final result must not depend on the order in which
    // the alignments were set.
    client->SetAlign(TAlign::alClient);
    left->SetAlign(TAlign::alLeft);
    bottom->SetAlign(TAlign::alBottom);
    top->SetAlign(TAlign::alTop);
    right->SetAlign(TAlign::alRight);

    // Expected bounds at 300x200 and then at 400x250. Top and bottom take the full width first,
    // leaving 200 - 30 - 20 = 150 in height; left and right take 40 and 50 of that band, leaving
    // the client 300 - 40 - 50 = 210 in width.
    struct Row {
        TControl* Control;
        TRect Before, After;
    } rows[] = {
        {top, Bounds(0, 0, 300, 30), Bounds(0, 0, 400, 30)},
        {bottom, Bounds(0, 180, 300, 20), Bounds(0, 230, 400, 20)},
        {left, Bounds(0, 30, 40, 150), Bounds(0, 30, 40, 200)},
        {right, Bounds(250, 30, 50, 150), Bounds(350, 30, 50, 200)},
        {client, Bounds(40, 30, 210, 150), Bounds(40, 30, 310, 200)},
    };
    for (const Row& r : rows)
        EXPECT_EQ(r.Control->BoundsRect(), r.Before) << r.Control->Name();
    Log log;
    // Bound only after the first layout, so the log holds nothing but the effect of the next
    // SetBounds.
    client->OnResize.Bind(&log, &Log::Resize);
    form.SetBounds(0, 0, 400, 250);
    for (const Row& r : rows)
        EXPECT_EQ(r.Control->BoundsRect(), r.After) << r.Control->Name();
    // Width and height both changed, yet the client reports a single resize.
    EXPECT_EQ(log.Lines, std::vector<std::string>{"Resize:client"});

    // Two top panels keep their order; a hidden one gives its room up.
    auto* top2 = Make<TWinControl>(&form, "top2", Bounds(0, 100, 10, 10));
    // It was created at y = 100, below top, so it docks under top's 30 pixels and not above them.
    top2->SetAlign(TAlign::alTop);
    EXPECT_EQ(top2->Top(), 30);
    top->Hide();
    EXPECT_EQ(top2->Top(), 0);
    // With top hidden, only top2's 10 pixels are taken above: the client starts at 10 and keeps
    // 250 - 10 - 20 = 220 in height.
    EXPECT_EQ(client->BoundsRect(), Bounds(40, 10, 310, 220));
}

TEST(Controls, MouseInputReachesTheControlUnderThePointAndClicksOnDownAndUpOnIt) {
    TForm form(nullptr);
    form.SetName("form");
    // The form's own position must not matter: the points passed below are relative to the form,
    // not to the screen.
    form.SetBounds(100, 100, 300, 200);
    form.Show();
    auto* panel = Make<TWinControl>(&form, "panel", Bounds(10, 10, 200, 100));
    auto* a = Make<TWinControl>(panel, "a", Bounds(5, 5, 50, 20));
    auto* b = Make<TWinControl>(panel, "b", Bounds(100, 5, 50, 20));
    Log log;
    // All four levels are bound to one log, so an event that reached the wrong control, or bubbled
    // to a parent, would add a line. The casts give the braced list a single element type.
    for (TControl* c : {static_cast<TControl*>(&form), static_cast<TControl*>(panel),
                        static_cast<TControl*>(a), static_cast<TControl*>(b)}) {
        c->OnClick.Bind(&log, &Log::Click);
        c->OnMouseDown.Bind(&log, &Log::MouseDown);
        c->OnMouseUp.Bind(&log, &Log::MouseUp);
        c->OnDblClick.Bind(&log, &Log::DblClick);
    }
    const TShiftState shift{TShiftStateFlag::ssShift};
    form.MouseDown(TMouseButton::mbLeft, shift, 17, 18); // a at (2, 3)
    // The click is reported before the mouse-up event, as the expected lines below show.
    form.MouseUp(TMouseButton::mbLeft, {}, 18, 19);
    // Shift and the left button (ordinals 0 and 3), the point in a's coordinates.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Down:a:0:9:2,3", "Click:a", "Up:a:3,4"}));

    log.Lines.clear(); // down on a, up on b: the up goes to a, outside it: no click
    form.MouseDown(TMouseButton::mbLeft, {}, 17, 18);
    // The press on a captured the mouse. The point is still given in a's coordinates: 117 - 10 - 5
    // = 102, beyond its width of 50.
    form.MouseUp(TMouseButton::mbLeft, {}, 117, 18);
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Down:a:0:8:2,3", "Up:a:102,3"}));

    log.Lines.clear(); // a disabled or hidden control ignores input; the control behind it gets it
    a->SetEnabled(false);
    b->Hide();
    // With a disabled, the same point falls to the panel, at 17 - 10 = 7 and 18 - 10 = 8.
    form.MouseDown(TMouseButton::mbLeft, {}, 17, 18);
    form.MouseUp(TMouseButton::mbLeft, {}, 17, 18);
    // Input sent straight to the disabled control is dropped as well, so the check does not live
    // in the form's hit test alone.
    a->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
    a->MouseUp(TMouseButton::mbLeft, {}, 1, 1);
    b->Click(); // a direct call is no input: it still clicks
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Down:panel:0:8:7,8", "Click:panel",
                                                   "Up:panel:7,8", "Click:b"}));

    log.Lines.clear();
    a->SetEnabled(true);
    form.MouseDown(TMouseButton::mbLeft, TShiftState{TShiftStateFlag::ssDouble}, 17, 18);
    // The double click comes before the press. The bits are 8 for the left button plus 64 for the
    // double flag, 72 in all, and no click follows because the button is not released.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"DblClick:a", "Down:a:0:72:2,3"}));
}

TEST(Controls, FocusFiresEnterAndExitAndTabFollowsTheTabOrder) {
    TForm form(nullptr);
    form.SetName("form");
    auto* a = Make<TFocusable>(&form, "a", Bounds(0, 0, 10, 10));
    Make<TWinControl>(&form, "noStop", Bounds(0, 20, 10, 10)); // no TabStop
    auto* b = Make<TFocusable>(&form, "b", Bounds(0, 40, 10, 10));
    auto* c = Make<TFocusable>(&form, "c", Bounds(0, 60, 10, 10));
    Log log;
    for (TWinControl* w : std::vector<TWinControl*>{a, b, c}) {
        w->OnEnter.Bind(&log, &Log::Enter);
        w->OnExit.Bind(&log, &Log::Exit);
    }
    form.OnActivate.Bind(&log, &Log::Activate);
    // Being enabled and a tab stop is not enough to take the focus: while the form is hidden,
    // CanFocus says no and SetFocus raises.
    EXPECT_FALSE(a->CanFocus()); // the form is not shown yet
    EXPECT_THROW(a->SetFocus(), EInvalidOperation);

    // Moving c to the front pushes the others back by one, so a goes from 0 to 1.
    c->SetTabOrder(0); // c, a, noStop, b
    EXPECT_EQ(a->TabOrder(), 1);
    form.Show(); // the first control in the tab order takes the focus
    EXPECT_TRUE(c->Focused());
    EXPECT_EQ(form.ActiveControl(), c);
    EXPECT_EQ(Screen().ActiveControl(), c);
    EXPECT_EQ(Screen().ActiveForm(), &form);

    // KeyDown takes the key by reference, so it needs a variable. The three calls share it, which
    // works only while a handled Tab leaves the value unchanged.
    std::uint16_t tab = VK_TAB;
    form.KeyDown(tab, {});
    EXPECT_TRUE(a->Focused());
    b->SetEnabled(false);
    form.KeyDown(tab, {}); // skips noStop (no TabStop) and b (disabled), wraps to c
    EXPECT_TRUE(c->Focused());
    b->SetEnabled(true);
    form.KeyDown(tab, TShiftState{TShiftStateFlag::ssShift}); // backwards from c wraps to b
    EXPECT_TRUE(b->Focused());
    // The form is activated before its first control is entered, and each move exits the old
    // control before entering the new one. The comparison comes before the delete, so whatever
    // freeing b may log is not part of it.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Activate:form", "Enter:c", "Exit:c", "Enter:a",
                                                   "Exit:a", "Enter:c", "Exit:c", "Enter:b"}));

    delete b; // the form's and the screen's references to a freed control read nil
    EXPECT_EQ(form.ActiveControl(), nullptr);
    EXPECT_EQ(Screen().ActiveControl(), nullptr);
}

TEST(Controls, KeysGoToTheFocusedControlAndKeyPreviewFormsSeeThemFirst) {
    TForm form(nullptr);
    form.SetName("form");
    auto* edit = Make<TFocusable>(&form, "edit", Bounds(0, 0, 10, 10));
    form.Show();
    Log log;
    // Both levels write to the same log, so its lines show who saw the key and in which order.
    edit->OnKeyDown.Bind(&log, &Log::KeyDown);
    form.OnKeyDown.Bind(&log, &Log::KeyDown);
    std::uint16_t key = 65;
    form.KeyDown(key, {});
    // Without KeyPreview the form routes the key to its focused control and its own OnKeyDown
    // stays silent.
    EXPECT_EQ(log.Lines, std::vector<std::string>{"Key:edit:65"});

    form.KeyPreview = true;
    log.Lines.clear();
    log.KeyReplacement = 0; // the form swallows it
    key = 66;
    form.KeyDown(key, {});
    // The zero written by the form's handler travels back through the reference to the caller, and
    // it keeps the key from edit, which logs nothing.
    EXPECT_EQ(key, 0);
    EXPECT_EQ(log.Lines, std::vector<std::string>{"Key:form:66"});
}

TEST(Controls, AReplacedWindowProcSeesEachMessageOnceAndTheControlKeepsWorking) {
    TForm form(nullptr);
    form.Show();
    auto* w = Make<TWinControl>(&form, "w", Bounds(0, 0, 50, 50));
    Log log;
    // The replacement only logs and forwards nothing, so the mouse event below shows that the
    // control still handles the message itself.
    w->SetWindowProc(TWndMethod(&log, &Log::Message));
    w->OnMouseDown.Bind(&log, &Log::MouseDown);
    w->MouseDown(TMouseButton::mbLeft, {}, 1, 2);
    // 201 is hex, the Windows left-button-down message. The replaced procedure sees it before the
    // event handler runs.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Msg:201", "Down:w:0:8:1,2"}));
    log.Lines.clear();
    w->SetWindowProc(nullptr); // the control's own procedure alone
    w->MouseDown(TMouseButton::mbLeft, {}, 1, 2);
    EXPECT_EQ(log.Lines, std::vector<std::string>{"Down:w:0:8:1,2"});
}

TEST(Controls, HandlesAreOpaqueNumbersMadeOnFirstReadParentsFirst) {
    THeadlessWidgetset& ws = HeadlessWidgetset();
    // The widgetset is shared with other tests, so only the difference from this count means
    // anything.
    const int before = ws.PeerCount();
    {
        TForm form(nullptr);
        auto* child = Make<TWinControl>(&form, "child", Bounds(1, 2, 30, 40));
        child->SetCaption("hello");
        EXPECT_FALSE(form.HandleAllocated());
        // Reading the child's handle is what makes the peers: the form's comes first because the
        // child's peer needs it as its parent.
        const THandle h = child->Handle();
        EXPECT_TRUE(form.HandleAllocated());
        EXPECT_EQ(h, child->Handle());
        const auto* peer = ws.Peer(h);
        // An assertion that ends the test, because the next lines read through the pointer.
        ASSERT_NE(peer, nullptr);
        EXPECT_EQ(peer->Parent, form.Handle());
        // Bounds, caption and visibility set before the peer existed must be carried over when it
        // is made.
        EXPECT_EQ(peer->Bounds, Bounds(1, 2, 30, 40));
        EXPECT_EQ(peer->Text, "hello");
        EXPECT_FALSE(peer->Visible); // the form is hidden
        form.Show();
        EXPECT_TRUE(ws.Peer(h)->Visible);
        child->SetLeft(7);
        EXPECT_EQ(ws.Peer(h)->Bounds.Left, 7);
        EXPECT_EQ(TWinControl::FindControl(h), child);
        // Two windowed controls, two peers: the repeated Handle reads made no more.
        EXPECT_EQ(ws.PeerCount(), before + 2);
    }
    EXPECT_EQ(ws.PeerCount(), before);

    {
        TForm host(nullptr);
        // The inner control is declared after its host and is therefore destroyed first, while the
        // parent handle still names a peer.
        std::unique_ptr<TCustomControl> inside(CreateParented<TCustomControl>(host.Handle()));
        EXPECT_EQ(ws.Peer(inside->Handle())->Parent, host.Handle());
    }

    // A number that names no peer is kept but means none; it is never used as an address.
    for (THandle bogus : {THandle{0}, THandle{1}, reinterpret_cast<THandle>(&ws), ~THandle{0}}) {
        // The four values are zero, a tiny number, a real address that is not a handle, and all
        // bits set; none of them may find a control.
        EXPECT_EQ(TWinControl::FindControl(bogus), nullptr);
        TWinControl* w = TWinControl::CreateParented(bogus);
        // ParentWindow reports the number as given, while the peer itself is made with no parent.
        EXPECT_EQ(w->ParentWindow(), bogus);
        EXPECT_EQ(ws.Peer(w->Handle())->Parent, 0u);
        delete w;
        std::unique_ptr<THintWindow> hint(CreateParented<THintWindow>(bogus));
        EXPECT_EQ(ws.Peer(hint->Handle())->Parent, 0u);
    }
}

TEST(Controls, DragAndDropAsksTheTargetDropsAndEnds) {
    TForm form(nullptr);
    form.Show();
    auto* source = Make<TWinControl>(&form, "source", Bounds(0, 0, 20, 20));
    auto* target = Make<TWinControl>(&form, "target", Bounds(50, 0, 20, 20));
    // In automatic mode the press alone starts the drag, with no BeginDrag call.
    source->SetDragMode(TDragMode::dmAutomatic);
    Log log;
    target->OnDragOver.Bind(&log, &Log::DragOver);
    target->OnDragDrop.Bind(&log, &Log::DragDrop);
    source->OnEndDrag.Bind(&log, &Log::EndDrag);
    // Bound to show an absence: the release that ends a drag is not also a click on the source.
    source->OnClick.Bind(&log, &Log::Click);

    form.MouseDown(TMouseButton::mbLeft, {}, 5, 5);
    EXPECT_TRUE(source->Dragging());
    form.MouseMove({}, 55, 5);
    form.MouseMove({}, 56, 6);
    form.MouseUp(TMouseButton::mbLeft, {}, 56, 6);
    EXPECT_FALSE(source->Dragging());
    // State 0 comes once, as the pointer enters the target, and the later questions carry state 2.
    // The drop point is in the target's coordinates: 56 - 50 = 6.
    EXPECT_EQ(log.Lines, (std::vector<std::string>{"Over:target:source:0", "Over:target:source:2",
                                                   "Over:target:source:2", "Drop:target:source:6,6",
                                                   "End:source:target"}));

    log.Lines.clear(); // refused: no drop, the end reports no target
    log.AcceptDrop = false;
    // Starts the second drag by a call instead of a press, so no mouse button goes down in this
    // half.
    source->BeginDrag(true);
    form.MouseMove({}, 55, 5);
    form.MouseUp(TMouseButton::mbLeft, {}, 55, 5);
    EXPECT_EQ(log.Lines.back(), "End:source:nil");

    // A drag object's control reads nil once the control is freed.
    TDragControlObject object(source);
    // The form owns the source, so deleting it by hand also takes it out of the form, which would
    // otherwise free it again.
    delete source;
    EXPECT_EQ(object.Control(), nullptr);
}

TEST(Controls, AHandlerMayFreeItsOwnFormDuringAClick) {
    // On the heap, because the click handler deletes it; a form on the stack would be destroyed
    // twice.
    auto* form = new TForm(nullptr);
    form->Show();
    auto* button = Make<TFocusable>(form, "button", Bounds(0, 0, 20, 20));
    Log log;
    log.OnClickAction = [&](TObject*) { delete form; };
    button->OnClick.Bind(&log, &Log::Click);
    // Must stay silent: the click comes first and frees the button, so the rest of MouseUp may not
    // touch the control or call this handler.
    button->OnMouseUp.Bind(&log, &Log::MouseUp);
    TObjectGuard guard(form);
    button->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
    button->MouseUp(TMouseButton::mbLeft, {}, 1, 1);
    EXPECT_FALSE(guard.Alive());
    EXPECT_EQ(log.Lines, std::vector<std::string>{"Click:button"});
    // The form was active when it was freed, so the screen has to let go of it.
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
    Application().ProcessMessages(); // its pending paint is dropped with it
}

TEST(Controls, StoredReferencesReadNilOnceTheirTargetIsFreed) {
    auto* list = new TImageList(nullptr);
    TChangeLink link;
    int changes = 0;
    // Bind needs an object with a member function, so this small one passes the count on through a
    // pointer.
    struct Counter {
        int* N;
        void Changed(TObject*) { ++*N; }
    } counter{&changes};
    link.OnChange.Bind(&counter, &Counter::Changed);
    link.SetSender(list);
    // A new list holds 16x16 images, so one image is 256 pixels.
    list->Add(std::vector<std::uint32_t>(16 * 16, 0xFF0000));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(list->Count(), 1);
    // Three pixels cannot fill a 16x16 image, so the call raises.
    EXPECT_THROW(list->Add({1, 2, 3}), EInvalidOperation);
    delete list;
    EXPECT_EQ(link.Sender(), nullptr);

    auto* form = new TForm(nullptr);
    auto* designer = new TDesigner;
    designer->SetForm(form);
    form->SetDesigner(designer);
    // Form and designer point at each other, so both orders are tried: here the designer goes
    // first, further down the form does.
    delete designer;
    EXPECT_EQ(form->Designer(), nullptr);
    designer = new TDesigner;
    designer->SetForm(form);
    // It has no owner; only the parent link ties it to the form.
    auto* ole = new TWinControl(nullptr);
    ole->SetParent(form);
    form->ActiveOleControl = ole;
    delete ole;
    EXPECT_EQ(form->ActiveOleControl, nullptr);
    delete form;
    EXPECT_EQ(designer->Form(), nullptr);
    // The designer outlived its form and nobody else frees it.
    delete designer;
}

TEST(Controls, ImageListDrawsWithItsMaskClipped) {
    std::unique_ptr<TCustomImageList> list(TCustomImageList::CreateSize(2, 2));
    // The second pixel, top right, is masked out and must never reach a buffer.
    list->Add({1, 2, 3, 4}, {true, false, true, true});
    std::vector<std::uint32_t> buffer(3 * 3, 0);
    list->Draw(buffer.data(), 3, 3, 1, 1, 0);
    // Drawn at (1, 1) in a 3x3 buffer, pixel 1 lands at index 4, 3 at index 7 and 4 at index 8.
    // Index 5 keeps its 0 because of the mask.
    EXPECT_EQ(buffer, (std::vector<std::uint32_t>{0, 0, 0, 0, 1, 0, 0, 3, 4}));
    list->Draw(buffer.data(), 3, 3, -1, 1, 0); // clipped: only the bottom-right pixel lands
    // At x = -1 the left column falls outside. The right column lands at x = 0, where the masked
    // pixel leaves index 3 alone and 4 goes to row 2, index 2 * 3 + 0 = 6.
    EXPECT_EQ(buffer[6], 4u);
    EXPECT_THROW(list->Draw(buffer.data(), 3, 3, 0, 0, 1), EListError);

    // On a control's canvas: pixels are 0x00RRGGBB, canvas colours 0x00BBGGRR.
    std::unique_ptr<TCustomImageList> red(TCustomImageList::CreateSize(1, 1));
    red->Add({0xFF0000});
    TCustomControl control(nullptr);
    control.SetBounds(0, 0, 3, 3);
    red->Draw(control.Canvas(), 2, 1, 0);
    // Red is 0xFF0000 in the image but 0x0000FF as a canvas colour, so a draw that forgot to swap
    // the bytes would read back as blue.
    EXPECT_EQ(control.Canvas()->Pixels(2, 1), RGB(255, 0, 0));
}

TEST(Controls, CustomControlsPaintOnTheirCanvasWhenTheLoopRunsTheDeferredPaint) {
    struct TSwatch : TCustomControl {
        using TCustomControl::TCustomControl;
        // Fills by the size at paint time, so the pixels show whether a resize reached the canvas.
        void Paint() override {
            Canvas()->Brush()->SetColor(RGB(255, 0, 0));
            Canvas()->FillRect(Rect(0, 0, Width(), Height()));
        }
    };
    TForm form(nullptr);
    form.Show();
    auto* swatch = new TSwatch(&form);
    swatch->SetParent(&form);
    swatch->SetBounds(0, 0, 4, 3);
    Application().ProcessMessages(); // the paint waits for the loop, once
    // Joining the form and getting bounds both happened before the loop ran, yet they end in one
    // paint.
    EXPECT_EQ(swatch->PaintCount(), 1);
    EXPECT_EQ(swatch->Canvas()->Pixels(3, 2), RGB(255, 0, 0));
    // Column 4 lies just outside a surface 4 wide, so there is no pixel to read.
    EXPECT_EQ(swatch->Canvas()->Pixels(4, 2), CLR_INVALID);
    swatch->SetWidth(8); // a new surface of the new size
    swatch->Invalidate();
    swatch->Invalidate();
    Application().ProcessMessages();
    // The new width and both Invalidate calls are folded into one more paint.
    EXPECT_EQ(swatch->PaintCount(), 2);
    EXPECT_EQ(swatch->Canvas()->Pixels(7, 2), RGB(255, 0, 0));

    TControlCanvas canvas;
    canvas.SetControl(swatch);
    delete swatch;
    EXPECT_EQ(canvas.Control(), nullptr);
    // Without its control the canvas has no surface, so drawing raises instead of being ignored.
    EXPECT_THROW(canvas.FillRect(Rect(0, 0, 1, 1)), EInvalidOperation);
}

TEST(Controls, FontsAndColoursFollowTheParentUntilSetOwn) {
    TForm form(nullptr);
    auto* panel = Make<TWinControl>(&form, "panel", Bounds(0, 0, 10, 10));
    auto* label = Make<TControl>(panel, "label", Bounds(0, 0, 10, 10));
    // The change has to pass through the panel to reach the label, two levels down.
    form.Font()->SetSize(20);
    EXPECT_EQ(label->Font()->Size(), 20);
    EXPECT_TRUE(label->ParentFont());
    // Changing the font object is enough to detach the label; no separate ParentFont call is
    // needed.
    label->Font()->SetSize(9); // its own now
    EXPECT_FALSE(label->ParentFont());
    form.Font()->SetSize(12);
    EXPECT_EQ(panel->Font()->Size(), 12);
    EXPECT_EQ(label->Font()->Size(), 9);

    panel->SetParentColor(true);
    form.SetColor(RGB(1, 2, 3));
    EXPECT_EQ(panel->Color(), RGB(1, 2, 3));
    // The brush follows the colour even when that colour was inherited.
    EXPECT_EQ(panel->Brush()->Color(), RGB(1, 2, 3));
    panel->SetColor(RGB(9, 9, 9));
    EXPECT_FALSE(panel->ParentColor());
    EXPECT_EQ(panel->Brush()->Color(), RGB(9, 9, 9));
}

TEST(Controls, AnInstalledWidgetsetGetsEveryPeerChangeAndFeedsInputBack) {
    // Records what the model asks of a backend, by handle.
    struct TRecorder : THeadlessWidgetset {
        std::vector<std::string> Calls;
        THandle CreatePeer(TWinControl* c) override {
            // The base class makes the peer first, so the handle exists and a failed creation
            // leaves no line.
            const THandle h = THeadlessWidgetset::CreatePeer(c);
            Calls.push_back("create:" + c->Name());
            return h;
        }
        void DestroyPeer(THandle h) override {
            // The name has to be read before the base class drops the peer's record.
            Calls.push_back("destroy:" + Peer(h)->Control->Name());
            THeadlessWidgetset::DestroyPeer(h);
        }
        void SetPeerBounds(THandle h, const TRect& r) override {
            Calls.push_back(Format("bounds:%s:%d", {Peer(h)->Control->Name(), r.Width()}));
            THeadlessWidgetset::SetPeerBounds(h, r);
        }
        void SetPeerVisible(THandle h, bool v) override {
            Calls.push_back(Format("visible:%s:%d", {Peer(h)->Control->Name(), v ? 1 : 0}));
            THeadlessWidgetset::SetPeerVisible(h, v);
        }
    } recorder;
    // From here on peers go to the recorder. It lives on this test's stack, so the old widgetset
    // must be back before the test ends.
    TWidgetset* previous = SetWidgetset(&recorder);
    EXPECT_EQ(previous, &HeadlessWidgetset());
    {
        TForm form(nullptr);
        form.SetName("form");
        auto* panel = Make<TWinControl>(&form, "panel", Bounds(0, 0, 10, 10));
        panel->SetAlign(TAlign::alClient);
        EXPECT_TRUE(recorder.Calls.empty()); // nothing until a handle is needed
        // Asking for the panel's handle creates the form's peer first. Each new peer is then told
        // its bounds and that it is not visible yet.
        panel->Handle();
        form.Show();
        form.SetWidth(100); // the aligned panel follows
        Log log;
        panel->OnClick.Bind(&log, &Log::Click);
        // The backend reports a click on the panel's window: the same path as a test's.
        TWinControl* hit = TWinControl::FindControl(panel->Handle());
        hit->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
        hit->MouseUp(TMouseButton::mbLeft, {}, 1, 1);
        EXPECT_EQ(log.Lines, std::vector<std::string>{"Click:panel"});
    }
    // Done after the block above, so the form is gone and its peers were destroyed by the
    // widgetset that made them.
    SetWidgetset(previous);
    // 320 is the width the form starts with, which the client-aligned panel already shares.
    // Parents come first in creation, showing and sizing; on destruction the child goes first.
    EXPECT_EQ(recorder.Calls,
              (std::vector<std::string>{"create:form", "bounds:form:320", "visible:form:0",
                                        "create:panel", "bounds:panel:320", "visible:panel:0",
                                        "visible:form:1", "visible:panel:1", "bounds:form:100",
                                        "bounds:panel:100", "destroy:panel", "destroy:form"}));
}

TEST(Controls, FocusMovingBetweenFormsDeactivatesOneAndActivatesTheOther) {
    TForm a(nullptr), b(nullptr);
    a.SetName("a");
    b.SetName("b");
    auto* inA = Make<TFocusable>(&a, "inA", Bounds(0, 0, 10, 10));
    auto* inB = Make<TFocusable>(&b, "inB", Bounds(0, 0, 10, 10));
    Log log;
    for (TForm* f : {&a, &b}) {
        f->OnActivate.Bind(&log, &Log::Activate);
        f->OnDeactivate.Bind(&log, &Log::Deactivate);
    }
    inA->OnExit.Bind(&log, &Log::Exit);
    // Showing a form activates it and focuses its control, so showing b next exits inA,
    // deactivates a and only then activates b.
    a.Show();
    b.Show();
    EXPECT_TRUE(inB->Focused());
    EXPECT_TRUE(b.Active());
    EXPECT_FALSE(a.Active());
    // Focusing a control on an inactive form activates that form as well.
    inA->SetFocus();
    EXPECT_EQ(Screen().ActiveForm(), &a);
    EXPECT_EQ(b.ActiveControl(), inB); // kept for when b is activated again
    inA->Hide();                       // the focus cannot stay in a hidden control
    EXPECT_FALSE(inA->Focused());
    EXPECT_EQ(Screen().ActiveControl(), nullptr);
    a.Hide();
    // Form b is still visible, but hiding the active form does not hand the activation over to it.
    EXPECT_EQ(Screen().ActiveForm(), nullptr);
    EXPECT_EQ(log.Lines,
              (std::vector<std::string>{"Activate:a", "Exit:inA", "Deactivate:a", "Activate:b",
                                        "Deactivate:b", "Activate:a", "Exit:inA", "Deactivate:a"}));
}
