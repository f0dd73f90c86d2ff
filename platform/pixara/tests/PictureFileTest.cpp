// Picture files: every format loads upright with the right colours and alpha, saving writes the
// format its extension names, EXIF orientations turn photos upright, a JPEG loaded for a smaller
// box comes reduced but never below its fit, and bad files fail cleanly.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PictureFixtures.h"
#include "testsupport/ScratchFolder.h"

using namespace fixtures;

namespace {

// Each quarter is 8 x 6 pixels at this size, so a sample taken one pixel in from a corner stays
// clear of the seams, where JPEG mixes neighbouring colours.
constexpr int kWidth = 16;
constexpr int kHeight = 12;

// Quarters with a half-transparent pixel at the top-left corner.
TestImage TranslucentQuarters() {
    TestImage image = Quarters(kWidth, kHeight);
    // ExpectCorners samples from (1, 1) inward and never sees this pixel. A test that cares about
    // alpha has to look at (0, 0) itself.
    image.At(0, 0) = {255, 0, 0, 128};
    return image;
}

// The four corners as shown match the expected picture's corners.
void ExpectCorners(PixImage* picture, const TestImage& expected, int tolerance,
                   const std::string& label) {
    // A failed ASSERT leaves this helper but not the test that called it. It still has to come
    // before the loop, so that a picture of the wrong size is not sampled at positions it may not
    // have.
    ASSERT_EQ(PixWidth(picture), expected.width) << label;
    ASSERT_EQ(PixHeight(picture), expected.height) << label;
    // For a 16 x 12 picture the samples are (1, 1), (14, 1), (1, 10) and (14, 10). With four
    // different quarter colours, any mirroring or turning puts a wrong colour on at least one of
    // them.
    for (const auto& [x, y] :
         std::vector<std::pair<int, int>>{{1, 1},
                                          {expected.width - 2, 1},
                                          {1, expected.height - 2},
                                          {expected.width - 2, expected.height - 2}})
        EXPECT_TRUE(IsNear(PixelAt(picture, x, y), expected.At(x, y), tolerance))
            << label << " at " << x << "," << y;
}

// The picture a viewer should show, stored the way a camera with that EXIF orientation would
// store it: the orientation tag says how to turn it back.
TestImage StoredAsCamera(const TestImage& shown, int orientation) {
    // Orientations 5 to 8 exchange rows and columns, so a shown 32 x 16 picture is stored as 16 x
    // 32.
    const bool swapped = orientation >= 5;
    TestImage stored(swapped ? shown.height : shown.width, swapped ? shown.width : shown.height);
    // The mirrored positions below are counted in the stored picture, so they need its sides and
    // not those of the shown one.
    const int W = stored.width, H = stored.height;
    for (int y = 0; y < shown.height; ++y)
        for (int x = 0; x < shown.width; ++x) {
            int sx = x, sy = y;
            // Orientation 1 matches no case and keeps sx = x, sy = y. As an example of a turn,
            // orientation 6 stores a shown 32 x 16 picture as 16 x 32, and the shown top-left (0,
            // 0) goes to sx = 0, sy = 32 - 1 - 0 = 31, the stored bottom-left.
            switch (orientation) {
                case 2:
                    sx = W - 1 - x;
                    break;
                case 3:
                    sx = W - 1 - x, sy = H - 1 - y;
                    break;
                case 4:
                    sy = H - 1 - y;
                    break;
                case 5:
                    sx = y, sy = x;
                    break;
                case 6:
                    sx = y, sy = H - 1 - x;
                    break;
                case 7:
                    sx = W - 1 - y, sy = H - 1 - x;
                    break;
                case 8:
                    sx = W - 1 - y, sy = x;
                    break;
            }
            // Every orientation maps shown pixels one to one onto stored ones, so the loop leaves
            // no stored pixel unset.
            stored.At(sx, sy) = shown.At(x, y);
        }
    return stored;
}

Picture LoadFile(const std::filesystem::path& path) {
    Picture picture(PixCreate());
    // A failed load comes back as an empty Picture, so callers check it with ASSERT_TRUE before
    // they use get().
    if (!PixLoad(picture.get(), Wide(path).c_str())) return nullptr;
    return picture;
}

}  // namespace

