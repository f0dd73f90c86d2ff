// The fast pixel kernels (growing, blurring, blending rows) against straightforward references on
// random pictures of awkward sizes: every result must be exactly what the reference gives; and the
// blur of constant pictures. The kernels are called directly, the blending rows on each vector
// path at every alignment; blending is checked through PixBlend too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Blend.h"
#include "BoxBlur.h"
#include "Grow.h"
#include "Picture.h"
#include "PictureFixtures.h"

using namespace fixtures;

namespace {

BYTE RandomByte(std::mt19937& random) {
    return static_cast<BYTE>(random() & 0xFF);
}

// Random colours; alphas in runs of transparent, opaque and translucent pixels, so that groups of
// neighbouring pixels are alike as often as mixed, as in titles and photos.
TestImage RandomPicture(int width, int height, std::mt19937& random) {
    TestImage image(width, height);
    int kind = 0;
    for (Rgba& pixel : image.pixels) {
        if (random() % 6 == 0) kind = static_cast<int>(random() % 3);
        pixel = {RandomByte(random), RandomByte(random), RandomByte(random),
                 static_cast<BYTE>(kind == 0   ? 0
                                   : kind == 1 ? 255
                                               : RandomByte(random))};
    }
    return image;
}

// Random bytes everywhere, alpha included.
TestImage NoisePicture(int width, int height, std::mt19937& random) {
    TestImage image(width, height);
    for (Rgba& pixel : image.pixels)
        pixel = {RandomByte(random), RandomByte(random), RandomByte(random), RandomByte(random)};
    return image;
}

// The largest alpha over the pixels within distance n (dx^2 + dy^2 <= n^2), colours kept.
TestImage GrownByReference(const TestImage& image, int n) {
    TestImage grown = image;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            BYTE largest = 0;
            for (int v = std::max(0, y - n); v <= std::min(image.height - 1, y + n); ++v)
                for (int u = std::max(0, x - n); u <= std::min(image.width - 1, x + n); ++u)
                    if (1LL * (u - x) * (u - x) + 1LL * (v - y) * (v - y) <= 1LL * n * n)
                        largest = std::max(largest, image.At(u, v).a);
            grown.At(x, y).a = largest;
        }
    return grown;
}

// floor(sum / count) of each byte over the square of side 2 radius + 1 clipped to the picture,
// from a table of sums over every top-left rectangle.
TestImage BlurredByReference(const TestImage& image, int radius) {
    const int w = image.width, h = image.height;
    std::vector<std::int64_t> table(static_cast<std::size_t>(w + 1) * (h + 1) * 4, 0);
    auto cell = [&](int x, int y, int c) -> std::int64_t& {
        return table[(static_cast<std::size_t>(y) * (w + 1) + x) * 4 + c];
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Rgba& p = image.At(x, y);
            const BYTE bytes[4] = {p.r, p.g, p.b, p.a};
            for (int c = 0; c < 4; ++c)
                cell(x + 1, y + 1, c) =
                    bytes[c] + cell(x, y + 1, c) + cell(x + 1, y, c) - cell(x, y, c);
        }
    TestImage blurred(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int left = std::max(0, x - radius), right = std::min(w, x + radius + 1);
            const int top = std::max(0, y - radius), bottom = std::min(h, y + radius + 1);
            const std::int64_t count = 1LL * (right - left) * (bottom - top);
            BYTE bytes[4];
            for (int c = 0; c < 4; ++c)
                bytes[c] = static_cast<BYTE>((cell(right, bottom, c) - cell(left, bottom, c) -
                                              cell(right, top, c) + cell(left, top, c)) /
                                             count);
            blurred.At(x, y) = {bytes[0], bytes[1], bytes[2], bytes[3]};
        }
    return blurred;
}

// The picture as shown, to compare with a test picture.
TestImage Shown(PixImage* picture) {
    TestImage image(PixWidth(picture), PixHeight(picture));
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) image.At(x, y) = PixelAt(picture, x, y);
    return image;
}

// The first pixel that differs, for a readable failure.
std::string FirstDifference(const TestImage& actual, const TestImage& expected) {
    if (actual.width != expected.width || actual.height != expected.height) return "size differs";
    for (int y = 0; y < actual.height; ++y)
        for (int x = 0; x < actual.width; ++x) {
            const Rgba &a = actual.At(x, y), &e = expected.At(x, y);
            if (a == e) continue;
            return "at (" + std::to_string(x) + ", " + std::to_string(y) +
                   "): " + std::to_string(a.r) + " " + std::to_string(a.g) + " " +
                   std::to_string(a.b) + " " + std::to_string(a.a) + " instead of " +
                   std::to_string(e.r) + " " + std::to_string(e.g) + " " + std::to_string(e.b) +
                   " " + std::to_string(e.a);
        }
    return {};
}

}  // namespace

