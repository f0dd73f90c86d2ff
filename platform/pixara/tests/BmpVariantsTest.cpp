// The bitmap variants cameras, scanners and old programs write (channel masks, OS/2 headers,
// run-length encoding) load with the colours they hold, and broken ones are refused before
// anything is allocated.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "testsupport/ScratchFolder.h"

using namespace fixtures;

namespace {

// Writes the low byte first and drops anything above 16 bits. The braces build the string from two
// characters, so a zero byte stays in it instead of ending it.
std::string Le16(std::uint32_t value) {
    return {static_cast<char>(value), static_cast<char>(value >> 8)};
}

// Low half first, so 2835 (0x0B13) becomes 13 0B 00 00. A negative number cast to unsigned keeps
// its two's complement bits: -2 becomes FE FF FF FF.
std::string Le32(std::uint32_t value) {
    return Le16(value & 0xFFFF) + Le16(value >> 16);
}

// Appends one character at a time, so zeros, which escapes and padding need, are kept. Values are
// 0 to 255.
std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (int value : values) bytes += static_cast<char>(value);
    return bytes;
}

// A Windows info header of `size` bytes (40, 56, 108, ...) or an OS/2 2.x one (16, 64); masks
// (red, green, blue, alpha) go inside headers of 52 bytes or more.
std::string InfoHeader(std::uint32_t size, int width, int height, int bits,
                       std::uint32_t compression, std::uint32_t coloursUsed = 0,
                       std::vector<std::uint32_t> masks = {}) {
    // A negative height goes through the unsigned cast unchanged in its bits, which is how the
    // top-down cases mark their row order. The image size after the compression is left 0.
    std::string info = Le32(size) + Le32(static_cast<std::uint32_t>(width)) +
                       Le32(static_cast<std::uint32_t>(height)) + Le16(1) +
                       Le16(static_cast<std::uint32_t>(bits)) + Le32(compression) + Le32(0) +
                       Le32(2835) + Le32(2835) + Le32(coloursUsed) + Le32(0);
    // Masks start at byte 40, right after the common fields. With a 40-byte header they must be
    // passed as the table of BitmapFile instead, since the resize below would cut them off here.
    for (std::uint32_t mask : masks) info += Le32(mask);
    // Pads with zeros to the size the header claims: four masks reach byte 56, and a 108-byte
    // header gets 52 zero bytes more.
    info.resize(size, '\0');
    return info;
}

// The 12-byte header of OS/2 1.x files.
std::string CoreHeader(int width, int height, int bits) {
    // Width and height take only 16 bits here, so the fields add up to 4 + 4 x 2 = 12 bytes.
    return Le32(12) + Le16(static_cast<std::uint32_t>(width)) +
           Le16(static_cast<std::uint32_t>(height)) + Le16(1) +
           Le16(static_cast<std::uint32_t>(bits));
}

// A whole file: the file header, then the info header, the masks or colour table, the pixels.
std::string BitmapFile(const std::string& info, const std::string& table,
                       const std::string& pixels) {
    // The pixels follow the table directly. With a 40-byte header and three masks the offset is 14
    // + 40 + 12 = 66, and eight bytes of pixels give a file size of 74.
    const auto offset = static_cast<std::uint32_t>(14 + info.size() + table.size());
    return "BM" + Le32(offset + static_cast<std::uint32_t>(pixels.size())) + Le32(0) +
           Le32(offset) + info + table + pixels;
}

// Colour table entries B, G, R (and a fourth byte unless `os2Core`).
std::string Colours(const std::vector<Rgba>& colours, bool os2Core = false) {
    // Four colours take 16 bytes, or 12 with `os2Core`; a reader using the wrong entry size would
    // take every colour after the first from the wrong place.
    std::string table;
    for (const Rgba& colour : colours) {
        table += Bytes({colour.b, colour.g, colour.r});
        if (!os2Core) table += '\0';
    }
    return table;
}

const Rgba kRed{255, 0, 0}, kGreen{0, 255, 0}, kBlue{0, 0, 255}, kWhite{255, 255, 255};
const Rgba kSkipped{0, 0, 0, 0};  // pixels a run-length picture skips
const std::vector<Rgba> kTable{{0, 0, 0}, kRed, kGreen, kBlue};

// 2 x 2 pixels as shown: red, green over blue, white.
const std::vector<std::vector<Rgba>> kSquares{{kRed, kGreen}, {kBlue, kWhite}};

// 16-bit pixels of kSquares, bottom row first, in 5-6-5 and 1-5-5-5 (alpha bit set but on the
// white pixel).
const std::string kSquares565 = Le16(0x001F) + Le16(0xFFFF) + Le16(0xF800) + Le16(0x07E0);
// 0x8000 is the alpha bit: 0x801F is blue with it, 0x7FFF white without it. The unmasked case
// reads the same words as 5-5-5 and must ignore that bit. Two pixels fill four bytes, so rows need
// no padding.
const std::string kSquares1555 = Le16(0x801F) + Le16(0x7FFF) + Le16(0xFC00) + Le16(0x83E0);

