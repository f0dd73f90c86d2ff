/*
 * Converts between RGB and BT.601 studio-range YUV in integer arithmetic, for single pixels with
 * 10-bit constants and for whole frames with 14-bit constants one way and 13-bit the other.
 * Bitmaps are 32-bit, bottom row first, with bytes in B, G, R, A order; the planes run top row
 * first with one chroma sample per 2 x 2 block. Because the constants differ, the pixel helpers
 * and the frame functions can differ by one for the same colour.
 */
#include "base/picture/YuvConversion.h"

#include <algorithm>

namespace {

// 14-bit BT.601 terms of one pixel; chroma terms lie in -112..111. Shifts of negative values
// round towards minus infinity.
struct PixelTerms {
    INT y, cb, cr;
};

PixelTerms TermsOf(const BYTE* pixel) {
    const INT b = pixel[0], g = pixel[1], r = pixel[2];
    // Red 255 gives y = (1073805 >> 14) + 16 = 81, and white gives 219 + 16 = 235, so y needs no
    // clamp before it is stored in a byte.
    return {((4211 * r + 8258 * g + 1606 * b) >> 14) + 16, (7193 * b - 4768 * g - 2425 * r) >> 14,
            (7193 * r - 6029 * g - 1163 * b) >> 14};
}

BYTE Clamp(INT value, INT low, INT high) {
    return static_cast<BYTE>(std::clamp(value, low, high));
}

bool IsBitmap32(const BITMAPINFOHEADER* header) {
    // A negative height, which marks a top-down bitmap, is refused because both frame functions
    // compute row addresses for bottom-up storage.
    return header && header->biBitCount == 32 && header->biWidth > 0 && header->biHeight > 0;
}

}  // namespace

YuvPixel RgbToYuvPixel(INT r, INT g, INT b) {
    // The added constants hold the offset plus half a unit for rounding: 16896 = 16 * 1024 + 512
    // and 131584 = 128 * 1024 + 512.
    return {std::clamp((263 * r + 516 * g + 100 * b + 16896) >> 10, 16, 235),
            std::clamp((450 * b - 298 * g - 152 * r + 131584) >> 10, 16, 240),
            std::clamp((450 * r - 377 * g - 73 * b + 131584) >> 10, 16, 240)};
}

RgbPixel YuvToRgbPixel(INT y, INT u, INT v) {
    // The constants fold in the offsets 16 and 128 and the rounding half: 227712 = 1192 * 16 +
    // 1634 * 128 - 512.
    return {std::clamp((1192 * y + 1634 * v - 227712) >> 10, 0, 255),
            std::clamp((1192 * y - 401 * u - 833 * v + 139392) >> 10, 0, 255),
            std::clamp((1192 * y + 2065 * u - 282880) >> 10, 0, 255)};
}

bool ConvertBitmapToYUV420(const BITMAPINFOHEADER* header, BYTE* y, BYTE* u, BYTE* v, INT yStride,
                           INT uStride, INT vStride, const BYTE* pixels) {
    if (!IsBitmap32(header) || !y || !u || !v || !pixels) return false;
    const INT width = header->biWidth, height = header->biHeight;
    const long long stride = static_cast<long long>(width) * 4;
    // Picture row r (0 at the top) is bitmap row height - 1 - r.
    auto pixelAt = [&](INT column, INT row) {
        return pixels + (height - 1 - row) * stride + 4 * static_cast<long long>(column);
    };
    // Blocks shrink at an odd edge: a 3 x 3 frame gives blocks of 4, 2, 2 and 1 pixels, so the
    // chroma planes need (width + 1) / 2 by (height + 1) / 2 samples.
    for (INT row = 0; row < height; row += 2) {
        const bool pair = row + 1 < height;
        BYTE* chromaU = u + static_cast<long long>(row / 2) * uStride;
        BYTE* chromaV = v + static_cast<long long>(row / 2) * vStride;
        for (INT column = 0; column < width; column += 2) {
            const INT columns = column + 1 < width ? 2 : 1;
            const INT rows = pair ? 2 : 1;
            INT cbSum = 0, crSum = 0;
            for (INT dy = 0; dy < rows; ++dy)
                for (INT dx = 0; dx < columns; ++dx) {
                    const PixelTerms terms = TermsOf(pixelAt(column + dx, row + dy));
                    y[static_cast<long long>(row + dy) * yStride + column + dx] =
                        static_cast<BYTE>(terms.y);
                    cbSum += terms.cb;
                    crSum += terms.cr;
                }
            // The mean of 4, 2 or 1 terms, floored, plus 128 (512, 256 or 128 before the shift).
            const INT count = rows * columns;
            const INT shift = count == 4 ? 2 : count == 2 ? 1 : 0;
            // For four red pixels cb is -38 each, so (-152 + 512) >> 2 = 90.
            chromaU[column / 2] = static_cast<BYTE>((cbSum + 128 * count) >> shift);
            chromaV[column / 2] = static_cast<BYTE>((crSum + 128 * count) >> shift);
        }
    }
    return true;
}

bool ConvertYUV420ToBitmap(const BYTE* y, const BYTE* u, const BYTE* v, INT yStride, INT uStride,
                           INT vStride, const BITMAPINFOHEADER* header, BYTE* pixels) {
    if (!IsBitmap32(header) || !y || !u || !v || !pixels) return false;
    const INT width = header->biWidth, height = header->biHeight;
    for (INT row = 0; row < height; ++row) {
        const BYTE* luma = y + static_cast<long long>(row) * yStride;
        const BYTE* chromaU = u + static_cast<long long>(row / 2) * uStride;
        const BYTE* chromaV = v + static_cast<long long>(row / 2) * vStride;
        BYTE* target = pixels + static_cast<long long>(height - 1 - row) * width * 4;
        for (INT column = 0; column < width; ++column, target += 4) {
            const INT c = 9536 * luma[column];
            const INT cu = chromaU[column / 2], cv = chromaV[column / 2];
            // Clamping must come before the narrowing to a byte: with Y 0 and U 128 the sum is
            // -152498, which shifts to -19 and would otherwise wrap.
            target[0] = Clamp((c + 16532 * cu - 2268594) >> 13, 0, 255);
            target[1] = Clamp((c + 1109918 - 3203 * cu - 6660 * cv) >> 13, 0, 255);
            target[2] = Clamp((c + 13074 * cv - 1826095) >> 13, 0, 255);
            // Alpha is set to opaque, as the planes carry none.
            target[3] = 255;
        }
    }
    return true;
}