TEST(PixLoad, ReadsEveryFormatUprightWithItsAlpha) {
    testsupport::ScratchFolder scratch;
    const TestImage opaque = Quarters(kWidth, kHeight);
    const TestImage translucent = TranslucentQuarters();
    // GIF has no partial transparency: a pixel is either opaque or the transparent colour. The
    // corner is therefore fully clear here instead of half transparent as in the PNG, BMP and TIFF
    // cases.
    TestImage cutOut = Quarters(kWidth, kHeight);
    cutOut.At(0, 0) = {0, 0, 0, 0};
    // The red channel carries palette indexes for EncodeBmp8, 1 on the left half and 2 on the
    // right. Entry 0 of the table is black and no pixel uses it, so a reader that is off by one
    // entry shows a wrong colour.
    TestImage indexes(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) indexes.At(x, y).r = x < kWidth / 2 ? 1 : 2;
    const std::vector<Rgba> table{{0, 0, 0}, {255, 0, 0}, {0, 0, 255}};
    // The expected picture is the same lookup done by hand: index 1 becomes red and index 2
    // becomes blue, from top to bottom, so this one has two halves and not four quarters.
    TestImage paletted(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) paletted.At(x, y) = table[indexes.At(x, y).r];

    // The expected pointers refer to the local pictures above, which have to outlive the list of
    // cases. The tolerance is for the four sampled corners, while topLeft is checked separately
    // because the alpha under test sits at (0, 0).
    struct Case {
        std::string name;
        std::string bytes;
        const TestImage* expected;
        int tolerance;
        Rgba topLeft;  // the exact corner pixel, alpha included
    };
    // JPEG red is expected as 254 because of its colour conversion: 255, 0, 0 rounds to Y 76, Cb
    // 85, Cr 255, and back again red is 76 + 1.402 x 127 = 254. The lossless formats must give
    // their corner exactly.
    const std::vector<Case> cases{
        {"bottom-up.bmp", EncodeBmp24(opaque), &opaque, 0, {255, 0, 0, 255}},
        {"top-down.bmp", EncodeBmp24(opaque, true), &opaque, 0, {255, 0, 0, 255}},
        {"alpha.bmp", EncodeBmp32(translucent), &translucent, 0, {255, 0, 0, 128}},
        {"paletted.bmp", EncodeBmp8(indexes, table), &paletted, 0, {255, 0, 0, 255}},
        {"photo.jpg", EncodeJpeg(opaque), &opaque, 8, {254, 0, 0, 255}},
        {"print.jpg", EncodeCmykJpeg(opaque), &opaque, 8, {254, 0, 0, 255}},
        {"alpha.png", EncodePng(translucent), &translucent, 0, {255, 0, 0, 128}},
        {"cut-out.gif", EncodeGif(cutOut), &cutOut, 0, {0, 0, 0, 0}},
        {"alpha.tif", EncodeTiff(translucent), &translucent, 1, {255, 0, 0, 128}},
    };
    for (const Case& c : cases) {
        const auto path = scratch / c.name;
        testsupport::WriteFileBytes(path, c.bytes);
        Picture picture = LoadFile(path);
        ASSERT_TRUE(picture) << c.name;
        // Sources of 8 and 24 bits a pixel also have to arrive as 32-bit pictures.
        EXPECT_EQ(PixBitCount(picture.get()), 32) << c.name;
        ExpectCorners(picture.get(), *c.expected, c.tolerance, c.name);
        // The corner check is tighter than the one for the samples: the JPEG tolerance of 8
        // becomes 2 here, and the TIFF tolerance of 1 becomes 0.
        EXPECT_TRUE(IsNear(PixelAt(picture.get(), 0, 0), c.topLeft, c.tolerance > 1 ? 2 : 0))
            << c.name;
    }
}

TEST(PixLoad, TellsTheFormatByContentNotByName) {
    testsupport::ScratchFolder scratch;
    // The name promises a JPEG while the bytes are a PNG, so a loader that chose its decoder by
    // extension would fail on this file.
    testsupport::WriteFileBytes(scratch / "really-a-png.jpg", EncodePng(Quarters(8, 8)));
    Picture picture = LoadFile(scratch / "really-a-png.jpg");
    ASSERT_TRUE(picture);
    EXPECT_EQ(PixelAt(picture.get(), 0, 0), (Rgba{255, 0, 0, 255}));
}

TEST(PixLoad, AllZeroAlphaOfA32BitBmpMeansOpaque) {
    testsupport::ScratchFolder scratch;
    TestImage noAlpha = Quarters(4, 4);
    // The rule needs every alpha to be zero. The alpha.bmp case above, with opaque pixels around
    // one of alpha 128, keeps its values as stored.
    for (Rgba& pixel : noAlpha.pixels) pixel.a = 0;
    testsupport::WriteFileBytes(scratch / "x.bmp", EncodeBmp32(noAlpha));
    Picture picture = LoadFile(scratch / "x.bmp");
    ASSERT_TRUE(picture);
    EXPECT_EQ(PixelAt(picture.get(), 3, 3), (Rgba{255, 255, 255, 255}));
}

TEST(PixLoad, TurnsPhotosUprightByTheirExifOrientation) {
    // The sides differ, so a photo left unturned in orientations 5 to 8 already fails the size
    // check with 16 x 32. Wrong mirroring keeps the size and shows in the corner colours instead.
    const TestImage shown = Quarters(32, 16);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        // The orientation tag sits in a TIFF structure that declares its own byte order, and
        // cameras write both kinds, so each orientation is read in both.
        for (const bool bigEndian : {false, true}) {
            testsupport::ScratchFolder scratch;
            const auto path = scratch / "photo.jpg";
            testsupport::WriteFileBytes(
                path, WithExifOrientation(EncodeJpeg(StoredAsCamera(shown, orientation)),
                                          orientation, bigEndian));
            Picture picture = LoadFile(path);
            ASSERT_TRUE(picture) << orientation;
            ExpectCorners(
                picture.get(), shown, 8,
                "orientation " + std::to_string(orientation) + (bigEndian ? " (big-endian)" : ""));
        }
    }
}

