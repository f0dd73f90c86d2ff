// Pens, brushes and shapes against hand-drawn pictures: one character per pixel.
#include "GdiFixtures.h"

#include <map>
#include <string>

using gditest::Canvas;

namespace {

// Draws with pens, brushes and shape calls into small in-memory canvases and compares the
// resulting pixels with what is expected. A test that uses a Sheet hands it a new pen and brush,
// draws through its device context and reads the result with Rows, which has Picture turn pixels
// into letters. Tests that need exact colours or another depth read the Canvas pixels themselves.
// Modes, origin, clip and current position live in the device context, so they must be set before
// the call they should affect, and they carry over to later calls.
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;  // pixel byte order: B, G, R from the low byte
constexpr std::uint32_t kGrey = 0x808080;

// '.' white, '#' black, 'r' red, 'g' grey, '?' anything else.
std::vector<std::string> Picture(const Canvas& canvas, int width, int height) {
    // The whole 32-bit value is looked up, so a pixel with the right colour but a non-zero top
    // byte shows as '?'.
    const std::map<std::uint32_t, char> names{
        {kWhite, '.'}, {kBlack, '#'}, {kRed, 'r'}, {kGrey, 'g'}};
    std::vector<std::string> rows;
    for (int y = 0; y < height; ++y) {
        std::string row;
        for (int x = 0; x < width; ++x) {
            const auto found = names.find(canvas.Pixel32(x, y));
            row += found == names.end() ? '?' : found->second;
        }
        rows.push_back(row);
    }
    return rows;
}

// A white canvas with a pen and a brush selected (and deleted at the end of the scope).
class Sheet {
public:
    // Takes over the pen and the brush: callers pass newly created handles and must not delete
    // them. The height is negated so that row 0 is the top of the picture, the order in which
    // Picture lists its rows.
    Sheet(int width, int height, HPEN pen, HBRUSH brush)
        : canvas(width, -height, 32), m_width(width), m_height(height), m_pen(pen), m_brush(brush) {
        canvas.Fill32(kWhite);
        m_oldPen = SelectObject(canvas.Dc(), pen);
        m_oldBrush = SelectObject(canvas.Dc(), brush);
    }
    // The former objects go back first, because GDI objects should not be deleted while selected.
    // The canvas member is destroyed only after this body, so its device context is still usable
    // here.
    ~Sheet() {
        SelectObject(canvas.Dc(), m_oldPen);
        SelectObject(canvas.Dc(), m_oldBrush);
        DeleteObject(m_pen);
        DeleteObject(m_brush);
    }
    HDC Dc() const { return canvas.Dc(); }
    std::vector<std::string> Rows() const { return Picture(canvas, m_width, m_height); }

