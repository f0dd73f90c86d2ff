// The pixel operations titles are drawn with: gradient fills by type, coverage copies, the box
// blur and the over blend, with their exact integer results; the over blend also beside the
// truncating rule it replaced.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "PixelOperations.h"
#include "TestFonts.h"

using glyphostest::PixelAt;

namespace {

OwnedPicture Picture(INT width, INT height) {
    OwnedPicture image = NewPicture(width, height);
    EXPECT_NE(image, nullptr);
    return image;
}

// The red bytes of a picture, row by row.
std::vector<int> Reds(PixImage* image) {
    std::vector<int> reds;
    for (INT row = 0; row < PixHeight(image); ++row)
        for (INT column = 0; column < PixWidth(image); ++column)
            reds.push_back(PixelAt(image, column, row)[2]);
    return reds;
}

void SetPixel(PixImage* image, INT column, INT row, BYTE b, BYTE g, BYTE r, BYTE a) {
    BYTE* pixel = PixelAt(image, column, row);
    pixel[0] = b, pixel[1] = g, pixel[2] = r, pixel[3] = a;
}

std::vector<int> Bytes(PixImage* image, INT column, INT row) {
    const BYTE* pixel = PixelAt(image, column, row);
    return {pixel[0], pixel[1], pixel[2], pixel[3]};
}

}  // namespace

TEST(FillGradient, RunsFromTheFirstColourTowardsTheSecondByType) {
    struct Case {
        INT type, width, height;
        std::vector<int> reds;
    };
    // From red 0 (color1 0) to red 255 (color2 0x0000FF).
    const Case cases[] = {
        {2, 4, 1, {0, 63, 127, 191}},    // right
        {6, 4, 1, {255, 191, 127, 63}},  // left: the colours exchanged
        {4, 1, 4, {0, 63, 127, 191}},    // down
        {0, 1, 4, {255, 191, 127, 63}},  // up
        {3, 2, 2, {0, 63, 63, 127}},     // down-right: t = (x W + y H) / (W W + H H)
        {7, 2, 2, {255, 191, 191, 127}},
        {1, 2, 2, {63, 127, 0, 63}},  // up-right: t = ((H - 1 - y) H + x W) / (W W + H H)
        {5, 2, 2, {191, 127, 255, 191}},
    };
    for (const Case& c : cases) {
        OwnedPicture image = Picture(c.width, c.height);
        ASSERT_EQ(FillGradient(image.get(), 0, 0x0000FF, c.type), 1);
        EXPECT_EQ(Reds(image.get()), c.reds) << "type " << c.type;
    }
}

TEST(FillGradient, SetsEachChannelAndClearsAlpha) {
    OwnedPicture image = Picture(2, 1);
    SetPixel(image.get(), 0, 0, 9, 9, 9, 200);
    ASSERT_EQ(FillGradient(image.get(), 0x102030, 0x102030, 5), 1);
    EXPECT_EQ(Bytes(image.get(), 0, 0), (std::vector<int>{0x10, 0x20, 0x30, 0}));
    EXPECT_EQ(Bytes(image.get(), 1, 0), (std::vector<int>{0x10, 0x20, 0x30, 0}));
    // Blue lives in bits 16-23 and lands in the first byte.
    ASSERT_EQ(FillGradient(image.get(), 0xFF0000, 0x000000, 2), 1);
    EXPECT_EQ(Bytes(image.get(), 0, 0), (std::vector<int>{255, 0, 0, 0}));
    EXPECT_EQ(Bytes(image.get(), 1, 0), (std::vector<int>{127, 0, 0, 0}));
}

