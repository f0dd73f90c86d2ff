// The objects behind GDI+'s handles: images (always bitmaps: metafiles are refused at load),
// graphics, image attributes and brushes, and the guard every flat function runs its body in.
#pragma once

#include "gdiplus/GdiPlus.h"

#include <QImage>
#include <QTransform>

#include <cstdint>
#include <new>
#include <optional>
#include <vector>

namespace gdiplus {

// Frames are stored as Format_ARGB32, or as Format_Indexed8 for indexed pictures; the pixel
// format GDI+ reports is kept beside them.
inline constexpr QImage::Format kDirectFormat = QImage::Format_ARGB32;
inline constexpr QImage::Format kIndexedFormat = QImage::Format_Indexed8;

// A frame may hold at most this many pixels and bytes (at its reported depth).
inline constexpr std::int64_t kMaxFramePixels = std::int64_t(1) << 28;
inline constexpr std::int64_t kMaxFrameBytes = std::int64_t(1) << 30;

struct Property {
    PROPID id = 0;
    WORD type = 0;
    std::vector<BYTE> value;
};

struct Lock {
    GpRect rect{};
    UINT flags = 0;
    PixelFormat format = 0;
    bool direct = false;  // Scan0 points into the frame itself
    std::vector<BYTE> buffer;
};

bool Started();

// The bits per pixel of a GDI+ pixel format (bits 8 to 15).
inline int DepthOf(PixelFormat format) {
    return (format >> 8) & 0xFF;
}
inline bool IsIndexed(PixelFormat format) {
    return (format & 0x00010000) != 0;
}
inline bool HasAlpha(PixelFormat format) {
    return (format & 0x00040000) != 0;
}

// The 6x6x6 colour cube (216 opaque entries, blue fastest) followed by opaque black up to 256.
const QList<QRgb>& ColourCube();

// True when a frame of this size and format is beyond what a picture may hold.
bool FrameTooLarge(std::int64_t width, std::int64_t height, PixelFormat format);

}  // namespace gdiplus

struct GpImage {
    std::vector<QImage> frames;
    std::size_t active = 0;
    GUID rawFormat = ImageFormatMemoryBMP;
    GUID dimension = FrameDimensionPage;
    PixelFormat format = PixelFormat32bppARGB;
    UINT flags = 0;
    REAL dpiX = 96;
    REAL dpiY = 96;
    std::vector<gdiplus::Property> properties;
    std::optional<gdiplus::Lock> lock;

    QImage& Pixels() { return frames[active]; }
    const QImage& Pixels() const { return frames[active]; }
    // The active frame as 32-bit ARGB (a shallow copy when it is stored that way).
    QImage Argb() const;
};

struct GpBitmap : GpImage {};

struct GpGraphicsState {
    InterpolationMode interpolation = InterpolationModeDefault;
    SmoothingMode smoothing = 0;
    PixelOffsetMode pixelOffset = 0;
    GpUnit unit = UnitDisplay;
};

struct GpGraphics {
    GpImage* image = nullptr;  // drawing on an image's active frame
    HDC dc = nullptr;          // or on the bitmap selected into a device context
    GpGraphicsState state;
    std::vector<GpGraphicsState> saved;
};

struct GpImageAttributes {
    bool keyed = false;
    ARGB keyLow = 0;
    ARGB keyHigh = 0;
    std::optional<ColorMatrix> matrix;
};

struct GpBrush {
    ARGB color = 0;
    std::optional<QImage> texture;
    WrapMode wrap = WrapModeTile;
    QTransform transform;  // of the texture
};

namespace gdiplus {

// Runs a flat function's body: GdiplusNotInitialized before start-up, OutOfMemory when memory
// runs out, GenericError for any other exception.
template <class Body>
GpStatus Guarded(Body&& body) noexcept {
    if (!Started()) return GdiplusNotInitialized;
    try {
        return body();
    } catch (const std::bad_alloc&) {
        return OutOfMemory;
    } catch (...) {
        return GenericError;
    }
}

// Decodes a whole picture file held in memory.
GpStatus DecodeImage(const QByteArray& bytes, GpBitmap** image);
// Reads a whole stream from its position.
GpStatus ReadStream(IStream* stream, QByteArray& bytes);
// A new bitmap of the size and format, zero-filled.
GpBitmap* NewBitmap(int width, int height, PixelFormat format);

}  // namespace gdiplus
