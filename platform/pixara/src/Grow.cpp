#include "Grow.h"

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// values[i] = max(values[i], values[i + shift]) for i < count, 16 at a time in ascending order:
// every read lies at or past the next unwritten byte, so the update is safe in place.
void MaxWithShifted(BYTE* values, std::size_t count, std::size_t shift) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
        const __m128i there = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i + shift));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(values + i), _mm_max_epu8(here, there));
    }
    for (; i < count; ++i) values[i] = std::max(values[i], values[i + shift]);
}

// Turns values[i], for i < count, into the largest of the `length` entries values[i],
// values[i + step], ... in place: runs of 2, 4, 8 ... entries by doubling, then two overlapping
// runs give any other length. The buffer holds count + (length - 1) x step entries.
void RunMaximum(BYTE* values, std::size_t count, std::size_t step, INT length) {
    INT run = 1;
    for (; 2 * run <= length; run *= 2)
        MaxWithShifted(values, count + static_cast<std::size_t>(length - 2 * run) * step,
                       static_cast<std::size_t>(run) * step);
    if (run < length) MaxWithShifted(values, count, static_cast<std::size_t>(length - run) * step);
}

// A rectangle of the disc: every (dx, dy) with |dx| <= reach and |dy| <= rows.
struct DiscBand {
    INT reach;
    INT rows;
};

// The disc of radius n as the union of its widest rectangles: the row dy of the disc reaches
// floor(sqrt(n^2 - dy^2)) to each side, which never grows with |dy|, so each distinct reach
// spans every row up to the last one having it. Reaches and rows beyond the picture's size
// reach everything anyway and are cut to it, and bands another band covers are left out.
std::vector<DiscBand> DiscBands(INT n, INT width, INT height) {
    std::vector<DiscBand> bands;
    for (INT dy = 0; dy <= n; ++dy) {
        const INT reach = static_cast<INT>(std::sqrt(double(n) * n - double(dy) * dy));
        const DiscBand band{std::min(reach, width - 1), std::min(dy, height - 1)};
        if (!bands.empty() && bands.back().reach == band.reach)
            bands.back().rows = band.rows;  // the same reach over more rows
        else if (bands.empty() || bands.back().rows != band.rows)
            bands.push_back(band);
    }
    return bands;
}

}  // namespace

// The disc is the union of a few rectangles, and the largest value over a rectangle is a run
// maximum along the rows then one along the columns, both on a copy of the alpha framed by zeros
// so that no run leaves it.
void GrowAlpha(const PixelView& view, INT n) {
    const INT width = view.width, height = view.height;
    // A disc wider than the picture's diagonal reaches every pixel from every pixel.
    const std::vector<DiscBand> bands =
        DiscBands(static_cast<INT>(std::min<long long>(n, 1LL * width + height)), width, height);
    const INT marginX = bands.front().reach, marginY = bands.back().rows;
    const std::size_t pitch = static_cast<std::size_t>(width) + 2 * marginX;
    const std::size_t plane = pitch * (static_cast<std::size_t>(height) + 2 * marginY);
    std::vector<BYTE> buffers(2 * plane + static_cast<std::size_t>(width) * height, 0);
    BYTE* const alpha = buffers.data();
    BYTE* const band = alpha + plane;
    BYTE* const grown = band + plane;
    for (INT row = 0; row < height; ++row) {
        const BYTE* pixel = view.Row(row) + 3;
        BYTE* framed = alpha + (row + marginY) * pitch + marginX;
        for (INT x = 0; x < width; ++x, pixel += 4) framed[x] = *pixel;
    }
    for (const DiscBand& rectangle : bands) {
        // band[i] becomes the largest alpha of the rectangle whose corner nearest the start is i.
        std::copy(alpha, alpha + plane, band);
        const std::size_t rowRuns = plane - 2 * rectangle.reach;
        RunMaximum(band, rowRuns, 1, 2 * rectangle.reach + 1);
        RunMaximum(band, rowRuns - 2 * rectangle.rows * pitch, pitch, 2 * rectangle.rows + 1);
        for (INT row = 0; row < height; ++row) {
            BYTE* out = grown + static_cast<std::size_t>(row) * width;
            const BYTE* corner =
                band + (row + marginY - rectangle.rows) * pitch + (marginX - rectangle.reach);
            for (INT x = 0; x < width; ++x) out[x] = std::max(out[x], corner[x]);
        }
    }
    for (INT row = 0; row < height; ++row) {
        BYTE* pixel = view.Row(row) + 3;
        const BYTE* from = grown + static_cast<std::size_t>(row) * width;
        for (INT x = 0; x < width; ++x, pixel += 4) *pixel = from[x];
    }
}

void DrawOutline(const PixelView& source, const BYTE colour[4], INT size, const PixelView& target) {
    const BYTE clear[4] = {colour[0], colour[1], colour[2], 0};
    for (INT row = 0; row < target.height; ++row)
        for (INT x = 0; x < target.width; ++x) std::copy(clear, clear + 4, target.Row(row) + 4 * x);
    for (INT row = 0; row < source.height; ++row)
        for (INT x = 0; x < source.width; ++x)
            target.Row(row + size)[4 * (x + size) + 3] = source.Row(row)[4 * x + 3];
    GrowAlpha(target, size);
    for (INT row = 0; row < target.height; ++row)
        for (INT x = 0; x < target.width; ++x) {
            BYTE& alpha = target.Row(row)[4 * x + 3];
            alpha = static_cast<BYTE>((alpha * colour[3] + 127) / 255);
        }
}
