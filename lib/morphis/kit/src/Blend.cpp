#include "transitionkit/Blend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace transitionkit {

unsigned WeightOf(double fraction) {
    if (!(fraction > 0.0)) return 0;
    if (fraction >= 1.0) return kWeightOne;
    return static_cast<unsigned>(std::lround(fraction * kWeightOne));
}

// Byte-wise loops written so the compiler turns them into 16-bit vector multiplies.
void BlendRow(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
              std::int32_t count, unsigned weight) {
    if (weight == 0) {
        if (out != a) std::memmove(out, a, std::size_t(count) * 4);
        return;
    }
    if (weight >= kWeightOne) {
        if (out != b) std::memmove(out, b, std::size_t(count) * 4);
        return;
    }
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
    const auto* pb = reinterpret_cast<const std::uint8_t*>(b);
    auto* po = reinterpret_cast<std::uint8_t*>(out);
    const auto w = static_cast<std::uint16_t>(weight);
    const auto keep = static_cast<std::uint16_t>(kWeightOne - weight);
    const std::int32_t bytes = count * 4;
    for (std::int32_t i = 0; i < bytes; ++i) {
        po[i] = static_cast<std::uint8_t>(
            static_cast<std::uint16_t>(pa[i] * keep + pb[i] * w + 128) >> 8);
    }
}

void BlendRowWeighted(std::uint32_t* out, const std::uint32_t* a, const std::uint32_t* b,
                      const std::uint16_t* weights, std::int32_t count) {
    for (std::int32_t i = 0; i < count; ++i) out[i] = MixPixel(a[i], b[i], weights[i]);
}

void BlendRowWithColour(std::uint32_t* out, const std::uint32_t* a, std::uint32_t colour,
                        std::int32_t count, unsigned weight) {
    if (weight == 0) {
        if (out != a) std::memmove(out, a, std::size_t(count) * 4);
        return;
    }
    const auto* pa = reinterpret_cast<const std::uint8_t*>(a);
    auto* po = reinterpret_cast<std::uint8_t*>(out);
    std::uint16_t addend[4];
    for (int c = 0; c < 4; ++c) {
        addend[c] = static_cast<std::uint16_t>(((colour >> (8 * c)) & 0xFF) * weight + 128);
    }
    const auto keep = static_cast<std::uint16_t>(kWeightOne - std::min(weight, kWeightOne));
    for (std::int32_t i = 0; i < count; ++i) {
        for (int c = 0; c < 4; ++c) {
            po[4 * i + c] = static_cast<std::uint8_t>(
                static_cast<std::uint16_t>(pa[4 * i + c] * keep + addend[c]) >> 8);
        }
    }
}

void FillRow(std::uint32_t* out, std::uint32_t colour, std::int32_t count) {
    std::fill_n(out, count, colour);
}

void CopyRow(std::uint32_t* out, const std::uint32_t* from, std::int32_t count) {
    if (out != from) std::memmove(out, from, std::size_t(count) * 4);
}

}  // namespace transitionkit