TEST(GrowAlpha, GivesTheLargestAlphaWithinTheDiscOnRandomPictures) {
    struct Case {
        int width, height, n;
    };
    std::mt19937 random(11);
    for (const Case& c : std::vector<Case>{{1, 1, 2},
                                           {1, 9, 3},
                                           {9, 1, 3},
                                           {17, 13, 1},
                                           {17, 13, 2},
                                           {40, 30, 3},
                                           {33, 47, 7},
                                           {64, 5, 5},
                                           {20, 16, 12},
                                           {20, 16, 40},
                                           {5, 64, 3},
                                           {150, 90, 6},
                                           {200, 120, 9},
                                           {70, 60, 25}}) {
        // Sparse cover, so that the discs show.
        TestImage image = NoisePicture(c.width, c.height, random);
        for (Rgba& pixel : image.pixels)
            if (random() % 8 != 0) pixel.a = 0;
        Picture picture = ToPicture(image);
        PixelView view;
        ASSERT_TRUE(ViewOf32(picture.get(), view));
        GrowAlpha(view, c.n);
        EXPECT_EQ(FirstDifference(Shown(picture.get()), GrownByReference(image, c.n)), "")
            << c.width << " x " << c.height << " grown by " << c.n;
    }
}

TEST(OutlineAlpha, IsTheSourceAlphaFramedByTheSizeAndGrown) {
    struct Case {
        int width, height, size;
    };
    std::mt19937 random(13);
    for (const Case& c : std::vector<Case>{{1, 1, 0}, {7, 3, 2}, {37, 21, 5}, {120, 80, 6}}) {
        TestImage image = NoisePicture(c.width, c.height, random);
        for (Rgba& pixel : image.pixels)
            if (random() % 8 != 0) pixel.a = 0;
        TestImage framed(c.width + 2 * c.size, c.height + 2 * c.size, {0, 0, 0, 0});
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) framed.At(x + c.size, y + c.size) = image.At(x, y);
        const TestImage expected = GrownByReference(framed, c.size);
        Picture picture = ToPicture(image);
        PixelView view;
        ASSERT_TRUE(ViewOf32(picture.get(), view));
        const std::vector<BYTE> alpha = OutlineAlpha(view, c.size);
        ASSERT_EQ(alpha.size(), expected.pixels.size());
        Picture drawn = SolidPicture(framed.width, framed.height, 0x5A5A5A5A);
        PixelView target;
        ASSERT_TRUE(ViewOf32(drawn.get(), target));
        const BYTE colour[4] = {10, 20, 30, 255};
        DrawOutline(alpha, colour, target);
        std::string difference;
        for (int y = 0; y < framed.height && difference.empty(); ++y)
            for (int x = 0; x < framed.width && difference.empty(); ++x)
                if (PixelAt(drawn.get(), x, y) != (Rgba{30, 20, 10, expected.At(x, y).a}))
                    difference = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        EXPECT_EQ(difference, "") << c.width << " x " << c.height << " outlined by " << c.size;
    }
}

TEST(BoxBlur, GivesTheTruncatedMeanOfTheClippedSquareOnRandomPictures) {
    struct Case {
        int width, height, radius;
    };
    std::mt19937 random(12);
    // Radii up to 44 on these sizes divide in single precision, the larger ones exactly.
    for (const Case& c : std::vector<Case>{{2, 2, 1},
                                           {5, 3, 1},
                                           {31, 17, 2},
                                           {64, 40, 8},
                                           {13, 64, 20},
                                           {9, 200, 30},
                                           {100, 96, 44},
                                           {100, 96, 45},
                                           {120, 110, 70}}) {
        // Noise, and one colour with noise in its alpha (shadows and borders), blurred alone.
        for (const bool oneColour : {false, true}) {
            TestImage image = NoisePicture(c.width, c.height, random);
            if (oneColour)
                for (Rgba& pixel : image.pixels) pixel = {40, 50, 60, pixel.a};
            const int radius = std::min({c.radius, c.width - 1, c.height - 1});
            Picture source = ToPicture(image);
            // The target starts with other bytes, so that one the blur misses shows.
            Picture blurred = SolidPicture(c.width, c.height, 0x5A5A5A5A);
            PixelView from, to;
            ASSERT_TRUE(ViewOf32(source.get(), from) && ViewOf32(blurred.get(), to));
            BoxBlur(from, to, radius);
            const TestImage expected = BlurredByReference(image, radius);
            EXPECT_EQ(FirstDifference(Shown(blurred.get()), expected), "")
                << c.width << " x " << c.height << " radius " << radius << " one colour "
                << oneColour;
            ASSERT_TRUE(
                PixBlur(source.get(), source.get(), c.radius));  // in place, through the export
            EXPECT_EQ(FirstDifference(Shown(source.get()), expected), "")
                << c.width << " x " << c.height << " radius " << c.radius << " in place";
        }
    }
}

