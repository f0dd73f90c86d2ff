// PNG through libpng: read with its simplified API, so any PNG (palette, grey, 16-bit, tRNS)
// comes out as 8-bit B, G, R, A with its alpha kept, written bottom-up by giving libpng a negative
// row stride; written in one pass through the full API, which lets frame dumps skip compressing.
// 16-bit samples without a gAMA or sRGB chunk are sRGB-encoded, as for every other depth (the
// simplified reader would take them for linear light and wash them out). Interlaced 16-bit files
// are read through libpng's ordinary reader, because the simplified reader of libpng 1.6.39
// garbles their rows.
//
// A picture that a caller will fit into a box much smaller than itself is read through the
// ordinary reader row by row (pass by pass when interlaced) and reduced as it is read
// (ReducedRows.h).
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>

#include "ByteOrder.h"
#include "Codecs.h"
#include "ReducedRows.h"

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

// libpng's errors end the encoding or decoding (below) and its warnings are of no use to a caller.
[[noreturn]] void StopCoding(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void IgnoreWarning(png_structp, png_const_charp) {}

void ReadFromSource(png_structp png, png_bytep data, png_size_t length) {
    auto* source = static_cast<ByteSource*>(png_get_io_ptr(png));
    if (source->Read(data, static_cast<long long>(length)) != length) png_error(png, "truncated");
}

// True for an interlaced file of 16 bits a sample, from its IHDR chunk (the first, at byte 8).
bool IsInterlaced16Bit(const BYTE* data, std::size_t size) {
    constexpr std::size_t kIhdrData = 16;
    return size >= kIhdrData + 13 && data[kIhdrData + 8] == 16 && data[kIhdrData + 12] == 1;
}

// The ordinary reader's transformations to 8-bit B, G, R, A in the sRGB curve, alpha kept
// unpremultiplied: what the simplified reader gives; the passes of an interlaced file are put
// together into whole rows when asked.
void RequestBgra(png_structp png, bool joinPasses) {
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_alpha_mode(png, PNG_ALPHA_PNG, PNG_DEFAULT_sRGB);
    png_set_scale_16(png);
    png_set_bgr(png);
    png_set_filler(png, 0xFFFF, PNG_FILLER_AFTER);
    if (joinPasses) png_set_interlace_handling(png);
}

int Reduction(PictureSize whole, PictureSize box, bool interlaced) {
    const int factor = ReductionFactorToFit(whole, box);
    return interlaced ? InterlacedReduction(whole, factor) : factor;
}

// Reads the file through the ordinary reader into the picture reduced for `box`; `whole`
// receives the size of the whole picture. The buffers are made before libpng may jump back.
bool ReadReduced(png_structp png, png_infop info, ByteSource& source, PictureSize box,
                 CPicture& picture, PictureSize& whole) {
    std::vector<BYTE> row;
    BlockAverages averages;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, ReadFromSource);
    png_read_info(png, info);
    png_image plausible{};
    plausible.width = png_get_image_width(png, info);
    plausible.height = png_get_image_height(png, info);
    if (!IsPlausiblePng(plausible, source.size)) return false;
    whole = {static_cast<int>(plausible.width), static_cast<int>(plausible.height)};
    const bool interlaced = png_get_interlace_type(png, info) != PNG_INTERLACE_NONE;
    RequestBgra(png, false);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(whole.width) * 4 ||
        !averages.Start(whole, Reduction(whole, box, interlaced), !interlaced, picture))
        return false;
    row.resize(std::size_t(whole.width) * 4);
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const int columns = interlaced ? PNG_PASS_COLS(whole.width, pass) : whole.width;
        const int rows = interlaced ? PNG_PASS_ROWS(whole.height, pass) : whole.height;
        if (columns == 0) continue;  // libpng skips an empty pass
        const int firstRow = interlaced ? PNG_PASS_START_ROW(pass) : 0;
        const int rowStep = interlaced ? PNG_PASS_ROW_OFFSET(pass) : 1;
        const int firstColumn = interlaced ? PNG_PASS_START_COL(pass) : 0;
        const int columnStep = interlaced ? PNG_PASS_COL_OFFSET(pass) : 1;
        for (int r = 0; r < rows; ++r) {
            png_read_row(png, row.data(), nullptr);
            averages.AddRow(firstRow + r * rowStep, firstColumn, columnStep, row.data(), columns);
        }
    }
    averages.Finish();
    return true;
}

// Reads the whole file through the ordinary reader into the picture, bottom row first in memory.
bool ReadWithOrdinaryReader(png_structp png, png_infop info, ByteSource& source,
                            CPicture& picture) {
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_read_fn(png, &source, ReadFromSource);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    png_image plausible{};
    plausible.width = width;
    plausible.height = height;
    if (!IsPlausiblePng(plausible, source.size)) return false;
    RequestBgra(png, true);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t{width} * 4) return false;
    if (!picture.Create(static_cast<INT>(width), static_cast<INT>(height), 32)) return false;
    rows.resize(height);
    for (png_uint_32 row = 0; row < height; ++row)
        rows[row] = picture.m_pixels + (height - 1 - row) * picture.m_stride;
    png_read_image(png, rows.data());
    return true;
}

// Runs `read`(png, info, source) over a reading set-up of libpng's ordinary reader.
template <typename Reader>
bool ReadWithLibpng(const BYTE* data, std::size_t size, Reader read) {
    png_structp png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, StopCoding, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    ByteSource source{data, size};
    const bool done = info && read(png, info, source);
    png_destroy_read_struct(&png, &info, nullptr);
    return done;
}

bool DecodeInterlaced16Bit(const BYTE* data, std::size_t size, CPicture& picture) {
    return ReadWithLibpng(data, size, [&](png_structp png, png_infop info, ByteSource& source) {
        return ReadWithOrdinaryReader(png, info, source, picture);
    });
}

// The picture's size from its IHDR chunk (the first, at byte 8); 0 x 0 when there is none.
PictureSize PngSize(const BYTE* data, std::size_t size) {
    constexpr std::size_t kIhdrData = 16;
    if (size < kIhdrData + 8) return {};
    const auto side = [&](std::size_t at) {
        const std::uint32_t value = ReadBe32(data + at);
        return value > 0x7FFFFFFFu ? 0 : static_cast<int>(value);
    };
    return {side(kIhdrData), side(kIhdrData + 4)};
}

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
    if (IsInterlaced16Bit(data, size)) return DecodeInterlaced16Bit(data, size, picture);
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, data, size)) return false;
    image.flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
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

bool DecodePngToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                    PictureSize& whole) {
    if (ReductionFactorToFit(PngSize(data, size), box) == 1) {
        if (!DecodePng(data, size, picture)) return false;
        whole = {picture.m_header->biWidth, picture.m_header->biHeight};
        return true;
    }
    return ReadWithLibpng(data, size, [&](png_structp png, png_infop info, ByteSource& source) {
        return ReadReduced(png, info, source, box, picture, whole);
    });
}

bool EncodePng(const PixelView& view, std::vector<BYTE>& bytes, PngCompression compression) {
    bytes.clear();
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, StopCoding, IgnoreWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    const bool written = info && WritePng(png, info, view, compression, bytes);
    png_destroy_write_struct(&png, &info);
    return written;
}
