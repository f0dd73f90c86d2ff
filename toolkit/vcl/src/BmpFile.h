// BMP files: uncompressed 1, 4, 8, 24 and 32 bits per pixel, rows bottom-up or top-down. 4-bit
// files are read as 8 bits with their 16 colours.
#pragma once

#include "BitmapBits.h"
#include "vcl/Stream.h"

namespace vclgraphics {

// Reads a BMP file from the stream's position; false when the bytes are not a BMP file this
// reader takes or do not hold the rows the header promises.
bool ReadBmp(TStream& stream, BitmapBits& bits);
// Writes a bottom-up BMP file of the pixels (section or not) at their depth.
void WriteBmp(TStream& stream, const BitmapBits& bits);

}  // namespace vclgraphics
