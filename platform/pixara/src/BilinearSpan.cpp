#include "BilinearSpan.h"

#include <immintrin.h>

#include <algorithm>

#include "Sampling.h"

namespace {

// Texels past the end of a planned row's mixed texels that may be read (never used).
constexpr std::size_t kMixedSpare = 8;

// The channel arithmetic works on packed pixels: the blue and red bytes (low bytes of the 16-bit
// lanes) and the green and alpha bytes (high bytes) are mixed apart, each in 16-bit lanes. Every
// sum stays below 65536 (255 x 256), so unsigned 16-bit lanes hold it exactly, and each result is
// (p x (256 - w) + q x w) >> 8, as LerpPacked and BilinearPairs round.

// Where the texels of a group of pixels start, and their weights.
template <int kCount>
struct TexelGroup {
    const BYTE* texels[kCount];                // the top-left texel of each pixel's 2 x 2
    alignas(32) std::uint32_t across[kCount];  // fx (0..255) in both 16-bit halves
    alignas(32) std::uint32_t down[kCount];    // fy likewise
};

// The source positions of evenly stepped pixels.
struct SteppedPositions {
    SourceWalk walk;
    void Next(std::int64_t& u, std::int64_t& v) {
        u = walk.u, v = walk.v;
        walk.u += walk.stepU, walk.v += walk.stepV;
    }
};

// The source positions of pixels listed one by one.
struct ListedPositions {
    const std::int64_t* u;
    const std::int64_t* v;
    void Next(std::int64_t& nextU, std::int64_t& nextV) { nextU = *u++, nextV = *v++; }
};

// Takes the positions of `kCount` pixels, noting their texels and weights.
template <int kCount, class Positions>
void Gather(const PixelView& source, Positions& positions, TexelGroup<kCount>& group) {
    for (int k = 0; k < kCount; ++k) {
        std::int64_t u, v;
        positions.Next(u, v);
        const auto fx = static_cast<std::uint32_t>((u >> (kFractionBits - 8)) & 0xFF);
        const auto fy = static_cast<std::uint32_t>((v >> (kFractionBits - 8)) & 0xFF);
        group.texels[k] = source.Row(static_cast<INT>(v >> kFractionBits)) +
                          4 * static_cast<INT>(u >> kFractionBits);
        group.across[k] = fx * 0x10001u;
        group.down[k] = fy * 0x10001u;
    }
}

// The one-pixel path for `count` pixels from the next position on.
template <class Positions>
void DrawEachPixel(BYTE* pixel, INT count, const PixelView& source, Positions positions,
                   std::uint32_t opacity) {
    for (INT k = 0; k < count; ++k, pixel += 4) {
        std::int64_t u, v;
        positions.Next(u, v);
        BlendSample(pixel, SampleInside(source, u, v), opacity);
    }
}

// What a group of opaque samples does to its pixels: copied at full opacity, blended otherwise.
void PutOpaqueSamples(BYTE* pixel, const std::uint32_t* samples, int count, std::uint32_t opacity) {
    if (opacity == 255) {
        std::memcpy(pixel, samples, 4 * static_cast<std::size_t>(count));
        return;
    }
    for (int k = 0; k < count; ++k) BlendPixelOver(pixel + 4 * k, samples[k], opacity);
}

// Which of the group's texels are opaque or transparent, from the AND and the OR of all of them.
enum class GroupAlpha { kOpaque, kTransparent, kMixed };

GroupAlpha Classify(int opaqueMask, int transparentMask, int alphaBytes) {
    if ((opaqueMask & alphaBytes) == alphaBytes) return GroupAlpha::kOpaque;
    if ((transparentMask & alphaBytes) == alphaBytes) return GroupAlpha::kTransparent;
    return GroupAlpha::kMixed;
}

// Asks for the source row a few rows below a group's texels, which the target rows a little
// further down are likely to read when the map turns. It may lie past the picture (a prefetch
// never faults), so the address is reckoned as an integer.
void PrefetchBelow(const BYTE* p, std::ptrdiff_t stride) {
    const auto address = reinterpret_cast<std::uintptr_t>(p) + 4 * stride;
    _mm_prefetch(reinterpret_cast<const char*>(address), _MM_HINT_T0);
}

// What a group of `count` pixels from `pixel` on gets: its opaque samples, nothing, or the
// one-pixel path from the position `start` on.
template <class Positions>
void PutGroup(BYTE* pixel, int count, GroupAlpha alpha, const std::uint32_t* samples,
              const PixelView& source, const Positions& start, std::uint32_t opacity) {
    if (alpha == GroupAlpha::kOpaque) PutOpaqueSamples(pixel, samples, count, opacity);
    if (alpha == GroupAlpha::kMixed) DrawEachPixel(pixel, count, source, start, opacity);
}

// --- Four pixels at a time (SSE2) ---------------------------------------------------------------

__m128i MixChannels(__m128i p, __m128i q, __m128i w) {
    const __m128i lowBytes = _mm_set1_epi16(0x00FF);
    const __m128i keep = _mm_sub_epi16(_mm_set1_epi16(256), w);
    const __m128i blueRed = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(p, lowBytes), keep),
                                          _mm_mullo_epi16(_mm_and_si128(q, lowBytes), w));
    const __m128i greenAlpha = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(p, 8), keep),
                                             _mm_mullo_epi16(_mm_srli_epi16(q, 8), w));
    return _mm_or_si128(_mm_srli_epi16(blueRed, 8), _mm_andnot_si128(lowBytes, greenAlpha));
}

