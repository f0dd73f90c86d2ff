// Fills and transfers: stretch modes per axis, depth conversions, raster operations, the fourth
// byte, clipping and exclusive edges.
#include "GdiFixtures.h"

#include <array>
#include <functional>
#include <random>
#include <string>

using gditest::Canvas;
using gditest::kBlackWhite;

namespace {

// Only the blue bytes differ, and their bits overlap in part, so picking, AND, OR and averaging
// give different results for each group. The fourth byte is 0xFF throughout and stays 0xFF under
// all four. Later tests reuse the same row for enlarging and for a transformed shrink.
constexpr std::array<std::uint32_t, 7> kSeven{0xFF00000Fu, 0xFF00003Cu, 0xFF0000F0u, 0xFF000033u,
                                              0xFF000055u, 0xFF0000AAu, 0xFF000099u};

struct StretchCase {
    int mode;
    std::array<std::uint32_t, 3> shrunk;  // the seven pixels above stretched to three
};

// Worked by hand. COLORONCOLOR takes columns ((2dx+1)*7) div 6 = 1, 3, 5. BLACKONWHITE and
// WHITEONBLACK combine the columns whose ((2sx+1)*3) div 14 is dx: {0,1}, {2,3,4}, {5,6}.
// HALFTONE averages the boxes [0,2), [2,4), [4,7): (15+60)/2 = 37.5 -> 38, (240+51)/2 = 145.5 ->
// 146, (85+170+153)/3 = 136.
const StretchCase kStretchCases[] = {
    {COLORONCOLOR, {0xFF00003Cu, 0xFF000033u, 0xFF0000AAu}},
    {BLACKONWHITE, {0xFF00000Cu, 0xFF000010u, 0xFF000088u}},
    {WHITEONBLACK, {0xFF00003Fu, 0xFF0000F7u, 0xFF0000BBu}},
    {HALFTONE, {0xFF000026u, 0xFF000092u, 0xFF000088u}},
};

// The fixture has no state of its own; it only makes every TEST_P below run once per row of the
// table.
class StretchModes : public testing::TestWithParam<StretchCase> {};

// The same seven values are laid out once as a row and once as a column, so an error in only one
// axis shows. The negative heights make index 0 the top row.
TEST_P(StretchModes, ShrinkSevenToThreeAlongEitherAxis) {
    for (const bool vertical : {false, true}) {
        SCOPED_TRACE(vertical ? "vertical" : "horizontal");
        Canvas source(vertical ? 1 : 7, vertical ? -7 : -1, 32);
        Canvas dest(vertical ? 1 : 3, vertical ? -3 : -1, 32);
        for (int i = 0; i < 7; ++i)
            source.Pixel32(vertical ? 0 : i, vertical ? i : 0) = kSeven[std::size_t(i)];
        // SetStretchBltMode returns the mode it replaces, so this also checks that a fresh context
        // starts in BLACKONWHITE.
        ASSERT_EQ(SetStretchBltMode(dest.Dc(), GetParam().mode), BLACKONWHITE);
        ASSERT_TRUE(StretchBlt(dest.Dc(), 0, 0, vertical ? 1 : 3, vertical ? 3 : 1, source.Dc(), 0,
                               0, vertical ? 1 : 7, vertical ? 7 : 1, SRCCOPY));
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(dest.Pixel32(vertical ? 0 : i, vertical ? i : 0),
                      GetParam().shrunk[std::size_t(i)])
                << i;
        }
    }
}

TEST_P(StretchModes, EnlargeThreeToSevenRepeatsColumnsInEveryMode) {
    // ((2dx+1)*3) div 14 for dx = 0..6 gives 0, 0, 1, 1, 1, 2, 2.
    Canvas source(3, -1, 32);
    Canvas dest(7, -1, 32);
    for (int i = 0; i < 3; ++i) source.Pixel32(i, 0) = kSeven[std::size_t(i)];
    SetStretchBltMode(dest.Dc(), GetParam().mode);
    ASSERT_TRUE(StretchBlt(dest.Dc(), 0, 0, 7, 1, source.Dc(), 0, 0, 3, 1, SRCCOPY));
    // The rule gives 5 * 3 / 14 = 1 for dx 2 and 11 * 3 / 14 = 2 for dx 5. No destination pixel
    // gathers several source pixels when enlarging, so the combining modes must give the same
    // result as COLORONCOLOR.
    const int picked[] = {0, 0, 1, 1, 1, 2, 2};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(dest.Pixel32(i, 0), kSeven[std::size_t(picked[i])]) << i;
}

// Turns the mode into the readable end of the test name. GoogleTest needs these names to be unique
// and free of punctuation. HALFTONE takes the default branch, so another mode added to the table
// needs its own case or it would share that name.
std::string ModeName(const testing::TestParamInfo<StretchCase>& info) {
    switch (info.param.mode) {
        case BLACKONWHITE:
            return "BlackOnWhite";
        case WHITEONBLACK:
            return "WhiteOnBlack";
        case COLORONCOLOR:
            return "ColorOnColor";
        default:
            return "Halftone";
    }
}

INSTANTIATE_TEST_SUITE_P(Gdi, StretchModes, testing::ValuesIn(kStretchCases), ModeName);

