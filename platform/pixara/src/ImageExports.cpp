// The picture itself: making, sizing, reading its fields, filling, copying and converting.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "BitmapRows.h"
#include "Picture.h"
#include "win/guard.h"

namespace {

// For depths up to 8 bits the table lies directly behind the header. A biClrUsed of 0 stands for a
// full table, and a larger count is cut to what the depth can index: at 4 bits, both 0 and 300
// give 16 entries.
ColourTable ColourTableOf(const BITMAPINFOHEADER& header, int bits) {
    if (bits > 8) return {};
    const unsigned capacity = 1u << bits;
    const unsigned used =
        header.biClrUsed != 0 ? std::min<unsigned>(header.biClrUsed, capacity) : capacity;
    // The entries are not copied: the result points into the memory behind `header`, so it must
    // not outlive that block.
    return {reinterpret_cast<const BYTE*>(&header) + sizeof(BITMAPINFOHEADER), used};
}

}  // namespace

extern "C" {

// Gives null when memory for the object is short, rather than letting std::bad_alloc cross the C
// interface.
PixImage* PixCreate() {
    return new (std::nothrow) CPicture;
}

// Null is accepted, since deleting a null pointer does nothing.
void PixFree(PixImage* image) {
    delete image;
}

INT PixSetSize(PixImage* image, INT width, INT height, INT bits) {
    return win::GuardedCall(0, [&] {
        PixImage* picture = image;
        if (!picture || !IsAllowedSize(width, height) || !IsAllowedDepth(bits)) return 0;
        // Create keeps a picture of that shape as it is and clears the pixels it makes: only a
        // kept picture is cleared here (writing zeros over a fresh photo-sized block would
        // touch every one of its pages for nothing).
        PictureShape shape;
        // Must be worked out before Create: afterwards the picture has the requested shape either
        // way, and a kept one could no longer be told from a fresh one.
        const bool kept = ShapeOf(image, shape) && shape.width == width && shape.height == height &&
                          shape.bits == bits;
        if (!picture->Create(width, height, bits) || !ShapeOf(image, shape)) return 0;
        if (!kept) return 1;
        // Widened before multiplying, so that the byte count is not computed in 32 bits.
        std::memset(picture->m_pixels, 0, static_cast<std::size_t>(shape.stride) * height);
        const std::size_t tableBytes = HeaderBlockBytes(bits) - sizeof(BITMAPINFOHEADER);
        // `m_header + 1` steps over one whole BITMAPINFOHEADER, so the colour table behind it is
        // zeroed while the header's own fields stay.
        std::memset(picture->m_header + 1, 0, tableBytes);
        return 1;
    });
}

BITMAPINFOHEADER* PixHeader(PixImage* image) {
    return image ? image->m_header : nullptr;
}

BYTE* PixBits(PixImage* image) {
    return image ? image->m_pixels : nullptr;
}

INT PixStride(PixImage* image) {
    PictureShape shape;
    return ShapeOf(image, shape) ? shape.stride : 0;
}

INT PixBitCount(PixImage* image) {
    const BITMAPINFOHEADER* header = PixHeader(image);
    return header ? header->biBitCount : 0;
}

INT PixWidth(PixImage* image) {
    const BITMAPINFOHEADER* header = PixHeader(image);
    return header ? header->biWidth : 0;
}

// The sign of biHeight is passed on as stored.
INT PixHeight(PixImage* image) {
    const BITMAPINFOHEADER* header = PixHeader(image);
    return header ? header->biHeight : 0;
}

// Counts whole strides, padding included: 2 rows with a stride of 12 give 24 bytes, even if the
// pixels of a row fill only 9.
INT PixByteSize(PixImage* image) {
    PictureShape shape;
    return ShapeOf(image, shape) ? shape.stride * shape.height : 0;
}

INT PixFill(PixImage* image, DWORD argb) {
    PixelView view;
    if (!ViewOf32(image, view)) return 0;
    // A pixel's four bytes B, G, R, A read as a little-endian word are exactly 0xAARRGGBB.
    for (INT row = 0; row < view.height; ++row) {
        auto* pixels = reinterpret_cast<std::uint32_t*>(view.Row(row));
        std::fill(pixels, pixels + view.width, argb);
    }
    return 1;
}

INT PixCopy(PixImage* target, PixImage* source) {
    return win::GuardedCall(0, [&] {
        PictureShape shape;
        PixImage* copy = target;
        if (!copy || !ShapeOf(source, shape)) return 0;
        // Copying onto itself succeeds without touching anything, as memcpy must not be given
        // overlapping blocks. The shape is tested first, so a picture without a valid one still
        // gives 0.
        if (target == source) return 1;
        if (!copy->Create(shape.width, shape.height, shape.bits)) return 0;
        const PixImage* original = source;
        // The block includes the colour table, without which the indices of a palette picture
        // would lose their colours.
        std::memcpy(copy->m_header, original->m_header, HeaderBlockBytes(shape.bits));
        std::memcpy(copy->m_pixels, original->m_pixels,
                    static_cast<std::size_t>(shape.stride) * shape.height);
        // The pixels were copied as one block laid out with the source's stride, so the target has
        // to step through its rows by the same amount.
        copy->m_stride = shape.stride;
        return 1;
    });
}

// Only mode 0 with whole 1 is carried out; other combinations return 0 and leave the target alone.
INT PixAssign(PixImage* target, PixImage* source, INT mode, INT whole) {
    if (mode != 0 || whole != 1) return 0;
    return PixCopy(target, source);
}

PixImage* PixFromBitmap(const BITMAPINFOHEADER* header, const void* pixels) {
    return win::GuardedCall<PixImage*>(nullptr, [&]() -> PixImage* {
        if (!header || !pixels || header->biCompression != BI_RGB) return nullptr;
        const int bits = header->biBitCount;
        const long long width = header->biWidth;
        // Negated as a 64-bit value, because the lowest 32-bit height has no positive counterpart
        // in 32 bits.
        const long long height =
            header->biHeight < 0 ? -static_cast<long long>(header->biHeight) : header->biHeight;
        if ((bits != 24 && bits != 32) || !IsAllowedSize(width, height)) return nullptr;
        std::unique_ptr<CPicture> copy(
            NewPicture32(static_cast<INT>(width), static_cast<INT>(height)));
        if (!copy) return nullptr;
        const auto* rows = static_cast<const BYTE*>(pixels);
        const long long rowBytes = RowBytes(width, bits);
        for (long long row = 0; row < height; ++row) {
            // Rows are stored bottom first. A positive height already has that order; a negative
            // one means top first and is turned over: with a height of -3, input row 0 goes to row
            // 2 and row 2 to row 0.
            const long long target = header->biHeight > 0 ? row : height - 1 - row;
            // The empty table is enough here, as only 24 and 32 bits get this far and neither uses
            // palette indices.
            ExpandRowTo32(rows + row * rowBytes, bits, {}, copy->m_pixels + target * copy->m_stride,
                          static_cast<int>(width));
        }
        return copy.release();
    });
}

// Leaves `image` unchanged and returns a new picture with the rows in the same order, which the
// caller owns and must free.
PixImage* PixTo32(PixImage* image) {
    return win::GuardedCall<PixImage*>(nullptr, [&]() -> PixImage* {
        PictureShape shape;
        if (!ShapeOf(image, shape)) return nullptr;
        const BITMAPINFOHEADER& header = *image->m_header;
        if (header.biCompression != BI_RGB) return nullptr;
        std::unique_ptr<CPicture> converted(NewPicture32(shape.width, shape.height));
        if (!converted) return nullptr;
        const ColourTable table = ColourTableOf(header, shape.bits);
        const BYTE* rows = image->m_pixels;
        for (INT row = 0; row < shape.height; ++row)
            ExpandRowTo32(rows + static_cast<std::size_t>(row) * shape.stride, shape.bits, table,
                          converted->m_pixels + static_cast<std::size_t>(row) * converted->m_stride,
                          shape.width);
        return converted.release();
    });
}

// The third argument is ignored: the result has 32 bits whatever depth is passed.
PixImage* PixNewImage(INT width, INT height, INT) {
    return win::GuardedCall<PixImage*>(nullptr, [&] { return NewPicture32(width, height); });
}

void PixFreeImage(PixImage* image) {
    PixFree(image);
}
}
