// The kernels of Glidor, the "Slide" transition module: pictures move across the frame. Each
// kernel draws one frame at progress 0 < t < 1 (see transitionkit/Effect.h).
//
// param1: the side, 0 left, 1 right, 2 top, 3 bottom (for the corner slides 0 top left,
// 1 top right, 2 bottom left, 3 bottom right). Slides, pushes and wipes come in from that side;
// uncovers leave towards it.
// param2: the motion, 0 constant speed, 1 smooth start and stop.
#pragma once

#include "transitionkit/Effect.h"

namespace glidor {

using transitionkit::Frame;

void SlideIn(const Frame& frame, const TransitionParam& param, double t);
void Push(const Frame& frame, const TransitionParam& param, double t);
void SharpWipe(const Frame& frame, const TransitionParam& param, double t);
void CornerSlideIn(const Frame& frame, const TransitionParam& param, double t);
void Uncover(const Frame& frame, const TransitionParam& param, double t);

}  // namespace glidor