TEST(Stretch, AxesFollowTheirOwnRatioAndANewContextStartsBlackOnWhite) {
    // 2x2 to 1x4: columns shrink (AND of both), rows grow (0, 0, 1, 1).
    Canvas source(2, -2, 32);
    Canvas dest(1, -4, 32);
    source.Pixel32(0, 0) = 0xFF0000F0u;
    source.Pixel32(1, 0) = 0xFF00003Cu;
    source.Pixel32(0, 1) = 0xFF00000Fu;
    source.Pixel32(1, 1) = 0xFF0000FFu;
    EXPECT_EQ(GetStretchBltMode(dest.Dc()), BLACKONWHITE);
    ASSERT_TRUE(StretchBlt(dest.Dc(), 0, 0, 1, 4, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    // The AND of row 0 is 0xF0 & 0x3C = 0x30 and that of row 1 is 0x0F & 0xFF = 0x0F; each then
    // fills two of the four rows.
    const std::uint32_t expected[] = {0xFF000030u, 0xFF000030u, 0xFF00000Fu, 0xFF00000Fu};
    for (int y = 0; y < 4; ++y) EXPECT_EQ(dest.Pixel32(0, y), expected[y]) << y;
}

// A negative size on either side makes the call fail, while a zero width counts as success with
// nothing to draw. The last check relies on a new canvas starting at 0.
TEST(Stretch, NegativeSizesFailAndEmptyOnesDrawNothing) {
    Canvas source(2, -2, 32);
    Canvas dest(2, -2, 32);
    source.Fill32(0x11223344u);
    EXPECT_FALSE(StretchBlt(dest.Dc(), 0, 0, -2, 2, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_FALSE(StretchBlt(dest.Dc(), 0, 0, 2, 2, source.Dc(), 0, 0, 2, -2, SRCCOPY));
    EXPECT_TRUE(StretchBlt(dest.Dc(), 0, 0, 0, 2, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dest.Pixel32(0, 0), 0u);
}

TEST(MonoConversion, ColourToMonoMarksTheSourceBackgroundColourIgnoringTheFourthByte) {
    Canvas source(4, -1, 32);
    Canvas dest(4, -1, 1, kBlackWhite);
    // The source's background colour is the key: pixels equal to it become 1 and the rest 0.
    SetBkColor(source.Dc(), RGB(10, 20, 30));
    SetBkColor(dest.Dc(), RGB(1, 1, 1));  // the destination's colours play no part
    source.Pixel32(0, 0) = 0x000A141Eu;   // R 10, G 20, B 30
    // Same colour with a different fourth byte, so it must match as well. The next pixel is off by
    // one in blue and must not, which shows the comparison is exact and not a nearest match.
    source.Pixel32(1, 0) = 0xFF0A141Eu;
    source.Pixel32(2, 0) = 0x000A141Fu;
    source.Pixel32(3, 0) = 0x00FFFFFFu;
    ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 4, 1, source.Dc(), 0, 0, SRCCOPY));
    const int expected[] = {1, 1, 0, 0};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.Bit(x, 0), expected[x]) << x;
}

TEST(MonoConversion, MonoToColourTakesTheDestinationTextAndBackgroundWithAZeroFourthByte) {
    Canvas source(4, -1, 1, kBlackWhite);
    Canvas dest(4, -1, 32);
    // Starts with every byte 0xFF so that the expected 0 in the fourth byte must have been written
    // by the copy.
    dest.Fill32(0xFFFFFFFFu);
    source.SetBit(1, 0, 1);
    source.SetBit(2, 0, 1);
    SetTextColor(dest.Dc(), RGB(1, 2, 3));
    SetBkColor(dest.Dc(), RGB(200, 100, 50));
    SetTextColor(source.Dc(), RGB(9, 9, 9));  // the source's colours play no part
    ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 4, 1, source.Dc(), 0, 0, SRCCOPY));
    // Source bits 0, 1, 1, 0 pick text, background, background, text. RGB(200, 100, 50) is C8, 64,
    // 32 in hex, with red in the higher byte of the pixel.
    const std::uint32_t expected[] = {0x00010203u, 0x00C86432u, 0x00C86432u, 0x00010203u};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(dest.Pixel32(x, 0), expected[x]) << x;
}

