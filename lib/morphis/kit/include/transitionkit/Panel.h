// Upright picture panels in a small 3-D scene, drawn in perspective on the CPU: the faces of a
// turning cube, a turning page, a spinning card, doors, a picture flying towards the viewer.
//
// The scene is measured in output pixels. The screen is the plane z = 0 with x = 0 at its centre
// column, z grows away from the viewer, and the camera looks from z = -focal; a panel lying in the
// screen plane therefore covers exactly the pixels it would cover unmoved. A panel is a vertical
// rectangle standing on the floor plan segment (x0, z0) - (x1, z1), centred on the screen's middle
// row, textured with the source columns u0 .. u1 (0 .. width is the whole picture).
#pragma once

#include <cstdint>

#include "transitionkit/Picture.h"
#include "win/vectorwidth.h"

namespace transitionkit {

struct Panel {
    const Picture* source = nullptr;
    float u0 = 0, u1 = 0;  // source columns at the first and the last edge
    float x0 = 0, z0 = 0;  // first edge in the floor plan
    float x1 = 0, z1 = 0;  // last edge
    float height = 0;      // pixels; the source's rows span it
    unsigned shade = 256;  // brightness 0..256
};

// The renderer samples runs of fully covered pixels four at a time with SSE2 or eight with AVX2,
// or every pixel on its own (kNone, the path the vector runs are tested against). All three draw
// the same pixels.
using win::VectorWidth;
using win::WidestVectorWidth;

// Limits the renderer to `width` (or to the widest the processor runs, if that is narrower) for the
// whole process; the widest is used until this is called. For tests and benchmarks.
void LimitVectorWidth(VectorWidth width);

// Draws the panel over what `out` holds, when it faces the camera (its first edge appears left of
// its last); its edges are anti-aliased. Parts behind the camera plane are not drawn.
void DrawPanel(const Picture& out, const Panel& panel, float focal);

}  // namespace transitionkit
