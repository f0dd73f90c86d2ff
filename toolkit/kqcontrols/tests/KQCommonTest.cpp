// The toolkit's layout and text helpers: fitting boxes, placing a button's glyph and caption,
// file sizes as text and contrasting colours.
#include <gtest/gtest.h>

#include <QMetaEnum>
#include <array>
#include <cstdint>
#include <sstream>
#include <string>

#include "kqcontrols/KQCommon.h"
#include "vcl/StdCtrls.h"

namespace {

// Exact comparison of the four edges, with no tolerance, so a result one pixel off fails its case.
bool SameRect(const TRect& a, const TRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Writes the edges in the order left, top, right, bottom, the same order as the braces of the case
// tables, so a failure message can be compared with its row directly.
std::string Text(const TRect& rect) {
    std::ostringstream text;
    text << '(' << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom
         << ')';
    return text.str();
}

// With KeepAspect one side takes the source's length and the other follows from the box's ratio.
// For 400 x 300 in a 200 x 200 source the width becomes 200 and the height 200 x 300 / 400 = 150.
// Centring then splits the 50 rows left over, which gives top 25 and bottom 175.
TEST(FitRect, FitsBoxesByTheirAspectAndPlacesThem) {
    struct FitCase {
        const char* what;
        TRect source;
        int width;
        int height;
        // Without it the result starts at the source's top-left corner. With it half the spare
        // length goes before the box, and that half is negative for a box left too big: (100 -
        // 300) / 2 = -100 and (100 - 140) / 2 = -20.
        bool center;
        bool keepAspect;
        // Scaling otherwise applies just to a box that is too big. Force also enlarges a small
        // one: 50 x 40 in 200 x 200 grows to 200 x 160.
        bool force;
        TRect expected;
    };
    const FitCase cases[] = {
        {"a landscape box too big, centred",
         {0, 0, 200, 200},
         400,
         300,
         true,
         true,
         false,
         {0, 25, 200, 175}},
        {"the same away from the origin",
         {10, 20, 210, 220},
         400,
         300,
         true,
         true,
         false,
         {10, 45, 210, 195}},
        {"at the top-left corner without Center",
         {10, 20, 210, 220},
         400,
         300,
         false,
         true,
         false,
         {10, 20, 210, 170}},
        // Landscape, but as wide as the source it is too tall: the height decides.
        {"a landscape box into a wide source",
         {0, 0, 300, 100},
         400,
         200,
         true,
         true,
         false,
         {50, 0, 250, 100}},
        {"a portrait box too big",
         {0, 0, 200, 200},
         300,
         400,
         true,
         true,
         false,
         {25, 0, 175, 200}},
        // Portrait, but as tall as the source it is too wide: the width decides.
        {"a portrait box into a tall source",
         {0, 0, 100, 300},
         200,
         400,
         false,
         true,
         false,
         {0, 0, 100, 200}},
        {"a square box is handled as a portrait one",
         {0, 0, 120, 80},
         500,
         500,
         true,
         true,
         false,
         {20, 0, 100, 80}},
        {"a box that fits stays", {0, 0, 200, 200}, 50, 40, true, true, false, {75, 80, 125, 120}},
        {"Force grows a box that fits",
         {0, 0, 200, 200},
         50,
         40,
         false,
         true,
         true,
         {0, 0, 200, 160}},
        {"Force without KeepAspect takes the source",
         {5, 5, 105, 55},
         10,
         90,
         true,
         false,
         true,
         {5, 5, 105, 55}},
        {"too big without KeepAspect or Force stays too big",
         {0, 0, 100, 100},
         300,
         140,
         true,
         false,
         false,
         {-100, -20, 200, 120}},
        {"a zero side takes the source",
         {0, 0, 80, 60},
         0,
         500,
         false,
         true,
         false,
         {0, 0, 80, 60}},
        // 10 / 4 = 2.5 rounds to 2, 14 / 4 = 3.5 to 4, 2 x 0.75 = 1.5 to 2, 10 x 0.25 = 2.5 to 2.
        {"halves round to even (2.5)", {0, 0, 10, 100}, 4, 1, false, true, true, {0, 0, 10, 2}},
        {"halves round to even (3.5)", {0, 0, 14, 100}, 4, 1, false, true, true, {0, 0, 14, 4}},
        {"halves round to even (1.5)", {0, 0, 100, 2}, 3, 4, false, true, true, {0, 0, 2, 2}},
        {"halves round to even (2.5 wide)",
         {0, 0, 100, 10},
         1,
         4,
         false,
         true,
         true,
         {0, 0, 2, 10}},
    };
    for (const FitCase& fit : cases) {
        SCOPED_TRACE(fit.what);
        // No case expects these edges, so a call that returns without writing the result fails,
        // even where the box is expected to take the source unchanged.
        TRect result{-1, -1, -1, -1};
        FitRect(fit.source, fit.width, fit.height, result, fit.center, fit.keepAspect, fit.force);
        EXPECT_TRUE(SameRect(result, fit.expected))
            << Text(result) << " instead of " << Text(fit.expected);
    }
}

// Axis values worked out by hand for a 100 x 60 button, a 16 x 12 glyph, a 40 x 10 text,
// margin 4, spacing 3, no offset.
struct AxisCase {
    // The same numbers serve both axes, so one table type describes the horizontal and the
    // vertical placement.
    int alignment;  // near (left or top) 0, far 1, centre 2
    int glyph;
    int text;
};
// The two axes don't influence each other, so three horizontal and three vertical entries describe
// the nine combinations of a layout.
struct LayoutAxes {
    TKQButtonLayout layout;
    std::array<AxisCase, 3> horizontal;  // glyph x, text x
    std::array<AxisCase, 3> vertical;    // glyph y, text y
};
// Along the axis that glyph and text share they move as one block. For blGlyphLeft, near gives 4
// and 4 + 16 + 3 = 23; far puts the text at 100 - 4 - 40 = 56 and the glyph at 56 - 3 - 16 = 37.
// On the other axis they are aligned separately: far gives 60 - 4 - 12 = 44 and 60 - 4 - 10 = 46.
const LayoutAxes kLayouts[] = {
    {blGlyphLeft,
     {{{0, 4, 23}, {1, 37, 56}, {2, 20, 39}}},  // centre start (100 - 59) div 2 = 20
     {{{0, 4, 4}, {1, 44, 46}, {2, 24, 25}}}},
    {blGlyphRight,
     {{{0, 47, 4}, {1, 80, 37}, {2, 63, 20}}},
     {{{0, 4, 4}, {1, 44, 46}, {2, 24, 25}}}},
    {blGlyphTop,
     {{{0, 4, 4}, {1, 80, 56}, {2, 42, 30}}},
     {{{0, 4, 19}, {1, 31, 46}, {2, 17, 32}}}},  // centre start (60 - 25) div 2 = 17
    {blGlyphBottom,
     {{{0, 4, 4}, {1, 80, 56}, {2, 42, 30}}},
     {{{0, 17, 4}, {1, 44, 31}, {2, 30, 17}}}},
};

TEST(CalcButtonLayout, LayoutsHaveTheirNamesForFormFiles) {
    // The lookup goes through Qt's meta-object data, so the enumerators' spelling matters:
    // renaming one changes the text that can be converted back to its value.
    const QMetaEnum layouts = QMetaEnum::fromType<TKQButtonLayout>();
    EXPECT_STREQ(layouts.valueToKey(blGlyphLeft), "blGlyphLeft");
    EXPECT_EQ(layouts.keyToValue("blGlyphBottom"), int(blGlyphBottom));
}

TEST(CalcButtonLayout, PlacesGlyphAndTextForEveryLayoutAndAlignment) {
    for (const LayoutAxes& axes : kLayouts) {
        for (const AxisCase& across : axes.horizontal) {
            for (const AxisCase& down : axes.vertical) {
                SCOPED_TRACE(testing::Message() << "layout " << axes.layout << ", alignments "
                                                << across.alignment << "/" << down.alignment);
                // The table's positions are 4 or more, so an output that was not written can't
                // match by chance.
                int glyphX = -1, glyphY = -1, textX = -1, textY = -1;
                // Sizes come in pairs: button, glyph, text. Then follow the pressed offset, the
                // margin and the spacing. They are plain integers, so the compiler won't notice
                // two of them swapped.
                CalcButtonLayout(axes.layout, across.alignment, down.alignment, 100, 60, 16, 12, 40,
                                 10, 0, 4, 3, glyphX, glyphY, textX, textY);
                EXPECT_EQ(glyphX, across.glyph);
                EXPECT_EQ(textX, across.text);
                EXPECT_EQ(glyphY, down.glyph);
                EXPECT_EQ(textY, down.text);
            }
        }
    }
}

// The offset is added once to each coordinate after alignment. The table's blGlyphTop values 42
// and 30 across become 43 and 31, and 4 and 19 down become 5 and 20.
TEST(CalcButtonLayout, PressedShiftsEverythingByTheOffset) {
    int glyphX = 0, glyphY = 0, textX = 0, textY = 0;
    CalcButtonLayout(blGlyphTop, taCenter, 0, 100, 60, 16, 12, 40, 10, 1, 4, 3, glyphX, glyphY,
                     textX, textY);
    EXPECT_EQ(glyphX, 43);
    EXPECT_EQ(textX, 31);
    EXPECT_EQ(glyphY, 5);
    EXPECT_EQ(textY, 20);
}

TEST(CalcButtonLayout, CentringRoundsTowardsZeroWhenTheContentIsWiderThanTheButton) {
    // (20 - 30 - 4 - 3) div 2 = -17 div 2 = -8.
    int glyphX = 0, glyphY = 0, textX = 0, textY = 0;
    // The text follows the glyph from the negative start: -8 + 4 + 3 = -1. Rounding down instead
    // of towards zero would start at -9. Vertically both still fit: (20 - 4) / 2 = 8 and (20 - 8)
    // / 2 = 6.
    CalcButtonLayout(blGlyphLeft, taCenter, 2, 20, 20, 4, 4, 30, 8, 0, 0, 3, glyphX, glyphY, textX,
                     textY);
    EXPECT_EQ(glyphX, -8);
    EXPECT_EQ(textX, -1);
    EXPECT_EQ(glyphY, 8);
    EXPECT_EQ(textY, 6);
}

// For such an alignment the outputs of that axis are not written, so a caller must give them a
// value beforehand. The other axis is still worked out.
TEST(CalcButtonLayout, AnAlignmentOutsideItsRangeLeavesItsAxisAlone) {
    for (const int outside : {-1, 3}) {
        SCOPED_TRACE(outside);
        // Four different start values show a write to the wrong output as well as a missing one.
        int glyphX = 111, glyphY = 222, textX = 333, textY = 444;
        CalcButtonLayout(blGlyphLeft, outside, 0, 100, 60, 16, 12, 40, 10, 0, 4, 3, glyphX, glyphY,
                         textX, textY);
        EXPECT_EQ(glyphX, 111);
        EXPECT_EQ(textX, 333);
        EXPECT_EQ(glyphY, 4);
        EXPECT_EQ(textY, 4);

        // The first call set both vertical outputs to 4, so they need their marks back. The
        // horizontal ones still hold theirs and must change this time.
        glyphY = 222;
        textY = 444;
        CalcButtonLayout(blGlyphLeft, 0, outside, 100, 60, 16, 12, 40, 10, 0, 4, 3, glyphX, glyphY,
                         textX, textY);
        EXPECT_EQ(glyphX, 4);
        EXPECT_EQ(textX, 23);
        EXPECT_EQ(glyphY, 222);
        EXPECT_EQ(textY, 444);
    }
}

TEST(FormatFileSize, UsesTheLargestUnitBelowTheSize) {
    // 64 bits are needed, as kTB is 2 to the power of 40.
    constexpr std::int64_t kKB = 1024;
    constexpr std::int64_t kMB = kKB * 1024;
    constexpr std::int64_t kGB = kMB * 1024;
    constexpr std::int64_t kTB = kGB * 1024;
    struct SizeCase {
        // The greatest number of decimals, not a fixed one: trailing zeros go, so 1034 bytes at
        // three decimals turn from 1.010 into 1.01KB.
        int precision;
        std::int64_t size;
        const char* expected;
    };
    // The unit is chosen before rounding, and a size equal to a unit already uses it. That is why
    // one byte less than a megabyte reads 1024KB and not 1MB. Zero has no unit.
    const SizeCase cases[] = {
        {1, 0, "0"},
        {1, 1, "1B"},
        {1, 512, "512B"},
        {1, 1023, "1023B"},
        {1, 1024, "1KB"},
        {1, 1536, "1.5KB"},
        {1, 2048, "2KB"},
        {1, kMB - 1, "1024KB"},  // 1023.999 rounds up at one decimal
        {1, kMB, "1MB"},
        {1, 5 * kMB + kMB / 4, "5.2MB"},  // 5.25: the exact half goes to even
        {2, 5 * kMB + kMB / 4, "5.25MB"},
        {1, kGB, "1GB"},
        {1, kTB - kGB, "1023GB"},
        {1, kTB, "1TB"},
        {1, 3 * kTB / 2, "1.5TB"},
        {1, 2048 * kTB, "2048TB"},  // no larger unit
        {0, 1536, "2KB"},
        {3, 1100, "1.074KB"},
        {3, 1024 + 10, "1.01KB"},
    };
    for (const SizeCase& size : cases) {
        // Some sizes occur twice with different precisions; the expected text in the failure
        // message tells those rows apart.
        SCOPED_TRACE(size.size);
        EXPECT_EQ(FormatFileSize(size.precision, size.size), QString(size.expected));
    }
}

// Trimming needs a decimal point: "100" and "100 " come back unchanged, blank included. After a
// point, zeros and blanks go from the end up to the first other digit, and a point left bare goes
// too, so "1.0 " becomes "1" while "2.05" stays.
TEST(TrimZeroDecimals, DropsTrailingZerosAndBlanksAfterThePoint) {
    struct TrimCase {
        const char* text;
        const char* expected;
    };
    const TrimCase cases[] = {
        {"12.50", "12.5"}, {"3.00", "3"}, {"100", "100"}, {"1.0 ", "1"},    {"2.05", "2.05"},
        {"0.000", "0"},    {"10", "10"},  {"7.", "7"},    {"100 ", "100 "}, {"", ""},
    };
    for (const TrimCase& trim : cases) {
        SCOPED_TRACE(trim.text);
        EXPECT_EQ(TrimZeroDecimals(QString(trim.text)), QString(trim.expected));
    }
}

// The choice depends on lightness, half the sum of the largest and smallest channel, with the
// limit at one half. Grey 128 gives 128 / 255 = 0.502 and so black, grey 127 gives 0.498 and so
// white.
TEST(ContrastColor, BlackOnLightColoursWhiteOnDarkOnes) {
    struct ColourCase {
        TColor colour;
        TColor expected;
    };
    const ColourCase cases[] = {
        {TColor(RGB(128, 128, 128)), clBlack},
        {TColor(RGB(127, 127, 127)), clWhite},
        {clYellow, clBlack},  // (255 + 0) / 2 / 255: the middle itself gives black
        {clNavy, clWhite},
        // System colours are resolved: the button face (212, 208, 200), the highlight
        // (10, 36, 106), the window white and the window text black.
        {clBtnFace, clBlack},
        {clHighlight, clWhite},
        {clWindow, clBlack},
        {clWindowText, clWhite},
    };
    for (const ColourCase& colour : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << colour.colour);
        EXPECT_EQ(ContrastColor(colour.colour), colour.expected);
    }
    // The button face's middle channel, 208, plays no part. Lightness resolves the system colour
    // itself, so callers can pass it unresolved.
    EXPECT_FLOAT_EQ(Lightness(clBtnFace), (212.0f / 255 + 200.0f / 255) / 2);
}

}  // namespace
