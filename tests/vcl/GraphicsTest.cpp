// Graphics: fonts, pens and brushes with their change events; canvases that
// draw real pixels on bitmaps; files; metafiles replayed; pictures.

#include "vcl/Graphics.h"
#include "tests/vcl/ErrorText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vcl {
namespace {

using test::ErrorText;

// Counts the notifications of one event.
struct Counter {
    // Hit is the only handler that moves count, and the other two only append to log. A test binds
    // Hit when it needs a number of events and the other pair when their order matters.
    int count = 0;
    std::vector<std::string> log;
    void Hit(TObject*) { ++count; }
    void Changing(TObject*) { log.push_back("changing"); }
    void Changed(TObject*) { log.push_back("changed"); }
};

// The directory is made on each call, which does nothing when it exists already. Only the path is
// returned, not a file, so a name that no test writes stands for a missing file. Names are fixed,
// so two tests that use the same name would write the same file.
std::string Scratch(const std::string& name) {
    auto dir = std::filesystem::temp_directory_path() / "pyhost-graphics";
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A white bitmap of the given size.
std::unique_ptr<TBitmap> WhiteBitmap(int w, int h) {
    // Nothing is filled here: the white comes from SetSize, which paints the pixels it adds. Tests
    // that expect clWhite outside their shapes rest on that.
    auto b = std::make_unique<TBitmap>();
    b->SetSize(w, h);
    return b;
}

// Every pixel, row by row.
std::vector<TColor> PixelsOf(TBitmap& b) {
    // The size is not part of the result, so an all-white 2 by 3 bitmap equals a 3 by 2 one.
    // Callers that compare two bitmaps this way should check the dimensions as well.
    std::vector<TColor> out;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x)
            out.push_back(b.Canvas()->Pixels(x, y));
    return out;
}

TEST(GraphicsObjects, DefaultsAreTheFrameworks) {
    TFont f;
    EXPECT_EQ(f.Name(), "MS Sans Serif");
    EXPECT_EQ(f.Size(), 8);
    // Size is in points and Height in pixels, negative because it measures the characters and not
    // the line. At 96 pixels per inch 8 points are 8 * 96 / 72 = 10.67, which rounds to 11.
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Color(), clWindowText);
    EXPECT_TRUE(f.Style().Empty());
    EXPECT_EQ(f.Charset(), DEFAULT_CHARSET);
    TPen p;
    EXPECT_EQ(p.Color(), clBlack);
    EXPECT_EQ(p.Mode(), pmCopy);
    EXPECT_EQ(p.Style(), psSolid);
    EXPECT_EQ(p.Width(), 1);
    TBrush b;
    EXPECT_EQ(b.Color(), clWhite);
    EXPECT_EQ(b.Style(), bsSolid);
    EXPECT_EQ(b.Bitmap(), nullptr);
}

TEST(GraphicsObjects, EveryChangeFiresOnChangeOnceAndAnEqualValueNone) {
    TFont font;
    TPen pen;
    TBrush brush;
    // One counter listens to all three objects, so a change that also fired on a neighbour would
    // be counted too.
    Counter c;
    font.OnChange.Bind(&c, &Counter::Hit);
    pen.OnChange.Bind(&c, &Counter::Hit);
    brush.OnChange.Bind(&c, &Counter::Hit);
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    // The rows run in order on the same objects, so each value must differ from what the earlier
    // rows left behind. Size 12 gives height 12 * 96 / 72 = 16, stored as -16, and therefore -20
    // in the next row is still a real change.
    const Case cases[] = {
        {"font name", [&] { font.SetName("DejaVu Sans"); }},
        {"font size", [&] { font.SetSize(12); }},
        {"font height", [&] { font.SetHeight(-20); }},
        {"font colour", [&] { font.SetColor(clRed); }},
        {"font style",
         [&] {
             font.SetStyle({fsBold, fsItalic});
         }},
        {"font pitch", [&] { font.SetPitch(fpFixed); }},
        {"font charset", [&] { font.SetCharset(SYMBOL_CHARSET); }},
        {"pen colour", [&] { pen.SetColor(clBlue); }},
        {"pen mode", [&] { pen.SetMode(pmXor); }},
        {"pen style", [&] { pen.SetStyle(psDot); }},
        {"pen width", [&] { pen.SetWidth(3); }},
        {"brush colour", [&] { brush.SetColor(clLime); }},
        {"brush style", [&] { brush.SetStyle(bsCross); }},
    };
    for (const Case& k : cases) {
        // The reset makes each row count on its own. The count then has to stay at 1 through the
        // second call, which writes the value that is already there.
        c.count = 0;
        k.change();
        EXPECT_EQ(c.count, 1) << k.what;
        k.change(); // the same value again
        EXPECT_EQ(c.count, 1) << k.what << " repeated";
    }
    // The last write wins over the 12 set earlier, because size and height are two views of one
    // value: 20 * 72 / 96 = 15.
    EXPECT_EQ(font.Size(), 15); // -20 px at 96 pixels per inch
    EXPECT_TRUE(font.Style().Contains(fsItalic));
}

TEST(GraphicsObjects, AssignCopiesEverythingInOneChangeAndRefusesOtherKinds) {
    TFont a, b;
    a.SetName("DejaVu Sans");
    a.SetSize(14);
    a.SetStyle({fsUnderline});
    a.SetColor(clNavy);
    Counter c;
    b.OnChange.Bind(&c, &Counter::Hit);
    // Name, size, style and colour all differ between the two fonts, so a copy made through the
    // single setters would fire four times. The handler bound to b also survives the copy, or the
    // count would stay at 0.
    b.Assign(&a);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(b.Name(), "DejaVu Sans");
    EXPECT_EQ(b.Size(), 14);
    EXPECT_EQ(b.Style(), TFontStyles({fsUnderline}));
    EXPECT_EQ(b.Color(), clNavy);

    TPen p1, p2;
    p1.SetWidth(4);
    p1.SetStyle(psDash);
    p2.Assign(&p1);
    EXPECT_EQ(p2.Width(), 4);
    EXPECT_EQ(p2.Style(), psDash);

    TBrush br;
    // The message names the source class first and the target second.
    EXPECT_EQ(ErrorText<EConvertError>([&] { br.Assign(&p1); }),
              "Cannot assign a TPen to a TBrush");
}