    // Public because some tests set, read or refill pixels behind the device context's back.
    Canvas canvas;

private:
    int m_width;
    int m_height;
    HPEN m_pen;
    HBRUSH m_brush;
    // What the device context held before the constructor selected the sheet's own objects; the
    // destructor puts it back.
    HGDIOBJ m_oldPen = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
};

using Rows = std::vector<std::string>;

// Rectangle(1, 1, 6, 5) puts its outline on columns 1 and 5 and rows 1 and 4, since right 6 and
// bottom 5 are exclusive. That leaves columns 2 to 4 of rows 2 and 3 for the brush.
TEST(Rectangles, TheBrushFillsInsideAOnePixelPenThatExcludesRightAndBottom) {
    Sheet sheet(8, 6, CreatePen(PS_SOLID, 1, RGB(0, 0, 0)), CreateSolidBrush(RGB(128, 128, 128)));
    ASSERT_TRUE(Rectangle(sheet.Dc(), 1, 1, 6, 5));
    EXPECT_EQ(sheet.Rows(),
              (Rows{"........", ".#####..", ".#ggg#..", ".#ggg#..", ".#####..", "........"}));
}

// With bounds 1, 1, 5, 4 the outline would take columns 1 to 4 and rows 1 to 3. A null pen leaves
// out the last column and the last row, so the grey covers columns 1 to 3 of rows 1 and 2.
TEST(Rectangles, ANullPenFillsOnePixelNarrowerAndLower) {
    Sheet sheet(7, 5, CreatePen(PS_NULL, 1, 0), CreateSolidBrush(RGB(128, 128, 128)));
    ASSERT_TRUE(Rectangle(sheet.Dc(), 1, 1, 5, 4));
    EXPECT_EQ(sheet.Rows(), (Rows{".......", ".ggg...", ".ggg...", ".......", "......."}));
}

TEST(Rectangles, AWidePenIsCentredOnTheEdgeUnlessInsideFrame) {
    {
        // The edge pixels are columns 2 and 7. Three pixels centred on them cover 1 to 3 and 6 to
        // 8, one pixel beyond the rectangle, and leave columns 4 and 5 grey.
        Sheet sheet(10, 10, CreatePen(PS_SOLID, 3, 0), CreateSolidBrush(RGB(128, 128, 128)));
        Rectangle(sheet.Dc(), 2, 2, 8, 8);
        EXPECT_EQ(sheet.Rows(),
                  (Rows{"..........", ".########.", ".########.", ".########.", ".###gg###.",
                        ".###gg###.", ".########.", ".########.", ".########.", ".........."}));
    }
    {
        // PS_INSIDEFRAME moves the whole pen width inward: the two pixels cover columns 2 to 3 and
        // 6 to 7, and nothing lands outside the rectangle.
        Sheet sheet(10, 10, CreatePen(PS_INSIDEFRAME, 2, 0), CreateSolidBrush(RGB(128, 128, 128)));
        Rectangle(sheet.Dc(), 2, 2, 8, 8);
        EXPECT_EQ(sheet.Rows(),
                  (Rows{"..........", "..........", "..######..", "..######..", "..##gg##..",
                        "..##gg##..", "..######..", "..######..", "..........", ".........."}));
    }
}

TEST(Rectangles, ShapesFollowTheWindowOriginAndStayInsideTheClip) {
    Sheet sheet(8, 6, CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(RGB(128, 128, 128)));
    SetWindowOrgEx(sheet.Dc(), -1, 0, nullptr);  // logical x 0 is pixel column 1
    // Set after the origin, because the clip rectangle is given in logical coordinates and
    // converted with the origin in force at the call.
    IntersectClipRect(sheet.Dc(), 0, 0, 3, 6);   // pixel columns 1 to 3
    // This covers pixel columns 1 to 5 and rows 1 to 4. The clip ends after column 3, so the right
    // side of the outline at column 5 must not show.
    Rectangle(sheet.Dc(), 0, 1, 5, 5);
    EXPECT_EQ(sheet.Rows(),
              (Rows{"........", ".###....", ".#gg....", ".#gg....", ".###....", "........"}));
}

struct DashCase {
    UINT style;
    // Written for OPAQUE mode, where 'r' is a gap painted in the background colour; the strings
    // may run longer than the line, since the test cuts them.
    const char* opaque;  // 40 pixels of a LineTo from x 0 to x 41: the end is not drawn
};

TEST(Pens, OnePixelDashPatternsAlternatePenAndBackgroundColour) {
    // The run lengths in pixels, pen then gap, are 18 and 6 for PS_DASH, 3 and 3 for PS_DOT, 9, 6,
    // 3, 6 for PS_DASHDOT and 9, 3, 3, 3, 3, 3 for PS_DASHDOTDOT. PS_ALTERNATE switches at each
    // pixel, and PS_USERSTYLE, for which CreatePen takes no pattern, comes out solid.
    const DashCase cases[] = {
        {PS_SOLID, "#########################################."},
        {PS_DASH, "##################rrrrrr##################rrrrrr"},
        {PS_DOT, "###rrr###rrr###rrr###rrr###rrr###rrr###rr"},
        {PS_DASHDOT, "#########rrrrrr###rrrrrr#########rrrrrr###r"},
        {PS_DASHDOTDOT, "#########rrr###rrr###rrr#########rrr###rrr"},
        {PS_ALTERNATE, "#r#r#r#r#r#r#r#r#r#r#r#r#r#r#r#r#r#r#r#r#"},
        {PS_USERSTYLE, "#########################################."},
    };
    for (const DashCase& dash : cases) {
        SCOPED_TRACE(dash.style);
        // The line covers columns 0 to 40, so 41 characters are kept; the added '.' is column 41,
        // the end point that LineTo leaves undrawn.
        const std::string expected = std::string(dash.opaque).substr(0, 41) + ".";
        for (const int mode : {OPAQUE, TRANSPARENT}) {
            Sheet sheet(42, 1, CreatePen(int(dash.style), 1, 0), CreateSolidBrush(0));
            SetBkColor(sheet.Dc(), RGB(255, 0, 0));
            SetBkMode(sheet.Dc(), mode);
            MoveToEx(sheet.Dc(), 0, 0, nullptr);
            ASSERT_TRUE(LineTo(sheet.Dc(), 41, 0));
            std::string wanted = expected;
            // Transparent gaps leave the white canvas as it was, so the same pattern is expected
            // with white in place of red.
            if (mode == TRANSPARENT) std::replace(wanted.begin(), wanted.end(), 'r', '.');
            EXPECT_EQ(sheet.Rows()[0], wanted) << (mode == OPAQUE ? "opaque" : "transparent");
            POINT position{};
            GetCurrentPositionEx(sheet.Dc(), &position);
            // The current position moves to the end point even though that pixel is not drawn,
            // which lets the next LineTo start there without a hole.
            EXPECT_EQ(position.x, 41);
        }
    }
}

TEST(Pens, NullPensDrawNothingAndWidePensHaveRoundEnds) {
    {
        Sheet sheet(6, 3, CreatePen(PS_NULL, 1, 0), CreateSolidBrush(0));
        MoveToEx(sheet.Dc(), 0, 1, nullptr);
        LineTo(sheet.Dc(), 5, 1);
        EXPECT_EQ(sheet.Rows(), (Rows{"......", "......", "......"}));
    }
    Sheet sheet(9, 5, CreatePen(PS_DASH, 3, 0), CreateSolidBrush(0));  // wide pens are solid
    MoveToEx(sheet.Dc(), 2, 2, nullptr);
    // The round ends reach one pixel past both points, so columns 1 to 7 are black. Here the end
    // point at column 6 is covered, unlike with a one-pixel pen.
    LineTo(sheet.Dc(), 6, 2);
    EXPECT_EQ(sheet.Rows(),
              (Rows{".........", ".#######.", ".#######.", ".#######.", "........."}));
}

TEST(Pens, DiagonalAndSteepLinesStepOnePixelAlongTheLongerAxis) {
    Sheet sheet(5, 5, CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(0));
    MoveToEx(sheet.Dc(), 0, 0, nullptr);
    // Paints (0, 0) to (3, 3); the end point (4, 4) stays white, which is why the last row is
    // empty.
    LineTo(sheet.Dc(), 4, 4);
    MoveToEx(sheet.Dc(), 4, 0, nullptr);
    // The rows 0 to 3 get columns 4, 4, 3, 3. In row 3 this line meets the diagonal on the same
    // pixel.
    LineTo(sheet.Dc(), 3, 4);  // steep: four rows, the column changes halfway
    EXPECT_EQ(sheet.Rows(), (Rows{"#...#", ".#..#", "..##.", "...#.", "....."}));
}

TEST(Pens, MixingModesCombinePenAndDestination) {
    // As a COLORREF this red is 0x0000FF, but in the pixel it is 0xFF0000, the value of kRed used
    // in the XOR below.
    Sheet sheet(4, 1, CreatePen(PS_SOLID, 1, RGB(255, 0, 0)), CreateSolidBrush(0));
    sheet.canvas.Pixel32(0, 0) = 0x00123456;
    sheet.canvas.Pixel32(1, 0) = 0x00123456;
    SetROP2(sheet.Dc(), R2_XORPEN);
    EXPECT_EQ(GetROP2(sheet.Dc()), R2_XORPEN);
    MoveToEx(sheet.Dc(), 0, 0, nullptr);
    // Paints pixel 0 alone and stops at x 1. Each following LineTo continues from there, so every
    // mode gets one pixel of its own.
    LineTo(sheet.Dc(), 1, 0);
    EXPECT_EQ(sheet.canvas.Pixel32(0, 0), 0x00123456u ^ kRed);
    SetROP2(sheet.Dc(), R2_NOT);
    LineTo(sheet.Dc(), 2, 0);
    // R2_NOT inverts the destination and ignores the pen: 0x123456 becomes 0xEDCBA9. The mask
    // leaves the top byte at 0.
    EXPECT_EQ(sheet.canvas.Pixel32(1, 0), ~0x00123456u & 0xFFFFFFu);
    SetROP2(sheet.Dc(), R2_NOP);
    LineTo(sheet.Dc(), 3, 0);
    EXPECT_EQ(sheet.canvas.Pixel32(2, 0), kWhite);
    // The mix modes run from 1 to 16. A refused call returns 0 and leaves the earlier mode in
    // place, as the next line checks.
    EXPECT_EQ(SetROP2(sheet.Dc(), 17), 0);  // unknown modes are refused
    EXPECT_EQ(GetROP2(sheet.Dc()), R2_NOP);
}

// XOR undoes itself only if both passes touch the same pixels with the same values, so a shape
// that hit a pixel a different number of times in the second pass would show up here.
TEST(Pens, XorShapesDrawnTwiceRestoreThePicture) {
    Sheet sheet(16, 12, CreatePen(PS_SOLID, 2, RGB(0, 255, 0)), CreateHatchBrush(HS_CROSS, 0xFF));
    // Each pixel gets a different value, as x * 16 stays at 240 or below while rows lie 1000
    // apart. A pixel restored with its neighbour's value would therefore be noticed.
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) sheet.canvas.Pixel32(x, y) = std::uint32_t(x * 16 + y * 1000);
    const Rows before = sheet.Rows();
    // Raw values are kept for the comparison, because Picture would turn nearly all of these
    // colours into '?'.
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) pixels.push_back(sheet.canvas.Pixel32(x, y));
    SetROP2(sheet.Dc(), R2_XORPEN);
    // The sides cross each other, so the polygon's fill has to deal with overlapping areas.
    // Polyline gets the same points but does not draw the closing side.
    const POINT star[] = {{1, 1}, {14, 3}, {3, 10}, {8, 0}, {12, 11}};
    for (int pass = 0; pass < 2; ++pass) {
        Ellipse(sheet.Dc(), 1, 1, 15, 11);
        RoundRect(sheet.Dc(), 0, 0, 16, 12, 6, 6);
        Polygon(sheet.Dc(), star, 5);
        Polyline(sheet.Dc(), star, 5);
    }
    std::vector<std::uint32_t> after;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) after.push_back(sheet.canvas.Pixel32(x, y));
    EXPECT_EQ(after, pixels);
}

