#include "Blend.h"

#include <emmintrin.h>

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

// Four source pixels over four opaque target pixels: what BlendPixelOver gives an opaque target
// (s = 0 keeps the target and s = 255 copies the source, as the plain mix does by itself).
__m128i BlendOverOpaque(__m128i source, __m128i target, std::uint32_t opacity) {
    const __m128i zero = _mm_setzero_si128();
    __m128i alpha = _mm_srli_epi32(source, 24);  // s in the low half of each 32-bit lane
    if (opacity != 255)
        alpha = DivideWordsBy255(_mm_mullo_epi16(alpha, _mm_set1_epi32(static_cast<int>(opacity))));
    const __m128i pairs = _mm_or_si128(alpha, _mm_slli_epi32(alpha, 16));
    const __m128i low = MixWords(_mm_unpacklo_epi8(source, zero), _mm_unpacklo_epi8(target, zero),
                                 _mm_unpacklo_epi32(pairs, pairs));
    const __m128i high = MixWords(_mm_unpackhi_epi8(source, zero), _mm_unpackhi_epi8(target, zero),
                                  _mm_unpackhi_epi32(pairs, pairs));
    return _mm_or_si128(_mm_packus_epi16(low, high), _mm_set1_epi32(static_cast<int>(0xFF000000)));
}

// A bit per pixel of four: the alpha bytes' bits of a byte-wise comparison's mask.
constexpr int kAlphaBits = 0x8888;

bool AlphasAll(__m128i pixels, __m128i value) {
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, value)) & kAlphaBits) == kAlphaBits;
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

}  // namespace

void BlendRowOver(BYTE* target, const BYTE* source, int count, std::uint32_t opacity) {
    const __m128i clear = _mm_setzero_si128(), full = _mm_set1_epi32(-1);
    int i = 0;
    for (; i + 4 <= count; i += 4, target += 16, source += 16) {
        const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        if (AlphasAll(from, clear)) continue;
        if (opacity == 255 && AlphasAll(from, full)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target), from);
            continue;
        }
        const __m128i to = _mm_loadu_si128(reinterpret_cast<const __m128i*>(target));
        if (AlphasAll(to, full)) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(target),
                             BlendOverOpaque(from, to, opacity));
            continue;
        }
        for (int k = 0; k < 4; ++k) BlendOnePixel(target + 4 * k, source + 4 * k, opacity);
    }
    for (; i < count; ++i, target += 4, source += 4) BlendOnePixel(target, source, opacity);
}
