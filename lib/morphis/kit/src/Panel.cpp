#include "transitionkit/Panel.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <vector>

#include <emmintrin.h>

#include "PanelSpan.h"
#include "transitionkit/Blend.h"

namespace transitionkit {

namespace {

// The part of [p, p + 1) inside [low, high).
float Overlap(float p, float low, float high) {
    return std::clamp(std::min(p + 1.0f, high) - std::max(p, low), 0.0f, 1.0f);
}

// Where one output column meets the panel: the source column (index and weight of the next
// one), the depth scale of that column and the rows the panel spans there.
struct ColumnHit {
    std::int32_t u = 0;
    std::int32_t uNext = 0;
    std::uint32_t uWeight = 0;
    std::uint32_t cover = 0;  // 0..256, horizontal coverage
    float depth = 1;          // source height per screen height
    float top = 0, bottom = 0;
};

// The bilinear sample of the source at (column hit.u + weight, row v), its colour scaled by
// `shade`, mixed over `under` by `cover`; all four channels in 16-bit lanes at once.
std::uint32_t SamplePixel(const Picture& source, const ColumnHit& hit, float v, __m128i shade,
                          std::uint32_t cover, std::uint32_t under) {
    const float clamped = std::clamp(v, 0.0f, static_cast<float>(source.height - 1));
    const auto row = static_cast<std::int32_t>(clamped);
    const std::int32_t nextRow = std::min(row + 1, source.height - 1);
    const auto vWeight = static_cast<short>((clamped - row) * kWeightOne + 0.5f);
    const std::uint32_t* upper = source.Row(row);
    const std::uint32_t* lower = source.Row(nextRow);
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(128);
    const __m128i one = _mm_set1_epi16(static_cast<short>(kWeightOne));
    // Rows: [left pixel, right pixel] of the upper and of the lower row.
    const __m128i top =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(upper[hit.u])),
                                             _mm_cvtsi32_si128(static_cast<int>(upper[hit.uNext]))),
                          zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_unpacklo_epi32(_mm_cvtsi32_si128(static_cast<int>(lower[hit.u])),
                                             _mm_cvtsi32_si128(static_cast<int>(lower[hit.uNext]))),
                          zero);
    const __m128i wv = _mm_set1_epi16(vWeight);
    const __m128i across =
        _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_sub_epi16(one, wv)),
                                                   _mm_mullo_epi16(bottom, wv)),
                                     half),
                       8);
    // Left pixel x (256 - wu) + right pixel x wu.
    const auto wu = static_cast<short>(hit.uWeight);
    const __m128i weighted = _mm_mullo_epi16(
        across,
        _mm_set_epi16(wu, wu, wu, wu, static_cast<short>(256 - wu), static_cast<short>(256 - wu),
                      static_cast<short>(256 - wu), static_cast<short>(256 - wu)));
    __m128i pixel = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(weighted, _mm_srli_si128(weighted, 8)), half), 8);
    pixel = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(pixel, shade), half), 8);
    if (cover < kWeightOne) {
        const __m128i below = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(under)), zero);
        const __m128i c = _mm_set1_epi16(static_cast<short>(cover));
        pixel = _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(below, _mm_sub_epi16(one, c)),
                                        _mm_mullo_epi16(pixel, c)),
                          half),
            8);
    }
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(pixel, zero)));
}

// Where the panel lands on the output: its columns with what each one shows.
struct Projection {
    std::int32_t col0 = 0;
    std::vector<ColumnHit> hits;  // columns col0, col0 + 1, ...
    float top = 0, bottom = 0;    // highest and lowest point of the panel
};