TEST(MonoConversion, ColourToMonoAndBackGivesTheTwoColours) {
    Canvas colour(3, -1, 32);
    Canvas mono(3, -1, 1, kBlackWhite);
    Canvas back(3, -1, 32);
    colour.Pixel32(0, 0) = 0x00FF00FFu;
    colour.Pixel32(1, 0) = 0x00123456u;
    colour.Pixel32(2, 0) = 0x00FF00FFu;
    // Two conversions run in a row, each with its own colours. This background marks the magenta
    // pixels as 1 in the mono bitmap; the colours of the last context then turn 1 into white and 0
    // into black.
    SetBkColor(colour.Dc(), RGB(255, 0, 255));
    SetTextColor(back.Dc(), RGB(0, 0, 0));
    SetBkColor(back.Dc(), RGB(255, 255, 255));
    ASSERT_TRUE(BitBlt(mono.Dc(), 0, 0, 3, 1, colour.Dc(), 0, 0, SRCCOPY));
    ASSERT_TRUE(BitBlt(back.Dc(), 0, 0, 3, 1, mono.Dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(back.Pixel32(0, 0), 0x00FFFFFFu);
    EXPECT_EQ(back.Pixel32(1, 0), 0x00000000u);
    EXPECT_EQ(back.Pixel32(2, 0), 0x00FFFFFFu);
}

TEST(MonoConversion, BlackOnWhiteShrinkingKeepsBlackMonoPixels) {
    // Seven mono pixels 1101111 to three: AND of {0,1}, {2,3,4}, {5,6} = 1, 0, 1.
    Canvas source(7, -1, 1, kBlackWhite);
    Canvas dest(3, -1, 1, kBlackWhite);
    // A 0 bit is black, and the AND lets one black pixel win over its whole group, so the single 0
    // at index 2 blackens the middle result. The mode is not set because a new context already
    // starts in BLACKONWHITE.
    const int bits[] = {1, 1, 0, 1, 1, 1, 1};
    for (int x = 0; x < 7; ++x) source.SetBit(x, 0, bits[x]);
    ASSERT_TRUE(StretchBlt(dest.Dc(), 0, 0, 3, 1, source.Dc(), 0, 0, 7, 1, SRCCOPY));
    EXPECT_EQ(dest.Bit(0, 0), 1);
    EXPECT_EQ(dest.Bit(1, 0), 0);
    EXPECT_EQ(dest.Bit(2, 0), 1);
}

struct RopCase {
    const char* name;
    DWORD rop;
    std::function<std::uint32_t(std::uint32_t, std::uint32_t, std::uint32_t)> result;  // (P, S, D)
};

// The operations work bit by bit, so a single pixel whose three operands have mixed bits is enough
// to check each code against its formula.
TEST(RasterOperations, EachCodeCombinesPatternSourceAndDestinationAsNamed) {
    constexpr std::uint32_t kPattern = 0x00F0F0F0u;  // the brush RGB(240, 240, 240)
    constexpr std::uint32_t kSource = 0xCC3366CCu;
    constexpr std::uint32_t kDest = 0xAA55AA0Fu;
    const RopCase cases[] = {
        {"SRCCOPY", SRCCOPY, [](auto, auto s, auto) { return s; }},
        {"SRCPAINT", SRCPAINT, [](auto, auto s, auto d) { return s | d; }},
        {"SRCAND", SRCAND, [](auto, auto s, auto d) { return s & d; }},
        {"SRCINVERT", SRCINVERT, [](auto, auto s, auto d) { return s ^ d; }},
        {"SRCERASE", SRCERASE, [](auto, auto s, auto d) { return s & ~d; }},
        {"NOTSRCCOPY", NOTSRCCOPY, [](auto, auto s, auto) { return ~s; }},
        {"NOTSRCERASE", NOTSRCERASE, [](auto, auto s, auto d) { return ~(s | d); }},
        {"MERGECOPY", MERGECOPY, [](auto p, auto s, auto) { return p & s; }},
        {"MERGEPAINT", MERGEPAINT, [](auto, auto s, auto d) { return ~s | d; }},
        {"PATCOPY", PATCOPY, [](auto p, auto, auto) { return p; }},
        {"PATPAINT", PATPAINT, [](auto p, auto s, auto d) { return p | ~s | d; }},
        {"PATINVERT", PATINVERT, [](auto p, auto, auto d) { return p ^ d; }},
        {"DSTINVERT", DSTINVERT, [](auto, auto, auto d) { return ~d; }},
        {"BLACKNESS", BLACKNESS, [](auto, auto, auto) { return 0u; }},
        {"WHITENESS", WHITENESS, [](auto, auto, auto) { return ~0u; }},
    };
    Canvas source(1, -1, 32);
    Canvas dest(1, -1, 32);
    const HBRUSH brush = CreateSolidBrush(RGB(240, 240, 240));
    SelectObject(dest.Dc(), brush);
    source.Pixel32(0, 0) = kSource;
    for (const RopCase& item : cases) {
        // Every operation overwrites the pixel, so the destination operand is put back for each
        // case.
        dest.Pixel32(0, 0) = kDest;
        ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 1, 1, source.Dc(), 0, 0, item.rop)) << item.name;
        std::uint32_t expected = item.result(kPattern, kSource, kDest);
        // Bits 16 to 23 of a code hold its truth table, indexed by P*4 + S*2 + D. Shifting by 2
        // lines up entries that differ only in S, and 0x33 keeps those with S = 0. SRCCOPY has
        // 0xCC: 0x33 ^ 0xCC = 0xFF, masked 0x33, so the source matters. PATCOPY has 0xF0: 0x3C ^
        // 0xF0 = 0xCC, masked 0, so it does not.
        const bool readsSource = ((((item.rop >> 16) >> 2) ^ (item.rop >> 16)) & 0x33) != 0;
        if (!readsSource) expected &= 0x00FFFFFFu;  // fills write 0 in the fourth byte
        EXPECT_EQ(dest.Pixel32(0, 0), expected) << item.name;
    }
    // The brush is taken out of the context before it is deleted.
    SelectObject(dest.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(FourthByte, CopiesCarryItAndFillsAndConversionsWriteZero) {
    Canvas wide(2, -1, 32);
    Canvas narrow(2, -1, 24);
    Canvas dest(2, -1, 32);
    wide.Pixel32(0, 0) = 0x80112233u;
    // A 24-bit pixel is stored blue, green, red, so these bytes are the colour 0x112233.
    narrow.Row(0)[0] = 0x33;
    narrow.Row(0)[1] = 0x22;
    narrow.Row(0)[2] = 0x11;
    // With 0xFF in the fourth bytes beforehand, a copy that left them alone could not pass for one
    // that carried 0x80 or wrote 0.
    dest.Fill32(0xFFFFFFFFu);
    ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 1, 1, wide.Dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dest.Pixel32(0, 0), 0x80112233u);
    // A 24-bit source has no fourth byte to carry, so the destination gets 0 there.
    ASSERT_TRUE(BitBlt(dest.Dc(), 1, 0, 1, 1, narrow.Dc(), 0, 0, SRCCOPY));
    EXPECT_EQ(dest.Pixel32(1, 0), 0x00112233u);

    dest.Fill32(0xFFFFFFFFu);
    const RECT first{0, 0, 1, 1};
    const HBRUSH brush = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    EXPECT_NE(FillRect(dest.Dc(), &first, brush), 0);
    EXPECT_EQ(dest.Pixel32(0, 0), 0x00112233u);
    // Checks the second way to fill: FillRect is given its brush, PatBlt uses the one selected in
    // the context. Both must write 0 in the fourth byte.
    SelectObject(dest.Dc(), brush);
    ASSERT_TRUE(PatBlt(dest.Dc(), 1, 0, 1, 1, PATCOPY));
    EXPECT_EQ(dest.Pixel32(1, 0), 0x00112233u);
    SelectObject(dest.Dc(), GetStockObject(WHITE_BRUSH));
    DeleteObject(brush);
}

TEST(FourthByte, AMonoMaskAndedOntoColourClearsIt) {
    // The keyed copy's step: key pixels (mask 1, white) keep their colour, others turn black.
    Canvas mask(2, -1, 1, kBlackWhite);
    Canvas dest(2, -1, 32);
    mask.SetBit(1, 0, 1);
    dest.Fill32(0xFF445566u);
    // The mask is first expanded with the destination's default colours, black text for 0 and
    // white background for 1, both with a 0 fourth byte. ANDing 0x00FFFFFF onto 0xFF445566
    // therefore keeps the colour but clears the top byte.
    ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 2, 1, mask.Dc(), 0, 0, SRCAND));
    EXPECT_EQ(dest.Pixel32(0, 0), 0x00000000u);
    EXPECT_EQ(dest.Pixel32(1, 0), 0x00445566u);
}

TEST(Edges, RightAndBottomAreExclusiveAndOriginsAndClipsApply) {
    Canvas dest(4, -3, 32);
    const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // Right 3 and bottom 2 are not painted, so this covers just the pixels (1, 1) and (2, 1).
    const RECT rect{1, 1, 3, 2};
    FillRect(dest.Dc(), &rect, brush);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 4; ++x) {
            const bool inside = y == 1 && (x == 1 || x == 2);
            EXPECT_EQ(dest.Pixel32(x, y), inside ? 0x000000FFu : 0u) << x << "," << y;
        }
    }
    dest.Fill32(0);
    // From here logical coordinates lose (10, 20) on the way to pixels. The clip 12..20 by 20..30
    // becomes pixels 2..10 by 0..10, and the rectangle 11..13 by 21..22 becomes pixels 1..3 by
    // 1..2, so only pixel (2, 1) lies in both.
    SetWindowOrgEx(dest.Dc(), 10, 20, nullptr);
    EXPECT_EQ(IntersectClipRect(dest.Dc(), 12, 20, 20, 30), SIMPLEREGION);
    const RECT logical{11, 21, 13, 22};
    FillRect(dest.Dc(), &logical, brush);
    EXPECT_EQ(dest.Pixel32(1, 1), 0u);  // clipped away
    EXPECT_EQ(dest.Pixel32(2, 1), 0x000000FFu);
    RECT box{};
    EXPECT_EQ(GetClipBox(dest.Dc(), &box), SIMPLEREGION);
    // The box comes back in logical units and is limited to the bitmap as well: pixels 2..4 by
    // 0..3 plus the origin give 12..14 by 20..23.
    EXPECT_EQ(box.left, 12);
    EXPECT_EQ(box.top, 20);
    EXPECT_EQ(box.right, 14);
    EXPECT_EQ(box.bottom, 23);
    DeleteObject(brush);
}

