/*
 * Gives each grid cell a fixed 16-bit turn from one hashed tile, shifted differently per
 * tile-sized block so that its repeats do not line up. TurnOf answers for a single cell, TurnRow
 * for the first cells of a row; both go through TileRowOf, so they agree. The shared tile is
 * filled once, on first use, and only read afterwards.
 */
#include "transitionkit/DissolveOrder.h"

#include <algorithm>

namespace transitionkit {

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

}  // namespace

const DissolveOrder& DissolveOrder::Shared() {
    static const DissolveOrder order;
    return order;
}

DissolveOrder::DissolveOrder() : m_tile(kTileSide * kTileSide) {
    for (std::uint32_t i = 0; i < m_tile.size(); ++i) {
        m_tile[i] = static_cast<std::uint16_t>(Hash(i % kTileSide, i / kTileSide) >> 16);
    }
}

const std::uint16_t* DissolveOrder::TileRowOf(std::uint32_t blockX, std::uint32_t cellY,
                                              std::uint32_t& column) const {
    const std::uint32_t offset = Hash(blockX, cellY / kTileSide);
    column = offset % kTileSide;
    // The row shift wraps inside the tile: with a side of 256, cellY 300 and a shift of 10 read
    // row 310 % 256 = 54.
    return m_tile.data() + (cellY + (offset >> 16)) % kTileSide * kTileSide;
}

std::uint16_t DissolveOrder::TurnOf(std::uint32_t cellX, std::uint32_t cellY) const {
    std::uint32_t column = 0;
    const std::uint16_t* row = TileRowOf(cellX / kTileSide, cellY, column);
    return row[(cellX + column) % kTileSide];
}

void DissolveOrder::TurnRow(std::uint32_t cellY, std::uint16_t* turns, std::uint32_t count) const {
    for (std::uint32_t first = 0; first < count; first += kTileSide) {
        std::uint32_t column = 0;
        const std::uint16_t* row = TileRowOf(first / kTileSide, cellY, column);
        // Cells first .. first + 255 read the tile row from `column` on, wrapping to its start.
        const std::uint32_t cells = std::min(kTileSide, count - first);
        // With column 200 and 256 cells, head is 56: tile columns 200 to 255 come first, then
        // columns 0 to 199.
        const std::uint32_t head = std::min(cells, kTileSide - column);
        std::copy_n(row + column, head, turns + first);
        std::copy_n(row, cells - head, turns + first + head);
    }
}

}  // namespace transitionkit
