// Fades: the whole picture changes at once (cross-fade, through a colour) or pixel by pixel in a
// random order (dissolve).
#include <algorithm>
#include <vector>

#include "BlendorEffects.h"
#include "transitionkit/Blend.h"
#include "transitionkit/DissolveOrder.h"

namespace blendor {

using namespace transitionkit;

// param1, param2: unused.
void CrossFade(const Frame& frame, const TransitionParam&, double t) {
    const unsigned weight = WeightOf(t);
    for (std::int32_t y = 0; y < frame.height; ++y) {
        BlendRow(frame.out.Row(y), frame.a.Row(y), frame.b.Row(y), frame.width, weight);
    }
}

// param1: the colour passed through, 0x00BBGGRR (0 black, 0xFFFFFF white).
// param2: how long the colour is held alone, in thousandths of the transition (0..500).
void FadeThroughColour(const Frame& frame, const TransitionParam& param, double t) {
    const std::uint32_t colour = PixelOfColour(param.param1);
    const double hold = ParamOrDefault(param.param2, 0, 500, 0) / 1000.0;
    const double half = (1.0 - hold) / 2.0;
    const bool towardsColour = t < 0.5;
    const unsigned weight = WeightOf(towardsColour ? t / half : (1.0 - t) / half);
    const Picture& picture = towardsColour ? frame.a : frame.b;
    for (std::int32_t y = 0; y < frame.height; ++y) {
        BlendRowWithColour(frame.out.Row(y), picture.Row(y), colour, frame.width, weight);
    }
}

// param1: softness, thousandths of the transition over which one pixel fades (0 = pixels switch).
// param2: grain, the size in pixels of the squares that switch together (1..64).
void Dissolve(const Frame& frame, const TransitionParam& param, double t) {
    const double softness = std::max(ParamOrDefault(param.param1, 0, 1000, 100) / 1000.0, 1e-3);
    const std::int32_t grain = ParamOrDefault(param.param2, 1, 64, 1);
    // Each cell's turn is 16 bits; its weight is (front - turn) / softness, in 1/256 steps.
    const auto front = static_cast<float>(t * (1.0 + softness) * 65536.0);
    const auto perTurn = static_cast<float>(kWeightOne / (softness * 65536.0));
    const DissolveOrder& order = DissolveOrder::Shared();
    const std::int32_t cells = (frame.width + grain - 1) / grain;
    std::vector<std::uint16_t> turns(static_cast<std::size_t>(cells));
    std::vector<std::uint16_t> cellWeights(static_cast<std::size_t>(cells));
    std::vector<std::uint16_t> weights(static_cast<std::size_t>(frame.width));
    // The weights of a row of cells serve the `grain` rows of pixels it spans.
    for (std::int32_t y = 0; y < frame.height; ++y) {
        if (y % grain == 0) {
            order.TurnRow(static_cast<std::uint32_t>(y / grain), turns.data(),
                          static_cast<std::uint32_t>(cells));
            if (grain == 1) {
                WeightsOfValues(weights.data(), turns.data(), cells, front, perTurn);
            } else {
                WeightsOfValues(cellWeights.data(), turns.data(), cells, front, perTurn);
                for (std::int32_t c = 0; c < cells; ++c) {
                    std::fill_n(weights.data() + c * grain,
                                std::min(grain, frame.width - c * grain), cellWeights[c]);
                }
            }
        }
        BlendRowWeighted(frame.out.Row(y), frame.a.Row(y), frame.b.Row(y), weights.data(),
                         frame.width);
    }
}

}  // namespace blendor