TEST(BoxBlur, KeepsAConstantPictureExactAtLargeRadii) {
    // Every byte value over windows of many sizes (smaller at the edges): the mean of a constant
    // window is exact, never a level below it. The target is reused, so a byte the blur missed
    // would keep the previous value.
    struct Case {
        int width, height, radius;
    };
    for (const Case& c : std::vector<Case>{{300, 200, 8}, {300, 200, 120}, {300, 300, 150}}) {
        Picture blurred = SolidPicture(c.width, c.height, 0);
        PixelView to;
        ASSERT_TRUE(ViewOf32(blurred.get(), to));
        for (DWORD value = 0; value < 64; ++value) {
            const DWORD argb =
                (value + 192) << 24 | (value + 128) << 16 | (value + 64) << 8 | value;
            Picture source = SolidPicture(c.width, c.height, argb);
            PixelView from;
            ASSERT_TRUE(ViewOf32(source.get(), from));
            BoxBlur(from, to, c.radius);
            EXPECT_EQ(std::memcmp(to.pixels, from.pixels, from.ByteSize()), 0)
                << "value " << value << " radius " << c.radius;
        }
    }
}

TEST(PixBlend, BlendsWholeRowsAsItBlendsEachPixelAlone) {
    std::mt19937 random(13);
    for (const INT opacity : {100, 70, 37, 1, 0}) {
        const TestImage under = RandomPicture(23, 9, random);
        const TestImage over = RandomPicture(23, 9, random);
        Picture target = ToPicture(under);
        Picture source = ToPicture(over);
        ASSERT_TRUE(PixBlend(target.get(), source.get(), opacity));
        TestImage expected(under.width, under.height);
        for (std::size_t i = 0; i < under.pixels.size(); ++i) {
            Picture pixel = ToPicture(TestImage(1, 1, under.pixels[i]));
            Picture overPixel = ToPicture(TestImage(1, 1, over.pixels[i]));
            ASSERT_TRUE(PixBlend(pixel.get(), overPixel.get(), opacity));
            expected.pixels[i] = MemoryPixel(pixel.get(), 0, 0);
        }
        EXPECT_EQ(FirstDifference(Shown(target.get()), expected), "") << "opacity " << opacity;
    }
}

namespace {

// Random pixels in runs of transparent, opaque and translucent alphas, as raw bytes; all opaque
// when `opaque`, like a frame under a title.
std::vector<BYTE> RandomPixelBytes(int count, bool opaque, std::mt19937& random) {
    const TestImage image = RandomPicture(count, 1, random);
    std::vector<BYTE> bytes;
    for (const Rgba& pixel : image.pixels)
        bytes.insert(bytes.end(), {pixel.b, pixel.g, pixel.r, opaque ? BYTE{255} : pixel.a});
    return bytes;
}

struct BlendPath {
    const char* name;
    win::VectorWidth width;
};

// Test names show the path's name, not its bytes.
void PrintTo(const BlendPath& path, std::ostream* os) {
    *os << path.name;
}

class BlendRows : public testing::TestWithParam<BlendPath> {};

// Rows of every length up to a few vectors, at every byte offset from a 32-byte boundary of both
// rows, blend to exactly the bytes of BlendPixelOver pixel by pixel.
TEST_P(BlendRows, GiveThePixelRuleAtEveryLengthAndAlignment) {
    if (GetParam().width > win::WidestVectorWidth()) GTEST_SKIP() << "the processor lacks AVX2";
    std::mt19937 random(29);
    alignas(32) BYTE target[4 * 48 + 32], source[4 * 48 + 32];
    for (const std::uint32_t opacity : {255u, 179u, 128u, 1u, 0u})
        for (int count = 1; count <= 48; ++count)
            for (int offset = 0; offset < 32; ++offset) {
                const std::vector<BYTE> under = RandomPixelBytes(count, offset % 2 == 0, random);
                const std::vector<BYTE> over = RandomPixelBytes(count, false, random);
                const int sourceOffset = (offset * 7) % 32;
                std::memcpy(target + offset, under.data(), under.size());
                std::memcpy(source + sourceOffset, over.data(), over.size());
                BlendRowOver(target + offset, source + sourceOffset, count, opacity,
                             GetParam().width);
                std::vector<BYTE> expected = under;
                for (int i = 0; i < count; ++i) {
                    std::uint32_t pixel;
                    std::memcpy(&pixel, &over[4 * i], 4);
                    BlendPixelOver(&expected[4 * i], pixel, opacity);
                }
                ASSERT_EQ(std::vector<BYTE>(target + offset, target + offset + 4 * count), expected)
                    << "opacity " << opacity << ", " << count << " pixels at offset " << offset;
            }
}

INSTANTIATE_TEST_SUITE_P(Paths, BlendRows,
                         testing::Values(BlendPath{"Sse2", win::VectorWidth::k128},
                                         BlendPath{"Avx2", win::VectorWidth::k256}),
                         [](const testing::TestParamInfo<BlendPath>& info) {
                             return info.param.name;
                         });

}  // namespace