// The texel pairs (left, right) at p and at q, side by side.
__m128i LoadPairs(const BYTE* p, const BYTE* q) {
    return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                              _mm_loadl_epi64(reinterpret_cast<const __m128i*>(q)));
}

GroupAlpha ClassifyTexels(__m128i all, __m128i any) {
    const __m128i zero = _mm_setzero_si128();
    return Classify(_mm_movemask_epi8(_mm_cmpeq_epi8(all, _mm_set1_epi8(-1))),
                    _mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)), 0x8888);
}

// Four opaque samples from the pairs of pixels 0, 1 (top01 over bottom01) and 2, 3.
__m128i MixFour(__m128i top01, __m128i bottom01, __m128i top23, __m128i bottom23,
                const TexelGroup<4>& group) {
    const __m128i down = _mm_load_si128(reinterpret_cast<const __m128i*>(group.down));
    const __m128i mixed01 = MixChannels(top01, bottom01, _mm_unpacklo_epi32(down, down));
    const __m128i mixed23 = MixChannels(top23, bottom23, _mm_unpackhi_epi32(down, down));
    const __m128 left = _mm_shuffle_ps(_mm_castsi128_ps(mixed01), _mm_castsi128_ps(mixed23),
                                       _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 right = _mm_shuffle_ps(_mm_castsi128_ps(mixed01), _mm_castsi128_ps(mixed23),
                                        _MM_SHUFFLE(3, 1, 3, 1));
    return MixChannels(_mm_castps_si128(left), _mm_castps_si128(right),
                       _mm_load_si128(reinterpret_cast<const __m128i*>(group.across)));
}

// Draws whole groups of four; answers how many pixels it drew.
template <class Positions>
INT DrawSpan128(BYTE* pixel, INT count, const PixelView& source, Positions& positions,
                std::uint32_t opacity) {
    const std::ptrdiff_t stride = source.stride;
    TexelGroup<4> group;
    INT done = 0;
    for (; done + 4 <= count; done += 4, pixel += 16) {
        const Positions start = positions;
        Gather(source, positions, group);
        const BYTE* const* p = group.texels;
        PrefetchBelow(p[0], stride);
        PrefetchBelow(p[3], stride);
        const __m128i top01 = LoadPairs(p[0], p[1]),
                      bottom01 = LoadPairs(p[0] + stride, p[1] + stride);
        const __m128i top23 = LoadPairs(p[2], p[3]),
                      bottom23 = LoadPairs(p[2] + stride, p[3] + stride);
        const __m128i all =
            _mm_and_si128(_mm_and_si128(top01, bottom01), _mm_and_si128(top23, bottom23));
        const __m128i any =
            _mm_or_si128(_mm_or_si128(top01, bottom01), _mm_or_si128(top23, bottom23));
        const GroupAlpha alpha = ClassifyTexels(all, any);
        alignas(16) std::uint32_t samples[4];
        if (alpha == GroupAlpha::kOpaque)
            _mm_store_si128(reinterpret_cast<__m128i*>(samples),
                            MixFour(top01, bottom01, top23, bottom23, group));
        PutGroup(pixel, 4, alpha, samples, source, start, opacity);
    }
    return done;
}

// Mixes whole groups of four texels of two rows with the weight fy into `mixed`, ANDing them all
// into `alphas`; answers how many it mixed.
INT MixRows128(const BYTE* top, const BYTE* bottom, INT count, std::uint32_t fy,
               std::uint32_t* mixed, __m128i& alphas) {
    const __m128i down = _mm_set1_epi16(static_cast<short>(fy));
    INT done = 0;
    for (; done + 4 <= count; done += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + 4 * done));
        const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + 4 * done));
        alphas = _mm_and_si128(alphas, _mm_and_si128(p, q));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(mixed + done), MixChannels(p, q, down));
    }
    return done;
}

