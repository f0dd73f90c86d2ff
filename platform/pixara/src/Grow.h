// Growing the covered area of a picture: a disc-shaped dilation of its alpha, and the grown
// outline of a picture in one colour (the edge drawn around titles and stickers).
#pragma once

#include <vector>

#include "Picture.h"

// Grows the alpha of the view by n >= 0 pixels in place: each alpha becomes the largest within
// the disc of radius n around it (pixels outside the picture count as 0); colours are kept.
// Allocates a working copy of the alpha (std::bad_alloc when memory is short).
void GrowAlpha(const PixelView& view, INT n);

// Grows a plane of width x height bytes, rows one after another, by the disc of radius n >= 0
// in place, as GrowAlpha grows a picture's alpha. Allocates its working rows (std::bad_alloc when
// memory is short).
void GrowAlphaPlane(BYTE* plane, INT width, INT height, INT n);

// The alpha of an outline of `source` grown by `size`: a plane of (w + 2 size) x (h + 2 size)
// bytes, rows one after another, holding the source's alpha placed at (size, size) and grown as
// by GrowAlpha. std::bad_alloc when memory is short.
std::vector<BYTE> OutlineAlpha(const PixelView& source, INT size);

// Fills `target`, of the plane's size, with the colour (blue, green, red bytes of `colour`) and
// as alpha the plane's alpha times the colour's alpha (colour[3]) / 255, rounded.
void DrawOutline(const std::vector<BYTE>& alpha, const BYTE colour[4], const PixelView& target);