TEST(Ellipses, TheOutlineTouchesEachSideOfTheRectangleAndTheBrushFillsInside) {
    Sheet sheet(10, 8, CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(RGB(128, 128, 128)));
    // Right 9 and bottom 7 are exclusive here as well: the outline touches columns 1 and 8 and
    // rows 1 and 6.
    ASSERT_TRUE(Ellipse(sheet.Dc(), 1, 1, 9, 7));
    EXPECT_EQ(sheet.Rows(), (Rows{"..........", "...####...", "..#gggg#..", ".#gggggg#.",
                                  ".#gggggg#.", "..#gggg#..", "...####...", ".........."}));
}

TEST(Ellipses, RoundedCornersCutTheRectanglesCorners) {
    Sheet sheet(8, 6, CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(RGB(128, 128, 128)));
    // Corner ellipses 4 wide and 4 high have a radius of 2, which at this size removes just the
    // one pixel in each corner.
    ASSERT_TRUE(RoundRect(sheet.Dc(), 0, 0, 8, 6, 4, 4));
    EXPECT_EQ(sheet.Rows(),
              (Rows{".######.", "#gggggg#", "#gggggg#", "#gggggg#", "#gggggg#", ".######."}));
}

TEST(Polygons, TheEvenOddInteriorIsFilledInsideTheOutline) {
    Sheet sheet(7, 6, CreatePen(PS_SOLID, 1, 0), CreateSolidBrush(RGB(128, 128, 128)));
    // Polygon points are pixels on the outline, not exclusive bounds, so column 6 and row 5 are
    // painted.
    const POINT triangle[] = {{0, 0}, {6, 0}, {0, 5}};
    ASSERT_TRUE(Polygon(sheet.Dc(), triangle, 3));
    // The long side steps down at x 5, 4, 3 and 2 (two pixels in row 3), 1, then reaches (0, 5).
    EXPECT_EQ(sheet.Rows(),
              (Rows{"#######", "#gggg#.", "#ggg#..", "#g##...", "##.....", "#......"}));
    // A single point is refused, and so is a null point array, whatever count comes with it.
    EXPECT_FALSE(Polygon(sheet.Dc(), triangle, 1));
    EXPECT_FALSE(Polyline(sheet.Dc(), nullptr, 3));
}