// Mixes the texel pairs of whole groups of four planned pixels; answers how many it drew.
INT DrawPlanned128(BYTE* pixel, const SpanColumns& columns, INT first, const std::uint32_t* mixed,
                   std::uint32_t opacity) {
    const auto count = static_cast<INT>(columns.pair.size());
    const auto* texels = reinterpret_cast<const BYTE*>(mixed);
    INT done = first;
    for (; done + 4 <= count; done += 4) {
        const std::int32_t* pair = columns.pair.data() + done;
        const __m128 pairs01 =
            _mm_castsi128_ps(LoadPairs(texels + 4 * pair[0], texels + 4 * pair[1]));
        const __m128 pairs23 =
            _mm_castsi128_ps(LoadPairs(texels + 4 * pair[2], texels + 4 * pair[3]));
        const __m128i samples = MixChannels(
            _mm_castps_si128(_mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0))),
            _mm_castps_si128(_mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(columns.across.data() + done)));
        alignas(16) std::uint32_t put[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(put), samples);
        PutOpaqueSamples(pixel + 4 * done, put, 4, opacity);
    }
    return done;
}

// --- Eight pixels at a time (AVX2) --------------------------------------------------------------
// The helpers carry the AVX2 target themselves, so that nothing compiled for AVX2 runs unless the
// processor has it.

WIN_AVX2 __m256i MixChannels256(__m256i p, __m256i q, __m256i w) {
    const __m256i lowBytes = _mm256_set1_epi16(0x00FF);
    const __m256i keep = _mm256_sub_epi16(_mm256_set1_epi16(256), w);
    const __m256i blueRed =
        _mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, lowBytes), keep),
                         _mm256_mullo_epi16(_mm256_and_si256(q, lowBytes), w));
    const __m256i greenAlpha = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(p, 8), keep),
                                                _mm256_mullo_epi16(_mm256_srli_epi16(q, 8), w));
    return _mm256_or_si256(_mm256_srli_epi16(blueRed, 8),
                           _mm256_andnot_si256(lowBytes, greenAlpha));
}

// Texel pairs at p and q in the low half, at r and s in the high half.
WIN_AVX2 __m256i LoadPairs256(const BYTE* p, const BYTE* q, const BYTE* r, const BYTE* s) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(LoadPairs(p, q)), LoadPairs(r, s), 1);
}

WIN_AVX2 GroupAlpha ClassifyTexels256(__m256i all, __m256i any) {
    const __m256i zero = _mm256_setzero_si256();
    return Classify(_mm256_movemask_epi8(_mm256_cmpeq_epi8(all, _mm256_set1_epi8(-1))),
                    _mm256_movemask_epi8(_mm256_cmpeq_epi8(any, zero)),
                    static_cast<int>(0x88888888u));
}

