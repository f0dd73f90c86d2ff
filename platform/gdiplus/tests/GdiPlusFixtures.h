// What the GDI+ tests share: a started GDI+, pictures encoded at run time, and an IStream over
// bytes in memory.
#pragma once

#include "gdiplus/GdiPlus.h"

#include <gtest/gtest.h>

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

// Test fixtures derive from this to have GDI+ running around each test body.
class Started : public ::testing::Test {
protected:
    void SetUp() override {
        GdiplusStartupInput input;
        ASSERT_EQ(GdiplusStartup(&token_, &input, nullptr), Ok);
    }
    // Images must be disposed before this point, since GDI+ objects may not be used after the
    // shutdown.
    void TearDown() override { GdiplusShutdown(token_); }

private:
    ULONG_PTR token_ = 0;
};

inline QByteArray Encoded(const QImage& picture, const char* format, int quality = -1) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    // A quality of -1 leaves the choice to Qt's handler for the format.
    writer.setQuality(quality);
    EXPECT_TRUE(writer.write(picture)) << format;
    return bytes;
}

// A picture of distinct colours: red rises to the right, green downwards, blue fixed.
inline QImage Gradient(int width, int height, QImage::Format format = QImage::Format_ARGB32,
                       int alpha = 255) {
    // Drawn in unpremultiplied ARGB32, so that setPixel stores the colours as given whatever the
    // alpha; the requested format comes only at the end. Four columns get the reds 0, 85, 170 and
    // 255. The divisor is at least 1, so a picture one pixel wide or high gets 0 there instead of
    // dividing by zero.
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            picture.setPixel(x, y,
                             qRgba(x * 255 / std::max(width - 1, 1),
                                   y * 255 / std::max(height - 1, 1), 90, alpha));
    }
    // A format without alpha or with fewer levels changes the values here, so compare against the
    // returned picture, not against the formula.
    return picture.convertToFormat(format);
}

// A seekable stream over bytes it owns.
class MemoryStream : public IStream {
public:
    // QByteArray shares its data until one side changes it, so a Write here leaves the caller's
    // array as it was.
    explicit MemoryStream(QByteArray bytes = {}) : bytes_(std::move(bytes)) {}
    const QByteArray& Bytes() const { return bytes_; }
    ULONGLONG Position() const { return position_; }

    HRESULT QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++references_; }
    // Counts but never deletes, even at 0: the object belongs to whoever declared it, which may be
    // a stack frame as in LoadBytes.
    ULONG Release() override { return --references_; }
    HRESULT Read(void* buffer, ULONG count, ULONG* read) override {
        // Seek may leave the position past the end; the test keeps the unsigned subtraction from
        // wrapping to a huge count.
        const ULONGLONG available =
            position_ < ULONGLONG(bytes_.size()) ? ULONGLONG(bytes_.size()) - position_ : 0;
        // With 10 bytes, position 8 and count 4, this moves 2 and leaves the position at 10. The
        // answer is S_OK all the same, so the caller must look at the count.
        const ULONG moved = ULONG(std::min<ULONGLONG>(count, available));
        if (moved > 0) std::memcpy(buffer, bytes_.constData() + position_, moved);
        position_ += moved;
        if (read) *read = moved;
        return S_OK;
    }
    HRESULT Write(const void* buffer, ULONG count, ULONG* written) override {
        // Grows only when the write passes the end: 4 bytes at position 8 of 10 make it 12 long,
        // while 4 bytes at position 2 overwrite in place and keep the length.
        if (position_ + count > ULONGLONG(bytes_.size()))
            bytes_.resize(qsizetype(position_ + count));
        std::memcpy(bytes_.data() + position_, buffer, count);
        position_ += count;
        if (written) *written = count;
        return S_OK;
    }
    HRESULT Seek(LONGLONG move, DWORD origin, ULONGLONG* newPosition) override {
        // Any origin other than SET and CUR counts from the end: a move of -4 over 10 bytes gives
        // position 6.
        const LONGLONG base = origin == STREAM_SEEK_SET   ? 0
                              : origin == STREAM_SEEK_CUR ? LONGLONG(position_)
                                                          : LONGLONG(bytes_.size());
        if (base + move < 0) return STG_E_INVALIDFUNCTION;
        position_ = ULONGLONG(base + move);
        if (newPosition) *newPosition = position_;
        return S_OK;
    }
    HRESULT SetSize(ULONGLONG size) override {
        // The position stays where it was, even when the stream is cut shorter than that; Read
        // then gives 0 bytes.
        bytes_.resize(qsizetype(size));
        return S_OK;
    }
    HRESULT CopyTo(IStream*, ULONGLONG, ULONGLONG*, ULONGLONG*) override { return E_NOTIMPL; }
    HRESULT Commit(DWORD) override { return S_OK; }
    HRESULT Revert() override { return E_NOTIMPL; }
    HRESULT LockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT UnlockRegion(ULONGLONG, ULONGLONG, DWORD) override { return E_NOTIMPL; }
    HRESULT Stat(STATSTG*, DWORD) override { return E_NOTIMPL; }
    HRESULT Clone(IStream**) override { return E_NOTIMPL; }

private:
    QByteArray bytes_;
    ULONGLONG position_ = 0;
    ULONG references_ = 1;
};

// Loads bytes through a stream; null when GDI+ refuses them.
inline GpImage* LoadBytes(const QByteArray& bytes, GpStatus* status = nullptr) {
    MemoryStream stream(bytes);
    GpImage* image = nullptr;
    const GpStatus result = GdipLoadImageFromStream(&stream, &image);
    // Written on success and failure alike, so a test can check which status a refusal gave.
    if (status) *status = result;
    // The caller owns the image and releases it with GdipDisposeImage, before the fixture shuts
    // GDI+ down.
    return result == Ok ? image : nullptr;
}

// The active frame's pixels as 32-bit ARGB values, row by row.
inline std::vector<ARGB> Pixels(GpImage* image) {
    UINT width = 0;
    UINT height = 0;
    GdipGetImageWidth(image, &width);
    GdipGetImageHeight(image, &height);
    // A refused lock gives an empty vector, so a test comparing it with expected pixels fails on
    // the size rather than reading a null Scan0.
    BitmapData data{};
    const GpRect all{0, 0, INT(width), INT(height)};
    std::vector<ARGB> pixels;
    auto* bitmap = reinterpret_cast<GpBitmap*>(image);
    if (GdipBitmapLockBits(bitmap, &all, ImageLockModeRead, PixelFormat32bppARGB, &data) != Ok)
        return pixels;
    // Rows are found by Stride, which may be wider than width x 4 or negative; copying just width
    // values of each leaves no padding in the result.
    for (UINT y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const ARGB*>(static_cast<const BYTE*>(data.Scan0) +
                                                        std::ptrdiff_t(y) * data.Stride);
        pixels.insert(pixels.end(), row, row + width);
    }
    // Scan0 is not valid after the unlock, which is why the pixels were copied out first.
    GdipBitmapUnlockBits(bitmap, &data);
    return pixels;
}

// Gives a QImage the same layout as Pixels, top row first and 0xAARRGGBB without padding, so that
// the two vectors compare with ==.
inline std::vector<ARGB> PixelsOf(const QImage& picture) {
    const QImage argb = picture.convertToFormat(QImage::Format_ARGB32);
    std::vector<ARGB> pixels;
    for (int y = 0; y < argb.height(); ++y) {
        const auto* row = reinterpret_cast<const ARGB*>(argb.constScanLine(y));
        pixels.insert(pixels.end(), row, row + argb.width());
    }
    return pixels;
}

}  // namespace gdiplustest