TEST(PixLoad, RefusesBadFilesWithoutTouchingThePicture) {
    const std::string jpeg = EncodeJpeg(Quarters(64, 48));
    // A PNG starts with 8 signature bytes and 8 bytes of chunk length and type, which puts the
    // width at offset 16 and the height at 20. Patching them leaves the chunk's checksum stale, so
    // the cases expecting kPixLoadTooLarge also require that the claimed size is judged before
    // that checksum.
    const std::string png = EncodePng(Quarters(64, 48));
    const std::string gif = EncodeGif(Quarters(64, 48));
    const std::string tiff = EncodeTiff(Quarters(64, 48));
    // The BMP fields patched below are the data offset at 10, width at 18, height at 22,
    // compression at 30 and colour count at 46. The headers take 14 + 40 = 54 bytes, and the
    // pixels 64 x 3 = 192 bytes a row, so the whole file has 54 + 48 x 192 = 9270 bytes.
    const std::string bmp = EncodeBmp24(Quarters(64, 48));
    // The bytes come in by value, so the good file stays intact for the other cases, and calls can
    // be nested to patch two fields. The patch overwrites as many bytes as it has and shifts
    // nothing after it.
    auto patched = [](std::string bytes, std::size_t offset, std::string with) {
        return bytes.replace(offset, with.size(), with);
    };
    // BMP and little-endian TIFF store the low byte first, PNG the high byte first. 65000 is
    // 0xFDE8, so it is E8 FD 00 00 here and 00 00 FD E8 from be32.
    auto le32 = [](std::uint32_t value) {
        return std::string{static_cast<char>(value), static_cast<char>(value >> 8),
                           static_cast<char>(value >> 16), static_cast<char>(value >> 24)};
    };
    auto be32 = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 24), static_cast<char>(value >> 16),
                           static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    // Each refusal is named by PixLoadFailure, for the callers' messages.
    struct Case {
        std::string name;
        std::string bytes;
        INT failure;
    };
    std::string deepJpeg = jpeg;
    // The frame header begins with a two-byte marker and a two-byte length, so the sample
    // precision is the fifth byte, at offset 4.
    deepJpeg[deepJpeg.find("\xFF\xC0") + 4] = 12;
    // A 6000 x 6000 picture is taken where the data holds it; the coefficients of a progressive
    // JPEG at full colour resolution (as the fixtures write it) pass 1 GiB beyond 178 million
    // pixels: 15000 x 15000 is more, though fewer than any other picture may have.
    auto be16 = [](std::uint32_t value) {
        return std::string{static_cast<char>(value >> 8), static_cast<char>(value)};
    };
    // The byte at offset 1 of the frame header selects the coding, C0 for baseline and C2 for
    // progressive. Height and width follow the precision, at offsets 5 and 7. The scan data stays
    // that of the 64 x 48 picture, so a claim that passes the size limits runs out of data.
    auto jpegClaiming = [&](char marker, std::uint32_t side) {
        const std::size_t frame = jpeg.find("\xFF\xC0");
        return patched(patched(jpeg, frame + 1, std::string(1, marker)), frame + 5,
                       be16(side) + be16(side));
    };
    // The TIFF written by libtiff is little-endian; its first directory's ImageWidth and
    // ImageLength entries (tags 256 and 257) get the size.
    auto tiffClaiming = [&](std::uint32_t side) {
        std::string bytes = tiff;
        // The casts to an unsigned byte matter where char is signed: a byte such as 0x80 would
        // otherwise become negative and set all the higher bits of the result.
        const auto read16 = [&](std::size_t at) {
            return static_cast<std::uint8_t>(bytes[at]) | static_cast<std::uint8_t>(bytes[at + 1])
                                                              << 8;
        };
        // Bytes 4 to 7 of a TIFF hold the offset of its first directory. Three of them are enough
        // here, as they reach up to 16 MiB and this file is tiny.
        const std::size_t directory = static_cast<std::uint8_t>(bytes[4]) |
                                      static_cast<std::uint8_t>(bytes[5]) << 8 |
                                      static_cast<std::uint8_t>(bytes[6]) << 16;
        for (int i = 0; i < read16(directory); ++i) {
            // A directory is a two-byte entry count followed by entries of 12 bytes: tag, type,
            // value count and value.
            const std::size_t entry = directory + 2 + 12 * std::size_t(i);
            // The 10 bytes after the tag are rewritten as type 4 (a 32-bit number), count 1 and
            // the new side, so the claim holds whatever number type the entry had. The type string
            // needs its explicit length because it contains a zero byte.
            if (read16(entry) == 256 || read16(entry) == 257)
                bytes = patched(bytes, entry + 2, std::string("\x04\0", 2) + le32(1) + le32(side));
        }
        return bytes;
    };
    // Its length is what the cases use: the offset of the frame's width and height, after the
    // separator 0x2C and two bytes each for left and top. The search takes the first 0x2C in the
    // data, so the header and colour table before it must not contain that byte.
    const std::string gifFrame = gif.substr(0, gif.find('\x2C') + 5);
    // The expected reason depends on which check fails first. 20000 x 20000 is 400 million pixels,
    // over 2^28 = 268,435,456, so the size alone refuses it. 6000 x 6000 is 36 million and passes,
    // so the missing data decides: a BMP counts as cut short, the other formats as damaged. The
    // one-scan JPEG of 15000 x 15000, 225 million pixels, likewise gets past the size and fails on
    // its data. The most negative height is special because its positive counterpart does not fit
    // in 32 signed bits.
    const std::vector<Case> cases{
        {"zero bytes", "", kPixLoadCutShort},
        {"not a picture", "just some text, long enough to look at", kPixLoadNotAPicture},
        {"truncated jpeg", jpeg.substr(0, jpeg.size() / 2), kPixLoadCutShort},
        {"truncated png", png.substr(0, png.size() / 2), kPixLoadCutShort},
        {"truncated gif", gif.substr(0, gif.size() / 2), kPixLoadCutShort},
        {"truncated tiff", tiff.substr(0, tiff.size() / 2), kPixLoadCutShort},
        {"truncated bmp", bmp.substr(0, bmp.size() - 10), kPixLoadCutShort},
        {"bmp header only", bmp.substr(0, 54), kPixLoadCutShort},
        {"corrupt jpeg data", patched(jpeg, jpeg.size() / 2, std::string(64, '\xFF')),
         kPixLoadDamaged},
        {"corrupt png data", patched(png, png.size() / 2, std::string(16, '\x55')),
         kPixLoadDamaged},
        {"12-bit jpeg", deepJpeg, kPixLoadUnsupported},
        {"jpeg inside a bmp", patched(bmp, 30, le32(4)), kPixLoadUnsupported},
        {"bmp claiming 65000 x 40000", patched(patched(bmp, 18, le32(65000)), 22, le32(40000)),
         kPixLoadTooLarge},
        {"bmp claiming 0 x 0", patched(patched(bmp, 18, le32(0)), 22, le32(0)), kPixLoadDamaged},
        {"bmp claiming 2^28 + pixels", patched(patched(bmp, 18, le32(20000)), 22, le32(20000)),
         kPixLoadTooLarge},
        {"bmp claiming the most negative height", patched(bmp, 22, le32(0x80000000u)),
         kPixLoadDamaged},
        {"run-length bmp", patched(bmp, 30, le32(1)), kPixLoadDamaged},
        {"bmp with 300 colours at 8 bits",
         patched(EncodeBmp8(TestImage(4, 4), {{0, 0, 0}}), 46, le32(300)), kPixLoadDamaged},
        {"bmp data offset past the end", patched(bmp, 10, le32(0x7FFFFFF0)), kPixLoadDamaged},
        {"png claiming 65000 x 40000", patched(patched(png, 16, be32(65000)), 20, be32(40000)),
         kPixLoadTooLarge},
        {"png claiming 0 x 0", patched(patched(png, 16, be32(0)), 20, be32(0)), kPixLoadDamaged},
        {"bmp claiming 6000 x 6000", patched(patched(bmp, 18, le32(6000)), 22, le32(6000)),
         kPixLoadCutShort},
        {"gif screen and frame of 6000 x 6000",
         patched(patched(gif, 6, std::string("\x70\x17\x70\x17", 4)), gifFrame.size(),
                 std::string("\x70\x17\x70\x17", 4)),
         kPixLoadDamaged},
        {"gif screen and frame of 65535 x 65535",
         patched(patched(gif, 6, std::string(4, '\xFF')), gifFrame.size(), std::string(4, '\xFF')),
         kPixLoadTooLarge},
        {"tiff claiming 6000 x 6000", tiffClaiming(6000), kPixLoadDamaged},
        {"tiff claiming 20000 x 20000", tiffClaiming(20000), kPixLoadTooLarge},
        {"progressive jpeg claiming 6000 x 6000", jpegClaiming('\xC2', 6000), kPixLoadDamaged},
        {"progressive jpeg claiming 15000 x 15000", jpegClaiming('\xC2', 15000), kPixLoadTooLarge},
        {"one-scan jpeg claiming 15000 x 15000", jpegClaiming('\xC0', 15000), kPixLoadDamaged},
        {"gif screen and frame of 0 x 0",
         patched(patched(gif, 6, std::string(4, '\0')), gif.find('\x2C') + 5, std::string(4, '\0')),
         kPixLoadDamaged},
    };
    testsupport::ScratchFolder scratch;
    for (const Case& c : cases) {
        const auto path = scratch / "bad.bin";
        testsupport::WriteFileBytes(path, c.bytes);
        // A small picture of known colour goes into each load. If a refusal had resized or cleared
        // it, the width or the last pixel (2, 1) checked below would differ.
        Picture picture = SolidPicture(3, 2, 0xFF102030);
        EXPECT_EQ(PixLoad(picture.get(), Wide(path).c_str()), 0) << c.name;
        EXPECT_EQ(PixLoadFailure(), c.failure) << c.name;
        EXPECT_EQ(PixWidth(picture.get()), 3) << c.name;
        EXPECT_EQ(MemoryPixel(picture.get(), 2, 1), (Rgba{0x10, 0x20, 0x30, 0xFF})) << c.name;
        INT whole[2] = {};
        // The reducing loader has to refuse the same bytes for the same reason, and it gets the
        // picture that has just survived PixLoad.
        EXPECT_EQ(PixLoadToFit(picture.get(), Wide(path).c_str(), 8, 8, whole), 0) << c.name;
        EXPECT_EQ(PixLoadFailure(), c.failure) << c.name;
    }
    Picture picture(PixCreate());
    EXPECT_EQ(PixLoad(picture.get(), Wide(scratch / "missing.png").c_str()), 0);
    EXPECT_EQ(PixLoadFailure(), kPixLoadUnreadable);
    EXPECT_EQ(PixLoad(picture.get(), Wide(scratch.Path()).c_str()), 0);  // a folder
    EXPECT_EQ(PixLoadFailure(), kPixLoadUnreadable);
    // A pipe nobody writes to is refused at once instead of waiting for data.
    ASSERT_EQ(mkfifo((scratch / "pipe.png").c_str(), 0600), 0);
    EXPECT_EQ(PixLoad(picture.get(), Wide(scratch / "pipe.png").c_str()), 0);
    EXPECT_EQ(PixLoadFailure(), kPixLoadUnreadable);
    // A good picture with zeros after its data loads, but not once the file passes the cap of
    // 1 GiB (a sparse file, refused by its size before anything is read).
    const auto padded = scratch / "padded.bmp";
    testsupport::WriteFileBytes(padded, bmp);
    std::filesystem::resize_file(padded, bmp.size() + 4096);
    // The failure code follows the latest load: it was kPixLoadUnreadable after the pipe and must
    // be back at kPixLoadOk after this success.
    EXPECT_EQ(PixLoad(picture.get(), Wide(padded).c_str()), 1);
    EXPECT_EQ(PixLoadFailure(), kPixLoadOk);
    // 2^30 + 1 bytes is the smallest size over the cap, so this also pins the limit itself.
    std::filesystem::resize_file(padded, (std::uintmax_t{1} << 30) + 1);
    // The other picture holds the padded BMP by now, so a fresh 3 x 2 one shows whether the
    // refusal left it alone.
    Picture kept = SolidPicture(3, 2, 0xFF102030);
    EXPECT_EQ(PixLoad(kept.get(), Wide(padded).c_str()), 0);
    EXPECT_EQ(PixLoadFailure(), kPixLoadTooLarge);
    EXPECT_EQ(PixWidth(kept.get()), 3);
    EXPECT_EQ(PixLoad(picture.get(), nullptr), 0);
    EXPECT_EQ(PixLoad(nullptr, Wide(scratch / "bad.bin").c_str()), 0);
}

