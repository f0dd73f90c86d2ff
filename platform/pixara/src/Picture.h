// CPicture: the object behind a PixImage handle, and PixelView, the checked view of a 32-bit
// picture's pixels that every operation works on.
//
// Operations work on PixImage, never on CPicture alone: a picture handed in may be the object
// base's DibImage, which shares PixImage's fields and virtual functions but nothing else.
#pragma once

#include <cstddef>

#include "pixara/Pixara.h"

// The library's own picture. Its Create keeps the old content when the new one cannot be
// allocated.
class CPicture : public PixImage {
public:
    CPicture() = default;
    BOOL Create(INT width, INT height, INT bits) override;
    ~CPicture() override;
};

// Bytes per row of a bitmap row of `width` pixels at `bits` per pixel, rounded up to 4 bytes.
constexpr long long RowBytes(long long width, int bits) {
    return ((width * bits + 31) / 32) * 4;
}

// Bytes of the header block: the 40-byte header and, at 8 bits or fewer, a full colour table.
constexpr std::size_t HeaderBlockBytes(int bits) {
    return sizeof(BITMAPINFOHEADER) + (bits <= 8 ? std::size_t{4} << bits : 0);
}

// True for a size the library will make: both sides at least 1 and at most kPixMaxPixels pixels.
bool IsAllowedSize(long long width, long long height);
bool IsAllowedDepth(int bits);

// The pixels of a 32-bit picture: width x height pixels, rows `stride` bytes apart, row 0 first
// in memory.
struct PixelView {
    BYTE* pixels = nullptr;
    INT width = 0;
    INT height = 0;
    std::ptrdiff_t stride = 0;

    BYTE* Row(INT row) const { return pixels + row * stride; }
    std::size_t ByteSize() const { return static_cast<std::size_t>(stride) * height; }
};

// A picture's header fields checked against its own stride: false for null, empty or
// inconsistent pictures. ViewOf32 also asks for 32 bits per pixel.
struct PictureShape {
    INT width = 0;
    INT height = 0;
    INT bits = 0;
    INT stride = 0;
};
bool ShapeOf(PixImage* image, PictureShape& shape);
bool ViewOf32(PixImage* image, PixelView& view);

// Sizes a picture to width x height at 32 bits with every byte cleared (its own Create), and
// gives the view. False when the size is not allowed or memory is short.
bool ResizeCleared32(PixImage* image, INT width, INT height, PixelView& view);

// A new CPicture of width x height at 32 bits, cleared; null when it cannot be made.
CPicture* NewPicture32(INT width, INT height);

// Copies `source` into `target` row by row; both must have the same width and height.
void CopyPixels(const PixelView& source, const PixelView& target);

// Moves the buffers of `source` into `target` and the target's old ones into `source`, which the
// caller then frees. Both hold malloc'ed buffers (CPicture and DibImage alike).
void SwapBuffers(PixImage& target, PixImage& source);
