// TCanvas on a bitmap: the font, pen and brush it selects, its shapes, its text with and without a
// brush behind it, and its change notices.
#include "vcl/Graphics.h"

#include "testsupport/OffscreenGui.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A white 32-bit bitmap to draw on.
class Sheet {
public:
    // The brush stays solid white after the fill, so a test that needs another one has to set it.
    // At 32 bits the drawn colours read back exactly, which Row depends on.
    Sheet(int width, int height) {
        bitmap.SetPixelFormat(pf32bit);
        bitmap.SetSize(width, height);
        canvas().Brush().SetColor(clWhite);
        canvas().FillRect(Rect(0, 0, width, height));
    }
    TCanvas& canvas() { return *bitmap.Canvas(); }
    // One character per pixel, so expected pictures can be written as text. A colour other than
    // white, black and red becomes '?', which makes a blended or wrong pixel fail the comparison.
    std::string Row(int y) {
        std::string row;
        for (int x = 0; x < bitmap.Width(); ++x) {
            switch (canvas().Pixel(x, y)) {
                case clWhite:
                    row += '.';
                    break;
                case clBlack:
                    row += '#';
                    break;
                case clRed:
                    row += 'r';
                    break;
                default:
                    row += '?';
            }
        }
        return row;
    }
    std::vector<std::string> Rows() {
        std::vector<std::string> rows;
        for (int y = 0; y < bitmap.Height(); ++y) rows.push_back(Row(y));
        return rows;
    }
    // The smallest rectangle of pixels that are not white.
    TRect Ink() {
        // Starts inside out, so the first coloured pixel sets all four sides. Right and bottom are
        // exclusive: a lone pixel at (3, 2) gives {3, 2, 4, 3}. An all-white sheet keeps left >=
        // right, which tests use as the sign that nothing was drawn.
        TRect ink{bitmap.Width(), bitmap.Height(), 0, 0};
        for (int y = 0; y < bitmap.Height(); ++y) {
            for (int x = 0; x < bitmap.Width(); ++x) {
                if (canvas().Pixel(x, y) == clWhite) continue;
                ink = TRect{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y),
                            std::max<LONG>(ink.right, x + 1), std::max<LONG>(ink.bottom, y + 1)};
            }
        }
        return ink;
    }

    TBitmap bitmap;
};

using Rows = std::vector<std::string>;

TEST(CanvasShapes, PenAndBrushSettingsReachTheContext) {
    Sheet sheet(8, 6);
    TCanvas& canvas = sheet.canvas();
    canvas.Pen().SetColor(clBlack);
    canvas.Brush().SetColor(clRed);
    // Right and bottom are exclusive: the black outline runs over x = 1 to 5 and y = 1 to 4,
    // leaving a red inside of 3 x 2.
    canvas.Rectangle(1, 1, 6, 5);
    EXPECT_EQ(sheet.Rows(),
              (Rows{"........", ".#####..", ".#rrr#..", ".#rrr#..", ".#####..", "........"}));
    canvas.Brush().SetStyle(bsClear);  // the inside stays as it was
    canvas.Pen().SetColor(clRed);
    canvas.Rectangle(0, 0, 8, 6);
    EXPECT_EQ(sheet.Row(0), "rrrrrrrr");
    EXPECT_EQ(sheet.Row(2), "r#rrr#.r");
    canvas.Pen().SetStyle(psClear);
    // Setting a colour also turns a clear brush solid again; otherwise the ellipse would fill
    // nothing.
    canvas.Brush().SetColor(clBlack);
    canvas.Ellipse(2, 2, 4, 4);  // a null pen fills one pixel less: just (2, 2)
    EXPECT_EQ(sheet.Row(2), "r##rr#.r");
    EXPECT_EQ(sheet.Row(3), "r#rrr#.r");
}

TEST(CanvasShapes, AlternateAndUserStylePensReachTheContext) {
    Sheet sheet(7, 2);
    TCanvas& canvas = sheet.canvas();
    canvas.Brush().SetStyle(bsClear);  // the gaps keep what lies under them
    canvas.Pen().SetStyle(psAlternate);
    // A line leaves out its end point, so going to x = 7 covers exactly the pixels 0 to 6. The
    // alternate pen sets every other one from the first: 0, 2, 4 and 6.
    canvas.MoveTo(0, 0);
    canvas.LineTo(7, 0);
    canvas.Pen().SetStyle(psUserStyle);  // no style array: solid
    canvas.MoveTo(0, 1);
    canvas.LineTo(7, 1);
    EXPECT_EQ(sheet.Rows(), (Rows{"#.#.#.#", "#######"}));
}

