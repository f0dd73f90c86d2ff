/*
 * Fills rectangles with a brush made and deleted per call, and builds 3D frames from one-pixel
 * strips of such fills.
 */
#include "ClassicPaint.h"

namespace classic {

void FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void Frame3D(HDC dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight, int width) {
    for (int ring = 0; ring < width; ++ring) {
        if (rect.right > rect.left && rect.bottom > rect.top) {
            FillSolid(dc, RECT{rect.left, rect.top, rect.left + 1, rect.bottom}, topLeft);
            FillSolid(dc, RECT{rect.left, rect.top, rect.right - 1, rect.top + 1}, topLeft);
            FillSolid(dc, RECT{rect.right - 1, rect.top, rect.right, rect.bottom}, bottomRight);
            // Drawn after the left strip, which also covers the bottom-left corner, so that this
            // colour wins there.
            FillSolid(dc, RECT{rect.left, rect.bottom - 1, rect.right, rect.bottom}, bottomRight);
        }
        // Shrinks even when nothing was drawn.
        rect = RECT{rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1};
    }
}

}  // namespace classic
