// How a transition module turns a kernel into an effect function: the effect checks its pictures,
// answers exact copies of picture A at position 0 and of picture B at the last position (and past
// it, and for a total of 0), and lets no exception out. The kernel only draws the frames in
// between, given the progress 0 < t < 1.
//
//   void CrossFade(const Frame& frame, const TransitionParam& param, double t);
//   ... {u"Cross-Fade", 0, 0, 0, &EffectOf<CrossFade>} ...
#pragma once

#include <cstdint>

#include "morphis/TransitionRecords.h"
#include "transitionkit/Picture.h"

namespace transitionkit {

using FrameKernel = void (*)(const Frame& frame, const TransitionParam& param, double progress);

// The body of every effect function; 1 when the output was written, 0 for unusable arguments.
std::int32_t RunEffect(const TransitionFrames* frames, const TransitionParam* param,
                       std::uint32_t position, std::uint32_t total, FrameKernel kernel);

template <FrameKernel Kernel>
std::int32_t EffectOf(const TransitionFrames* frames, const TransitionParam* param,
                      std::uint32_t position, std::uint32_t total) {
    return RunEffect(frames, param, position, total, Kernel);
}

// Smooth start and stop: 0 -> 0, 1 -> 1, zero speed at both ends.
double EaseInOut(double t);

// A parameter limited to a range; `fallback` when it lies outside.
std::int32_t ParamOrDefault(std::int32_t value, std::int32_t low, std::int32_t high,
                            std::int32_t fallback);

}  // namespace transitionkit
