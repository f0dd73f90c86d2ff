/*
 * Checks the layout and painting of panels, paint boxes, images, labels and group boxes. Tests
 * place the controls on a TTestForm, set their properties and then either compare rectangles or
 * paint into a TPixels of known size and compare colours. Small results are compared as whole
 * pictures, one letter per pixel by way of kLegend; larger ones are sampled at points just inside
 * and outside an edge. Text is measured only by loose bounds or by relation to other text, as its
 * size depends on the font.
 */
#include <gtest/gtest.h>

#include "StockTestSupport.h"
#include "vcl/ExtCtrls.h"
#include "vcltest/WidgetTest.h"

namespace {

using namespace stocktest;
using StockPanelsTest = vcltest::WidgetTest;
using Picture = std::vector<std::string>;

// Gives each expected colour one letter, so that a painted control can be compared with rows of
// text. A test that expects a further colour in such a picture needs an entry here.
const std::map<COLORREF, char> kLegend = {
    {kWhite, 'W'}, {kBlack, 'K'}, {kFace, 'F'}, {kShadow, 'S'}, {RGB(255, 0, 0), 'R'}};

// One panel setup and the picture it must paint. The picture also sets the panel's size, so it
// needs at least one row and all its rows must have the same length.
struct BevelCase {
    TPanelBevel outer;
    TPanelBevel inner;
    int bevelWidth;
    int borderWidth;
    TColor color;
    Picture expected;
};

TEST_F(StockPanelsTest, BevelsAndBorderPaintTheClassicFrames) {
    // A raised bevel is white at the top and left and grey at the bottom and right, a lowered one
    // the reverse. In the 11-pixel picture each side takes 2 for the outer bevel, 1 for the border
    // and 2 for the inner bevel, which leaves a single pixel of panel colour in the middle. The
    // last case shows that bvSpace draws no visible frame.
    const BevelCase cases[] = {
        {bvRaised, bvNone, 1, 0, TColor(0x8000000F), {"WWWS", "WFFS", "SSSS"}},
        {bvLowered, bvNone, 1, 0, TColor(0x8000000F), {"SSSW", "SFFW", "WWWW"}},
        // The inner bevel inside the outer one; the corners of each ring take its bottom colour.
        {bvRaised,
         bvLowered,
         1,
         0,
         TColor(0x8000000F),
         {"WWWWWS", "WSSSWS", "WSFFWS", "WWWWWS", "SSSSSS"}},
        // A border of the panel's colour between the bevels, bevels two pixels wide.
        {bvRaised,
         bvRaised,
         2,
         1,
         0x0000FF,
         {"WWWWWWWWWWS", "WWWWWWWWWSS", "WWRRRRRRRSS", "WWRWWWWSRSS", "WWRWWWSSRSS", "WWRWWRSSRSS",
          "WWRWSSSSRSS", "WWRSSSSSRSS", "WWRRRRRRRSS", "WSSSSSSSSSS", "SSSSSSSSSSS"}},
        {bvNone, bvSpace, 1, 0, 0x0000FF, {"RRR", "RRR"}},
    };
    for (const BevelCase& c : cases) {
        TTestForm form;
        auto* panel = new TPanel(&form);
        panel->SetParent(&form);
        panel->SetColor(c.color);
        panel->SetBevelOuter(c.outer);
        panel->SetBevelInner(c.inner);
        panel->SetBevelWidth(c.bevelWidth);
        panel->SetBorderWidth(c.borderWidth);
        const int width = int(c.expected[0].size());
        const int height = int(c.expected.size());
        panel->SetBounds(0, 0, width, height);
        TPixels pixels(width, height);
        PaintInto(*panel, pixels);
        EXPECT_EQ(pixels.Picture(kLegend), c.expected)
            << "outer " << c.outer << " inner " << c.inner << " width " << c.bevelWidth;
    }
}

TEST_F(StockPanelsTest, ChildrenAlignInsideTheBevelsAndTheBorder) {
    TTestForm form;
    auto* panel = new TPanel(&form);
    panel->SetParent(&form);
    panel->SetBounds(0, 0, 100, 60);
    auto* child = new TPanel(&form);
    child->SetParent(panel);
    // The child fills what the panel leaves free, so its bounds measure the panel's inner area.
    // They must follow each later change of a bevel or border without the test asking for a new
    // layout.
    child->SetAlign(alClient);
    // A new panel already has an outer bevel one pixel wide, which accounts for the 1-pixel inset.
    EXPECT_EQ(Edges(child->BoundsRect()), Edges(Rect(1, 1, 99, 59)));

    panel->SetBevelInner(bvLowered);
    panel->SetBevelWidth(2);
    panel->SetBorderWidth(3);
    // Each side loses 2 for the outer bevel, 3 for the border and 2 for the inner bevel, 7 in all.
    EXPECT_EQ(Edges(child->BoundsRect()), Edges(Rect(7, 7, 93, 53)));

    // The bevel width is still 2 here, but without bevels it takes no room, so the child gets the
    // whole panel.
    panel->SetBevelOuter(bvNone);
    panel->SetBevelInner(bvNone);
    panel->SetBorderWidth(-4);  // no negative border
    EXPECT_EQ(panel->BorderWidth(), 0);
    EXPECT_EQ(Edges(child->BoundsRect()), Edges(Rect(0, 0, 100, 60)));
}

TEST_F(StockPanelsTest, PaintBoxDrawsItsOnPaintOverTheParentAtItsOffset) {
    TTestForm form(20, 10);
    form.SetColor(clWhite);
    auto* box = new TPaintBox(&form);
    box->SetParent(&form);
    box->SetBounds(5, 2, 4, 3);
    // Counts its calls and checks the sender, then tries to paint far beyond the box, so only
    // clipping can keep the neighbouring pixels white.
    struct THandler {
        TPaintBox* box;
        int paints = 0;
        void Paint(TObject* sender) {
            ++paints;
            EXPECT_EQ(sender, box);
            box->Canvas()->Brush().SetColor(0x0000FF);
            box->Canvas()->FillRect(Rect(-10, -10, 100, 100));  // clipped to the box
        }
    } handler{box};
    box->OnPaint = TNotifyEvent(&handler, &THandler::Paint);

    TPixels pixels(20, 10);
    // Paints the form and not the box, so the box has to be drawn as part of its parent, at its
    // offset.
    PaintInto(form, pixels);
    EXPECT_EQ(handler.paints, 1);
    // The box covers x 5 to 8 and y 2 to 4. Two opposite corners are red, and the pixels next to
    // it on the left, on the right and below keep the form's white.
    EXPECT_EQ(pixels.At(5, 2), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(8, 4), RGB(255, 0, 0));
    EXPECT_EQ(pixels.At(4, 2), kWhite);
    EXPECT_EQ(pixels.At(9, 4), kWhite);
    EXPECT_EQ(pixels.At(5, 5), kWhite);
}

// A bitmap of the given size in one colour, with `corner` at its bottom-left pixel.
void FillBitmap(TBitmap& bitmap, int width, int height, TColor color, TColor corner) {
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas()->Brush().SetColor(color);
    bitmap.Canvas()->FillRect(Rect(0, 0, width, height));
    // Comes after the fill, which would paint over it. Rows count from the top, so height - 1 is
    // the bottom one.
    bitmap.Canvas()->SetPixel(0, height - 1, corner);
}

// A picture's size, the three placement switches and the rectangle it must take in an image of 100
// by 80.
struct DestCase {
    int pictureWidth;
    int pictureHeight;
    bool stretch;
    bool center;
    bool proportional;
    TRect expected;
};

TEST_F(StockPanelsTest, ImagePlacesItsPictureByStretchCenterAndProportional) {
    // Centring halves the spare room: (100 - 40) / 2 = 30 and (80 - 20) / 2 = 30. Proportional
    // uses the smaller of the two scales: 40 by 20 could grow 2.5 or 4 times, so it becomes 100 by
    // 50, and centred it starts at (80 - 50) / 2 = 15. For 50 by 200 the height decides: a scale
    // of 0.4 gives 20 by 80. With 121 by 21 the halves are -10.5 and 29.5, which become -10 and
    // 29.
    const DestCase cases[] = {
        {40, 20, false, false, false, Rect(0, 0, 40, 20)},
        {40, 20, false, true, false, Rect(30, 30, 70, 50)},
        {40, 20, true, false, false, Rect(0, 0, 100, 80)},
        // Proportional keeps the aspect: 2:1 fills the width.
        {40, 20, true, false, true, Rect(0, 0, 100, 50)},
        {40, 20, true, true, true, Rect(0, 15, 100, 65)},
        // Proportional alone only shrinks: a small picture keeps its size, a large one fits.
        {40, 20, false, false, true, Rect(0, 0, 40, 20)},
        {200, 50, false, false, true, Rect(0, 0, 100, 25)},
        {50, 200, false, true, true, Rect(40, 0, 60, 80)},
        // A picture larger than the image, centred, overhangs on both sides.
        {120, 100, false, true, false, Rect(-10, -10, 110, 90)},
        // An odd number of spare pixels: the halves round toward zero, overhanging or not.
        {121, 21, false, true, false, Rect(-10, 29, 111, 50)},
    };
    for (const DestCase& c : cases) {
        TTestForm form;
        // Has no owner and is declared after the form, so it is destroyed first, while its parent
        // still exists.
        TImage image(nullptr);
        image.SetParent(&form);
        image.SetBounds(0, 0, 100, 80);
        TBitmap bitmap;
        FillBitmap(bitmap, c.pictureWidth, c.pictureHeight, clBlack, clBlack);
        image.Picture()->SetGraphic(&bitmap);
        image.SetStretch(c.stretch);
        image.SetCenter(c.center);
        image.SetProportional(c.proportional);
        EXPECT_EQ(Edges(image.DestRect()), Edges(c.expected))
            << c.pictureWidth << "x" << c.pictureHeight << " stretch " << c.stretch << " center "
            << c.center << " proportional " << c.proportional;
    }
}

TEST_F(StockPanelsTest, ImageDrawsStretchedAndLeavesItsTransparentColourUnpainted) {
    TTestForm form(10, 10);
    form.SetColor(clWhite);
    auto* image = new TImage(&form);
    image->SetParent(&form);
    image->SetBounds(2, 2, 4, 4);
    TBitmap bitmap;
    FillBitmap(bitmap, 2, 2, 0x0000FF, clBlack);
    image->Picture()->SetGraphic(&bitmap);
    // Doubles the 2 by 2 bitmap to 4 by 4, so each of its pixels becomes a block of 2 by 2 and the
    // black corner covers x 2 to 3 and y 4 to 5.
    image->SetStretch(true);
    {
        TPixels pixels(10, 10);
        PaintInto(form, pixels);
        EXPECT_EQ(pixels.Picture(kLegend),
                  (Picture{"WWWWWWWWWW", "WWWWWWWWWW", "WWRRRRWWWW", "WWRRRRWWWW", "WWKKRRWWWW",
                           "WWKKRRWWWW", "WWWWWWWWWW", "WWWWWWWWWW", "WWWWWWWWWW", "WWWWWWWWWW"}));
    }
    // The colour of the bitmap's bottom-left pixel counts as transparent, so the whole black block
    // now shows the form's white while the red beside it stays.
    image->SetTransparent(true);
    TPixels pixels(10, 10);
    PaintInto(form, pixels);
    EXPECT_EQ(pixels.At(2, 4), kWhite);
    EXPECT_EQ(pixels.At(3, 5), kWhite);
    EXPECT_EQ(pixels.At(4, 4), RGB(255, 0, 0));
}

TEST_F(StockPanelsTest, ImageAutoSizeTakesThePictureSize) {
    TTestForm form;
    TImage image(nullptr);
    image.SetParent(&form);
    TBitmap bitmap;
    FillBitmap(bitmap, 33, 17, clBlack, clBlack);
    image.Picture()->SetGraphic(&bitmap);
    image.SetAutoSize(true);
    image.PictureChanged();
    EXPECT_EQ(image.Width(), 33);
    EXPECT_EQ(image.Height(), 17);
}

}  // namespace

