// Mirroring, turning, drawing turned and scaled, and warping onto a quad.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "PictureFixtures.h"

using namespace fixtures;

namespace {

const Rgba kRed{255, 0, 0, 255}, kGreen{0, 255, 0, 255}, kBlue{0, 0, 255, 255},
    kWhite{255, 255, 255, 255}, kClear{0, 0, 0, 0};

// The colours of the four quarters as shown (top-left, top-right, bottom-left, bottom-right),
// sampled a little inside each corner.
std::vector<Rgba> ShownCorners(PixImage* picture) {
    const int w = PixWidth(picture), h = PixHeight(picture);
    return {PixelAt(picture, 1, 1), PixelAt(picture, w - 2, 1), PixelAt(picture, 1, h - 2),
            PixelAt(picture, w - 2, h - 2)};
}

// The same corners counted in memory order (row 0 first), as a top-down title is shown.
std::vector<Rgba> MemoryCorners(PixImage* picture) {
    const int w = PixWidth(picture), h = PixHeight(picture);
    return {MemoryPixel(picture, 1, 1), MemoryPixel(picture, w - 2, 1),
            MemoryPixel(picture, 1, h - 2), MemoryPixel(picture, w - 2, h - 2)};
}

}  // namespace

TEST(PixFlip, MirrorsReversesOrTurnsHalfway) {
    Picture source = ToPicture(Quarters(8, 6));
    struct Case {
        INT mode;
        std::vector<Rgba> corners;
    };
    for (const Case& c : std::vector<Case>{{0, {kGreen, kRed, kWhite, kBlue}},
                                           {1, {kBlue, kWhite, kRed, kGreen}},
                                           {2, {kWhite, kBlue, kGreen, kRed}}}) {
        Picture flipped(PixFlip(source.get(), c.mode));
        ASSERT_TRUE(flipped) << c.mode;
        EXPECT_EQ(ShownCorners(flipped.get()), c.corners) << c.mode;
    }
    EXPECT_EQ(PixFlip(source.get(), 3), nullptr);
    EXPECT_EQ(PixFlip(nullptr, 0), nullptr);
}

TEST(PixRotate, TurnsAnticlockwiseAsShownTopDownIntoTheBoundingBox) {
    // Row 0 in memory is the top of a title picture; the quarters are laid out that way here.
    TestImage title = Quarters(8, 6);
    Picture source = ToPicture(title);
    PixImage* image = source.get();
    const std::vector<Rgba> upright = MemoryCorners(image);  // as the title shows
    struct Case {
        double degrees;
        int width, height;
        std::vector<Rgba> corners;
    };
    for (const Case& c :
         std::vector<Case>{{0, 8, 6, upright},
                           {90, 6, 8, {upright[1], upright[3], upright[0], upright[2]}},
                           {-270, 6, 8, {upright[1], upright[3], upright[0], upright[2]}},
                           {180, 8, 6, {upright[3], upright[2], upright[1], upright[0]}},
                           {270, 6, 8, {upright[2], upright[0], upright[3], upright[1]}}}) {
        Picture turned(PixCreate());
        ASSERT_TRUE(PixRotate(turned.get(), image, c.degrees)) << c.degrees;
        EXPECT_EQ(PixWidth(turned.get()), c.width) << c.degrees;
        EXPECT_EQ(PixHeight(turned.get()), c.height) << c.degrees;
        EXPECT_EQ(MemoryCorners(turned.get()), c.corners) << c.degrees;
    }
}

TEST(PixRotate, OddAnglesGiveTransparentCornersAndKeepTheCentre) {
    Picture source = SolidPicture(40, 20, 0xFF00FF00);
    ASSERT_TRUE(PixRotate(source.get(), source.get(), 30));  // in place
    // The bounding box of a 40 x 20 picture turned by 30 degrees.
    EXPECT_EQ(PixWidth(source.get()), static_cast<int>(std::ceil(40 * std::cos(M_PI / 6) + 10)));
    EXPECT_EQ(PixHeight(source.get()), static_cast<int>(std::ceil(20 + 20 * std::cos(M_PI / 6))));
    EXPECT_EQ(MemoryPixel(source.get(), 0, 0), kClear);
    EXPECT_EQ(MemoryPixel(source.get(), PixWidth(source.get()) / 2, PixHeight(source.get()) / 2),
              kGreen);
    EXPECT_EQ(PixRotate(source.get(), source.get(), std::numeric_limits<double>::quiet_NaN()), 0);
}

