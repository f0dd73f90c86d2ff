#include "captionfx/TitleBlend.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <immintrin.h>

bool FindCoveredArea(const PictureView& frame, const PictureView& title, INT x, INT y,
                     CoveredArea& area) {
    // 64-bit so that positions far outside the frame cannot overflow.
    const std::int64_t left = x, top = y, w = title.width, h = title.height;
    const std::int64_t W = frame.width, H = frame.height;
    if (left > W || top - h > H || left + w < 0 || top < 0) return false;
    const std::int64_t firstColumn = std::max<std::int64_t>(left, 0);
    const std::int64_t endColumn = std::min(left + w, W);
    const std::int64_t topRow = std::min(top, H - 1);
    const std::int64_t bottomRow = std::max<std::int64_t>(top - h + 1, 0);
    if (firstColumn >= endColumn || topRow < bottomRow) return false;
    area.firstColumn = static_cast<INT>(firstColumn);
    area.endColumn = static_cast<INT>(endColumn);
    area.topRow = static_cast<INT>(topRow);
    area.bottomRow = static_cast<INT>(bottomRow);
    area.firstTitleColumn = static_cast<INT>(firstColumn - left);
    area.firstTitleRow = static_cast<INT>(top - topRow);
    return true;
}

namespace {

constexpr std::uint32_t kFull = 255 * 255;

// --- 128-bit SSE2: a pixel per float vector, four pixels a step ---------------------------------
// Every byte is mixed as trunc((s k + d (255^2 - k)) / 255^2) with k = title alpha x opacity: the
// title alpha stands in the alpha lane, so one formula makes the colours and the alpha. The sum
// stays below 2^24, so a float holds it exactly, and its correctly rounded quotient by 255^2
// (below 256) never reaches the next integer: truncating it gives the integer quotient (checked
// over every k, s and d).

__m128 MixPixel(__m128 title, __m128 frame, __m128 opacity) {
    const __m128 k = _mm_mul_ps(_mm_shuffle_ps(title, title, _MM_SHUFFLE(3, 3, 3, 3)), opacity);
    const __m128 full = _mm_set1_ps(static_cast<float>(kFull));
    const __m128 sum = _mm_add_ps(_mm_mul_ps(title, k), _mm_mul_ps(frame, _mm_sub_ps(full, k)));
    return _mm_div_ps(sum, full);
}

// The four pixels' channels as floats, one pixel per vector.
void Widen(__m128i pixels, __m128 (&out)[4]) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i low = _mm_unpacklo_epi8(pixels, zero), high = _mm_unpackhi_epi8(pixels, zero);
    out[0] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(low, zero));
    out[1] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(low, zero));
    out[2] = _mm_cvtepi32_ps(_mm_unpacklo_epi16(high, zero));
    out[3] = _mm_cvtepi32_ps(_mm_unpackhi_epi16(high, zero));
}

// A bit per pixel of four: the alpha bytes' bits of a byte-wise comparison's mask.
constexpr int kAlphaBits = 0x8888;

bool AlphasAll(__m128i pixels, __m128i value) {
    return (_mm_movemask_epi8(_mm_cmpeq_epi8(pixels, value)) & kAlphaBits) == kAlphaBits;
}

// One pixel: the same mix in integers, exact.
void BlendPixel(BYTE* d, const BYTE* s, std::uint32_t opacity) {
    const std::uint32_t alpha = s[3];
    if (alpha == 0) return;
    const std::uint32_t k = alpha * opacity;
    if (k == kFull) {
        std::memcpy(d, s, 4);
        return;
    }
    const std::uint32_t rest = kFull - k;
    d[0] = static_cast<BYTE>((s[0] * k + d[0] * rest) / kFull);
    d[1] = static_cast<BYTE>((s[1] * k + d[1] * rest) / kFull);
    d[2] = static_cast<BYTE>((s[2] * k + d[2] * rest) / kFull);
    d[3] = static_cast<BYTE>((d[3] * rest + alpha * k) / kFull);
}

// Four pixels: skipped where the title is transparent, copied where it is opaque at full opacity.
void BlendFour(BYTE* frame, const BYTE* title, std::uint32_t opacity) {
    const __m128i from = _mm_loadu_si128(reinterpret_cast<const __m128i*>(title));
    if (AlphasAll(from, _mm_setzero_si128())) return;
    if (opacity == 255 && AlphasAll(from, _mm_set1_epi32(-1))) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(frame), from);
        return;
    }
    __m128 titles[4], frames[4];
    Widen(from, titles);
    Widen(_mm_loadu_si128(reinterpret_cast<const __m128i*>(frame)), frames);
    const __m128 weight = _mm_set1_ps(static_cast<float>(opacity));
    __m128i mixed[4];
    for (int k = 0; k < 4; ++k) mixed[k] = _mm_cvttps_epi32(MixPixel(titles[k], frames[k], weight));
    const __m128i words = _mm_packs_epi32(mixed[0], mixed[1]);
    const __m128i more = _mm_packs_epi32(mixed[2], mixed[3]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(frame), _mm_packus_epi16(words, more));
}

