// The extra controls' model: timers in the message loop, notebook pages,
// header sections, radio groups, splitters, images and the class tables.

#include "vcl/ExtCtrls.h"
#include "vcl/SysUtils.h"
#include "vcl/TypInfo.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

using namespace vcl;

namespace {

// The point (2, 2) inside the target goes through screen coordinates into the root's, so the
// events enter at the root and it must route them to the child. Press and release share one point,
// as a click needs both on the same control.
void Click(TControl* root, TControl* at) {
    const TPoint p = root->ScreenToClient(at->ClientToScreen(TPoint{2, 2}));
    root->MouseDown(TMouseButton::mbLeft, {}, p.X, p.Y);
    root->MouseUp(TMouseButton::mbLeft, {}, p.X, p.Y);
}

// Runs the loop until `done` or about a second has passed.
template <class F> void LoopUntil(F done) {
    // The deadline keeps a timer that stays silent from hanging the test. The caller isn't told
    // which of the two ends the loop, so it must check its own condition afterwards.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (!done() && std::chrono::steady_clock::now() < end) {
        Application().ProcessMessages();
        // The short sleep lets timer intervals run out between rounds without spinning the
        // processor.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Copying into a vector lets a test compare the whole list, order included, in one expectation
// that prints both sides when it fails.
std::vector<std::string> Lines(const TStrings* s) {
    std::vector<std::string> out;
    for (int i = 0; i < s->Count(); ++i)
        out.push_back(s->Strings(i));
    return out;
}

} // namespace

// ---- timer ------------------------------------------------------------------------------

TEST(ExtCtrls, ATimerTicksFromTheLoopOnlyWhileEnabledWithAnIntervalAndAHandler) {
    TTimer timer(nullptr);
    EXPECT_TRUE(timer.Enabled());
    EXPECT_EQ(timer.Interval(), 1000u);
    // A new timer is enabled with a nonzero interval, so the missing handler is the one condition
    // that holds it back.
    EXPECT_FALSE(timer.Running()); // no handler yet
    timer.SetInterval(2);
    int ticks = 0;
    // Setting the handler completes the three conditions. On the third tick it replaces itself
    // while it is still executing, so the timer has to cope with losing its handler in the middle
    // of the call.
    timer.SetOnTimer([&](TObject* sender) {
        EXPECT_EQ(sender, &timer);
        if (++ticks == 3) timer.SetOnTimer(nullptr); // a handler may stop its own timer
    });
    EXPECT_TRUE(timer.Running());
    EXPECT_EQ(ticks, 0); // nothing happens outside the loop
    LoopUntil([&] { return ticks >= 3; });
    EXPECT_EQ(ticks, 3);
    EXPECT_FALSE(timer.Running());
    // Ten milliseconds cover five intervals of 2 ms, so a timer that had kept running would be due
    // here and push the count past 3.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Application().ProcessMessages();
    EXPECT_EQ(ticks, 3);

    // Each of the three conditions stops it; all three start it again.
    timer.SetOnTimer([&](TObject*) { ++ticks; });
    timer.SetEnabled(false);
    EXPECT_FALSE(timer.Running());
    timer.SetEnabled(true);
    // An interval of 0 means stopped rather than "as fast as possible": Enabled stays true and the
    // handler stays set, yet Running is false until a positive interval comes.
    timer.SetInterval(0);
    EXPECT_FALSE(timer.Running());
    timer.SetInterval(1);
    EXPECT_TRUE(timer.Running());
}

TEST(ExtCtrls, ATimersHandlerWrittenThroughItsRowInstallsTheTimerAndMayFreeIt) {
    // The timer is on the heap because its handler deletes it. The test must not delete it again
    // or touch it once the loop has run.
    auto* timer = new TTimer(nullptr);
    timer->SetInterval(1);
    struct Sink {
        int Ticks = 0;
        void Tick(TObject* sender) {
            ++Ticks;
            // The count lives in the sink and is raised first, so it can still be read after the
            // timer is gone. The timer's own code must not use its members once this handler
            // returns.
            delete sender; // freed inside its own tick
        }
    } sink;
    // Writing through the published row has to run the same setter as a direct call. If it merely
    // stored the object and code pair, Running would still be false on the next line.
    SetMethodProp(timer, "OnTimer", TNotifyEvent(&sink, &Sink::Tick).Method());
    EXPECT_TRUE(timer->Running());
    LoopUntil([&] { return sink.Ticks > 0; });
    // Several 1 ms intervals pass here, so a tick left in the queue for the freed timer would show
    // up as a second count or a use of freed memory.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    Application().ProcessMessages();
    EXPECT_EQ(sink.Ticks, 1);
}

// ---- notebook ---------------------------------------------------------------------------

TEST(ExtCtrls, NotebookPagesAreItsStringsAndOnlyTheActivePageShows) {
    TNotebook book(nullptr);
    EXPECT_EQ(Lines(book.Pages()), (std::vector<std::string>{"Default"}));
    EXPECT_EQ(book.PageIndex(), 0);
    // Adding a string creates a page control with the notebook as its parent, and the page is also
    // the object stored beside the string. Strings and pages must therefore stay in step, index by
    // index.
    book.Pages()->Add("Two");
    book.Pages()->Add("Three");
    ASSERT_EQ(book.PageCount(), 3);
    EXPECT_EQ(book.Pages()->Objects(1), book.Page(1));
    EXPECT_EQ(book.Page(1)->Parent(), &book);
    int changes = 0;
    // The handler is set after the pages were added, so the count starts with the changes made
    // below.
    book.OnPageChanged = [&](TObject* sender) {
        EXPECT_EQ(sender, &book);
        ++changes;
    };

    // Out-of-range indexes and unknown captions are ignored, never used.
    for (int bad : {-1, 3, 1000})
        book.SetPageIndex(bad);
    book.SetActivePage("nope");
    // With three pages the valid indexes are 0 to 2. The loop tried one below, the first one past
    // the end and one far past it, and the page shown must be the same as before.
    EXPECT_EQ(book.PageIndex(), 0);
    EXPECT_EQ(changes, 0);

    // The lookup ignores case: "three" finds the page stored as "Three", and ActivePage gives back
    // the stored spelling.
    book.SetActivePage("three");
    EXPECT_EQ(book.PageIndex(), 2);
    EXPECT_EQ(book.ActivePage(), "Three");
    book.SetPageIndex(2); // no change, no event
    EXPECT_EQ(changes, 1);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(book.Page(i)->Visible(), i == 2) << i;

    // Inserting before the page shown keeps that page shown.
    book.Pages()->Insert(0, "Zero");
    // The list is now Zero, Default, Two, Three. The shown page stays the same object while its
    // index moves from 2 to 3, so the index has to be adjusted on an insert in front of it.
    EXPECT_EQ(book.ActivePage(), "Three");
    EXPECT_EQ(book.PageIndex(), 3);
    // Deleting the page shown shows its neighbour; a page freed directly leaves the list.
    book.Pages()->Delete(3);
    // Three was the last page, so there is no page after it to show and the one before it, Two,
    // takes its place.
    EXPECT_EQ(book.ActivePage(), "Two");
    // This frees Zero without going through Pages, so the notebook must notice the loss itself.
    // Default and Two remain, and the shown page slides from index 2 to 1.
    delete book.Page(0);
    EXPECT_EQ(Lines(book.Pages()), (std::vector<std::string>{"Default", "Two"}));
    EXPECT_EQ(book.ActivePage(), "Two");
    EXPECT_TRUE(book.Page(1)->Visible());
    // Two pages are left, so 2 is the first bad index. The string list throws for a bad index,
    // where SetPageIndex quietly ignores one.
    EXPECT_THROW(book.Pages()->Strings(2), EListError);
    EXPECT_THROW(book.Pages()->Delete(-1), EListError);
    // An empty notebook reports index -1 and an empty caption. The next page added is then shown
    // without a call to SetPageIndex, so a notebook with pages isn't left blank.
    book.Pages()->Clear();
    EXPECT_EQ(book.PageIndex(), -1);
    EXPECT_EQ(book.ActivePage(), "");
    book.Pages()->Add("Again");
    EXPECT_EQ(book.PageIndex(), 0);
    EXPECT_TRUE(book.Page(0)->Visible());
}

TEST(ExtCtrls, PagesAndSectionsWrittenWithAStringListCopyItsLines) {
    TStringList lines;
    lines.Add("A");
    lines.Add("B");

    TNotebook book(nullptr);
    // This panel is a witness. It is owned by the Default page, so it would be destroyed with that
    // page if the assignment rebuilt the pages instead of reusing them. The guard tells whether it
    // is alive without touching the panel.
    auto* keep = new TPanel(book.Page(0));
    keep->SetParent(book.Page(0));
    TObjectGuard kept(keep);
    // A class property is written as an ordinal that holds an object's address. The cast to
    // TObject comes first because the receiver gets a bare number and has to read it back as one
    // agreed type.
    SetOrdProp(&book, "Pages", reinterpret_cast<std::intptr_t>(static_cast<TObject*>(&lines)));
    EXPECT_EQ(Lines(book.Pages()), (std::vector<std::string>{"A", "B"}));
    EXPECT_TRUE(kept.Alive()); // the first page was renamed, not remade
    // The notebook keeps its own list. Handing out the caller's would leave it dependent on an
    // object whose lifetime it doesn't control.
    EXPECT_NE(book.Pages(), static_cast<TStrings*>(&lines));
    lines.Add("C"); // a copy: later changes stay out
    EXPECT_EQ(book.PageCount(), 2);

    THeader header(nullptr);
    header.SetSections(&lines);
    EXPECT_EQ(Lines(header.Sections()), (std::vector<std::string>{"A", "B", "C"}));
    // The source list held A, B and C when it was assigned. Emptying it must leave the header's
    // three sections alone.
    lines.Clear();
    EXPECT_EQ(header.Sections()->Count(), 3);

    TRadioGroup group(nullptr);
    // The list was cleared above, so "x" is its single line and the group makes one button.
    lines.Add("x");
    SetOrdProp(&group, "Items", reinterpret_cast<std::intptr_t>(static_cast<TObject*>(&lines)));
    EXPECT_EQ(group.ButtonCount(), 1);
    EXPECT_NE(group.Items(), static_cast<TStrings*>(&lines));
    // A panel is a valid object but not a string list. The row takes a bare number, so the class
    // has to be checked at run time and the write refused before the panel is used as strings.
    TPanel notStrings(nullptr);
    EXPECT_THROW(SetOrdProp(&group, "Items",
                            reinterpret_cast<std::intptr_t>(static_cast<TObject*>(&notStrings))),
                 Exception);
}

// ---- header ------------------------------------------------------------------------------

TEST(ExtCtrls, DraggingASectionEdgeResizesItFiringSizingThenSized) {
    THeader header(nullptr);
    // Without a border the first section starts at x 0, which puts the edges of widths 50 and 60
    // at 50 and 110. The coordinates below count on that.
    header.SetBorderStyle(TBorderStyle::bsNone);
    header.Sections()->Add("One");
    header.Sections()->Add("Two");
    header.SetSectionWidth(0, 50);
    header.SetSectionWidth(1, 60);
    std::vector<std::string> log;
    header.OnSizing = [&](TObject* s, std::int32_t i, std::int32_t w) {
        EXPECT_EQ(s, &header);
        log.push_back("sizing " + std::to_string(i) + " " + std::to_string(w));
    };
    header.OnSized = [&](TObject*, std::int32_t i, std::int32_t w) {
        log.push_back("sized " + std::to_string(i) + " " + std::to_string(w));
    };
    // The edges at 50 and 110 can be caught from a pixel to either side, while 80 is 30 away from
    // both and gives -1, the answer for no edge.
    EXPECT_EQ(header.SectionEdgeAt(51), 0);
    EXPECT_EQ(header.SectionEdgeAt(109), 1);
    EXPECT_EQ(header.SectionEdgeAt(80), -1);

    // The new width is the pointer's x less the section's start at 50, not the distance dragged:
    // 130 - 50 = 80, although the press was at 111. At 20 the result would be -30 and is held at
    // 0. The release reports the final width once through OnSized.
    header.MouseDown(TMouseButton::mbLeft, {}, 111, 5); // the second section's edge
    header.MouseMove({TShiftStateFlag::ssLeft}, 130, 5);
    header.MouseMove({TShiftStateFlag::ssLeft}, 20, 5); // left of its start: width 0
    header.MouseUp(TMouseButton::mbLeft, {}, 20, 5);
    EXPECT_EQ(log, (std::vector<std::string>{"sizing 1 80", "sizing 1 0", "sized 1 0"}));
    EXPECT_EQ(header.SectionWidth(1), 0);
    EXPECT_EQ(header.SectionWidth(0), 50);

    log.clear();
    header.MouseDown(TMouseButton::mbLeft, {}, 80, 5); // inside a section: nothing
    // Both edges now sit at 50, since the second section is 0 wide, so the press at 80 grabbed
    // nothing and this move has no drag to continue.
    header.MouseMove({TShiftStateFlag::ssLeft}, 90, 5);
    header.MouseUp(TMouseButton::mbLeft, {}, 90, 5);
    // The next press is exactly on an edge, so AllowResize is the one thing that keeps a drag from
    // starting.
    header.AllowResize = false;
    header.MouseDown(TMouseButton::mbLeft, {}, 50, 5);
    header.MouseMove({TShiftStateFlag::ssLeft}, 90, 5);
    header.MouseUp(TMouseButton::mbLeft, {}, 90, 5);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(header.SectionWidth(0), 50);
    // Two sections make 0 and 1 the valid indexes. Reading and writing a width both throw outside
    // that range rather than ignoring the call.
    EXPECT_THROW(header.SectionWidth(2), EListError);
    EXPECT_THROW(header.SetSectionWidth(-1, 5), EListError);
}

// ---- radio group --------------------------------------------------------------------------

TEST(ExtCtrls, RadioGroupItemsMakeButtonsOfWhichOneIsChecked) {
    TRadioGroup group(nullptr);
    group.SetBounds(0, 0, 200, 100);
    int clicks = 0;
    // The group reports the click as its own: the sender is the group and not the button that was
    // hit.
    group.OnClick = [&](TObject* s) {
        EXPECT_EQ(s, &group);
        ++clicks;
    };
    for (const char* s : {"a", "b", "c", "d"})
        group.Items()->Add(s);
    ASSERT_EQ(group.ButtonCount(), 4);
    // Adding items checks none of the buttons, and -1 stands for no choice.
    EXPECT_EQ(group.ItemIndex(), -1);
    EXPECT_EQ(group.Button(2)->Caption(), "c");
    EXPECT_EQ(group.Button(2)->Parent(), &group);

    // The second click unchecks button 1 and checks button 3. That is two changed buttons but one
    // event, so two clicks give a count of 2.
    Click(&group, group.Button(1));
    Click(&group, group.Button(3));
    EXPECT_EQ(group.ItemIndex(), 3);
    EXPECT_EQ(clicks, 2);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(group.Button(i)->Checked(), i == 3) << i;
    Click(&group, group.Button(3)); // already checked: no change, no event
    EXPECT_EQ(clicks, 2);
    // The buttons are radio buttons of the group box: checking one directly
    // unchecks the others and moves ItemIndex, with the group's OnClick.
    TRadioButton* second = group.Button(1);
    second->SetChecked(true);
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_EQ(clicks, 3);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(group.Button(i)->Checked(), i == 1) << i;

    // ItemIndex is clamped to the items.
    struct Case {
        std::int32_t set, expected;
    };
    for (Case k : {Case{-5, -1}, Case{0, 0}, Case{9, 3}}) {
        // With four items -5 becomes -1, which clears the choice, and 9 becomes 3, the last item.
        // Out-of-range values are accepted and clamped here, while Button throws for them.
        group.SetItemIndex(k.set);
        EXPECT_EQ(group.ItemIndex(), k.expected) << k.set;
    }
    // Fewer items: the index follows, the buttons go.
    group.Items()->Delete(3);
    group.Items()->Delete(2);
    // The choice was on item 3 when the last two items were deleted. It ends on 1, the last item
    // left, and that button is checked, so index and buttons agree.
    EXPECT_EQ(group.ItemIndex(), 1);
    EXPECT_TRUE(group.Button(1)->Checked());
    EXPECT_EQ(group.ButtonCount(), 2);
    // Freeing a button leaves its string in Items, so there are now two items and one button. The
    // checked button moves from index 1 to 0, which shows that the index follows the button and
    // not the number.
    delete group.Button(0); // a button freed directly leaves the group
    EXPECT_EQ(group.ButtonCount(), 1);
    EXPECT_EQ(group.ItemIndex(), 0); // still the checked one
    EXPECT_THROW(group.Button(1), EListError);
    delete group.Button(0); // the checked one gone: none is
    EXPECT_EQ(group.ItemIndex(), -1);
    // Items still holds a and b, so adding e makes three. The group then fills up the missing
    // buttons, and none of them inherits the earlier choice.
    group.Items()->Add("e");
    EXPECT_EQ(group.ButtonCount(), 3); // one per item again
    EXPECT_FALSE(group.Button(0)->Checked());
}

TEST(ExtCtrls, RadioGroupColumnsAreClampedAndLayTheButtonsOut) {
    TRadioGroup group(nullptr);
    group.SetBounds(0, 0, 210, 100);
    for (const char* s : {"a", "b", "c", "d"})
        group.Items()->Add(s);
    // Columns stay within 1 to 16, so 0 becomes 1 and 17 becomes 16. The pair with 2 must come
    // last because the layout checks below rely on two columns.
    for (auto [set, expected] : {std::pair{0, 1}, std::pair{17, 16}, std::pair{2, 2}}) {
        group.SetColumns(set);
        EXPECT_EQ(group.Columns(), expected);
    }
    // Two columns of two: a and b on the left, c and d on the right, as wide as half the group.
    EXPECT_EQ(group.Button(0)->Left(), group.Button(1)->Left());
    EXPECT_GT(group.Button(2)->Left(), group.Button(0)->Left());
    EXPECT_EQ(group.Button(0)->Top(), group.Button(2)->Top());
    EXPECT_GT(group.Button(1)->Top(), group.Button(0)->Top());
    // The widths fit (210 - 10) / 2 = 100 and, after the resize, (410 - 10) / 2 = 200: 10 pixels
    // of the group's width are kept out of the columns.
    EXPECT_EQ(group.Button(0)->Width(), 100);
    group.SetWidth(410); // a resize lays them out again
    EXPECT_EQ(group.Button(0)->Width(), 200);
}

// ---- splitter ----------------------------------------------------------------------------

TEST(ExtCtrls, DraggingASplitterResizesItsNeighbourWithinMinSize) {
    TPanel parent(nullptr);
    // Without a bevel the children get the full 400 pixels, which the limits worked out below
    // depend on.
    parent.SetBevelOuter(TPanelBevel::bvNone);
    parent.SetBounds(0, 0, 400, 100);
    auto* left = new TPanel(&parent);
    left->SetParent(&parent);
    left->SetAlign(TAlign::alLeft);
    left->SetWidth(100);
    auto* splitter = new TSplitter(&parent);
    splitter->SetParent(&parent);
    // The left panel ends at 100, so a left of 150 puts the splitter behind it in the alignment
    // order. Alignment then pulls it back to 100, directly against the panel it is to resize.
    splitter->SetLeft(150); // aligned after the left panel
    auto* rest = new TPanel(&parent);
    rest->SetParent(&parent);
    rest->SetAlign(TAlign::alClient);
    ASSERT_EQ(splitter->Left(), 100);
    EXPECT_EQ(splitter->FindControl(), left);
    int moved = 0;
    splitter->OnMoved = [&](TObject* s) {
        EXPECT_EQ(s, splitter);
        ++moved;
    };
    // The x values are relative to the splitter, with the press at 1. The neighbour's change is
    // the release position less the press position, so dx = 50 releases at 51 and asks for 50 more
    // pixels.
    auto drag = [&](int dx) {
        splitter->MouseDown(TMouseButton::mbLeft, {}, 1, 50);
        splitter->MouseMove({TShiftStateFlag::ssLeft}, 1 + dx / 2, 50);
        splitter->MouseMove({TShiftStateFlag::ssLeft}, 1 + dx, 50);
        splitter->MouseUp(TMouseButton::mbLeft, {}, 1 + dx, 50);
    };
    struct Case {
        int dx, width, moves;
    };
    // 400 wide: the left panel may take what the splitter and MinSize leave.
    for (Case k : {Case{50, 150, 1}, Case{0, 150, 1}, Case{-500, 30, 2}, Case{1000, 367, 3}}) {
        // The cases run in order and start from the width the one before left. From 100, +50 gives
        // 150; 0 changes nothing and fires no event; -500 stops at the minimum of 30; +1000 stops
        // at 400 - 3 - 30 = 367, which leaves the splitter and MinSize on the far side.
        drag(k.dx);
        EXPECT_EQ(left->Width(), k.width) << k.dx;
        EXPECT_EQ(moved, k.moves) << k.dx;
        EXPECT_EQ(splitter->Left(), left->Width()); // the splitter follows its neighbour
        EXPECT_EQ(rest->Left(), left->Width() + 3);
    }
    splitter->MinSize = 100;
    // From 367 this drag would give 67, so the raised MinSize holds the panel at 100.
    drag(-300);
    EXPECT_EQ(left->Width(), 100);

    // Right-aligned: dragging left makes the neighbour wider.
    TPanel row(nullptr);
    row.SetBounds(0, 0, 400, 100);
    row.SetBevelOuter(TPanelBevel::bvNone);
    auto* right = new TPanel(&row);
    right->SetParent(&row);
    right->SetAlign(TAlign::alRight);
    right->SetWidth(100);
    auto* bar = new TSplitter(&row);
    bar->SetParent(&row);
    bar->SetAlign(TAlign::alRight);
    // The right panel starts at 300, so a left of 250 puts the bar before it. Alignment then
    // places the bar against the panel's left side, and FindControl finds that panel.
    bar->SetLeft(250);
    ASSERT_EQ(bar->FindControl(), right);
    bar->MouseDown(TMouseButton::mbLeft, {}, 1, 50);
    // The bar goes from 1 to -39, which is 40 to the left, so the panel grows from 100 to 140 and
    // starts at 400 - 140 = 260. There is no move in between: the release alone must apply the new
    // size.
    bar->MouseUp(TMouseButton::mbLeft, {}, -39, 50);
    EXPECT_EQ(right->Width(), 140);
    EXPECT_EQ(right->Left(), 260);

    TSplitter alone(nullptr); // no parent, no neighbour: a drag does nothing
    alone.MouseDown(TMouseButton::mbLeft, {}, 1, 1);
    alone.MouseUp(TMouseButton::mbLeft, {}, 40, 1);
    EXPECT_EQ(alone.FindControl(), nullptr);
}

// ---- image ---------------------------------------------------------------------------------

TEST(ExtCtrls, AnImagesCanvasDrawsIntoItsBitmapAndItsPictureSizesAndPlacesIt) {
    TImage image(nullptr);
    image.SetBounds(0, 0, 40, 30);
    // The count is taken before anything is drawn, so the later comparison proves that drawing on
    // the canvas asks for a repaint.
    int invalidates = image.InvalidateCount();
    TCanvas* c = image.Canvas(); // an empty picture gets a bitmap of the image's size
    ASSERT_NE(image.Picture()->Bitmap(), nullptr);
    EXPECT_EQ(image.Picture()->Width(), 40);
    EXPECT_EQ(image.Picture()->Height(), 30);
    c->Brush()->SetColor(clRed);
    c->FillRect(Rect(0, 0, 10, 10));
    // The pixel is read through the bitmap's own canvas, not the one drawn on, which shows that
    // both reach the same picture.
    EXPECT_EQ(image.Picture()->Bitmap()->Canvas()->Pixels(5, 5), clRed);
    EXPECT_GT(image.InvalidateCount(), invalidates);

    TBitmap small;
    small.SetSize(10, 6);
    image.Picture()->SetGraphic(&small);
    struct Case {
        bool stretch, center;
        TRect dest;
    };
    for (Case k : {Case{false, false, Rect(0, 0, 10, 6)}, Case{false, true, Rect(15, 12, 25, 18)},
                   Case{true, true, Rect(0, 0, 40, 30)}}) {
        // Centring a 10 by 6 picture in 40 by 30 gives a left of (40 - 10) / 2 = 15 and a top of
        // (30 - 6) / 2 = 12. With both options set, stretching wins and the picture fills the
        // image.
        image.SetStretch(k.stretch);
        image.SetCenter(k.center);
        EXPECT_EQ(image.DestRect(), k.dest);
    }
    image.SetAutoSize(true); // takes the picture's size now and on each change
    EXPECT_EQ(image.Width(), 10);
    small.SetSize(12, 7);
    // Source and target are the same object here, so an assignment that cleared the target first
    // would lose the picture.
    image.SetPicture(image.Picture()); // assigning itself changes nothing
    image.Picture()->SetGraphic(&small);
    EXPECT_EQ(image.Width(), 12);
    EXPECT_EQ(image.Height(), 7);
    image.SetTransparent(true);
    EXPECT_TRUE(image.Picture()->Graphic()->Transparent());

    // An icon is a picture without a bitmap to draw on. Canvas makes a bitmap for an empty picture
    // but must not replace a graphic of another kind, so it throws.
    TIcon icon;
    image.Picture()->SetGraphic(&icon);
    // EXPECT_THROW checks the type alone. The inner catch compares the message and throws again,
    // so that the outer check still sees the exception.
    EXPECT_THROW(
        {
            try {
                image.Canvas();
            } catch (const EInvalidOperation& e) {
                EXPECT_STREQ(e.what(), "Can only modify an image if it contains a bitmap");
                throw;
            }
        },
        EInvalidOperation);
}

TEST(ExtCtrls, AnImageReportsItsPicturesProgressAsItself) {
    TBitmap source;
    source.SetSize(4, 4);
    const std::string file = testing::TempDir() + "extctrls-progress.png";
    source.SaveToFile(file);
    TImage image(nullptr);
    std::vector<TProgressStage> stages;
    // The picture does the loading, but the handler must see the image as the sender, so the image
    // has to pass the event on under its own name.
    image.OnProgress = [&](TObject* s, TProgressStage stage, std::uint8_t, bool, const TRect&,
                           const std::string&) {
        EXPECT_EQ(s, &image);
        stages.push_back(stage);
    };
    image.Picture()->LoadFromFile(file);
    // Calling front or back on an empty vector is undefined, so the test has to stop here if no
    // event came. The stages between the first and the last are left open.
    ASSERT_FALSE(stages.empty());
    EXPECT_EQ(stages.front(), TProgressStage::psStarting);
    EXPECT_EQ(stages.back(), TProgressStage::psEnding);
}

// ---- class tables --------------------------------------------------------------------------

TEST(ExtCtrls, EveryClassIsMadeByItsClassInfoAndPublishesItsRows) {
    // A row holds a class, its expected direct base, and one property with the type name its row
    // must carry.
    struct Case {
        TClass cls;
        TClass base;
        const char* prop;
        const char* type;
    };
    const Case cases[] = {
        {TShape::StaticClass(), TGraphicControl::StaticClass(), "Pen", "TPen"},
        {TPaintBox::StaticClass(), TGraphicControl::StaticClass(), "OnPaint", "TNotifyEvent"},
        {TImage::StaticClass(), TGraphicControl::StaticClass(), "OnProgress", "TProgressEvent"},
        {TBevel::StaticClass(), TGraphicControl::StaticClass(), "Style", "TBevelStyle"},
        {TTimer::StaticClass(), TComponent::StaticClass(), "OnTimer", "TNotifyEvent"},
        {TCustomPanel::StaticClass(), TCustomControl::StaticClass(), "Name", "TComponentName"},
        {TPanel::StaticClass(), TCustomPanel::StaticClass(), "BevelOuter", "TPanelBevel"},
        {TPage::StaticClass(), TCustomControl::StaticClass(), "Caption", "TCaption"},
        {TNotebook::StaticClass(), TCustomControl::StaticClass(), "Pages", "TStrings"},
        {THeader::StaticClass(), TCustomControl::StaticClass(), "OnSized", "TSectionEvent"},
        {TCustomRadioGroup::StaticClass(), TCustomGroupBox::StaticClass(), "Name",
         "TComponentName"},
        {TRadioGroup::StaticClass(), TCustomRadioGroup::StaticClass(), "Items", "TStrings"},
        {TSplitter::StaticClass(), TGraphicControl::StaticClass(), "MinSize", "NaturalNumber"},
        {TRadioGroup::StaticClass(), TCustomRadioGroup::StaticClass(), "PopupMenu", "TPopupMenu"},
    };
    // The owner frees the created objects at the end and numbers them in table order. The indexes
    // 6 for TPanel and 8 for TNotebook below depend on that order, so a row inserted earlier
    // shifts them.
    TComponent owner(nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.cls->Name);
        EXPECT_STREQ(k.cls->UnitName, "ExtCtrls");
        EXPECT_EQ(k.cls->Parent, k.base);
        const TPropInfo* row = GetPropInfo(k.cls, k.prop);
        // The row is dereferenced next, so a missing property has to end the test here instead of
        // crashing it.
        ASSERT_NE(row, nullptr);
        EXPECT_STREQ(row->TypeName, k.type);
        ASSERT_NE(k.cls->Create, nullptr);
        TObject* o = k.cls->Create(&owner);
        EXPECT_EQ(o->ClassType(), k.cls);
    }
    // The count is one object per table row. TRadioGroup has two rows, so two of the fourteen are
    // radio groups.
    EXPECT_EQ(owner.ComponentCount(), 14);
    // TCustomPanel leaves BevelOuter unpublished and TPanel adds the row, which is why the table
    // looks up Name for the custom classes.
    EXPECT_TRUE(GetPropInfo(TCustomPanel::StaticClass(), "BevelOuter") == nullptr);

