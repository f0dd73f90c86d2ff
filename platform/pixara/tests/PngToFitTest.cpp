// PNGs decoded for a box much smaller than themselves are read row by row and reduced: each block
// of k x k pixels (fewer at the right and bottom edges) becomes the average of what the whole
// decode gives there, whatever the file's depth, colour type or interlacing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "BlockAverages.h"
#include "Codecs.h"
#include "TestPng.h"

namespace {

// A PNG of varied samples, so that every block has an average of its own.
std::vector<BYTE> EncodeVaried(int width, int height, int depth, int colourType, bool interlaced) {
    const int channels = colourType == PNG_COLOR_TYPE_GRAY  ? 1
                         : colourType == PNG_COLOR_TYPE_RGB ? 3
                                                            : 4;
    TestPng spec{width, height, colourType, {}, interlaced, 0, depth};
    for (int i = 0; i < width * height * channels; ++i)
        spec.samples.push_back(static_cast<std::uint16_t>(i * 7919 % 65521));
    return Encode(spec);
}

}  // namespace

TEST(PngToFit, LargePicturesComeReducedToTheAveragesOfTheirBlocks) {
    const struct {
        const char* name;
        int width, height, depth, colourType;
        bool interlaced;
        PictureSize box;
        int factor;  // the reduction the box allows
    } cases[] = {
        {"colour and alpha", 37, 23, 8, PNG_COLOR_TYPE_RGBA, false, {10, 10}, 3},
        {"interlaced colour and alpha", 37, 23, 8, PNG_COLOR_TYPE_RGBA, true, {10, 10}, 3},
        {"grey, the height deciding", 20, 45, 8, PNG_COLOR_TYPE_GRAY, false, {10, 11}, 4},
        {"interlaced 16-bit colour", 41, 30, 16, PNG_COLOR_TYPE_RGB, true, {8, 8}, 5},
        {"a box as large as the picture", 16, 12, 8, PNG_COLOR_TYPE_RGBA, false, {16, 12}, 1},
        {"a box wider than half the picture", 16, 12, 8, PNG_COLOR_TYPE_RGBA, true, {9, 9}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> bytes =
            EncodeVaried(c.width, c.height, c.depth, c.colourType, c.interlaced);
        CPicture whole, reduced;
        ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), whole));
        PictureSize size;
        ASSERT_TRUE(DecodePngToFit(bytes.data(), bytes.size(), c.box, reduced, size));
        EXPECT_EQ(size.width, c.width);
        EXPECT_EQ(size.height, c.height);
        const int width = (c.width + c.factor - 1) / c.factor;
        const int height = (c.height + c.factor - 1) / c.factor;
        ASSERT_EQ(reduced.m_header->biWidth, width);
        ASSERT_EQ(reduced.m_header->biHeight, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int channel = 0; channel < 4; ++channel)
                    EXPECT_NEAR(Channel(reduced, x, y, channel),
                                BlockAverage(whole, c.factor, x, y, channel), 1)
                        << "block " << x << "," << y << " channel " << channel;
    }
}

// An interlaced picture's sums are held for the whole reduced picture: where the box would leave
// more than kMostInterlacedReducedPixels, it is reduced further; a picture read in row order is
// not.
TEST(PngToFit, AnInterlacedPictureIsReducedFurtherWhereItsSumsWouldTakeTooMuch) {
    constexpr int kSide = 4200;  // halved: 2100 x 2100, more than 2^22 pixels
    for (const bool interlaced : {false, true}) {
        SCOPED_TRACE(interlaced ? "interlaced" : "in row order");
        const std::vector<BYTE> bytes =
            EncodeVaried(kSide, kSide, 8, PNG_COLOR_TYPE_GRAY, interlaced);
        CPicture whole, reduced;
        ASSERT_TRUE(DecodePng(bytes.data(), bytes.size(), whole));
        PictureSize size;
        ASSERT_TRUE(DecodePngToFit(bytes.data(), bytes.size(), {2000, 2000}, reduced, size));
        const int factor = interlaced ? 3 : 2;
        ASSERT_EQ(reduced.m_header->biWidth, kSide / factor);
        ASSERT_EQ(reduced.m_header->biHeight, kSide / factor);
        if (interlaced) {
            EXPECT_LE(static_cast<long long>(kSide / factor) * (kSide / factor),
                      kMostInterlacedReducedPixels);
        }
        for (const int at : {0, 17, kSide / factor - 1})
            for (int channel = 0; channel < 4; ++channel)
                EXPECT_NEAR(Channel(reduced, at, at, channel),
                            BlockAverage(whole, factor, at, at, channel), 1)
                    << "block " << at << " channel " << channel;
    }
}

TEST(PngToFit, CutFilesAreRefusedWhenReducedToo) {
    for (const bool interlaced : {false, true}) {
        const std::vector<BYTE> bytes = EncodeVaried(64, 64, 8, PNG_COLOR_TYPE_RGBA, interlaced);
        for (const std::size_t length : {std::size_t{30}, bytes.size() / 2, bytes.size() - 20}) {
            CPicture picture;
            PictureSize size;
            EXPECT_FALSE(DecodePngToFit(bytes.data(), length, {8, 8}, picture, size))
                << length << (interlaced ? " interlaced" : "");
        }
    }
}
