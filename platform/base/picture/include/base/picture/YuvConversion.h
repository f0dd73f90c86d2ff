// The object base's exact conversions between 32-bit bottom-up bitmaps and planar YUV 4:2:0
// (BT.601 studio range: Y 16..235, U and V 16..240 with 128 neutral), in fixed point with fixed
// rounding, so every library turns its frames into the same bytes. The caption stream converts
// every rendered frame with ConvertBitmapToYUV420; the per-pixel helpers are the 10-bit forms.
//
// Planes are top-down, each with its own stride; the chroma planes are ((width + 1) / 2) x
// ((height + 1) / 2). Bitmap rows are bottom-up, width x 4 bytes, pixels B, G, R, A.
#pragma once

#include "win/bitmap.h"

struct YuvPixel {
    INT y, u, v;
};
struct RgbPixel {
    INT r, g, b;
};

// 10-bit fixed point, rounded to nearest; Y clamped to 16..235, U and V to 16..240.
YuvPixel RgbToYuvPixel(INT r, INT g, INT b);
// 10-bit fixed point, rounded to nearest; each channel clamped to 0..255.
RgbPixel YuvToRgbPixel(INT y, INT u, INT v);

// Converts a 32-bit bitmap of header.biWidth x header.biHeight pixels into the planes (14-bit
// fixed point; alpha ignored). Each chroma sample is the floored mean of the terms of the pixels
// it covers (two or one at an odd right column or bottom row) plus 128. False, writing nothing,
// for a null argument or a header that is not a positive-size 32-bit bitmap.
bool ConvertBitmapToYUV420(const BITMAPINFOHEADER* header, BYTE* y, BYTE* u, BYTE* v, INT yStride,
                           INT uStride, INT vStride, const BYTE* pixels);

// The inverse (13-bit fixed point): planes of header.biWidth x header.biHeight into a 32-bit
// bottom-up bitmap, alpha 255; each chroma sample serves its 2 x 2 block. False, writing nothing,
// for the same refusals.
bool ConvertYUV420ToBitmap(const BYTE* y, const BYTE* u, const BYTE* v, INT yStride, INT uStride,
                           INT vStride, const BITMAPINFOHEADER* header, BYTE* pixels);