TEST(Brushes, HatchesRepeatEveryEightPixelsFromPixelZero) {
    struct HatchCase {
        int hatch;
        // The full 8 x 8 tile as it must look when it starts at pixel (0, 0), with '.' for the
        // gaps.
        Rows rows;
    };
    const HatchCase cases[] = {
        {HS_HORIZONTAL,
         {"........", "........", "........", "########", "........", "........", "........",
          "........"}},
        {HS_VERTICAL,
         {"....#...", "....#...", "....#...", "....#...", "....#...", "....#...", "....#...",
          "....#..."}},
        {HS_FDIAGONAL,
         {"#.......", ".#......", "..#.....", "...#....", "....#...", ".....#..", "......#.",
          ".......#"}},
        {HS_BDIAGONAL,
         {".......#", "......#.", ".....#..", "....#...", "...#....", "..#.....", ".#......",
          "#......."}},
        {HS_CROSS,
         {"....#...", "....#...", "....#...", "########", "....#...", "....#...", "....#...",
          "....#..."}},
        {HS_DIAGCROSS,
         {"#......#", ".#....#.", "..#..#..", "...##...", "...##...", "..#..#..", ".#....#.",
          "#......#"}},
    };
    for (const HatchCase& hatch : cases) {
        SCOPED_TRACE(hatch.hatch);
        Sheet sheet(8, 8, CreatePen(PS_SOLID, 1, 0), CreateHatchBrush(hatch.hatch, 0));
        const RECT whole{0, 0, 8, 8};
        // The pattern belongs to the pixels, not to the rectangle: two fills make one picture.
        const RECT left{0, 0, 3, 8};
        // This fill starts at column 3. Were the pattern counted from the rectangle's corner, the
        // HS_VERTICAL line would land on column 7 instead of column 4.
        const RECT right{3, 0, 8, 8};
        // The sheet keeps its brush private, so the handle is fetched from the device context,
        // where it is selected.
        FillRect(sheet.Dc(), &left, static_cast<HBRUSH>(GetCurrentObject(sheet.Dc(), OBJ_BRUSH)));
        FillRect(sheet.Dc(), &right, static_cast<HBRUSH>(GetCurrentObject(sheet.Dc(), OBJ_BRUSH)));
        EXPECT_EQ(sheet.Rows(), hatch.rows);
        // In TRANSPARENT mode the gaps keep what was there.
        sheet.canvas.Fill32(kRed);
        // The canvas was made red first because on white a gap that was painted and one that was
        // left alone would look the same.
        SetBkMode(sheet.Dc(), TRANSPARENT);
        FillRect(sheet.Dc(), &whole, static_cast<HBRUSH>(GetCurrentObject(sheet.Dc(), OBJ_BRUSH)));
        Rows transparent = hatch.rows;
        for (std::string& row : transparent) std::replace(row.begin(), row.end(), '.', 'r');
        EXPECT_EQ(sheet.Rows(), transparent);
    }
    // The hatch styles run from 0 to 5, so 6 is the first invalid one.
    EXPECT_EQ(CreateHatchBrush(6, 0), nullptr);
}

