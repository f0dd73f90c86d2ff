// Alpha compositing of straight-alpha B, G, R, A pixels, "source over target", with an extra
// opacity: the one blending rule every drawing operation of the library shares.
//
// With source alpha s (already multiplied by the opacity) and target alpha t, as fractions, the
// result alpha is s + t (1 - s) and each colour (Cs s + Ct t (1 - s)) / alpha. A transparent
// source changes nothing; over a transparent target the source is copied with alpha s.
//
// BlendPixelOver is the rule for one pixel. BlendRowOver gives the same bytes for a row, several
// pixels at a time: four with SSE2 where the target is opaque (a plain mix), or eight over any
// target with AVX2 where the processor has it.
#pragma once

#include <cstdint>

#include "win/comlite.h"
#include "win/vectorwidth.h"

// x / 255 rounded, exact for 0 <= x <= 65535.
inline std::uint32_t DivideBy255(std::uint32_t x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// Blends one pixel given as a little-endian word 0xAARRGGBB over the target's four bytes;
// opacity is 0 to 255.
void BlendPixelOver(BYTE* target, std::uint32_t source, std::uint32_t opacity);

// Blends `count` source pixels over as many target pixels, eight at a time with AVX2 (k256) or
// four with SSE2 (otherwise); `width` chooses (tests force each). Both give the bytes of
// BlendPixelOver.
void BlendRowOver(BYTE* target, const BYTE* source, int count, std::uint32_t opacity,
                  win::VectorWidth width = win::WidestVectorWidth());
