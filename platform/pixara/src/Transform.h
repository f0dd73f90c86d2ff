// Drawing a picture through a geometric mapping: affine (scaling, turning, moving) and
// perspective (a quad). Each target pixel's centre is mapped back into the source, sampled
// bilinearly and blended over the target, so only target pixels the source reaches are touched.
// Coordinates are continuous (column, row) positions counted from the first pixel in memory;
// pixel (i, j) covers [i, i + 1) x [j, j + 1).
#pragma once

#include <cstdint>

#include "BilinearSpan.h"
#include "Picture.h"
#include "ProjectedRow.h"

// Source position of a target position: u = xx x + xy y + x0, v = yx x + yy y + y0.
struct AffineMap {
    double xx, xy, x0;
    double yx, yy, y0;
};

// Cosine and sine of an angle in degrees, exact for whole quarter turns.
void CosSin(double degrees, double& cosine, double& sine);

// The map that puts the source (w x h), scaled by (scaleX, scaleY) and turned anticlockwise by
// `degrees` (x to the right, y up), with its centre on the target position (centreX, centreY).
AffineMap TurnAndScale(const PixelView& source, double degrees, double centreX, double centreY,
                       double scaleX, double scaleY);

// The map of a source drawn onto the quad: corner k of `quad` (x, y pairs) receives the source's
// corner (0, 0), (w, 0), (w, h), (0, h) for k = 0..3. False for a degenerate or non-finite quad.
bool QuadMap(const PixelView& source, const double quad[8], ProjectiveMap& map);

// Blends the mapped source over the target with an opacity of 0 to 255, sampling the pixels
// that lie wholly inside the source `vector` at a time (the widest the processor runs, unless a
// test asks for a narrower one; every width draws the same pixels).
void DrawAffine(const PixelView& target, const PixelView& source, const AffineMap& toSource,
                std::uint32_t opacity, win::VectorWidth vector = win::WidestVectorWidth());
// The same through a projective map. Pixels that lie wholly inside the source are sampled
// `vector` at a time, rounding as SampleInside does (rows mixed first, then columns); with kNone
// every pixel is sampled on its own as SampleBilinear rounds (columns first), which can differ
// from it by one level in a channel.
void DrawProjective(const PixelView& target, const PixelView& source, const double quad[8],
                    const ProjectiveMap& toSource, std::uint32_t opacity,
                    win::VectorWidth vector = win::WidestVectorWidth());
