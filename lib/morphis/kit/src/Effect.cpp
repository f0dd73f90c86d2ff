/*
 * Runs one step of a transition, copying frame a at the start and frame b at the end, and calling
 * the kernel in between with a progress strictly between 0 and 1.
 */
#include "transitionkit/Effect.h"

#include <cmath>
#include <numbers>

#include "win/guard.h"

namespace transitionkit {

std::int32_t RunEffect(const TransitionFrames* frames, const TransitionParam* param,
                       std::uint32_t position, std::uint32_t total, FrameKernel kernel) {
    return win::GuardedCall(0, [&] {
        if (!frames || !param) return 0;
        const std::optional<Frame> frame = CheckedFrame(*frames);
        if (!frame) return 0;
        if (position == 0 && total > 0) return CopyRows(frames->a, frames->output) ? 1 : 0;
        // A total of 0 ends here even at position 0, so the division below never has a zero
        // divisor.
        if (position >= total) return CopyRows(frames->b, frames->output) ? 1 : 0;
        kernel(*frame, *param, static_cast<double>(position) / static_cast<double>(total));
        return 1;
    });
}

double EaseInOut(double t) {
    return 0.5 - 0.5 * std::cos(std::numbers::pi * t);
}

std::int32_t ParamOrDefault(std::int32_t value, std::int32_t low, std::int32_t high,
                            std::int32_t fallback) {
    return value >= low && value <= high ? value : fallback;
}

}  // namespace transitionkit
