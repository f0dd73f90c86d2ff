// What the GDI+ tests share: a started GDI+, pictures encoded at run time, and an IStream over
// bytes in memory.
#pragma once

#include "MemoryStream.h"
#include "gdiplus/GdiPlus.h"

#include <gtest/gtest.h>

#include <gif_lib.h>
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace gdiplustest {

// Gives each derived test a running GDI+ for its lifetime and supplies the data around it:
// pictures are drawn in memory, encoded to file bytes, loaded through a stream and read back as
// ARGB values. Two readers produce the same layout, one from a GDI+ image and one from a QImage,
// so a test can compare the vectors directly. Loading and reading back need GDI+ started, while
// drawing and encoding use Qt and giflib alone. The caller owns a loaded image and has to dispose
// of it.
class Started : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        // A fatal failure here skips the test body, but GoogleTest still calls TearDown, which
        // then passes the token's initial 0.
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    void TearDown() override { GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

inline QByteArray Encoded(const QImage& picture, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    // EXPECT, since ASSERT needs a function returning void; after a failed write the test goes on
    // with whatever bytes were written.
    EXPECT_TRUE(writer.write(picture)) << format;
    return bytes;
}

// A picture of distinct colours: red rises to the right, green downwards, blue fixed.
inline QImage Gradient(int width, int height, QImage::Format format = QImage::Format_ARGB32,
                       int alpha = 255) {
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        // With a width of 4 red runs 0, 85, 170, 255; the max keeps a width of 1 from dividing by
        // zero.
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgba(x * 255 / std::max(width - 1, 1),
                                   y * 255 / std::max(height - 1, 1), 90, alpha));
    }
    return picture.convertToFormat(format);
}

// An animated GIF whose frames are solid colours from a four-entry palette, written with giflib.
inline QByteArray AnimatedGif(const std::vector<int>& delays, int width = 3, int height = 2) {
    QByteArray bytes;
    int error = 0;
    GifFileType* gif = EGifOpen(
        &bytes,
        [](GifFileType* file, const GifByteType* data, int length) {
            static_cast<QByteArray*>(file->UserData)
                ->append(reinterpret_cast<const char*>(data), length);
            return length;
        },
        &error);
    GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Has to come before the screen descriptor, which writes the signature; the frame delays are a
    // GIF89a extension.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    for (std::size_t frame = 0; frame < delays.size(); ++frame) {
        GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, delays[frame],
                                     NO_TRANSPARENT_COLOR};
        GifByteType extension[4];
        EGifGCBToExtension(&control, extension);
        // A control extension applies to the image descriptor after it, so each delay is written
        // before its frame.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension);
        EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
        std::vector<GifByteType> row(std::size_t(width), GifByteType(frame % 4));
        for (int y = 0; y < height; ++y) EGifPutLine(gif, row.data(), width);
    }
    // Closing writes the trailer, so the bytes are complete only after this call; giflib copied
    // the map, which is still ours to free.
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
    return bytes;
}

// Loads bytes through a stream; null when GDI+ refuses them.
inline GpImage* LoadBytes(const QByteArray& bytes, GpStatus* status = nullptr) {
    MemoryStream stream(bytes);
    GpImage* image = nullptr;
    const GpStatus result = GdipLoadImageFromStream(&stream, &image);
    if (status) *status = result;
    return result == Ok ? image : nullptr;
}

// The active frame's pixels as 32-bit ARGB values, row by row.
inline std::vector<ARGB> Pixels(GpImage* image) {
    UINT width = 0;
    UINT height = 0;
    GdipGetImageWidth(image, &width);
    GdipGetImageHeight(image, &height);
    BitmapData data{};
    const GpRect all{0, 0, INT(width), INT(height)};
    std::vector<ARGB> pixels;
    auto* bitmap = reinterpret_cast<GpBitmap*>(image);
    if (GdipBitmapLockBits(bitmap, &all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok)
        return pixels;
    for (UINT y = 0; y < height; ++y) {
        // Stride counts bytes and may be negative; the signed cast keeps the product from turning
        // unsigned.
        const auto* row = reinterpret_cast<const ARGB*>(static_cast<const BYTE*>(data.Scan0) +
                                                        std::ptrdiff_t(y) * data.Stride);
        pixels.insert(pixels.end(), row, row + width);
    }
    GdipBitmapUnlockBits(bitmap, &data);
    return pixels;
}

inline std::vector<ARGB> PixelsOf(const QImage& picture) {
    // Format_ARGB32 holds each pixel as 0xAARRGGBB with straight alpha, the same value as an ARGB
    // from GDI+.
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<ARGB> pixels;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const ARGB*>(argb.constScanLine(y));
        pixels.insert(pixels.end(), row, row + argb.width());
    }
    return pixels;
}

}  // namespace gdiplustest
