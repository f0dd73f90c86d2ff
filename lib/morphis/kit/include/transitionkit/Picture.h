// Views of the pictures a transition reads and writes, and the checks every effect makes before it
// touches a pixel. Used by Morphis's plain cut and by every transition module.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "morphis/TransitionRecords.h"

namespace transitionkit {

// One picture's rows: Row(0) is the top row as shown, Row(height - 1) the bottom row.
struct Picture {
    std::uint8_t* top = nullptr;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::ptrdiff_t stride = 0;

    std::uint32_t* Row(std::int32_t y) const {
        return reinterpret_cast<std::uint32_t*>(top + y * stride);
    }
};

// A clip rectangle in output pixels: x0 <= x < x1, y0 <= y < y1.
struct Rect {
    std::int32_t x0 = 0;
    std::int32_t y0 = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
};

// The three pictures of one frame, all width x height.
struct Frame {
    Picture a;
    Picture b;
    Picture out;
    std::int32_t width = 0;
    std::int32_t height = 0;

    Rect Whole() const { return {0, 0, width, height}; }
};

// True when the descriptor names at least one pixel and its rows of width x 4 bytes do not
// overlap.
bool HasUsableRows(const TransitionImage& image);

// Copies width x 4 bytes of every row of `from` into `to`, each stepping by its own stride.
// False (nothing written) unless both have usable rows and the same width and height.
bool CopyRows(const TransitionImage& from, const TransitionImage& to);

// The frame of an effect call: A, B and the output of one size, with usable rows of aligned
// 32-bit pixels. Empty otherwise.
std::optional<Frame> CheckedFrame(const TransitionFrames& frames);

}  // namespace transitionkit
