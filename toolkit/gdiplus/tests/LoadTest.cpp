// Loading: statuses by kind of bytes, the pixel formats and flags GDI+ reports for each file
// format, GIF frames and their delays, and the size limits checked before decoding.
#include "GdiPlusFixtures.h"
#include "PixelsBeyondFile.h"

#include "testsupport/ScratchFolder.h"

#include <zlib.h>
#include <QImageReader>

#include <memory>

using namespace gdiplustest;

namespace {

// Feeds encoded, damaged and forged picture bytes to the loader and checks the status, the
// reported format and the pixels that come back. Two builders forge headers that promise more than
// the file holds, so size limits can be tested without large files. The tests of the two header
// checks call them directly on bytes and need no running GDI+; the startup test begins without it
// and starts and stops it itself; the others run on the fixture. An image that loads goes into a
// holder, which disposes of it before the fixture shuts GDI+ down.
class Load : public Started {};

struct DisposeImage {
    void operator()(GpImage* image) const { GdipDisposeImage(image); }
};
using ImageHolder = std::unique_ptr<GpImage, DisposeImage>;

// A small PNG whose header announces another size.
QByteArray PngAnnouncing(quint32 width, quint32 height,
                         QImage::Format format = QImage::Format_ARGB32) {
    // The picture is a real 4 x 4 file, so everything but the size is valid, and the format passed
    // in fixes the bits per pixel that the header announces.
    QByteArray bytes = Encoded(Gradient(4, 4, format), "png");
    // PNG numbers are big-endian: 20000 is written as 00 00 4E 20.
    const auto put = [&](int offset, quint32 value) {
        for (int i = 0; i < 4; ++i) bytes[offset + i] = char(value >> (24 - 8 * i));
    };
    // The header chunk's data begins at 16, after 8 bytes of signature, 4 of length and 4 of type.
    put(16, width);
    put(20, height);
    // The checksum covers the chunk's type and its 13 data bytes, 17 in all from offset 12, so it
    // has to follow both changes; with the old one a decoder would find the header damaged.
    put(29, quint32(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17)));
    return bytes;
}

// An uncompressed BMP of `size` bytes: the file and info headers as given, zeros after them. A
// header of 40 bytes has the Windows layout; the old OS/2 layout of 12 bytes is written for the
// other sizes, as Qt reads them.
QByteArray BmpAnnouncing(qint32 width, qint32 height, quint16 depth, quint32 pixelOffset, int size,
                         quint32 headerSize = 40) {
    // The size has to cover the fields written below: 30 bytes for a header of 40, 26 for the
    // others.
    QByteArray bytes(size, '\0');
    // BMP numbers are little-endian; a count of 2 keeps the low 16 bits, so a height of -2 becomes
    // FE FF and still reads as -2 in a signed 16-bit field.
    const auto put = [&](int offset, quint32 value, int count) {
        for (int i = 0; i < count; ++i) bytes[offset + i] = char(value >> (8 * i));
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, quint32(size), 4);
    put(10, pixelOffset, 4);
    put(14, headerSize, 4);
    if (headerSize != 40) {
        put(18, quint32(width), 2);
        put(20, quint32(height), 2);
        put(22, 1, 2);
        put(24, depth, 2);
        return bytes;
    }
    put(18, quint32(width), 4);
    put(22, quint32(height), 4);
    put(26, 1, 2);
    put(28, depth, 2);
    return bytes;
}

}  // namespace

// A row is padded to 4 bytes: 3 pixels of 24 bits take 9 bytes, stored as 12. Two rows after 54
// bytes of headers end at 78, so a file of 77 is short. The negative height means rows stored from
// the top and counts by its magnitude. An offset past the end is enough by itself, even with no
// rows.
TEST(GdiPlusBmpRows, RowsOrOffsetBeyondTheFileAreFoundWithoutOverflow) {
    const struct {
        const char* name;
        QByteArray bytes;
        bool beyond;
    } cases[] = {
        {"rows that fit exactly", BmpAnnouncing(3, -2, 24, 54, 54 + 2 * 12), false},
        {"one byte short", BmpAnnouncing(3, -2, 24, 54, 54 + 2 * 12 - 1), true},
        // Its row size times its height is beyond 64 bits.
        {"2^31 - 1 square at 65535 bits", BmpAnnouncing(0x7FFFFFFF, 0x7FFFFFFF, 65535, 54, 118),
         true},
        {"pixel offset 0xFF000000", BmpAnnouncing(11580, 11580, 1, 0xFF000000, 76), true},
        {"pixel offset one past the end", BmpAnnouncing(0, 0, 1, 77, 76), true},
        {"OS/2 header, rows that fit exactly", BmpAnnouncing(3, -2, 24, 26, 26 + 2 * 12, 12),
         false},
        {"OS/2 header, one byte short", BmpAnnouncing(3, -2, 24, 26, 26 + 2 * 12 - 1, 12), true},
        // Qt reads a header of a size it does not know in the OS/2 layout too.
        {"header size 0, 22528 x 5916 in 31 bytes", BmpAnnouncing(22528, 5916, 1, 26, 31, 0), true},
        {"header size 52, rows that fit", BmpAnnouncing(3, 2, 24, 66, 66 + 2 * 12, 52), false},
        {"header size 52, one byte short", BmpAnnouncing(3, 2, 24, 66, 66 + 2 * 12 - 1, 52), true},
        {"OS/2 header, pixel offset past the end", BmpAnnouncing(1, 1, 1, 0x10020, 31, 12), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gdiplus::BmpRowsBeyondFile(std::string_view(c.bytes.constData(), c.bytes.size())),
                  c.beyond);
    }
}