TEST(Edges, SourcePixelsOutsideTheSourceLeaveTheDestination) {
    Canvas source(2, -1, 32);
    Canvas dest(3, -1, 32);
    source.Fill32(0x01020304u);
    dest.Fill32(0xAAAAAAAAu);
    // Destination x 0 would read source x -1, which does not exist. That pixel keeps its value and
    // the call still succeeds; x 1 and 2 read source 0 and 1.
    ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 3, 1, source.Dc(), -1, 0, SRCCOPY));
    EXPECT_EQ(dest.Pixel32(0, 0), 0xAAAAAAAAu);
    EXPECT_EQ(dest.Pixel32(1, 0), 0x01020304u);
    EXPECT_EQ(dest.Pixel32(2, 0), 0x01020304u);
}

TEST(Edges, ExtremePositionsAndSizesStayInsideTheBitmap) {
    Canvas source(2, -2, 32);
    Canvas dest(2, -2, 32);
    source.Fill32(0x01020304u);
    const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 9));
    // Its width is 4294967294, which does not fit in a 32-bit int, so a size computed as right
    // minus left in int would overflow.
    const RECT huge{-2147483647, -2147483647, 2147483647, 2147483647};
    EXPECT_NE(FillRect(dest.Dc(), &huge, brush), 0);
    EXPECT_EQ(dest.Pixel32(1, 1), 0x00000009u);
    SetWindowOrgEx(dest.Dc(), -2147483647, 0, nullptr);
    // The position in pixels is 2147483647 + 2147483647 = 4294967294. Wrapped to 32 bits that
    // would be -2, and so wide a rectangle would then cover the bitmap; the next check shows that
    // it did not.
    EXPECT_TRUE(
        StretchBlt(dest.Dc(), 2147483647, 0, 2147483647, 2, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dest.Pixel32(0, 0), 0x00000009u);  // the origin puts the rectangle far right
    SetWindowOrgEx(dest.Dc(), 0, 0, nullptr);
    // The exclusive right edge is -2147483647 + 2147483647 = 0, so the rectangle ends just before
    // the first column. The BitBlt after it has a visible destination but a source far outside.
    EXPECT_TRUE(
        StretchBlt(dest.Dc(), -2147483647, 0, 2147483647, 2, source.Dc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_TRUE(BitBlt(dest.Dc(), 0, 0, 2, 2, source.Dc(), 2147483647, -2147483647, SRCCOPY));
    EXPECT_EQ(dest.Pixel32(1, 1), 0x00000009u);
    SelectObject(dest.Dc(), GetStockObject(BLACK_BRUSH));
    EXPECT_TRUE(
        PatBlt(dest.Dc(), 1, 1, -2147483647 - 1, -1, PATCOPY));  // counts leftwards and upwards
    // A negative size extends away from the start, which is itself excluded: x runs up to 0 and y
    // is 0 alone. So (0, 0) turns black and (1, 1) keeps the earlier fill.
    EXPECT_EQ(dest.Pixel32(0, 0), 0u);
    EXPECT_EQ(dest.Pixel32(1, 1), 0x00000009u);
    DeleteObject(brush);
}

TEST(Edges, CopyWithinOneBitmapReadsTheOldPixels) {
    Canvas canvas(4, -1, 32);
    for (int x = 0; x < 4; ++x) canvas.Pixel32(x, 0) = std::uint32_t(x + 1);
    // Source and destination overlap by two pixels. Copying in place from left to right would read
    // pixels already overwritten and give 1, 1, 1, 1 instead of 1, 1, 2, 3.
    ASSERT_TRUE(BitBlt(canvas.Dc(), 1, 0, 3, 1, canvas.Dc(), 0, 0, SRCCOPY));
    const std::uint32_t expected[] = {1, 1, 2, 3};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(canvas.Pixel32(x, 0), expected[x]) << x;
    Canvas column(1, -4, 32);
    for (int y = 0; y < 4; ++y) column.Pixel32(0, y) = std::uint32_t(y + 1);
    // The same overlap downwards, where the order of the rows matters instead of the order within
    // a row.
    ASSERT_TRUE(BitBlt(column.Dc(), 0, 1, 1, 3, column.Dc(), 0, 0, SRCCOPY));
    for (int y = 0; y < 4; ++y) EXPECT_EQ(column.Pixel32(0, y), expected[y]) << y;
}

// The pixel at (x, y) of a 24- or 32-bit canvas as a 32-bit value.
std::uint32_t PixelOf(const Canvas& canvas, int bitsPerPixel, int x, int y) {
    // Depths other than 32 are read as three bytes a pixel, blue lowest, and leave the fourth byte
    // 0, so callers must pass 24 or 32 only.
    if (bitsPerPixel == 32) return canvas.Pixel32(x, y);
    const std::uint8_t* pixel = canvas.Row(y) + 3 * x;
    return pixel[0] | std::uint32_t(pixel[1]) << 8 | std::uint32_t(pixel[2]) << 16;
}

// A detached copy of a bitmap's pixels, top row first. The tests take one before drawing and
// compute the expected result from it, so later drawing cannot change what they compare with.
struct Picture {
    int width;
    int height;
    int bitsPerPixel;
    std::vector<std::uint32_t> pixels;
    // Does no bounds check: callers must first test that (x, y) lies inside the picture.
    std::uint32_t At(int x, int y) const { return pixels[std::size_t(y * width + x)]; }
};

// Pushes the pixels row by row from the top, the order that At and the comparisons of whole
// vectors depend on.
Picture PictureOf(const Canvas& canvas, int width, int height, int bitsPerPixel) {
    Picture picture{width, height, bitsPerPixel, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            picture.pixels.push_back(PixelOf(canvas, bitsPerPixel, x, y));
    return picture;
}

void FillRandomly(const Canvas& canvas, int width, int height, int bitsPerPixel,
                  std::mt19937& random) {
    // The row length including padding, as in (3 * 24 + 31) & ~31 = 96 bits or 12 bytes for three
    // 24-bit pixels. The padding is filled as well.
    const int bytes = ((width * bitsPerPixel + 31) & ~31) / 8;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < bytes; ++x) canvas.Row(y)[x] = std::uint8_t(random());
}

// A copy colour on colour, worked pixel by pixel: each destination pixel inside the rectangle,
// the bitmap and the clip takes the source pixel ((2dx + 1) * sw) div (2dw) of its axis when that
// lies inside the source, whole between 32-bit bitmaps, else its colour with a 0 fourth byte.
struct PickedStretch {
    // Both rectangles are in logical units. Only the clip below is in pixels, so it is not moved
    // by an origin.
    int x, y, width, height, sx, sy, sourceWidth, sourceHeight;
    POINT destOrigin, sourceOrigin;
    RECT clip;  // in pixels

    // The destination picture is taken by value: it starts as the pixels before the copy, and
    // every pixel that is skipped keeps its old value in the result.
    Picture Expected(const Picture& source, Picture dest) const {
        for (int row = 0; row < dest.height; ++row) {
            for (int column = 0; column < dest.width; ++column) {
                // Adding the origin turns a pixel column into a logical x, and subtracting the
                // rectangle's left side gives the offset within it. Only offsets from 0 to width -
                // 1 go further, so the divisions below act on non-negative numbers and round down.
                const long long dx = column + destOrigin.x - x;
                const long long dy = row + destOrigin.y - y;
                if (dx < 0 || dx >= width || dy < 0 || dy >= height || column < clip.left ||
                    column >= clip.right || row < clip.top || row >= clip.bottom) {
                    continue;
                }
                // With width 7, sourceWidth 3 and dx 2 this is 5 * 3 / 14 = 1. The source
                // rectangle's start and the source origin then turn that offset into a bitmap
                // column.
                const long long px = (2 * dx + 1) * sourceWidth / (2 * width) + sx - sourceOrigin.x;
                const long long py =
                    (2 * dy + 1) * sourceHeight / (2 * height) + sy - sourceOrigin.y;
                if (px < 0 || px >= source.width || py < 0 || py >= source.height) continue;
                const std::uint32_t value = source.At(int(px), int(py));
                // A copy to 24 bits has nowhere to keep the fourth byte, and one from 24 bits has
                // none to give, so it survives only when both sides have 32.
                const bool whole = source.bitsPerPixel == 32 && dest.bitsPerPixel == 32;
                dest.pixels[std::size_t(row * dest.width + column)] =
                    whole ? value : value & 0xFFFFFFu;
            }
        }
        return dest;
    }
};

// Builds a random but valid copy. Destination sizes go up to twice the bitmap and positions may
// lie partly or wholly outside it, so that trimming at every edge is exercised.
PickedStretch RandomStretch(std::mt19937& random, int destWidth, int destHeight, int sourceWidth,
                            int sourceHeight) {
    // Both ends are included. The standard fixes the numbers of mt19937 but not how this
    // distribution uses them, so a given round can differ between standard libraries even with the
    // same seed.
    const auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    PickedStretch stretch{};
    stretch.width = between(1, 2 * destWidth);
    stretch.height = between(1, 2 * destHeight);
    // Enlarging or equal on both axes: every mode samples colour on colour.
    stretch.sourceWidth = between(1, stretch.width);
    stretch.sourceHeight = between(1, stretch.height);
    stretch.x = between(-destWidth, destWidth);
    stretch.y = between(-destHeight, destHeight);
    stretch.sx = between(-2, sourceWidth);
    stretch.sy = between(-2, sourceHeight);
    stretch.destOrigin = POINT{between(-3, 3), between(-3, 3)};
    stretch.sourceOrigin = POINT{between(-3, 3), between(-3, 3)};
    const int left = between(0, destWidth - 1);
    const int top = between(0, destHeight - 1);
    // Right and bottom are drawn at least one past left and top, so the clip is never empty and
    // always lies within the bitmap.
    stretch.clip = RECT{left, top, between(left + 1, destWidth), between(top + 1, destHeight)};
    return stretch;
}

// Carries out on real contexts the copy that Expected works out, so the two must agree on the
// meaning of every field.
void Apply(const PickedStretch& stretch, HDC dest, HDC source, int mode) {
    SetWindowOrgEx(dest, stretch.destOrigin.x, stretch.destOrigin.y, nullptr);
    // A copy within one bitmap passes the same context twice, and a context has one origin.
    // Setting the second would replace the first, so such callers must give both origins the same
    // value.
    if (source != dest)
        SetWindowOrgEx(source, stretch.sourceOrigin.x, stretch.sourceOrigin.y, nullptr);
    const HRGN clip =
        CreateRectRgn(stretch.clip.left, stretch.clip.top, stretch.clip.right, stretch.clip.bottom);
    SelectClipRgn(dest, clip);
    // Selecting a clip region copies it, so the handle can be deleted right away.
    DeleteObject(clip);
    SetStretchBltMode(dest, mode);
    // Equal sizes go through BitBlt so that both entry points are held to the same expected
    // pixels.
    if (stretch.sourceWidth == stretch.width && stretch.sourceHeight == stretch.height) {
        EXPECT_TRUE(BitBlt(dest, stretch.x, stretch.y, stretch.width, stretch.height, source,
                           stretch.sx, stretch.sy, SRCCOPY));
    } else {
        EXPECT_TRUE(StretchBlt(dest, stretch.x, stretch.y, stretch.width, stretch.height, source,
                               stretch.sx, stretch.sy, stretch.sourceWidth, stretch.sourceHeight,
                               SRCCOPY));
    }
    // Only the clip is taken off again; the window origins and the stretch mode stay set on the
    // contexts.
    SelectClipRgn(dest, nullptr);
}

TEST(RandomCopies, EachPixelTakesThePickedSourcePixelBetweenAnyDepths) {
    std::mt19937 random(20261214);
    for (int round = 0; round < 400; ++round) {
        // Source depth changes every round and destination depth every second one, so four rounds
        // cover all pairs: 24 to 24, 32 to 24, 24 to 32 and 32 to 32.
        const int sourceDepth = round % 2 == 0 ? 24 : 32;
        const int destDepth = round / 2 % 2 == 0 ? 24 : 32;
        const int sourceWidth = 1 + int(random() % 9);
        const int sourceHeight = 1 + int(random() % 9);
        const int destWidth = 1 + int(random() % 13);
        const int destHeight = 1 + int(random() % 13);
        // The random height sign mixes bottom-up and top-down bitmaps on both sides; the expected
        // pixels do not depend on it.
        Canvas source(sourceWidth, random() % 2 == 0 ? sourceHeight : -sourceHeight, sourceDepth);
        Canvas dest(destWidth, random() % 2 == 0 ? destHeight : -destHeight, destDepth);
        FillRandomly(source, sourceWidth, sourceHeight, sourceDepth, random);
        FillRandomly(dest, destWidth, destHeight, destDepth, random);
        PickedStretch stretch =
            RandomStretch(random, destWidth, destHeight, sourceWidth, sourceHeight);
        // Five shares no factor with the four-round cycle of depths, so plain copies reach every
        // pair of depths too.
        if (round % 5 == 0) {  // plain copies
            stretch.sourceWidth = stretch.width;
            stretch.sourceHeight = stretch.height;
        }
        const Picture before = PictureOf(dest, destWidth, destHeight, destDepth);
        // Draws any of the four stretch modes. One expectation serves them all because
        // RandomStretch never shrinks, and the modes differ only when shrinking.
        Apply(stretch, dest.Dc(), source.Dc(), int(1 + random() % 4));
        const Picture expected =
            stretch.Expected(PictureOf(source, sourceWidth, sourceHeight, sourceDepth), before);
        ASSERT_EQ(PictureOf(dest, destWidth, destHeight, destDepth).pixels, expected.pixels)
            << "round " << round;
    }
}

TEST(RandomCopies, CopiesWithinOneBitmapReadThePixelsAsTheyWereBefore) {
    std::mt19937 random(1214);
    for (int round = 0; round < 200; ++round) {
        const int depth = round % 2 == 0 ? 24 : 32;
        const int width = 2 + int(random() % 12);
        const int height = 2 + int(random() % 12);
        Canvas canvas(width, random() % 2 == 0 ? height : -height, depth);
        FillRandomly(canvas, width, height, depth, random);
        PickedStretch stretch = RandomStretch(random, width, height, width, height);
        // Rectangles mostly inside the bitmap, near each other: most copies overlap.
        stretch.x = int(random() % unsigned(width)) - 1;
        // The range is -1 to height - 2, so the rectangle can start just outside the bitmap but
        // always has a row to reach inside it if it is tall enough.
        stretch.y = int(random() % unsigned(height)) - 1;
        stretch.sx = int(random() % unsigned(width)) - 1;
        stretch.sy = int(random() % unsigned(height)) - 1;
        // Both sides share one context and so one origin; Apply sets only the destination's.
        stretch.destOrigin = stretch.sourceOrigin = POINT{0, 0};
        if (round % 4 == 0) stretch.clip = RECT{0, 0, width, height};
        // Two rounds in three are plain copies. The others keep the random source size and check
        // overlapping stretches as well.
        if (round % 3 != 0) {
            stretch.sourceWidth = stretch.width;  // plain copies
            stretch.sourceHeight = stretch.height;
        }
        const Picture before = PictureOf(canvas, width, height, depth);
        Apply(stretch, canvas.Dc(), canvas.Dc(), COLORONCOLOR);
        // The same snapshot serves as source and destination, which states the rule under test: no
        // pixel may be read after the copy has changed it.
        ASSERT_EQ(PictureOf(canvas, width, height, depth).pixels,
                  stretch.Expected(before, before).pixels)
            << "round " << round;
    }
}

// Random masks, mostly whole bytes of one value with mixed bytes between, over random copies
// between 24 and 32 bits: each pixel takes the operation its mask bit picks, worked pixel by pixel.
TEST(RandomMaskedCopies, EachPixelTakesTheOperationItsMaskBitPicks) {
    std::mt19937 random(141226);
    const DWORD operations[] = {SRCCOPY, DSTCOPY, SRCINVERT};
    for (int round = 0; round < 400; ++round) {
        const int sourceDepth = round % 2 == 0 ? 24 : 32;
        const int destDepth = round / 2 % 2 == 0 ? 24 : 32;
        const int sourceWidth = 1 + int(random() % 30);
        const int sourceHeight = 1 + int(random() % 9);
        const int destWidth = 1 + int(random() % 30);
        const int destHeight = 1 + int(random() % 9);
        Canvas source(sourceWidth, random() % 2 == 0 ? sourceHeight : -sourceHeight, sourceDepth);
        Canvas dest(destWidth, random() % 2 == 0 ? destHeight : -destHeight, destDepth);
        FillRandomly(source, sourceWidth, sourceHeight, sourceDepth, random);
        FillRandomly(dest, destWidth, destHeight, destDepth, random);
        PickedStretch copy =
            RandomStretch(random, destWidth, destHeight, sourceWidth, sourceHeight);
        // Starting the mask up to 9 pixels in means that its bits mostly do not line up with byte
        // boundaries or with the destination.
        const int mx = int(random() % 10);
        const int my = int(random() % 3);
        // Exactly as large as the offset and the copy need, since a smaller mask is refused.
        Canvas mask(mx + copy.width, my + copy.height, 1, kBlackWhite);
        const int maskBytes = ((mx + copy.width + 31) & ~31) / 8;
        for (int y = 0; y < my + copy.height; ++y) {
            for (int x = 0; x < maskBytes; ++x) {
                // One byte in four is mixed, one in four all 0 and half all 1, which gives long
                // runs of one operation with changes inside a byte between them.
                const unsigned pick = random() % 4;
                mask.Row(y)[x] = std::uint8_t(pick == 0 ? random() : pick == 1 ? 0x00 : 0xFF);
            }
        }
        // Mostly a copy through the mask one way or the other; now and then an inverting pair.
        DWORD fore = round % 3 == 0 ? SRCCOPY : DSTCOPY;
        DWORD back = fore == SRCCOPY ? DSTCOPY : SRCCOPY;
        // These two overrides are rare and independent, and either may draw any of the three
        // operations, so they can end up equal; the line after them repairs that.
        if (round % 7 == 0) fore = operations[random() % 3];
        if (round % 11 == 0) back = operations[random() % 3];
        if (fore == back) back = fore == SRCCOPY ? DSTCOPY : SRCCOPY;  // one operation: a BitBlt
        const Picture before = PictureOf(dest, destWidth, destHeight, destDepth);
        const Picture from = PictureOf(source, sourceWidth, sourceHeight, sourceDepth);
        SetWindowOrgEx(dest.Dc(), copy.destOrigin.x, copy.destOrigin.y, nullptr);
        SetWindowOrgEx(source.Dc(), copy.sourceOrigin.x, copy.sourceOrigin.y, nullptr);
        const HRGN clip =
            CreateRectRgn(copy.clip.left, copy.clip.top, copy.clip.right, copy.clip.bottom);
        SelectClipRgn(dest.Dc(), clip);
        DeleteObject(clip);
        // The mask offset belongs to the destination rectangle's corner, before any clipping. The
        // first operation given to MAKEROP4 applies where the mask bit is 1, the second where it
        // is 0.
        ASSERT_TRUE(MaskBlt(dest.Dc(), copy.x, copy.y, copy.width, copy.height, source.Dc(),
                            copy.sx, copy.sy, mask.Bitmap(), mx, my, MAKEROP4(fore, back)));
        Picture expected = before;
        const bool whole = sourceDepth == 32 && destDepth == 32;
        for (int row = 0; row < destHeight; ++row) {
            for (int column = 0; column < destWidth; ++column) {
                const long long dx = column + copy.destOrigin.x - copy.x;
                const long long dy = row + copy.destOrigin.y - copy.y;
                // There is no scaling here: the offset in the destination rectangle is also the
                // offset in the source rectangle and, below, in the mask.
                const long long px = dx + copy.sx - copy.sourceOrigin.x;
                const long long py = dy + copy.sy - copy.sourceOrigin.y;
                if (dx < 0 || dx >= copy.width || dy < 0 || dy >= copy.height ||
                    column < copy.clip.left || column >= copy.clip.right || row < copy.clip.top ||
                    row >= copy.clip.bottom || px < 0 || px >= sourceWidth || py < 0 ||
                    py >= sourceHeight) {
                    continue;
                }
                // Read only after the range checks: dx below copy.width and dy below copy.height
                // keep the position inside the mask.
                const DWORD op = mask.Bit(int(mx + dx), int(my + dy)) != 0 ? fore : back;
                const std::uint32_t s = from.At(int(px), int(py));
                std::uint32_t& d = expected.pixels[std::size_t(row * destWidth + column)];
                // Leaving the pixel alone keeps its fourth byte too, so this must come before the
                // masking below.
                if (op == DSTCOPY) continue;
                d = op == SRCCOPY ? s : d ^ s;
                // Between different depths the fourth byte becomes 0 even when XORing into a
                // 32-bit destination; between two 32-bit bitmaps it takes part in the operation.
                if (!whole) d &= 0xFFFFFFu;
            }
        }
        ASSERT_EQ(PictureOf(dest, destWidth, destHeight, destDepth).pixels, expected.pixels)
            << "round " << round;
    }
}

TEST(RandomMaskedCopies, RefusesAMaskThatIsNotOneBitOrTooSmall) {
    Canvas source(8, -8, 32);
    Canvas dest(8, -8, 32);
    Canvas deep(8, -8, 32);
    Canvas mask(8, -8, 1, kBlackWhite);
    const DWORD rop = MAKEROP4(DSTCOPY, SRCCOPY);
    // The three refusals are a mask of 32 bits, one that starts at 1 and would need 9 columns out
    // of 8, and a copy that needs 9 rows out of 8. The last call fits exactly and must succeed.
    EXPECT_FALSE(MaskBlt(dest.Dc(), 0, 0, 8, 8, source.Dc(), 0, 0, deep.Bitmap(), 0, 0, rop));
    EXPECT_FALSE(MaskBlt(dest.Dc(), 0, 0, 8, 8, source.Dc(), 0, 0, mask.Bitmap(), 1, 0, rop));
    EXPECT_FALSE(MaskBlt(dest.Dc(), 0, 0, 8, 9, source.Dc(), 0, 0, mask.Bitmap(), 0, 0, rop));
    EXPECT_TRUE(MaskBlt(dest.Dc(), 0, 0, 8, 8, source.Dc(), 0, 0, mask.Bitmap(), 0, 0, rop));
}

// Black and white fills of 1, 24 and 32-bit bitmaps at random places, clips and origins: raw 0,
// or every colour bit set with a 0 fourth byte, inside the rectangle and the clip only.
TEST(RandomFills, BlacknessAndWhitenessSetEveryPixelOfTheRectangleInTheClip) {
    std::mt19937 random(1412);
    for (int round = 0; round < 300; ++round) {
        const int depth = std::array{1, 24, 32}[std::size_t(round % 3)];
        const int width = 1 + int(random() % 40);
        const int height = 1 + int(random() % 6);
        Canvas canvas(width, random() % 2 == 0 ? height : -height, depth,
                      depth == 1 ? kBlackWhite : std::vector<RGBQUAD>{});
        FillRandomly(canvas, width, height, depth, random);
        // For one bit per pixel the raw bit is compared, not a colour; the other depths give the
        // pixel value. The same reader serves before and after the fill.
        const auto read = [&](int x, int y) -> std::uint32_t {
            return depth == 1 ? std::uint32_t(canvas.Bit(x, y)) : PixelOf(canvas, depth, x, y);
        };
        std::vector<std::uint32_t> expected;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) expected.push_back(read(x, y));
        // Only the destination rectangle, its origin and the clip are used; the source part is
        // drawn at random but ignored.
        const PickedStretch fill = RandomStretch(random, width, height, 1, 1);
        const bool white = random() % 2 == 0;
        SetWindowOrgEx(canvas.Dc(), fill.destOrigin.x, fill.destOrigin.y, nullptr);
        const HRGN clip =
            CreateRectRgn(fill.clip.left, fill.clip.top, fill.clip.right, fill.clip.bottom);
        SelectClipRgn(canvas.Dc(), clip);
        DeleteObject(clip);
        ASSERT_TRUE(PatBlt(canvas.Dc(), fill.x, fill.y, fill.width, fill.height,
                           white ? WHITENESS : BLACKNESS));
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const long long dx = x + fill.destOrigin.x - fill.x;
                const long long dy = y + fill.destOrigin.y - fill.y;
                if (dx < 0 || dx >= fill.width || dy < 0 || dy >= fill.height ||
                    x < fill.clip.left || x >= fill.clip.right || y < fill.clip.top ||
                    y >= fill.clip.bottom) {
                    continue;
                }
                // White is the raw bit 1 in a mono bitmap and 0x00FFFFFF elsewhere, so a 32-bit
                // pixel loses its random fourth byte. Black is 0 at every depth.
                expected[std::size_t(y * width + x)] = white ? (depth == 1 ? 1u : 0xFFFFFFu) : 0u;
            }
        }
        std::vector<std::uint32_t> actual;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) actual.push_back(read(x, y));
        ASSERT_EQ(actual, expected) << "round " << round;
    }
}

