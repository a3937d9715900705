// The extra controls as pictures: each paints itself, and a tree of them
// renders onto a bitmap headless.

#include "vcl/ExtCtrls.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using namespace vcl;

namespace {

// Turns a named system colour into the plain value that Pixels returns, so that the two can be
// compared.
TColor Rgb(TColor c) {
    return ColorToRGB(c);
}

// Renders `control` onto a fresh bitmap of its size, filled with `background`.
void Render(TControl* control, TBitmap& bitmap, TColor background = clFuchsia) {
    bitmap.SetSize(control->Width(), control->Height());
    // The default is a colour that none of the controls here use, so a spot left unpainted stands
    // out in a comparison.
    bitmap.Canvas()->Brush()->SetColor(background);
    bitmap.Canvas()->FillRect(Rect(0, 0, control->Width(), control->Height()));
    PaintTo(control, bitmap.Canvas(), 0, 0);
}

// True when some pixel of `r` differs from `color`.
bool AnyOtherThan(TCanvas* c, const TRect& r, TColor color) {
    // Right and bottom are exclusive: Rect(0, 0, 100, 30) covers columns 0 to 99. An empty
    // rectangle gives false.
    for (int y = r.Top; y < r.Bottom; ++y)
        for (int x = r.Left; x < r.Right; ++x)
            if (c->Pixels(x, y) != color) return true;
    return false;
}

} // namespace

TEST(ExtCtrlsPaint, APanelWithAShapeRendersBevelsCaptionAndTheShapeOverThePanel) {
    TPanel panel(nullptr);
    panel.SetBounds(0, 0, 200, 80);
    // Only the inner bevel is set; the outer one keeps its raised default, which the edge checks
    // rely on.
    panel.SetBevelInner(TPanelBevel::bvLowered);
    panel.SetBevelWidth(2);
    panel.SetCaption("Hello panel");
    panel.SetAlignment(TAlignment::taLeftJustify);
    auto* circle = new TShape(&panel);
    circle->SetParent(&panel);
    circle->SetShape(TShapeType::stCircle);
    circle->SetBounds(120, 10, 60, 60);
    circle->Brush()->SetColor(clRed);
    // As large as the panel and added last, so if a hidden control were drawn it would turn the
    // whole picture blue.
    auto* hidden = new TShape(&panel);
    hidden->SetParent(&panel);
    hidden->SetBounds(0, 0, 200, 80);
    hidden->Brush()->SetColor(clBlue);
    hidden->Hide();

    TBitmap bitmap;
    Render(&panel, bitmap);
    TCanvas* c = bitmap.Canvas();
    const TColor face = Rgb(clBtnFace), light = Rgb(clBtnHighlight), dark = Rgb(clBtnShadow);
    // Raised outer bevel, then the lowered inner one, two pixels each.
    EXPECT_EQ(c->Pixels(0, 40), light);
    EXPECT_EQ(c->Pixels(1, 40), light);
    // On the right and bottom the colours are mirrored: columns 198 and 199 belong to the raised
    // outer bevel and are dark, 196 and 197 to the lowered inner one and are light.
    EXPECT_EQ(c->Pixels(199, 40), dark);
    EXPECT_EQ(c->Pixels(100, 79), dark);
    EXPECT_EQ(c->Pixels(2, 40), dark);
    EXPECT_EQ(c->Pixels(196, 40), light);
    EXPECT_EQ(c->Pixels(10, 10), face);
    // The caption sits at the left, vertically centred; the rest is plain face.
    EXPECT_TRUE(AnyOtherThan(c, Rect(4, 30, 80, 50), face));
    // The strip between the caption and the circle, which starts at x = 120, kept clear of the
    // bevels.
    EXPECT_FALSE(AnyOtherThan(c, Rect(90, 6, 118, 74), face));
    // The circle's centre is its brush, its corners show the panel beneath.
    EXPECT_EQ(c->Pixels(150, 40), Rgb(clRed));
    // Inside the shape's square but about 40 pixels from the centre at (150, 40), while the radius
    // is 30.
    EXPECT_EQ(c->Pixels(122, 12), face);
    EXPECT_NE(c->Pixels(120, 40), face); // the outline
    // Written so that a person can look at the result; nothing compares the file.
    bitmap.SaveToFile(testing::TempDir() + "extctrls-panel.png");
}

