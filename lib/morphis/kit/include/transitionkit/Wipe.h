// Soft wipes: every output pixel turns from picture A to picture B when the wipe front passes
// the pixel's value v(x, y) in [0, 1], over a soft band of width `softness` (in units of v). The
// front moves from -softness to 1, so progress 0 shows A everywhere and progress 1 shows B.
//
// A shape gives v at a pixel centre, bounds of v over a rectangle of pixel centres (exact or
// wider, never narrower), the largest change of v from one pixel to the next (the band is never
// narrower than one pixel, so a hard wipe still has an anti-aliased edge), and whether v is the
// same on every row. The compositor copies whole runs of A or B where a block of pixels is known to
// be decided and computes per-pixel weights only inside the band, once for the whole frame when
// every row is alike.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "transitionkit/Blend.h"
#include "transitionkit/Picture.h"

namespace transitionkit {

// floor(v) for |v| < 2^31 without a branch, so that loops over it become vector instructions
// (std::floor has no such instruction before SSE4.1).
inline float FloorOf(float v) {
    const auto whole = static_cast<float>(static_cast<std::int32_t>(v));
    return whole > v ? whole - 1.0f : whole;
}

struct ValueRange {
    float low;
    float high;
};

// v = ax x + ay y + c: straight wipes and barn doors' halves.
struct LinearShape {
    float ax = 0;
    float ay = 0;
    float c = 0;

    float At(float x, float y) const { return ax * x + ay * y + c; }
    ValueRange Over(float x0, float y0, float x1, float y1) const {
        const float a0 = ax * x0, a1 = ax * x1, b0 = ay * y0, b1 = ay * y1;
        return {std::min(a0, a1) + std::min(b0, b1) + c, std::max(a0, a1) + std::max(b0, b1) + c};
    }
    float Slope() const { return std::fabs(ax) + std::fabs(ay); }
    bool SameOnEveryRow() const { return ay == 0; }
};

// The distance measures of the centred shapes: circle, diamond and rectangle.
enum class Norm { kRound, kDiamond, kBox };

// v = c + sign x distance(kx (x - cx), ky (y - cy)): shapes that open from (sign 1, c 0) or close
// to (sign -1, c 1) the centre.
template <Norm kNorm>
struct CentredShape {
    float cx = 0, cy = 0, kx = 1, ky = 1, c = 0, sign = 1;

    static float Distance(float u, float v) {
        if constexpr (kNorm == Norm::kRound) return std::sqrt(u * u + v * v);
        if constexpr (kNorm == Norm::kDiamond) return u + v;
        return std::max(u, v);
    }
    float At(float x, float y) const {
        return c + sign * Distance(kx * std::fabs(x - cx), ky * std::fabs(y - cy));
    }
    ValueRange Over(float x0, float y0, float x1, float y1) const {
        // Nearest point: the centre clamped into the rectangle; farthest: a corner.
        const float nu = kx * std::fabs(std::clamp(cx, x0, x1) - cx);
        const float nv = ky * std::fabs(std::clamp(cy, y0, y1) - cy);
        const float fu = kx * std::max(std::fabs(x0 - cx), std::fabs(x1 - cx));
        const float fv = ky * std::max(std::fabs(y0 - cy), std::fabs(y1 - cy));
        const float near = c + sign * Distance(nu, nv), far = c + sign * Distance(fu, fv);
        return {std::min(near, far), std::max(near, far)};
    }
    float Slope() const { return std::max(kx, ky) * (kNorm == Norm::kDiamond ? 2.0f : 1.0f); }
    bool SameOnEveryRow() const { return ky == 0; }
};

// The band width for a softness given in thousandths of the travel: never below one pixel.
inline float BandWidth(std::int32_t softnessPerMille, float slope) {
    return std::max(static_cast<float>(softnessPerMille) / 1000.0f, slope);
}

namespace detail {
enum class Decided : std::uint8_t { kA, kB, kMixed };
void CopyDecidedRun(const Frame& frame, std::int32_t y, std::int32_t x0, std::int32_t x1,
                    Decided which);
}  // namespace detail

// Draws the frame of a soft wipe at `progress` with a band `band` wide (see BandWidth).
template <class Shape>
void ComposeWipe(const Frame& frame, const Shape& shape, double progress, float band) {
    constexpr std::int32_t kBlockWidth = 32;
    constexpr std::int32_t kStripHeight = 8;
    const float front = static_cast<float>(progress) * (1.0f + band);
    const float perValue = static_cast<float>(kWeightOne) / band;
    const std::int32_t blocks = (frame.width + kBlockWidth - 1) / kBlockWidth;
    std::vector<detail::Decided> decided(static_cast<std::size_t>(blocks));
    std::vector<std::uint16_t> weights(static_cast<std::size_t>(frame.width));
    const auto weigh = [&](std::int32_t x0, std::int32_t x1, float cy) {
        for (std::int32_t x = x0; x < x1; ++x) {
            weights[x] = WeightOf256ths((front - shape.At(x + 0.5f, cy)) * perValue);
        }
    };
    const bool sameRows = shape.SameOnEveryRow();
    if (sameRows) weigh(0, frame.width, 0.5f);

    for (std::int32_t y0 = 0; y0 < frame.height; y0 += kStripHeight) {
        const std::int32_t y1 = std::min(y0 + kStripHeight, frame.height);
        for (std::int32_t i = 0; i < blocks; ++i) {
            const std::int32_t x0 = i * kBlockWidth;
            const std::int32_t x1 = std::min(x0 + kBlockWidth, frame.width);
            const ValueRange range = shape.Over(x0 + 0.5f, y0 + 0.5f, x1 - 0.5f, y1 - 0.5f);
            decided[i] = front - range.high >= band ? detail::Decided::kB
                         : front <= range.low       ? detail::Decided::kA
                                                    : detail::Decided::kMixed;
        }
        for (std::int32_t y = y0; y < y1; ++y) {
            const float cy = y + 0.5f;
            std::int32_t i = 0;
            while (i < blocks) {
                std::int32_t end = i + 1;
                while (end < blocks && decided[end] == decided[i]) ++end;
                const std::int32_t x0 = i * kBlockWidth;
                const std::int32_t x1 = std::min(end * kBlockWidth, frame.width);
                if (decided[i] != detail::Decided::kMixed) {
                    detail::CopyDecidedRun(frame, y, x0, x1, decided[i]);
                } else {
                    if (!sameRows) weigh(x0, x1, cy);
                    BlendRowWeighted(frame.out.Row(y) + x0, frame.a.Row(y) + x0,
                                     frame.b.Row(y) + x0, weights.data() + x0, x1 - x0);
                }
                i = end;
            }
        }
    }
}

}  // namespace transitionkit
