#include "RollMotion.h"

#include "captionfx/EffectWeight.h"
#include "captionfx/Truncation.h"

namespace {

// Positions are worked out per axis in extended precision, then cut.
using Extended = long double;

INT Between(INT from, INT to, Extended w) {
    return TruncToPosition(from + w * (static_cast<Extended>(to) - from));
}

// from + 3 w + (to - from - 3) w^2: slope 3 at the start, 2 (to - from) - 3 at the end.
INT Accelerating(INT from, INT to, Extended w) {
    return TruncToPosition(from + 3 * w + (static_cast<Extended>(to) - from - 3) * w * w);
}

FramePoint Interpolate(FramePoint from, FramePoint to, Extended w, RollMode mode) {
    if (mode == RollMode::Accelerate)
        return {Accelerating(from.x, to.x, w), Accelerating(from.y, to.y, w)};
    return {Between(from.x, to.x, w), Between(from.y, to.y, w)};
}

}  // namespace

RollPlacement PlaceRollingCopy(RollMode mode, const EffectParam& param, const RollPath& path,
                               FramePoint rest) {
    const Extended r = param.Ratio;
    switch (mode) {
        case RollMode::Roll:
            return {Interpolate(path.entry, path.exit, r, mode), 255, false};
        case RollMode::Phantom: {
            // Twice as fast as S to R: at R in the middle of the span, then beyond it.
            const FramePoint ghost{Between(path.entry.x, rest.x, 2 * r),
                                   Between(path.entry.y, rest.y, 2 * r)};
            if (r <= 0.5) return {ghost, 255, false};
            return {ghost, TruncToPosition((1 - r) * 255), true};
        }
        case RollMode::Insert:
        case RollMode::Accelerate:
            break;
    }
    const EffectWeight weight = WeighEffect(param, ShareEnd::Entering);
    switch (weight.phase) {
        case EffectPhase::Entering:
            return {Interpolate(path.entry, rest, weight.weight, mode), 255, false};
        case EffectPhase::Leaving:
            return {Interpolate(rest, path.exit, weight.weight, mode), 255, false};
        case EffectPhase::Resting:
            break;
    }
    return {rest, 255, false};
}
