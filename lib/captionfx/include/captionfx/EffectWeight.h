// The weight rule of caption effects with an entering and a leaving phase. With r = Ratio,
// a = EffectIn / 100 and b = EffectOut / 100: while r is below a the title is entering with
// weight r / a (0 at the start of the span, 1 at the end of the entering share); else, when r is
// above 1 - b, it is leaving with weight (r - (1 - b)) / b (0 at the start of the leaving share, 1
// at the end of the span); else it rests with weight 1. The entering test comes first, so
// overlapping shares enter. A share of 0 (or less) never gives its phase.
//
// Rounding must not move a title off its end points: a and b are rounded to doubles like the
// Ratio they are compared with (so r = 3 / 10 meets a = 30 / 100 exactly), the weights are worked
// out in extended precision, the leaving weight as ((r - 1) + b) / b (exactly 1 at r = 1), and
// both are held within 0 .. 1.
#pragma once

#include "captionfx/CaptionEffect.h"

enum class EffectPhase { Entering, Resting, Leaving };

struct EffectWeight {
    EffectPhase phase;
    long double weight;
};

// Where r equal to a belongs: the rolling effects count it as the last entering moment (weight
// 1), the rotating ones as the first moment at rest.
enum class ShareEnd { Entering, Resting };

EffectWeight WeighEffect(const EffectParam& param, ShareEnd shareEnd);
