// The library's own bitmap reader: which headers it accepts, and how rows, colour tables and
// alpha come out.
#include <cstring>

#include "BmpFile.h"
#include "MediaryFixtures.h"
#include "PictureFile.h"

namespace mediarytest {
namespace {

// Overwrites bytes in place: as many are replaced as are put in, so the file keeps its length and
// the fields after the patch keep their offsets. The text is taken by value, which leaves the
// caller's good file unchanged for the next case.
std::string Patched(std::string bytes, std::size_t at, std::string with) {
    return bytes.replace(at, with.size(), with);
}

// Hands over the complete file, so the count of bytes at hand and the file's size are the same
// here; the last check of the layout test passes them apart.
bool AcceptsHeaders(const std::string& file, BmpLayout& layout) {
    return ReadBmpLayout(reinterpret_cast<const BYTE*>(file.data()), file.size(), file.size(),
                         layout);
}

TEST(BmpLayoutTest, SizesComeFromTheHeadersAndAreCheckedAgainstTheFile) {
    // Three pixels at 24 bits take 9 bytes, padded to 12 for each row, so two rows make 24. The
    // negative height marks rows stored from the top; the layout gives it back as height 2 with
    // topDown set.
    const std::string good = BmpFileBytes(3, -2, 24, std::string(2 * 12, '\0'));
    BmpLayout layout;
    ASSERT_TRUE(AcceptsHeaders(good, layout));
    EXPECT_EQ(layout.width, 3);
    EXPECT_EQ(layout.height, 2);
    EXPECT_TRUE(layout.topDown);
    EXPECT_EQ(layout.rowBytes, 12u);
    EXPECT_EQ(layout.imageBytes, 24u);
    EXPECT_EQ(layout.dataOffset, 54u);
    EXPECT_TRUE(AcceptsHeaders(Patched(good, 34, std::string("\xFF\xFF\xFF\x7F", 4)), layout))
        << "the stored image size is not believed, it is computed";

    // Eight pixels at 4 bits fill exactly one 4-byte row. The sixteen colours of 4 bytes each push
    // the rows from offset 54 to 118.
    const std::string palette =
        BmpFileBytes(8, 1, 4, std::string(4, '\0'), std::string(16 * 4, 'c'));
    ASSERT_TRUE(AcceptsHeaders(palette, layout));
    EXPECT_EQ(layout.colours, 16u);
    EXPECT_EQ(layout.dataOffset, 54u + 64);

    // Most cases overwrite one header field of a file that was accepted above, so the refusal
    // comes from that field. Values are little-endian, and the strings carry explicit lengths
    // because they contain zero bytes. In the last case 0x11 claims 17 colours where 4 bits can
    // name 16.
    const std::pair<const char*, std::string> refused[] = {
        {"not BM", Patched(good, 0, "MB")},
        {"core header", Patched(good, 14, std::string("\x0C\0\0\0", 4))},
        {"V5 header", Patched(good, 14, std::string("\x7C\0\0\0", 4))},
        {"zero width", Patched(good, 18, std::string("\0\0\0\0", 4))},
        {"negative width", Patched(good, 18, std::string("\xFF\xFF\xFF\xFF", 4))},
        {"zero height", Patched(good, 22, std::string("\0\0\0\0", 4))},
        {"most negative height", Patched(good, 22, std::string("\0\0\0\x80", 4))},
        {"more pixels than allowed", Patched(good, 18, std::string("\xFF\xFF\xFF\x7F", 4))},
        {"bit fields", Patched(good, 30, std::string("\x03\0\0\0", 4))},
        {"depth 2", Patched(good, 28, std::string("\x02\0", 2))},
        {"rows missing", good.substr(0, good.size() - 1)},
        {"gap before the rows", Patched(good, 10, std::string("\x40\0\0\0", 4))},
        {"colour table on a 24-bit bitmap", Patched(good, 46, std::string("\x01\0\0\0", 4))},
        {"more colours than the depth has", Patched(palette, 46, std::string("\x11\0\0\0", 4))},
    };
    for (const auto& [name, bytes] : refused) EXPECT_FALSE(AcceptsHeaders(bytes, layout)) << name;
    // The file is long enough, but only 53 bytes are at hand, one less than the 14-byte file
    // header and the 40-byte info header together.
    EXPECT_FALSE(
        ReadBmpLayout(reinterpret_cast<const BYTE*>(good.data()), 53, good.size(), layout));
}

class BmpFileTest : public ::testing::Test {
protected:
    // Loads the bitmap through the library's picture loading, as 32 bits.
    ThumbnailPicture Load(const std::string& bytes) {
        const fs::path file = m_scratch / "picture.bmp";
        testsupport::WriteFileBytes(file, bytes);
        OwnedPicture picture = LoadPictureFile(WidePath(file));
        ThumbnailPicture result;
        // A picture that did not load comes back with no pixels; the tests check the pixel count
        // before they look at a pixel.
        if (!picture) return result;
        result.header = *PixHeader(picture.get());
        const BYTE* pixels = PixBits(picture.get());
        // The pixels are copied out, so the result does not depend on the picture, which is local
        // to this call.
        result.pixels.assign(pixels, pixels + PixByteSize(picture.get()));
        return result;
    }

