#include "Blend.h"

#include <immintrin.h>

#include <cstring>

void BlendPixelOver(BYTE* target, std::uint32_t source, std::uint32_t opacity) {
    const std::uint32_t s = opacity == 255 ? source >> 24 : DivideBy255((source >> 24) * opacity);
    if (s == 0) return;
    const std::uint32_t t = target[3];
    if (s == 255 || t == 0) {
        const std::uint32_t pixel = (source & 0xFFFFFF) | (s << 24);
        std::memcpy(target, &pixel, 4);
        return;
    }
    if (t == 255) {  // an opaque target stays opaque: a plain mix
        for (int channel = 0; channel < 3; ++channel) {
            const std::uint32_t c = (source >> (8 * channel)) & 0xFF;
            target[channel] = static_cast<BYTE>(DivideBy255(c * s + target[channel] * (255 - s)));
        }
        return;
    }
    // Both translucent: weights s x 255 and t x (255 - s), over their sum.
    const std::uint32_t sourceWeight = s * 255, targetWeight = t * (255 - s);
    const std::uint32_t total = sourceWeight + targetWeight;
    for (int channel = 0; channel < 3; ++channel) {
        const std::uint32_t c = (source >> (8 * channel)) & 0xFF;
        target[channel] = static_cast<BYTE>(
            (c * sourceWeight + target[channel] * targetWeight + total / 2) / total);
    }
    target[3] = static_cast<BYTE>(DivideBy255(total));
}

namespace {

// --- 128-bit SSE2: eight or four pixels at a time ----------------------------------------------

// x / 255 rounded in every 16-bit lane, as DivideBy255, for x <= 255 x 255: with y = x + 128,
// (y + (y >> 8)) >> 8 equals (257 y) >> 16, the high half of one multiplication.
__m128i DivideWordsBy255(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Each colour byte of two pixels (16-bit lanes) mixed with its weight: (c s + t (255 - s)) / 255.
__m128i MixWords(__m128i colours, __m128i targets, __m128i weights) {
    const __m128i rest = _mm_sub_epi16(_mm_set1_epi16(255), weights);
    return DivideWordsBy255(
        _mm_add_epi16(_mm_mullo_epi16(colours, weights), _mm_mullo_epi16(targets, rest)));
}

// The source alphas of four pixels times the opacity, s = alpha x opacity / 255 rounded as
// BlendPixelOver does, in the low byte of each 32-bit lane.
__m128i SourceWeights(__m128i source, std::uint32_t opacity) {
    const __m128i alpha = _mm_srli_epi32(source, 24);
    if (opacity == 255) return alpha;
    return DivideWordsBy255(_mm_mullo_epi16(alpha, _mm_set1_epi32(static_cast<int>(opacity))));
}

// Four source pixels over four opaque target pixels: what BlendPixelOver gives an opaque target
// (s = 0 keeps the target and s = 255 copies the source, as the plain mix does by itself).
__m128i BlendOverOpaque(__m128i source, __m128i target, std::uint32_t opacity) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = SourceWeights(source, opacity);
    const __m128i pairs = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    const __m128i low = MixWords(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(target, zero),
                                 _mm_unpacklo_epi32(pairs, pairs));
    const __m128i high = MixWords(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(target, zero),
                                  _mm_unpackhi_epi32(pairs, pairs));
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(0xFF000000)));
}

// A bit per pixel of four: the alpha bytes' bits of a byte-wise comparison's mask.
constexpr int kAlphaBits = 0x8888;

// Whether every pixel of the `N` vectors has the alpha of `value`: one mask for all of them.
template <int N>
bool AlphasAll(const __m128i (&pixels)[N], __m128i value) {
    __m128i equal = _mm_cmpeq_epi8(pixels[0], value);
    for (int k = 1; k < N; ++k) equal = _mm_and_si128(equal, _mm_cmpeq_epi8(pixels[k], value));
    return (_mm_movemask_epi8(equal) & kAlphaBits) == kAlphaBits;
}

void BlendOnePixel(BYTE* target, const BYTE* source, std::uint32_t opacity) {
    std::uint32_t pixel;
    std::memcpy(&pixel, source, 4);
    if (pixel >> 24 == 0) return;
    if (pixel >> 24 == 255 && opacity == 255) {
        std::memcpy(target, &pixel, 4);
        return;
    }
    BlendPixelOver(target, pixel, opacity);
}

