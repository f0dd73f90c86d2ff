// Drawing helpers the stock controls share: solid fills, checkers and the nested 3D frames of
// panels, pixel-exact on a device context.
#pragma once

#include "gdi/Gdi.h"

namespace classic {

void FillSolid(HDC dc, const RECT& rect, COLORREF color);

// Every other pixel in `even` (where x + y is even in the context's pixels) and the rest in `odd`:
// the classic scroll track.
void FillChecker(HDC dc, const RECT& rect, COLORREF even, COLORREF odd);

// `width` nested frames, each with its left and top edges in `topLeft` and its right and bottom
// edges in `bottomRight` (the top-right and bottom-left corners take `bottomRight`); `rect`
// shrinks by `width` on every side.
void Frame3D(HDC dc, RECT& rect, COLORREF topLeft, COLORREF bottomRight, int width);

}  // namespace classic