    testsupport::ScratchFolder m_scratch;
};

TEST_F(BmpFileTest, RowsStoredFromTheTopComeOutUpright) {
    PixImage* image = PixCreate();
    // Two 24-bit pixels take 6 bytes and two zero bytes pad the row to 8. With height -2 the first
    // 8 bytes are the top row.
    const std::string rows = std::string("\x01\x02\x03\x04\x05\x06\0\0", 8) +
                             std::string("\x11\x12\x13\x14\x15\x16\0\0", 8);
    testsupport::WriteFileBytes(m_scratch / "t.bmp", BmpFileBytes(2, -2, 24, rows));
    ASSERT_TRUE(LoadBmpFile(WidePath(m_scratch / "t.bmp"), image));
    EXPECT_EQ(PixBitCount(image), 24);
    EXPECT_EQ(PixHeight(image), 2);
    // The picture's first row in memory is its bottom row: the file's second row.
    EXPECT_EQ(std::memcmp(PixBits(image), rows.data() + 8, 8), 0);
    EXPECT_EQ(std::memcmp(PixBits(image) + 8, rows.data(), 8), 0);
    PixFree(image);
}

TEST_F(BmpFileTest, ColourTablesAndAlphaComeOutAsThePictureMeans) {
    // 2 x 1 at 8 bits with two colours; rows are 4 bytes.
    const std::string palette("\x10\x20\x30\x00\xA0\xB0\xC0\x00", 8);
    // The indices 1 and 0 pick the second colour, then the first. The fourth byte of both table
    // entries is zero, yet the pixels must come out opaque: it is not an alpha value.
    ThumbnailPicture picture = Load(BmpFileBytes(2, 1, 8, std::string("\x01\x00\0\0", 4), palette));
    ASSERT_EQ(picture.pixels.size(), 8u);
    EXPECT_EQ(PixelAt(picture, 0, 0), (Pixel{0xA0, 0xB0, 0xC0, 255}));
    EXPECT_EQ(PixelAt(picture, 1, 0), (Pixel{0x10, 0x20, 0x30, 255}));

    picture = Load(BmpFileBytes(2, 1, 32, std::string("\x01\x02\x03\x00\x04\x05\x06\x00", 8)));
    ASSERT_EQ(picture.pixels.size(), 8u);
    EXPECT_EQ(PixelAt(picture, 0, 0), (Pixel{1, 2, 3, 255})) << "alpha unused: opaque";

    // One nonzero fourth byte is enough to make the alpha count for the whole picture, so the
    // first pixel, with the same bytes as before, is now transparent.
    picture = Load(BmpFileBytes(2, 1, 32, std::string("\x01\x02\x03\x00\x04\x05\x06\x80", 8)));
    ASSERT_EQ(picture.pixels.size(), 8u);
    EXPECT_EQ(PixelAt(picture, 0, 0), (Pixel{1, 2, 3, 0})) << "alpha in use: kept";
    EXPECT_EQ(PixelAt(picture, 1, 0), (Pixel{4, 5, 6, 0x80}));
}

TEST_F(BmpFileTest, FilesOtherThanBitmapsAreLeftToTheImageLibrary) {
    PixImage* image = PixCreate();
    WriteSolidPicture(m_scratch / "p.png", 4, 4, {1, 2, 3, 255});
    EXPECT_FALSE(LoadBmpFile(WidePath(m_scratch / "p.png"), image));
    EXPECT_FALSE(LoadBmpFile(WidePath(m_scratch / "absent.bmp"), image));
    EXPECT_FALSE(LoadBmpFile(WidePath(m_scratch.Path()), image)) << "a folder";
    PixFree(image);
    // A refusal by LoadBmpFile is not the end for a picture: the general loader still opens the
    // PNG that was refused above.
    const OwnedPicture loaded = LoadPictureFile(WidePath(m_scratch / "p.png"));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(PixWidth(loaded.get()), 4);
}

}  // namespace
}  // namespace mediarytest