// Per column: the ray from the camera through the column's centre meets the floor plan segment at
// s (0 first edge, 1 last edge) and depth focal x scale. Empty when nothing is to be drawn.
Projection Project(const Picture& out, const Panel& panel, float focal) {
    const Picture& source = *panel.source;
    constexpr float kNearest = 1.0f;  // pixels in front of the camera
    if (focal + panel.z0 < kNearest || focal + panel.z1 < kNearest) return {};
    const float halfWidth = out.width * 0.5f, halfHeight = out.height * 0.5f;
    const float screen0 = panel.x0 * focal / (focal + panel.z0);
    const float screen1 = panel.x1 * focal / (focal + panel.z1);
    if (screen1 - screen0 < 1e-3f) return {};  // seen edge-on or from behind
    const float left = screen0 + halfWidth, right = screen1 + halfWidth;
    const std::int32_t col0 = std::max(0, static_cast<std::int32_t>(std::floor(left)));
    const std::int32_t col1 = std::min(out.width, static_cast<std::int32_t>(std::ceil(right)));
    if (col0 >= col1) return {};

    const float ex = panel.x1 - panel.x0, ez = panel.z1 - panel.z0;
    Projection projection{col0, std::vector<ColumnHit>(static_cast<std::size_t>(col1 - col0)),
                          static_cast<float>(out.height), 0.0f};
    for (std::int32_t x = col0; x < col1; ++x) {
        const float sx = std::clamp(x + 0.5f - halfWidth, screen0, screen1);
        const float along = ex - sx * ez / focal;
        const float s =
            std::fabs(along) < 1e-6f
                ? 0.0f
                : std::clamp((sx * (focal + panel.z0) / focal - panel.x0) / along, 0.0f, 1.0f);
        ColumnHit& hit = projection.hits[static_cast<std::size_t>(x - col0)];
        hit.depth = (focal + panel.z0 + s * ez) / focal * source.height / panel.height;
        const float u = std::clamp(panel.u0 + s * (panel.u1 - panel.u0) - 0.5f, 0.0f,
                                   static_cast<float>(source.width - 1));
        hit.u = static_cast<std::int32_t>(u);
        hit.uNext = std::min(hit.u + 1, source.width - 1);
        hit.uWeight = static_cast<std::uint32_t>((u - hit.u) * kWeightOne + 0.5f);
        hit.cover = static_cast<std::uint32_t>(Overlap(x, left, right) * kWeightOne + 0.5f);
        const float half = panel.height * 0.5f * focal / (focal + panel.z0 + s * ez);
        hit.top = halfHeight - half, hit.bottom = halfHeight + half;
        projection.top = std::min(projection.top, hit.top);
        projection.bottom = std::max(projection.bottom, hit.bottom);
    }
    return projection;
}

// Columns are drawn in groups: on the rows where the panel covers every column of a group fully,
// the group is drawn by the vector path; along the panel's top and bottom edges, and in its
// anti-aliased first and last columns, pixel by pixel.
constexpr std::int32_t kGroupWidth = 16;

struct ColumnGroup {
    std::int32_t touchFrom = INT_MAX, touchTo = INT_MIN;  // rows some column touches
    std::int32_t fullFrom = INT_MIN, fullTo = INT_MAX;    // rows every column covers fully

    bool Full(std::int32_t y) const { return y >= fullFrom && y < fullTo; }
    bool Touched(std::int32_t y) const { return y >= touchFrom && y < touchTo; }
};

// The groups of the projection's columns and, when the vector path runs (`width` is not kNone)
// and can read the source (at least 2 x 2 pixels), its view of them; without it no group is ever
// full.
std::vector<ColumnGroup> GroupColumns(const Projection& projection, const Picture& source,
                                      std::int32_t outHeight, VectorWidth width,
                                      detail::SpanColumns& span) {
    const std::size_t columns = projection.hits.size();
    const bool spans = width != VectorWidth::kNone && source.width >= 2 && source.height >= 2;
    if (spans) {
        const std::size_t padded = (columns + 3) / 4 * 4;
        span.depth.assign(padded, 0.0f);
        span.offset.assign(padded, 0);
        span.weight.assign(padded, 0);
    }
    const auto row = [&](float y) {
        return static_cast<std::int32_t>(std::clamp(y, -1.0f, outHeight + 1.0f));
    };
    std::vector<ColumnGroup> groups((columns + kGroupWidth - 1) / kGroupWidth);
    for (std::size_t i = 0; i < columns; ++i) {
        const ColumnHit& hit = projection.hits[i];
        ColumnGroup& group = groups[i / kGroupWidth];
        // Row y is touched when y + 1 > top and y < bottom, covered fully when y >= top and
        // y + 1 <= bottom.
        group.touchFrom = std::min(group.touchFrom, row(std::floor(hit.top)));
        group.touchTo = std::max(group.touchTo, row(std::ceil(hit.bottom)));
        const bool full = spans && hit.cover >= kWeightOne;
        group.fullFrom = std::max(group.fullFrom, full ? row(std::ceil(hit.top)) : INT_MAX);
        group.fullTo = std::min(group.fullTo, full ? row(std::floor(hit.bottom)) : INT_MIN);
        if (!spans) continue;
        // The last source column is read as the second of the two before it at weight 256.
        const bool lastColumn = hit.u == source.width - 1;
        const std::uint32_t weight = lastColumn ? kWeightOne : hit.uWeight;
        span.depth[i] = hit.depth;
        span.offset[i] = (lastColumn ? hit.u - 1 : hit.u) * 4;
        span.weight[i] = weight | weight << 16;
    }
    return groups;
}