namespace {

// The box around the pixels that differ from `background`.
std::array<int, 4> InkBox(const stocktest::TPixels& pixels, int width, int height,
                          COLORREF background) {
    // Starts inside out, so the first differing pixel sets all four sides. The right and bottom
    // sides are exclusive: a single pixel at (3, 4) gives 3, 4, 4, 5. If nothing differs, the
    // result stays width, height, -1, -1.
    std::array<int, 4> box{width, height, -1, -1};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (pixels.At(x, y) == background) continue;
            box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1),
                   std::max(box[3], y + 1)};
        }
    }
    return box;
}

TEST_F(StockPanelsTest, LabelSizesToItsTextAndPlacesItByAlignmentAndLayout) {
    TTestForm form(200, 100);
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("Wide text");
    // The label has sized itself to its caption without being asked; these two sizes are the
    // yardstick for the checks below, so no font size is assumed.
    const int oneLineHeight = label->Height();
    const int textWidth = label->Width();
    EXPECT_GT(textWidth, 20);
    EXPECT_GT(oneLineHeight, 8);
    label->SetCaption("Wide text, longer");
    EXPECT_GT(label->Width(), textWidth);

    // Wrapping keeps the width and takes the lines' height.
    label->SetWordWrap(true);
    // The longer caption cannot fit the width of the shorter one, so it has to break into at least
    // two lines.
    label->SetWidth(textWidth);
    EXPECT_EQ(label->Width(), textWidth);
    EXPECT_GE(label->Height(), 2 * oneLineHeight);

    // Without AutoSize the text sits where Alignment and Layout put it.
    label->SetWordWrap(false);
    // Must come before the bounds are set: a label that still sized itself would shrink to "ab"
    // and leave no room in which to see the alignment.
    label->SetAutoSize(false);
    label->SetCaption("ab");
    label->SetBounds(0, 0, 120, 60);
    std::vector<std::array<int, 4>> boxes;
    for (const auto& [alignment, layout] : std::vector<std::pair<TAlignment, TTextLayout>>{
             {taLeftJustify, tlTop}, {taRightJustify, tlBottom}, {taCenter, tlCenter}}) {
        label->SetAlignment(alignment);
        label->SetLayout(layout);
        TPixels pixels(120, 60);
        PaintInto(form, pixels);
        // What differs from the form's face colour is the text, so the box shows where it was
        // drawn.
        boxes.push_back(InkBox(pixels, 120, 60, kFace));
    }
    EXPECT_LT(boxes[0][0], 3);                       // left
    EXPECT_LT(boxes[0][1], 4);                       // top
    EXPECT_GT(boxes[1][2], 116);                     // right
    EXPECT_GT(boxes[1][3], 55);                      // bottom
    // Compares the gap on the left with the gap on the right. The few pixels of tolerance here and
    // below allow for rounding and for the space a font leaves around its letters.
    EXPECT_NEAR(boxes[2][0], 120 - boxes[2][2], 2);  // centred across
    EXPECT_NEAR(boxes[2][1], 60 - boxes[2][3], 3);   // and down
}