TEST(Edges, BottomUpAndTopDownSectionsDrawTheSamePicture) {
    // Seen through the canvas, row 0 is the top for either sign, although the rows lie in opposite
    // orders in memory.
    for (const int height : {2, -2}) {
        SCOPED_TRACE(height);
        Canvas canvas(1, height, 32);
        const HBRUSH brush = CreateSolidBrush(RGB(0, 255, 0));
        const RECT top{0, 0, 1, 1};
        FillRect(canvas.Dc(), &top, brush);
        EXPECT_EQ(canvas.Pixel32(0, 0), 0x0000FF00u);
        EXPECT_EQ(canvas.Pixel32(0, 1), 0u);
        DeleteObject(brush);
    }
}

TEST(Palettes, ColourIntoAnEightBitSectionTakesTheNearestEntry) {
    Canvas source(2, -1, 32);
    // Palette entries are written blue, green, red, reserved, so entry 1 is red 250 and entry 2
    // blue 250.
    Canvas dest(2, -1, 8, {{0, 0, 0, 0}, {0, 0, 250, 0}, {250, 0, 0, 0}});
    source.Pixel32(0, 0) = 0x00F00000u;  // red 240
    source.Pixel32(1, 0) = 0x000000F0u;  // blue 240
    ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 2, 1, source.Dc(), 0, 0, SRCCOPY));
    // The bytes of the section are palette indexes. Red 240 is 10 away from entry 1 and much
    // further from black, so 1 is stored; blue 240 gives 2 in the same way.
    EXPECT_EQ(dest.Row(0)[0], 1);
    EXPECT_EQ(dest.Row(0)[1], 2);
}

