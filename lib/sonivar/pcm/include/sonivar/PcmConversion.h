// Conversion between the 16-bit little-endian PCM of media samples and the float samples the
// SoundTouch processor works on (Debian builds it for floats), with clipping on the way back.
#pragma once

#include <cstddef>
#include <cstdint>

// `count` 16-bit values at `pcm` (any alignment) into floats in -1.0 .. 1.0.
void PcmToFloat(const std::uint8_t* pcm, std::size_t count, float* out);
// `count` floats into 16-bit values at `pcm` (any alignment): scaled by 32768, rounded to the
// nearest (ties to even) and clipped to -32768 .. 32767; NaN becomes 0.
void FloatToPcm(const float* samples, std::size_t count, std::uint8_t* pcm);