TEST(ExtCtrlsPaint, ShapesFillTheirFigureOnly) {
    struct Case {
        TShapeType shape;
        // An outside point of -1 means the figure fills the whole control and there is no such
        // point to test.
        TPoint inside, outside; // outside: a point of the control the figure leaves alone
    };
    // Square and circle are centred with the shorter side as their size: in 60x30 they span x = 15
    // to 45, so x = 5 and x = 10 stay background.
    const Case cases[] = {
        {TShapeType::stRectangle, {3, 3}, {-1, -1}}, {TShapeType::stSquare, {30, 15}, {5, 15}},
        {TShapeType::stRoundRect, {30, 15}, {0, 0}}, {TShapeType::stEllipse, {30, 15}, {2, 2}},
        {TShapeType::stCircle, {30, 15}, {10, 15}},
    };
    for (const Case& k : cases) {
        // Adds the shape's ordinal to a failure message, since all cases share the same checks.
        SCOPED_TRACE(static_cast<int>(k.shape));
        TShape shape(nullptr);
        shape.SetBounds(0, 0, 60, 30);
        shape.SetShape(k.shape);
        shape.Brush()->SetColor(clLime);
        shape.Pen()->SetColor(clNavy);
        TBitmap bitmap;
        Render(&shape, bitmap, clWhite);
        EXPECT_EQ(bitmap.Canvas()->Pixels(k.inside.X, k.inside.Y), Rgb(clLime));
        if (k.outside.X >= 0) {
            EXPECT_EQ(bitmap.Canvas()->Pixels(k.outside.X, k.outside.Y), Rgb(clWhite));
        }
    }
    TShape rect(nullptr);
    rect.SetBounds(0, 0, 20, 20);
    rect.Pen()->SetColor(clNavy);
    TBitmap bitmap;
    Render(&rect, bitmap);
    EXPECT_EQ(bitmap.Canvas()->Pixels(0, 10), Rgb(clNavy)); // the outline stays inside
    EXPECT_EQ(bitmap.Canvas()->Pixels(19, 10), Rgb(clNavy));
    // No brush was set on this shape, so the default fill is white.
    EXPECT_EQ(bitmap.Canvas()->Pixels(10, 10), Rgb(clWhite));
    const int before = rect.InvalidateCount();
    rect.Pen()->SetWidth(3); // pen and brush changes repaint
    rect.Brush()->SetColor(clYellow);
    // One repaint request for the pen and one for the brush are the minimum; more are allowed.
    EXPECT_GE(rect.InvalidateCount(), before + 2);
}

TEST(ExtCtrlsPaint, BevelsSplittersAndPaintBoxesDrawTheirLook) {
    TPanel host(nullptr);
    host.SetBounds(0, 0, 100, 100);
    // Without its own bevel the host is plain face colour, so any other colour comes from a child.
    host.SetBevelOuter(TPanelBevel::bvNone);
    auto* bevel = new TBevel(&host);
    bevel->SetParent(&host);
    bevel->SetBounds(10, 10, 30, 30);
    auto* line = new TBevel(&host);
    line->SetParent(&host);
    line->SetShape(TBevelShape::bsTopLine);
    line->SetStyle(TBevelStyle::bsRaised);
    line->SetBounds(50, 10, 40, 10);
    auto* box = new TPaintBox(&host);
    box->SetParent(&host);
    box->SetBounds(50, 50, 20, 20);
    int paints = 0;
    // The handler captures locals by reference, which holds because the host is destroyed before
    // this scope ends. It paints in the box's own coordinates.
    box->OnPaint = [&](TObject* sender) {
        EXPECT_EQ(sender, box);
        ++paints;
        box->Canvas()->Brush()->SetColor(clRed);
        box->Canvas()->FillRect(Rect(5, 5, 10, 10));
    };
    auto* image = new TImage(&host);
    image->SetParent(&host);
    image->SetBounds(10, 60, 30, 30);
    // A 4x4 picture centred in 30x30 starts at (30 - 4) / 2 = 13, the offset checked below.
    image->SetCenter(true);
    TBitmap dot;
    dot.SetSize(4, 4);
    dot.Canvas()->Brush()->SetColor(clBlue);
    dot.Canvas()->FillRect(Rect(0, 0, 4, 4));
    image->Picture()->SetGraphic(&dot);
    TBitmap bitmap;
    Render(&host, bitmap);
    TCanvas* c = bitmap.Canvas();
    const TColor face = Rgb(clBtnFace);
    EXPECT_EQ(c->Pixels(10 + 13, 60 + 13), Rgb(clBlue)); // the picture in the middle of the image
    EXPECT_EQ(c->Pixels(10 + 2, 60 + 2), face);
    EXPECT_EQ(c->Pixels(10, 20), Rgb(clBtnShadow)); // lowered box: dark top left
    // Column 39 is the last one of a box that starts at 10 and is 30 wide.
    EXPECT_EQ(c->Pixels(39, 20), Rgb(clBtnHighlight));
    EXPECT_EQ(c->Pixels(20, 20), face);                // a bevel leaves its inside alone
    EXPECT_EQ(c->Pixels(60, 10), Rgb(clBtnHighlight)); // raised top line
    // The line is two pixels high, light over dark; the row below it is already the host's face.
    EXPECT_EQ(c->Pixels(60, 11), Rgb(clBtnShadow));
    EXPECT_EQ(c->Pixels(60, 12), face);
    EXPECT_EQ(paints, 1);
    // The handler's square covers 5 to 9 inside a box at 50, so 57 is in it and 52 is not.
    EXPECT_EQ(c->Pixels(57, 57), Rgb(clRed));
    EXPECT_EQ(c->Pixels(52, 52), face);
    bitmap.SaveToFile(testing::TempDir() + "extctrls-bevels.png");
}

