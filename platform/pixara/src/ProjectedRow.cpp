#include "ProjectedRow.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>

#include "Sampling.h"

namespace {

// A map whose denominator is nearer 0 than this sends the pixel to infinity.
constexpr double kNearZero = 1e-12;
// The narrowest footprint, so that a coverage never divides by 0.
constexpr double kNarrowest = 1e-6;

void ProjectOne(const double* m, double x, double y, ProjectedRow& row, INT k) {
    const double w = m[6] * x + m[7] * y + m[8];
    row.finite[k] = !(std::abs(w) < kNearZero);
    if (!row.finite[k]) return;
    const double pu = m[0] * x + m[1] * y + m[2], pv = m[3] * x + m[4] * y + m[5];
    const double u = pu / w, v = pv / w;
    // The footprint from the derivatives of the mapping.
    row.halfU[k] = std::max(
        0.5 * (std::abs(m[0] - u * m[6]) + std::abs(m[1] - u * m[7])) / std::abs(w), kNarrowest);
    row.halfV[k] = std::max(
        0.5 * (std::abs(m[3] - v * m[6]) + std::abs(m[4] - v * m[7])) / std::abs(w), kNarrowest);
    row.u[k] = u, row.v[k] = v;
    row.texelU[k] = ToFixed(u - 0.5), row.texelV[k] = ToFixed(v - 0.5);
}

// The lanes below keep ProjectOne's order of operations. They carry the AVX2 target themselves,
// so that nothing compiled for AVX2 runs unless the processor has it.

// max(kNarrowest, 0.5 (|a - p c| + |b - p d|) / |w|) in each lane, answering x for a NaN as
// std::max(x, kNarrowest) does.
WIN_AVX2 __m256d Footprint256(__m256d p, __m256d absW, double a, double b, double c, double d) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    const __m256d across = _mm256_add_pd(
        _mm256_andnot_pd(sign,
                         _mm256_sub_pd(_mm256_set1_pd(a), _mm256_mul_pd(p, _mm256_set1_pd(c)))),
        _mm256_andnot_pd(sign,
                         _mm256_sub_pd(_mm256_set1_pd(b), _mm256_mul_pd(p, _mm256_set1_pd(d)))));
    return _mm256_max_pd(_mm256_set1_pd(kNarrowest),
                         _mm256_div_pd(_mm256_mul_pd(_mm256_set1_pd(0.5), across), absW));
}

// a x + b y + c in each lane, with b y given.
WIN_AVX2 __m256d Linear256(double a, __m256d x, double by, double c) {
    return _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(a), x), _mm256_set1_pd(by)),
                         _mm256_set1_pd(c));
}

// floor((p - 0.5) 2^32), the texel position in fixed point, in each lane.
WIN_AVX2 __m256d TexelPosition256(__m256d p) {
    return _mm256_floor_pd(
        _mm256_mul_pd(_mm256_sub_pd(p, _mm256_set1_pd(0.5)), _mm256_set1_pd(4294967296.0)));
}

// Projects whole groups of four pixels (pixel k is column first + k); answers how many.
WIN_AVX2 INT ProjectRow256(const double* m, INT first, INT count, double y, ProjectedRow& row) {
    INT done = 0;
    for (; done + 4 <= count; done += 4) {
        const __m256d x =
            _mm256_add_pd(_mm256_set1_pd(first + done), _mm256_set_pd(3.5, 2.5, 1.5, 0.5));
        const __m256d w = Linear256(m[6], x, m[7] * y, m[8]);
        const __m256d absW = _mm256_andnot_pd(_mm256_set1_pd(-0.0), w);
        const int finite =
            _mm256_movemask_pd(_mm256_cmp_pd(absW, _mm256_set1_pd(kNearZero), _CMP_NLT_UQ));
        const __m256d u = _mm256_div_pd(Linear256(m[0], x, m[1] * y, m[2]), w);
        const __m256d v = _mm256_div_pd(Linear256(m[3], x, m[4] * y, m[5]), w);
        _mm256_storeu_pd(row.u.data() + done, u);
        _mm256_storeu_pd(row.v.data() + done, v);
        _mm256_storeu_pd(row.halfU.data() + done, Footprint256(u, absW, m[0], m[1], m[6], m[7]));
        _mm256_storeu_pd(row.halfV.data() + done, Footprint256(v, absW, m[3], m[4], m[6], m[7]));
        alignas(32) double texelU[4], texelV[4];
        _mm256_store_pd(texelU, TexelPosition256(u));
        _mm256_store_pd(texelV, TexelPosition256(v));
        for (int lane = 0; lane < 4; ++lane) {
            row.finite[done + lane] = (finite >> lane) & 1;
            row.texelU[done + lane] = FixedOfScaled(texelU[lane]);
            row.texelV[done + lane] = FixedOfScaled(texelV[lane]);
        }
    }
    return done;
}

}  // namespace

void ProjectRow(const ProjectiveMap& map, INT first, INT count, double y, win::VectorWidth vector,
                ProjectedRow& row) {
    for (auto* values : {&row.u, &row.v, &row.halfU, &row.halfV}) values->resize(count);
    row.texelU.resize(count), row.texelV.resize(count), row.finite.resize(count);
    vector = std::min(vector, win::WidestVectorWidth());
    INT done = 0;
    if (vector == win::VectorWidth::k256) done = ProjectRow256(map.m, first, count, y, row);
    for (; done < count; ++done) ProjectOne(map.m, first + done + 0.5, y, row, done);
}
