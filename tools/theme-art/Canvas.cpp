/*
 * Paints shapes into a grid of colours, then reads it back either blended between pixels or as a
 * finished picture. Drawing and sampling share one convention: pixel (x, y) has its centre at (x +
 * 0.5, y + 0.5). Stamp blends over what is already there, so the order of calls decides what ends
 * up on top.
 */
#include "Canvas.h"

#include <algorithm>
#include <cmath>

#include "Raster.h"

namespace themeart {

Colour Mix(const Colour& from, const Colour& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t};
}

Colour Times(const Colour& colour, double factor) {
    return {colour.r * factor, colour.g * factor, colour.b * factor};
}

Canvas::Canvas(int width, int height, Colour fill)
    : m_width(width), m_height(height), m_pixels(std::size_t(width) * height, fill) {}

void Canvas::Fill(const Shading& shading) {
    for (int y = 0; y < m_height; ++y)
        for (int x = 0; x < m_width; ++x) m_pixels[Index(x, y)] = shading(x + 0.5, y + 0.5);
}

void Canvas::Stamp(const Box& box, const Distance& distance, const Shading& colour, double opacity,
                   double softness) {
    const int left = std::max(0, static_cast<int>(std::floor(box.left)));
    const int top = std::max(0, static_cast<int>(std::floor(box.top)));
    const int right = std::min(m_width, static_cast<int>(std::ceil(box.right)));
    const int bottom = std::min(m_height, static_cast<int>(std::ceil(box.bottom)));
    // Keeps the division below defined when softness is 0, which then gives a hard edge.
    const double width = std::max(softness, 1e-6);
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            // With width 2, a distance of -1 gives 1, 0 gives 0.5 and 1 gives 0. The soft edge
            // reaches half its width outside the shape, so the box must include that margin or the
            // edge is cut off.
            const double cover = std::clamp(0.5 - distance(cx, cy) / width, 0.0, 1.0);
            if (cover <= 0) continue;
            Colour& pixel = m_pixels[Index(x, y)];
            pixel = Mix(pixel, colour(cx, cy), cover * opacity);
        }
    }
}

void Canvas::Stamp(const Box& box, const Distance& distance, Colour colour, double opacity,
                   double softness) {
    Stamp(
        box, distance, [colour](double, double) { return colour; }, opacity, softness);
}

Colour Canvas::Sample(double x, double y) const {
    // Taking off 0.5 turns a position into a pixel index: x = 2.25 becomes 1.75, a blend of 25%
    // column 1 and 75% column 2. The clamp keeps both neighbours on the canvas.
    const double fx = std::clamp(x - 0.5, 0.0, m_width - 1.0);
    const double fy = std::clamp(y - 0.5, 0.0, m_height - 1.0);
    const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
    const int x1 = std::min(x0 + 1, m_width - 1), y1 = std::min(y0 + 1, m_height - 1);
    const double tx = fx - x0, ty = fy - y0;
    return Mix(Mix(At(x0, y0), At(x1, y0), tx), Mix(At(x0, y1), At(x1, y1), tx), ty);
}

OwnedPicture Canvas::ToPicture() const {
    return art::Paint(m_width, m_height, [this](double x, double y) {
        // Truncation turns a centre such as 3.5 back into column 3.
        const Colour& c = At(static_cast<int>(x), static_cast<int>(y));
        return art::Rgba{c.r, c.g, c.b, 1};
    });
}

Canvas Resized(const Canvas& source, int width, int height) {
    Canvas result(width, height);
    const double sx = double(source.Width()) / width, sy = double(source.Height()) / height;
    result.Fill([&](double x, double y) { return source.Sample(x * sx, y * sy); });
    return result;
}

}  // namespace themeart
