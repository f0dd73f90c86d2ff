#include "Blend.h"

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

void BlendRowOver(BYTE* target, const BYTE* source, int count, std::uint32_t opacity) {
    for (int i = 0; i < count; ++i, target += 4, source += 4) {
        std::uint32_t pixel;
        std::memcpy(&pixel, source, 4);
        if (pixel >> 24 == 0) continue;
        if (pixel >> 24 == 255 && opacity == 255) {
            std::memcpy(target, &pixel, 4);
            continue;
        }
        BlendPixelOver(target, pixel, opacity);
    }
}
