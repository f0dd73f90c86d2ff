// Saving: the encoder list, round trips through each encoder, GIF palettes and indexes, and
// files replaced only when the whole picture was written.
#include "GdiPlusFixtures.h"

#include "testsupport/ScratchFolder.h"

#include <gif_lib.h>
#include <QImageReader>

#include <map>
#include <memory>

using namespace gdiplustest;

namespace {

class Save : public Started {};

// Lets a unique_ptr own a GDI+ image. A null image is not passed to the deleter, so a holder of a
// failed load needs no special care.
struct DisposeImage {
    void operator()(GpImage* image) const { GdipDisposeImage(image); }
};
using ImageHolder = std::unique_ptr<GpImage, DisposeImage>;

// Asks for the number of encoders first and then for the list, and matches them by format GUID
// rather than by their text. A format without an encoder is simply absent from the map, so `at`
// throws for it.
std::map<std::string, CLSID> Encoders() {
    UINT count = 0, size = 0;
    EXPECT_EQ(GdipGetImageEncodersSize(&count, &size), Ok);
    std::vector<ImageCodecInfo> list(count);
    EXPECT_EQ(GdipGetImageEncoders(count, size, list.data()), Ok);
    std::map<std::string, CLSID> byFormat;
    const std::pair<const char*, GUID> names[] = {{"bmp", ImageFormatBMP},
                                                  {"jpeg", ImageFormatJPEG},
                                                  {"gif", ImageFormatGIF},
                                                  {"tiff", ImageFormatTIFF},
                                                  {"png", ImageFormatPNG}};
    for (const ImageCodecInfo& info : list) {
        for (const auto& [name, format] : names) {
            if (IsEqualGUID(info.FormatID, format)) byFormat[name] = info.Clsid;
        }
    }
    return byFormat;
}

// Saves into a stream on the stack and returns its bytes. The check is an EXPECT because an ASSERT
// cannot be used in a function that returns a value; after a failed save the caller gets whatever
// was written.
QByteArray SavedBytes(GpImage* image, const CLSID& encoder,
                      const EncoderParameters* parameters = nullptr) {
    MemoryStream stream;
    EXPECT_EQ(GdipSaveImageToStream(image, &stream, &encoder, parameters), Ok);
    return stream.Bytes();
}

// The defaults stand for a file that could not be read: with 0 colours, the tests stop at their
// check for 256 before they index the palette.
struct GifContents {
    int colours = 0;
    std::vector<GifColorType> palette;
    std::vector<GifByteType> indexes;
    int transparent = NO_TRANSPARENT_COLOR;
};

// Decodes with giflib from memory and copies the global palette, the first frame's indexes and its
// transparent index into vectors, because closing the file frees giflib's own arrays. The source
// holds a pointer to the bytes, which must outlive the call.
GifContents ReadGif(const QByteArray& bytes) {
    struct Source {
        const QByteArray* bytes;
        int position;
    } source{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(
        &source,
        [](GifFileType* file, GifByteType* out, int length) {
            auto* from = static_cast<Source*>(file->UserData);
            // Near the end fewer bytes are handed over than asked for, and the returned count
            // tells giflib so.
            const int moved = std::min(length, int(from->bytes->size()) - from->position);
            std::memcpy(out, from->bytes->constData() + from->position, std::size_t(moved));
            from->position += moved;
            return moved;
        },
        &error);
    GifContents contents;
    if (gif == nullptr || DGifSlurp(gif) != GIF_OK || gif->SColorMap == nullptr) return contents;
    contents.colours = gif->SColorMap->ColorCount;
    contents.palette.assign(gif->SColorMap->Colors, gif->SColorMap->Colors + contents.colours);
    const SavedImage& frame = gif->SavedImages[0];
    // RasterBits holds one byte per pixel without row padding, so a 3 by 1 frame gives exactly 3
    // indexes.
    contents.indexes.assign(frame.RasterBits,
                            frame.RasterBits + frame.ImageDesc.Width * frame.ImageDesc.Height);
    // A frame without a graphics control block leaves `transparent` at NO_TRANSPARENT_COLOR.
    GraphicsControlBlock control{};
    if (DGifSavedExtensionToGCB(gif, 0, &control) == GIF_OK)
        contents.transparent = control.TransparentColor;
    DGifCloseFile(gif, &error);
    return contents;
}

}  // namespace

TEST_F(Save, EveryEncoderIsListedAndRoundTripsLosslessFormats) {
    const std::map<std::string, CLSID> encoders = Encoders();
    ASSERT_EQ(encoders.size(), 5u);
    const QImage picture = Gradient(6, 5, QImage::Format_ARGB32, 99);
    ImageHolder image(LoadBytes(Encoded(picture, "png")));
    ASSERT_TRUE(image);
    ImageHolder png(LoadBytes(SavedBytes(image.get(), encoders.at("png"))));
    ASSERT_TRUE(png);
    EXPECT_EQ(Pixels(png.get()), PixelsOf(picture));
    // TIFF stores alpha premultiplied: opaque pixels come back exactly.
    const QImage opaque = Gradient(6, 5);
    ImageHolder opaqueImage(LoadBytes(Encoded(opaque, "png")));
    ImageHolder tiff(LoadBytes(SavedBytes(opaqueImage.get(), encoders.at("tiff"))));
    ASSERT_TRUE(tiff);
    EXPECT_EQ(Pixels(tiff.get()), PixelsOf(opaque));
    // For BMP the test looks at the format of the reloaded file, not at its pixels.
    ImageHolder bmp(LoadBytes(SavedBytes(image.get(), encoders.at("bmp"))));
    ASSERT_TRUE(bmp);
    GUID raw{};
    GdipGetImageRawFormat(bmp.get(), &raw);
    EXPECT_TRUE(IsEqualGUID(raw, ImageFormatBMP));
}

TEST_F(Save, JpegQualityParameterDecidesTheEncoding) {
    const std::map<std::string, CLSID> encoders = Encoders();
    ImageHolder image(LoadBytes(Encoded(Gradient(64, 64, QImage::Format_RGB32), "png")));
    ASSERT_TRUE(image);
    // The parameter block points at the lambda's own `quality`, which lives until the save inside
    // SavedBytes has returned.
    const auto withQuality = [&](LONG quality) {
        EncoderParameters parameters{
            1, {{EncoderQuality, 1, EncoderParameterValueTypeLong, &quality}}};
        return SavedBytes(image.get(), encoders.at("jpeg"), &parameters).size();
    };
    // The two sizes are compared with each other, so the test does not depend on the exact output
    // of the JPEG library.
    EXPECT_LT(withQuality(10), withQuality(95));
}

TEST_F(Save, GifOfAnIndexedBitmapKeepsItsIndexesAndPalette) {
    GpBitmap* bitmap = nullptr;
    ASSERT_EQ(GdipCreateBitmapFromScan0(3, 1, 0, PixelFormat8bppIndexed, nullptr, &bitmap), Ok);
    // The holder takes over the bitmap; `bitmap` stays a plain alias for the calls that want a
    // GpBitmap.
    ImageHolder image(reinterpret_cast<GpImage*>(bitmap));
    // A ColorPalette is two 4-byte fields, Flags and Count, followed by its entries: 8 + 3 * 4 =
    // 20 bytes. The vector zeroes them, so Flags is 0.
    std::vector<BYTE> block(8 + 3 * 4);
    auto* palette = reinterpret_cast<ColorPalette*>(block.data());
    palette->Count = 3;
    palette->Entries[0] = 0xFF102030;
    palette->Entries[1] = 0xFF405060;
    palette->Entries[2] = 0xFF708090;
    ASSERT_EQ(GdipSetImagePalette(image.get(), palette), Ok);
    BitmapData data{};
    const GpRect all{0, 0, 3, 1};
    ASSERT_EQ(GdipBitmapLockBits(bitmap, &all, ImageLockModeWrite, PixelFormat8bppIndexed, &data),
              Ok);
    // The indexes 2, 0, 1 are deliberately out of order: an encoder that renumbered colours by
    // first use would give 0, 1, 2 instead.
    static_cast<BYTE*>(data.Scan0)[0] = 2;
    static_cast<BYTE*>(data.Scan0)[1] = 0;
    static_cast<BYTE*>(data.Scan0)[2] = 1;
    GdipBitmapUnlockBits(bitmap, &data);

    const GifContents gif = ReadGif(SavedBytes(image.get(), Encoders().at("gif")));
    // Three palette entries come back as a table of 256.
    ASSERT_EQ(gif.colours, 256);
    EXPECT_EQ(gif.indexes, (std::vector<GifByteType>{2, 0, 1}));
    EXPECT_EQ(gif.palette[1].Red, 0x40);
    EXPECT_EQ(gif.palette[1].Green, 0x50);
    EXPECT_EQ(gif.palette[1].Blue, 0x60);
    EXPECT_EQ(gif.transparent, NO_TRANSPARENT_COLOR);
}

TEST_F(Save, GifOfAnyOtherPictureUsesTheColourCube) {
    // The cube has six levels per channel, 51 apart, and a colour's entry is 36 * red + 6 * green
    // + blue. White is 36 * 5 + 6 * 5 + 5 = 215; for (60, 0, 110) the levels 1, 0, 2 give 36 + 0 +
    // 2 = 38. The cube ends at 215, so 255 is free for transparency.
    QImage picture(3, 1, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgb(255, 255, 255));  // cube entry 215
    picture.setPixel(1, 0, qRgb(60, 0, 110));     // nearest levels 1, 0, 2: entry 38
    picture.setPixel(2, 0, qRgba(9, 9, 9, 0));    // transparent: entry 255
    ImageHolder image(LoadBytes(Encoded(picture, "png")));
    ASSERT_TRUE(image);
    const GifContents gif = ReadGif(SavedBytes(image.get(), Encoders().at("gif")));
    ASSERT_EQ(gif.colours, 256);
    EXPECT_EQ(gif.indexes, (std::vector<GifByteType>{215, 38, 255}));
    EXPECT_EQ(gif.transparent, 255);
    // Entry 38 holds the levels themselves, 1 * 51 and 2 * 51, not the 60 and 110 of the picture.
    EXPECT_EQ(gif.palette[38].Red, 51);
    EXPECT_EQ(gif.palette[38].Blue, 102);
}

// Saves over an existing file twice: a refused encoder must leave the old contents, and a good one
// must replace them with a picture that loads back pixel for pixel.
TEST_F(Save, FilesAreReplacedWholeOrNotAtAll) {
    testsupport::ScratchFolder folder;
    const std::filesystem::path target = folder / "picture.png";
    testsupport::WriteFileBytes(target, "old contents");
    ImageHolder image(LoadBytes(Encoded(Gradient(4, 4), "png")));
    ASSERT_TRUE(image);
    const std::u16string path = testsupport::WidePath(target);
    const CLSID unknown = MakeGuid("00000000-0000-0000-0000-000000000000");
    EXPECT_EQ(GdipSaveImageToFile(image.get(), path.c_str(), &unknown, nullptr),
              UnknownImageFormat);
    EXPECT_EQ(testsupport::ReadFileBytes(target), "old contents");

    const CLSID png = Encoders().at("png");
    ASSERT_EQ(GdipSaveImageToFile(image.get(), path.c_str(), &png, nullptr), Ok);
    ImageHolder reloaded;
    GpImage* loaded = nullptr;
    ASSERT_EQ(GdipLoadImageFromFile(path.c_str(), &loaded), Ok);
    reloaded.reset(loaded);
    EXPECT_EQ(Pixels(reloaded.get()), PixelsOf(Gradient(4, 4)));
    // Counts the folder's entries: the target alone may remain, so a helper file left behind by
    // either save would fail here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()),
                            std::filesystem::directory_iterator()),
              1);
}