TEST(ExtCtrlsPaint, NotebookRadioGroupAndHeaderShowWhatTheyHold) {
    TPanel host(nullptr);
    host.SetBounds(0, 0, 240, 220);
    host.SetBevelOuter(TPanelBevel::bvNone);
    auto* header = new THeader(&host);
    header->SetParent(&host);
    header->SetBounds(0, 0, 240, 20);
    header->Sections()->Add("Name");
    header->Sections()->Add("Size");
    header->SetSectionWidth(0, 100);
    auto* group = new TRadioGroup(&host);
    group->SetParent(&host);
    group->SetBounds(0, 30, 240, 90);
    group->SetCaption("Colour");
    group->Items()->Add("Red");
    group->Items()->Add("Green");
    group->SetItemIndex(1);
    auto* book = new TNotebook(&host);
    book->SetParent(&host);
    book->SetBounds(0, 130, 240, 90);
    // A new notebook already has a page, so this one gets index 1.
    book->Pages()->Add("Second");
    book->Page(0)->SetColor(clYellow);
    book->Page(1)->SetColor(clAqua);
    // Both pages are the same size and differ in colour, so the centre pixel tells which one was
    // drawn.
    book->SetPageIndex(1);

    TBitmap bitmap;
    Render(&host, bitmap);
    TCanvas* c = bitmap.Canvas();
    bitmap.SaveToFile(testing::TempDir() + "extctrls-containers.png");
    // Header: a raised box per section with its caption.
    EXPECT_EQ(c->Pixels(1, 10), Rgb(clBtnHighlight));
    EXPECT_EQ(c->Pixels(100, 10), Rgb(clBtnShadow)); // right edge of the first section
    EXPECT_TRUE(AnyOtherThan(c, Rect(4, 3, 40, 17), Rgb(clBtnFace)));
    // Radio group: the checked button's dot is dark, the other's centre white.
    TGroupButton* red = group->Button(0);
    TGroupButton* green = group->Button(1);
    // A button's Top counts from the group, which itself starts at y = 30. Half the height gives
    // the row through the middle of the button's circle.
    const int redY = 30 + red->Top() + red->Height() / 2,
              greenY = 30 + green->Top() + green->Height() / 2;
    EXPECT_EQ(c->Pixels(red->Left() + 7, redY), Rgb(clWindow));
    EXPECT_EQ(c->Pixels(green->Left() + 7, greenY), Rgb(clWindowText));
    // The text starts to the right of the circle, so the rectangle leaves out the first 18
    // columns.
    EXPECT_TRUE(AnyOtherThan(
        c,
        Rect(red->Left() + 18, 30 + red->Top(), red->Left() + 60, 30 + red->Top() + red->Height()),
        Rgb(clBtnFace)));
    // Notebook: only the page shown is drawn.
    EXPECT_EQ(c->Pixels(120, 175), Rgb(clAqua));
}