// `N` times four pixels: skipped when the source is transparent, copied when it is opaque at full
// opacity, mixed together over an opaque target, else one by one. The alpha tests are made once
// for the whole group, so a larger group pays less for them.
template <int N>
void BlendGroup(BYTE* target, const BYTE* source, std::uint32_t opacity) {
    const __m128i clear = _mm_setzero_si128(), full = _mm_set1_epi32(-1);
    __m128i from[N], to[N];
    for (int k = 0; k < N; ++k)
        from[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 16 * k));
    if (AlphasAll(from, clear)) return;
    if (opacity == 255 && AlphasAll(from, full)) {
        for (int k = 0; k < N; ++k)
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16 * k), from[k]);
        return;
    }
    for (int k = 0; k < N; ++k)
        to[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target + 16 * k));
    if (!AlphasAll(to, full)) {
        for (int k = 0; k < 4 * N; ++k) BlendOnePixel(target + 4 * k, source + 4 * k, opacity);
        return;
    }
    for (int k = 0; k < N; ++k)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 16 * k),
                         BlendOverOpaque(from[k], to[k], opacity));
}

void BlendRow128(BYTE* target, const BYTE* source, int count, std::uint32_t opacity) {
    int i = 0;
    for (; i + 8 <= count; i += 8) BlendGroup<2>(target + 4 * i, source + 4 * i, opacity);
    if (i + 4 <= count) {
        BlendGroup<1>(target + 4 * i, source + 4 * i, opacity);
        i += 4;
    }
    for (; i < count; ++i) BlendOnePixel(target + 4 * i, source + 4 * i, opacity);
}

// --- 256-bit AVX2: eight pixels at a time -------------------------------------------------------
// The helpers carry the AVX2 target themselves, so that nothing compiled for AVX2 runs unless the
// processor has it.
//
// The mix c s + t (255 - s) is one multiply-add of byte pairs (vpmaddubsw): the weights s and
// 255 - s as unsigned bytes, the colours c and t less 128 as signed bytes. The sum is then
// c s + t (255 - s) - 128 x 255, between -32640 and 32385, which a signed 16-bit lane holds
// exactly; adding 32768 (128 x 255 back, and the 128 of the rounding) gives x + 128 for the
// division by 255 as in DivideWordsBy255.

// For each pixel of the low (high) half of a 128-bit lane, its weight pair (byte 0 and 1 of its
// 32-bit lane) repeated over its four channels.
WIN_AVX2 __m256i RepeatWeights(__m256i pairs, bool highHalf) {
    const __m256i low = _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5,  //
                                         0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5);
    const __m256i high = _mm256_add_epi8(low, _mm256_set1_epi8(8));
    return _mm256_shuffle_epi8(pairs, highHalf ? high : low);
}

WIN_AVX2 __m256i MixHalf(__m256i colours, __m256i weights) {
    const __m256i sum = _mm256_add_epi16(_mm256_maddubs_epi16(weights, colours),
                                         _mm256_set1_epi16(static_cast<short>(0x8000)));
    return _mm256_mulhi_epu16(sum, _mm256_set1_epi16(257));
}

// The source alphas of eight pixels times the opacity, as SourceWeights does for four.
WIN_AVX2 __m256i SourceWeights256(__m256i source, std::uint32_t opacity) {
    const __m256i alpha = _mm256_srli_epi32(source, 24);
    if (opacity == 255) return alpha;
    const __m256i product = _mm256_mullo_epi16(alpha, _mm256_set1_epi32(static_cast<int>(opacity)));
    return _mm256_mulhi_epu16(_mm256_add_epi16(product, _mm256_set1_epi16(128)),
                              _mm256_set1_epi16(257));
}

// Eight source pixels over eight opaque target pixels, as BlendOverOpaque.
WIN_AVX2 __m256i BlendOverOpaque256(__m256i source, __m256i target, std::uint32_t opacity) {
    const __m256i alpha = SourceWeights256(source, opacity);
    // Bytes s, 255 - s in each pixel's lane.
    const __m256i pairs = _mm256_or_si256(
        alpha, _mm256_slli_epi32(_mm256_xor_si256(alpha, _mm256_set1_epi32(0xFF)), 8));
    const __m256i bias = _mm256_set1_epi8(static_cast<char>(0x80));
    const __m256i colours = _mm256_xor_si256(source, bias),
                  targets = _mm256_xor_si256(target, bias);
    const __m256i low =
        MixHalf(_mm256_unpacklo_epi8(colours, targets), RepeatWeights(pairs, false));
    const __m256i high =
        MixHalf(_mm256_unpackhi_epi8(colours, targets), RepeatWeights(pairs, true));
    return _mm256_or_si256(_mm256_packus_epi16(low, high),
                           _mm256_set1_epi32(static_cast<int>(0xFF000000)));
}