TEST(GraphicsObjects, BrushColourMakesAClearBrushSolidAndClNoneClearsIt) {
    TBrush b;
    b.SetStyle(bsClear);
    // Writing a colour to a clear brush also changes its style, so code that wants a clear brush
    // must set bsClear after its last colour. Several canvas tests below depend on this order.
    b.SetColor(clRed);
    EXPECT_EQ(b.Style(), bsSolid);
    b.SetColor(clNone);
    EXPECT_EQ(b.Style(), bsClear);
}

TEST(GraphicsObjects, SystemColoursResolveThroughOneTable) {
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(ColorToRGB(clWindow), clWhite);
    EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
    EXPECT_EQ(ColorToRGB(clBtnFace), RGB(212, 208, 200));
    // An index outside the table resolves to black and raises nothing.
    EXPECT_EQ(ColorToRGB(SystemColor(200)), clBlack); // no such index
}

TEST(GraphicsObjects, ColourTextsRoundTrip) {
    struct Case {
        TColor color;
        const char* text;
    };
    // Red sits in the lowest byte, so RGB(1, 2, 3) prints its bytes as blue 03, green 02, red 01
    // behind a zero byte. The alias row works in both directions because clLtGray and clSilver are
    // the same value.
    const Case cases[] = {
        {clRed, "clRed"},       {clBtnFace, "clBtnFace"},
        {clNone, "clNone"},     {RGB(1, 2, 3), "$00030201"},
        {clLtGray, "clSilver"}, // an alias reads as its first name
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ColorToString(c.color), c.text);
        EXPECT_EQ(StringToColor(c.text), c.color) << c.text;
    }
    EXPECT_EQ(StringToColor("clwindowtext"), clWindowText);
    // A decimal text is taken as the number itself: 255 is $000000FF, which is full red with no
    // green or blue.
    EXPECT_EQ(StringToColor("255"), clRed);
    // A text that is no known colour name is tried as a number, which is why the error speaks of
    // an integer. In the next check the digits before the Z would be a valid number, so the whole
    // text has to parse.
    EXPECT_EQ(ErrorText<EConvertError>([] { StringToColor("clPlaid"); }),
              "'clPlaid' is not a valid integer value");
    EXPECT_EQ(ErrorText<EConvertError>([] { StringToColor("$12345678Z"); }),
              "'$12345678Z' is not a valid integer value");
    EXPECT_EQ(ColorIdents().size(), 52u);
}

TEST(GraphicsObjects, PublishedRowsReadWriteAndNotify) {
    TPen pen;
    Counter c;
    pen.OnChange.Bind(&c, &Counter::Hit);
    // The lookup ignores case: the row is asked for as "mode" here and as "Mode" further down.
    const TPropInfo* mode = GetPropInfo(&pen, "mode");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(GetEnumName(mode, GetOrdProp(&pen, mode)), "pmCopy");
    // The write goes through the property's setter and not straight into the field, so OnChange
    // fires just as it does for SetMode. The earlier read through GetOrdProp leaves the counter
    // alone.
    SetOrdProp(&pen, "Mode", GetEnumValue(mode, "pmXor"));
    EXPECT_EQ(pen.Mode(), pmXor);
    EXPECT_EQ(c.count, 1);
    TFont font;
    SetStrProp(&font, "Name", "DejaVu Serif");
    EXPECT_EQ(font.Name(), "DejaVu Serif");
    // The canvas publishes its events and sub-objects; OnChange of a font is public only.
    EXPECT_EQ(GetPropInfo(&font, "OnChange"), nullptr);
    TCanvas canvas;
    EXPECT_EQ(GetPropInfo(&canvas, "OnChanging")->Kind, tkMethod);
    // A property that holds an object is read as an ordinal carrying the pointer, so it is
    // compared with the address of the canvas's own font.
    EXPECT_EQ(GetOrdProp(&canvas, "Font"), reinterpret_cast<std::intptr_t>(canvas.Font()));
}

// ---- canvas ---------------------------------------------------------------

TEST(Canvas, FilledRectangleReadsItsColourInsideAndTheBackgroundOutside) {
    auto b = WhiteBitmap(40, 30);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clRed);
    c->Pen()->SetColor(clBlue);
    // The box covers columns 10 to 29 and rows 5 to 24. The pen draws the outermost pixel on each
    // side and the brush fills what is left.
    c->Rectangle(10, 5, 30, 25);
    EXPECT_EQ(c->Pixels(20, 15), clRed);   // inside
    EXPECT_EQ(c->Pixels(10, 15), clBlue);  // the outline on the left edge
    EXPECT_EQ(c->Pixels(29, 15), clBlue);  // and on the last column inside
    EXPECT_EQ(c->Pixels(30, 15), clWhite); // the right edge is exclusive
    EXPECT_EQ(c->Pixels(5, 5), clWhite);
    // Column 40 is the first one past a width of 40. Reading outside the surface gives CLR_INVALID
    // and raises nothing, on the negative side too.
    EXPECT_EQ(c->Pixels(40, 0), CLR_INVALID);
    EXPECT_EQ(c->Pixels(-1, 0), CLR_INVALID);

    c->Brush()->SetColor(clBtnFace); // system colours draw resolved
    c->FillRect(Rect(0, 0, 4, 4));
    // The surface holds the resolved colour, so comparing the pixel with clBtnFace itself would
    // fail. FillRect draws no outline, which is why its last pixel at (3, 3) already has the brush
    // colour.
    EXPECT_EQ(c->Pixels(3, 3), ColorToRGB(clBtnFace));
    EXPECT_EQ(c->Pixels(4, 4), clWhite);
}

