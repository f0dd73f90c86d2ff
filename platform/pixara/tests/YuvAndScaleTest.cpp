// YUV 4:2:0 conversion in both directions and resampling between sizes (the scaler's exactness
// checked on the kernel itself, its names and arguments through the exports).
#include <gtest/gtest.h>

#include <vector>

#include "Picture.h"
#include "PictureFixtures.h"
#include "Scale.h"

using namespace fixtures;

namespace {

struct Planes {
    int width, height, chromaWidth, chromaHeight;
    std::vector<BYTE> y, u, v;
    Planes(int w, int h)
        : width(w),
          height(h),
          chromaWidth((w + 1) / 2),
          chromaHeight((h + 1) / 2),
          y(w * h),
          u(chromaWidth * chromaHeight),
          v(chromaWidth * chromaHeight) {}
};

INT ToPlanes(PixImage* picture, Planes& planes) {
    return PixToYuv420(planes.y.data(), planes.width, planes.u.data(), planes.chromaWidth,
                       planes.v.data(), planes.chromaWidth, picture);
}

// Scales the source into a new picture of width x height with the scaling kernel; the picture
// starts with other bytes, so that one the kernel misses shows.
Picture ScaledByKernel(PixImage* source, int width, int height, bool thumbnail) {
    Picture target = SolidPicture(width, height, 0x5A5A5A5A);
    PixelView from, to;
    if (!ViewOf32(source, from) || !ViewOf32(target.get(), to) || !ScalePixels(from, to, thumbnail))
        return nullptr;
    return target;
}

}  // namespace

TEST(PixYuv, ConvertsColoursInStudioRange) {
    struct Case {
        DWORD argb;
        BYTE y, u, v;
    };
    for (const Case& c : std::vector<Case>{{0xFF000000, 16, 128, 128},
                                           {0xFFFFFFFF, 235, 128, 128},
                                           {0xFFFF0000, 81, 90, 240},
                                           {0x00FFFFFF, 235, 128, 128}}) {  // alpha is ignored
        Picture picture = SolidPicture(4, 4, c.argb);
        Planes planes(4, 4);
        ASSERT_TRUE(ToPlanes(picture.get(), planes));
        EXPECT_NEAR(planes.y[5], c.y, 1) << std::hex << c.argb;
        EXPECT_NEAR(planes.u[3], c.u, 1) << std::hex << c.argb;
        EXPECT_NEAR(planes.v[3], c.v, 1) << std::hex << c.argb;

        Picture back(PixCreate());
        ASSERT_TRUE(PixSetSize(back.get(), 4, 4, 32));
        ASSERT_TRUE(
            PixFromYuv420(back.get(), planes.y.data(), 4, planes.u.data(), 2, planes.v.data(), 2));
        const Rgba expected{static_cast<BYTE>(c.argb >> 16), static_cast<BYTE>(c.argb >> 8),
                            static_cast<BYTE>(c.argb), 255};
        EXPECT_TRUE(IsNear(MemoryPixel(back.get(), 2, 2), expected, 3)) << std::hex << c.argb;
    }
}

TEST(PixYuv, PlanesRunTopDownAndOddSizesAreCovered) {
    // A 5 x 3 picture whose top row (the last in memory) is white and the rest black.
    TestImage image(5, 3, {0, 0, 0, 255});
    for (int x = 0; x < 5; ++x) image.At(x, 0) = {255, 255, 255, 255};
    Picture picture = ToPicture(image);
    Planes planes(5, 3);
    ASSERT_TRUE(ToPlanes(picture.get(), planes));
    EXPECT_NEAR(planes.y[4], 235, 1);         // first plane row, last column
    EXPECT_NEAR(planes.y[2 * 5 + 4], 16, 1);  // last row, last column
    Picture back(PixCreate());
    ASSERT_TRUE(PixSetSize(back.get(), 5, 3, 32));
    ASSERT_TRUE(
        PixFromYuv420(back.get(), planes.y.data(), 5, planes.u.data(), 3, planes.v.data(), 3));
    EXPECT_GT(PixelAt(back.get(), 4, 0).g, 230);
    EXPECT_LT(PixelAt(back.get(), 4, 2).g, 10);
    EXPECT_EQ(PixelAt(back.get(), 4, 2).a, 255);
}

