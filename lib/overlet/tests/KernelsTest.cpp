// The pipeline's pixel steps on pictures of a few pixels.
#include <gtest/gtest.h>

#include <cstdint>

#include "OverletFixtures.h"
#include "SubPicKernels.h"

using namespace overlettest;

namespace {

// One solid colour, a key with its level, and the alpha expected afterwards. The pixel and the key
// hold red and blue in opposite order: pixel 0xFF102030 and key 0x302010 are the same colour.
struct KeyCase {
    const char* name;
    DWORD pixel;  // 0xAARRGGBB
    DWORD key;    // 0x00BBGGRR
    INT level;
    BYTE alpha;
};

}  // namespace

// The distance is the sum of the squared channel differences. Up to h the pixel is cut, from T on
// it keeps its alpha, and in between the alpha is (distance - h) x 256 / h, truncated. For
// 0x180603 against black that is 24² + 6² + 3² = 621, so 309 x 256 / 312 gives 253.
TEST(SubPicKernels, ColourKeyAlphaFollowsTheDistanceToTheKey) {
    // Level 10: d = 25, T = 625, h = 312.
    const KeyCase cases[] = {
        {"key colour itself is cut", 0xFF102030, 0x302010, 1, 0},
        {"level 0 keeps every pixel", 0xFF102030, 0x302010, 0, 255},
        {"between the halves", 0xFF000018, 0x000000, 10, 216},         // 576: 264 x 256 / 312
        {"just inside the reach", 0xFF180603, 0x000000, 10, 253},      // 621: 309 x 256 / 312
        {"at the reach stays opaque", 0xFF000019, 0x000000, 10, 255},  // 625
        {"at the half is cut", 0xFF000011, 0x000000, 10, 0},           // 289
        {"a transparent pixel is left", 0x80102030, 0x302010, 50, 0x80},
        {"far colours stay opaque", 0xFFFFFFFF, 0x000000, 100, 255},
        // The reach of a huge level does not overflow: every pixel is cut.
        {"huge level", 0xFFFFFFFF, 0x000000, 0x7FFFFFFF, 0},
        {"negative level", 0xFF000000, 0x000000, -10, 255},
    };
    for (const KeyCase& c : cases) {
        OwnedPicture source = SolidPicture(2, 2, c.pixel);
        OwnedPicture target(PixCreate());
        ASSERT_TRUE(subpic::ApplyColourKey(target.get(), source.get(), c.key, c.level)) << c.name;
        EXPECT_EQ(PixelAt(target.get(), 1, 1) >> 24, c.alpha) << c.name;
        EXPECT_EQ(PixelAt(target.get(), 1, 1) & 0xFFFFFF, c.pixel & 0xFFFFFF) << c.name;
        // The keying writes into a separate target, so the source has to keep its alpha as well as
        // its colour.
        EXPECT_EQ(PixelAt(source.get(), 1, 1), c.pixel) << c.name << ": the source changed";
    }
}

// The gradient's colours are given as 0x00BBGGRR and read back as 0xAARRGGBB, so 0x0000C8 appears
// as 0x00C80000. The expected alpha is 0 throughout.
TEST(SubPicKernels, GradientRunsAlongItsKind) {
    OwnedPicture picture = NewPicture(4, 4);
    // Red 0 to red 200 down the rows: row r gets 200 r / 4.
    subpic::FillGradient(picture.get(), 0x000000, 0x0000C8, 0);
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), 0x00000000u);
    // Row 2 of 4 gets 200 x 2 / 4 = 100, which is 0x64. The divisor is the height, not the height
    // less one, so the end colour itself is not reached in the last row.
    EXPECT_EQ(PixelAt(picture.get(), 3, 2), 0x00640000u);
    // Type 2 runs the other way.
    subpic::FillGradient(picture.get(), 0x000000, 0x0000C8, 2);
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), 0x00C80000u);
    // Type 3 along the columns (blue here).
    subpic::FillGradient(picture.get(), 0x000000, 0xC80000, 3);
    EXPECT_EQ(PixelAt(picture.get(), 2, 3), 0x00000064u);
    // Equal colours fill flat.
    subpic::FillGradient(picture.get(), 0x123456, 0x123456, 5);
    EXPECT_EQ(PixelAt(picture.get(), 3, 3), 0x00563412u);
    // Kind 8 leaves the picture as it was.
    subpic::FillGradient(picture.get(), 0x000000, 0xFFFFFF, 8);
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), 0x00563412u);
}