TEST(CanvasShapes, LinesPolygonsAndThePenPosition) {
    Sheet sheet(6, 5);
    TCanvas& canvas = sheet.canvas();
    canvas.MoveTo(0, 0);
    // The pixel at x = 5 stays white, yet the pen position moves there.
    canvas.LineTo(5, 0);
    EXPECT_EQ(canvas.PenPos().x, 5);
    // The second segment starts at the corner and draws it, so row 2 is complete. Only the very
    // last point, (5, 4), is left out.
    canvas.Polyline({Point(0, 2), Point(5, 2), Point(5, 4)});
    canvas.Brush().SetColor(clRed);
    // All three points lie on one row, so there is no inside for the red brush. The outline is
    // closed, so unlike a line it includes both ends: x = 0 to 2.
    canvas.Polygon({Point(0, 4), Point(2, 4), Point(1, 4)});
    EXPECT_EQ(sheet.Rows(), (Rows{"#####.", "......", "######", ".....#", "###..."}));
    canvas.Pen().SetMode(pmXor);
    canvas.Pen().SetColor(clWhite);
    canvas.MoveTo(0, 1);
    canvas.LineTo(6, 1);  // white XOR white is black
    EXPECT_EQ(sheet.Row(1), "######");
    // The previous line left the pen at x = 6, so it has to go back. XOR with white a second time
    // turns black into white again and removes the line.
    canvas.MoveTo(0, 1);
    canvas.LineTo(6, 1);
    EXPECT_EQ(sheet.Row(1), "......");
}

TEST(CanvasShapes, HatchedBrushesAndFramesAndTheFocusRectangle) {
    Sheet sheet(8, 8);
    TCanvas& canvas = sheet.canvas();
    canvas.Brush().SetStyle(bsHorizontal);
    canvas.Brush().SetColor(clBlack);  // keeps the hatch
    EXPECT_EQ(canvas.Brush().Style(), bsHorizontal);
    canvas.FillRect(Rect(0, 0, 8, 8));
    EXPECT_EQ(sheet.Row(2), "........") << "gaps stay: the canvas draws hatches transparent";
    EXPECT_EQ(sheet.Row(3), "########");
    // A colour alone would keep the hatch, so the style is reset first.
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clRed);
    // The frame is drawn with the brush, not the pen, and is one pixel wide. The rectangle covers
    // x = 1 to 3 and y = 4 to 6, so only its centre (2, 5) stays white.
    canvas.FrameRect(Rect(1, 4, 4, 7));
    EXPECT_EQ(sheet.Row(4), ".rrr....");
    EXPECT_EQ(sheet.Row(5), ".r.r....");
    EXPECT_EQ(sheet.Row(6), ".rrr....");
    const Rows before = sheet.Rows();
    // The focus rectangle is drawn by XOR, so drawing the same one twice restores every pixel.
    canvas.DrawFocusRect(Rect(0, 0, 8, 8));
    EXPECT_NE(sheet.Rows(), before);
    canvas.DrawFocusRect(Rect(0, 0, 8, 8));
    EXPECT_EQ(sheet.Rows(), before);
    EXPECT_EQ(canvas.ClipRect().right, 8);
}