// Whether a file is a picture is told from its first bytes: every format PixLoad reads, damaged
// or not, and nothing else (a video, text, an empty, missing or irregular file).
TEST(PixIsPictureFile, TellsPicturesFromOtherFilesByTheirFirstBytes) {
    const std::string png = EncodePng(Quarters(16, 12));
    // The length is given because the data contains zero bytes, which would end a plain C string.
    // The literal is split after \x20 because the f of ftyp is a hexadecimal digit and would be
    // read as part of the escape.
    const std::string video(
        "\0\0\0\x20"
        "ftypisom\0\0\x02\0isomiso2avc1mp41",
        32);
    // The PNG signature is 8 bytes long, so its first 8 bytes alone count as a picture, although
    // nothing could be decoded from them, and 7 do not.
    const struct {
        const char* name;
        std::string bytes;
        INT picture;
    } cases[] = {
        {"jpeg", EncodeJpeg(Quarters(16, 12)), 1},
        {"png", png, 1},
        {"gif", EncodeGif(Quarters(16, 12)), 1},
        {"tiff", EncodeTiff(Quarters(16, 12)), 1},
        {"bmp", EncodeBmp24(Quarters(16, 12)), 1},
        {"png signature alone", png.substr(0, 8), 1},
        {"png cut before its signature ends", png.substr(0, 7), 0},
        {"mp4 video", video, 0},
        {"text", "just some text, long enough to look at", 0},
        {"zero bytes", "", 0},
    };
    testsupport::ScratchFolder scratch;
    for (const auto& c : cases) {
        const auto path = scratch / "file.bin";
        testsupport::WriteFileBytes(path, c.bytes);
        EXPECT_EQ(PixIsPictureFile(Wide(path).c_str()), c.picture) << c.name;
    }
    EXPECT_EQ(PixIsPictureFile(Wide(scratch / "missing.png").c_str()), 0);
    EXPECT_EQ(PixIsPictureFile(Wide(scratch.Path()).c_str()), 0);  // a folder
    ASSERT_EQ(mkfifo((scratch / "pipe.png").c_str(), 0600), 0);    // answered at once, unread
    EXPECT_EQ(PixIsPictureFile(Wide(scratch / "pipe.png").c_str()), 0);
    EXPECT_EQ(PixIsPictureFile(nullptr), 0);
}

