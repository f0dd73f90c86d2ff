// The library's own reader of uncompressed Windows bitmap files (LoadBmpFile), tried before the
// image library's general loader. It reads the file's rows straight into a picture of the file's
// own depth; the caller converts other depths to 32 bits.
//
// Every size comes from the headers and is checked against the file before anything is
// allocated: the info header must be the plain 40-byte one, uncompressed (BI_RGB) at 1, 4, 8, 16,
// 24 or 32 bits, the colour table no larger than the depth allows, the pixel data right after the
// headers and colour table, and the file long enough for every row. Anything else is refused, and
// the caller falls back to the image library (which reads the other layouts it knows).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pixara/Pixara.h"

inline constexpr std::size_t kBmpHeadersSize = 14 + 40;
// The most pixels a bitmap this reader takes may have (128 MiB at 32 bits): it reads a bitmap
// whole, so larger ones are left to the image library, which reduces them as it reads them for a
// caller that fits them into a box.
inline constexpr std::int64_t kMostOwnBitmapPixels = std::int64_t{1} << 25;

// What the headers of an acceptable bitmap file say about its pixels.
struct BmpLayout {
    INT width = 0;
    INT height = 0;        // positive
    bool topDown = false;  // rows stored from the top (negative height in the file)
    INT bitCount = 0;
    DWORD colours = 0;  // colour-table entries (depths of 8 bits or fewer)
    std::uint64_t rowBytes = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t imageBytes = 0;  // rowBytes x height
};

// Checks the first kBmpHeadersSize bytes of a file of `fileSize` bytes; false when they do not
// describe an acceptable bitmap.
bool ReadBmpLayout(const BYTE* headers, std::size_t size, std::uint64_t fileSize,
                   BmpLayout& layout);

// Reads the headers of a bitmap file (UTF-16 path) and checks them against the file's size, without
// reading its pixels; false when LoadBmpFile would refuse the file.
bool ReadBmpFileLayout(const std::u16string& path, BmpLayout& layout);

// Reads a bitmap file (UTF-16 path) into `image`, sized to the file's width, height and depth,
// rows bottom-up whatever the file's order. A 32-bit file whose alpha bytes are all 0 (written
// by programs that do not use alpha) is made opaque. False, with the picture in any state, when
// the file is missing, not a bitmap or not acceptable.
bool LoadBmpFile(const std::u16string& path, PixImage* image);

// The headers of a bitmap file holding a 32-bit picture; the file is the headers followed by
// `pixels`, the picture's own rows, bottom-up as it keeps them (written as they are, never
// copied), which LoadBmpFile reads back unchanged. Empty when the picture is not a 32-bit one.
std::string BmpFileHeaders(PixImage* image, std::string_view& pixels);
