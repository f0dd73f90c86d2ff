/*
 * Paints flat fills, checkers and bevelled frames using temporary brushes. Each brush or bitmap
 * made here is deleted before its function returns, and Frame3D builds its edges from FillSolid.
 */
#include "ClassicPaint.h"

#include <array>
#include <cstdint>

namespace classic {

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void FillChecker(HDC dc, const RECT& rect, COLORREF even, COLORREF odd) {
    // An 8 x 8 pattern of 32-bit pixels (0x00RRGGBB), aligned to pixel (0, 0) like every brush.
    const auto raw = [](COLORREF color) {
        // A COLORREF has red in its low byte and the pattern pixel has blue there, so red 0x0000FF
        // becomes 0xFF0000.
        return (std::uint32_t(GetRValue(color)) << 16) | (std::uint32_t(GetGValue(color)) << 8) |
               GetBValue(color);
    };
    std::array<std::uint32_t, 64> pattern{};
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern[std::size_t(y * 8 + x)] = raw((x + y) % 2 == 0 ? even : odd);
    HBITMAP bitmap = CreateBitmap(8, 8, 1, 32, pattern.data());
    HBRUSH brush = CreatePatternBrush(bitmap);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
    DeleteObject(bitmap);
}

void Frame3D(HDC dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight, int width) {
    for (int ring = 0; ring < width; ++ring) {
        // A rectangle with no area left is not painted, but it still shrinks, so the caller gets
        // the full width taken off.
        if (rect.right > rect.left && rect.bottom > rect.top) {
            FillSolid(dc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom}, topLeft);
            FillSolid(dc, RECT{rect.left, rect.top, rect.right - 1, rect.top + 1}, topLeft);
            FillSolid(dc, RECT{rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
            // Comes after the left edge, which also covers the bottom-left pixel; for 0, 0, 10, 10
            // that is pixel (0, 9).
            FillSolid(dc, RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
        }
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
}

}  // namespace classic
