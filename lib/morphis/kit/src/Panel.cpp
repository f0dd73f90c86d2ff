#include "transitionkit/Panel.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

std::uint32_t SampleBilinear(const Picture& source, const ColumnHit& hit, float v) {
    const float clamped = std::clamp(v, 0.0f, static_cast<float>(source.height - 1));
    const auto row = static_cast<std::int32_t>(clamped);
    const std::int32_t nextRow = std::min(row + 1, source.height - 1);
    const unsigned vWeight = static_cast<unsigned>((clamped - row) * kWeightOne + 0.5f);
    const std::uint32_t* upper = source.Row(row);
    const std::uint32_t* lower = source.Row(nextRow);
    return MixPixel(MixPixel(upper[hit.u], upper[hit.uNext], hit.uWeight),
                    MixPixel(lower[hit.u], lower[hit.uNext], hit.uWeight), vWeight);
}

}  // namespace

void DrawPanel(const Picture& out, const Panel& panel, float focal) {
    const Picture& source = *panel.source;
    constexpr float kNearest = 1.0f;  // pixels in front of the camera
    if (focal + panel.z0 < kNearest || focal + panel.z1 < kNearest) return;
    const float halfWidth = out.width * 0.5f, halfHeight = out.height * 0.5f;
    const float screen0 = panel.x0 * focal / (focal + panel.z0);
    const float screen1 = panel.x1 * focal / (focal + panel.z1);
    if (screen1 - screen0 < 1e-3f) return;  // seen edge-on or from behind
    const float left = screen0 + halfWidth, right = screen1 + halfWidth;
    const std::int32_t col0 = std::max(0, static_cast<std::int32_t>(std::floor(left)));
    const std::int32_t col1 = std::min(out.width, static_cast<std::int32_t>(std::ceil(right)));
    if (col0 >= col1) return;

    // Per column: the ray from the camera through the column's centre meets the floor plan
    // segment at s (0 first edge, 1 last edge) and depth focal x scale.
    const float ex = panel.x1 - panel.x0, ez = panel.z1 - panel.z0;
    std::vector<ColumnHit> hits(static_cast<std::size_t>(col1 - col0));
    float top = static_cast<float>(out.height), bottom = 0;
    for (std::int32_t x = col0; x < col1; ++x) {
        const float sx = std::clamp(x + 0.5f - halfWidth, screen0, screen1);
        const float along = ex - sx * ez / focal;
        const float s =
            std::fabs(along) < 1e-6f
                ? 0.0f
                : std::clamp((sx * (focal + panel.z0) / focal - panel.x0) / along, 0.0f, 1.0f);
        ColumnHit& hit = hits[static_cast<std::size_t>(x - col0)];
        hit.depth = (focal + panel.z0 + s * ez) / focal * source.height / panel.height;
        const float u = std::clamp(panel.u0 + s * (panel.u1 - panel.u0) - 0.5f, 0.0f,
                                   static_cast<float>(source.width - 1));
        hit.u = static_cast<std::int32_t>(u);
        hit.uNext = std::min(hit.u + 1, source.width - 1);
        hit.uWeight = static_cast<std::uint32_t>((u - hit.u) * kWeightOne + 0.5f);
        hit.cover = static_cast<std::uint32_t>(Overlap(x, left, right) * kWeightOne + 0.5f);
        const float half = panel.height * 0.5f * focal / (focal + panel.z0 + s * ez);
        hit.top = halfHeight - half, hit.bottom = halfHeight + half;
        top = std::min(top, hit.top), bottom = std::max(bottom, hit.bottom);
    }

    const std::int32_t row0 = std::max(0, static_cast<std::int32_t>(std::floor(top)));
    const std::int32_t row1 = std::min(out.height, static_cast<std::int32_t>(std::ceil(bottom)));
    const float sourceMiddle = source.height * 0.5f - 0.5f;
    for (std::int32_t y = row0; y < row1; ++y) {
        std::uint32_t* o = out.Row(y);
        const float sy = y + 0.5f - halfHeight;
        for (std::int32_t x = col0; x < col1; ++x) {
            const ColumnHit& hit = hits[static_cast<std::size_t>(x - col0)];
            if (y + 1 <= hit.top || y >= hit.bottom) continue;
            std::uint32_t pixel = SampleBilinear(source, hit, sy * hit.depth + sourceMiddle);
            if (panel.shade < kWeightOne) pixel = ShadePixel(pixel, panel.shade);
            std::uint32_t cover = hit.cover;
            if (y < hit.top || y + 1 > hit.bottom) {
                cover = static_cast<std::uint32_t>(cover * Overlap(y, hit.top, hit.bottom) + 0.5f);
            }
            o[x] = cover >= kWeightOne ? pixel : MixPixel(o[x], pixel, cover);
        }
    }
}

}  // namespace transitionkit
