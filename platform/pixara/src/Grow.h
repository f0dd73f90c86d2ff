// Growing the covered area of a picture: a disc-shaped dilation of its alpha, and the grown
// outline of a picture in one colour (the edge drawn around titles and stickers).
#pragma once

#include "Picture.h"

// Grows the alpha of the view by n >= 0 pixels in place: each alpha becomes the largest within
// the disc of radius n around it (pixels outside the picture count as 0); colours are kept.
// Allocates a working copy of the alpha (std::bad_alloc when memory is short).
void GrowAlpha(const PixelView& view, INT n);

// Draws the outline of `source` into `target`, which is 2 x size pixels wider and higher: every
// pixel takes the colour (blue, green, red bytes of `colour`), and as alpha the source's alpha,
// centred and grown by `size`, times the colour's alpha (colour[3]) / 255.
void DrawOutline(const PixelView& source, const BYTE colour[4], INT size, const PixelView& target);
