// Painting covered pixels into a context's bitmap: the clip, the ROP2 mixing modes, and the pen
// a context draws with.
#pragma once

#include "Coverage.h"
#include "GdiObjects.h"

namespace gdi {

// Calls visit(x, y) for every covered pixel inside the context's clip region.
template <typename Visit>
void ForEachVisible(const Surface& surface, const Coverage& coverage, Visit visit) {
    for (const auto& [y, spans] : coverage.Rows()) {
        for (const PixelSpan& span : spans) {
            if (!surface.state->clip) {
                for (int x = span.left; x < span.right; ++x) visit(x, y);
                continue;
            }
            for (const QRect& rect : *surface.state->clip) {
                if (y < rect.top() || y > rect.bottom()) continue;
                const int left = std::max(span.left, rect.left());
                const int right = std::min(span.right, rect.right() + 1);
                for (int x = left; x < right; ++x) visit(x, y);
            }
        }
    }
}

// The result of mixing mode `mode` (R2_BLACK .. R2_WHITE) for a pen and a destination value.
std::uint32_t Mix(int mode, std::uint32_t pen, std::uint32_t dest);

// Paints the covered pixels with `ink(x, y)` (an optional raw value) under the mixing mode.
template <typename Ink>
void PaintCoverage(const Surface& surface, const Coverage& coverage, int mode, Ink ink) {
    BitmapObject& bitmap = *surface.bitmap;
    const std::uint32_t mask =
        RawMask(bitmap.bitsPerPixel) & (bitmap.bitsPerPixel == 32 ? 0xFFFFFFu : ~0u);
    ForEachVisible(surface, coverage, [&](int x, int y) {
        const std::optional<std::uint32_t> value = ink(x, y);
        if (value) bitmap.WriteRaw(x, y, Mix(mode, *value, bitmap.ReadRaw(x, y)) & mask);
    });
}

// A fresh coverage of the surface's bitmap.
inline Coverage CoverageOf(const Surface& surface) {
    return Coverage(surface.bitmap->width, surface.bitmap->height);
}

}  // namespace gdi