TEST(FillGradient, RefusesUnknownTypesAndMissingPictures) {
    OwnedPicture image = Picture(2, 2);
    SetPixel(image.get(), 0, 0, 1, 2, 3, 4);
    EXPECT_EQ(FillGradient(image.get(), 0, 255, 8), 0);
    EXPECT_EQ(FillGradient(image.get(), 0, 255, -1), 0);
    EXPECT_EQ(Bytes(image.get(), 0, 0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(FillGradient(nullptr, 0, 255, 0), 0);
    OwnedPicture empty(PixCreate());
    EXPECT_EQ(FillGradient(empty.get(), 0, 255, 0), 0);
}

TEST(CopyCoverage, ScalesAlphaIntoTheCentredColumns) {
    OwnedPicture glyph = Picture(2, 2);
    SetPixel(glyph.get(), 0, 0, 0, 0, 0, 255);
    SetPixel(glyph.get(), 1, 1, 0, 0, 0, 100);
    OwnedPicture target = Picture(6, 3);
    FillGradient(target.get(), 0x0000FF, 0x0000FF, 0);
    SetPixel(target.get(), 5, 2, 7, 7, 7, 77);
    ASSERT_EQ(CopyCoverage(glyph.get(), target.get(), 128), 1);
    EXPECT_EQ(Bytes(target.get(), 2, 0), (std::vector<int>{0, 0, 255, 128}));
    EXPECT_EQ(Bytes(target.get(), 3, 1), (std::vector<int>{0, 0, 255, 100 * 128 / 255}));
    EXPECT_EQ(Bytes(target.get(), 3, 0)[3], 0) << "no coverage, no change";
    EXPECT_EQ(Bytes(target.get(), 5, 2), (std::vector<int>{7, 7, 7, 77}));
}

TEST(CopyCoverage, KeepsAlphaWithinItsByte) {
    OwnedPicture glyph = Picture(1, 1);
    SetPixel(glyph.get(), 0, 0, 0, 0, 0, 200);
    OwnedPicture target = Picture(1, 1);
    ASSERT_EQ(CopyCoverage(glyph.get(), target.get(), 400), 1);
    EXPECT_EQ(Bytes(target.get(), 0, 0)[3], 255);
    ASSERT_EQ(CopyCoverage(glyph.get(), target.get(), -5), 1);
    EXPECT_EQ(Bytes(target.get(), 0, 0)[3], 0);
}

TEST(CopyCoverage, RefusesATargetNarrowerOrLowerThanTheSource) {
    OwnedPicture glyph = Picture(4, 4);
    // One column narrower: centring would start at column 0 and run past the end of each row.
    OwnedPicture narrow = Picture(3, 8);
    OwnedPicture low = Picture(8, 3);
    EXPECT_EQ(CopyCoverage(glyph.get(), narrow.get(), 255), 0);
    EXPECT_EQ(CopyCoverage(glyph.get(), low.get(), 255), 0);
    EXPECT_EQ(CopyCoverage(nullptr, low.get(), 255), 0);
}

TEST(BoxBlur, AveragesEveryByteOverTheClippedSquare) {
    OwnedPicture image = Picture(3, 1);
    SetPixel(image.get(), 0, 0, 0, 30, 90, 255);
    SetPixel(image.get(), 1, 0, 0, 0, 0, 0);
    SetPixel(image.get(), 2, 0, 10, 0, 0, 10);
    // Radius 1 on a one-row picture becomes 0 (not below the height): nothing changes.
    ASSERT_EQ(BoxBlur(image.get(), 1), 1);
    EXPECT_EQ(Bytes(image.get(), 0, 0), (std::vector<int>{0, 30, 90, 255}));

    OwnedPicture square = Picture(3, 3);
    for (INT row = 0; row < 3; ++row)
        for (INT column = 0; column < 3; ++column)
            SetPixel(square.get(), column, row, 0, 0, static_cast<BYTE>(10 * (3 * row + column)),
                     255);
    ASSERT_EQ(BoxBlur(square.get(), 1), 1);
    // Corner (0, 0): mean of 0, 10, 30, 40; centre: mean of all nine; truncated.
    EXPECT_EQ(Bytes(square.get(), 0, 0), (std::vector<int>{0, 0, 20, 255}));
    EXPECT_EQ(Bytes(square.get(), 1, 1)[2], 40);
    EXPECT_EQ(Bytes(square.get(), 2, 0)[2], (10 + 20 + 40 + 50) / 4);
}

TEST(BoxBlur, LeavesASinglePixelAndRefusesNegativeRadii) {
    OwnedPicture pixel = Picture(1, 1);
    SetPixel(pixel.get(), 0, 0, 1, 2, 3, 4);
    ASSERT_EQ(BoxBlur(pixel.get(), 1), 1);
    EXPECT_EQ(Bytes(pixel.get(), 0, 0), (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(BoxBlur(pixel.get(), -1), 0);
}

TEST(BlendOver, CopiesOntoTransparentPixelsAndMixesByAlpha) {
    OwnedPicture source = Picture(2, 1);
    SetPixel(source.get(), 0, 0, 10, 20, 30, 128);
    SetPixel(source.get(), 1, 0, 200, 100, 50, 200);
    OwnedPicture target = Picture(3, 1);
    SetPixel(target.get(), 2, 0, 0, 0, 255, 255);
    ASSERT_EQ(BlendOver(target.get(), 1, 0, source.get()), 1);
    EXPECT_EQ(Bytes(target.get(), 0, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Bytes(target.get(), 1, 0), (std::vector<int>{10, 20, 30, 128}));
    // A = 255 x 255 + 0 x 200; colour = (200 x s x 255 + 55 x 255 x d) / A, rounded:
    // 156.9 -> 157, 78.4 -> 78, 94.2 -> 94.
    EXPECT_EQ(Bytes(target.get(), 2, 0), (std::vector<int>{157, 78, 94, 255}));

    OwnedPicture half = Picture(1, 1);
    SetPixel(half.get(), 0, 0, 0, 0, 0, 100);
    OwnedPicture under = Picture(1, 1);
    SetPixel(under.get(), 0, 0, 0, 0, 200, 100);
    ASSERT_EQ(BlendOver(under.get(), 0, 0, half.get()), 1);
    // A = 255 x 100 + 155 x 100 = 41000: red 155 x 100 x 200 / A = 75.6 -> 76, alpha A / 255 =
    // 160.8 -> 161.
    EXPECT_EQ(Bytes(under.get(), 0, 0), (std::vector<int>{0, 0, 76, 161}));
}

// The blend as titles were first drawn, with every quotient truncated: BlendOver rounds instead,
// so it stays within one level of it, and equal where nothing is divided.
void BlendTruncated(const BYTE* s, BYTE* d) {
    const unsigned t = s[3], u = d[3];
    if (t == 0) return;
    if (u == 0) {
        std::copy(s, s + 4, d);
        return;
    }
    const unsigned total = 255 * u + (255 - u) * t;
    for (int c = 0; c < 3; ++c)
        d[c] = static_cast<BYTE>((t * s[c] * 255 + (255 - t) * u * d[c]) / total);
    d[3] = static_cast<BYTE>(total / 255);
}

TEST(BlendOver, StaysWithinOneLevelOfTheTruncatedBlend) {
    std::mt19937 random(5);
    // Alphas in runs of transparent, opaque and translucent, as in glyphs, shadows and borders.
    const auto fill = [&random](PixImage* image) {
        int kind = 0;
        for (INT row = 0; row < PixHeight(image); ++row)
            for (INT column = 0; column < PixWidth(image); ++column) {
                if (random() % 5 == 0) kind = static_cast<int>(random() % 3);
                const auto alpha = static_cast<BYTE>(kind == 0 ? 0 : kind == 1 ? 255 : random());
                SetPixel(image, column, row, static_cast<BYTE>(random()),
                         static_cast<BYTE>(random()), static_cast<BYTE>(random()), alpha);
            }
    };
    OwnedPicture source = Picture(37, 11), target = Picture(45, 13);
    fill(source.get());
    fill(target.get());
    OwnedPicture expected = Picture(45, 13);
    PixCopy(expected.get(), target.get());
    for (INT row = 0; row < 11; ++row)
        for (INT column = 0; column < 37; ++column)
            BlendTruncated(PixelAt(source.get(), column, row),
                           PixelAt(expected.get(), column + 5, row + 1));
    ASSERT_EQ(BlendOver(target.get(), 5, 1, source.get()), 1);
    int differing = 0;
    for (INT row = 0; row < 13; ++row)
        for (INT column = 0; column < 45; ++column)
            for (int c = 0; c < 4; ++c) {
                const int got = PixelAt(target.get(), column, row)[c];
                const int truncated = PixelAt(expected.get(), column, row)[c];
                ASSERT_TRUE(got == truncated || got == truncated + 1)
                    << "column " << column << " row " << row << " byte " << c << ": " << got
                    << " against " << truncated;
                differing += got != truncated;
            }
    EXPECT_GT(differing, 0);  // the two roundings do differ on translucent pixels
}

TEST(BlendOver, TouchesOnlyTheOverlap) {
    OwnedPicture source = Picture(5, 2);
    FillGradient(source.get(), 0xFFFFFF, 0xFFFFFF, 0);
    for (INT column = 0; column < 5; ++column)
        for (INT row = 0; row < 2; ++row) PixelAt(source.get(), column, row)[3] = 255;
    OwnedPicture target = Picture(4, 4);
    EXPECT_EQ(BlendOver(target.get(), -10, 0, source.get()), 0);
    EXPECT_EQ(BlendOver(target.get(), 4, 0, source.get()), 0);
    EXPECT_EQ(BlendOver(target.get(), 0, -3, source.get()), 0);
    ASSERT_EQ(BlendOver(target.get(), -3, 3, source.get()), 1);
    int covered = 0;
    for (INT row = 0; row < 4; ++row)
        for (INT column = 0; column < 4; ++column)
            covered += PixelAt(target.get(), column, row)[3] == 255;
    EXPECT_EQ(covered, 2);
    EXPECT_EQ(Bytes(target.get(), 1, 3)[3], 255);
    EXPECT_EQ(BlendOver(nullptr, 0, 0, source.get()), 0);
}
