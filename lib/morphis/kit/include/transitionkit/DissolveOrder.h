// The order in which the cells of a dissolve turn from picture A to picture B: a 16-bit turn per
// cell that looks random and shows no pattern, the same on every call. Used by the dissolves of
// the "Alpha" module, a row of cells at a time.
//
// The turns come from one 256 x 256 tile of hashed values, made once. Each 256 x 256 block of
// cells reads the tile shifted by its own hashed offset, so the order never visibly repeats.
#pragma once

#include <cstdint>
#include <vector>

namespace transitionkit {

class DissolveOrder {
public:
    // The one order every dissolve uses.
    static const DissolveOrder& Shared();

    // The turn of one cell.
    std::uint16_t TurnOf(std::uint32_t cellX, std::uint32_t cellY) const;

    // The turns of cells 0 .. count - 1 of cell row `cellY`, as TurnOf gives them: whole rows of
    // the tile copied in two pieces per block.
    void TurnRow(std::uint32_t cellY, std::uint16_t* turns, std::uint32_t count) const;

private:
    DissolveOrder();

    static constexpr std::uint32_t kTileSide = 256;
    // Where block (blockX, cellY's block) reads the tile: the tile row of cellY and the column of
    // the block's first cell.
    const std::uint16_t* TileRowOf(std::uint32_t blockX, std::uint32_t cellY,
                                   std::uint32_t& column) const;

    std::vector<std::uint16_t> m_tile;
};

}  // namespace transitionkit