TEST(Canvas, LineCoversItsFirstPointAndLeavesOutItsLast) {
    auto b = WhiteBitmap(60, 60);
    TCanvas* c = b->Canvas();
    c->MoveTo(10, 10);
    c->LineTo(50, 10);
    // The pen position moves to the end point although that pixel is not drawn. This lets joined
    // lines meet without painting a corner twice, which matters for pen modes such as pmXor.
    EXPECT_EQ(c->PenPos(), Point(50, 10));
    EXPECT_EQ(c->Pixels(10, 10), clBlack);
    EXPECT_EQ(c->Pixels(49, 10), clBlack);
    EXPECT_EQ(c->Pixels(50, 10), clWhite);
    EXPECT_EQ(c->Pixels(30, 9), clWhite);
    EXPECT_EQ(c->Pixels(30, 11), clWhite);
    c->LineTo(50, 40); // vertical, from the pen position
    // This pixel was white after the first line and is filled now, because the second line starts
    // on it.
    EXPECT_EQ(c->Pixels(50, 10), clBlack);
    EXPECT_EQ(c->Pixels(50, 39), clBlack);
    EXPECT_EQ(c->Pixels(50, 40), clWhite);

    c->Pen()->SetStyle(psClear);
    c->MoveTo(0, 55);
    c->LineTo(59, 55);
    EXPECT_EQ(c->Pixels(20, 55), clWhite);
}

TEST(Canvas, ShapesFillWithTheBrushAndAClearBrushLeavesTheInside) {
    auto b = WhiteBitmap(100, 100);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clLime);
    c->Ellipse(0, 0, 40, 40);
    EXPECT_EQ(c->Pixels(20, 20), clLime);
    // The ellipse has its centre at (20, 20) and a radius of 20, and (1, 1) is about 26.9 pixels
    // away from the centre.
    EXPECT_EQ(c->Pixels(1, 1), clWhite); // the corner of the box is outside the ellipse
    const TPoint tri[] = {Point(50, 50), Point(90, 50), Point(50, 90)};
    c->Brush()->SetColor(clYellow);
    // The outline closes itself from the last point to the first. The long side runs along x + y =
    // 140, so (60, 60) with a sum of 120 is inside and (85, 85) with 170 is outside.
    c->Polygon(tri);
    EXPECT_EQ(c->Pixels(60, 60), clYellow);
    EXPECT_EQ(c->Pixels(85, 85), clWhite);
    // The centre is (20, 70) and the sweep runs counterclockwise. The first probe lies 8 right and
    // 8 up of it, about 11.3 pixels away and so within the radius of 20; the second lies in the
    // opposite quarter.
    c->Pie(0, 50, 40, 90, 40, 70, 20, 50); // quarter from 3 o'clock up to 12
    EXPECT_EQ(c->Pixels(28, 62), clYellow);
    EXPECT_EQ(c->Pixels(12, 78), clWhite);
    c->Brush()->SetStyle(bsClear);
    c->Rectangle(60, 0, 90, 30);
    EXPECT_EQ(c->Pixels(75, 15), clWhite);
    EXPECT_EQ(c->Pixels(60, 15), clBlack);
    // The brush is still clear from the rectangle above, and the colour makes it solid again.
    // FrameRect draws its border with the brush and not with the pen, so without this step no red
    // edge would appear.
    c->Brush()->SetColor(clRed);
    c->FrameRect(Rect(0, 92, 8, 100));
    EXPECT_EQ(c->Pixels(0, 95), clRed);
    EXPECT_EQ(c->Pixels(3, 95), clWhite);
}

TEST(Canvas, EachShapeFillsItsInsideAndLeavesItsOutside) {
    struct Case {
        const char* what;
        std::function<void(TCanvas*)> draw;
        TPoint inside, outside;
    };
    // Probes are chosen from the geometry. The rounded corner has radius 10 around (10, 10), and
    // (1, 1) is about 12.7 away. The chord runs counterclockwise from 3 to 9 o'clock and keeps the
    // upper half, the pie from 12 to 9 and keeps the upper left quarter. The triangle's long side
    // is x + y = 39, so (8, 8) is in and (35, 35) is out.
    const Case cases[] = {
        {"round rect", [](TCanvas* c) { c->RoundRect(0, 0, 40, 40, 20, 20); }, Point(20, 20),
         Point(1, 1)},
        {"chord", [](TCanvas* c) { c->Chord(0, 0, 40, 40, 40, 20, 0, 20); }, Point(20, 10),
         Point(20, 30)},
        {"pie", [](TCanvas* c) { c->Pie(0, 0, 40, 40, 20, 0, 0, 20); }, Point(12, 12),
         Point(28, 28)},
        {"polygon",
         [](TCanvas* c) {
             const TPoint pts[] = {Point(0, 0), Point(39, 0), Point(0, 39)};
             c->Polygon(pts);
         },
         Point(8, 8), Point(35, 35)},
    };
    for (const Case& k : cases) {
        // A fresh bitmap for each row keeps one shape's fill from passing as the next one's.
        auto b = WhiteBitmap(40, 40);
        b->Canvas()->Brush()->SetColor(clGreen);
        k.draw(b->Canvas());
        EXPECT_EQ(b->Canvas()->Pixels(k.inside.X, k.inside.Y), clGreen) << k.what;
        EXPECT_EQ(b->Canvas()->Pixels(k.outside.X, k.outside.Y), clWhite) << k.what;
    }
}

TEST(Canvas, PenModesCombineWithWhatIsThere) {
    struct Case {
        TPenMode mode;
        TColor pen, expected; // drawn over red
    };
    // Modes work bit by bit on the red that is there, FF0000 written as red, green, blue. The
    // inverse of a blue pen is FFFF00, yellow; the inverse of red is 00FFFF, aqua; and red XOR
    // white is also 00FFFF, the same aqua.
    const Case cases[] = {
        {pmCopy, clBlue, clBlue},   {pmNotCopy, clBlue, clYellow}, {pmBlack, clBlue, clBlack},
        {pmWhite, clBlue, clWhite}, {pmNop, clBlue, clRed},        {pmNot, clBlue, clAqua},
        {pmXor, clWhite, clAqua},
    };
    for (const Case& k : cases) {
        auto b = WhiteBitmap(10, 10);
        TCanvas* c = b->Canvas();
        c->Brush()->SetColor(clRed);
        // The base is laid down by the brush while the pen is still at its defaults, so the mode
        // under test touches the line alone.
        c->FillRect(Rect(0, 0, 10, 10));
        c->Pen()->SetColor(k.pen);
        c->Pen()->SetMode(k.mode);
        c->MoveTo(0, 5);
        c->LineTo(10, 5);
        EXPECT_EQ(c->Pixels(4, 5), k.expected)
            << GetEnumName(GetPropInfo(c->Pen(), "Mode"), k.mode);
    }
}