// A JPEG is decoded reduced by 1/8, 1/4 or 1/2, a PNG, GIF, TIFF or BMP by any whole factor, as
// far as it still covers its fit into the box; a picture that no reduction leaves large enough
// loads whole.
// JPEGs of 12 bits a sample, which Debian 12's libjpeg-turbo cannot decode, are refused with a
// trace line that says why.
TEST(PixLoad, RefusesTwelveBitJpegsNamingTheReason) {
    testsupport::ScratchFolder scratch;
    // The variable names the file that receives the trace, so it has to be set before the load
    // that writes the line looked for below.
    setenv("QUELLARY_TRACE", (scratch / "trace.txt").c_str(), 1);
    std::string jpeg = EncodeJpeg(Quarters(16, 16));
    const std::size_t frame = jpeg.find("\xFF\xC0");
    ASSERT_NE(frame, std::string::npos);
    // This makes sure the byte about to be patched really is the precision, 8 in the file as
    // encoded. Otherwise the load could fail for some other reason.
    ASSERT_EQ(jpeg[frame + 4], 8);
    jpeg[frame + 4] = 12;
    testsupport::WriteFileBytes(scratch / "deep.jpg", jpeg);
    Picture picture(PixCreate());
    EXPECT_EQ(PixLoad(picture.get(), Wide(scratch / "deep.jpg").c_str()), 0);
    const std::string trace = testsupport::ReadFileBytes(scratch / "trace.txt");
    EXPECT_NE(trace.find("deep.jpg is a 12-bit JPEG; only 8-bit JPEGs can be read"),
              std::string::npos)
        << trace;
}

