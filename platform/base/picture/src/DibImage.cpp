/*
 * Keeps a bitmap in two zeroed heap blocks, the header with its colour table and the pixels,
 * beside a cached row stride. Create builds all three or leaves the holder empty when memory runs
 * out, and Free, which the destructor also runs, returns it to that empty state.
 */
#include "base/picture/DibImage.h"

#include <cstdlib>

namespace {

INT RowStride(long long width, int bitCount) {
    // Rows round up to a multiple of 4 bytes: 17 pixels of 1 bit give 48 / 8 = 6, masked to 4.
    return static_cast<INT>(((width * bitCount + 31) / 8) & ~3LL);
}

bool IsPictureSize(long long width, long long height, int bitCount) {
    const bool knownDepth = bitCount == 1 || bitCount == 4 || bitCount == 8 || bitCount == 16 ||
                            bitCount == 24 || bitCount == 32;
    return knownDepth && width >= 1 && height >= 1 && width <= kPixMaxPixels &&
           height <= kPixMaxPixels && width * height <= kPixMaxPixels;
}

}  // namespace

BOOL DibImage::Create(INT width, INT height, INT bitCount) {
    if (m_header && m_header->biWidth == width && m_header->biHeight == height &&
        m_header->biBitCount == bitCount)
        return 1;
    // The size check comes before Free, so a refused request leaves the old bitmap intact.
    if (!IsPictureSize(width, height, bitCount)) return 0;
    Free();
    m_stride = RowStride(width, bitCount);
    const std::size_t headerBytes =
        sizeof(BITMAPINFOHEADER) + (bitCount <= 8 ? std::size_t{4} << bitCount : 0);
    m_header = static_cast<BITMAPINFOHEADER*>(std::calloc(1, headerBytes));
    if (!m_header) {
        m_stride = 0;
        return 0;
    }
    WriteHeader(*m_header, width, height, bitCount, m_stride);
    m_pixels = static_cast<BYTE*>(std::calloc(1, static_cast<std::size_t>(m_stride) * height + 4));
    if (!m_pixels) {
        Free();
        return 0;
    }
    return 1;
}

DibImage::~DibImage() {
    Free();
}

INT DibImage::Stride() {
    // A stride of 0 beside a header means not yet computed.
    if (m_stride == 0 && m_header) m_stride = RowStride(m_header->biWidth, m_header->biBitCount);
    return m_stride;
}

void DibImage::Free() {
    std::free(m_pixels);
    std::free(m_header);
    m_pixels = nullptr;
    m_header = nullptr;
    m_stride = 0;
}