TEST(Canvas, EveryDrawingOperationIsBracketedByOnChangingAndOnChange) {
    auto b = WhiteBitmap(20, 20);
    TCanvas* c = b->Canvas();
    Counter k;
    c->OnChanging.Bind(&k, &Counter::Changing);
    c->OnChange.Bind(&k, &Counter::Changed);
    // Each of the four calls gives exactly one pair, even the text call. Moving the pen, measuring
    // text and reading a pixel change nothing on the surface, and so they must stay silent.
    c->LineTo(5, 5);
    c->FillRect(Rect(0, 0, 2, 2));
    c->TextOut(0, 0, "x");
    c->SetPixels(1, 1, clRed);
    EXPECT_EQ(k.log, (std::vector<std::string>{"changing", "changed", "changing", "changed",
                                               "changing", "changed", "changing", "changed"}));
    k.log.clear();
    c->MoveTo(3, 3);
    c->TextWidth("abc");
    c->Pixels(0, 0);
    EXPECT_TRUE(k.log.empty());
}

// Frees the bitmap whose change it hears of.
struct Freer {
    TBitmap* bitmap = nullptr;
    void Free(TObject*) {
        // The pointer is cleared after the delete, so the test can see that the handler ran, and a
        // second event would delete a null pointer, which does nothing.
        delete bitmap;
        bitmap = nullptr;
    }
};

TEST(Canvas, AHandlerMayFreeTheBitmapItIsDrawingOn) {
    using Op = std::function<void(TCanvas*)>;
    const Op ops[] = {
        [](TCanvas* c) { c->LineTo(5, 5); },
        [](TCanvas* c) { c->TextOut(1, 1, "x"); },
        [](TCanvas* c) { c->Rectangle(0, 0, 4, 4); },
        [](TCanvas* c) { c->SetPixels(1, 1, clRed); },
    };
    // The drawing is done, but its caller may go on painting (a control
    // draws its text after its background): it learns the canvas is gone.
    for (const Op& op : ops) {
        Freer f;
        // The test gives up ownership here, and the handler is the one that deletes. The handler
        // sits on the bitmap's OnChange, not the canvas's, so the canvas has to pass its change on
        // to the bitmap that owns it, and that bitmap takes the canvas along when it goes.
        f.bitmap = WhiteBitmap(10, 10).release();
        f.bitmap->OnChange.Bind(&f, &Freer::Free);
        EXPECT_EQ(ErrorText<EInvalidOperation>([&] { op(f.bitmap->Canvas()); }),
                  "The canvas was freed by its own event handler");
        EXPECT_EQ(f.bitmap, nullptr);
    }
}

TEST(Canvas, TextWidthGrowsWithTheTextAndIsTheSameEveryTime) {
    auto b = WhiteBitmap(200, 50);
    TCanvas* c = b->Canvas();
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetSize(10);
    int one = c->TextWidth("W"), three = c->TextWidth("WWW");
    EXPECT_GT(one, 0);
    // The bound is loose on purpose of the check: three letters must be wider than two, but their
    // advance need not be exactly three times that of one.
    EXPECT_GT(three, 2 * one);
    EXPECT_EQ(c->TextWidth(""), 0);
    EXPECT_GT(c->TextHeight("Hg"), 10);
    // The same on a fresh canvas, and growing with the font.
    auto other = WhiteBitmap(10, 10);
    other->Canvas()->Font()->Assign(c->Font());
    EXPECT_EQ(other->Canvas()->TextWidth("WWW"), three);
    c->Font()->SetSize(20);
    EXPECT_GT(c->TextWidth("WWW"), three);

    // The size goes back to 10 after the comparison at 20, so the text drawn and the widths
    // measured below belong to the same font.
    c->Font()->SetSize(10);
    c->Font()->SetColor(clBlack);
    c->TextOut(5, 5, "Hello");
    // TextOut moves the pen to the right end of the text and keeps its y, so further text can
    // follow on.
    EXPECT_EQ(c->PenPos(), Point(5 + c->TextWidth("Hello"), 5));
    // TextRect fills its rectangle and keeps the text inside it.
    c->Brush()->SetColor(clAqua);
    // The rectangle covers columns 100 to 119 and rows 5 to 24, so (119, 24) is its last pixel.
    // Eight wide letters would run well past column 125 if the text were not clipped.
    c->TextRect(Rect(100, 5, 120, 25), 100, 5, "WWWWWWWW");
    EXPECT_EQ(c->Pixels(119, 24), clAqua);
    EXPECT_EQ(c->Pixels(125, 10), clWhite);
    c->Brush()->SetColor(clWhite);
    int dark = 0;
    for (int y = 5; y < 5 + c->TextHeight("Hello"); ++y)
        for (int x = 5; x < 5 + c->TextWidth("Hello"); ++x)
            dark += (c->Pixels(x, y) & 0xFF) < 128;
    EXPECT_GT(dark, 10); // real glyphs
}

TEST(Canvas, WithoutASurfaceDrawingIsRefused) {
    // A canvas made on its own has no surface. Even the calls that only read, such as ClipRect and
    // Pixels, raise the same error as drawing, both with handle 0 and with a number that belongs
    // to no surface.
    TCanvas c;
    EXPECT_EQ(ErrorText<EInvalidOperation>([&] { c.LineTo(1, 1); }),
              "Canvas does not allow drawing");
    EXPECT_EQ(ErrorText<EInvalidOperation>([&] { c.ClipRect(); }), "Canvas does not allow drawing");
    EXPECT_EQ(c.Handle(), 0);
    c.SetHandle(12345); // a foreign number is only kept
    EXPECT_EQ(c.Handle(), 12345);
    EXPECT_EQ(ErrorText<EInvalidOperation>([&] { c.Pixels(0, 0); }),
              "Canvas does not allow drawing");
}