TEST(Pixels, SetAndGetWorkInColoursAndMissOutsideTheBitmapOrClip) {
    Canvas colour(2, -1, 32);
    Canvas mono(2, -1, 1, kBlackWhite);
    colour.Fill32(0xFFFFFFFFu);
    EXPECT_EQ(SetPixel(colour.Dc(), 1, 0, RGB(1, 2, 3)), RGB(1, 2, 3));
    // The canvas was filled with 0xFF bytes, so this also shows that SetPixel writes 0 in the
    // fourth byte.
    EXPECT_EQ(colour.Pixel32(1, 0), 0x00010203u);
    EXPECT_EQ(GetPixel(colour.Dc(), 1, 0), RGB(1, 2, 3));
    EXPECT_EQ(GetPixel(colour.Dc(), 2, 0), CLR_INVALID);
    // SetPixel returns the colour that was really stored: a light grey becomes white in a black
    // and white bitmap.
    EXPECT_EQ(SetPixel(mono.Dc(), 0, 0, RGB(200, 200, 200)), RGB(255, 255, 255));
    EXPECT_EQ(mono.Bit(0, 0), 1);
    // After this only x 0 is inside the clip, so pixel 1, which could be read a moment ago, now
    // fails for reading as well as writing.
    IntersectClipRect(colour.Dc(), 0, 0, 1, 1);
    EXPECT_EQ(GetPixel(colour.Dc(), 1, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(colour.Dc(), 1, 0, 0), CLR_INVALID);
}

}  // namespace