TEST(PixLoadToFit, ReducesAJpegOrPngNoFurtherThanItsFitInTheBox) {
    struct Case {
        std::string name;
        std::string bytes;
        int width, height;              // the whole picture
        int boxWidth, boxHeight;        // what the caller fits it into
        int loadedWidth, loadedHeight;  // what it gets
    };
    const TestImage photo = Quarters(800, 600);
    const std::string jpeg = EncodeJpeg(photo);
    // The fit keeps the picture's proportions, and a reduction must not fall below it. In a box of
    // 101 x 76, 800 x 600 is scaled by 101 / 800 to about 101 x 76, so an eighth (100 x 75) is too
    // small and a quarter (200 x 150) is taken. For 130 x 100 the fit is 130 wide: a sixth gives
    // 133.3, rounded up to 134, while a seventh gives 115. The panorama's fit is 400 x 50, so it
    // may be lower than its box.
    const std::vector<Case> cases{
        {"an eighth is the box", jpeg, 800, 600, 100, 75, 100, 75},
        {"an eighth as high as the box", jpeg, 800, 600, 120, 75, 100, 75},
        {"a quarter", jpeg, 800, 600, 101, 76, 200, 150},
        {"a half when a quarter falls short", jpeg, 800, 600, 201, 151, 400, 300},
        {"whole when a half falls short", jpeg, 800, 600, 401, 301, 800, 600},
        {"whole when it fits the box", jpeg, 800, 600, 1024, 768, 800, 600},
        {"a panorama fitted by its width", EncodeJpeg(Quarters(1600, 200)), 1600, 200, 400, 100,
         400, 50},
        {"odd sizes round up", EncodeJpeg(Quarters(801, 601)), 801, 601, 100, 75, 101, 76},
        {"too small to reduce", EncodeJpeg(Quarters(12, 10)), 12, 10, 8, 8, 12, 10},
        {"print colours", EncodeCmykJpeg(photo), 800, 600, 200, 150, 200, 150},
        {"a png by any whole factor", EncodePng(photo), 800, 600, 130, 100, 134, 100},
        {"a gif by any whole factor", EncodeGif(photo), 800, 600, 130, 100, 134, 100},
        {"a tiff by any whole factor", EncodeTiff(photo), 800, 600, 130, 100, 134, 100},
        {"a bmp by any whole factor", EncodeBmp24(photo), 800, 600, 130, 100, 134, 100},
    };
    testsupport::ScratchFolder scratch;
    for (const Case& c : cases) {
        // One name without an extension serves every format, which works because the loader goes
        // by content.
        const auto path = scratch / "picture";
        testsupport::WriteFileBytes(path, c.bytes);
        Picture picture(PixCreate());
        INT whole[2] = {};
        ASSERT_EQ(PixLoadToFit(picture.get(), Wide(path).c_str(), c.boxWidth, c.boxHeight, whole),
                  1)
            << c.name;
        // The array receives the size of the picture in the file, not the reduced size that was
        // loaded.
        EXPECT_EQ(whole[0], c.width) << c.name;
        EXPECT_EQ(whole[1], c.height) << c.name;
        ExpectCorners(picture.get(), Quarters(c.loadedWidth, c.loadedHeight), 8, c.name);
    }
}

// The box is compared with the upright picture: a camera held sideways stores it turned, so its
// stored width is the shown height. The box here wants a quarter of the upright 256 x 128 photo;
// measured against the stored 128 x 256 it would take an eighth.
TEST(PixLoadToFit, TurnsReducedPhotosUprightAndMeasuresThemUpright) {
    // The upright fit in a box of 100 x 20 is 40 x 20, so an eighth (32 x 16) is too small and a
    // quarter (64 x 32) is right. Measured as stored, 128 x 256 would fit as 10 x 20, and an
    // eighth (16 x 32) would seem enough.
    const TestImage shown = Quarters(256, 128);
    testsupport::ScratchFolder scratch;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        const auto path = scratch / "photo.jpg";
        testsupport::WriteFileBytes(
            path, WithExifOrientation(EncodeJpeg(StoredAsCamera(shown, orientation)), orientation));
        Picture picture(PixCreate());
        INT whole[2] = {};
        ASSERT_EQ(PixLoadToFit(picture.get(), Wide(path).c_str(), 100, 20, whole), 1)
            << orientation;
        // The reported size is the upright one too, although orientations 5 to 8 have 128 x 256 in
        // the file.
        EXPECT_EQ(whole[0], 256) << orientation;
        EXPECT_EQ(whole[1], 128) << orientation;
        ExpectCorners(picture.get(), Quarters(64, 32), 8,
                      "orientation " + std::to_string(orientation));
    }
}

TEST(PixLoadToFit, RefusesWhatPixLoadRefusesAndBoxesWithoutPixels) {
    testsupport::ScratchFolder scratch;
    const std::string jpeg = EncodeJpeg(Quarters(64, 48));
    testsupport::WriteFileBytes(scratch / "good.jpg", jpeg);
    testsupport::WriteFileBytes(scratch / "truncated.jpg", jpeg.substr(0, jpeg.size() / 2));
    struct Case {
        std::string name;
        std::filesystem::path path;
        int boxWidth, boxHeight;
        bool withSize;
    };
    // The last three cases use a good file, so that the argument is the sole reason for the
    // refusal.
    const std::vector<Case> cases{
        {"truncated", scratch / "truncated.jpg", 16, 12, true},
        {"missing", scratch / "missing.jpg", 16, 12, true},
        {"no room for the size", scratch / "good.jpg", 16, 12, false},
        {"box without width", scratch / "good.jpg", 0, 12, true},
        {"box without height", scratch / "good.jpg", 16, -1, true},
    };
    for (const Case& c : cases) {
        Picture picture = SolidPicture(3, 2, 0xFF102030);
        // The sevens are a marker: a refused load must not write a size, not even zeros.
        INT whole[2] = {7, 7};
        EXPECT_EQ(PixLoadToFit(picture.get(), Wide(c.path).c_str(), c.boxWidth, c.boxHeight,
                               c.withSize ? whole : nullptr),
                  0)
            << c.name;
        EXPECT_EQ(PixWidth(picture.get()), 3) << c.name;
        EXPECT_EQ(MemoryPixel(picture.get(), 2, 1), (Rgba{0x10, 0x20, 0x30, 0xFF})) << c.name;
        EXPECT_EQ(whole[0], 7) << c.name;
    }
    INT whole[2] = {};
    EXPECT_EQ(PixLoadToFit(nullptr, Wide(scratch / "good.jpg").c_str(), 16, 12, whole), 0);
    EXPECT_EQ(PixLoadToFit(Picture(PixCreate()).get(), nullptr, 16, 12, whole), 0);
}

