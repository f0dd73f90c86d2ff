/*
 * Turns fractions or per-pixel values into integer weights, and mixes rows of 32-bit pixels with
 * them channel by channel, alpha included. WeightOf yields one weight for a whole row, as BlendRow
 * and BlendRowWithColour take it; WeightsOfValues yields a row of weights for BlendRowWeighted.
 * Each mix multiplies, adds 128 and shifts right by 8, which rounds to nearest within 16 bits. The
 * SSE2 loops use unaligned loads and leave the last few pixels to scalar code with the same
 * arithmetic, so a pixel's result does not depend on where in the row it falls. No state is kept
 * between calls.
 */
#include "transitionkit/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <emmintrin.h>

namespace transitionkit {

unsigned WeightOf(double fraction) {
    // The negated test also sends NaN to 0, so it never reaches lround.
    if (!(fraction > 0.0)) return 0;
    if (fraction >= 1.0) return kWeightOne;
    return static_cast<unsigned>(std::lround(fraction * kWeightOne));
}

// Eight at a time in float lanes, with the arithmetic of WeightOf256ths; weights of at most 256
// pack to 16 bits with the signed saturating pack SSE2 has.
void WeightsOfValues(std::uint16_t* weights, const std::uint16_t* values, std::int32_t count,
                     float front, float perValue) {
    const __m128i zero = _mm_setzero_si128();
    const __m128 frontLanes = _mm_set1_ps(front), scale = _mm_set1_ps(perValue);
    const __m128 most = _mm_set1_ps(static_cast<float>(kWeightOne)), rounding = _mm_set1_ps(0.5f);
    const auto weigh = [&](__m128i lanes) {
        const __m128 w = _mm_mul_ps(_mm_sub_ps(frontLanes, _mm_cvtepi32_ps(lanes)), scale);
        // The conversion truncates, so the added half makes it round: a value of 900 with front
        // 1000 and perValue 0.5 gives 50.5, stored as 50.
        return _mm_cvttps_epi32(
            _mm_add_ps(_mm_min_ps(_mm_max_ps(w, _mm_setzero_ps()), most), rounding));
    };
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        // Interleaving with zero widens the values as unsigned, so those above 32767 stay
        // positive.
        const __m128i w =
            _mm_packs_epi32(weigh(_mm_unpacklo_epi16(v, zero)), weigh(_mm_unpackhi_epi16(v, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(weights + i), w);
    }
    for (; i < count; ++i) {
        weights[i] = WeightOf256ths((front - static_cast<float>(values[i])) * perValue);
    }
}

// Byte-wise loops written so the compiler turns them into 16-bit vector multiplies.
void BlendRow(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
              std::int32_t count, unsigned weight) {
    if (weight == 0) {
        if (out != a) std::memmove(out, a, std::size_t(count) * 4);
        return;
    }
    // Larger weights must stop here as well, because kWeightOne - weight would wrap around.
    if (weight >= kWeightOne) {
        if (out != b) std::memmove(out, b, std::size_t(count) * 4);
        return;
    }
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
    auto* po = reinterpret_cast<std::uint8_t*>(out);
    const auto w = static_cast<std::uint16_t>(weight);
    const auto keep = static_cast<std::uint16_t>(kWeightOne - weight);
    const std::int32_t bytes = count * 4;
    for (std::int32_t i = 0; i < bytes; ++i) {
        // The sum peaks at 255 x 256 + 128 = 65408, so the 16-bit cast loses nothing. With 10, 20
        // and weight 64: 1920 + 1280 + 128 = 3328, which shifts down to 13.
        po[i] = static_cast<std::uint8_t>(
            static_cast<std::uint16_t>(pa[i] * keep + pb[i] * w + 128) >> 8);
    }
}

// Four pixels at a time in 16-bit lanes, each pixel's weight spread over its four channels.
void BlendRowWeighted(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
                      const std::uint16_t* weights, std::int32_t count) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi16(static_cast<short>(kWeightOne));
    const __m128i half = _mm_set1_epi16(128);
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i pa = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i pb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
        // Reads exactly four 16-bit weights, so the load stays inside the array. Each must be at
        // most 256, or the subtraction from `one` below wraps.
        const __m128i w = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(weights + i));
        const __m128i pairs = _mm_unpacklo_epi16(w, w);          // w0 w0 w1 w1 w2 w2 w3 w3
        const __m128i wLow = _mm_unpacklo_epi32(pairs, pairs);   // w0 x4, w1 x4
        const __m128i wHigh = _mm_unpackhi_epi32(pairs, pairs);  // w2 x4, w3 x4
        const auto mix = [&](__m128i x, __m128i y, __m128i weight) {
            const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(x, _mm_sub_epi16(one, weight)),
                                              _mm_mullo_epi16(y, weight));
            // The shift has to be the logical one: sums above 32767 would count as negative in an
            // arithmetic shift.
            return _mm_srli_epi16(_mm_add_epi16(sum, half), 8);
        };
        const __m128i low = mix(_mm_unpacklo_epi8(pa, zero), _mm_unpacklo_epi8(pb, zero), wLow);
        const __m128i high = mix(_mm_unpackhi_epi8(pa, zero), _mm_unpackhi_epi8(pb, zero), wHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(low, high));
    }
    for (; i < count; ++i) out[i] = MixPixel(a[i], b[i], weights[i]);
}

