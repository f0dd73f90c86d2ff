#include "transitionkit/Move.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "transitionkit/Blend.h"

namespace transitionkit {

namespace {

// The part of the unit interval [p, p + 1) that lies inside [low, high).
double Overlap(double p, double low, double high) {
    return std::clamp(std::min(p + 1.0, high) - std::max(p, low), 0.0, 1.0);
}

}  // namespace

void DrawMoved(const Picture& out, const Picture& source, double dx, double dy,
               const Picture* background, Rect clip) {
    const std::int32_t width = source.width;
    const std::int32_t height = source.height;
    clip.x0 = std::max(clip.x0, 0), clip.y0 = std::max(clip.y0, 0);
    clip.x1 = std::min(clip.x1, out.width), clip.y1 = std::min(clip.y1, out.height);
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
    // Beyond two widths the picture is out of sight; limiting the shift keeps the integer
    // arithmetic below exact.
    dx = std::clamp(dx, -2.0 * width, 2.0 * width);
    dy = std::clamp(dy, -2.0 * height, 2.0 * height);

    // Output column x reads source columns x + k and x + k + 1, mixed by wx.
    const double gx = -dx;
    const auto k = static_cast<std::int32_t>(std::floor(gx));
    const unsigned wx = WeightOf(gx - std::floor(gx));
    // Columns the shifted picture touches; without a background, all of the clip.
    std::int32_t touch0 = clip.x0, touch1 = clip.x1;
    if (background) {
        touch0 = std::max(clip.x0, static_cast<std::int32_t>(std::floor(dx)));
        touch1 = std::min(clip.x1, static_cast<std::int32_t>(std::ceil(dx + width)));
    }
    const std::int32_t inner0 = std::max(touch0, -k);
    const std::int32_t inner1 = std::min(touch1, width - 1 - k);
    const auto column = [&](std::int32_t c) { return std::clamp(c, 0, width - 1); };

    std::vector<std::uint32_t> mixed(static_cast<std::size_t>(width));
    std::vector<std::uint32_t> under(static_cast<std::size_t>(out.width));
    for (std::int32_t y = clip.y0; y < clip.y1; ++y) {
        std::uint32_t* o = out.Row(y);
        const std::uint32_t* back = background ? background->Row(y) : nullptr;
        const double sy = y - dy;
        const double coverY = background ? Overlap(sy, 0.0, height) : 1.0;
        if (coverY <= 0.0 || touch0 >= touch1) {
            if (back) CopyRow(o + clip.x0, back + clip.x0, clip.x1 - clip.x0);
            continue;
        }
        if (back) {
            CopyRow(o + clip.x0, back + clip.x0, touch0 - clip.x0);
            CopyRow(o + touch1, back + touch1, clip.x1 - touch1);
        }
        // Columns the picture covers fully (on rows it covers fully); the background under the
        // others is kept before they are drawn over (`background` may be `out`).
        std::int32_t full0 = touch0, full1 = touch1;
        if (back) {
            if (Overlap(touch0, dx, dx + width) < 1.0) ++full0;
            if (Overlap(touch1 - 1, dx, dx + width) < 1.0) --full1;
            if (coverY < 1.0) full1 = full0;
            std::copy(back + touch0, back + std::min(full0, touch1), under.begin() + touch0);
            const std::int32_t from = std::max(full1, touch0);
            std::copy(back + from, back + touch1, under.begin() + from);
        }

        // Vertical mix of the two source rows, then the horizontal mix into the output.
        const double r = std::floor(sy);
        const std::int32_t row0 = std::clamp(static_cast<std::int32_t>(r), 0, height - 1);
        const std::int32_t row1 = std::clamp(static_cast<std::int32_t>(r) + 1, 0, height - 1);
        const std::int32_t c0 = column(touch0 + k), c1 = column(touch1 + k);
        BlendRow(mixed.data() + c0, source.Row(row0) + c0, source.Row(row1) + c0, c1 - c0 + 1,
                 WeightOf(sy - r));
        if (inner0 < inner1) {
            BlendRow(o + inner0, mixed.data() + inner0 + k, mixed.data() + inner0 + k + 1,
                     inner1 - inner0, wx);
        }
        for (std::int32_t x = touch0; x < touch1; ++x) {
            if (x >= inner0 && x < inner1) {
                x = inner1 - 1;
                continue;
            }
            o[x] = MixPixel(mixed[column(x + k)], mixed[column(x + k + 1)], wx);
        }
        if (!back) continue;
        for (std::int32_t x = touch0; x < touch1; ++x) {
            if (x >= full0 && x < full1) {
                x = full1 - 1;
                continue;
            }
            o[x] = MixPixel(under[x], o[x], WeightOf(coverY * Overlap(x, dx, dx + width)));
        }
    }
}

}  // namespace transitionkit
