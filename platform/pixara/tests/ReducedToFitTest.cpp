// BMP, GIF and TIFF pictures decoded for a box much smaller than themselves are read row by row
// (a TIFF in tiles or planes: band by band) and reduced as they are read: each block of k x k
// pixels becomes the average of what the whole decode gives there. TIFFs read that way give what
// libtiff's own whole-picture reader gives, whatever their layout and orientation.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "BlockAverages.h"
#include "Codecs.h"
#include "PictureFixtures.h"
#include "testsupport/ScratchFolder.h"

namespace {

using namespace fixtures;

// Varied colours, so that every block has an average of its own; at most 216 of them (for GIF),
// with some transparent pixels when asked.
TestImage Varied(int width, int height, bool transparentSpots = false) {
    TestImage image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int i = x * 7 + y * 13;
            image.At(x, y) = {static_cast<BYTE>(i % 6 * 51), static_cast<BYTE>(i / 6 % 6 * 51),
                              static_cast<BYTE>(i / 36 % 6 * 51),
                              static_cast<BYTE>(transparentSpots && i % 11 == 0 ? 0 : 255)};
        }
    return image;
}

// An RLE8 bitmap of the picture's red values as indexes into a grey table: each row's pixels as
// runs of two (a literal for an odd one left), then an end of line; after the last, end of
// bitmap.
std::string EncodeRle8(const TestImage& image) {
    std::string rows;
    for (int y = image.height - 1; y >= 0; --y) {
        int x = 0;
        for (; x + 1 < image.width; x += 2) {
            rows += {'\x01', static_cast<char>(image.At(x, y).r)};
            rows += {'\x01', static_cast<char>(image.At(x + 1, y).r)};
        }
        if (x < image.width) rows += {'\x01', static_cast<char>(image.At(x, y).r)};
        rows += {'\0', '\0'};
    }
    rows += {'\0', '\x01'};
    std::vector<Rgba> greys;
    for (int level = 0; level < 256; ++level)
        greys.push_back({BYTE(level), BYTE(level), BYTE(level)});
    std::string bytes = EncodeBmp8(TestImage(image.width, image.height), greys);
    const std::size_t data =
        bytes.size() - static_cast<std::size_t>((image.width + 3) / 4 * 4) * image.height;
    bytes.resize(data);
    bytes += rows;
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
    };
    put32(2, static_cast<std::uint32_t>(bytes.size()));
    put32(30, 1);  // BI_RLE8
    put32(34, static_cast<std::uint32_t>(rows.size()));
    return bytes;
}

// libtiff's own whole-picture reader's picture, as B, G, R, A rows from the top with straight
// alpha: what the library's reader gives.
std::vector<BYTE> LibtiffPicture(const std::string& bytes, int& width, int& height) {
    testsupport::ScratchFolder scratch;
    const std::string path = (scratch / "picture.tif").string();
    testsupport::WriteFileBytes(path, bytes);
    TIFF* tiff = TIFFOpen(path.c_str(), "r");
    std::uint32_t w = 0, h = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &h);
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(w) * h);
    const int read = TIFFReadRGBAImageOriented(tiff, w, h, raster.data(), ORIENTATION_TOPLEFT, 1);
    TIFFClose(tiff);
    if (!read) return {};
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    std::vector<BYTE> pixels;
    for (const std::uint32_t value : raster) {
        const unsigned alpha = TIFFGetA(value);
        const auto straight = [&](unsigned channel) {
            return static_cast<BYTE>(alpha == 0 || alpha == 255
                                         ? channel
                                         : std::min(255u, (channel * 255 + alpha / 2) / alpha));
        };
        pixels.insert(pixels.end(), {straight(TIFFGetB(value)), straight(TIFFGetG(value)),
                                     straight(TIFFGetR(value)), static_cast<BYTE>(alpha)});
    }
    return pixels;
}

struct Case {
    std::string name;
    std::string bytes;
};