TEST_F(StockPanelsTest, LabelAcceleratorFocusesItsFocusControl) {
    TTestForm form;
    auto* label = new TLabel(&form);
    label->SetParent(&form);
    label->SetCaption("&Name && more");
    auto* edit = new TEdit(&form);
    edit->SetParent(&form);
    edit->SetTop(50);
    label->SetFocusControl(edit);
    form.Show();
    form.activateWindow();
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'm', 0), 0);  // "&&" is no accelerator
    // The accelerator is the N after the single ampersand and matches in either case; a result of
    // 1 means the label took the key.
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n', 0), 1);
    label->SetShowAccelChar(false);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n', 0), 0);
    label->SetShowAccelChar(true);
    // Deleting the edit must clear the label's pointer to it, or the next accelerator would reach
    // a destroyed control. Without a focus control the key is not taken.
    delete edit;
    EXPECT_EQ(label->FocusControl(), nullptr);
    EXPECT_EQ(label->Perform(CM_DIALOGCHAR, 'n', 0), 0);
}

TEST_F(StockPanelsTest, GroupBoxFramesItsChildrenBelowTheCaption) {
    TTestForm form;
    auto* group = new TGroupBox(&form);
    group->SetParent(&form);
    group->SetCaption("Group");
    group->SetBounds(0, 0, 100, 80);
    auto* child = new TPanel(&form);
    child->SetParent(group);
    child->SetAlign(alClient);
    // Depends on the height of the caption's font, so it is measured and not fixed; the other
    // three sides have an inset of 2 pixels.
    const int top = child->Top();
    EXPECT_GT(top, 8);
    EXPECT_EQ(Edges(child->BoundsRect()), Edges(Rect(2, top, 98, 78)));
    // Hidden so that it does not cover the group box's own surface, which is sampled in the middle
    // below.
    child->SetVisible(false);
    TPixels pixels(100, 80);
    PaintInto(form, pixels);
    // The etched frame: grey, then white inside it, around the box below the caption's middle.
    EXPECT_EQ(pixels.At(0, 60), kShadow);
    EXPECT_EQ(pixels.At(1, 60), kWhite);
    // At the bottom the two lines lie the same way round, grey above white, so the grey line is
    // the inner one here while it is the outer one on the left.
    EXPECT_EQ(pixels.At(50, 78), kShadow);
    EXPECT_EQ(pixels.At(50, 79), kWhite);
    EXPECT_EQ(pixels.At(50, 40), kFace);
}

}  // namespace