// Eight opaque samples; `a` holds the pairs of pixels 0, 1 | 4, 5 and `b` those of 2, 3 | 6, 7,
// so that in-lane shuffles put them back in order.
WIN_AVX2 __m256i MixEight(__m256i topA, __m256i bottomA, __m256i topB, __m256i bottomB,
                          const TexelGroup<8>& group) {
    const __m256i down = _mm256_load_si256(reinterpret_cast<const __m256i*>(group.down));
    const __m256i mixedA = MixChannels256(topA, bottomA, _mm256_unpacklo_epi32(down, down));
    const __m256i mixedB = MixChannels256(topB, bottomB, _mm256_unpackhi_epi32(down, down));
    const __m256 left = _mm256_shuffle_ps(_mm256_castsi256_ps(mixedA), _mm256_castsi256_ps(mixedB),
                                          _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 right = _mm256_shuffle_ps(_mm256_castsi256_ps(mixedA), _mm256_castsi256_ps(mixedB),
                                           _MM_SHUFFLE(3, 1, 3, 1));
    return MixChannels256(_mm256_castps_si256(left), _mm256_castps_si256(right),
                          _mm256_load_si256(reinterpret_cast<const __m256i*>(group.across)));
}

template <class Positions>
WIN_AVX2 INT DrawSpan256(BYTE* pixel, INT count, const PixelView& source, Positions& positions,
                         std::uint32_t opacity) {
    const std::ptrdiff_t stride = source.stride;
    TexelGroup<8> group;
    INT done = 0;
    for (; done + 8 <= count; done += 8, pixel += 32) {
        const Positions start = positions;
        Gather(source, positions, group);
        const BYTE* const* p = group.texels;
        PrefetchBelow(p[0], stride);
        PrefetchBelow(p[7], stride);
        const __m256i topA = LoadPairs256(p[0], p[1], p[4], p[5]);
        const __m256i bottomA =
            LoadPairs256(p[0] + stride, p[1] + stride, p[4] + stride, p[5] + stride);
        const __m256i topB = LoadPairs256(p[2], p[3], p[6], p[7]);
        const __m256i bottomB =
            LoadPairs256(p[2] + stride, p[3] + stride, p[6] + stride, p[7] + stride);
        const __m256i all =
            _mm256_and_si256(_mm256_and_si256(topA, bottomA), _mm256_and_si256(topB, bottomB));
        const __m256i any =
            _mm256_or_si256(_mm256_or_si256(topA, bottomA), _mm256_or_si256(topB, bottomB));
        const GroupAlpha alpha = ClassifyTexels256(all, any);
        alignas(32) std::uint32_t samples[8];
        if (alpha == GroupAlpha::kOpaque)
            _mm256_store_si256(reinterpret_cast<__m256i*>(samples),
                               MixEight(topA, bottomA, topB, bottomB, group));
        PutGroup(pixel, 8, alpha, samples, source, start, opacity);
    }
    return done;
}

WIN_AVX2 INT MixRows256(const BYTE* top, const BYTE* bottom, INT count, std::uint32_t fy,
                        std::uint32_t* mixed, __m128i& alphas) {
    const __m256i down = _mm256_set1_epi16(static_cast<short>(fy));
    __m256i all = _mm256_set1_epi32(-1);
    INT done = 0;
    for (; done + 8 <= count; done += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + 4 * done));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + 4 * done));
        all = _mm256_and_si256(all, _mm256_and_si256(p, q));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(mixed + done), MixChannels256(p, q, down));
    }
    alphas = _mm_and_si128(
        alphas, _mm_and_si128(_mm256_castsi256_si128(all), _mm256_extracti128_si256(all, 1)));
    return done;
}

// The left and right texels of eight pixels whose pairs all start within the eight texels from
// `base` on (a map that enlarges, or shrinks a little): two loads of consecutive texels, each
// picked into place by a lane permutation.
WIN_AVX2 void PermutePairs256(const std::uint32_t* base, __m256i offsets, __m256i& left,
                              __m256i& right) {
    left = _mm256_permutevar8x32_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(base)),
                                       offsets);
    right = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base + 1)), offsets);
}

// The left and right texels of eight pixels anywhere in the row, pair by pair.
WIN_AVX2 void GatherPairs256(const BYTE* texels, const std::int32_t* pair, __m256i& left,
                             __m256i& right) {
    auto at = [&](int k) { return texels + 4 * pair[k]; };
    const __m256 pairsA = _mm256_castsi256_ps(LoadPairs256(at(0), at(1), at(4), at(5)));
    const __m256 pairsB = _mm256_castsi256_ps(LoadPairs256(at(2), at(3), at(6), at(7)));
    left = _mm256_castps_si256(_mm256_shuffle_ps(pairsA, pairsB, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm256_castps_si256(_mm256_shuffle_ps(pairsA, pairsB, _MM_SHUFFLE(3, 1, 3, 1)));
}

// `mixed` holds kMixedSpare readable texels past the run's last one (DrawPlannedRow sizes it),
// so the permuting path may load a whole vector from any pair of the run.
WIN_AVX2 INT DrawPlanned256(BYTE* pixel, const SpanColumns& columns, const std::uint32_t* mixed,
                            std::uint32_t opacity) {
    const auto count = static_cast<INT>(columns.pair.size());
    const std::int32_t* const pairs = columns.pair.data();
    const std::uint32_t* const weights = columns.across.data();
    const auto* texels = reinterpret_cast<const BYTE*>(mixed);
    INT done = 0;
    for (; done + 8 <= count; done += 8) {
        const std::int32_t* pair = pairs + done;
        const __m256i offsets = _mm256_sub_epi32(
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pair)), _mm256_set1_epi32(pair[0]));
        __m256i left, right;
        if (pair[7] - pair[0] < 8)
            PermutePairs256(mixed + pair[0], offsets, left, right);
        else
            GatherPairs256(texels, pair, left, right);
        const __m256i samples = MixChannels256(
            left, right, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + done)));
        if (opacity == 255) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel + 4 * done), samples);
            continue;
        }
        alignas(32) std::uint32_t put[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(put), samples);
        PutOpaqueSamples(pixel + 4 * done, put, 8, opacity);
    }
    return done;
}

