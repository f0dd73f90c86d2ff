/*
 * Checks and clamps picture values without state or locks.
 */
#include "ClipSettings.h"

#include <algorithm>

bool VideoSettings::IsDefault() const {
    return *this == VideoSettings{};
}

bool IsFrameSize(INT width, INT height) {
    const auto fits = [](INT side) { return side >= 1 && side <= kLargestFrameSide; };
    return (width == 0 && height == 0) || (fits(width) && fits(height));
}

std::array<INT, 4> ClampedCrop(const std::array<INT, 4>& crop, INT width, INT height) {
    std::array<INT, 4> clamped{std::clamp(crop[0], 0, width), std::clamp(crop[1], 0, height),
                               std::clamp(crop[2], 0, width), std::clamp(crop[3], 0, height)};
    // A crop wholly outside the source loses its area when clamped: 700 to 900 across 640 becomes
    // 640 to 640, so all zeros, meaning no crop, come back.
    if (clamped[2] <= clamped[0] || clamped[3] <= clamped[1]) clamped = {};
    return clamped;
}
