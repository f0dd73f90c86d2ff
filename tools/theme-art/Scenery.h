// What the theme generator draws: the landscape that stands in for the user's photos, each
// theme's background, the prints of "Summer Holiday" (a photo in a white border with a soft shadow,
// lying on a table) and each theme's cover (its background with its decorations and sample
// photos: the thumbnail and the preview video are made from it).
#pragma once

#include <array>

#include "Canvas.h"

namespace themeart {

// Welcome: the welcome video's deep blue backdrop, not a shipped theme's.
enum class Look { Simple, Summer, Wedding, Birthday, Welcome };

// The sample landscape at (u, v), both 0..1 across and down the photo.
Colour SamplePhoto(double u, double v);

// The theme's still background (for "Summer Holiday", the table without its moving lights).
Canvas Background(Look look, int width, int height);

// Warm lights drifting over the table of "Summer Holiday" at `seconds`.
void DrawTableLights(Canvas& canvas, double seconds);

struct Point {
    double x, y;
};

// A print lying on a table: the photo's centre, size and turn (radians, clockwise) in pixels,
// the width of its white border and its opacity.
struct Print {
    double centreX, centreY;
    double photoWidth, photoHeight;
    double angle;
    double border;
    double opacity = 1;
};

// The photo's corners in pixels: top-left, top-right, bottom-left, bottom-right.
std::array<Point, 4> PhotoCorners(const Print& print);

// Draws the print's shadow, border and photo; `photo` false leaves the photo area a neutral
// grey (the program draws the user's photo there).
void DrawPrint(Canvas& canvas, const Print& print, bool photo);

// The theme's cover at width x height.
Canvas Cover(Look look, int width, int height);

}  // namespace themeart
