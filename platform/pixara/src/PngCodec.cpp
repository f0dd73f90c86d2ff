// PNG through libpng: read with its simplified API, so any PNG (palette, grey, 16-bit, tRNS)
// comes out as 8-bit B, G, R, A with its alpha kept, written bottom-up by giving libpng a negative
// row stride; written in one pass through the full API, which lets frame dumps skip compressing.
#include <png.h>
#include <zlib.h>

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

void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

void NoFlush(png_structp) {}

// libpng's errors end the encoding (below) and its warnings are of no use to a caller.
[[noreturn]] void StopEncoding(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

// Writes the picture as 8-bit RGBA, top row (the last in memory) first, with the chunks libpng's
// simplified writer gives 8-bit BGRA, so files compressed to the smallest are what it wrote.
// False when libpng reports an error.
bool WritePng(png_structp png, png_infop info, const PixelView& view, PngCompression compression,
              std::vector<BYTE>& bytes) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_write_fn(png, &bytes, AppendBytes, NoFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(view.width),
                 static_cast<png_uint_32>(view.height), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (compression == PngCompression::kFastest) {
        png_set_compression_level(png, Z_NO_COMPRESSION);
        png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    }
    png_write_info(png, info);
    png_set_bgr(png);
    for (INT row = view.height - 1; row >= 0; --row) png_write_row(png, view.Row(row));
    png_write_end(png, info);
    return true;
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

bool EncodePng(const PixelView& view, std::vector<BYTE>& bytes, PngCompression compression) {
    bytes.clear();
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopEncoding, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && WritePng(png, info, view, compression, bytes);
    png_destroy_write_struct(&png, &info);
    return written;
}