TEST(SubPicKernels, OutlineAlphaAndSilhouette) {
    OwnedPicture outline = SolidPicture(2, 1, 0xC8FFFFFF);
    OwnedPicture gradient = SolidPicture(2, 1, 0x00112233);
    // Only the alpha comes from the outline, 200 x 50% = 100 = 0x64; the gradient's colour has to
    // stay.
    subpic::TakeOutlineAlpha(gradient.get(), outline.get(), 50);
    EXPECT_EQ(PixelAt(gradient.get(), 1, 0), 0x64112233u);

    OwnedPicture picture = SolidPicture(2, 1, 0xC8FFFFFF);
    OwnedPicture silhouette(PixCreate());
    ASSERT_TRUE(subpic::MakeSilhouette(silhouette.get(), picture.get(), 0x0000FF, 50));
    EXPECT_EQ(PixelAt(silhouette.get(), 0, 0), 0x64FF0000u);  // red, alpha 200 x 50%
}

TEST(SubPicKernels, SilhouetteAlphaIsTheTruncatedPercentageOfEveryAlpha) {
    // One pixel of every alpha, at percentages worked out by multiplication and by lookup.
    OwnedPicture picture = SolidPicture(256, 1, 0);
    // Column a holds alpha a, so the column index doubles as the input value in the comparison
    // below.
    for (int a = 0; a < 256; ++a)
        reinterpret_cast<std::uint32_t*>(PixBits(picture.get()))[a] = std::uint32_t(a) << 24;
    OwnedPicture silhouette(PixCreate());
    for (const INT percent : {0, 1, 33, 60, 99, 100, 150, -20, 2147483647, -2147483647}) {
        ASSERT_TRUE(subpic::MakeSilhouette(silhouette.get(), picture.get(), 0x030201, percent));
        const auto* out = reinterpret_cast<const std::uint32_t*>(PixBits(silhouette.get()));
        // The product is taken in 64 bits because 255 x 2147483647 overflows an INT. The result is
        // cut to its low byte, not limited: 255 at 150% is 382 and gives 126, and 255 at -20% is
        // -51 and gives 205.
        for (int a = 0; a < 256; ++a)
            ASSERT_EQ(
                out[a],
                std::uint32_t{static_cast<BYTE>(std::int64_t{a} * percent / 100)} << 24 | 0x010203)
                << "alpha " << a << " at " << percent << "%";
    }
}

// Unlike the silhouette, this table rounds and limits: 50% of 201 is 100.5 and gives 101, 948% of
// 27 is 255.96 and gives 255, and a negative percentage gives 0. Among these cases `kept` is true
// only at 100%, where the alpha does not change.
TEST(SubPicKernels, ScaledAlphasRoundAndStayWithinAByte) {
    struct Case {
        INT percent;
        std::uint32_t alpha, expected;
        bool kept;
    };
    for (const Case& c : std::vector<Case>{{100, 200, 200, true},
                                           {50, 201, 101, false},
                                           {0, 255, 0, false},
                                           {948, 27, 255, false},
                                           {948, 20, 190, false},
                                           {-30, 255, 0, false}}) {
        const subpic::RoundedAlphas alphas = subpic::ScaledAlphas(c.percent);
        EXPECT_EQ(alphas.table[c.alpha], c.expected) << c.percent << "% of " << c.alpha;
        EXPECT_EQ(alphas.kept, c.kept) << c.percent;
    }
}