// Sixteen bytes at 4096 pixels each allow 65536: 256 x 256 is just that, 257 x 256 is 65792. Bytes
// without a known signature or a full screen size give false.
TEST(GdiPlusGifScreen, AScreenOfMorePixelsThanTheBytesCanPaintIsFound) {
    // A GIF of 16 bytes: its signature, the screen's width and height, zeros.
    const auto gif = [](const char* signature, quint16 width, quint16 height) {
        QByteArray bytes(16, '\0');
        bytes.replace(0, 6, signature);
        for (int i = 0; i < 2; ++i) {
            bytes[6 + i] = char(width >> (8 * i));
            bytes[8 + i] = char(height >> (8 * i));
        }
        return bytes;
    };
    const struct {
        const char* name;
        QByteArray bytes;
        bool beyond;
    } cases[] = {
        {"4096 pixels a byte", gif("GIF89a", 256, 256), false},
        {"one pixel more", gif("GIF89a", 257, 256), true},
        {"GIF87a", gif("GIF87a", 65535, 65535), true},
        {"not a GIF", gif("GIF90a", 65535, 65535), false},
        {"cut before the screen's height", gif("GIF89a", 65535, 65535).left(9), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            gdiplus::GifScreenBeyondFile(std::string_view(c.bytes.constData(), c.bytes.size())),
            c.beyond);
    }
}

// Runs without the fixture, so nothing has started GDI+ yet; fixture tests that ran earlier have
// shut it down again.
TEST(GdiPlusStartup, CallsBeforeStartupAnswerNotInitialized) {
    GpImage* image = nullptr;
    gdiplustest::MemoryStream stream(Encoded(Gradient(2, 2), "png"));
    EXPECT_EQ(GdipLoadImageFromStream(&stream, &image), GdiplusNotInitialized);
    GpBitmap* bitmap = nullptr;
    EXPECT_EQ(GdipCreateBitmapFromScan0(2, 2, 0, PixelFormat32bppARGB, nullptr, &bitmap),
              GdiplusNotInitialized);
    UINT count = 0, size = 0;
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), GdiplusNotInitialized);

    GdiplusStartupInput input;
    // A refused version leaves GDI+ stopped, so the start below is the first that needs a
    // shutdown.
    input.GdiplusVersion = 2;
    ULONG_PTR token = 0;
    EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
    input.GdiplusVersion = 1;
    ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    GdiplusShutdown(token);
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), GdiplusNotInitialized);
}