TEST(PixYuv, BandsOfRowsGiveTheWholeConversionsBytes) {
    // 7 x 9: odd width and height, so the last band ends on a row without a chroma partner.
    TestImage image(7, 9);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 7; ++x)
            image.At(x, y) = {BYTE(30 * x + y), BYTE(200 - 20 * y), BYTE(11 * x * y), 255};
    Picture picture = ToPicture(image);
    Planes whole(7, 9);
    ASSERT_TRUE(ToPlanes(picture.get(), whole));
    Planes banded(7, 9);
    for (const auto& [first, rows] : std::vector<std::pair<int, int>>{{0, 2}, {2, 4}, {6, 3}}) {
        const int chromaRow = first / 2;
        ASSERT_TRUE(PixRowsToYuv420(
            banded.y.data() + first * 7, 7, banded.u.data() + chromaRow * banded.chromaWidth,
            banded.chromaWidth, banded.v.data() + chromaRow * banded.chromaWidth,
            banded.chromaWidth, picture.get(), first, rows))
            << first;
    }
    EXPECT_EQ(banded.y, whole.y);
    EXPECT_EQ(banded.u, whole.u);
    EXPECT_EQ(banded.v, whole.v);
    // Odd first rows, empty bands and bands past the last row are refused.
    for (const auto& [first, rows] :
         std::vector<std::pair<int, int>>{{1, 2}, {2, 0}, {8, 2}, {-2, 2}})
        EXPECT_EQ(PixRowsToYuv420(banded.y.data(), 7, banded.u.data(), 4, banded.v.data(), 4,
                                  picture.get(), first, rows),
                  0)
            << first << "+" << rows;
}

TEST(PixYuv, RefusesMissingPlanesShortStridesAndUnsizedPictures) {
    Picture picture = SolidPicture(8, 2, 0xFF000000);
    Planes planes(8, 2);
    EXPECT_EQ(
        PixToYuv420(planes.y.data(), 7, planes.u.data(), 4, planes.v.data(), 4, picture.get()), 0);
    EXPECT_EQ(PixToYuv420(planes.y.data(), 8, nullptr, 4, planes.v.data(), 4, picture.get()), 0);
    EXPECT_EQ(
        PixFromYuv420(picture.get(), planes.y.data(), 8, planes.u.data(), 3, planes.v.data(), 4),
        0);
    Picture unsized(PixCreate());
    EXPECT_EQ(
        PixFromYuv420(unsized.get(), planes.y.data(), 8, planes.u.data(), 4, planes.v.data(), 4),
        0);
    EXPECT_EQ(
        YUV420ToRGB(unsized.get(), planes.y.data(), 8, planes.u.data(), 4, planes.v.data(), 4), 0);
}

TEST(PixScale, ResamplesIntoTheTargetsSizeAtFractionalPositions) {
    // Black to white across two pixels, enlarged to 8: the middle takes in-between values.
    TestImage ramp(2, 1);
    ramp.At(0, 0) = {0, 0, 0, 255};
    ramp.At(1, 0) = {255, 255, 255, 255};
    Picture source = ToPicture(ramp);
    for (const INT filter : {0, 1}) {
        Picture target(PixCreate());
        ASSERT_TRUE(PixSetSize(target.get(), 8, 1, 32));
        ASSERT_TRUE(PixScale(source.get(), target.get(), filter));
        int previous = -1, inBetween = 0;
        for (int x = 0; x < 8; ++x) {
            const int value = MemoryPixel(target.get(), x, 0).r;
            EXPECT_GE(value, previous) << "filter " << filter;
            previous = value;
            inBetween += value > 10 && value < 245;
        }
        EXPECT_GE(inBetween, 3) << "filter " << filter;
    }
}

