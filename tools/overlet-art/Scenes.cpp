// The two opaque pictures: the neutral canvas a sub-picture's preview is drawn on, and the
// photo of the shipped sub-picture, a mountain lake at dusk.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Raster.h"

namespace art {
namespace {

// A tiny noise of about one level, so smooth gradients do not band into steps.
double Dither(double x, double y) {
    return (ValueNoise(x * 0.73, y * 0.73, 3) - 0.5) / 255;
}

Rgba Canvas(double x, double y) {
    constexpr double kWidth = 640, kHeight = 480;
    const double radius =
        std::hypot((x - kWidth / 2) / (0.62 * kWidth), (y - 0.45 * kHeight) / (0.62 * kHeight));
    const Rgba centre{0.87, 0.865, 0.855, 1}, edge{0.54, 0.55, 0.58, 1};
    const Rgba colour = Lerp(centre, edge, SmoothStep(0.0, 1.25, radius));
    const double grain = Dither(x, y);
    return {colour.r + grain, colour.g + grain, colour.b + grain, 1};
}

// --- The mountain lake, 800 x 600.

constexpr double kPhotoWidth = 800, kPhotoHeight = 600;
constexpr double kShore = 0.6 * kPhotoHeight;  // where the water begins

Rgba Sky(double x, double y) {
    const double t = y / kShore;
    Rgba sky = Lerp({0.16, 0.27, 0.52, 1}, {0.55, 0.50, 0.66, 1}, SmoothStep(0.0, 0.6, t));
    sky = Lerp(sky, {0.99, 0.72, 0.44, 1}, SmoothStep(0.45, 1.0, t));
    // The sun, low over the mountains, with its glow.
    const double sun = std::hypot(x - 0.66 * kPhotoWidth, y - 0.405 * kPhotoHeight);
    sky = Lerp(sky, {1.0, 0.86, 0.62, 1}, 0.6 * std::exp(-sun / 90));
    return Lerp(sky, {1.0, 0.95, 0.80, 1}, Coverage(sun - 24));
}

// A mountain range's upper edge (in rows) along the picture.
double Ridge(double x, double level, double height, double scale, unsigned seed) {
    return kPhotoHeight * (level - height * FractalNoise(x / scale, 0.5, seed, 6));
}

// The pines along the shore: a tree every 11 pixels, each a narrow cone of its own height.
double PineCoverage(double x, double y) {
    constexpr double kSpacing = 11;
    double cover = 0;
    for (double k = std::floor(x / kSpacing) - 1; k <= std::floor(x / kSpacing) + 1; ++k) {
        const double centre = (k + ValueNoise(k, 0.5, 61) * 0.6 + 0.2) * kSpacing;
        const double height = 14 + 40 * std::pow(ValueNoise(k, 3.5, 67), 2);
        const double top = kShore - height;
        if (y < top) continue;
        cover = std::max(cover, Coverage(std::abs(x - centre) - (y - top) * 0.24));
    }
    return cover;
}

Rgba Land(double x, double y) {
    Rgba colour = Sky(x, y);
    const double far = Ridge(x, 0.50, 0.20, 150, 5);
    // Each range is lighter towards its foot, hazier the farther it is.
    const double fromTop = y / kShore;
    colour =
        Lerp(colour, Lerp({0.52, 0.44, 0.60, 1}, {0.72, 0.58, 0.62, 1}, (fromTop - 0.55) / 0.4),
             Coverage(far - y));
    const double near = Ridge(x, 0.58, 0.12, 95, 9);
    colour = Lerp(colour, Lerp({0.27, 0.24, 0.37, 1}, {0.36, 0.30, 0.40, 1}, (fromTop - 0.7) / 0.3),
                  Coverage(near - y));
    return Lerp(colour, {0.07, 0.10, 0.10, 1}, PineCoverage(x, y));
}

// The water mirrors the land, darker, broken by ripples that grow towards the viewer.
Rgba Lake(double x, double y) {
    const double depth = (y - kShore) / (kPhotoHeight - kShore);
    const double ripple = (2 + 10 * depth) * (FractalNoise(x / 60, y / 3, 71, 3) - 0.5);
    const Rgba mirrored = Land(x + ripple, 2 * kShore - y + ripple * 0.4);
    const double glint = std::pow(FractalNoise(x / 25, y / 1.5, 73, 2), 9) * (1 - depth);
    const Rgba water = Lerp(Scaled(mirrored, 0.78), {0.10, 0.14, 0.24, 1}, 0.15 + 0.45 * depth);
    return Lerp(water, {1.0, 0.85, 0.62, 1}, glint * 1.5);
}

Rgba MountainLake(double x, double y) {
    return Lerp(Land(x, y), Lake(x, y), Coverage(kShore - y));
}

}  // namespace

int DrawCanvas(const std::filesystem::path& path) {
    return Save(Paint(640, 480, Canvas).get(), path) ? 0 : 1;
}

int DrawSamplePhoto(const std::filesystem::path& path) {
    return Save(Paint(int(kPhotoWidth), int(kPhotoHeight), MountainLake).get(), path) ? 0 : 1;
}

}  // namespace art
