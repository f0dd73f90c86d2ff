// The object base's fixed-point BT.601 conversions, value for value.
#include <gtest/gtest.h>

#include <vector>

#include "base/picture/YuvConversion.h"

namespace {

// A 32-bit bitmap of one plain colour, with its pixels packed without row padding. Rows are in
// memory order, so row 0 is the bottom of the picture.
struct Bitmap {
    BITMAPINFOHEADER header{};
    std::vector<BYTE> pixels;
    Bitmap(INT width, INT height, BYTE r, BYTE g, BYTE b) : pixels(width * height * 4) {
        header.biSize = 40;
        header.biWidth = width;
        header.biHeight = height;
        header.biPlanes = 1;
        header.biBitCount = 32;
        for (std::size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = b;
            pixels[i + 1] = g;
            pixels[i + 2] = r;
            // Alpha starts at 0 so that a conversion back into this bitmap can be seen to set it
            // to 255.
            pixels[i + 3] = 0;
        }
    }
    BYTE* Pixel(INT column, INT memoryRow) {
        return &pixels[(memoryRow * header.biWidth + column) * 4];
    }
};

// Output planes of exactly the size needed, chroma rounded up, so 3 x 3 pixels get 2 x 2 chroma
// samples. The 0xEE filling makes a value that was never written stand out.
struct Planes {
    std::vector<BYTE> y, u, v;
    INT width, chromaWidth;
    Planes(INT w, INT h)
        : y(w * h, 0xEE),
          u(((w + 1) / 2) * ((h + 1) / 2), 0xEE),
          v(((w + 1) / 2) * ((h + 1) / 2), 0xEE),
          width(w),
          chromaWidth((w + 1) / 2) {}
    bool From(Bitmap& bitmap) {
        return ConvertBitmapToYUV420(&bitmap.header, y.data(), u.data(), v.data(), width,
                                     chromaWidth, chromaWidth, bitmap.pixels.data());
    }
};

}  // namespace

TEST(ConvertBitmapToYUV420, GivesStudioRangeValuesOfPlainColours) {
    struct Case {
        BYTE r, g, b;
        BYTE y, u, v;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, 0, 16, 128, 128}, {255, 255, 255, 235, 128, 128}, {255, 0, 0, 81, 90, 239}}) {
        Bitmap bitmap(2, 2, c.r, c.g, c.b);
        Planes planes(2, 2);
        // Red gives a V of 239: each pixel's term is 111, and (444 + 512) >> 2 = 239.
        ASSERT_TRUE(planes.From(bitmap));
        EXPECT_EQ(planes.y, std::vector<BYTE>(4, c.y)) << int(c.r) << "," << int(c.g);
        EXPECT_EQ(planes.u[0], c.u);
        EXPECT_EQ(planes.v[0], c.v);
    }
}

TEST(ConvertBitmapToYUV420, FillsEveryValueOfAnOddSizedFrame) {
    // 3 x 3 red with a white bottom-right pixel (picture row 2 is memory row 0).
    Bitmap bitmap(3, 3, 255, 0, 0);
    BYTE* corner = bitmap.Pixel(2, 0);
    corner[0] = corner[1] = corner[2] = 255;
    Planes planes(3, 3);
    ASSERT_TRUE(planes.From(bitmap));
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(planes.y[i], 81) << i;
    // Index 8 is picture row 2, column 2, the white pixel.
    EXPECT_EQ(planes.y[8], 235);
    // Top-left block of four, right column pair, bottom row pair, the single corner pixel.
    EXPECT_EQ(planes.u, (std::vector<BYTE>{90, 90, 90, 128}));
    // The edge blocks divide by their own pixel count: two red pixels give (222 + 256) >> 1 = 239.
    // The white corner has a term of 0, so it gives 128 alone, with no red mixed in.
    EXPECT_EQ(planes.v, (std::vector<BYTE>{239, 239, 239, 128}));
}

TEST(ConvertBitmapToYUV420, TakesTheFirstLumaRowFromTheLastBitmapRow) {
    Bitmap bitmap(2, 2, 0, 0, 0);
    BYTE* top = bitmap.Pixel(0, 1);  // the last row in memory is the picture's top row
    top[0] = top[1] = top[2] = 255;
    Planes planes(2, 2);
    ASSERT_TRUE(planes.From(bitmap));
    EXPECT_EQ(planes.y, (std::vector<BYTE>{235, 16, 16, 16}));
}

