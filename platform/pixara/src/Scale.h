// Resampling a picture into the size of another, over libyuv's ARGB scaler (alpha is scaled like
// the colours; row order does not matter to scaling).
//
// Two faults of that scaler are mended here. Its column filter weighs neighbours with 7-bit
// weights that sum to 127/128, so every value loses up to 2 levels (an opaque picture comes out
// with alpha 253); when a probe at first use finds that loss, it is undone on the result. And for
// strong reductions it samples instead of averaging, which makes thin lines shimmer; the thumbnail
// quality therefore first halves the picture with exact 2 x 2 averages while it is at least
// twice the target's size both ways.
#pragma once

#include "Picture.h"

// Scales `from` into `to`, two 32-bit views of different pixels; `thumbnail` asks for the
// thumbnail quality. A view of the same size is copied. False when the scaler refuses the sizes.
bool ScalePixels(PixelView from, const PixelView& to, bool thumbnail);