// The refusal test leaves `shown` empty. The loading test takes the expected size from it, so
// there it needs at least one row, and rows of equal length.
struct Case {
    const char* name;
    std::string file;
    std::vector<std::vector<Rgba>> shown;  // rows as shown, top first
};

// Goes through a real file because PixLoad takes a path. A refused file gives an empty Picture,
// which the tests check as a truth value.
Picture Load(const std::string& bytes) {
    testsupport::ScratchFolder scratch;
    testsupport::WriteFileBytes(scratch / "a.bmp", bytes);
    Picture picture(PixCreate());
    if (!PixLoad(picture.get(), Wide(scratch / "a.bmp").c_str())) return Picture();
    return picture;
}

}  // namespace

TEST(BmpVariants, LoadWithTheColoursTheyHold) {
    const std::vector<std::vector<Rgba>> squaresWhiteClear{{kRed, kGreen},
                                                           {kBlue, {255, 255, 255, 0}}};
    // In the first RLE8 case 4,1 draws four red pixels in the bottom row and 0,0 ends it. Then 0,3
    // announces three literal indexes, 2,3,2, with a zero to make their count even. 0,2,0,1 moves
    // no column and one row on, from column 3, so 1,3 puts blue at column 3 of the next row, and
    // 0,1 ends the bitmap. The pixels jumped over stay kSkipped. The top-down case holds the same
    // bytes and shows the rows in the opposite order.
    const Case cases[] = {
        {"bit fields 5-6-5 after a 40-byte header",
         BitmapFile(InfoHeader(40, 2, 2, 16, 3), Le32(0xF800) + Le32(0x07E0) + Le32(0x001F),
                    kSquares565),
         kSquares},
        {"bit fields 1-5-5-5 with alpha inside a V3 header",
         BitmapFile(InfoHeader(56, 2, 2, 16, 3, 0, {0x7C00, 0x03E0, 0x001F, 0x8000}), "",
                    kSquares1555),
         squaresWhiteClear},
        {"unmasked 16 bits are 5-5-5", BitmapFile(InfoHeader(40, 2, 2, 16, 0), "", kSquares1555),
         kSquares},
        {"32-bit R, G, B, A byte order in a top-down V4 header",
         BitmapFile(
             InfoHeader(108, 2, -2, 32, 3, 0, {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000}), "",
             Bytes({255, 0, 0, 255, 0, 255, 0, 128, 0, 0, 255, 255, 255, 255, 255, 255})),
         {{kRed, {0, 255, 0, 128}}, {kBlue, kWhite}}},
        {"32-bit X8 R8 G8 B8: the unused byte is no alpha",
         BitmapFile(InfoHeader(56, 2, 2, 32, 3, 0, {0xFF0000, 0xFF00, 0xFF, 0}), "",
                    Bytes({255, 0, 0, 7, 255, 255, 255, 7, 0, 0, 255, 9, 0, 255, 0, 9})),
         kSquares},
        {"a colour without a mask is 0",
         BitmapFile(InfoHeader(40, 2, 2, 16, 3), Le32(0xF800) + Le32(0) + Le32(0x001F),
                    kSquares565),
         {{kRed, {0, 0, 0}}, {kBlue, {255, 0, 255}}}},
        {"OS/2 1.x header with 3-byte colours",
         BitmapFile(CoreHeader(2, 2, 8), Colours(kTable, true), Bytes({3, 0, 0, 0, 1, 2, 0, 0})),
         {{kRed, kGreen}, {kBlue, {0, 0, 0}}}},
        {"OS/2 2.x header, 4 bits",
         BitmapFile(InfoHeader(64, 2, 2, 4, 0, 4), Colours(kTable),
                    Bytes({0x30, 0, 0, 0, 0x12, 0, 0, 0})),
         {{kRed, kGreen}, {kBlue, {0, 0, 0}}}},
        {"colour table shorter than the depth allows",
         BitmapFile(InfoHeader(40, 2, 1, 8, 0, 4), Colours(kTable), Bytes({1, 3, 0, 0})),
         {{kRed, kBlue}}},
        {"RLE8: run, literal with padding, delta, end of bitmap",
         BitmapFile(InfoHeader(40, 4, 3, 8, 1, 4), Colours(kTable),
                    Bytes({4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 2, 0, 1, 1, 3, 0, 1})),
         {{kSkipped, kSkipped, kSkipped, kBlue},
          {kGreen, kBlue, kGreen, kSkipped},
          {kRed, kRed, kRed, kRed}}},
        {"RLE8 top-down",
         BitmapFile(InfoHeader(40, 4, -3, 8, 1, 4), Colours(kTable),
                    Bytes({4, 1, 0, 0, 0, 3, 2, 3, 2, 0, 0, 2, 0, 1, 1, 3, 0, 1})),
         {{kRed, kRed, kRed, kRed},
          {kGreen, kBlue, kGreen, kSkipped},
          {kSkipped, kSkipped, kSkipped, kBlue}}},
        {"RLE8 runs and literals past the row's end are cut there",
         BitmapFile(InfoHeader(40, 2, 2, 8, 1, 4), Colours(kTable),
                    Bytes({5, 1, 0, 0, 0, 3, 2, 3, 1, 0, 0, 1})),
         {{kGreen, kBlue}, {kRed, kRed}}},
        {"RLE4: alternating run and odd literal",
         BitmapFile(InfoHeader(40, 5, 2, 4, 2, 4), Colours(kTable),
                    Bytes({5, 0x12, 0, 0, 0, 3, 0x31, 0x20, 0, 1})),
         {{kBlue, kRed, kGreen, kSkipped, kSkipped}, {kRed, kGreen, kRed, kGreen, kRed}}},
    };
    for (const Case& c : cases) {
        const Picture picture = Load(c.file);
        // Asserts because everything below needs a picture; the pixel checks only expect, so one
        // run lists each wrong pixel.
        ASSERT_TRUE(picture) << c.name;
        const int height = static_cast<int>(c.shown.size());
        const int width = static_cast<int>(c.shown[0].size());
        ASSERT_EQ(PixWidth(picture.get()), width) << c.name;
        ASSERT_EQ(PixHeight(picture.get()), height) << c.name;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                EXPECT_EQ(PixelAt(picture.get(), x, y), c.shown[y][x])
                    << c.name << " at " << x << "," << y;
    }
}

