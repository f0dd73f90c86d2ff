// The per-pixel steps of the sub-picture pipeline, as small functions over 32-bit pictures
// (B, G, R, A bytes, rows one after another): the colour key, the border's gradient fill and its
// opacity from the grown outline, the shadow's silhouette, the softened edges of a picture placed
// on a quad, the fit of a picture into the canvas aspect, and the direction of a shadow.
// Colours are 0x00BBGGRR (red in the lowest byte).
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "pixara/Pixara.h"
#include "win/comlite.h"

namespace subpic {

// `target` becomes a copy of `source` in which every opaque pixel near `colour` is made
// transparent: with d = level x 256 / 100, T = d^2 and h = T / 2, a squared colour distance D2
// of T or more keeps the pixel opaque, one of h or less clears it, and one between gets alpha
// min(255, (D2 - h) x 256 / h). Level 0 (or below) keeps every pixel; levels past 1000 reach
// every colour. False when the copy cannot be made.
bool ApplyColourKey(PixImage* target, PixImage* source, DWORD colour, INT level);

// Fills the picture's colours with a gradient from `begin` to `end` of kind `type` (0 down the
// rows, 2 up, 3 along the columns, 1 back, 5 and 6 along one diagonal, 7 and 4 along the other;
// a flat fill when the colours are equal), alpha 0. Other kinds leave the picture as it was.
void FillGradient(PixImage* picture, DWORD begin, DWORD end, INT type);

// The pixel word of a colour (0x00BBGGRR): its blue, green and red bytes, alpha 0.
inline std::uint32_t PixelColour(DWORD colour) {
    return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF);
}

// A sample's alpha a under the mask alpha m, m (a + 1) / 256 truncated: opaque pixels take the
// mask, transparent ones stay, partly transparent ones are scaled by it. Without branches, so
// that the loops over whole pictures run on vectors.
inline std::uint32_t MaskedAlpha(std::uint32_t a, std::uint32_t m) {
    return (m * (a + 1)) >> 8;
}

// The columns first .. last - 1 of a row; first == last: none.
struct RowSpan {
    INT first;
    INT last;
};
// For each row of the picture, the columns from its first to its last pixel whose alpha is not 0.
std::vector<RowSpan> CoveredSpans(PixImage* picture);

// Every alpha a scaled to a x percent / 100, rounded and held to 0..255 (above 100 per cent the
// larger alphas become full, below 0 every alpha becomes 0), as a table; `kept` tells whether the
// table keeps every alpha as it is.
struct RoundedAlphas {
    std::array<std::uint32_t, 256> table;
    bool kept;
};
RoundedAlphas ScaledAlphas(INT percent);

// A silhouette's alpha from the picture's, a x percent / 100 truncated to a byte: as a table,
// and as (a x multiplier) >> 16 where that gives every alpha exactly (`exact`), so that loops
// run on vectors.
struct SilhouetteAlphas {
    std::array<std::uint32_t, 256> table;
    std::uint32_t multiplier;
    bool exact;
};
SilhouetteAlphas SilhouetteScale(INT percent);

// Each pixel's alpha becomes the outline's alpha times `alphaPercent` / 100, rounded. Both
// pictures have the same size; they may be the same picture.
void TakeOutlineAlpha(PixImage* picture, PixImage* outline, INT alphaPercent);

// `silhouette` becomes the picture's shape in `colour`: alpha = picture alpha x alphaPercent / 100.
// False when it cannot be sized.
bool MakeSilhouette(PixImage* silhouette, PixImage* picture, DWORD colour, INT alphaPercent);

// Softens a picture's edges in place: the alpha of the first two and the last row is halved; in
// the other rows the outermost pixel's alpha is quartered and the next one's halved.
void SoftenEdges(PixImage* picture);

struct Size {
    INT width;
    INT height;
};
// The smallest picture of the canvas aspect x : y that holds a w x h picture whole: one side
// kept, the other one grown (rounded) to match the aspect. The same size for an aspect that is
// not positive.
Size AspectFitted(INT width, INT height, INT aspectX, INT aspectY);

// `fitted` becomes `picture` in the middle of a transparent picture of the canvas aspect x : y
// (AspectFitted), its pixels copied as they are. False when it cannot be sized.
bool FitToAspect(PixImage* fitted, PixImage* picture, INT aspectX, INT aspectY);

// The picture at width x height, 32 bits: kept as it is when it has that size already (its
// pixels are not cleared then), else sized and cleared. False when it cannot be sized.
bool SizedLike(PixImage* picture, INT width, INT height);

// The direction a shadow falls in (0 up, 1 left, 2 down, 3 right, 4 up-left, 5 up-right,
// 6 down-left, 7 down-right) as steps of -1, 0, 1 along x (to the right) and y (downwards);
// (0, 0) for another value.
struct Direction {
    int x;
    int y;
};
Direction ShadowDirection(INT direction);

}  // namespace subpic