TEST(Brushes, PatternBrushesTileTheBitmapsCornerAndRecordsDescribeTheObjects) {
    Canvas source(2, -2, 32);
    source.Pixel32(0, 0) = kBlack;
    source.Pixel32(1, 0) = kWhite;
    source.Pixel32(0, 1) = kWhite;
    source.Pixel32(1, 1) = kRed;
    const HBRUSH pattern = CreatePatternBrush(source.Bitmap());
    ASSERT_NE(pattern, nullptr);
    // Three rows over a tile two rows high make the pattern wrap and break off halfway. The canvas
    // needs no white fill, since the brush covers all of it.
    Canvas target(4, -3, 32);
    const RECT whole{0, 0, 4, 3};
    FillRect(target.Dc(), &whole, pattern);
    EXPECT_EQ(Picture(target, 4, 3), (Rows{"#.#.", ".r.r", "#.#."}));
    LOGBRUSH record{};
    // GetObject returns the number of bytes it wrote, so the full record size shows that the whole
    // structure was filled in.
    ASSERT_EQ(GetObject(pattern, sizeof(record), &record), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(record.lbStyle, BS_PATTERN);
    DeleteObject(pattern);

    const HPEN pen = CreatePen(PS_DOT, 1, RGB(1, 2, 3));
    LOGPEN penRecord{};
    ASSERT_EQ(GetObject(pen, sizeof(penRecord), &penRecord), int(sizeof(LOGPEN)));
    EXPECT_EQ(penRecord.lopnStyle, PS_DOT);
    EXPECT_EQ(penRecord.lopnColor, RGB(1, 2, 3));
    EXPECT_EQ(GetObject(pen, 2, &penRecord), 0);  // too small a buffer
    DeleteObject(pen);
    // Pen styles end at PS_ALTERNATE, which is 8.
    EXPECT_EQ(CreatePen(9, 1, 0), nullptr);

    const LOGBRUSH hatched{BS_HATCHED, RGB(9, 9, 9), HS_CROSS};
    const HBRUSH brush = CreateBrushIndirect(&hatched);
    ASSERT_EQ(GetObject(brush, sizeof(record), &record), int(sizeof(LOGBRUSH)));
    EXPECT_EQ(record.lbHatch, std::uintptr_t(HS_CROSS));
    DeleteObject(brush);
}

TEST(Frames, FrameRectPaintsAOnePixelFrameWithTheBrush) {
    Canvas canvas(6, -5, 32);
    canvas.Fill32(kWhite);
    const HBRUSH brush = CreateSolidBrush(0);
    const RECT rect{1, 1, 5, 4};
    // The frame takes columns 1 to 4 and rows 1 to 3. Pixels (2, 2) and (3, 2) keep the canvas
    // white, as FrameRect does not fill.
    EXPECT_EQ(FrameRect(canvas.Dc(), &rect, brush), 1);
    EXPECT_EQ(Picture(canvas, 6, 5), (Rows{"......", ".####.", ".#..#.", ".####.", "......"}));
    DeleteObject(brush);
    EXPECT_EQ(FrameRect(canvas.Dc(), &rect, brush), 0);  // a deleted brush
}

TEST(Frames, TheFocusRectangleInvertsEveryOtherFramePixelAndASecondCallUndoesIt) {
    Canvas canvas(7, -6, 32);
    canvas.Fill32(kWhite);
    // The frame runs over columns 1 to 5 and rows 1 to 4, and the inverted pixels are those where
    // x + y is even. Row 1 gives x 1, 3 and 5, row 2 gives none, and row 4 gives x 2 and 4.
    const RECT rect{1, 1, 6, 5};
    ASSERT_TRUE(DrawFocusRect(canvas.Dc(), &rect));
    const Rows once = Picture(canvas, 7, 6);
    ASSERT_TRUE(DrawFocusRect(canvas.Dc(), &rect));
    EXPECT_EQ(Picture(canvas, 7, 6), Rows(6, "......."));
    EXPECT_EQ(once, (Rows{".......", ".#.#.#.", ".......", ".#...#.", "..#.#..", "......."}));
}

TEST(Depths, OnAMonoBitmapPensAndBrushesTakeTheNearestPaletteEntry) {
    // Sheet is fixed at 32 bits, so this test makes its own canvas and has to restore and delete
    // the objects itself.
    Canvas canvas(6, -4, 1, gditest::kBlackWhite);
    const HPEN pen = CreatePen(PS_SOLID, 1, RGB(20, 20, 20));   // nearest black
    const HBRUSH brush = CreateSolidBrush(RGB(230, 230, 230));  // nearest white
    const HGDIOBJ oldPen = SelectObject(canvas.Dc(), pen);
    const HGDIOBJ oldBrush = SelectObject(canvas.Dc(), brush);
    ASSERT_TRUE(Rectangle(canvas.Dc(), 0, 0, 5, 4));
    std::string rows;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 6; ++x) rows += canvas.Bit(x, y) != 0 ? '1' : '0';
        rows += ' ';
    }
    // The untouched column 5 is 0 from the start.
    EXPECT_EQ(rows, "000000 011100 011100 000000 ");
    SelectObject(canvas.Dc(), oldPen);
    SelectObject(canvas.Dc(), oldBrush);
    DeleteObject(pen);
    DeleteObject(brush);
}

