// Fades: the whole picture changes at once (cross-fade, through a colour) or pixel by pixel in a
// random order (dissolve).
#include <algorithm>
#include <vector>

#include "BlendorEffects.h"
#include "transitionkit/Blend.h"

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

namespace {

// A well-mixed 32-bit hash: the dissolve order must show no pattern.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u;
    h ^= h >> 16;
    h *= 0x7FEB352Du;
    h ^= h >> 15;
    h *= 0x846CA68Bu;
    h ^= h >> 16;
    return h;
}

// The turn of every cell of a 256 x 256 tile, made once. Each 256 x 256 block of cells of a
// picture reads the tile at its own random offset, so the order never visibly repeats.
constexpr std::uint32_t kTileSide = 256;

const std::vector<std::uint16_t>& TurnTile() {
    static const std::vector<std::uint16_t> tile = [] {
        std::vector<std::uint16_t> turns(kTileSide * kTileSide);
        for (std::uint32_t i = 0; i < turns.size(); ++i) {
            turns[i] = static_cast<std::uint16_t>(Hash(i % kTileSide, i / kTileSide) >> 16);
        }
        return turns;
    }();
    return tile;
}

}  // namespace

// param1: softness, thousandths of the transition over which one pixel fades (0 = pixels switch).
// param2: grain, the size in pixels of the squares that switch together (1..64).
void Dissolve(const Frame& frame, const TransitionParam& param, double t) {
    const double softness = std::max(ParamOrDefault(param.param1, 0, 1000, 100) / 1000.0, 1e-3);
    const std::int32_t grain = ParamOrDefault(param.param2, 1, 64, 1);
    // Each cell's turn is 16 bits; its weight is (front - turn) / softness, in 1/256 steps.
    const auto front = static_cast<float>(t * (1.0 + softness) * 65536.0);
    const auto perTurn = static_cast<float>(kWeightOne / (softness * 65536.0));
    const std::vector<std::uint16_t>& tile = TurnTile();
    std::vector<std::uint32_t> cellOf(static_cast<std::size_t>(frame.width));
    for (std::int32_t x = 0; x < frame.width; ++x)
        cellOf[x] = static_cast<std::uint32_t>(x / grain);
    std::vector<std::uint16_t> turns(static_cast<std::size_t>(frame.width));
    std::vector<std::uint16_t> weights(static_cast<std::size_t>(frame.width));
    for (std::int32_t y = 0; y < frame.height; ++y) {
        const auto cellY = static_cast<std::uint32_t>(y / grain);
        std::uint32_t block = ~0u, offset = 0;
        const std::uint16_t* tileRow = nullptr;
        for (std::int32_t x = 0; x < frame.width; ++x) {
            const std::uint32_t cellX = cellOf[x];
            if (cellX / kTileSide != block) {
                block = cellX / kTileSide;
                offset = Hash(block, cellY / kTileSide);
                tileRow = tile.data() + (cellY + (offset >> 16)) % kTileSide * kTileSide;
            }
            turns[x] = tileRow[(cellX + offset) % kTileSide];
        }
        for (std::int32_t x = 0; x < frame.width; ++x) {
            weights[x] = WeightOf256ths((front - static_cast<float>(turns[x])) * perTurn);
        }
        BlendRowWeighted(frame.out.Row(y), frame.a.Row(y), frame.b.Row(y), weights.data(),
                         frame.width);
    }
}

}  // namespace blendor
