// The inner loop of mapped drawing (Transform.cpp): a run of target pixels whose source positions
// step evenly and whose 2 x 2 texels all lie inside the source, sampled bilinearly and blended
// over the target.
//
// Several pixels are sampled at once, four with SSE2 or eight with AVX2 where the processor has
// it. A group whose texels are all opaque is mixed in vector lanes, with the very arithmetic of
// SampleInside's packed path (rows first, then columns, each rounded down); a group whose texels
// are all transparent leaves its pixels as they are; any other group takes the one-pixel path.
// So every width draws the same pixels as one SampleInside and one blend per pixel.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "Blend.h"
#include "Picture.h"

// Blends one sample over a target pixel: a transparent sample changes nothing and an opaque one
// at full opacity is copied.
inline void BlendSample(BYTE* target, std::uint32_t sample, std::uint32_t opacity) {
    if (sample >> 24 == 0) return;
    if (sample >> 24 == 255 && opacity == 255) {
        std::memcpy(target, &sample, 4);
        return;
    }
    BlendPixelOver(target, sample, opacity);
}

// Source texel positions of a run of target pixels, fixed point with kFractionBits fraction
// bits (Sampling.h): pixel k of the run samples (u + k stepU, v + k stepV).
struct SourceWalk {
    std::int64_t u, stepU;
    std::int64_t v, stepV;
};

// Blends the samples of `count` pixels from `pixel` on over them with an opacity of 0 to 255.
// Every position's 2 x 2 texels must lie inside the source.
void DrawBilinearSpan(BYTE* pixel, INT count, const PixelView& source, const SourceWalk& walk,
                      std::uint32_t opacity, win::VectorWidth vector);

// The same for pixels whose positions are listed one by one: pixel k samples (u[k], v[k]).
void DrawBilinearRun(BYTE* pixel, INT count, const PixelView& source, const std::int64_t* u,
                     const std::int64_t* v, std::uint32_t opacity, win::VectorWidth vector);

// The columns of a run of pixels whose source columns do not depend on the row, as a map that
// neither turns nor shears gives them: which texel pair each pixel reads and how it weighs them.
struct SpanColumns {
    INT firstTexel = 0;                 // the source column of the run's first texel
    INT texels = 0;                     // how many source columns the run reads from there on
    std::vector<std::int32_t> pair;     // per pixel: its left texel, counted from firstTexel
    std::vector<std::uint32_t> across;  // per pixel: the right texel's weight, 0..255
};

// Plans `count` pixels whose source columns are u + k stepU (fixed point, stepU > 0).
void PlanColumns(std::int64_t u, std::int64_t stepU, INT count, SpanColumns& columns);

// Draws one row of planned pixels from `pixel` on, at the source row position v (fixed point):
// the two source rows are mixed once over the run's texels into `mixed`, then each pixel mixes
// its pair, as SampleInside would. Only for opaque texels: false, drawing nothing, when any of
// them is not. The texel pairs and both rows must lie inside the source.
bool DrawPlannedRow(BYTE* pixel, const SpanColumns& columns, const PixelView& source,
                    std::int64_t v, std::uint32_t opacity, win::VectorWidth vector,
                    std::vector<std::uint32_t>& mixed);
