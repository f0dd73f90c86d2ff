// The kernels of Cubix, the "D3D" transition module: the pictures move in a 3-D scene drawn in
// perspective on the CPU (see transitionkit/Panel.h). Each kernel draws one frame at progress
// 0 < t < 1 (see transitionkit/Effect.h).
//
// param1: the camera's distance from the screen in percent of the picture width (100..1000);
//         smaller is a stronger perspective. Unused by the zooms.
// param2: how far the cube or the card moves back from the viewer halfway through, in percent
//         of the picture width (0..200), so that it stays in the frame. Unused by the others.
#pragma once

#include "transitionkit/Effect.h"

namespace cubix {

using transitionkit::Frame;

void CubeTurnLeft(const Frame& frame, const TransitionParam& param, double t);
void CubeTurnRight(const Frame& frame, const TransitionParam& param, double t);
void PageTurnForward(const Frame& frame, const TransitionParam& param, double t);
void PageTurnBack(const Frame& frame, const TransitionParam& param, double t);
void ZoomIn(const Frame& frame, const TransitionParam& param, double t);
void ZoomOut(const Frame& frame, const TransitionParam& param, double t);
void CardSpin(const Frame& frame, const TransitionParam& param, double t);
void DoorsOpen(const Frame& frame, const TransitionParam& param, double t);

}  // namespace cubix