TEST_F(Load, FormatsReportTheirRawFormatPixelFormatAndFlags) {
    QImage deep(5, 3, QImage::Format_RGBA64);
    deep.fill(QColor(10, 20, 30, 40));
    QImage deepOpaque(5, 3, QImage::Format_RGBX64);
    deepOpaque.fill(QColor(10, 20, 30));
    // The 0x2 bit is expected in just the cases whose pixel format has alpha. A picture without an
    // alpha channel is reported without one: 32 bits in memory come back as 24, and 64 as 48.
    struct Case {
        const char* name;
        QByteArray bytes;
        GUID rawFormat;
        PixelFormat format;
        UINT flags;
    } cases[] = {
        {"png with alpha", Encoded(Gradient(5, 3, QImage::Format_ARGB32, 128), "png"),
         ImageFormatPNG, PixelFormat32bppARGB, 0x2002},
        {"opaque png", Encoded(Gradient(5, 3, QImage::Format_RGB32), "png"), ImageFormatPNG,
         PixelFormat24bppRGB, 0x2000},
        {"16-bit png with alpha", Encoded(deep, "png"), ImageFormatPNG, PixelFormat64bppARGB,
         0x2002},
        {"16-bit opaque png", Encoded(deepOpaque, "png"), ImageFormatPNG, PixelFormat48bppRGB,
         0x2000},
        {"jpeg", Encoded(Gradient(5, 3, QImage::Format_RGB32), "jpeg"), ImageFormatJPEG,
         PixelFormat24bppRGB, 0x2000},
        {"bmp", Encoded(Gradient(5, 3, QImage::Format_RGB32), "bmp"), ImageFormatBMP,
         PixelFormat24bppRGB, 0x2000},
        {"gif", AnimatedGif({0}, 5, 3), ImageFormatGIF, PixelFormat8bppIndexed, 0x2000},
        {"tiff", Encoded(Gradient(5, 3, QImage::Format_RGB32), "tiff"), ImageFormatTIFF,
         PixelFormat24bppRGB, 0x2000},
        {"ico", Encoded(Gradient(5, 3, QImage::Format_ARGB32, 200), "ico"), ImageFormatIcon,
         PixelFormat32bppARGB, 0x2002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a failure, so that Ok can only come from the load.
        GpStatus status = GenericError;
        ImageHolder image(LoadBytes(c.bytes, &status));
        ASSERT_EQ(status, Ok);
        GUID raw{};
        PixelFormat format = 0;
        UINT flags = 0, width = 0, height = 0;
        EXPECT_EQ(GdipGetImageRawFormat(image.get(), &raw), Ok);
        EXPECT_TRUE(IsEqualGUID(raw, c.rawFormat));
        EXPECT_EQ(GdipGetImagePixelFormat(image.get(), &format), Ok);
        EXPECT_EQ(format, c.format);
        EXPECT_EQ(GdipGetImageFlags(image.get(), &flags), Ok);
        EXPECT_EQ(flags, c.flags);
        GdipGetImageWidth(image.get(), &width);
        GdipGetImageHeight(image.get(), &height);
        EXPECT_EQ(width, 5u);
        EXPECT_EQ(height, 3u);
    }
}

TEST_F(Load, LosslessFilesGiveTheirPixels) {
    // TIFF keeps alpha premultiplied, so only opaque pixels come back exactly.
    const struct {
        const char* format;
        QImage picture;
    } cases[] = {{"png", Gradient(7, 4, QImage::Format_ARGB32, 77)},
                 {"tiff", Gradient(7, 4, QImage::Format_ARGB32, 255)}};
    for (const auto& [format, picture] : cases) {
        SCOPED_TRACE(format);
        ImageHolder image(LoadBytes(Encoded(picture, format)));
        ASSERT_TRUE(image);
        // At alpha 77 a premultiplied channel could not hold the PNG's colours: 85 would be kept
        // as 26 and come back as 86.
        EXPECT_EQ(Pixels(image.get()), PixelsOf(picture));
    }
}

TEST_F(Load, FailuresAnswerTheStatusOfTheirKind) {
    // The explicit length keeps the zeros; without it the array would end at the first one.
    QByteArray placeableWmf("\xD7\xCD\xC6\x9A\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22);
    QByteArray emf(64, '\0');
    emf[0] = 1;
    emf.replace(40, 4, " EMF");
    // A BMP header announcing 6 x 33554432 pixels in a file of 62 bytes.
    QByteArray tallBmp = Encoded(Gradient(6, 6, QImage::Format_ARGB32), "bmp").left(62);
    // Bytes 22 to 25 hold the height, lowest first, so a 2 in the last adds 2 * 2^24 = 33554432
    // rows.
    tallBmp[24] = 0;
    tallBmp[25] = 2;
    QByteArray truncatedPng = Encoded(Gradient(40, 40), "png");
    // Signature and header chunk end at 33, so the file is still known as a PNG and fails as
    // damaged, not as unknown.
    truncatedPng.truncate(60);
    // A GIF of 3 x 2 pixels on a logical screen of 65524 x 1497.
    QByteArray wideScreenGif = AnimatedGif({0});
    wideScreenGif.replace(6, 4, QByteArray("\xF4\xFF\xD9\x05", 4));
    // Unrecognised bytes, and metafiles too, answer UnknownImageFormat; a known format with data
    // missing answers GenericError; too many pixels answer OutOfMemory. 20000 squared is 400
    // million, above 2^28 = 268435456. 16384 squared is exactly 2^28, so there the 8 bytes a pixel
    // make it too large.
    struct Case {
        const char* name;
        QByteArray bytes;
        GpStatus status;
    } cases[] = {
        {"empty", QByteArray(), UnknownImageFormat},
        {"text", QByteArray("hello, this is no picture at all"), UnknownImageFormat},
        {"placeable wmf", placeableWmf, UnknownImageFormat},
        {"emf", emf, UnknownImageFormat},
        {"truncated png", truncatedPng, GenericError},
        {"bmp rows missing from the file", tallBmp, GenericError},
        {"bmp pixels 4 GB beyond a file of 76 bytes",
         BmpAnnouncing(11580, 11580, 1, 0xFF000000, 76), GenericError},
        {"gif screen of 98 million pixels from a few bytes", wideScreenGif, GenericError},
        {"png over 2^28 pixels", PngAnnouncing(20000, 20000), OutOfMemory},
        {"png of 2^28 pixels at 64 bits", PngAnnouncing(16384, 16384, QImage::Format_RGBA64),
         OutOfMemory},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GpStatus status = Ok;
        ImageHolder image(LoadBytes(c.bytes, &status));
        EXPECT_EQ(status, c.status);
        EXPECT_FALSE(image);
    }
}

TEST_F(Load, MissingFileAnswersFileNotFound) {
    testsupport::ScratchFolder folder;
    const std::u16string path = testsupport::WidePath(folder / "missing.png");
    GpImage* image = nullptr;
    EXPECT_EQ(GdipLoadImageFromFile(path.c_str(), &image), FileNotFound);
    EXPECT_EQ(image, nullptr);
}

TEST_F(Load, GifFramesLieInTheTimeDimensionWithTheirStoredDelays) {
    // The delay of 0 has to come back as stored, not raised to a minimum.
    ImageHolder image(LoadBytes(AnimatedGif({0, 20, 5})));
    ASSERT_TRUE(image);
    UINT dimensions = 0;
    ASSERT_EQ(GdipImageGetFrameDimensionsCount(image.get(), &dimensions), Ok);
    ASSERT_EQ(dimensions, 1u);
    GUID dimension{};
    ASSERT_EQ(GdipImageGetFrameDimensionsList(image.get(), &dimension, 1), Ok);
    EXPECT_TRUE(IsEqualGUID(dimension, FrameDimensionTime));
    UINT frames = 0;
    ASSERT_EQ(GdipImageGetFrameCount(image.get(), &FrameDimensionTime, &frames), Ok);
    EXPECT_EQ(frames, 3u);

    UINT size = 0;
    ASSERT_EQ(GdipGetPropertyItemSize(image.get(), PropertyTagFrameDelay, &size), Ok);
    // Whole 64-bit words align the buffer for the pointer inside PropertyItem; rounding up turns
    // 36 bytes into 5 words.
    std::vector<std::uint64_t> storage((size + 7) / 8);
    auto* item = reinterpret_cast<PropertyItem*>(storage.data());
    ASSERT_EQ(GdipGetPropertyItem(image.get(), PropertyTagFrameDelay, size, item), Ok);
    EXPECT_EQ(item->type, PropertyTagTypeLong);
    // Three LONGs of 4 bytes; asserted, since the next lines read three.
    ASSERT_EQ(item->length, 12u);
    const auto* delays = static_cast<const LONG*>(item->value);
    EXPECT_EQ(std::vector<LONG>(delays, delays + 3), (std::vector<LONG>{0, 20, 5}));

    const ARGB expected[] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    for (UINT frame = 0; frame < 3; ++frame) {
        ASSERT_EQ(GdipImageSelectActiveFrame(image.get(), &FrameDimensionTime, frame), Ok);
        EXPECT_EQ(Pixels(image.get()), std::vector<ARGB>(6, expected[frame])) << frame;
    }
    // Frames count from 0, so 3 is one past the last; a GIF has no page dimension, so even frame 0
    // fails there.
    EXPECT_EQ(GdipImageSelectActiveFrame(image.get(), &FrameDimensionTime, 3), InvalidParameter);
    EXPECT_EQ(GdipImageSelectActiveFrame(image.get(), &FrameDimensionPage, 0), InvalidParameter);
}

TEST_F(Load, SingleFrameGifHasNoDelayProperty) {
    ImageHolder image(LoadBytes(AnimatedGif({30})));
    ASSERT_TRUE(image);
    UINT size = 0;
    // The file does store a delay of 30, but with a single frame it is not reported.
    EXPECT_EQ(GdipGetPropertyItemSize(image.get(), PropertyTagFrameDelay, &size), PropertyNotFound);
}

TEST_F(Load, JpegOrientationIsApplied) {
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "jpeg");
        // Qt's JPEG writer stores this as an orientation tag and leaves the pixels 8 x 2, so the 2
        // x 8 below comes from the tag being applied on loading.
        writer.setTransformation(QImageIOHandler::TransformationRotate90);
        ASSERT_TRUE(writer.write(Gradient(8, 2, QImage::Format_RGB32)));
    }
    ImageHolder image(LoadBytes(bytes));
    ASSERT_TRUE(image);
    UINT width = 0, height = 0;
    GdipGetImageWidth(image.get(), &width);
    GdipGetImageHeight(image.get(), &height);
    EXPECT_EQ(width, 2u);
    EXPECT_EQ(height, 8u);
}