    // Rows reach the model: enumerations by ordinal, strings, fields.
    auto* panel = static_cast<TPanel*>(owner.Components(6));
    SetOrdProp(panel, "BevelInner", 1);
    SetStrProp(panel, "Caption", "via row");
    SetOrdProp(panel, "Locked", 1);
    EXPECT_EQ(panel->BevelInner(), TPanelBevel::bvLowered);
    EXPECT_EQ(panel->Caption(), "via row");
    EXPECT_TRUE(panel->Locked);
    // Locked is a plain field, so its row has to write to the field itself instead of calling a
    // setter.
    EXPECT_TRUE(GetPropInfo(panel, "Locked")->FieldStore);
    EXPECT_EQ(GetEnumName(GetPropInfo(panel, "Alignment"), GetOrdProp(panel, "Alignment")),
              "taCenter");
    auto* book = static_cast<TNotebook*>(owner.Components(8));
    SetStrProp(book, "ActivePage", "Default");
    EXPECT_EQ(GetOrdProp(book, "PageIndex"), 0);
    // Writing a property that has no row must throw, so that a misspelt or unpublished name
    // doesn't pass unnoticed.
    EXPECT_THROW(SetOrdProp(book, "Canvas", 0),
                 EPropertyError); // a notebook publishes no canvas row
}
