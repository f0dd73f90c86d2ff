/*
 * Wipes a title copy onto the frame column by column. FindSoftEdgeBand turns the width and the
 * weight into column ranges, and WipeTitle blends the columns inside them, scaled by a ramp where
 * the band lies. Both need the same phase, because the ramp's direction comes from the phase and
 * is not stored in the band.
 */
#include "SoftEdgeWipe.h"

#include <algorithm>
#include <cstdint>

#include "captionfx/TitleBlend.h"
#include "captionfx/Truncation.h"

SoftEdgeBand FindSoftEdgeBand(INT width, EffectPhase phase, long double g) {
    // 0.3 w and 1.3 w are rational: worked out in tenths, exactly.
    const LONGLONG w = width, e = 3 * w / 10;
    const LONGLONG shown = TruncToPosition(w * g);
    SoftEdgeBand band;
    LONGLONG start = 0;
    if (phase == EffectPhase::Leaving) {
        band.from = static_cast<INT>(std::clamp<LONGLONG>(shown, 0, w));
        band.to = width;
        start = band.from;
    } else {
        const LONGLONG covered = w - shown;
        band.from = 0;
        band.to = static_cast<INT>(std::clamp<LONGLONG>(w - covered, 0, w));
        const LONGLONG v = std::max<LONGLONG>((13 * (w - covered) - 10 * e) / 10, 0);
        // Both sides are in tenths. Width 100 at g = 0.5 gives e = 30 and v = (13 * 50 - 300) / 10
        // = 35, and 1000 > 350 keeps 35. At g = 1, v is 100, the comparison fails, and the other
        // branch gives 130, which the clamp below cuts to 100.
        start = 13 * w - 10 * e > 10 * v ? v : TruncToPosition((13 * w - 10 * e * (1 - g)) / 10);
    }
    band.start = static_cast<INT>(std::clamp<LONGLONG>(start, 0, w));
    band.end = static_cast<INT>(std::min<LONGLONG>(band.start + e, band.to));
    return band;
}

namespace {

// One pixel with coverage D = (alpha / 255) x (ramp / rampLength), as the exact quotient
// part / whole.
inline void WipePixel(BYTE* d, const BYTE* s, std::uint64_t ramp, std::uint64_t rampLength) {
    // The ramp must not exceed rampLength, or the unsigned rest would wrap around.
    const std::uint64_t part = s[3] * ramp, whole = 255 * rampLength, rest = whole - part;
    d[0] = static_cast<BYTE>((s[0] * part + d[0] * rest) / whole);
    d[1] = static_cast<BYTE>((s[1] * part + d[1] * rest) / whole);
    d[2] = static_cast<BYTE>((s[2] * part + d[2] * rest) / whole);
    if (d[3] == 0) d[3] = static_cast<BYTE>(s[3] * part / whole);
}

}  // namespace

void WipeTitle(const PictureView& frame, const PictureView& copy, INT x, INT y,
               const SoftEdgeBand& band, EffectPhase phase) {
    const bool entering = phase == EffectPhase::Entering;
    // An empty band gets length 1, though each shown column then takes the unramped branch.
    const std::uint64_t rampLength = band.end > band.start ? band.end - band.start : 1;
    ForEachCoveredRow(frame, copy, x, y,
                      [&](BYTE* frameRow, const BYTE* copyRow, INT firstColumn, INT count) {
                          // Columns are counted in the copy, while both row pointers start at
                          // firstColumn, hence the subtraction below.
                          const INT begin = std::max(band.from, firstColumn);
                          const INT end = std::min(band.to, firstColumn + count);
                          for (INT k = begin; k < end; ++k) {
                              BYTE* d = frameRow + 4 * (k - firstColumn);
                              const BYTE* s = copyRow + 4 * (k - firstColumn);
                              if (k < band.start || k >= band.end) {
                                  WipePixel(d, s, 1, 1);
                                  continue;
                              }
                              // Entering fades the leading edge out, leaving fades the trailing
                              // edge in.
                              const std::uint64_t ramp = entering ? band.end - k : k - band.start;
                              WipePixel(d, s, ramp, rampLength);
                          }
                      });
}
