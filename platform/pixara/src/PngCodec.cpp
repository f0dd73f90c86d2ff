// PNG through libpng's simplified API: any PNG (palette, grey, 16-bit, tRNS) comes out as 8-bit
// B, G, R, A with its alpha kept, written bottom-up by giving libpng a negative row stride.
#include <png.h>

#include "Codecs.h"

namespace {

// Deflate expands a byte to at most 1032 bytes; a PNG row also carries one filter byte.
constexpr long long kDeflateExpansion = 1032;

bool IsPlausiblePng(const png_image& image, std::size_t size) {
    if (!IsAllowedSize(image.width, image.height)) return false;
    // The fewest raw bytes a PNG of this size can have: one bit per pixel plus a filter byte a row.
    const long long rawBytes = (static_cast<long long>(image.width) + 7) / 8 * image.height +
                               static_cast<long long>(image.height);
    return rawBytes <= static_cast<long long>(size) * kDeflateExpansion;
}

}  // namespace

bool DecodePng(const BYTE* data, std::size_t size, CPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    if (!IsPlausiblePng(image, size) || !picture.Create(image.width, image.height, 32)) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    // A negative stride makes libpng store the rows from the end of the buffer backwards.
    const bool read =
        png_image_finish_read(&image, nullptr, picture.m_pixels, -picture.m_stride, nullptr) != 0;
    png_image_free(&image);
    return read;
}

bool EncodePng(const PixelView& view, std::vector<BYTE>& bytes) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(view.width);
    image.height = static_cast<png_uint_32>(view.height);
    image.format = PNG_FORMAT_BGRA;
    const auto stride = static_cast<png_int_32>(-view.stride);
    png_alloc_size_t length = 0;
    if (!png_image_write_get_memory_size(image, length, 0, view.pixels, stride, nullptr))
        return false;
    bytes.resize(length);
    if (!png_image_write_to_memory(&image, bytes.data(), &length, 0, view.pixels, stride, nullptr))
        return false;
    bytes.resize(length);
    return true;
}
