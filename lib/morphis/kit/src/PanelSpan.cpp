#include "PanelSpan.h"

#include <immintrin.h>

#include "transitionkit/Blend.h"

namespace transitionkit::detail {

namespace {

// The channel arithmetic works on packed pixels: the blue and red bytes (low bytes of the 16-bit
// lanes) and the green and alpha bytes (high bytes) are mixed apart, each in 16-bit lanes. Every
// sum stays below 65536 (255 x 256 + 128), so unsigned 16-bit lanes hold it exactly and the
// results equal those of pixels unpacked to one 16-bit lane per channel.

// Per channel (p x (256 - w) + q x w + 128) >> 8, w given per 16-bit lane.
__m128i MixChannels(__m128i p, __m128i q, __m128i w) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(static_cast<short>(kWeightOne)), w);
    const __m128i blueRed =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(p, lowBytes), keep),
                                    _mm_mullo_epi16(_mm_and_si128(q, lowBytes), w)),
                      half);
    const __m128i greenAlpha =
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 8), keep),
                                    _mm_mullo_epi16(_mm_srli_epi16(q, 8), w)),
                      half);
    return _mm_or_si128(_mm_srli_epi16(blueRed, 8), _mm_andnot_si128(lowBytes, greenAlpha));
}

// Per channel (p x s + 128) >> 8, s given per 16-bit lane of the blue/red and green/alpha halves.
__m128i ScaleChannels(__m128i p, __m128i blueRed, __m128i greenAlpha) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i half = _mm_set1_epi16(128);
    const __m128i low = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(p, lowBytes), blueRed), half);
    const __m128i high = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 8), greenAlpha), half);
    return _mm_or_si128(_mm_srli_epi16(low, 8), _mm_andnot_si128(lowBytes, high));
}

// Two pixels at p and two at q, side by side.
__m128i LoadPairs(const std::uint8_t* p, const std::uint8_t* q) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}

// Asks for the next two source rows a column is likely to read, one output row later. They may
// lie past the picture (a prefetch never faults), so the addresses are reckoned as integers.
void PrefetchBelow(const std::uint8_t* p, std::ptrdiff_t stride) {
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    _mm_prefetch(reinterpret_cast<const char*>(address + 2 * stride), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(address + 3 * stride), _MM_HINT_T0);
}

// Four pixels at a time.
void SampleSpan128(std::uint32_t* out, const SpanRow& row, std::int32_t first, std::int32_t count) {
    const Picture& source = *row.source;
    const SpanColumns& columns = *row.columns;
    const std::ptrdiff_t stride = source.stride;
    const __m128 rowScale = _mm_set1_ps(row.sy), middle = _mm_set1_ps(row.sourceMiddle);
    const __m128 lastRow = _mm_set1_ps(static_cast<float>(source.height - 1));
    const __m128i secondLastRow = _mm_set1_epi32(source.height - 2);
    const __m128 toWeight = _mm_set1_ps(static_cast<float>(kWeightOne));
    const __m128 rounding = _mm_set1_ps(0.5f);
    const __m128i shadeBlueRed = _mm_set1_epi16(static_cast<short>(row.shade));
    const __m128i shadeGreenAlpha = _mm_set1_epi32(static_cast<int>(row.shade | kWeightOne << 16));
    for (std::int32_t i = 0; i < count; i += 4) {
        const std::int32_t c = first + i;
        __m128 v = _mm_add_ps(_mm_mul_ps(rowScale, _mm_loadu_ps(columns.depth.data() + c)), middle);
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), lastRow);
        __m128i rows = _mm_cvttps_epi32(v);
        __m128i weights = _mm_cvttps_epi32(
            _mm_add_ps(_mm_mul_ps(_mm_sub_ps(v, _mm_cvtepi32_ps(rows)), toWeight), rounding));
        const __m128i last = _mm_cmpgt_epi32(rows, secondLastRow);
        rows = _mm_add_epi32(rows, last);
        weights = _mm_sub_epi32(weights, _mm_slli_epi32(last, 8));
        alignas(16) std::int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), rows);
        const std::uint8_t* p[4];
        for (int k = 0; k < 4; ++k) p[k] = source.top + index[k] * stride + columns.offset[c + k];
        PrefetchBelow(p[0], stride);
        // Each pixel's vertical weight in the four 16-bit lanes of its two source pixels.
        weights = _mm_or_si128(weights, _mm_slli_epi32(weights, 16));
        const __m128i mixed01 =
            MixChannels(LoadPairs(p[0], p[1]), LoadPairs(p[0] + stride, p[1] + stride),
                        _mm_shuffle_epi32(weights, _MM_SHUFFLE(1, 1, 0, 0)));
        const __m128i mixed23 =
            MixChannels(LoadPairs(p[2], p[3]), LoadPairs(p[2] + stride, p[3] + stride),
                        _mm_shuffle_epi32(weights, _MM_SHUFFLE(3, 3, 2, 2)));
        // The left and the right source pixels of the four columns, mixed across.
        const __m128 left = _mm_shuffle_ps(_mm_castsi128_ps(mixed01), _mm_castsi128_ps(mixed23),
                                           _MM_SHUFFLE(2, 0, 2, 0));
        const __m128 right = _mm_shuffle_ps(_mm_castsi128_ps(mixed01), _mm_castsi128_ps(mixed23),
                                            _MM_SHUFFLE(3, 1, 3, 1));
        __m128i pixels = MixChannels(
            _mm_castps_si128(left), _mm_castps_si128(right),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.weight.data() + c)));
        if (row.shade < kWeightOne) pixels = ScaleChannels(pixels, shadeBlueRed, shadeGreenAlpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), pixels);
    }
}

