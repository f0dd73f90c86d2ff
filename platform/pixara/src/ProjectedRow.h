// Where the pixels of one target row fall in the source under a projective map (Transform.cpp's
// warping), worked out four at a time where the processor has AVX2, else one at a time. Each
// vector lane does the one-pixel arithmetic in the same order, and IEEE operations round alike in
// lanes and alone, so both give the very same numbers.
#pragma once

#include <cstdint>
#include <vector>

#include "BilinearSpan.h"
#include "Picture.h"

// The same as a 3 x 3 matrix: (u, v) = (m0 x + m1 y + m2, m3 x + m4 y + m5) / (m6 x + m7 y + m8).
struct ProjectiveMap {
    double m[9];
};

// Pixel k of a row: the centre's source position (u, v), half its footprint along each source
// axis, the texel position (u - 0.5, v - 0.5) in fixed point (Sampling.h), and whether the map
// sends the pixel anywhere (false where it goes to infinity, when the other fields mean nothing).
struct ProjectedRow {
    std::vector<double> u, v, halfU, halfV;
    std::vector<std::int64_t> texelU, texelV;
    std::vector<std::uint8_t> finite;
};

// Projects the `count` pixels from column `first` on of the row whose centres lie at y.
void ProjectRow(const ProjectiveMap& map, INT first, INT count, double y, win::VectorWidth vector,
                ProjectedRow& row);