// Photo after photo of one size into one picture: the picture's buffer takes each decode, which
// gives the pixels a fresh picture gets; a decode to another size, or a failing one, does not use
// it (a failing decode of the same size keeps the size).
TEST(PixLoadToFit, LoadingAgainAtTheSameSizeReusesThePicturesBuffer) {
    testsupport::ScratchFolder scratch;
    const std::string first = EncodeJpeg(Quarters(400, 300));
    // This is stored turned but gets no orientation tag, so it loads as a different picture of the
    // same size. Pixels left over from the first photo would then show in the comparison below.
    const std::string second = EncodeJpeg(StoredAsCamera(Quarters(400, 300), 3));  // turned
    testsupport::WriteFileBytes(scratch / "first.jpg", first);
    testsupport::WriteFileBytes(scratch / "second.jpg", second);
    testsupport::WriteFileBytes(scratch / "small.jpg", EncodeJpeg(Quarters(40, 30)));
    testsupport::WriteFileBytes(scratch / "truncated.jpg", first.substr(0, first.size() / 2));
    INT whole[2] = {};
    Picture picture(PixCreate());
    ASSERT_EQ(PixLoadToFit(picture.get(), Wide(scratch / "first.jpg").c_str(), 100, 75, whole), 1);
    // The address is kept for comparison alone and is not read through, as a later load may
    // replace the buffer.
    const BYTE* buffer = PixBits(picture.get());
    ASSERT_EQ(PixLoadToFit(picture.get(), Wide(scratch / "second.jpg").c_str(), 100, 75, whole), 1);
    EXPECT_EQ(PixBits(picture.get()), buffer) << "the same buffer";
    // A picture without a previous buffer gives the reference for what the second photo should
    // look like.
    Picture fresh(PixCreate());
    ASSERT_EQ(PixLoadToFit(fresh.get(), Wide(scratch / "second.jpg").c_str(), 100, 75, whole), 1);
    EXPECT_EQ(
        std::memcmp(PixBits(picture.get()), PixBits(fresh.get()),
                    static_cast<std::size_t>(PixStride(fresh.get())) * PixHeight(fresh.get())),
        0);
    EXPECT_EQ(PixLoadToFit(picture.get(), Wide(scratch / "truncated.jpg").c_str(), 100, 75, whole),
              0);
    EXPECT_EQ(PixWidth(picture.get()), 100);
    EXPECT_EQ(PixHeight(picture.get()), 75);
    // 40 x 30 already fits the box, so it loads whole, and the picture has to give up its 100 x 75
    // size.
    ASSERT_EQ(PixLoadToFit(picture.get(), Wide(scratch / "small.jpg").c_str(), 100, 75, whole), 1);
    EXPECT_EQ(PixWidth(picture.get()), 40);
    ExpectCorners(picture.get(), Quarters(40, 30), 8, "a smaller photo");
}

TEST(PixSave, WritesTheFormatItsExtensionNamesAndReadsBack) {
    testsupport::ScratchFolder scratch;
    Picture original = ToPicture(TranslucentQuarters());
    struct Case {
        std::string name;
        std::string magic;
        int tolerance;
        bool keepsAlpha;
    };
    // The upper-case name checks that the extension is matched without regard to case. JPEG stores
    // no alpha, so the half-transparent corner must come back opaque, at 255 instead of 128.
    for (const Case& c : std::vector<Case>{{"copy.bmp", "BM", 0, true},
                                           {"COPY.BMP", "BM", 0, true},
                                           {"copy.png", "\x89PNG", 0, true},
                                           {"copy.jpg", "\xFF\xD8\xFF", 10, false},
                                           {"copy.jpeg", "\xFF\xD8\xFF", 10, false}}) {
        const auto path = scratch / c.name;
        ASSERT_TRUE(PixSave(original.get(), Wide(path).c_str())) << c.name;
        EXPECT_EQ(testsupport::ReadFileBytes(path).substr(0, c.magic.size()), c.magic) << c.name;
        Picture loaded = LoadFile(path);
        ASSERT_TRUE(loaded) << c.name;
        ExpectCorners(loaded.get(), TranslucentQuarters(), c.tolerance, c.name);
        EXPECT_EQ(PixelAt(loaded.get(), 0, 0).a, c.keepsAlpha ? 128 : 255) << c.name;
    }
}

