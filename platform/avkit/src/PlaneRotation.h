// Turning one 8-bit picture plane by quarter turns, for videos whose pictures are stored sideways
// or upside down (phones record upright videos that way and mark the turn in the file).
#pragma once

#include <cstdint>

// Copies the `width` x `height` plane `source` into `target` turned clockwise by `quarterTurns`
// (0 to 3). The target is height x width for odd turns, else width x height.
void RotatePlane(const uint8_t* source, int sourceStride, int width, int height, uint8_t* target,
                 int targetStride, int quarterTurns);