// Over any target, BlendPixelOver's general rule in float lanes, two pixels per vector: with
// weights s x 255 and t x (255 - s) and their sum A, each colour (c s 255 + d t (255 - s) + A / 2)
// / A truncated, and alpha A / 255 rounded. Every product and sum is an integer below 2^24, which
// a float holds exactly, and the correctly rounded quotient (below 256, its denominator at most
// 255^2) never reaches the next integer, so truncating it gives the integer quotient (checked over
// every s, t, c and d). The rule gives the special cases by itself: a transparent target (the
// source copied with alpha s), an opaque source, an opaque target (the plain mix); only a
// transparent source, whose sum may be 0, is taken apart: it keeps the target.
WIN_AVX2 __m256i MixPairOver(__m128i sources, __m128i targets) {
    const __m256 c = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(sources));
    const __m256 d = _mm256_cvtepi32_ps(_mm256_cvtepu8_epi32(targets));
    const __m256 most = _mm256_set1_ps(255);
    const __m256 s = _mm256_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 t = _mm256_shuffle_ps(d, d, _MM_SHUFFLE(3, 3, 3, 3));
    const __m256 sourceWeight = _mm256_mul_ps(s, most);
    const __m256 targetWeight = _mm256_mul_ps(t, _mm256_sub_ps(most, s));
    const __m256 total = _mm256_add_ps(sourceWeight, targetWeight);
    const __m256 sum =
        _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c, sourceWeight), _mm256_mul_ps(d, targetWeight)),
                      _mm256_floor_ps(_mm256_mul_ps(total, _mm256_set1_ps(0.5f))));
    const __m256i colours =
        _mm256_cvttps_epi32(_mm256_div_ps(sum, _mm256_max_ps(total, _mm256_set1_ps(1))));
    // A / 255 rounded, as DivideBy255.
    const __m256i x = _mm256_add_epi32(_mm256_cvttps_epi32(total), _mm256_set1_epi32(128));
    const __m256i alpha = _mm256_srli_epi32(_mm256_add_epi32(x, _mm256_srli_epi32(x, 8)), 8);
    return _mm256_blend_epi32(colours, alpha, 0x88);
}

WIN_AVX2 __m256i BlendOverAny256(__m256i source, __m256i target, std::uint32_t opacity) {
    const __m256i alpha = SourceWeights256(source, opacity);
    const __m256i weighted = _mm256_or_si256(_mm256_and_si256(source, _mm256_set1_epi32(0xFFFFFF)),
                                             _mm256_slli_epi32(alpha, 24));
    const __m128i sourceLow = _mm256_castsi256_si128(weighted);
    const __m128i sourceHigh = _mm256_extracti128_si256(weighted, 1);
    const __m128i targetLow = _mm256_castsi256_si128(target);
    const __m128i targetHigh = _mm256_extracti128_si256(target, 1);
    // In-lane packing leaves the pixels in the order 0 2 4 6 | 1 3 5 7; the permutation restores
    // it.
    const __m256i words01 =
        _mm256_packs_epi32(MixPairOver(sourceLow, targetLow),
                           MixPairOver(_mm_srli_si128(sourceLow, 8), _mm_srli_si128(targetLow, 8)));
    const __m256i words23 = _mm256_packs_epi32(
        MixPairOver(sourceHigh, targetHigh),
        MixPairOver(_mm_srli_si128(sourceHigh, 8), _mm_srli_si128(targetHigh, 8)));
    const __m256i mixed = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(words01, words23),
                                                      _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
    const __m256i transparent = _mm256_cmpeq_epi32(alpha, _mm256_setzero_si256());
    return _mm256_blendv_epi8(mixed, target, transparent);
}

// A bit per pixel of eight: the alpha bytes' bits of a byte-wise comparison's mask.
constexpr unsigned kAlphaBits256 = 0x88888888u;

WIN_AVX2 bool AlphasAll256(__m256i pixels, __m256i value) {
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pixels, value)));
    return (mask & kAlphaBits256) == kAlphaBits256;
}

// Eight pixels, as BlendGroup does, but mixed together over any target.
WIN_AVX2 void BlendEight(BYTE* target, const BYTE* source, std::uint32_t opacity) {
    const __m256i clear = _mm256_setzero_si256(), full = _mm256_set1_epi32(-1);
    const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source));
    if (AlphasAll256(from, clear)) return;
    if (opacity == 255 && AlphasAll256(from, full)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), from);
        return;
    }
    const __m256i to = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(target));
    const __m256i blended = AlphasAll256(to, full) ? BlendOverOpaque256(from, to, opacity)
                                                   : BlendOverAny256(from, to, opacity);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(target), blended);
}

WIN_AVX2 void BlendRow256(BYTE* target, const BYTE* source, int count, std::uint32_t opacity) {
    int i = 0;
    for (; i + 8 <= count; i += 8) BlendEight(target + 4 * i, source + 4 * i, opacity);
    BlendRow128(target + 4 * i, source + 4 * i, count - i, opacity);
}

}  // namespace

void BlendRowOver(BYTE* target, const BYTE* source, int count, std::uint32_t opacity,
                  win::VectorWidth width) {
    if (width == win::VectorWidth::k256)
        BlendRow256(target, source, count, opacity);
    else
        BlendRow128(target, source, count, opacity);
}
