// A picture being drawn by the theme generator: RGB in doubles (0..1), one value per pixel, rows
// top-down. Shapes are stamped over their bounding box only, with an edge that is soft over a
// given width, so that a frame of the animated background costs little more than its shapes.
#pragma once

#include <functional>
#include <vector>

#include "pixara/Pixara.h"

namespace themeart {

struct Colour {
    double r = 0, g = 0, b = 0;
};

Colour Mix(const Colour& from, const Colour& to, double t);  // t clamped to 0..1
Colour Times(const Colour& colour, double factor);

// A signed distance to a shape's edge in pixels, negative inside, for a pixel centre.
using Distance = std::function<double(double x, double y)>;
// The colour of a pixel centre.
using Shading = std::function<Colour(double x, double y)>;

struct Box {
    double left, top, right, bottom;
};

class Canvas {
public:
    Canvas(int width, int height, Colour fill = {});

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    const Colour& At(int x, int y) const { return m_pixels[Index(x, y)]; }

    // Every pixel from the shader.
    void Fill(const Shading& shading);
    // Lays `colour` over the pixels the shape covers, at `opacity`, the edge soft over
    // `softness` pixels; only pixels inside `box` (clipped to the canvas) are visited.
    void Stamp(const Box& box, const Distance& distance, const Shading& colour, double opacity,
               double softness = 1);
    void Stamp(const Box& box, const Distance& distance, Colour colour, double opacity,
               double softness = 1);

    // The colour at a point between pixel centres, the edges repeated outward.
    Colour Sample(double x, double y) const;

    // The canvas as an opaque 32-bit picture of the image library (rows bottom-up).
    OwnedPicture ToPicture() const;

private:
    std::size_t Index(int x, int y) const { return std::size_t(y) * m_width + x; }

    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
};

// A picture of `source` scaled to width x height (bilinear, from the centre of each pixel).
Canvas Resized(const Canvas& source, int width, int height);

}  // namespace themeart
