// The kernels of Blendor, the "Alpha" transition module: picture A blends into picture B without
// moving. Each kernel draws one frame at progress 0 < t < 1 (see transitionkit/Effect.h).
#pragma once

#include "transitionkit/Effect.h"

namespace blendor {

using transitionkit::Frame;

// Fades (Fades.cpp).
void CrossFade(const Frame& frame, const TransitionParam& param, double t);
void FadeThroughColour(const Frame& frame, const TransitionParam& param, double t);
void Dissolve(const Frame& frame, const TransitionParam& param, double t);

// Soft-edged wipes (SoftWipes.cpp).
void WipeLeftToRight(const Frame& frame, const TransitionParam& param, double t);
void WipeRightToLeft(const Frame& frame, const TransitionParam& param, double t);
void WipeTopToBottom(const Frame& frame, const TransitionParam& param, double t);
void WipeBottomToTop(const Frame& frame, const TransitionParam& param, double t);
void CircleOpen(const Frame& frame, const TransitionParam& param, double t);
void CircleClose(const Frame& frame, const TransitionParam& param, double t);
void DiamondOpen(const Frame& frame, const TransitionParam& param, double t);
void BoxOpen(const Frame& frame, const TransitionParam& param, double t);
void BarnDoorsOpen(const Frame& frame, const TransitionParam& param, double t);
void BarnDoorsClose(const Frame& frame, const TransitionParam& param, double t);
void ClockSweep(const Frame& frame, const TransitionParam& param, double t);
void HorizontalBlinds(const Frame& frame, const TransitionParam& param, double t);
void VerticalBlinds(const Frame& frame, const TransitionParam& param, double t);

}  // namespace blendor
