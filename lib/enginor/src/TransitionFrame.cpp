/*
 * Computes one frame of a transition by describing the three pictures to the transition library,
 * which writes into the output's own pixels. The library is loaded first because the parameter
 * lookup and the calculation both depend on it. When the calculation reports failure, one of the
 * inputs is copied to the output.
 */
#include "TransitionFrame.h"

#include <mutex>

#include "base/com/Trace.h"
#include "morphis/Morphis.h"

namespace {

constexpr std::int32_t kCrossFadeId = 0;

std::int32_t TraceMorphisLine(const char16_t* line) {
    TRACE_LINE(u"%s", line);
    return 0;
}

void EnsureTransitionsLoaded() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (GetTransitionCount() == 0) InitMorphis(&TraceMorphisLine);
    });
}

// The picture as the transition manager reads it: the top row as shown first, rows going down
// (bottom-up rows: the last row in memory and a negative stride).
TransitionImage Describe(PixImage* picture) {
    const INT stride = PixStride(picture);
    const INT height = PixHeight(picture);
    // With height 360 the pointer starts 359 strides in, and the negative stride walks back to row
    // 0.
    return {PixBits(picture) + std::size_t(height - 1) * stride,
            PixWidth(picture),
            height,
            -stride,
            0,
            0};
}

TransitionParam ParameterOf(const TransitionSettings& transition) {
    if (transition.present) return {transition.id, transition.param1, transition.param2};
    TransitionParam param{kCrossFadeId, 0, 0};
    // The zeros stand if the lookup writes nothing, since its result is not checked.
    GetTransitionParameterByID(kCrossFadeId, &param.param1, &param.param2);
    return param;
}

}  // namespace

void ComputeTransitionFrame(PixImage* earlier, PixImage* later, PixImage* output,
                            const TransitionSettings& transition, INT position, INT total) {
    EnsureTransitionsLoaded();
    const TransitionFrames frames{Describe(earlier), Describe(later), Describe(output)};
    const TransitionParam param = ParameterOf(transition);
    if (CalcTransitionEffect(&frames, &param, static_cast<std::uint32_t>(position),
                             static_cast<std::uint32_t>(total)))
        return;
    // Halving rounds down: of 5 frames, 0 and 1 show the earlier picture, 2 to 4 the later.
    PixCopy(output, position < total / 2 ? earlier : later);
}