TEST(PixDrawRotated, PlacesThePictureAsTheMotionsExpect) {
    // The canvas and pictures are shown bottom-up. A picture of the canvas's size with (x, y) is
    // offset by x to the right and y downward; a smaller one is centred on (x + w/2, H - h/2 + y)
    // from the top-left, which is where a motion puts its centre (x = cx - w/2, y = cy - H + h/2).
    struct Case {
        int width, height;
        double x, y;
        int centreX, centreY;  // expected centre as shown, from the top-left
    };
    for (const Case& c : std::vector<Case>{{64, 48, 0, 0, 32, 24},
                                           {64, 48, 10, 5, 42, 29},
                                           {16, 8, 20 - 8, 30 - 48 + 4, 20, 30},
                                           {16, 8, 50 - 8, 10 - 48 + 4, 50, 10}}) {
        Picture canvas(PixNewImage(64, 48, 1));
        Picture picture = ToPicture(Quarters(c.width, c.height));
        ASSERT_TRUE(PixDrawRotated(canvas.get(), picture.get(), 0, c.x, c.y, 1, 1));
        // The four quarters meet at the centre: red above-left of it, white below-right.
        EXPECT_EQ(PixelAt(canvas.get(), c.centreX - 1, c.centreY - 1), kRed) << c.x << "," << c.y;
        EXPECT_EQ(PixelAt(canvas.get(), c.centreX, c.centreY - 1), kGreen) << c.x << "," << c.y;
        EXPECT_EQ(PixelAt(canvas.get(), c.centreX, c.centreY), kWhite) << c.x << "," << c.y;
    }
}

TEST(PixDrawRotated, TurnsScalesAndMovesByFractionsOfAPixel) {
    Picture picture = ToPicture(Quarters(16, 16));
    // A quarter turn anticlockwise as shown: the red top-left quarter goes to the bottom-left.
    Picture turned(PixNewImage(16, 16, 1));
    ASSERT_TRUE(PixDrawRotated(turned.get(), picture.get(), 90, 0, 0, 1, 1));
    EXPECT_EQ(ShownCorners(turned.get()), (std::vector<Rgba>{kGreen, kWhite, kRed, kBlue}));
    // Twice the size about the centre: the red quarter now covers the whole top-left.
    Picture scaled(PixNewImage(16, 16, 1));
    ASSERT_TRUE(PixDrawRotated(scaled.get(), picture.get(), 0, 0, 0, 2, 2));
    EXPECT_EQ(PixelAt(scaled.get(), 0, 0), kRed);
    EXPECT_EQ(PixelAt(scaled.get(), 6, 6), kRed);
    EXPECT_EQ(PixelAt(scaled.get(), 15, 15), kWhite);
    // Half a pixel to the right: the first column is half covered, the colours are unchanged.
    Picture solid = SolidPicture(8, 8, 0xFF0000FF);
    Picture moved(PixNewImage(16, 8, 1));
    ASSERT_TRUE(PixDrawRotated(moved.get(), solid.get(), 0, 0.5, 0, 1, 1));
    EXPECT_NEAR(PixelAt(moved.get(), 0, 4).a, 128, 2);
    EXPECT_EQ(PixelAt(moved.get(), 0, 4).b, 255);
    EXPECT_EQ(PixelAt(moved.get(), 4, 4), kBlue);
    EXPECT_NEAR(PixelAt(moved.get(), 8, 4).a, 128, 2);
    EXPECT_EQ(PixelAt(moved.get(), 9, 4), kClear);
}