// The same eight pixels at a time. The helpers carry the AVX2 target themselves, so that nothing
// compiled for AVX2 runs unless the processor has it. AVX2 alone, without FMA: a multiply and an
// add stay two roundings, as on the one-pixel path.

WIN_AVX2 __m256i MixChannels256(__m256i p, __m256i q, __m256i w) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(static_cast<short>(kWeightOne)), w);
    const __m256i blueRed =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, lowBytes), keep),
                                          _mm256_mullo_epi16(_mm256_and_si256(q, lowBytes), w)),
                         half);
    const __m256i greenAlpha =
        _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), keep),
                                          _mm256_mullo_epi16(_mm256_srli_epi16(q, 8), w)),
                         half);
    return _mm256_or_si256(_mm256_srli_epi16(blueRed, 8),
                           _mm256_andnot_si256(lowBytes, greenAlpha));
}

WIN_AVX2 __m256i ScaleChannels256(__m256i p, __m256i blueRed, __m256i greenAlpha) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i half = _mm256_set1_epi16(128);
    const __m256i low =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, lowBytes), blueRed), half);
    const __m256i high =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), greenAlpha), half);
    return _mm256_or_si256(_mm256_srli_epi16(low, 8), _mm256_andnot_si256(lowBytes, high));
}

// Pixel pairs at p and q in the low half, at r and s in the high half.
WIN_AVX2 __m256i LoadPairs256(const std::uint8_t* p, const std::uint8_t* q, const std::uint8_t* r,
                              const std::uint8_t* s) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadPairs(p, q)), LoadPairs(r, s), 1);
}

WIN_AVX2 void SampleSpan256(std::uint32_t* out, const SpanRow& row, std::int32_t first,
                            std::int32_t count) {
    const Picture& source = *row.source;
    const SpanColumns& columns = *row.columns;
    const std::ptrdiff_t stride = source.stride;
    const __m256 rowScale = _mm256_set1_ps(row.sy), middle = _mm256_set1_ps(row.sourceMiddle);
    const __m256 lastRow = _mm256_set1_ps(static_cast<float>(source.height - 1));
    const __m256i secondLastRow = _mm256_set1_epi32(source.height - 2);
    const __m256 toWeight = _mm256_set1_ps(static_cast<float>(kWeightOne));
    const __m256 rounding = _mm256_set1_ps(0.5f);
    const __m256i shadeBlueRed = _mm256_set1_epi16(static_cast<short>(row.shade));
    const __m256i shadeGreenAlpha =
        _mm256_set1_epi32(static_cast<int>(row.shade | kWeightOne << 16));
    std::int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const std::int32_t c = first + i;
        __m256 v = _mm256_add_ps(_mm256_mul_ps(rowScale, _mm256_loadu_ps(columns.depth.data() + c)),
                                 middle);
        v = _mm256_min_ps(_mm256_max_ps(v, _mm256_setzero_ps()), lastRow);
        __m256i rows = _mm256_cvttps_epi32(v);
        __m256i weights = _mm256_cvttps_epi32(_mm256_add_ps(
            _mm256_mul_ps(_mm256_sub_ps(v, _mm256_cvtepi32_ps(rows)), toWeight), rounding));
        const __m256i last = _mm256_cmpgt_epi32(rows, secondLastRow);
        rows = _mm256_add_epi32(rows, last);
        weights = _mm256_sub_epi32(weights, _mm256_slli_epi32(last, 8));
        alignas(32) std::int32_t index[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(index), rows);
        const std::uint8_t* p[8];
        for (int k = 0; k < 8; ++k) p[k] = source.top + index[k] * stride + columns.offset[c + k];
        PrefetchBelow(p[0], stride);
        PrefetchBelow(p[7], stride);
        weights = _mm256_or_si256(weights, _mm256_slli_epi32(weights, 16));
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7, so that in-lane shuffles put them back in order.
        const __m256i mixedA =
            MixChannels256(LoadPairs256(p[0], p[1], p[4], p[5]),
                           LoadPairs256(p[0] + stride, p[1] + stride, p[4] + stride, p[5] + stride),
                           _mm256_shuffle_epi32(weights, _MM_SHUFFLE(1, 1, 0, 0)));
        const __m256i mixedB =
            MixChannels256(LoadPairs256(p[2], p[3], p[6], p[7]),
                           LoadPairs256(p[2] + stride, p[3] + stride, p[6] + stride, p[7] + stride),
                           _mm256_shuffle_epi32(weights, _MM_SHUFFLE(3, 3, 2, 2)));
        const __m256 left = _mm256_shuffle_ps(_mm256_castsi256_ps(mixedA),
                                              _mm256_castsi256_ps(mixedB), _MM_SHUFFLE(2, 0, 2, 0));
        const __m256 right = _mm256_shuffle_ps(
            _mm256_castsi256_ps(mixedA), _mm256_castsi256_ps(mixedB), _MM_SHUFFLE(3, 1, 3, 1));
        __m256i pixels = MixChannels256(
            _mm256_castps_si256(left), _mm256_castps_si256(right),
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns.weight.data() + c)));
        if (row.shade < kWeightOne) {
            pixels = ScaleChannels256(pixels, shadeBlueRed, shadeGreenAlpha);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), pixels);
    }
    if (i < count) SampleSpan128(out + i, row, first + i, count - i);
}

}  // namespace

void SampleSpan(std::uint32_t* out, const SpanRow& row, std::int32_t first, std::int32_t count,
                VectorWidth width) {
    if (width == VectorWidth::k256) {
        SampleSpan256(out, row, first, count);
    } else {
        SampleSpan128(out, row, first, count);
    }
}

}  // namespace transitionkit::detail
