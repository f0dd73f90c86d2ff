// The contrast of two colours as the accessibility guidelines for the web (WCAG 2) define it:
// each sRGB colour's relative luminance, and the ratio (L1 + 0.05) / (L2 + 0.05) of the lighter
// one to the darker, from 1 (the same) to 21 (black on white).
#pragma once

#include <algorithm>
#include <cmath>

namespace toolsupport {

// A colour's relative luminance from its 8-bit channels, 0 (black) to 1 (white).
inline double RelativeLuminance(double red, double green, double blue) {
    const auto linear = [](double channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(red) + 0.7152 * linear(green) + 0.0722 * linear(blue);
}

// The contrast ratio of two relative luminances, in either order.
inline double ContrastRatio(double luminance, double other) {
    return (std::max(luminance, other) + 0.05) / (std::min(luminance, other) + 0.05);
}

}  // namespace toolsupport
