// 16-bit PNGs read as a viewer shows them: samples without a gAMA or sRGB chunk are sRGB-encoded
// (not linear light, which would wash them out), a gAMA chunk is still honoured, and interlaced
// 16-bit files give the same pixels as their non-interlaced twins.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Codecs.h"
#include "TestPng.h"

namespace {

// The decoded pixel at column x of row y counted from the top: R, G, B, A.
std::vector<int> PixelAt(const CPicture& picture, int x, int y) {
    const BYTE* pixel =
        picture.m_pixels + (picture.m_header->biHeight - 1 - y) * picture.m_stride + 4 * x;
    return {pixel[2], pixel[1], pixel[0], pixel[3]};
}

void ExpectNear(const std::vector<int>& actual, const std::vector<int>& expected,
                const std::string& label) {
    for (std::size_t c = 0; c < expected.size(); ++c)
        EXPECT_NEAR(actual[c], expected[c], 1) << label << " channel " << c;
}

}  // namespace

TEST(PngDepth, SixteenBitSamplesWithoutGammaAreSrgb) {
    TestPng spec{2, 1, PNG_COLOR_TYPE_RGB, {0x8080, 0x4040, 0xC0C0, 0x0000, 0xFFFF, 0x1234}};
    const std::vector<BYTE> bytes = Encode(spec);
    CPicture picture;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), picture));
    ExpectNear(PixelAt(picture, 0, 0), {0x80, 0x40, 0xC0, 255}, "first");
    ExpectNear(PixelAt(picture, 1, 0), {0x00, 0xFF, 0x12, 255}, "second");
}

TEST(PngDepth, SixteenBitSamplesFollowTheirGammaChunk) {
    // Linear light of one half is shown at level 186 (libpng encodes for a display gamma of 2.2).
    TestPng spec{1, 1, PNG_COLOR_TYPE_RGB, {0x8000, 0x8000, 0x8000}, false, 1.0};
    const std::vector<BYTE> bytes = Encode(spec);
    CPicture picture;
    ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), picture));
    ExpectNear(PixelAt(picture, 0, 0), {186, 186, 186, 255}, "linear half");
}

TEST(PngDepth, InterlacedSixteenBitFilesReadLikeTheirNonInterlacedTwins) {
    struct Case {
        const char* name;
        int colourType;
        int channels;
    };
    const Case cases[] = {
        {"grey", PNG_COLOR_TYPE_GRAY, 1},
        {"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 2},
        {"colour", PNG_COLOR_TYPE_RGB, 3},
        {"colour and alpha", PNG_COLOR_TYPE_RGBA, 4},
    };
    constexpr int kWidth = 13, kHeight = 11;
    for (const Case& c : cases) {
        TestPng spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.colourType = c.colourType;
        for (int i = 0; i < kWidth * kHeight * c.channels; ++i)
            spec.samples.push_back(static_cast<std::uint16_t>((i * 7919 + 4099) * 257 % 65536));
        const std::vector<BYTE> plain = Encode(spec);
        spec.interlaced = true;
        const std::vector<BYTE> interlaced = Encode(spec);
        CPicture expected, actual;
        ASSERT_TRUE(DecodePng(plain.data(), plain.size(), expected)) << c.name;
        ASSERT_TRUE(DecodePng(interlaced.data(), interlaced.size(), actual)) << c.name;
        ASSERT_EQ(actual.m_header->biWidth, kWidth) << c.name;
        ASSERT_EQ(actual.m_header->biHeight, kHeight) << c.name;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                ExpectNear(
                    PixelAt(actual, x, y), PixelAt(expected, x, y),
                    std::string(c.name) + " at " + std::to_string(x) + "," + std::to_string(y));
    }
}

TEST(PngDepth, CutInterlacedSixteenBitFilesAreRefused) {
    TestPng spec{8, 8, PNG_COLOR_TYPE_GRAY, std::vector<std::uint16_t>(64, 0x1234), true};
    const std::vector<BYTE> bytes = Encode(spec);
    for (const std::size_t length : {std::size_t{20}, std::size_t{40}, bytes.size() - 20}) {
        CPicture picture;
        EXPECT_FALSE(DecodePng(bytes.data(), length, picture)) << length;
    }
}