std::atomic<VectorWidth> g_vectorWidth{WidestVectorWidth()};

}  // namespace

void LimitVectorWidth(VectorWidth width) {
    g_vectorWidth = std::min(width, WidestVectorWidth());
}

void DrawPanel(const Picture& out, const Panel& panel, float focal) {
    const Picture& source = *panel.source;
    const Projection projection = Project(out, panel, focal);
    if (projection.hits.empty()) return;
    const VectorWidth width = g_vectorWidth;
    detail::SpanColumns span;
    const std::vector<ColumnGroup> groups =
        GroupColumns(projection, source, out.height, width, span);

    const std::int32_t row0 = std::max(0, static_cast<std::int32_t>(std::floor(projection.top)));
    const std::int32_t row1 =
        std::min(out.height, static_cast<std::int32_t>(std::ceil(projection.bottom)));
    const float sourceMiddle = source.height * 0.5f - 0.5f;
    const std::uint32_t shade = std::min(panel.shade, kWeightOne);
    // Blue, green and red scaled by the shade; alpha kept.
    const auto s = static_cast<short>(shade);
    const __m128i shades = _mm_set_epi16(256, s, s, s, 256, s, s, s);
    detail::SpanRow spanRow{&source, &span, 0.0f, sourceMiddle, shade};
    const auto groupCount = static_cast<std::int32_t>(groups.size());
    const auto columnCount = static_cast<std::int32_t>(projection.hits.size());
    for (std::int32_t y = row0; y < row1; ++y) {
        std::uint32_t* o = out.Row(y) + projection.col0;
        const float sy = y + 0.5f - out.height * 0.5f;
        spanRow.sy = sy;
        // Pixel by pixel: columns first .. last - 1 of this row, wherever the panel touches them.
        const auto drawPixels = [&](std::int32_t first, std::int32_t last) {
            for (std::int32_t i = first; i < last; ++i) {
                const ColumnHit& hit = projection.hits[static_cast<std::size_t>(i)];
                if (y + 1 <= hit.top || y >= hit.bottom) continue;
                std::uint32_t cover = hit.cover;
                if (y < hit.top || y + 1 > hit.bottom) {
                    cover =
                        static_cast<std::uint32_t>(cover * Overlap(y, hit.top, hit.bottom) + 0.5f);
                }
                o[i] = SamplePixel(source, hit, sy * hit.depth + sourceMiddle, shades, cover, o[i]);
            }
        };
        for (std::int32_t g = 0; g < groupCount;) {
            const std::int32_t first = g * kGroupWidth;
            if (!groups[static_cast<std::size_t>(g)].Full(y)) {
                if (groups[static_cast<std::size_t>(g)].Touched(y)) {
                    drawPixels(first, std::min(first + kGroupWidth, columnCount));
                }
                ++g;
                continue;
            }
            // A run of full groups; the vector path takes whole fours of columns.
            std::int32_t end = g + 1;
            while (end < groupCount && groups[static_cast<std::size_t>(end)].Full(y)) ++end;
            const std::int32_t last = std::min(end * kGroupWidth, columnCount);
            const std::int32_t count = (last - first) / 4 * 4;
            detail::SampleSpan(o + first, spanRow, first, count, width);
            drawPixels(first + count, last);
            g = end;
        }
    }
}

}  // namespace transitionkit
