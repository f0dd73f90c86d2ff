/*
 * Picks a title's phase and weight from comparisons that NaN fails, so a NaN ratio or NaN shares
 * end up resting at weight 1.
 */
#include "captionfx/EffectWeight.h"

#include <algorithm>

namespace {

long double HeldWithinZeroToOne(long double weight) {
    return std::clamp(weight, 0.0L, 1.0L);
}

}  // namespace

EffectWeight WeighEffect(const EffectParam& param, ShareEnd shareEnd) {
    const double r = param.Ratio, a = param.EffectIn / 100.0, b = param.EffectOut / 100.0;
    const bool entering = a > 0 && (r < a || (shareEnd == ShareEnd::Entering && r == a));
    if (entering)
        return {EffectPhase::Entering, HeldWithinZeroToOne(r / static_cast<long double>(a))};
    if (b > 0 && r > 1 - b) {
        // With r = 0.9 and b = 0.3 this gives 0.2 / 0.3, about 0.67.
        const long double leaving = (static_cast<long double>(r) - 1 + b) / b;
        return {EffectPhase::Leaving, HeldWithinZeroToOne(leaving)};
    }
    return {EffectPhase::Resting, 1.0L};
}
