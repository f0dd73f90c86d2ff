// The box blur: every byte becomes the truncated mean of its (2 radius + 1)^2 neighbourhood
// clipped to the picture. Running sums down the columns, kept as the rows go by, and a running
// sum of those along each row give every neighbourhood's total whatever the radius; the division
// is a single-precision multiplication four bytes at a time where that is provably exact, and an
// exact integer one for the largest neighbourhoods.
#pragma once

#include "Picture.h"

// Blurs `source` into `target`, a different picture of the same size, with a radius of at least
// 1 and below both sides of the picture. Allocates its sums (std::bad_alloc when memory is short).
void BoxBlur(const PixelView& source, const PixelView& target, INT radius);

// The same blur of a plane of width x height bytes, rows one after another, into another plane
// of that size.
void BoxBlurPlane(const BYTE* source, BYTE* target, INT width, INT height, INT radius);