TEST(WorldTransform, OnlyAdvancedContextsTakeOneAndItIsSavedWithTheState) {
    Canvas canvas(2, -2, 32);
    // The fields are the 2 by 2 matrix followed by the shift, so this leaves sizes alone and moves
    // x by 3.
    const XFORM shift{1, 0, 0, 1, 3, 0};
    EXPECT_EQ(GetGraphicsMode(canvas.Dc()), GM_COMPATIBLE);
    EXPECT_FALSE(SetWorldTransform(canvas.Dc(), &shift));
    EXPECT_EQ(SetGraphicsMode(canvas.Dc(), 3), 0);
    EXPECT_EQ(SetGraphicsMode(canvas.Dc(), GM_ADVANCED), GM_COMPATIBLE);
    // Saved after the switch to GM_ADVANCED but before the transform. Restoring therefore brings
    // back the identity while the mode stays advanced, and only then is the way back to
    // GM_COMPATIBLE open.
    SaveDC(canvas.Dc());
    EXPECT_TRUE(SetWorldTransform(canvas.Dc(), &shift));
    EXPECT_EQ(SetGraphicsMode(canvas.Dc(), GM_COMPATIBLE), 0);  // not while transformed
    RestoreDC(canvas.Dc(), -1);
    XFORM now{};
    ASSERT_TRUE(GetWorldTransform(canvas.Dc(), &now));
    EXPECT_EQ(now.eDx, 0.0f);
    EXPECT_EQ(SetGraphicsMode(canvas.Dc(), GM_COMPATIBLE), GM_ADVANCED);
}

