/*
 * Drives forms, the application object, the screen and controls through a headless widgetset and
 * checks results, event order and lifetimes. Calls that block, such as ShowModal and Run, return
 * only after something inside their message loop ends them, so the tests queue that action with a
 * timer before making the call. Handlers records events in Lines and answers them through
 * reference parameters taken from its fields. The application and screen objects are shared by the
 * tests, so forms registered with them must be deleted before a later test counts forms.
 */
#include "vcl/Forms.h"
#include "vcl/ControlsImageList.h"
#include "vcl/Menus.h"
#include "vcl/OS.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"
#include "vcl/widgetset/HeadlessWidgetset.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace vcl;

namespace {

// Runs `fn` once, from the message loop, after about `ms` milliseconds.
void Later(std::function<void()> fn, unsigned ms = 1) {
    // The callback needs the timer's id, which exists only after SetTimer returns. A shared heap
    // integer lets the lambda read the value assigned later, and outlives this call.
    auto id = std::make_shared<int>(0);
    *id = Application().SetTimer(ms, [id, fn] {
        // Killed before fn runs, so the timer is already gone if fn throws or runs a message loop
        // of its own.
        Application().KillTimer(*id);
        fn();
    });
}

// A button: clicking it hands its modal result to its form.
struct TModalButton : TWinControl {
    // The bounds are large enough to hold the point (1, 1) that ClickOn uses.
    explicit TModalButton(TComponent* owner) : TWinControl(owner) {
        SetTabStop(true);
        SetBounds(10, 10, 75, 25);
    }
    void Click() override {
        // An OnClick handler run by the inherited Click may delete this button. The guard lives on
        // the stack, so it can still be asked afterwards, before any member is read.
        TObjectGuard guard(this);
        TWinControl::Click();
        if (guard.Alive())
            if (TCustomForm* form = GetParentForm(this)) form->ModalResult = ModalResult;
    }
    TModalResult ModalResult = mrNone;
};

// Sends press and release straight to the control at the same point, without posting a message.
// The pair makes the click, and a control that takes no input at the moment produces none.
void ClickOn(TControl* c) {
    c->MouseDown(TMouseButton::mbLeft, {}, 1, 1);
    c->MouseUp(TMouseButton::mbLeft, {}, 1, 1);
}

// Bound by address, so an instance must outlive its bindings or have them cleared first.
struct Handlers {
    int CloseQueries = 0;
    int RefuseFirst = 0;
    TCloseAction Action = TCloseAction::caHide;
    std::vector<std::string> Lines;
    std::function<void()> Then;

    // Counts first, then compares: with RefuseFirst at 1 the first query gives 1 > 1, refused, and
    // the second 2 > 1, allowed. At 0 no query is refused.
    void CloseQuery(TObject*, bool& canClose) { canClose = ++CloseQueries > RefuseFirst; }
    void Close(TObject*, TCloseAction& action) {
        Lines.push_back("Close");
        action = Action;
    }
    // The cast is unchecked, so bind this only to events whose sender is a TComponent.
    void Note(TObject* sender) {
        Lines.push_back(static_cast<TComponent*>(sender)->Name());
        if (Then) Then();
    }
    // Logs class and message in one string, so a test can check both the routing and the unaltered
    // text. Unbinding itself also means that, once an exception has arrived, the application no
    // longer points at this object.
    void Exception(TObject*, vcl::Exception* e) {
        Lines.push_back(std::string("OnException:") + e->ClassName() + ":" + e->Message);
        Application().OnException.Clear(); // the next one goes to the message box
    }
    void Idle(TObject*, bool& done) {
        Lines.push_back("Idle");
        done = false;
    }
    void Message(TMsg& msg, bool& handled) {
        if (msg.Message == WM_USER + 5) handled = true;
    }
};

} // namespace