template <class Positions>
void DrawSamples(BYTE* pixel, INT count, const PixelView& source, Positions positions,
                 std::uint32_t opacity, win::VectorWidth vector) {
    if (count <= 0) return;
    vector = std::min(vector, win::WidestVectorWidth());
    INT done = 0;
    if (vector == win::VectorWidth::k256)
        done = DrawSpan256(pixel, count, source, positions, opacity);
    if (vector != win::VectorWidth::kNone)
        done += DrawSpan128(pixel + 4 * done, count - done, source, positions, opacity);
    DrawEachPixel(pixel + 4 * done, count - done, source, positions, opacity);
}

}  // namespace

void DrawBilinearSpan(BYTE* pixel, INT count, const PixelView& source, const SourceWalk& walk,
                      std::uint32_t opacity, win::VectorWidth vector) {
    DrawSamples(pixel, count, source, SteppedPositions{walk}, opacity, vector);
}

void DrawBilinearRun(BYTE* pixel, INT count, const PixelView& source, const std::int64_t* u,
                     const std::int64_t* v, std::uint32_t opacity, win::VectorWidth vector) {
    DrawSamples(pixel, count, source, ListedPositions{u, v}, opacity, vector);
}

void PlanColumns(std::int64_t u, std::int64_t stepU, INT count, SpanColumns& columns) {
    columns.pair.resize(count);
    columns.across.resize(count);
    columns.firstTexel = static_cast<INT>(u >> kFractionBits);
    INT last = columns.firstTexel;
    for (INT k = 0; k < count; ++k, u += stepU) {
        last = static_cast<INT>(u >> kFractionBits);
        columns.pair[k] = last - columns.firstTexel;
        columns.across[k] =
            static_cast<std::uint32_t>((u >> (kFractionBits - 8)) & 0xFF) * 0x10001u;
    }
    columns.texels = count > 0 ? last - columns.firstTexel + 2 : 0;
}

bool DrawPlannedRow(BYTE* pixel, const SpanColumns& columns, const PixelView& source,
                    std::int64_t v, std::uint32_t opacity, win::VectorWidth vector,
                    std::vector<std::uint32_t>& mixed) {
    vector = std::max(win::VectorWidth::k128, std::min(vector, win::WidestVectorWidth()));
    const auto fy = static_cast<std::uint32_t>((v >> (kFractionBits - 8)) & 0xFF);
    const BYTE* top = source.Row(static_cast<INT>(v >> kFractionBits)) + 4 * columns.firstTexel;
    const BYTE* bottom = top + source.stride;
    mixed.resize(static_cast<std::size_t>(columns.texels) + kMixedSpare);
    __m128i alphas = _mm_set1_epi32(-1);
    INT done = 0;
    if (vector == win::VectorWidth::k256)
        done = MixRows256(top, bottom, columns.texels, fy, mixed.data(), alphas);
    done += MixRows128(top + 4 * done, bottom + 4 * done, columns.texels - done, fy,
                       mixed.data() + done, alphas);
    std::uint32_t all = static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_and_si128(
        alphas,
        _mm_and_si128(_mm_srli_si128(alphas, 4),
                      _mm_and_si128(_mm_srli_si128(alphas, 8), _mm_srli_si128(alphas, 12))))));
    for (; done < columns.texels; ++done) {
        std::uint32_t p, q;
        std::memcpy(&p, top + 4 * done, 4);
        std::memcpy(&q, bottom + 4 * done, 4);
        all &= p & q;
        mixed[done] = LerpPacked(p, q, fy);
    }
    if (all >> 24 != 0xFF) return false;
    INT drawn = vector == win::VectorWidth::k256
                    ? DrawPlanned256(pixel, columns, mixed.data(), opacity)
                    : 0;
    drawn = DrawPlanned128(pixel, columns, drawn, mixed.data(), opacity);
    for (; drawn < static_cast<INT>(columns.pair.size()); ++drawn) {
        const std::int32_t pair = columns.pair[drawn];
        BlendSample(pixel + 4 * drawn,
                    LerpPacked(mixed[pair], mixed[pair + 1], columns.across[drawn] & 0xFF),
                    opacity);
    }
    return true;
}
