// libPixaraTiff.so: the image library's TIFF reader, in a library of its own so that libtiff and
// the libraries it needs (WebP, JBIG, LERC, JPEG, deflate, LZMA, zstd) are loaded at the first
// TIFF picture a process reads (through the module loader), not by every process that links the
// image library. Its one export decodes a file held in memory; the image library owns the rows.
#pragma once

#include <cstddef>
#include <cstdint>

#define PIXARA_TIFF_API __attribute__((visibility("default")))

extern "C" {

// Gives the rows of a width x height picture, 32 bits a pixel, width * 4 bytes a row, rows one
// after another; null refuses the picture (too large for its file, out of memory).
typedef std::uint8_t* (*PixTiffRows)(void* context, std::int32_t width, std::int32_t height);

// Decodes the first directory of the TIFF file `data` into the rows `rows` gives, B, G, R, A with
// straight alpha, bottom row first. libtiff's messages are swallowed and its allocations capped
// at `maxAllocation` bytes. 1 when decoded, 0 on any failure (the rows then hold anything).
PIXARA_TIFF_API std::int32_t PixTiffDecode(const std::uint8_t* data, std::size_t size,
                                           long long maxAllocation, PixTiffRows rows,
                                           void* context);
typedef std::int32_t (*PixTiffDecodeFunction)(const std::uint8_t* data, std::size_t size,
                                              long long maxAllocation, PixTiffRows rows,
                                              void* context);
}
