/*
 * Works out angle, opacity and weight for a mode without touching a pixel. The turning modes
 * derive all three from Ratio through Turning, while the others go through Weighed and the weight
 * rule. StandsBehind reads the weight back, so it needs a look made for the same mode.
 */
#include "TurnLook.h"

#include "captionfx/Truncation.h"

namespace {

// Whole degrees from the title's angle plus a turn.
INT TurnedAngle(INT imageAngle, double turn) {
    // The cut comes after the sum: 10 degrees plus a turn of 22.5 gives 32.
    return TruncToPosition(imageAngle + static_cast<long double>(turn));
}

TurnLook Turning(const EffectParam& param, double turn, INT opacity) {
    return {TurnedAngle(param.ImageAngle, turn), opacity, {EffectPhase::Resting, param.Ratio}};
}

TurnLook Weighed(const EffectParam& param) {
    const EffectWeight weight = WeighEffect(param, ShareEnd::Resting);
    const long double g = weight.weight;
    INT opacity = 255;
    if (weight.phase == EffectPhase::Entering) opacity = TruncToPosition(255 * g);
    if (weight.phase == EffectPhase::Leaving) opacity = TruncToPosition(255 * (1 - g));
    return {param.ImageAngle, opacity, weight};
}

}  // namespace

TurnLook LookOf(TurnMode mode, const EffectParam& param) {
    const double r = param.Ratio;
    const INT fadingIn = TruncToPosition(255 * r + 0.5);
    // Peaks at 255 in the middle; ratios 0.25 and 0.75 both give 127.5, cut to 127.
    const INT inAndOut = TruncToPosition(510 * (r <= 0.5 ? r : 1 - r));
    TurnLook look;
    switch (mode) {
        case TurnMode::Clockwise:
            look = Turning(param, 90 * (1 - r), fadingIn);
            break;
        case TurnMode::AntiClockwise:
            look = Turning(param, -90 * (1 - r), fadingIn);
            break;
        case TurnMode::ClockwisePhantom:
            look = Turning(param, 90 * (1 - 2 * r), inAndOut);
            break;
        case TurnMode::AntiClockwisePhantom:
            look = Turning(param, -90 * (1 - 2 * r), inAndOut);
            break;
        case TurnMode::Fade:
        case TurnMode::FadeFrame:
        case TurnMode::SoftEdge:
            look = Weighed(param);
            break;
    }
    if (look.angle <= 0) look.angle += 360;
    return look;
}

bool StandsBehind(TurnMode mode, const TurnLook& look) {
    const bool phantom =
        mode == TurnMode::ClockwisePhantom || mode == TurnMode::AntiClockwisePhantom;
    // At exactly 0.5 the turning copy is itself opaque and at the title's angle, so no second
    // title is needed.
    return phantom && look.weight.weight > 0.5;
}
