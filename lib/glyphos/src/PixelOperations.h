// The pixel operations titles are drawn with, over 32-bit pictures of the image library (B, G, R,
// A bytes; positions count columns and rows from the first pixel in memory): the gradient fill of
// a character's fill, border and shadow, the copy of a glyph's coverage into it, the box blur and
// the over blend onto the target. Each answers 1, or 0 with nothing changed when it cannot apply.
#pragma once

#include <memory>

#include "pixara/Pixara.h"
#include "win/comlite.h"

// The rows of a 32-bit picture for pixel loops.
struct PixelRows {
    BYTE* bits = nullptr;
    INT width = 0;
    INT height = 0;
    INT stride = 0;

    BYTE* At(INT column, INT row) const {
        return bits + static_cast<std::ptrdiff_t>(row) * stride + 4 * column;
    }
};

// False (and no rows) for a null, empty or not 32-bit picture.
bool OpenRows(PixImage* image, PixelRows* rows);

// Sets the colour bytes of every pixel to a gradient from color1 towards color2 (0x00BBGGRR) in
// direction `type` (0..7; 4..7 are 0..3 with the colours exchanged) and every alpha to 0. The
// last row or column is (n - 1) / n of the way: color2 itself is never drawn.
INT FillGradient(PixImage* image, INT color1, INT color2, INT type);

// For every source pixel with alpha a > 0, the target pixel at the same row and at the column
// offset by (target width - source width) / 2 gets alpha a x alpha / 255 (kept within 0..255);
// colour bytes stay. Refused when the source is wider or higher than the target.
INT CopyCoverage(PixImage* source, PixImage* target, INT alpha);

// Every byte becomes the truncated mean of that byte over the (2 radius + 1) square around it,
// clipped to the picture; a radius too large for the picture becomes min(width, height) - 1.
// Refused for a negative radius.
INT BoxBlur(PixImage* image, INT radius);

// Draws source over target with its first pixel at (x, y), by the image library's blend
// (PixDrawOver): where the target is transparent the source pixel is copied; elsewhere colours
// are mixed by the two alphas, rounded to the nearest level. Transparent source pixels and pixels
// outside the target change nothing. Refused when the source lies wholly outside.
INT BlendOver(PixImage* target, INT x, INT y, PixImage* source);