// Four pixels at a time, the blue/red and the green/alpha bytes apart in 16-bit lanes: a channel
// times `keep` plus its share of the colour (rounding half included) stays below 65536.
void BlendRowWithColour(std::uint32_t* out, const std::uint32_t* a, std::uint32_t colour,
                        std::int32_t count, unsigned weight) {
    if (weight == 0) {
        if (out != a) std::memmove(out, a, std::size_t(count) * 4);
        return;
    }
    weight = std::min(weight, kWeightOne);
    std::uint32_t share[4];
    // The colour's part is the same for every pixel, so it is computed once with the rounding half
    // included. Channel 200 at weight 128 gives 25728; a source channel of 100 adds 12800, and
    // 38528 >> 8 is 150.
    for (int c = 0; c < 4; ++c) share[c] = ((colour >> (8 * c)) & 0xFF) * weight + 128;
    const std::uint32_t keep = kWeightOne - weight;
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i keepLanes = _mm_set1_epi16(static_cast<short>(keep));
    // Each share fits in 16 bits, so two fill one 32-bit lane in the order of the masked pixel's
    // channels.
    const __m128i blueRed = _mm_set1_epi32(static_cast<int>(share[0] | share[2] << 16));
    const __m128i greenAlpha = _mm_set1_epi32(static_cast<int>(share[1] | share[3] << 16));
    std::int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i));
        const __m128i low =
            _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(p, lowBytes), keepLanes), blueRed);
        const __m128i high =
            _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 8), keepLanes), greenAlpha);
        // Blue and red move down to the low bytes, while green and alpha already sit in the high
        // bytes where the pixel needs them and only lose their fraction bits.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                         _mm_or_si128(_mm_srli_epi16(low, 8), _mm_andnot_si128(lowBytes, high)));
    }
    for (; i < count; ++i) {
        std::uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            pixel |= ((((a[i] >> (8 * c)) & 0xFF) * keep + share[c]) >> 8) << (8 * c);
        }
        out[i] = pixel;
    }
}

void FillRow(std::uint32_t* out, std::uint32_t colour, std::int32_t count) {
    std::fill_n(out, count, colour);
}

void CopyRow(std::uint32_t* out, const std::uint32_t* from, std::int32_t count) {
    // memmove keeps partly overlapping rows correct; `count` must not be negative, since it
    // becomes an unsigned size.
    if (out != from) std::memmove(out, from, std::size_t(count) * 4);
}

}  // namespace transitionkit
