// GDI+ pictures: the size rule for real DPI, thumbnails, resizing rules, the "Data" streaming,
// the registry by extension, GIF output through the quantizer and saves that replace files.
#include "kqcontrols/GPGraphics.h"

#include "GdiPlusFixtures.h"

#include "testsupport/ScratchFolder.h"

#include <gtest/gtest.h>
#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <memory>

using gdiplustest::Encoded;

namespace {

void Load(TGPGraphic& graphic, const QByteArray& bytes) {
    TMemoryStream stream;
    stream.WriteBuffer(bytes.constData(), bytes.size());
    // WriteBuffer leaves the position behind the last byte, so without this rewind the load would
    // start at the end of the data.
    stream.SetPosition(0);
    graphic.LoadFromStream(stream);
}

// Red grows by 7 a column and green by 11 a row while blue stays 99, so a shifted column or row
// shows in the colour. The canvas test at the end relies on pixel (1, 1) being 7, 11, 99.
QImage Gradient(int width, int height) {
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) picture.setPixel(x, y, qRgb(x * 7 % 256, y * 11 % 256, 99));
    }
    return picture;
}

}  // namespace

TEST(GPGraphic, PictureSizeFollowsTheFlags) {
    struct Case {
        const char* name;
        UINT flags;
        QSize expected;
    } cases[] = {
        {"real DPI at 300 on a 96 DPI screen", ImageFlagsHasRealDPI, QSize(960, 320)},
        {"real pixel size wins", ImageFlagsHasRealDPI | ImageFlagsHasRealPixelSize,
         QSize(3000, 1000)},
        {"neither", 0, QSize(3000, 1000)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With real DPI alone the size is scaled by screen DPI over picture DPI: 3000 * 96 / 300 =
        // 960 and 1000 * 96 / 300 = 320.
        EXPECT_EQ(PictureSize(c.flags, 3000, 1000, 300.0, 300.0, 96), c.expected);
    }
    // Resolutions are rounded to the nearest integer first: 299.6 counts as 300.
    EXPECT_EQ(PictureSize(ImageFlagsHasRealDPI, 3000, 1000, 299.6, 300.4, 96), QSize(960, 320));
}

TEST(GPGraphic, ThumbnailShrinksTheBoxToTheAspectRatio) {
    TPNGImage picture;
    Load(picture, Encoded(Gradient(400, 200), "png"));
    // The caller owns the result. The picture is twice as wide as high, so the box keeps its width
    // of 100 and its height drops to 100 * 200 / 400 = 50.
    std::unique_ptr<TBMPImage> thumbnail(picture.Thumbnail(100, 100));
    ASSERT_TRUE(thumbnail);
    EXPECT_EQ(thumbnail->Width(), 100);
    EXPECT_EQ(thumbnail->Height(), 50);
    TPNGImage empty;
    // An empty picture gives a null thumbnail instead of raising, so callers must check the
    // result.
    EXPECT_EQ(empty.Thumbnail(10, 10), nullptr);
}

TEST(GPGraphic, SizeChangesOnlyInBitmapModeOrOnEmptyPictures) {
    TJPEGImage jpeg;
    Load(jpeg, Encoded(Gradient(8, 4), "jpeg"));
    EXPECT_EQ(jpeg.PixelFormat(), gpf24bit);
    // A loaded picture outside bitmap mode refuses the new width by raising, and the old width of
    // 8 has to survive.
    EXPECT_THROW(jpeg.SetWidth(3), EInvalidGraphicOperation);
    EXPECT_EQ(jpeg.Width(), 8);

    TJPEGImage empty;
    // On an empty picture the size is only remembered: Width() answers 5 although there is still
    // no image behind it.
    empty.SetWidth(5);
    EXPECT_EQ(empty.Width(), 5);
    EXPECT_TRUE(empty.Empty());

    // Sixteen bits a channel without alpha is a layout that PixelFormat() reports as gpfCustom.
    QImage deep(2, 2, QImage::Format_RGBX64);
    deep.fill(Qt::gray);
    TPNGImage wide;
    Load(wide, Encoded(deep, "png"));
    EXPECT_EQ(wide.PixelFormat(), gpfCustom);
    wide.SetBitmapMode(true);
    wide.SetSize(3, 3);
    ::PixelFormat format = 0;
    // The wrapper would just say gpfCustom, so GDI+ itself is asked whether resizing in bitmap
    // mode kept the 48-bit layout.
    GdipGetImagePixelFormat(wide.Image()->Native(), &format);
    EXPECT_EQ(format, PixelFormat48bppRGB);
}

TEST(GPGraphic, DataStreamingCountsAreCheckedAgainstTheBytes) {
    TPNGImage empty;
    TMemoryStream written;
    empty.WriteData(written);
    ASSERT_EQ(written.Size(), 4);
    // The data starts with a 32-bit byte count; an empty picture writes a zero count and nothing
    // after it.
    EXPECT_EQ(*static_cast<const std::uint32_t*>(written.Memory()), 0u);

    const QByteArray png = Encoded(Gradient(3, 3), "png");
    TMemoryStream zeroCount;
    const std::uint32_t zero = 0;
    zeroCount.WriteBuffer(&zero, 4);
    zeroCount.WriteBuffer(png.constData(), png.size());
    zeroCount.SetPosition(0);
    TPNGImage picture;
    picture.ReadData(zeroCount);
    EXPECT_EQ(picture.Width(), 3) << "a zero count loads the rest of the stream";

    TMemoryStream tooLong;
    // The count claims 100 bytes more than follow it, so ReadData must raise before it touches the
    // picture already loaded.
    const std::uint32_t count = std::uint32_t(png.size()) + 100;
    tooLong.WriteBuffer(&count, 4);
    tooLong.WriteBuffer(png.constData(), png.size());
    tooLong.SetPosition(0);
    TPNGImage kept;
    Load(kept, png);
    EXPECT_THROW(kept.ReadData(tooLong), EReadError);
    EXPECT_EQ(kept.Width(), 3) << "the picture is left as it was";
}

TEST(GPGraphic, EmptyPicturesAreEqualOnlyWhenTheyShareTheirData) {
    TPNGImage first;
    TPNGImage second;
    EXPECT_FALSE(first.Equals(&second));
    // Assign makes both pictures share one data object, which is what turns the comparison of two
    // empty pictures true.
    second.Assign(&first);
    EXPECT_TRUE(first.Equals(&second));
    Load(first, Encoded(Gradient(2, 2), "png"));
    TPNGImage third;
    Load(third, Encoded(Gradient(2, 2), "png"));
    EXPECT_TRUE(first.Equals(&third)) << "pictures with images compare their saved data";
}

TEST(GPGraphic, RegisteredExtensionsLoadThroughGdiPlusAndGifsSaveUnchangedOrQuantized) {
    testsupport::ScratchFolder folder;
    const QString pngPath = QString::fromStdString((folder / "a.PNG").string());
    testsupport::WriteFileBytes(folder / "a.PNG", Encoded(Gradient(4, 3), "png").toStdString());
    TPicture picture;
    // The class is picked by the file's extension, and the upper-case "PNG" must still find
    // TPNGImage.
    picture.LoadFromFile(pngPath);
    EXPECT_NE(dynamic_cast<TPNGImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 4);

    TMemoryStream gifStream;
    TGPBitmap(4, 3, PixelFormat32bppARGB).SaveAs(gifStream, ImageFormatGIF);
    const QByteArray gif(static_cast<const char*>(gifStream.Memory()), qsizetype(gifStream.Size()));
    testsupport::WriteFileBytes(folder / "b.gif", gif.toStdString());
    TGIFImage loaded;
    loaded.LoadFromFile(QString::fromStdString((folder / "b.gif").string()));
    const QString copyPath = QString::fromStdString((folder / "copy.gif").string());
    loaded.SaveToFile(copyPath);
    EXPECT_EQ(testsupport::ReadFileBytes(folder / "copy.gif"), gif.toStdString())
        << "byte-identical";

    TBitmap bitmap;
    bitmap.SetPixelFormat(pf32bit);
    bitmap.SetSize(3, 2);
    TGIFImage fromBitmap;
    // A picture taken from a TBitmap has no GIF bytes to copy, so saving encodes it and reduces
    // 32-bit colour to an 8-bit palette. The save also goes over the existing copy.gif, and the
    // new width of 3 shows that the old file was replaced.
    fromBitmap.Assign(&bitmap);
    fromBitmap.SaveToFile(copyPath);
    TGIFImage reloaded;
    reloaded.LoadFromFile(copyPath);
    EXPECT_EQ(reloaded.Width(), 3);
    EXPECT_EQ(reloaded.PixelFormat(), gpf8bit);
}

TEST(GPGraphic, DrawOnACanvasWithoutAHandleDrawsNothing) {
    TPNGImage picture;
    Load(picture, Encoded(Gradient(2, 2), "png"));
    TCanvas canvas;
    canvas.StretchDraw(TRect{0, 0, 2, 2}, &picture);
    TBitmap target;
    target.SetPixelFormat(pf32bit);
    target.SetSize(2, 2);
    target.Canvas()->StretchDraw(TRect{0, 0, 2, 2}, &picture);
    // Row 1, column 1 of the gradient: red 7, green 11 and blue 99 are 07, 0B and 63 in
    // hexadecimal, below an opaque alpha.
    EXPECT_EQ(static_cast<std::uint32_t*>(target.ScanLine(1))[1], 0xFF070B63u);
}