TEST(PixDrawRotated, RefusesUnusableArguments) {
    Picture canvas(PixNewImage(8, 8, 1));
    Picture picture = SolidPicture(4, 4, 0xFFFFFFFF);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(PixDrawRotated(canvas.get(), picture.get(), 0, 0, 0, 0, 1), 0);
    EXPECT_EQ(PixDrawRotated(canvas.get(), picture.get(), 0, 0, 0, 1, -1), 0);
    EXPECT_EQ(PixDrawRotated(canvas.get(), picture.get(), nan, 0, 0, 1, 1), 0);
    EXPECT_EQ(PixDrawRotated(canvas.get(), nullptr, 0, 0, 0, 1, 1), 0);
    EXPECT_EQ(MemoryPixel(canvas.get(), 4, 4), kClear);
}

TEST(PixWarp, MapsTheSourceCornersOntoTheQuad) {
    Picture picture = ToPicture(Quarters(16, 12));
    struct Case {
        std::vector<double> quad;
        std::vector<Rgba> corners;  // as shown, of the 16 x 12 target
    };
    for (const Case& c :
         std::vector<Case>{// Corner 0 is the source's first pixel corner: its bottom-left as shown.
                           {{0, 0, 16, 0, 16, 12, 0, 12}, {kRed, kGreen, kBlue, kWhite}},
                           {{16, 0, 0, 0, 0, 12, 16, 12}, {kGreen, kRed, kWhite, kBlue}},
                           {{0, 12, 16, 12, 16, 0, 0, 0}, {kBlue, kWhite, kRed, kGreen}},
                           // A perspective quad that still covers the target's corners.
                           {{-4, -2, 20, 0, 17, 13, -1, 14}, {kRed, kGreen, kBlue, kWhite}}}) {
        Picture canvas(PixNewImage(16, 12, 1));
        ASSERT_TRUE(PixWarp(canvas.get(), picture.get(), c.quad.data()));
        EXPECT_EQ(ShownCorners(canvas.get()), c.corners);
    }
    // The identity quad reproduces the picture exactly.
    Picture canvas(PixNewImage(16, 12, 1));
    const double identity[] = {0, 0, 16, 0, 16, 12, 0, 12};
    ASSERT_TRUE(PixWarp(canvas.get(), picture.get(), identity));
    EXPECT_EQ(std::memcmp(PixBits(canvas.get()), PixBits(picture.get()), 16 * 12 * 4), 0);
}

TEST(PixWarp, DrawsOnlyInsideTheQuadWithTheGivenAlpha) {
    Picture picture = SolidPicture(10, 10, 0xFFFFFFFF);
    Picture canvas = SolidPicture(20, 20, 0xFF000000);
    const double lowerLeft[] = {0, 0, 10, 0, 10, 10, 0, 10};
    ASSERT_TRUE(PixWarpAlpha(canvas.get(), picture.get(), lowerLeft, 128));
    EXPECT_NEAR(MemoryPixel(canvas.get(), 5, 5).r, 128, 1);
    EXPECT_EQ(MemoryPixel(canvas.get(), 5, 5).a, 255);
    EXPECT_EQ(MemoryPixel(canvas.get(), 15, 15), (Rgba{0, 0, 0, 255}));
    const double point[] = {3, 3, 3, 3, 3, 3, 3, 3};
    const double line[] = {0, 0, 5, 5, 10, 10, 15, 15};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double broken[] = {0, 0, 10, 0, 10, nan, 0, 10};
    EXPECT_EQ(PixWarp(canvas.get(), picture.get(), point), 0);
    EXPECT_EQ(PixWarp(canvas.get(), picture.get(), line), 0);
    EXPECT_EQ(PixWarp(canvas.get(), picture.get(), broken), 0);
    EXPECT_EQ(PixWarp(canvas.get(), picture.get(), nullptr), 0);
    EXPECT_EQ(PixWarpAlpha(canvas.get(), picture.get(), lowerLeft, 256), 0);
}