TEST(Robustness, FarCoordinatesAndDeletedObjectsNeitherHangNorCrash) {
    Sheet sheet(4, 4, CreatePen(PS_DOT, 1, 0), CreateSolidBrush(RGB(128, 128, 128)));
    // Fits in an int, but the distance from -far to far is 4'000'000'000 and does not, so sizes
    // and differences need a wider type.
    const int far = 2'000'000'000;
    MoveToEx(sheet.Dc(), -far, -far, nullptr);
    // Stepping a dotted pen pixel by pixel over such a line would take billions of steps; the
    // visible part has to be found first.
    EXPECT_TRUE(LineTo(sheet.Dc(), far, far));
    EXPECT_TRUE(Ellipse(sheet.Dc(), -far, -far, far, far));
    // The corners are given in reverse, right before left and bottom before top, and the call must
    // still succeed.
    EXPECT_TRUE(Rectangle(sheet.Dc(), far, far, -far, -far));
    const POINT points[] = {{-far, 0}, {far, 1}, {0, far}};
    EXPECT_TRUE(Polygon(sheet.Dc(), points, 3));
    const HPEN wide = CreatePen(PS_SOLID, far, 0);
    const HGDIOBJ previous = SelectObject(sheet.Dc(), wide);
    EXPECT_TRUE(RoundRect(sheet.Dc(), 0, 0, 4, 4, far, far));
    SelectObject(sheet.Dc(), previous);
    DeleteObject(wide);
    // A deleted pen draws as the black pen.
    const HPEN gone = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    SelectObject(sheet.Dc(), gone);
    // Deleted while still selected on purpose, so the device context is left with a handle to a
    // pen that no longer exists.
    DeleteObject(gone);
    // The huge shapes above may have left colour anywhere on the sheet.
    sheet.canvas.Fill32(kWhite);
    MoveToEx(sheet.Dc(), 0, 0, nullptr);
    LineTo(sheet.Dc(), 2, 0);
    EXPECT_EQ(sheet.Rows()[0], "##..");
    EXPECT_FALSE(LineTo(nullptr, 1, 1));
    // A pen handle passed as a device context, and one already deleted, must be refused and not
    // used.
    EXPECT_FALSE(Rectangle(reinterpret_cast<HDC>(wide), 0, 0, 1, 1));
}