// A copy from a canvas that refuses drawing fails before anything is made
// for it (the leak checker sees the snapshot otherwise), and leaves the
// destination's state as it was: its next drawing is not clipped to the
// failed copy's rectangle.
TEST(Canvas, AFailedCopyLeavesTheDestinationAsItWas) {
    auto b = WhiteBitmap(20, 20);
    TCanvas refusing;
    refusing.SetHandle(12345);
    EXPECT_EQ(ErrorText<EInvalidOperation>(
                  [&] { b->Canvas()->CopyRect(Rect(0, 0, 5, 5), &refusing, Rect(0, 0, 5, 5)); }),
              "Canvas does not allow drawing");
    b->Canvas()->Brush()->SetColor(clRed);
    b->Canvas()->FillRect(Rect(0, 0, 20, 20));
    // The probe lies outside the 5 by 5 rectangle of the failed copy. A clip left behind would
    // keep the fill away from it and it would still be white.
    EXPECT_EQ(b->Canvas()->Pixels(15, 15), clRed);
}

TEST(Canvas, HandleIsAnOpaqueNumberThatSharesTheSurface) {
    auto b = WhiteBitmap(10, 10);
    std::intptr_t h = b->Canvas()->Handle();
    EXPECT_NE(h, 0);
    EXPECT_EQ(b->Canvas()->Handle(), h);
    // The second canvas shares the pixels but not the drawing tools: it fills with its own brush.
    // Setting its handle to 0 lets go of the surface.
    TCanvas other;
    other.SetHandle(h);
    EXPECT_EQ(other.Handle(), h);
    other.Brush()->SetColor(clRed);
    other.FillRect(Rect(0, 0, 5, 5));
    EXPECT_EQ(b->Canvas()->Pixels(2, 2), clRed);
    other.SetHandle(0);
    EXPECT_FALSE(other.HandleAllocated());
}

TEST(Canvas, ClipRectIsTheSurfaceAndFreshOnEachRead) {
    auto b = WhiteBitmap(64, 32);
    TRect r = b->Canvas()->ClipRect();
    EXPECT_EQ(r, Rect(0, 0, 64, 32));
    r.Left = 5;
    EXPECT_EQ(b->Canvas()->ClipRect(), Rect(0, 0, 64, 32));
}

TEST(Canvas, LocksCountAndSubObjectsAreOwnedAndWrittenByCopy) {
    TCanvas c;
    c.Lock();
    c.Lock();
    EXPECT_EQ(c.LockCount(), 2);
    // TryLock succeeds although the same thread holds the lock already, and it counts as a further
    // level. That makes three levels, so three Unlock calls are needed to get back to 0.
    EXPECT_TRUE(c.TryLock());
    c.Unlock();
    c.Unlock();
    c.Unlock();
    EXPECT_EQ(c.LockCount(), 0);

    TFont* own = c.Font();
    {
        TFont mine;
        mine.SetName("DejaVu Sans Mono");
        // The source font is destroyed at the end of this block. The name read after it can be
        // right only if the values were copied into the canvas's own font.
        c.SetFont(&mine);
        EXPECT_EQ(c.Font(), own); // copied into, not adopted
    }
    EXPECT_EQ(c.Font()->Name(), "DejaVu Sans Mono");
    TPen pen;
    pen.SetColor(clRed);
    c.SetPen(&pen);
    EXPECT_EQ(c.Pen()->Color(), clRed);
    EXPECT_NE(c.Pen(), &pen);
}

