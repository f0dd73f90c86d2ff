// PNG files written sample by sample for the decoder tests, in any colour type, at 8 or 16 bits a
// sample, interlaced or not, with a gAMA chunk when asked.
#pragma once

#include <png.h>

#include <cstdint>
#include <vector>

#include "win/comlite.h"

struct TestPng {
    int width = 0;
    int height = 0;
    int colourType = PNG_COLOR_TYPE_RGB;
    std::vector<std::uint16_t> samples;  // rows top first, channels as the colour type has them
    bool interlaced = false;
    double gamma = 0;  // written as a gAMA chunk when not 0
    int depth = 16;    // at 8 bits, the samples' high bytes are written
};

namespace testpng {

inline void AppendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* bytes = static_cast<std::vector<BYTE>*>(png_get_io_ptr(png));
    bytes->insert(bytes->end(), data, data + length);
}

inline void WriteRows(png_structp png, png_infop info, const TestPng& spec,
                      std::vector<BYTE>& bytes) {
    if (setjmp(png_jmpbuf(png))) return;
    png_set_write_fn(png, &bytes, AppendBytes, nullptr);
    png_set_IHDR(png, info, spec.width, spec.height, spec.depth, spec.colourType,
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    if (spec.gamma > 0) png_set_gAMA(png, info, spec.gamma);
    png_write_info(png, info);
    const std::size_t sampleBytes = spec.depth / 8;
    const std::size_t rowBytes = spec.samples.size() / spec.height * sampleBytes;
    std::vector<BYTE> rows;
    for (const std::uint16_t sample : spec.samples) {
        rows.push_back(static_cast<BYTE>(sample >> 8));
        if (sampleBytes == 2) rows.push_back(static_cast<BYTE>(sample));
    }
    std::vector<png_bytep> pointers;
    for (int y = 0; y < spec.height; ++y) pointers.push_back(&rows[rowBytes * y]);
    png_write_image(png, pointers.data());
    png_write_end(png, info);
}

}  // namespace testpng

inline std::vector<BYTE> Encode(const TestPng& spec) {
    std::vector<BYTE> bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    testpng::WriteRows(png, info, spec, bytes);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