TEST(WorldTransform, ARotatedCopyLandsWhereThePixelCentresMapBeforeTheOrigin) {
    Canvas source(3, -2, 32);
    Canvas dest(6, -6, 32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) source.Pixel32(x, y) = 0xFF000000u | std::uint32_t(10 * y + x);
    // Marks the pixels that the copy must not touch, a value that none of the source pixels has.
    dest.Fill32(0xDEADu);
    // A quarter turn: (x, y) goes to (5 - y, x), then the window origin (1, 0) moves it left.
    SetGraphicsMode(dest.Dc(), GM_ADVANCED);
    // The new x is -y + 5 and the new y is x. Pixel centres are mapped: the centre (0.5, 0.5) goes
    // to (4.5, 0.5), and the origin moves it to x 3.5, which is column 3 of row 0.
    const XFORM turn{0, 1, -1, 0, 5, 0};
    ASSERT_TRUE(SetWorldTransform(dest.Dc(), &turn));
    SetWindowOrgEx(dest.Dc(), 1, 0, nullptr);
    ASSERT_TRUE(BitBlt(dest.Dc(), 0, 0, 3, 2, source.Dc(), 0, 0, SRCCOPY));
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 6; ++column) {
            // The mapping backwards: source row j lands in column 3 - j and source column i in row
            // i. So only columns 2 and 3 of rows 0 to 2 are covered.
            const int j = 3 - column;
            const int i = row;
            const bool inside = i < 3 && j >= 0 && j < 2;
            EXPECT_EQ(dest.Pixel32(column, row), inside ? source.Pixel32(i, j) : 0xDEADu)
                << column << "," << row;
        }
    }
}

TEST(WorldTransform, FillsAndStretchesSampleAsWithoutTransformAtTheMappedPlace) {
    // A doubling fill covers twice the rectangle.
    Canvas filled(6, -3, 32);
    filled.Fill32(0);
    SetGraphicsMode(filled.Dc(), GM_ADVANCED);
    const XFORM twice{2, 0, 0, 2, 0, 0};
    SetWorldTransform(filled.Dc(), &twice);
    const HBRUSH brush = CreateSolidBrush(RGB(0, 0, 255));
    // Doubled, this covers columns 2 to 5 and rows 0 to 1, with the right and bottom edges still
    // exclusive after the transform.
    const RECT rect{1, 0, 3, 1};
    FillRect(filled.Dc(), &rect, brush);
    DeleteObject(brush);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(filled.Pixel32(column, row), column >= 2 && row < 2 ? 0x000000FFu : 0u)
                << column << "," << row;

    // A shifted halftone shrink gives the pixels of the unshifted one, moved.
    Canvas source(7, -1, 32);
    for (int i = 0; i < 7; ++i) source.Pixel32(i, 0) = kSeven[std::size_t(i)];
    Canvas shifted(5, -1, 32);
    shifted.Fill32(0);
    SetStretchBltMode(shifted.Dc(), HALFTONE);
    SetGraphicsMode(shifted.Dc(), GM_ADVANCED);
    // Moves the result two columns to the right. Columns 0 and 1 stay 0, and columns 2 to 4 must
    // hold the three HALFTONE values of the stretch table.
    const XFORM shift{1, 0, 0, 1, 2, 0};
    SetWorldTransform(shifted.Dc(), &shift);
    ASSERT_TRUE(StretchBlt(shifted.Dc(), 0, 0, 3, 1, source.Dc(), 0, 0, 7, 1, SRCCOPY));
    EXPECT_EQ(shifted.Pixel32(1, 0), 0u);
    EXPECT_EQ(shifted.Pixel32(2, 0), 0xFF000026u);
    EXPECT_EQ(shifted.Pixel32(3, 0), 0xFF000092u);
    EXPECT_EQ(shifted.Pixel32(4, 0), 0xFF000088u);
}