TEST(Canvas, CopyRectAndDrawCopyPixelsScaled) {
    auto src = WhiteBitmap(4, 4);
    src->Canvas()->Brush()->SetColor(clRed);
    src->Canvas()->FillRect(Rect(0, 0, 2, 2));
    auto dst = WhiteBitmap(20, 20);
    // Four source pixels spread over eight, so each becomes a 2 by 2 block. The red corner,
    // columns and rows 0 to 1, grows to 0 to 3, which puts (3, 3) on its last pixel.
    dst->Canvas()->CopyRect(Rect(0, 0, 8, 8), src->Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(dst->Canvas()->Pixels(3, 3), clRed);
    EXPECT_EQ(dst->Canvas()->Pixels(5, 5), clWhite);
    dst->Canvas()->Draw(10, 10, src.get());
    EXPECT_EQ(dst->Canvas()->Pixels(11, 11), clRed);
    EXPECT_EQ(dst->Canvas()->Pixels(12, 12), clWhite);
    // In this mode the source colours do not count. The probe (18, 18) corresponds to source pixel
    // (2, 2), which is white, so a plain copy would not give black there.
    dst->Canvas()->SetCopyMode(cmBlackness);
    dst->Canvas()->CopyRect(Rect(16, 16, 20, 20), src->Canvas(), Rect(0, 0, 4, 4));
    EXPECT_EQ(dst->Canvas()->Pixels(18, 18), clBlack);
    // A canvas copies onto itself from a snapshot.
    dst->Canvas()->SetCopyMode(cmSrcCopy);
    // The copy mode is back at cmSrcCopy by now; with cmBlackness this call would paint black as
    // well. The probe (1, 11) was white before and takes its red from (1, 1).
    dst->Canvas()->CopyRect(Rect(0, 10, 8, 18), dst->Canvas(), Rect(0, 0, 8, 8));
    EXPECT_EQ(dst->Canvas()->Pixels(1, 11), clRed);
}

// ---- bitmaps, files ---------------------------------------------------------

TEST(Bitmap, ResizingKeepsWhatFitsAndPaintsTheRestWhite) {
    auto b = WhiteBitmap(10, 10);
    EXPECT_FALSE(b->Empty());
    b->Canvas()->Brush()->SetColor(clBlue);
    b->Canvas()->FillRect(Rect(0, 0, 10, 10));
    b->SetWidth(20);
    EXPECT_EQ(b->Width(), 20);
    EXPECT_EQ(b->Canvas()->Pixels(9, 9), clBlue);
    // The added columns 10 to 19 are white although the canvas's brush is blue at this point, so
    // resizing does not use the brush.
    EXPECT_EQ(b->Canvas()->Pixels(15, 5), clWhite);
    b->SetSize(0, 0);
    EXPECT_TRUE(b->Empty());
    b->Canvas()->LineTo(5, 5); // drawing on an empty bitmap does nothing
    EXPECT_EQ(b->Canvas()->Pixels(0, 0), CLR_INVALID);
}

TEST(Bitmap, AssignSharesThePixelsUntilOneChanges) {
    auto a = WhiteBitmap(8, 8);
    TBitmap b;
    b.Assign(a.get());
    EXPECT_EQ(b.Width(), 8);
    // Both directions are checked. The first write goes to the source and must not show in the
    // copy, and the later one goes to the copy and must not show in the source.
    a->Canvas()->Brush()->SetColor(clRed);
    a->Canvas()->FillRect(Rect(0, 0, 8, 8));
    EXPECT_EQ(a->Canvas()->Pixels(4, 4), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(4, 4), clWhite);
    b.Canvas()->SetPixels(1, 1, clGreen);
    EXPECT_EQ(a->Canvas()->Pixels(1, 1), clRed);
    EXPECT_EQ(b.Canvas()->Pixels(1, 1), clGreen);
}

TEST(Bitmap, SavedAndLoadedBackIsEqualPixelForPixel) {
    auto b = WhiteBitmap(33, 17); // odd width: BMP rows are padded
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(RGB(12, 34, 56));
    c->Ellipse(2, 2, 30, 15);
    c->Pen()->SetColor(clFuchsia);
    c->MoveTo(0, 0);
    // The diagonal runs from the top left to the bottom right, so a picture read back with its
    // rows upside down would not compare equal.
    c->LineTo(32, 16);
    for (const char* name : {"round.png", "round.bmp"}) {
        std::string path = Scratch(name);
        b->SaveToFile(path);
        TBitmap back;
        back.LoadFromFile(path);
        EXPECT_EQ(back.Width(), 33) << name;
        EXPECT_EQ(back.Height(), 17) << name;
        EXPECT_EQ(PixelsOf(back), PixelsOf(*b)) << name;
    }
}

TEST(Bitmap, InvalidFilesAreRefusedAndTheBitmapKept) {
    auto b = WhiteBitmap(3, 3);
    std::string path = Scratch("bad.bmp");
    {
        std::ofstream out(path, std::ios::binary);
        // The text starts with the letters BM, the signature of a BMP file, so it has to be
        // refused for what follows them. The stream is closed at the end of its block, which puts
        // the text on disk before the load.
        out << "BM this is no bitmap at all, only text that claims to be one.............";
    }
    EXPECT_EQ(ErrorText<EInvalidGraphic>([&] { b->LoadFromFile(path); }),
              "Bitmap image is not valid");
    EXPECT_EQ(b->Width(), 3);
    EXPECT_EQ(ErrorText<EInvalidGraphic>([&] { b->LoadFromFile(Scratch("missing.png")); }),
              "Cannot open file \"" + Scratch("missing.png") + "\"");
    TBitmap empty;
    EXPECT_EQ(ErrorText<EInvalidGraphicOperation>([&] { empty.SaveToFile(Scratch("e.png")); }),
              "Cannot save an empty bitmap");
}

TEST(Bitmap, MonochromeKeepsBlackAndWhiteOnly) {
    auto b = WhiteBitmap(10, 10);
    b->Canvas()->Brush()->SetColor(clNavy);
    b->Canvas()->FillRect(Rect(0, 0, 5, 10));
    b->Canvas()->Brush()->SetColor(clYellow);
    b->Canvas()->FillRect(Rect(5, 0, 10, 10));
    b->SetMonochrome(true);
    EXPECT_EQ(b->PixelFormat(), pf1bit);
    EXPECT_EQ(b->Canvas()->Pixels(1, 1), clBlack);
    EXPECT_EQ(b->Canvas()->Pixels(8, 1), clWhite);
    // Drawing after the switch is reduced to two colours too. The probe (0, 0) was black from the
    // navy half, and silver is light enough to come out white, so the fill is seen to have landed.
    b->Canvas()->Brush()->SetColor(clSilver);
    b->Canvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(b->Canvas()->Pixels(0, 0), clWhite);
}

TEST(Bitmap, TransparentColourAutoFixedAndLeftOutWhenDrawn) {
    auto b = WhiteBitmap(4, 4);
    b->Canvas()->Brush()->SetColor(clRed);
    b->Canvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(b->TransparentMode(), tmAuto);
    // The red block covers only the two upper rows, so the pixel at (0, 3) is white. Writing a
    // colour switches to the fixed mode, and going back to tmAuto reads that pixel again and drops
    // the written red.
    EXPECT_EQ(b->TransparentColor(), clWhite); // the bottom-left pixel
    b->SetTransparentColor(clRed);
    EXPECT_EQ(b->TransparentMode(), tmFixed);
    b->SetTransparentMode(tmAuto);
    EXPECT_EQ(b->TransparentColor(), clWhite);
    // The transparent colour alone changes nothing in drawing; Draw leaves it out once this flag
    // is set.
    b->SetTransparent(true);
    auto dst = WhiteBitmap(4, 4);
    dst->Canvas()->Brush()->SetColor(clGreen);
    dst->Canvas()->FillRect(Rect(0, 0, 4, 4));
    dst->Canvas()->Draw(0, 0, b.get());
    EXPECT_EQ(dst->Canvas()->Pixels(0, 0), clRed);
    EXPECT_EQ(dst->Canvas()->Pixels(3, 3), clGreen); // white was left out
    // An empty bitmap has no pixel to take the colour from.
    EXPECT_EQ(TBitmap().TransparentColor(), clDefault);
}

TEST(Bitmap, ABrushBitmapTilesAndReadsNilOnceFreed) {
    TBrush brush;
    auto tile = WhiteBitmap(2, 2);
    tile->Canvas()->SetPixels(0, 0, clRed);
    brush.SetBitmap(tile.get());
    auto b = WhiteBitmap(6, 6);
    // The canvas copies the brush, but both brushes then refer to the same tile, which neither of
    // them owns. When the tile is freed, both references have to turn null.
    b->Canvas()->SetBrush(&brush);
    EXPECT_EQ(b->Canvas()->Brush()->Bitmap(), tile.get());
    b->Canvas()->FillRect(Rect(0, 0, 6, 6));
    // The 2 by 2 tile repeats from the origin with red in its upper left pixel. Pixels with two
    // even coordinates are therefore red, and (3, 3) falls on a white one.
    EXPECT_EQ(b->Canvas()->Pixels(2, 2), clRed);
    EXPECT_EQ(b->Canvas()->Pixels(3, 3), clWhite);
    // A bitmap may be its own canvas's brush: it tiles from a copy.
    tile->Canvas()->Brush()->SetBitmap(tile.get());
    tile->Canvas()->FillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(tile->Canvas()->Pixels(0, 0), clRed);
    tile.reset();
    EXPECT_EQ(brush.Bitmap(), nullptr);
    EXPECT_EQ(b->Canvas()->Brush()->Bitmap(), nullptr);
    b->Canvas()->FillRect(Rect(0, 0, 6, 6)); // solid again, nothing dangling
    EXPECT_EQ(b->Canvas()->Pixels(2, 2), clWhite);
}

TEST(Bitmap, ADrawingAPersonCanOpen) {
    auto b = WhiteBitmap(240, 120);
    TCanvas* c = b->Canvas();
    c->Brush()->SetColor(clSkyBlue);
    c->RoundRect(4, 4, 236, 116, 24, 24);
    c->Brush()->SetColor(clRed);
    c->Ellipse(16, 16, 76, 76);
    c->Brush()->SetStyle(bsDiagCross);
    c->Brush()->SetColor(clGreen);
    c->Rectangle(90, 16, 150, 76);
    c->Pen()->SetWidth(3);
    c->Pen()->SetColor(clNavy);
    // The arc runs counterclockwise from 3 o'clock to 9 o'clock, so it is the upper half of the
    // circle.
    c->Arc(160, 16, 220, 76, 220, 46, 160, 46);
    c->Pen()->SetWidth(1);
    // The style is set after the last brush colour, since a colour written later would make the
    // brush solid again.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetName("DejaVu Sans");
    c->Font()->SetSize(12);
    c->Font()->SetColor(clBlack);
    c->Font()->SetStyle({fsBold});
    c->TextOut(16, 84, "pyhost canvas");
    std::string path = std::filesystem::current_path() / "canvas-sample.png";
    b->SaveToFile(path);
    EXPECT_TRUE(std::filesystem::file_size(path) > 100);
}

// ---- metafiles ------------------------------------------------------------

void DrawScene(TCanvas* c) {
    // The shapes overlap: the ellipse covers part of the rectangle and of the line. A replay in
    // another order would give other pixels. The scene sets its colours itself and takes the rest
    // from the canvas's defaults, so it needs a fresh canvas.
    c->Brush()->SetColor(clRed);
    c->Rectangle(5, 5, 40, 30);
    c->Pen()->SetColor(clBlue);
    c->MoveTo(0, 45);
    c->LineTo(60, 45);
    c->Brush()->SetColor(clYellow);
    c->Ellipse(30, 20, 58, 48);
}

TEST(Metafile, ReplayedOntoABitmapGivesTheSamePixelsAsDrawingDirectly) {
    auto direct = WhiteBitmap(64, 50);
    DrawScene(direct->Canvas());
    TMetafile m;
    m.SetWidth(64);
    m.SetHeight(50);
    {
        // The recording canvas is destroyed at the end of this block, before the metafile is read,
        // drawn or saved.
        TMetafileCanvas mc(&m, 0, "pyhost", "a test scene");
        DrawScene(&mc);
    }
    EXPECT_FALSE(m.Empty());
    EXPECT_EQ(m.CreatedBy(), "pyhost");
    EXPECT_EQ(m.Description(), "a test scene");
    auto replayed = WhiteBitmap(64, 50);
    replayed->Canvas()->Draw(0, 0, &m);
    EXPECT_EQ(PixelsOf(*replayed), PixelsOf(*direct));
    TBitmap assigned; // a bitmap made from the metafile is the same drawing
    assigned.Assign(&m);
    EXPECT_EQ(assigned.Width(), 64);
    EXPECT_EQ(PixelsOf(assigned), PixelsOf(*direct));
    // Scaled to the rectangle it is drawn in.
    auto twice = WhiteBitmap(128, 100);
    twice->Canvas()->StretchDraw(Rect(0, 0, 128, 100), &m);
    // At double size (40, 30) shows what the scene has at (20, 15), inside the red rectangle.
    // Drawn without scaling, the same probe would fall into the yellow ellipse.
    EXPECT_EQ(twice->Canvas()->Pixels(40, 30), clRed);

    std::string svg = Scratch("scene.svg");
    m.SaveToFile(svg);
    std::ifstream in(svg);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    EXPECT_NE(text.find("<svg"), std::string::npos);
}

TEST(Metafile, SizeUnitsAndAnUnsizedRecordingCoversWhatWasDrawn) {
    TMetafile m;
    // The unit is a hundredth of a millimetre: 2540 of them are 25.4 mm, or one inch, which is 96
    // pixels here. Changing Inch afterwards leaves both sizes as they are.
    m.SetMMWidth(2540); // one inch
    EXPECT_EQ(m.Width(), 96);
    m.SetInch(1000);
    EXPECT_EQ(m.Width(), 96);
    EXPECT_EQ(m.MMWidth(), 2540);
    TMetafile free;
    {
        TMetafileCanvas mc(&free, 0);
        mc.Brush()->SetColor(clRed);
        mc.FillRect(Rect(10, 10, 50, 30));
    }
    // The extent is measured from the origin and not from the first thing drawn: a fill from 10 to
    // 50 gives width 50, not 40.
    EXPECT_EQ(free.Width(), 50);
    EXPECT_EQ(free.Height(), 30);
    EXPECT_NE(free.Handle(), 0);
    TMetafile copy;
    copy.SetHandle(free.Handle());
    EXPECT_EQ(copy.Width(), 50);
    // A number that names no metafile is refused, while 0 is allowed and empties the object.
    EXPECT_EQ(ErrorText<EInvalidGraphic>([&] { copy.SetHandle(0x7777); }), "Metafile is not valid");
    copy.SetHandle(0);
    EXPECT_TRUE(copy.Empty());
}

TEST(Metafile, ACanvasRefusesANullMetafileAndOutlivesItsMetafileSafely) {
    EXPECT_EQ(ErrorText<EInvalidGraphicOperation>([] { TMetafileCanvas mc(nullptr, 0); }),
              "A metafile canvas needs a metafile");
    auto m = std::make_unique<TMetafile>();
    auto mc = std::make_unique<TMetafileCanvas>(m.get(), 0);
    mc->LineTo(10, 10);
    EXPECT_EQ(mc->Metafile(), m.get());
    // The metafile goes first here, the reverse of the usual order. The canvas must notice, drop
    // its reference, and still cope with further drawing and with its own destruction.
    m.reset();
    EXPECT_EQ(mc->Metafile(), nullptr);
    mc->LineTo(20, 20); // still records, into nothing
    mc.reset();
}

// ---- pictures -------------------------------------------------------------

struct ProgressLog {
    std::vector<TProgressStage> stages;
    // The parameters have to match the event's signature for Bind to accept the method; just the
    // stage is kept.
    void On(TObject*, TProgressStage s, std::uint8_t, bool, const TRect&, const std::string&) {
        stages.push_back(s);
    }
};

TEST(Picture, BitmapIsMadeOnFirstReadAndWidthFollowsIt) {
    TPicture p;
    Counter c;
    p.OnChange.Bind(&c, &Counter::Hit);
    EXPECT_EQ(p.Graphic(), nullptr);
    EXPECT_EQ(p.Width(), 0);
    // The first read creates the bitmap and counts as a change. The second read returns the same
    // object, so the counter stays at 1.
    TBitmap* b = p.Bitmap();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(p.Graphic(), b);
    EXPECT_EQ(p.Bitmap(), b);
    EXPECT_EQ(c.count, 1);
    b->SetSize(30, 20);
    EXPECT_EQ(p.Width(), 30);
    EXPECT_EQ(p.Height(), 20);
    EXPECT_EQ(c.count, 2);  // the bitmap's change reaches the picture
    TIcon* icon = p.Icon(); // another kind replaces it
    EXPECT_EQ(p.Graphic(), icon);
    // The new icon is empty, so the picture's width drops from 30 to 0. The bitmap pointer is not
    // used again after the replacement.
    EXPECT_EQ(p.Width(), 0);
}

TEST(Picture, WritingAGraphicCopiesItNeverAdopts) {
    TPicture p;
    {
        auto mine = WhiteBitmap(7, 5);
        p.SetBitmap(mine.get());
        EXPECT_NE(p.Bitmap(), mine.get());
    }
    EXPECT_EQ(p.Width(), 7);
    TPicture q;
    q.Assign(&p);
    EXPECT_EQ(q.Height(), 5);
    EXPECT_NE(q.Graphic(), p.Graphic());
    // Assigning null clears the picture instead of raising, unlike assigning an object of an
    // unsuitable class.
    q.Assign(nullptr);
    EXPECT_EQ(q.Graphic(), nullptr);
}

TEST(Picture, LoadsByExtensionReportingProgress) {
    auto b = WhiteBitmap(9, 4);
    std::string png = Scratch("pic.png"), bmp = Scratch("pic.bmp"), odd = Scratch("pic.xyz");
    b->SaveToFile(png);
    b->SaveToFile(bmp);
    TPicture p;
    ProgressLog log;
    p.OnProgress.Bind(&log, &ProgressLog::On);
    p.LoadFromFile(png);
    EXPECT_EQ(p.Graphic()->ClassName(), "TBitmap");
    EXPECT_EQ(p.Width(), 9);
    // The stages are compared before the next load, because the log is not cleared and later loads
    // would add to it.
    EXPECT_EQ(log.stages, (std::vector<TProgressStage>{psStarting, psRunning, psEnding}));
    p.LoadFromFile(bmp);
    EXPECT_EQ(p.Height(), 4);
    // This test writes no file under that name, and the error still speaks of the extension, so
    // the extension is judged before the file is opened. The picture keeps the bitmap from the
    // load before.
    EXPECT_EQ(ErrorText<EInvalidGraphic>([&] { p.LoadFromFile(odd); }),
              "Unknown picture file extension (.xyz)");
    EXPECT_EQ(p.Width(), 9); // kept

    TIcon i;
    // An icon takes a PNG file but refuses a BMP one, and its size follows from the file and
    // cannot be set.
    i.LoadFromFile(png);
    EXPECT_EQ(i.Width(), 9);
    EXPECT_EQ(ErrorText<EInvalidGraphicOperation>([&] { i.SetWidth(3); }),
              "Cannot change the size of an icon");
    EXPECT_EQ(ErrorText<EInvalidGraphic>([&] { i.LoadFromFile(bmp); }), "Icon image is not valid");
}

TEST(Graphic, AbstractMembersRaise) {
    // The base class can be created, and its abstract members fail when they are called, not when
    // the code is compiled.
    TGraphic g;
    EXPECT_EQ(ErrorText<EAbstractError>([&] { g.Width(); }), "Abstract Error");
    EXPECT_EQ(ErrorText<EAbstractError>([&] { g.Empty(); }), "Abstract Error");
}

} // namespace
} // namespace vcl
