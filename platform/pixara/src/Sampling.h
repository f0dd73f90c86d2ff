// Bilinear sampling of a 32-bit picture at fractional positions, and the coverage of a target
// pixel by the picture: what every scaled, turned or warped drawing reads its pixels with, so a
// slow pan or zoom moves by fractions of a pixel and edges are smooth.
//
// Sample positions are fixed point with 32 fraction bits, in texel units (texel (i, j) is centred
// on (i, j)), clamped to the picture, so edge pixels keep their colour. Opaque neighbourhoods
// take a fast packed path; elsewhere the four texels are weighted by their alpha, so transparent
// texels lend no colour. How much of a target pixel the picture covers is computed separately
// from the pixel's footprint in the source and multiplies the alpha.
#pragma once

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "Picture.h"

inline constexpr int kFractionBits = 32;

// A position already multiplied by 2^32 and rounded down, in fixed point. Positions beyond 2^30
// pixels either way, which only a map sending a pixel nearly to infinity gives, are held there
// (a NaN at the lower end): far outside any picture, where converting them as they are would be
// undefined.
inline std::int64_t FixedOfScaled(double scaled) {
    constexpr std::int64_t kFar = std::int64_t{1} << 62;
    if (!(scaled > -static_cast<double>(kFar))) return -kFar;
    if (scaled > static_cast<double>(kFar)) return kFar;
    return static_cast<std::int64_t>(scaled);
}

// A position in fixed point, rounded down.
inline std::int64_t ToFixed(double value) {
    constexpr double kFixedOne = 4294967296.0;  // 2^32
    return FixedOfScaled(std::floor(value * kFixedOne));
}

// Interpolates two packed pixels, both channel pairs at once; f is 0..256.
inline std::uint32_t LerpPacked(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t redBlue = (((a & 0xFF00FF) * g + (b & 0xFF00FF) * f) >> 8) & 0xFF00FF;
    const std::uint32_t alphaGreen =
        (((a >> 8) & 0xFF00FF) * g + ((b >> 8) & 0xFF00FF) * f) & 0xFF00FF00;
    return redBlue | alphaGreen;
}

// The alpha-weighted mean of four texels with bilinear weights (fx, fy in 0..256).
std::uint32_t BlendFourWeighted(const std::uint32_t texels[4], std::uint32_t fx, std::uint32_t fy);

// Bilinear mix of two pixel pairs held in the low 8 bytes of `top` (row 0: p00 p01) and `bottom`
// (row 1: p10 p11), with weights fx, fy of 0..256; exact for a constant colour.
inline std::uint32_t BilinearPairs(__m128i top, __m128i bottom, std::uint32_t fx,
                                   std::uint32_t fy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i full = _mm_set1_epi16(256);
    const __m128i weights = _mm_cvtsi32_si128(static_cast<int>(fx | (fy << 16)));
    const __m128i down = _mm_shuffle_epi32(_mm_shufflelo_epi16(weights, 0x55), 0);
    const __m128i right = _mm_shufflelo_epi16(weights, 0);
    const __m128i across = _mm_unpacklo_epi64(_mm_sub_epi16(full, right), right);
    const __m128i column = _mm_srli_epi16(
        _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), _mm_sub_epi16(full, down)),
                      _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), down)),
        8);
    const __m128i weighted = _mm_mullo_epi16(column, across);
    const __m128i summed = _mm_srli_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), 8);
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(summed, zero)));
}

// The colour at a texel position whose 2 x 2 neighbourhood lies inside the picture.
inline std::uint32_t SampleInside(const PixelView& source, std::int64_t u, std::int64_t v) {
    const auto x = static_cast<INT>(u >> kFractionBits), y = static_cast<INT>(v >> kFractionBits);
    const auto fx = static_cast<std::uint32_t>((u >> (kFractionBits - 8)) & 0xFF);
    const auto fy = static_cast<std::uint32_t>((v >> (kFractionBits - 8)) & 0xFF);
    const BYTE* row0 = source.Row(y) + 4 * x;
    const BYTE* row1 = row0 + source.stride;
    const __m128i top = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row0));
    const __m128i bottom = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row1));
    // Bytes 3 and 7 are the alphas of the pairs: all four opaque takes the fast mix.
    const int opaque = _mm_movemask_epi8(
        _mm_cmpeq_epi8(_mm_and_si128(top, bottom), _mm_set1_epi8(static_cast<char>(-1))));
    if ((opaque & 0x88) == 0x88) return BilinearPairs(top, bottom, fx, fy);
    std::uint32_t texels[4];
    std::memcpy(&texels[0], row0, 8);
    std::memcpy(&texels[2], row1, 8);
    return BlendFourWeighted(texels, fx, fy);
}

// The picture's colour at texel position (u, v), clamped to the picture.
inline std::uint32_t SampleBilinear(const PixelView& source, std::int64_t u, std::int64_t v) {
    u = std::clamp<std::int64_t>(u, 0,
                                 static_cast<std::int64_t>(source.width - 1) << kFractionBits);
    v = std::clamp<std::int64_t>(v, 0,
                                 static_cast<std::int64_t>(source.height - 1) << kFractionBits);
    const auto x = static_cast<INT>(u >> kFractionBits), y = static_cast<INT>(v >> kFractionBits);
    const auto fx = static_cast<std::uint32_t>((u >> (kFractionBits - 8)) & 0xFF);
    const auto fy = static_cast<std::uint32_t>((v >> (kFractionBits - 8)) & 0xFF);
    const BYTE* row = source.Row(y);
    const BYTE* next = y + 1 < source.height ? row + source.stride : row;
    const INT right = x + 1 < source.width ? 4 : 0;
    std::uint32_t texels[4];
    std::memcpy(&texels[0], row + 4 * x, 4);
    std::memcpy(&texels[1], row + 4 * x + right, 4);
    std::memcpy(&texels[2], next + 4 * x, 4);
    std::memcpy(&texels[3], next + 4 * x + right, 4);
    if ((texels[0] & texels[1] & texels[2] & texels[3]) >> 24 == 0xFF)
        return LerpPacked(LerpPacked(texels[0], texels[1], fx),
                          LerpPacked(texels[2], texels[3], fx), fy);
    return BlendFourWeighted(texels, fx, fy);
}

// The share (0..1) of [position - half, position + half] that lies within [0, size]: how much of
// a target pixel whose footprint in the source is 2 x half wide the picture covers along one axis.
inline double Coverage(double position, double half, double size) {
    const double inside = std::min(position + half, size) - std::max(position - half, 0.0);
    return std::clamp(inside / (2 * half), 0.0, 1.0);
}

// Multiplies a sample's alpha by a coverage of 0..1.
inline std::uint32_t Covered(std::uint32_t sample, double coverage) {
    const auto alpha = static_cast<std::uint32_t>((sample >> 24) * coverage + 0.5);
    return (sample & 0xFFFFFF) | (alpha << 24);
}
