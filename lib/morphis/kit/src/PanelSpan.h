// The inner loop of the panel renderer (Panel.cpp): runs of output pixels that a panel covers
// fully, sampled several at a time with SSE2, or with AVX2 where the processor has it. The
// arithmetic, and so every pixel, is the same as the renderer's one-pixel path.
#pragma once

#include <cstdint>
#include <vector>

#include "transitionkit/Panel.h"
#include "transitionkit/Picture.h"

namespace transitionkit::detail {

// The panel's columns side by side, so that several load at once. Padded with zeros to a whole
// number of fours.
struct SpanColumns {
    std::vector<float> depth;           // source rows per output row
    std::vector<std::int32_t> offset;   // bytes from a source row's start to the left pixel read
    std::vector<std::uint32_t> weight;  // the right pixel's weight 0..256, in both 16-bit halves
};

// One output row's part of the sampling: output row y reads source row
// clamp(sy x depth + sourceMiddle, 0, height - 1), with sy = y + 0.5 - outputHeight / 2.
struct SpanRow {
    const Picture* source = nullptr;  // at least 2 x 2 pixels
    const SpanColumns* columns = nullptr;
    float sy = 0;
    float sourceMiddle = 0;
    std::uint32_t shade = 256;  // brightness 0..256 of blue, green and red
};

// Draws columns first .. first + count - 1 of `row` into out[0 .. count - 1]; count is a multiple
// of 4. Reads two neighbouring source pixels in two neighbouring rows per output pixel, all
// inside the source: the last row and column are read as the second of the two before them at
// weight 256, which mixes to the same value.
void SampleSpan(std::uint32_t* out, const SpanRow& row, std::int32_t first, std::int32_t count,
                VectorWidth width);

}  // namespace transitionkit::detail
