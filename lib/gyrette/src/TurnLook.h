// How Gyrette shows a title at one moment: the angle its working copy is turned by and the
// opacity it is drawn with, for each mode of the turn renderer. Pure arithmetic.
//
//   Clockwise / AntiClockwise    turns from 90 degrees beyond (before) its angle into it while
//                                fading in
//   ...Phantom                   turns through its angle at the middle of the span, fading in and
//                                out again, while the title stands at its angle from the middle on
//   Fade, FadeFrame, SoftEdge    stands at its angle; enters and leaves by the weight rule
#pragma once

#include "captionfx/CaptionEffect.h"
#include "captionfx/EffectWeight.h"

enum class TurnMode {
    Clockwise = 0,
    AntiClockwise = 1,
    ClockwisePhantom = 2,
    AntiClockwisePhantom = 3,
    Fade = 4,
    FadeFrame = 5,
    SoftEdge = 6,
};

struct TurnLook {
    INT angle = 0;      // degrees for the working copy (0 or below: one turn added)
    INT opacity = 255;  // 0-255
    // The weight rule's phase and weight in modes Fade, FadeFrame and SoftEdge; the Ratio at
    // rest in the others.
    EffectWeight weight{EffectPhase::Resting, 1.0L};
};

TurnLook LookOf(TurnMode mode, const EffectParam& param);

// Whether the title stands at its own angle under the turning copy (phantom modes past the
// middle of the span).
bool StandsBehind(TurnMode mode, const TurnLook& look);