TEST(Forms, ShowModalReturnsTheClickedButtonsResultOrCancelAfterClose) {
    TForm form(nullptr);
    auto* ok = new TModalButton(&form);
    ok->SetParent(&form);
    ok->ModalResult = mrOk;
    // Another form's button takes no input while the form is modal.
    TForm other(nullptr);
    other.Show();
    auto* elsewhere = new TModalButton(&other);
    elsewhere->SetParent(&other);
    int clicks = 0;
    struct Count {
        int* N;
        void Click(TObject*) { ++*N; }
    } count{&clicks};
    elsewhere->OnClick.Bind(&count, &Count::Click);
    // Both clicks happen inside the modal loop, and the order matters: clicking ok sets the result
    // that ends it, so the blocked button has to be tried first.
    Later([&] {
        ClickOn(elsewhere);
        ClickOn(ok);
    });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(clicks, 0);
    // The same click now counts, which shows that the zero above came from the modal state and not
    // from a missing binding.
    ClickOn(elsewhere);
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(form.Visible());
    EXPECT_FALSE(form.Modal());

    // Closing without a button leaves no result of its own, so ShowModal reports mrCancel. This
    // also shows that a form can be shown modally a second time.
    Later([&] { form.Close(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);

    // A form that is already visible cannot be made modal.
    form.Show();
    EXPECT_THROW(form.ShowModal(), EInvalidOperation);
}

TEST(Forms, OnCloseQueryKeepsAModalFormOpenAndOnCloseFreeReleasesItLater) {
    auto* form = new TForm(nullptr);
    Handlers h;
    h.RefuseFirst = 1;
    form->OnCloseQuery.Bind(&h, &Handlers::CloseQuery);
    Later([&] { form->Close(); });
    // The first Close is refused and leaves the loop running. Without this later one, ShowModal
    // would not return.
    Later([&] { form->Close(); }, 5);
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(h.CloseQueries, 2);

    // Not modal: OnClose decides. Free waits for the loop.
    form->OnClose.Bind(&h, &Handlers::Close);
    form->Show();
    // With caNone the close request is dropped and the form stays visible, ready for the next
    // Close.
    h.Action = TCloseAction::caNone;
    form->Close();
    EXPECT_TRUE(form->Visible());
    h.Action = TCloseAction::caFree;
    // The raw pointer cannot tell whether the form still exists, so the guard is what the checks
    // below ask.
    TObjectGuard guard(form);
    form->Close();
    EXPECT_TRUE(guard.Alive());
    // The form is already waiting to be freed by caFree. A second request must not lead to a
    // second delete when the loop runs.
    form->Release(); // once only
    Application().ProcessMessages();
    EXPECT_FALSE(guard.Alive());
    // One entry for each Close made after OnClose was bound. The modal closes came earlier, and
    // Release adds none.
    EXPECT_EQ(h.Lines, (std::vector<std::string>{"Close", "Close"}));
}

TEST(Forms, AFormFreedWhileModalEndsItsLoop) {
    auto* form = new TForm(nullptr);
    // The form disappears underneath its own ShowModal, which must still return, with mrCancel,
    // without relying on the deleted object.
    Later([&] { delete form; });
    EXPECT_EQ(form->ShowModal(), mrCancel);
    EXPECT_EQ(Screen().CustomFormCount(), 0);

    // caFree on a modal form: the result stands, the form goes afterwards.
    form = new TForm(nullptr);
    auto* ok = new TModalButton(form);
    ok->SetParent(form);
    ok->ModalResult = mrYes;
    Handlers h;
    h.Action = TCloseAction::caFree;
    form->OnClose.Bind(&h, &Handlers::Close);
    TObjectGuard guard(form);
    Later([&] { ClickOn(ok); });
    EXPECT_EQ(form->ShowModal(), mrYes);
    // Runs the free that caFree left pending, so the guard can only be checked after this.
    Application().ProcessMessages();
    EXPECT_FALSE(guard.Alive());
}

TEST(Forms, ExceptionsFromLoopHandlersGoToTheApplicationAndTheLoopGoesOn) {
    Handlers h;
    Application().OnException.Bind(&h, &Handlers::Exception);
    // The handler captures h by reference, so the previous one is kept and put back before h goes
    // away.
    auto previousBox =
        SetMessageBoxHandler([&](const std::string& text, const std::string& caption, unsigned) {
            h.Lines.push_back("Box:" + caption + ":" + text);
            return IDOK;
        });
    Application().SetTitle("Tests");
    // Returning true turns an exception into a request to leave Run with the given code; false
    // leaves it to the usual handling. Only EListError matches here.
    Application().SetExitRequestFilter([](const Exception& e, int& code) {
        if (std::string(e.ClassName()) != "EListError") return false;
        code = 3;
        return true;
    });
    int tick = 0;
    // The timer repeats, and each tick throws the next case: first goes to OnException, which then
    // unbinds itself; the EAbort is swallowed silently; second reaches the message box; the
    // EListError ends Run with code 3.
    const int timer = Application().SetTimer(1, [&] {
        switch (++tick) {
        case 1:
            throw EConvertError("first");
        case 2:
            throw EAbort("quiet");
        case 3:
            throw EInvalidOperation("second");
        default:
            throw EListError("exit");
        }
    });
    Application().Run();
    // The callback refers to the local tick, so it must not fire after this test returns.
    Application().KillTimer(timer);
    SetMessageBoxHandler(previousBox);
    EXPECT_EQ(tick, 4);
    EXPECT_EQ(Application().ExitCode(), 3);
    // OnException gets the message as thrown, while the box text has a full stop added: "second"
    // becomes "second.". Nothing is logged for the EAbort or the exit request.
    EXPECT_EQ(h.Lines,
              (std::vector<std::string>{"OnException:EConvertError:first", "Box:Tests:second."}));
}

TEST(Forms, TheApplicationIsAFormsComponentWhoseFirstFormIsTheMainForm) {
    TApplication& app = Application();
    EXPECT_EQ(app.ClassName(), "TApplication");
    EXPECT_STREQ(app.UnitName(), "Forms");
    // Ties this test to the name of the executable it is built into.
    EXPECT_NE(app.ExeName().find("test_vcl"), std::string::npos);
    SetStrProp(&app, "Title", "x");
    EXPECT_EQ(app.Title(), "x");
    EXPECT_EQ(GetOrdProp(&app, "Terminated"), 0);

    // The handler is bound in the derived constructor, after the base constructor has finished.
    // Creations reaches 1 therefore shows that CreateForm fires OnCreate once construction is
    // complete.
    struct TMyForm : TForm {
        explicit TMyForm(TComponent* owner) : TForm(owner) {
            OnCreate.Bind(this, &TMyForm::Created);
        }
        void Created(TObject*) { ++Creations; }
        int Creations = 0;
    };
    auto* main = app.CreateForm<TMyForm>();
    auto* second = static_cast<TForm*>(app.CreateForm(TForm::StaticClass()));
    EXPECT_EQ(main->Creations, 1);
    EXPECT_EQ(app.MainForm(), main);
    EXPECT_EQ(main->Owner(), &app);
    // TScreen is not a form class, so creating it by class reference is refused.
    EXPECT_THROW(app.CreateForm(TScreen::StaticClass()), EInvalidOperation);

    // Run shows the main form and ends when it closes.
    Later([&] {
        EXPECT_TRUE(main->Visible());
        main->Close();
    });
    app.Run();
    EXPECT_TRUE(app.Terminated());
    // The application must drop its main form pointer when that form is deleted, even though the
    // second form still exists.
    delete main;
    EXPECT_EQ(app.MainForm(), nullptr);
    delete second;
}

TEST(Forms, OnIdleMayAskTheLoopNotToWaitAndOnMessageMayDropAPostedMessage) {
    Handlers h;
    Application().OnIdle.Bind(&h, &Handlers::Idle);
    // With an empty queue this call could otherwise block. Idle sets done to false, so it returns.
    Application().HandleMessage(); // nothing queued: OnIdle, which says not to wait
    EXPECT_EQ(h.Lines, std::vector<std::string>{"Idle"});
    // The application outlives h, so the binding is removed before h goes out of scope.
    Application().OnIdle.Clear();

    struct Counter : TWinControl {
        using TWinControl::TWinControl;
        // Keeps only messages from WM_USER up, stored as offsets: WM_USER + 4 is recorded as 4.
        // Lower ones are passed on unrecorded.
        void WndProc(TMessage& m) override {
            if (m.Msg >= WM_USER) Seen.push_back(m.Msg - WM_USER);
            TWinControl::WndProc(m);
        }
        std::vector<unsigned> Seen;
    } target(nullptr);
    Application().OnMessage.Bind(&h, &Handlers::Message);
    target.PostMessage(WM_USER + 4);
    target.PostMessage(WM_USER + 5);
    target.PostMessage(WM_USER + 6);
    // OnMessage sees each posted message before the target does. It marks offset 5 as handled, so
    // only 4 and 6 reach WndProc, in posting order.
    Application().ProcessMessages();
    EXPECT_EQ(target.Seen, (std::vector<unsigned>{4, 6}));
    Application().OnMessage.Clear();
}

TEST(Forms, TheScreenListsFormsAndReportsTheWidgetsetsMetrics) {
    TScreen& screen = Screen();
    HeadlessWidgetset().SetScreenSize(TPoint{1280, 1024});
    HeadlessWidgetset().SetPixelsPerInch(120);
    EXPECT_EQ(screen.Width(), 1280);
    EXPECT_EQ(screen.Height(), 1024);
    EXPECT_EQ(GetOrdProp(&screen, "PixelsPerInch"), 120);
    EXPECT_GT(screen.Fonts()->Count(), 0);
    SetOrdProp(&screen, "Cursor", 5);
    EXPECT_EQ(screen.Cursor(), 5);

    Handlers h;
    screen.OnActiveFormChange.Bind(&h, &Handlers::Note);
    auto* a = new TForm(nullptr);
    a->SetName("a");
    auto* custom = new TCustomForm(nullptr);
    auto* module = new TDataModule(nullptr);
    // The TForm counts in both form lists, the plain TCustomForm only in the custom one, and the
    // data module in neither. That is why index 1 is out of range for Forms.
    EXPECT_EQ(screen.FormCount(), 1);
    EXPECT_EQ(screen.CustomFormCount(), 2);
    EXPECT_EQ(screen.DataModuleCount(), 1);
    EXPECT_EQ(screen.Forms(0), a);
    EXPECT_THROW(screen.Forms(1), EListError);
    a->Show();
    EXPECT_EQ(screen.ActiveForm(), a);
    custom->Show();
    EXPECT_EQ(screen.ActiveForm(), nullptr); // not a TForm
    EXPECT_EQ(screen.ActiveCustomForm(), custom);
    delete custom;
    EXPECT_EQ(screen.ActiveCustomForm(), nullptr);
    delete module;
    delete a;
    EXPECT_EQ(screen.CustomFormCount(), 0);
    EXPECT_EQ(screen.DataModuleCount(), 0);
    // Matches the two changes of ActiveForm: from none to a, then back to none when custom takes
    // over. Deleting custom changes only ActiveCustomForm.
    EXPECT_EQ(h.Lines.size(), 2u);
}

TEST(Forms, ScrollBarsClampTheirPositionAndMoveTheChildren) {
    TControlScrollBar loose; // of no control: it only stores its values
    // With no control there is no client size to subtract, so positions are held between 0 and the
    // range itself: 150 becomes 100 and -5 becomes 0.
    loose.SetRange(100);
    loose.SetPosition(150);
    EXPECT_EQ(loose.Position(), 100);
    loose.SetPosition(-5);
    EXPECT_EQ(loose.Position(), 0);

    TScrollBox box(nullptr);
    box.SetBounds(0, 0, 100, 100);
    auto* child = new TControl(&box);
    child->SetParent(&box);
    child->SetBounds(10, 200, 20, 20);
    box.VertScrollBar()->SetRange(300);
    // The range of 300 less the client height of 100 allows at most 200, so 250 is cut to 200. The
    // child laid out at 200 moves up by that much, to 0.
    box.VertScrollBar()->SetPosition(250); // at most range - client height
    EXPECT_EQ(box.VertScrollBar()->Position(), 200);
    EXPECT_EQ(child->Top(), 0);

    loose.SetRange(300);
    loose.SetPosition(50);
    // The row takes the object's address as an ordinal. The box keeps its own scroll bar and takes
    // over the values, so the child goes to 200 - 50 = 150.
    SetOrdProp(&box, "VertScrollBar",
               reinterpret_cast<std::intptr_t>(&loose)); // copied, not adopted
    EXPECT_NE(box.VertScrollBar(), &loose);
    EXPECT_EQ(box.VertScrollBar()->Position(), 50);
    EXPECT_EQ(child->Top(), 150);
}

TEST(Forms, FormPropertiesThroughTheirRows) {
    TForm form(nullptr);
    EXPECT_EQ(GetEnumName(GetPropInfo(&form, "BorderStyle"), static_cast<int>(form.BorderStyle())),
              "bsSizeable");
    SetOrdProp(&form, "ModalResult", mrRetry);
    EXPECT_EQ(form.ModalResult, mrRetry);
    SetStrProp(&form, "Caption", "Hi");
    EXPECT_EQ(form.Caption(), "Hi");
    // Checks that the caption also reached the widgetset's window and not just the form's own
    // property.
    EXPECT_EQ(HeadlessWidgetset().Peer(form.Handle())->Text, "Hi");
    SetOrdProp(&form, "Position", static_cast<int>(TPosition::poScreenCenter));
    EXPECT_EQ(form.Left(), (Screen().Width() - form.Width()) / 2);
    // Active can be read but not written through its row.
    EXPECT_THROW(SetOrdProp(&form, "Active", 1), EPropertyError);
    TWinControl outside(nullptr);
    // The active control has to lie within the form; this one has no parent at all.
    EXPECT_THROW(form.SetActiveControl(&outside), EInvalidOperation);
}

TEST(Forms, AnExceptionFromAPostedControlMessageGoesToTheApplication) {
    struct TFaulty : TWinControl {
        using TWinControl::TWinControl;
        // The exception starts inside message delivery, so ProcessMessages has to catch it and
        // pass it to OnException rather than let it reach the caller.
        void WndProc(TMessage& m) override {
            if (m.Msg == WM_USER) throw EConvertError("posted");
            TWinControl::WndProc(m);
        }
    } faulty(nullptr);
    Handlers h;
    Application().OnException.Bind(&h, &Handlers::Exception);
    faulty.PostMessage(WM_USER);
    faulty.PostMessage(WM_USER + 1); // still delivered after the failure
    EXPECT_NO_THROW(Application().ProcessMessages());
    EXPECT_EQ(h.Lines, std::vector<std::string>{"OnException:EConvertError:posted"});
}

TEST(Forms, HintsGoThroughOnShowHintIntoTheApplicationsHintWindow) {
    struct Hints {
        // Text and position are changed by reference just before display: "Save" becomes "Save!",
        // and the window goes to (5, 6) whatever point was given to ActivateHint.
        void Show(std::string& text, bool& canShow, THintInfo& info) {
            text += "!";
            canShow = info.HintControl != nullptr;
            info.HintPos = TPoint{5, 6};
        }
    } hints;
    TForm form(nullptr);
    auto* c = new TControl(&form);
    c->SetParent(&form);
    c->SetHint("Save");
    c->SetShowHint(true);
    Application().OnShowHint.Bind(&hints, &Hints::Show);
    ASSERT_TRUE(Application().ActivateHint(c, TPoint{1, 1}));
    // The application's Hint keeps the control's own text; only the window shows the handler's
    // edit.
    EXPECT_EQ(Application().Hint(), "Save");
    THintWindow* window = Application().HintWindow();
    EXPECT_EQ(window->Caption(), "Save!");
    EXPECT_EQ(window->Left(), 5);
    EXPECT_TRUE(window->Visible());
    Application().CancelHint();
    EXPECT_FALSE(window->Visible());
    c->SetShowHint(false);
    EXPECT_FALSE(Application().ActivateHint(c, TPoint{1, 1}));
    Application().OnShowHint.Clear();
}

namespace {
// A class's row of `name`, its own first, then its ancestors' (public rows included).
const TPropInfo* Row(TClass cls, const std::string& name) {
    // Searching from the derived class upwards lets a redeclared property hide its ancestor's row.
    // Names must match exactly, and running past the root class gives null.
    for (; cls; cls = cls->Parent)
        for (const TPropInfo& p : cls->Props)
            if (name == p.Name) return &p;
    return nullptr;
}
} // namespace

TEST(Forms, PublicRowsCarryRecordsSizedSetsFieldsAndTypesWithoutConversion) {
    // The flags are positional in the table below: read-only, stored as a field, type not handled,
    // published. SetSize is 0 for rows that are not sets.
    struct Case {
        TClass Cls;
        const char* Name;
        int SetSize;
        bool ReadOnly, Field, NotHandledType, Published;
    } cases[] = {
        {TControl::StaticClass(), "ControlState", 1, false, true, false, false},
        {TControl::StaticClass(), "ControlStyle", 2, false, true, false, false},
        {TForm::StaticClass(), "BorderIcons", 1, false, false, false, true},
        {TControl::StaticClass(), "ClientRect", 0, true, false, false, false},
        {TControl::StaticClass(), "ClientOrigin", 0, true, false, false, false},
        {TDataModule::StaticClass(), "DesignOffset", 0, false, true, false, false},
        {TCustomImageList::StaticClass(), "Handle", 0, false, false, true, false},
        {TCustomForm::StaticClass(), "OleFormObject", 0, false, false, true, false},
        {TScreen::StaticClass(), "DefaultKbLayout", 0, true, false, true, false},
    };
    for (const Case& c : cases) {
        const TPropInfo* p = Row(c.Cls, c.Name);
        // A missing row must stop the test here, since the checks below dereference p. The name is
        // appended because every case shares these lines.
        ASSERT_NE(p, nullptr) << c.Name;
        EXPECT_EQ(p->SetSize, c.SetSize) << c.Name;
        EXPECT_EQ(p->ReadOnly, c.ReadOnly) << c.Name;
        EXPECT_EQ(p->FieldStore, c.Field) << c.Name;
        EXPECT_EQ(p->NotHandled, c.NotHandledType) << c.Name;
        EXPECT_EQ(p->Published, c.Published) << c.Name;
    }
    TForm form(nullptr);
    form.SetBounds(1, 2, 30, 40);
    // The client rectangle starts at its own origin, so the form's position (1, 2) drops out and
    // only the size 30 by 40 remains.
    EXPECT_EQ(Row(TControl::StaticClass(), "ClientRect")->Access.GetRect(&form),
              Rect(0, 0, 30, 40));
    // Rect takes edges, not a size: this makes the form 10 wide and 20 high at (5, 6).
    Row(TControl::StaticClass(), "BoundsRect")->Access.SetRect(&form, Rect(5, 6, 15, 26));
    EXPECT_EQ(form.BoundsRect(), Rect(5, 6, 15, 26));
    SetOrdProp(&form, Row(TForm::StaticClass(), "BorderIcons"), 0); // [] clears the set
    EXPECT_TRUE(form.BorderIcons().Empty());
}

TEST(Forms, MenusAreReferencedNotOwnedReadNilOnceFreedAndARightClickPopsUp) {
    TForm form(nullptr);
    form.Show();
    // None of the three has an owner, so the test deletes them itself, while the form that refers
    // to them is still alive.
    auto* main = new TMainMenu(nullptr);
    auto* popup = new TPopupMenu(nullptr);
    auto* item = new TMenuItem(nullptr);
    SetOrdProp(&form, "Menu", reinterpret_cast<std::intptr_t>(main));
    EXPECT_EQ(form.Menu(), main);
    // A pop-up menu is no main menu: the row refuses it.
    EXPECT_THROW(SetOrdProp(&form, "Menu", reinterpret_cast<std::intptr_t>(popup)), EInvalidCast);
    form.SetObjectMenuItem(item);
    form.SetWindowMenu(item);
    auto* panel = new TWinControl(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 50, 50);
    form.SetPopupMenu(popup); // the panel has none: the form's shows
    // The point is in the panel's client coordinates, whereas PopupPoint is in screen coordinates,
    // hence the conversion in the check.
    panel->MouseDown(TMouseButton::mbRight, {}, 3, 4);
    panel->MouseUp(TMouseButton::mbRight, {}, 3, 4);
    EXPECT_EQ(popup->PopupPoint(), panel->ClientToScreen(TPoint{3, 4}));
    delete main;
    delete popup;
    // The item is held by two properties, and both must read null afterwards.
    delete item;
    EXPECT_EQ(form.Menu(), nullptr);
    EXPECT_EQ(form.PopupMenu(), nullptr);
    EXPECT_EQ(form.ObjectMenuItem(), nullptr);
    EXPECT_EQ(form.WindowMenu(), nullptr);
}
