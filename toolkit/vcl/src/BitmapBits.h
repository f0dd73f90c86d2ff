// A bitmap's pixels read out at its own depth (top-down rows padded to 4 bytes) and bitmaps made
// from such pixels: what copying, BMP files and icons share.
#pragma once

#include "gdi/Gdi.h"

#include <cstdint>
#include <vector>

namespace vclgraphics {

struct BitmapBits {
    int width = 0;
    int height = 0;
    int bitsPerPixel = 0;
    bool section = false;
    std::vector<RGBQUAD> palette;
    std::vector<std::uint8_t> rows;

    int Stride() const { return ((width * bitsPerPixel + 31) & ~31) / 8; }
};

inline int StrideOf(int width, int bitsPerPixel) {
    return ((width * bitsPerPixel + 31) & ~31) / 8;
}

// The bitmap's pixels; false for a handle that is not a bitmap.
bool ReadBitmapBits(HBITMAP handle, BitmapBits& out);
// A top-down section of the depth with the palette (1 and 8 bits), zero-filled; nullptr when the
// system refuses it.
HBITMAP MakeSection(int width, int height, int bitsPerPixel, const std::vector<RGBQUAD>& palette,
                    void** bits);
// A bitmap holding the pixels: a top-down section, or a device-dependent bitmap when they came
// from one.
HBITMAP MakeBitmap(const BitmapBits& bits);
// The palette of new 8-bit bitmaps: the 6x6x6 colour cube, then a grey ramp.
std::vector<RGBQUAD> DefaultPalette(int bitsPerPixel);

}  // namespace vclgraphics
