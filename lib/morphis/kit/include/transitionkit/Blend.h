// The blending kernels every transition is made of: weighted mixes of two pixel rows and of two
// pixels. Weights are 0..256 (kWeightOne): weight 0 gives the first source exactly, 256 the second
// exactly, so transitions meet their end pictures without rounding drift.
#pragma once

#include <algorithm>
#include <cstdint>

namespace transitionkit {

inline constexpr unsigned kWeightOne = 256;

// The weight 0..256 nearest to a fraction (clamped to 0..1).
unsigned WeightOf(double fraction);

// A weight given as a float in 256ths, limited to 0..256 and rounded. Written with min and max
// (not clamp) so that loops over it become vector instructions.
inline std::uint16_t WeightOf256ths(float weight) {
    return static_cast<std::uint16_t>(
        std::min(std::max(weight, 0.0f), static_cast<float>(kWeightOne)) + 0.5f);
}

// weights[i] = WeightOf256ths((front - values[i]) x perValue): the weights of pixels that turn
// when a front passes their value.
void WeightsOfValues(std::uint16_t* weights, const std::uint16_t* values, std::int32_t count,
                     float front, float perValue);

// out[i] = a[i] + (b[i] - a[i]) x weight / 256 per byte, rounded. `out` may be `a` or `b`.
void BlendRow(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
              std::int32_t count, unsigned weight);

// As BlendRow with one weight per pixel (0..256).
void BlendRowWeighted(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
                      const std::uint16_t* weights, std::int32_t count);

// out[i] = a[i] mixed with one colour.
void BlendRowWithColour(std::uint32_t* out, const std::uint32_t* a, std::uint32_t colour,
                        std::int32_t count, unsigned weight);

void FillRow(std::uint32_t* out, std::uint32_t colour, std::int32_t count);
void CopyRow(std::uint32_t* out, const std::uint32_t* from, std::int32_t count);

// Two pixels mixed by a weight 0..256: blue/red and green/alpha pairs are computed side by side in
// one 32-bit word each.
inline std::uint32_t MixPixel(std::uint32_t p, std::uint32_t q, unsigned weight) {
    const unsigned keep = kWeightOne - weight;
    const std::uint32_t rb =
        ((p & 0x00FF00FFu) * keep + (q & 0x00FF00FFu) * weight + 0x00800080u) >> 8;
    const std::uint32_t ga =
        (((p >> 8) & 0x00FF00FFu) * keep + ((q >> 8) & 0x00FF00FFu) * weight + 0x00800080u);
    return (rb & 0x00FF00FFu) | (ga & 0xFF00FF00u);
}

// A colour given as 0x00BBGGRR (red in the low byte) as an opaque pixel.
inline std::uint32_t PixelOfColour(std::int32_t colour) {
    const auto c = static_cast<std::uint32_t>(colour);
    return 0xFF000000u | ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}

}  // namespace transitionkit
