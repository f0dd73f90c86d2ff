/*
 * Scales a frame's colour bytes in place through a 256-entry table, so the division runs once per
 * byte value instead of three times per pixel.
 */
#include "FrameDarkening.h"

#include <algorithm>
#include <array>

void DarkenFrame(const PictureView& frame, INT opacity) {
    if (opacity >= 255) return;  // multiplying by 1 changes nothing
    // A negative opacity counts as 0, which turns the pixels black.
    const INT a = std::max(opacity, 0);
    std::array<BYTE, 256> darker;
    for (INT value = 0; value < 256; ++value) darker[value] = static_cast<BYTE>(value * a / 255);
    for (INT row = 0; row < frame.height; ++row) {
        BYTE* pixel = frame.Row(row);
        for (INT x = 0; x < frame.width; ++x, pixel += 4) {
            if (pixel[3] == 0) continue;
            pixel[0] = darker[pixel[0]];
            pixel[1] = darker[pixel[1]];
            pixel[2] = darker[pixel[2]];
        }
    }
}