std::vector<Case> Pictures() {
    const TestImage photo = Varied(45, 31);
    const TestImage spotted = Varied(45, 31, true);
    TestImage indexes(45, 31);
    for (int y = 0; y < 31; ++y)
        for (int x = 0; x < 45; ++x) indexes.At(x, y).r = static_cast<BYTE>((x * 5 + y * 3) % 256);
    std::vector<Rgba> palette;
    for (int i = 0; i < 256; ++i) palette.push_back({BYTE(i), BYTE(255 - i), BYTE(i * 3)});
    std::vector<Case> cases{
        {"bmp, rows from the bottom", EncodeBmp24(photo)},
        {"bmp, rows from the top", EncodeBmp24(photo, true)},
        {"bmp with alpha", EncodeBmp32(spotted)},
        {"bmp of 8 bits", EncodeBmp8(indexes, palette)},
        {"bmp, run-length coded", EncodeRle8(indexes)},
        {"gif with transparent pixels", EncodeGif(spotted)},
        {"interlaced gif", EncodeGif(spotted, true)},
        {"tiff in strips", EncodeTiff(spotted, {.rowsPerStrip = 4})},
        {"tiff in one packed strip",
         EncodeTiff(photo, {.compression = COMPRESSION_PACKBITS, .rowsPerStrip = 31})},
        {"grey tiff, uncompressed",
         EncodeTiff(photo, {.compression = COMPRESSION_NONE, .grey = true})},
        {"tiff in tiles", EncodeTiff(spotted, {.tiled = true})},
        {"tiff in planes", EncodeTiff(spotted, {.separatePlanes = true})},
        {"tiff in tiles of planes", EncodeTiff(spotted, {.tiled = true, .separatePlanes = true})},
    };
    for (std::uint16_t orientation = ORIENTATION_TOPRIGHT; orientation <= ORIENTATION_LEFTBOT;
         ++orientation) {
        const std::string name = " stored in orientation " + std::to_string(orientation);
        cases.push_back(
            {"tiff" + name, EncodeTiff(photo, {.orientation = orientation, .rowsPerStrip = 4})});
        cases.push_back(
            {"tiled tiff" + name, EncodeTiff(photo, {.tiled = true, .orientation = orientation})});
    }
    return cases;
}

TEST(ReducedToFit, BmpGifAndTiffComeReducedToTheAveragesOfTheirBlocks) {
    // 45 x 31 into 10 x 10 leaves a reduction of 4 (the width deciding): 12 x 8 blocks, those of
    // the last column and row cut short.
    const PictureSize box{10, 10};
    constexpr int kFactor = 4;
    for (const Case& c : Pictures()) {
        SCOPED_TRACE(c.name);
        const auto* data = reinterpret_cast<const BYTE*>(c.bytes.data());
        CPicture whole, reduced;
        ASSERT_TRUE(DecodePicture(data, c.bytes.size(), whole));
        PictureSize size;
        ASSERT_TRUE(DecodePictureToFit(data, c.bytes.size(), box, reduced, size));
        EXPECT_EQ(size.width, 45);
        EXPECT_EQ(size.height, 31);
        ASSERT_EQ(reduced.m_header->biWidth, 12);
        ASSERT_EQ(reduced.m_header->biHeight, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x)
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_EQ(Channel(reduced, x, y, channel),
                              BlockAverage(whole, kFactor, x, y, channel))
                        << "block " << x << "," << y << " channel " << channel;
    }
}

// An interlaced GIF's rows come in any order, so that a reduced one is summed whole and reduced
// further where those sums would take too much; a GIF decoded whole is never reduced, however
// large.
TEST(ReducedToFit, AnInterlacedGifDecodedWholeIsNotReduced) {
    constexpr int kSide = 2100;  // more than kMostInterlacedReducedPixels
    const std::string bytes = EncodeGif(Varied(kSide, kSide), true);
    const auto* data = reinterpret_cast<const BYTE*>(bytes.data());
    CPicture whole;
    ASSERT_TRUE(DecodePicture(data, bytes.size(), whole));
    EXPECT_EQ(whole.m_header->biWidth, kSide);
    EXPECT_EQ(whole.m_header->biHeight, kSide);
    CPicture reduced;
    PictureSize size;
    ASSERT_TRUE(DecodePictureToFit(data, bytes.size(), {1000, 1000}, reduced, size));
    EXPECT_EQ(size.width, kSide);
    EXPECT_EQ(reduced.m_header->biWidth, kSide / 2);
}

TEST(ReducedToFit, TiffsGiveWhatLibtiffsWholePictureReaderGives) {
    for (const Case& c : Pictures()) {
        if (c.name.find("tiff") == std::string::npos) continue;
        SCOPED_TRACE(c.name);
        int width = 0, height = 0;
        const std::vector<BYTE> expected = LibtiffPicture(c.bytes, width, height);
        ASSERT_FALSE(expected.empty());
        CPicture picture;
        ASSERT_TRUE(
            DecodeTiff(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), picture));
        ASSERT_EQ(picture.m_header->biWidth, width);
        ASSERT_EQ(picture.m_header->biHeight, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                for (int channel = 0; channel < 4; ++channel)
                    ASSERT_EQ(Channel(picture, x, y, channel),
                              expected[(static_cast<std::size_t>(y) * width + x) * 4 + channel])
                        << "pixel " << x << "," << y << " channel " << channel;
    }
}

TEST(ReducedToFit, CutFilesAreRefusedWhenReducedToo) {
    for (const Case& c : Pictures()) {
        SCOPED_TRACE(c.name);
        for (const std::size_t length : {c.bytes.size() / 2, c.bytes.size() - 20}) {
            CPicture picture;
            PictureSize size;
            EXPECT_FALSE(DecodePictureToFit(reinterpret_cast<const BYTE*>(c.bytes.data()), length,
                                            {8, 8}, picture, size))
                << length;
        }
    }
}

}  // namespace
