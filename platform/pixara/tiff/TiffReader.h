// libPixaraTiff.so: the image library's TIFF reader, in a library of its own so that libtiff and
// the libraries it needs (WebP, JBIG, LERC, JPEG, deflate, LZMA, zstd) are loaded at the first
// TIFF picture a process reads (through the module loader), not by every process that links the
// image library. Its one export decodes a file held in memory and hands its rows to the image
// library, which keeps them whole or reduced.
#pragma once

#include <cstddef>
#include <cstdint>

#define PIXARA_TIFF_API __attribute__((visibility("default")))

extern "C" {

// Told the size of a width x height picture before anything is decoded; 0 refuses the picture
// (too large for its file, out of memory).
typedef std::int32_t (*PixTiffSize)(void* context, std::int32_t width, std::int32_t height);
// Receives row `row` of the picture (counted from the top): width B, G, R, A pixels with straight
// alpha. Rows come one by one from the top down or from the bottom up, each once.
typedef void (*PixTiffRow)(void* context, std::int32_t row, const std::uint8_t* pixels);

// Decodes the first directory of the TIFF file `data`, handing its rows to `row` as they are
// decoded: row by row where the file allows (strips of pixels whose samples lie together), else
// a strip or a row of tiles at a time, so that the reader never holds the whole picture. libtiff's
// messages are swallowed and every allocation, libtiff's and the reader's, is capped at
// `maxAllocation` bytes. 1 when decoded, 0 on any failure.
PIXARA_TIFF_API std::int32_t PixTiffDecode(const std::uint8_t* data, std::size_t size,
                                           long long maxAllocation, PixTiffSize sized,
                                           PixTiffRow row, void* context);
typedef std::int32_t (*PixTiffDecodeFunction)(const std::uint8_t* data, std::size_t size,
                                              long long maxAllocation, PixTiffSize sized,
                                              PixTiffRow row, void* context);
}