TEST(BmpVariants, BrokenOrUnsupportedOnesAreRefused) {
    // Three masks of four bytes, placed after a 40-byte header as its table.
    const std::string masks565 = Le32(0xF800) + Le32(0x07E0) + Le32(0x001F);
    // Most cases spoil a single thing in a file that is otherwise well formed. The literal
    // announces four bytes and has two, the delta has one of its two bytes, and 0xF0F0 has two
    // separate groups of bits. Compression 3 means bit fields after a Windows header but Huffman
    // coding in the 64-byte OS/2 one, so the header's size has to decide.
    const Case cases[] = {
        {"RLE8 ending before the end-of-bitmap escape and the last row",
         BitmapFile(InfoHeader(40, 4, 3, 8, 1, 4), Colours(kTable), Bytes({4, 1, 0, 0})),
         {}},
        {"RLE8 literal running past the data",
         BitmapFile(InfoHeader(40, 4, 1, 8, 1, 4), Colours(kTable), Bytes({0, 4, 1, 2})),
         {}},
        {"RLE8 delta cut short",
         BitmapFile(InfoHeader(40, 4, 1, 8, 1, 4), Colours(kTable), Bytes({0, 2, 1})),
         {}},
        {"RLE8 claiming 4000 x 4000 pixels from 2 bytes",
         BitmapFile(InfoHeader(40, 4000, 4000, 8, 1, 4), Colours(kTable), Bytes({0, 1})),
         {}},
        {"RLE8 at 4 bits",
         BitmapFile(InfoHeader(40, 4, 1, 4, 1, 4), Colours(kTable), Bytes({0, 1})),
         {}},
        {"colour table claiming more entries than the depth allows",
         BitmapFile(InfoHeader(40, 2, 1, 8, 0, 300), Colours(kTable), Bytes({1, 3, 0, 0})),
         {}},
        {"mask with a gap",
         BitmapFile(InfoHeader(40, 2, 2, 16, 3), Le32(0xF0F0) + Le32(0x0F00) + Le32(0x000F),
                    kSquares565),
         {}},
        {"bit fields at 24 bits",
         BitmapFile(InfoHeader(40, 2, 1, 24, 3), masks565, std::string(8, '\0')),
         {}},
        {"bit fields cut off", BitmapFile(InfoHeader(40, 2, 2, 16, 3), "", ""), {}},
        {"16-bit rows cut short",
         BitmapFile(InfoHeader(40, 2, 2, 16, 3), masks565, kSquares565.substr(0, 6)),
         {}},
        {"OS/2 2.x Huffman coding",
         BitmapFile(InfoHeader(64, 2, 2, 1, 3, 2), Colours(kTable).substr(0, 8),
                    std::string(8, '\0')),
         {}},
        {"JPEG inside a bitmap",
         BitmapFile(InfoHeader(40, 2, 2, 24, 4), "", std::string(16, '\0')),
         {}},
        {"OS/2 1.x header cut off", BitmapFile(CoreHeader(2, 2, 8), "", "").substr(0, 20), {}},
    };
    // Expects rather than asserts, so that one file wrongly loaded does not hide the cases after
    // it.
    for (const Case& c : cases) EXPECT_FALSE(Load(c.file)) << c.name;
}
