/*
 * Converts one value at a time between 16-bit PCM and floats by a factor of 32768, rounding and
 * clipping on the way back.
 */
#include "PcmConversion.h"

#include <cmath>
#include <cstring>

void PcmToFloat(const std::uint8_t* pcm, std::size_t count, float* out) {
    for (std::size_t i = 0; i < count; ++i) {
        std::int16_t value;
        std::memcpy(&value, pcm + 2 * i, sizeof value);
        out[i] = static_cast<float>(value) * (1.0f / 32768.0f);
    }
}

void FloatToPcm(const float* samples, std::size_t count, std::uint8_t* pcm) {
    for (std::size_t i = 0; i < count; ++i) {
        float scaled = samples[i] * 32768.0f;
        // A sample of 1.0 scales to 32768, one above the largest 16-bit value, and is clipped to
        // 32767.
        scaled = scaled < -32768.0f ? -32768.0f : (scaled > 32767.0f ? 32767.0f : scaled);
        // NaN compares false both ways above; it becomes silence.
        const auto value =
            static_cast<std::int16_t>(std::isnan(scaled) ? 0.0f : std::nearbyint(scaled));
        std::memcpy(pcm + 2 * i, &value, sizeof value);
    }
}
