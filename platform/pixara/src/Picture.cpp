/*
 * Owns the pixel memory behind the library's pictures and decides which shapes are valid. A
 * picture is a header block, a pixel block and a stride, which are replaced or swapped together so
 * that they keep describing the same buffer. Code that receives a picture goes through ShapeOf or
 * ViewOf32 before touching its pixels, and both refuse a missing buffer or a stride that does not
 * fit the header.
 */
#include "Picture.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;

// Asks for huge pages under the 2 MB-aligned part of a large pixel block, where the system gives
// them on request: the first writes into a fresh photo-sized picture then fault once per 2 MB
// instead of once per 4 KB page.
void AdviseHugePages(void* block, std::size_t bytes) {
    // From 4 MB up, a block holds at least one whole aligned 2 MB page wherever it starts.
    if (bytes < 2 * kHugePage) return;
    const auto first = reinterpret_cast<std::uintptr_t>(block);
    // The start rounds up and the end down, so the advice stays inside the block: one from 3 MB to
    // 9 MB is advised from 4 MB to 8 MB.
    const std::uintptr_t start = (first + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = (first + bytes) & ~(kHugePage - 1);
    if (end > start) madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

}  // namespace

bool IsAllowedSize(long long width, long long height) {
    return width >= 1 && height >= 1 && width <= kPixMaxPixels && height <= kPixMaxPixels &&
           width * height <= kPixMaxPixels;
}

bool IsAllowedDepth(int bits) {
    return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

BOOL CPicture::Create(INT width, INT height, INT bits) {
    // A matching shape returns at once with its old pixels, so callers that need a blank picture
    // must clear it themselves.
    if (m_header && m_header->biWidth == width && m_header->biHeight == height &&
        m_header->biBitCount == bits)
        return 1;
    if (!IsAllowedSize(width, height) || !IsAllowedDepth(bits)) return 0;
    const long long stride = RowBytes(width, bits);
    auto* header = static_cast<BITMAPINFOHEADER*>(std::calloc(1, HeaderBlockBytes(bits)));
    // Four spare bytes after the last row, as bitmap readers of the callers expect.
    auto* pixels = static_cast<BYTE*>(std::calloc(1, stride * height + 4));
    // The old blocks are still in place here, so running out of memory leaves the picture as it
    // was; freeing whichever block is null does nothing.
    if (!header || !pixels) {
        std::free(header);
        std::free(pixels);
        return 0;
    }
    AdviseHugePages(pixels, static_cast<std::size_t>(stride * height));
    WriteHeader(*header, width, height, bits, static_cast<INT>(stride));
    std::free(m_pixels);
    std::free(m_header);
    m_pixels = pixels;
    m_header = header;
    m_stride = static_cast<INT>(stride);
    return 1;
}

CPicture::~CPicture() {
    std::free(m_pixels);
    std::free(m_header);
}

bool ShapeOf(PixImage* image, PictureShape& shape) {
    const PixImage* picture = image;
    if (!picture || !picture->m_header || !picture->m_pixels) return false;
    const BITMAPINFOHEADER& header = *picture->m_header;
    if (!IsAllowedSize(header.biWidth, header.biHeight) || !IsAllowedDepth(header.biBitCount))
        return false;
    const long long stride = RowBytes(header.biWidth, header.biBitCount);
    // A stride of 0 counts as not set and passes; the computed stride is what callers get either
    // way.
    if (picture->m_stride != 0 && picture->m_stride != stride) return false;
    shape = {header.biWidth, header.biHeight, header.biBitCount, static_cast<INT>(stride)};
    return true;
}

bool ViewOf32(PixImage* image, PixelView& view) {
    PictureShape shape;
    if (!ShapeOf(image, shape) || shape.bits != 32) return false;
    view = {image->m_pixels, shape.width, shape.height, shape.stride};
    return true;
}

bool ResizeCleared32(PixImage* image, INT width, INT height, PixelView& view) {
    if (!image || !IsAllowedSize(width, height)) return false;
    // Create keeps a picture of that size as it is, and clears the pixels it makes.
    const bool kept = ViewOf32(image, view) && view.width == width && view.height == height;
    if (!image->Create(width, height, 32) || !ViewOf32(image, view)) return false;
    // Whether the size matched had to be noted before Create, since afterwards the view has the
    // requested size in both cases.
    if (kept) std::memset(view.pixels, 0, view.ByteSize());
    return true;
}

CPicture* NewPicture32(INT width, INT height) {
    auto* picture = new (std::nothrow) CPicture;
    if (picture && !picture->Create(width, height, 32)) {
        delete picture;
        return nullptr;
    }
    return picture;
}

// The target must have room for the source's width and height, as its own are not consulted.
void CopyPixels(const PixelView& source, const PixelView& target) {
    const std::size_t rowBytes = static_cast<std::size_t>(source.width) * 4;
    if (source.stride == target.stride) {
        std::memmove(target.pixels, source.pixels, source.ByteSize());
        return;
    }
    for (INT row = 0; row < source.height; ++row)
        std::memmove(target.Row(row), source.Row(row), rowBytes);
}

// No pixels are copied: the source is left with the target's former buffers, and frees them when
// it is a CPicture going out of scope.
void SwapBuffers(PixImage& target, PixImage& source) {
    std::swap(target.m_pixels, source.m_pixels);
    std::swap(target.m_header, source.m_header);
    std::swap(target.m_stride, source.m_stride);
}