TEST(ConvertBitmapToYUV420, RefusesWhatIsNotA32BitBitmap) {
    Bitmap bitmap(2, 2, 0, 0, 0);
    Planes planes(2, 2);
    bitmap.header.biBitCount = 24;
    EXPECT_FALSE(planes.From(bitmap));
    // Restoring the depth leaves the negative height as the sole reason for the next refusal.
    bitmap.header.biBitCount = 32;
    bitmap.header.biHeight = -2;
    EXPECT_FALSE(planes.From(bitmap));
    // The filling value is still there, so a refused call wrote nothing.
    EXPECT_EQ(planes.y[0], 0xEE);
    EXPECT_FALSE(ConvertBitmapToYUV420(nullptr, planes.y.data(), planes.u.data(), planes.v.data(),
                                       2, 1, 1, bitmap.pixels.data()));
}

TEST(YuvPixelHelpers, ConvertTheReferenceValues) {
    const YuvPixel black = RgbToYuvPixel(0, 0, 0);
    EXPECT_EQ(black.y, 16);
    EXPECT_EQ(black.u, 128);
    EXPECT_EQ(black.v, 128);
    const YuvPixel red = RgbToYuvPixel(255, 0, 0);
    EXPECT_EQ(red.y, 81);   // (263 x 255 + 16896) >> 10
    EXPECT_EQ(red.v, 240);  // clamped
    struct Case {
        INT y, u, v, r, g, b;
    };
    // The last two rows go outside the studio range. All zeros give green 139392 >> 10 = 136, with
    // red and blue negative and clamped to 0; all 255 gives green 128682 >> 10 = 125, with red and
    // blue clamped to 255.
    for (const Case& c : std::vector<Case>{{16, 128, 128, 0, 0, 0},
                                           {235, 128, 128, 255, 255, 255},
                                           {0, 0, 0, 0, 136, 0},
                                           {255, 255, 255, 255, 125, 255}}) {
        const RgbPixel rgb = YuvToRgbPixel(c.y, c.u, c.v);
        EXPECT_EQ(rgb.r, c.r) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(rgb.g, c.g) << c.y << "," << c.u << "," << c.v;
        EXPECT_EQ(rgb.b, c.b) << c.y << "," << c.u << "," << c.v;
    }
}

TEST(ConvertYUV420ToBitmap, InvertsTheConversionWithinRounding) {
    Bitmap source(3, 3, 200, 100, 50);
    BYTE* top = source.Pixel(0, 2);
    // The odd colour goes into the top-left block only. The bottom-right pixel is a chroma block
    // of its own, so averaging cannot shift its colour and a tolerance of 3 is enough for
    // rounding.
    top[0] = 10, top[1] = 240, top[2] = 30;
    Planes planes(3, 3);
    ASSERT_TRUE(planes.From(source));
    Bitmap back(3, 3, 0, 0, 0);
    ASSERT_TRUE(ConvertYUV420ToBitmap(planes.y.data(), planes.u.data(), planes.v.data(), 3, 2, 2,
                                      &back.header, back.pixels.data()));
    // Bottom-right pixel (memory row 0) keeps its colour; alpha becomes 255.
    const BYTE* pixel = back.Pixel(2, 0);
    EXPECT_NEAR(pixel[0], 50, 3);
    EXPECT_NEAR(pixel[1], 100, 3);
    EXPECT_NEAR(pixel[2], 200, 3);
    EXPECT_EQ(pixel[3], 255);
    // Black, white and the 13-bit clamps.
    const std::vector<BYTE> y{16, 235, 0, 255}, u{128}, v{128};
    // The planes above put Y 16 and 235 in the top row and 0 and 255 in the bottom row, sharing
    // one neutral chroma sample. The top row is memory row 1 here.
    Bitmap square(2, 2, 1, 1, 1);
    ASSERT_TRUE(ConvertYUV420ToBitmap(y.data(), u.data(), v.data(), 2, 1, 1, &square.header,
                                      square.pixels.data()));
    EXPECT_EQ(square.Pixel(0, 1)[0], 0);    // Y 16, top-left
    // The green sum for white is 2088414, and shifting it right by 13 gives 254.
    EXPECT_EQ(square.Pixel(1, 1)[1], 254);  // Y 235, top-right: the 13-bit constants floor
    EXPECT_EQ(square.Pixel(0, 0)[2], 0);    // Y 0: a negative sum gives 0
    // The red sum is 2279057, which shifts to 278 and is clamped.
    EXPECT_EQ(square.Pixel(1, 0)[2], 255);  // Y 255: above 255 gives 255
}
