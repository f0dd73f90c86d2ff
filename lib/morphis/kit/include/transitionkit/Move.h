// Pictures moved by any fraction of a pixel: the slides, pushes and uncovers. Each output pixel
// takes the area-weighted mix of the source pixels it overlaps (a box filter), so an edge moving
// by a tenth of a pixel per frame moves smoothly instead of jumping from pixel to pixel.
#pragma once

#include "transitionkit/Picture.h"

namespace transitionkit {

// Draws `source` shifted right by dx and down by dy pixels into `out` within `clip`.
// With a background, pixels the shifted picture covers partly get the background in proportion
// to the uncovered area, and pixels it misses get the background itself (`background` may be
// `out`, which then already holds it). Without one, the picture's edge pixels extend past its
// edges: used for a picture that another one meets edge to edge.
void DrawMoved(const Picture& out, const Picture& source, double dx, double dy,
               const Picture* background, Rect clip);

}  // namespace transitionkit
