// Turning computed positions into pixel positions: cut towards zero, as every caption effect
// does. Values beyond any picture (a huge tangent, a division by a tiny number, NaN from bad
// parameters) are held to a range that integer arithmetic on positions cannot overflow, where
// they still lie outside every picture.
#pragma once

#include <cmath>

#include "win/comlite.h"

inline constexpr INT kFarPosition = 1 << 29;

inline INT TruncToPosition(long double value) {
    if (std::isnan(value)) return 0;
    if (value >= kFarPosition) return kFarPosition;
    if (value <= -kFarPosition) return -kFarPosition;
    return static_cast<INT>(value);
}

// trunc(hundredths / 100), exactly, for positions given in percent of a picture's size:
// trunc(p / 100 x W - c) is CutHundredths(p W - 100 c) for whole c.
inline INT CutHundredths(long long hundredths) {
    const long long value = hundredths / 100;  // integer division cuts towards zero
    if (value >= kFarPosition) return kFarPosition;
    if (value <= -kFarPosition) return -kFarPosition;
    return static_cast<INT>(value);
}