// An opaque picture shows the softening alone: 255 halves to 127 and, where it is halved twice, to
// 63. The pattern is not symmetric: two rows change at the top but one at the bottom, and the 63s
// lie at the sides of the middle rows, not in the corners.
TEST(SubPicKernels, SoftenedEdges) {
    OwnedPicture picture = SolidPicture(6, 5, 0xFFFFFFFF);
    subpic::SoftenEdges(picture.get());
    const BYTE expected[5][6] = {{127, 127, 127, 127, 127, 127},
                                 {127, 127, 127, 127, 127, 127},
                                 {63, 127, 255, 255, 127, 63},
                                 {63, 127, 255, 255, 127, 63},
                                 {127, 127, 127, 127, 127, 127}};
    for (int row = 0; row < 5; ++row)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(PixelAt(picture.get(), x, row) >> 24, expected[row][x]) << x << "," << row;
}

TEST(SubPicKernels, AspectFitAndShadowDirections) {
    struct FitCase {
        INT width, height, aspectX, aspectY;
        subpic::Size fitted;
    };
    const FitCase fits[] = {
        {400, 300, 16, 9, {533, 300}},  // 4:3 grows sideways: 300 x 16 / 9 = 533.3
        {160, 90, 16, 9, {160, 90}},    // the canvas aspect already
        {90, 160, 16, 9, {284, 160}},   // upright: 160 x 16 / 9 = 284.4
        {300, 100, 16, 9, {300, 169}},  // a panorama grows downwards: 300 x 9 / 16 = 168.75
        {170, 90, 16, 9, {170, 96}},    // within 0.1 of the aspect is fitted too
        {7, 5, 0, 9, {7, 5}},           // no aspect: kept
    };
    for (const FitCase& c : fits) {
        const subpic::Size size = subpic::AspectFitted(c.width, c.height, c.aspectX, c.aspectY);
        EXPECT_EQ(size.width, c.fitted.width) << c.width << "x" << c.height;
        EXPECT_EQ(size.height, c.fitted.height) << c.width << "x" << c.height;
    }

    // A 2 x 3 picture into 16:9: 5 x 3, the picture in columns 1-2, the margins transparent.
    OwnedPicture picture = SolidPicture(2, 3, 0xFF112233);
    // One pixel that differs in colour and alpha shows that the picture is copied unblended and is
    // neither mirrored nor turned.
    SetPixel(picture.get(), 0, 0, 0x80445566);
    OwnedPicture fitted(PixCreate());
    ASSERT_TRUE(subpic::FitToAspect(fitted.get(), picture.get(), 16, 9));
    // 3 x 16 / 9 = 5.3 gives 5 columns; of the 3 spare ones, one goes to the left and two to the
    // right.
    ASSERT_EQ(PixWidth(fitted.get()), 5);
    ASSERT_EQ(PixHeight(fitted.get()), 3);
    for (int row = 0; row < 3; ++row)
        for (int x = 0; x < 5; ++x) {
            const DWORD expected = x == 1 && row == 0 ? 0x80445566u
                                   : x == 1 || x == 2 ? 0xFF112233u
                                                      : 0u;
            EXPECT_EQ(PixelAt(fitted.get(), x, row), expected) << x << "," << row;
        }
    // A picture of 3 x 1 into 1:1: one transparent row above and one below.
    OwnedPicture wide = SolidPicture(3, 1, 0xFF010203);
    // The target still holds the 5 x 3 result, so this also checks that a used target takes on the
    // new size.
    ASSERT_TRUE(subpic::FitToAspect(fitted.get(), wide.get(), 1, 1));
    ASSERT_EQ(PixHeight(fitted.get()), 3);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(PixelAt(fitted.get(), 1, row), row == 1 ? 0xFF010203u : 0u) << row;

    // Offsets by direction as x, y: 0 to 3 run along an axis, 4 to 7 along a diagonal, and 8,
    // beyond the last direction, gives no offset. The default direction 7 of SubPicSettings is {1,
    // 1}.
    const int expected[9][2] = {{0, -1}, {-1, 0}, {0, 1}, {1, 0}, {-1, -1},
                                {1, -1}, {-1, 1}, {1, 1}, {0, 0}};
    for (int direction = 0; direction < 9; ++direction) {
        const subpic::Direction d = subpic::ShadowDirection(direction);
        EXPECT_EQ(d.x, expected[direction][0]) << direction;
        EXPECT_EQ(d.y, expected[direction][1]) << direction;
    }
}