TEST(ExtCtrlsPaint, AFormRendersItsBackgroundItsOnPaintAndItsControlsInPlace) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 120, 90);
    form.SetColor(clWhite);
    // Fills just a 5x5 corner, so the pixel at (2, 2) shows this handler ran after the background
    // and the one at (10, 10) shows the background itself.
    form.OnPaint = [&](TObject*) {
        form.Canvas()->Brush()->SetColor(clGreen);
        form.Canvas()->FillRect(Rect(0, 0, 5, 5));
    };
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(20, 30, 60, 40);
    auto* shape = new TShape(panel);
    shape->SetParent(panel);
    shape->SetBounds(10, 10, 20, 20);
    shape->Brush()->SetColor(clRed);
    TBitmap bitmap;
    Render(&form, bitmap);
    TCanvas* c = bitmap.Canvas();
    EXPECT_EQ(c->Pixels(2, 2), Rgb(clGreen));
    EXPECT_EQ(c->Pixels(10, 10), Rgb(clWhite));
    EXPECT_EQ(c->Pixels(20, 30), Rgb(clBtnHighlight)); // the panel's corner
    // Five pixels into the panel on both axes: past its bevel, but before the shape, which starts
    // at 10.
    EXPECT_EQ(c->Pixels(25, 35), Rgb(clBtnFace));
    EXPECT_EQ(c->Pixels(20 + 10 + 10, 30 + 10 + 10), Rgb(clRed)); // nested offsets add up
    PaintTo(nullptr, c, 0, 0);                                    // nothing to draw, nothing drawn
    PaintTo(&form, nullptr, 0, 0);
}

TEST(ExtCtrlsPaint, APanelsCaptionFollowsItsAlignment) {
    struct Case {
        TAlignment alignment;
        // Also the value the loop over the three strips is compared with.
        int third; // 0 left, 1 middle, 2 right: the only third holding text
    };
    for (Case k : {Case{TAlignment::taLeftJustify, 0}, Case{TAlignment::taCenter, 1},
                   Case{TAlignment::taRightJustify, 2}}) {
        SCOPED_TRACE(k.third);
        TPanel panel(nullptr);
        panel.SetBounds(0, 0, 300, 30);
        // The bevel would put other colours into the outer thirds and be taken for text.
        panel.SetBevelOuter(TPanelBevel::bvNone);
        panel.SetCaption("Text");
        panel.SetAlignment(k.alignment);
        TBitmap bitmap;
        Render(&panel, bitmap);
        // The panel is 300 wide, so each strip is 100. Two of them must be empty, which also
        // catches text that spills over from its third.
        for (int third = 0; third < 3; ++third)
            EXPECT_EQ(AnyOtherThan(bitmap.Canvas(), Rect(third * 100, 0, third * 100 + 100, 30),
                                   Rgb(clBtnFace)),
                      third == k.third)
                << third;
    }
}

TEST(ExtCtrlsPaint, StandardAndExtraControlsNestedEitherWayRenderThroughOneEntryPoint) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    form.SetColor(clWhite);
    auto* panel = new TPanel(&form); // an extra control holding a standard one
    panel->SetParent(&form);
    panel->SetBounds(10, 10, 150, 80);
    panel->SetColor(clYellow);
    auto* button = new TButton(&form);
    button->SetParent(panel);
    button->SetBounds(20, 20, 75, 25);
    auto* box = new TGroupBox(&form); // a standard control holding an extra one
    box->SetParent(&form);
    box->SetBounds(170, 10, 120, 100);
    auto* shape = new TShape(&form);
    shape->SetParent(box);
    shape->SetBounds(30, 30, 40, 40);
    shape->Brush()->SetColor(clRed);

    TBitmap bitmap;
    // This form of the call sizes the bitmap to the form's client area by itself, so no SetSize
    // comes before it.
    PaintTo(&form, &bitmap);
    TCanvas* c = bitmap.Canvas();
    EXPECT_EQ(bitmap.Width(), form.ClientWidth());
    EXPECT_EQ(c->Pixels(5, 5), Rgb(clWhite));
    // Left of the button, which starts at x = 10 + 20 = 30, so the panel's own colour shows.
    EXPECT_EQ(c->Pixels(10 + 5, 10 + 40), Rgb(clYellow));
    EXPECT_EQ(c->Pixels(10 + 20, 10 + 20), Rgb(clBtnHighlight)); // the button's raised corner
    EXPECT_EQ(c->Pixels(10 + 20 + 3, 10 + 20 + 3), Rgb(clBtnFace));
    // The middle of the shape, 30 + 20 = 50 inside the group box, reached through a standard
    // container.
    EXPECT_EQ(c->Pixels(170 + 50, 10 + 50), Rgb(clRed));
    EXPECT_EQ(c->Pixels(170, 10 + 50), Rgb(clBtnShadow)); // the group box's etched frame
    // Inside the frame and below the shape, which ends at y = 10 + 70 = 80, so this is the box's
    // own background.
    EXPECT_EQ(c->Pixels(170 + 10, 10 + 90), Rgb(box->Color()));
}