void BlendRow128(BYTE* frame, const BYTE* title, INT count, std::uint32_t opacity) {
    INT i = 0;
    for (; i + 4 <= count; i += 4) BlendFour(frame + 4 * i, title + 4 * i, opacity);
    for (; i < count; ++i) BlendPixel(frame + 4 * i, title + 4 * i, opacity);
}

// --- 256-bit AVX2: two pixels per float vector, eight pixels a step -----------------------------
// The helpers carry the AVX2 target themselves, so that nothing compiled for AVX2 runs unless the
// processor has it.

WIN_AVX2 __m256 MixPixels(__m256 title, __m256 frame, __m256 opacity) {
    const __m256 k =
        _mm256_mul_ps(_mm256_shuffle_ps(title, title, _MM_SHUFFLE(3, 3, 3, 3)), opacity);
    const __m256 full = _mm256_set1_ps(static_cast<float>(kFull));
    const __m256 sum =
        _mm256_add_ps(_mm256_mul_ps(title, k), _mm256_mul_ps(frame, _mm256_sub_ps(full, k)));
    return _mm256_div_ps(sum, full);
}

// Pixels 2 j and 2 j + 1 of a row as float lanes.
WIN_AVX2 __m256 WidenPair(const BYTE* row, int j) {
    return _mm256_cvtepi32_ps(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + 8 * j))));
}

// Pixels 2 j and 2 j + 1 mixed, as 32-bit lanes.
WIN_AVX2 __m256i MixPair(const BYTE* frame, const BYTE* title, int j, __m256 opacity) {
    return _mm256_cvttps_epi32(MixPixels(WidenPair(title, j), WidenPair(frame, j), opacity));
}

WIN_AVX2 bool AlphasAll256(__m256i pixels, __m256i value) {
    constexpr unsigned kAlphaBits256 = 0x88888888u;
    const auto mask = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(pixels, value)));
    return (mask & kAlphaBits256) == kAlphaBits256;
}

WIN_AVX2 void BlendEight(BYTE* frame, const BYTE* title, std::uint32_t opacity) {
    const __m256i from = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(title));
    if (AlphasAll256(from, _mm256_setzero_si256())) return;
    if (opacity == 255 && AlphasAll256(from, _mm256_set1_epi32(-1))) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(frame), from);
        return;
    }
    const __m256 weight = _mm256_set1_ps(static_cast<float>(opacity));
    // In-lane packing leaves the pixels in the order 0 2 4 6 | 1 3 5 7; the permutation restores
    // it.
    const __m256i words01 =
        _mm256_packs_epi32(MixPair(frame, title, 0, weight), MixPair(frame, title, 1, weight));
    const __m256i words23 =
        _mm256_packs_epi32(MixPair(frame, title, 2, weight), MixPair(frame, title, 3, weight));
    const __m256i bytes = _mm256_packus_epi16(words01, words23);
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(frame),
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
}

WIN_AVX2 void BlendRow256(BYTE* frame, const BYTE* title, INT count, std::uint32_t opacity) {
    INT i = 0;
    for (; i + 8 <= count; i += 8) BlendEight(frame + 4 * i, title + 4 * i, opacity);
    BlendRow128(frame + 4 * i, title + 4 * i, count - i, opacity);
}

}  // namespace

void BlendTitleRow(BYTE* frameRow, const BYTE* titleRow, INT count, std::uint32_t opacity,
                   win::VectorWidth width) {
    if (width == win::VectorWidth::k256)
        BlendRow256(frameRow, titleRow, count, opacity);
    else
        BlendRow128(frameRow, titleRow, count, opacity);
}

void BlendTitlePixel(BYTE* framePixel, const BYTE* titlePixel, std::uint32_t opacity) {
    BlendPixel(framePixel, titlePixel, opacity);
}

void BlendTitle(const PictureView& frame, const PictureView& title, INT x, INT y, INT opacity) {
    const std::uint32_t a = static_cast<std::uint32_t>(std::clamp(opacity, 0, 255));
    if (a == 0) return;  // coverage 0 leaves every byte as it is
    ForEachCoveredRow(frame, title, x, y,
                      [a](BYTE* frameRow, const BYTE* titleRow, INT, INT count) {
                          BlendTitleRow(frameRow, titleRow, count, a);
                      });
}