TEST(CanvasText, ASolidBrushFillsBehindTextAndAClearOneLeavesThePicture) {
    Sheet sheet(60, 20);
    TCanvas& canvas = sheet.canvas();
    canvas.Brush().SetColor(clRed);
    canvas.TextOut(2, 3, QStringLiteral("  "));  // spaces: only the background shows
    // The expected edges come from measuring the same text in the same font, so the test doesn't
    // depend on which font is installed. Measuring doesn't move the pen, so PenPos below still
    // shows where TextOut left it.
    const TSize extent = canvas.TextExtent(QStringLiteral("  "));
    EXPECT_EQ(sheet.Ink().left, 2);
    EXPECT_EQ(sheet.Ink().right, 2 + extent.cx);
    EXPECT_EQ(sheet.Ink().bottom, 3 + extent.cy);
    EXPECT_EQ(canvas.PenPos().x, 2 + extent.cx);

    // A new sheet, because the red background on the first one would count as ink.
    Sheet clear(60, 20);
    clear.canvas().Brush().SetStyle(bsClear);
    clear.canvas().Font().SetColor(clRed);
    clear.canvas().TextOut(2, 3, QStringLiteral("  "));
    EXPECT_GE(clear.Ink().left, clear.Ink().right) << "nothing drawn";
    clear.canvas().TextOut(2, 3, QStringLiteral("Hi"));
    bool reddish = false;
    for (int x = 0; x < 60; ++x) {
        for (int y = 0; y < 20; ++y) {
            const COLORREF pixel = COLORREF(clear.canvas().Pixel(x, y));
            // Full red with less than full green leaves out the white paper, whose green is 255,
            // but accepts antialiased edges such as RGB(255, 128, 128).
            reddish = reddish || (GetRValue(pixel) == 255 && GetGValue(pixel) < 255);
        }
    }
    EXPECT_TRUE(reddish) << "the font's colour draws the glyphs";
}

TEST(CanvasText, TextRectClipsAndFontChangesTakeEffect) {
    Sheet sheet(80, 30);
    TCanvas& canvas = sheet.canvas();
    canvas.Brush().SetStyle(bsClear);
    // The text starts at x = 0, left of the rectangle, and is meant to run past its right side, so
    // clipping has to work at both edges.
    canvas.TextRect(Rect(10, 5, 20, 25), 0, 5, QStringLiteral("WWWWWWWWWWWW"));
    const TRect ink = sheet.Ink();
    EXPECT_GE(ink.left, 10);
    EXPECT_LE(ink.right, 20);
    const int small = canvas.TextHeight(QStringLiteral("Ag"));
    const int narrow = canvas.TextWidth(QStringLiteral("Ag"));
    canvas.Font().SetSize(16);
    // Sizes are compared with those of the earlier font, as exact metrics vary. The new size
    // counts at the next measurement, with no other call in between. The factor uses whole
    // numbers: a height of 13 gives a limit of 19.
    EXPECT_GT(canvas.TextHeight(QStringLiteral("Ag")), small * 3 / 2);
    EXPECT_GT(canvas.TextWidth(QStringLiteral("Ag")), narrow * 3 / 2);
}

// Logs "<" before a change and ">" after it, so one string shows both the number and the order of
// the notices.
class Notices : public TObject {
public:
    void Changing(TObject*) { log += "<"; }
    void Changed(TObject*) { log += ">"; }
    std::string log;
};

TEST(CanvasNotices, EveryDrawingCallIsBracketedByOnChangingAndOnChange) {
    Sheet sheet(10, 10);
    TCanvas& canvas = sheet.canvas();
    Notices notices;
    // The handlers are attached after the sheet has painted itself white, so that fill is not in
    // the log.
    canvas.OnChanging = TNotifyEvent(&notices, &Notices::Changing);
    canvas.OnChange = TNotifyEvent(&notices, &Notices::Changed);
    canvas.MoveTo(1, 1);
    canvas.TextExtent(QStringLiteral("x"));
    EXPECT_EQ(notices.log, "") << "moving and measuring draw nothing";
    canvas.LineTo(5, 5);
    canvas.FillRect(Rect(0, 0, 2, 2));
    canvas.TextOut(0, 0, QStringLiteral("x"));
    canvas.SetPixel(3, 3, clRed);
    // Four drawing calls give four closed pairs. A call that announced itself twice or nested
    // another would give something like "<<>>".
    EXPECT_EQ(notices.log, "<><><><>");
    EXPECT_EQ(canvas.Pixel(3, 3), clRed);
}

TEST(CanvasNotices, ACanvasWithoutAContextDrawsNothing) {
    // Without a context, drawing calls must simply return. Measuring gives 0, and reading a pixel
    // gives CLR_INVALID, the value GetPixel itself returns on failure.
    TCanvas canvas;
    canvas.Rectangle(0, 0, 4, 4);
    canvas.TextOut(0, 0, QStringLiteral("x"));
    EXPECT_EQ(canvas.TextWidth(QStringLiteral("x")), 0);
    EXPECT_EQ(canvas.Pixel(0, 0), TColor(CLR_INVALID));
}

}  // namespace