TEST(SystemColours, TheClassicSchemeAndItsBrushes) {
    EXPECT_EQ(GetSysColor(COLOR_BTNFACE), RGB(212, 208, 200));
    EXPECT_EQ(GetSysColor(COLOR_INFOBK), RGB(255, 255, 225));
    EXPECT_EQ(GetSysColor(COLOR_3DDKSHADOW), RGB(64, 64, 64));
    EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), RGB(10, 36, 106));
    // The index 25 has no system colour. The 0 returned here could also mean black; the null brush
    // two lines below is the unambiguous sign.
    EXPECT_EQ(GetSysColor(25), 0u);
    EXPECT_EQ(GetSysColor(-1), 0u);
    EXPECT_EQ(GetSysColorBrush(25), nullptr);
    const HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    ASSERT_NE(face, nullptr);
    // The call reports success yet leaves the brush intact, which the FillRect with the same
    // handle below relies on.
    EXPECT_TRUE(DeleteObject(face));  // a stock brush stays
    Canvas canvas(2, -1, 32);
    const RECT left{0, 0, 1, 1};
    const RECT right{1, 0, 2, 1};
    FillRect(canvas.Dc(), &left, face);
    // FillRect also accepts a system colour index plus one in place of a brush; the added one
    // keeps index 0 apart from a null handle.
    FillRect(canvas.Dc(), &right, reinterpret_cast<HBRUSH>(std::uintptr_t(COLOR_INFOBK + 1)));
    // RGB(212, 208, 200) holds red in its low byte, the pixel holds blue there, so the bytes
    // appear in the opposite order.
    EXPECT_EQ(canvas.Pixel32(0, 0), 0xD4D0C8u);
    EXPECT_EQ(canvas.Pixel32(1, 0), 0xFFFFE1u);
}

}  // namespace