TEST(PixSave, BmpRoundTripKeepsEveryByte) {
    testsupport::ScratchFolder scratch;
    TestImage image(7, 5);
    // The largest multiples, 34 x 7 = 238 and 34 x 5 = 170, still fit in a byte. Pixel 0 has alpha
    // 0 and a green of 255, so the colour of a fully transparent pixel has to survive too. The
    // other alphas are not zero, so the file is not taken for one without alpha.
    for (int i = 0; i < 35; ++i)
        image.pixels[i] = {static_cast<BYTE>(i * 7), static_cast<BYTE>(255 - i),
                           static_cast<BYTE>(i * 3), static_cast<BYTE>(i * 5)};
    Picture original = ToPicture(image);
    ASSERT_TRUE(PixSave(original.get(), Wide(scratch / "saved.bmp").c_str()));
    Picture loaded = LoadFile(scratch / "saved.bmp");
    ASSERT_TRUE(loaded);
    // Equal sizes have to be established first, or the comparison could read past the end of the
    // smaller buffer.
    ASSERT_EQ(PixByteSize(loaded.get()), PixByteSize(original.get()));
    EXPECT_EQ(
        std::memcmp(PixBits(loaded.get()), PixBits(original.get()), PixByteSize(original.get())),
        0);
}

TEST(PixSave, SavingOverAFileKeepsItsPermissions) {
    testsupport::ScratchFolder scratch;
    Picture picture = SolidPicture(4, 4, 0xFF00FF00);
    // 0640 and 0604 differ in whether the group or everyone else may read, so the two sets of bits
    // are seen to be kept separately. chmod sets the mode outright, whatever the process's umask
    // is.
    for (const mode_t mode : {0600, 0640, 0604}) {
        const auto path = scratch / "private.png";
        testsupport::WriteFileBytes(path, "old");
        ASSERT_EQ(chmod(path.c_str(), mode), 0);
        ASSERT_TRUE(PixSave(picture.get(), Wide(path).c_str()));
        struct stat saved {};
        ASSERT_EQ(stat(path.c_str(), &saved), 0);
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(saved.st_mode & 07777, mode) << std::oct << mode;
        // Without this, a save that left the old file in place would pass the permission check.
        EXPECT_EQ(testsupport::ReadFileBytes(path).substr(0, 4), "\x89PNG");
    }
}

// Both compressions write a PNG whatever the name says that reads back whole; the fast one is
// stored (larger than the picture's bytes), the small one is not; other values are refused.
TEST(PixSavePng, WritesAPngOfEitherCompressionAndRefusesOthers) {
    testsupport::ScratchFolder scratch;
    Picture original = ToPicture(TranslucentQuarters());
    // The sizes are indexed by the compression value itself, which relies on the two constants
    // being 0 and 1.
    std::size_t sizes[2] = {};
    for (const INT compression : {kPixPngSmallest, kPixPngFastest}) {
        const auto path = scratch / ("frame" + std::to_string(compression) + ".dat");
        ASSERT_TRUE(PixSavePng(original.get(), Wide(path).c_str(), compression));
        const std::string bytes = testsupport::ReadFileBytes(path);
        EXPECT_EQ(bytes.substr(0, 4), "\x89PNG") << compression;
        sizes[compression] = bytes.size();
        Picture loaded = LoadFile(path);
        ASSERT_TRUE(loaded) << compression;
        ExpectCorners(loaded.get(), TranslucentQuarters(), 0, "compression");
    }
    // The 16 x 12 picture takes 16 x 12 x 4 = 768 bytes. Stored data cannot be smaller than that,
    // since PNG adds a filter byte to each of the 12 rows and its chunks around them, while the
    // plain quarters compress well below it.
    EXPECT_LT(sizes[kPixPngSmallest], std::size_t(PixByteSize(original.get())));
    EXPECT_GT(sizes[kPixPngFastest], std::size_t(PixByteSize(original.get())));
    testsupport::WriteFileBytes(scratch / "keep.png", "old");
    // The value 2 has to be refused before the target is opened for writing, or the old contents
    // would be lost.
    EXPECT_EQ(PixSavePng(original.get(), Wide(scratch / "keep.png").c_str(), 2), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(scratch / "keep.png"), "old");
}

TEST(PixSave, RefusesWhatItCannotWriteAndKeepsTheOldFile) {
    testsupport::ScratchFolder scratch;
    Picture picture = SolidPicture(4, 4, 0xFF00FF00);
    // GIF can be loaded but not saved, so the name is a known picture format and still has to be
    // refused.
    testsupport::WriteFileBytes(scratch / "keep.gif", "old");
    EXPECT_EQ(PixSave(picture.get(), Wide(scratch / "keep.gif").c_str()), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(scratch / "keep.gif"), "old");
    EXPECT_EQ(PixSave(picture.get(), Wide(scratch / "no-extension").c_str()), 0);
    EXPECT_EQ(PixSave(picture.get(), Wide(scratch / "missing-folder" / "x.bmp").c_str()), 0);
    // A picture that was just created has no pixels yet, so there is nothing to write.
    Picture empty(PixCreate());
    EXPECT_EQ(PixSave(empty.get(), Wide(scratch / "empty.bmp").c_str()), 0);
    Picture paletted(PixCreate());
    // Loading turns paletted files into 32-bit pictures, so an 8-bit picture has to be made by
    // hand to check that saving refuses it.
    PixSetSize(paletted.get(), 4, 4, 8);
    EXPECT_EQ(PixSave(paletted.get(), Wide(scratch / "paletted.bmp").c_str()), 0);
    // Nothing but the old file is left: no temporary files.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.Path()),
                            std::filesystem::directory_iterator()),
              1);
}