TEST(PixScale, ReducesByAveragingAndKeepsRowOrder) {
    // 64 x 64 quarters reduced to 4 x 4: every quarter keeps its colour and place.
    Picture source = ToPicture(Quarters(64, 64));
    Picture target(PixCreate());
    ASSERT_TRUE(PixSetSize(target.get(), 4, 4, 32));
    ASSERT_TRUE(PixResample(target.get(), source.get(), 2));
    EXPECT_EQ(PixelAt(target.get(), 0, 0), (Rgba{255, 0, 0, 255}));
    EXPECT_EQ(PixelAt(target.get(), 3, 0), (Rgba{0, 255, 0, 255}));
    EXPECT_EQ(PixelAt(target.get(), 0, 3), (Rgba{0, 0, 255, 255}));
    ASSERT_TRUE(PixSetSize(target.get(), 2, 2, 32));
    ASSERT_TRUE(ippResize(source.get(), target.get(), 1));
    EXPECT_EQ(PixelAt(target.get(), 1, 1), (Rgba{255, 255, 255, 255}));
}

TEST(ScalePixels, KeepsConstantColoursAtAnyRatio) {
    // Blue, green, red, alpha levels of each picture; all but 1 and 129 come back exactly.
    for (const DWORD argb : {0xFFFFFFFFu, 0xFF000000u, 0x80FE0210u, 0x64828264u, 0x01810100u}) {
        Picture source = SolidPicture(33, 17, argb);
        const Rgba expected = MemoryPixel(source.get(), 0, 0);
        const int tolerance = argb == 0x01810100u ? 1 : 0;
        for (const auto& [width, height] :
             std::vector<std::pair<int, int>>{{80, 60}, {20, 9}, {7, 3}}) {
            for (const bool thumbnail : {false, true}) {
                Picture target = ScaledByKernel(source.get(), width, height, thumbnail);
                ASSERT_TRUE(target);
                for (int y = 0; y < height; ++y)
                    for (int x = 0; x < width; ++x)
                        ASSERT_TRUE(IsNear(MemoryPixel(target.get(), x, y), expected, tolerance))
                            << std::hex << argb << std::dec << " " << width << "x" << height
                            << " thumbnail " << thumbnail << " at " << x << "," << y;
            }
        }
    }
}

// Whole ratios and a change of height alone come out of the scaler exactly; they must not be
// "repaired" into brighter levels.
TEST(ScalePixels, KeepsConstantColoursAtWholeRatios) {
    const std::pair<std::pair<int, int>, std::pair<int, int>> cases[] = {
        {{320, 240}, {160, 120}}, {{640, 480}, {160, 120}}, {{64, 48}, {64, 24}},
        {{64, 48}, {32, 48}},     {{66, 51}, {22, 17}},     {{60, 40}, {20, 20}},
        {{2048, 64}, {1024, 16}},
    };
    for (const auto& [from, to] : cases) {
        Picture source = SolidPicture(from.first, from.second, 0xFFC86432u);
        const Rgba expected = MemoryPixel(source.get(), 0, 0);
        for (const bool thumbnail : {false, true}) {
            Picture target = ScaledByKernel(source.get(), to.first, to.second, thumbnail);
            ASSERT_TRUE(target);
            EXPECT_EQ(MemoryPixel(target.get(), to.first / 2, to.second / 2), expected)
                << from.first << "x" << from.second << " to " << to.first << "x" << to.second
                << " thumbnail " << thumbnail;
        }
    }
}

TEST(ScalePixels, ThumbnailQualityAveragesThinLinesOfStrongReductions) {
    // One white column in three, reduced 25 times: every thumbnail pixel is close to the mean.
    TestImage stripes(2000, 50, {0, 0, 0, 255});
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 2000; x += 3) stripes.At(x, y) = {255, 255, 255, 255};
    Picture source = ToPicture(stripes);
    Picture target = ScaledByKernel(source.get(), 80, 2, true);
    ASSERT_TRUE(target);
    for (int x = 0; x < 80; ++x) EXPECT_NEAR(MemoryPixel(target.get(), x, 0).r, 85, 20) << x;
}

TEST(PixScale, RefusesUnsizedOrNon32BitPictures) {
    Picture source = SolidPicture(4, 4, 0xFF000000);
    Picture unsized(PixCreate());
    EXPECT_EQ(PixScale(source.get(), unsized.get(), 1), 0);
    EXPECT_EQ(PixScale(unsized.get(), source.get(), 1), 0);
    Picture paletted(PixCreate());
    ASSERT_TRUE(PixSetSize(paletted.get(), 4, 4, 8));
    EXPECT_EQ(PixScale(source.get(), paletted.get(), 0), 0);
    EXPECT_EQ(PixScale(nullptr, source.get(), 0), 0);
}
