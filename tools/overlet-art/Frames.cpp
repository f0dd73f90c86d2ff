// The shipped photo frames: 1280 x 720 pictures of an opaque frame around a transparent opening
// (the opening's edge anti-aliased). Each frame is a relief (a height in pixels at every point)
// with a surface colour, lit from the upper left, so mouldings, beads and bevels catch the light
// and the mitred corners show where the lengths meet.
#include <algorithm>
#include <cmath>

#include "Art.h"
#include "Raster.h"
#include "Shapes.h"

namespace art {
namespace {

constexpr int kWidth = 1280, kHeight = 720;
constexpr double kPi = 3.14159265358979323846;

// Where a point of the frame lies on the length of moulding it belongs to: the side (0 top,
// 1 right, 2 bottom, 3 left; the corners are mitred, so each point belongs to the nearest edge),
// the distance in from the outer edge and the position along the side.
struct Moulding {
    int side;
    double depth;
    double along;
    double mitre;  // distance to the nearest mitre line (the corners' diagonals)
};

Moulding MouldingAt(double x, double y) {
    const double edges[4] = {y, kWidth - x, kHeight - y, x};
    const int side = int(std::min_element(edges, edges + 4) - edges);
    double second = 1e9;
    for (int other = 0; other < 4; ++other)
        if (other != side && other % 2 != side % 2) second = std::min(second, edges[other]);
    return {side, edges[side], side % 2 == 0 ? x : y, (second - edges[side]) / std::sqrt(2.0)};
}

// A rounded rise (amplitude > 0) or hollow (< 0) across [from, to], zero at both ends.
double Round(double depth, double from, double to, double amplitude) {
    if (depth < from || depth > to) return 0;
    return amplitude * std::sin(kPi * (depth - from) / (to - from));
}

struct FrameStyle {
    const char* file;
    double (*opening)(double x, double y);  // signed distance to the opening's edge
    double (*height)(double x, double y);
    Rgba (*surface)(double x, double y);
    double shine;      // strength of the highlights
    double sharpness;  // their narrowness (Blinn exponent)
};

// Shades a point: diffuse light and a highlight on the relief's normal.
Rgba Lit(const FrameStyle& style, double x, double y) {
    const double alpha = Coverage(-style.opening(x, y));
    if (alpha == 0) return {0, 0, 0, 0};
    const double dx = style.height(x + 0.5, y) - style.height(x - 0.5, y);
    const double dy = style.height(x, y + 0.5) - style.height(x, y - 0.5);
    const double length = std::sqrt(dx * dx + dy * dy + 1);
    const double nx = -dx / length, ny = -dy / length, nz = 1 / length;
    constexpr double lx = -0.48, ly = -0.56, lz = 0.675;  // from the upper left, unit length
    const double diffuse = std::max(nx * lx + ny * ly + nz * lz, 0.0) / lz;
    // The half vector between the light and the viewer straight in front.
    const double hLength = std::sqrt(lx * lx + ly * ly + (lz + 1) * (lz + 1));
    const double half = std::max((nx * lx + ny * ly + nz * (lz + 1)) / hLength, 0.0);
    const double highlight = style.shine * std::pow(half, style.sharpness);
    const Rgba surface = style.surface(x, y);
    const Rgba lit = Scaled(surface, 0.3 + 0.7 * diffuse);
    return {lit.r + highlight, lit.g + highlight, lit.b + highlight * 0.85, alpha};
}

// --- Wood: a walnut moulding with a rounded outer edge, a flat grained field, a hollow and a
// bead along the opening; the grain runs along each length.

constexpr double kWoodBand = 64;

double WoodOpening(double x, double y) {
    return RoundedBoxDistance(x - kWidth / 2.0, y - kHeight / 2.0, kWidth / 2.0 - kWoodBand,
                              kHeight / 2.0 - kWoodBand, 0);
}

double WoodHeight(double x, double y) {
    const double d = MouldingAt(x, y).depth;
    if (d < 8) return 6 * std::sin(kPi / 2 * d / 8);
    if (d < 60) return 6 + Round(d, 44, 50, -2) + Round(d, 50, 60, 3);
    return 6 - (d - 60);
}

Rgba WoodSurface(double x, double y) {
    const Moulding m = MouldingAt(x, y);
    const unsigned seed = 7 + 5 * m.side;
    const double warp = FractalNoise(m.along / 260, m.depth / 40 + m.side * 13.1, seed, 3);
    const double lines = std::pow(0.5 + 0.5 * std::sin(m.depth * 0.45 + warp * 14), 6);
    const double streaks = FractalNoise(m.along / 90, m.depth / 2.2, seed + 100, 3);
    const Rgba light{0.62, 0.41, 0.22, 1}, dark{0.29, 0.16, 0.07, 1};
    const Rgba grain = Lerp(light, dark, 0.25 + 0.55 * lines + 0.6 * (streaks - 0.5));
    // The joint of two lengths at a corner: a thin dark line.
    return Scaled(grain, 1 - 0.45 * Coverage(m.mitre - 0.6));
}

// --- Gilded: an ornate gold frame: an outer bead, a deep hollow, a row of pearls, a frieze of
// low leaves and an inner bead, darker in the recesses as old gilding is.

constexpr double kGiltBand = 84;

double GiltOpening(double x, double y) {
    return RoundedBoxDistance(x - kWidth / 2.0, y - kHeight / 2.0, kWidth / 2.0 - kGiltBand,
                              kHeight / 2.0 - kGiltBand, 0);
}

double Pearl(double along, double depth) {
    constexpr double kSpacing = 12, kRadius = 5.5, kRow = 40;
    const double du = along - (std::floor(along / kSpacing) + 0.5) * kSpacing;
    const double dv = depth - kRow;
    return std::sqrt(std::max(kRadius * kRadius - du * du - dv * dv, 0.0));
}

double GiltHeight(double x, double y) {
    const Moulding m = MouldingAt(x, y);
    const double d = m.depth;
    if (d < 34) return Round(d, 0, 10, 5) + Round(d, 10, 34, -4);
    if (d < 46) return Pearl(m.along, d);
    if (d < 70) {
        const double leaf = std::sin(2 * kPi * m.along / 28 + 0.8 * std::sin(kPi * (d - 46) / 12));
        return 1.6 * leaf * std::sin(kPi * (d - 46) / 24);
    }
    if (d < 80) return Round(d, 70, 80, 4);
    return -(d - 80) / 2;
}

Rgba GiltSurface(double x, double y) {
    const Moulding m = MouldingAt(x, y);
    const Rgba gold{0.80, 0.61, 0.25, 1}, aged{0.42, 0.30, 0.11, 1};
    const double patina = FractalNoise(x / 18, y / 18, 41, 4);
    const double recess = std::clamp(-GiltHeight(x, y) / 4, 0.0, 1.0);
    const Rgba surface = Lerp(gold, aged, 0.3 * patina + 0.45 * recess);
    return Scaled(surface, 1 - 0.35 * Coverage(m.mitre - 0.5));
}

// --- White mat: a thick warm-white card like an instant photo's, wider below, with a bevelled
// cut around the opening.

constexpr double kMatLeft = 44, kMatTop = 40, kMatBottom = 120, kMatBevel = 6;

double MatOpening(double x, double y) {
    constexpr double halfWidth = kWidth / 2.0 - kMatLeft;
    constexpr double halfHeight = (kHeight - kMatTop - kMatBottom) / 2.0;
    return RoundedBoxDistance(x - kWidth / 2.0, y - kMatTop - halfHeight, halfWidth, halfHeight, 0);
}

double MatHeight(double x, double y) {
    const double fromOpening = std::clamp(MatOpening(x, y), 0.0, kMatBevel);
    const double fromEdge = std::min({x, y, kWidth - x, kHeight - y});
    return 0.45 * fromOpening + 0.5 * std::min(fromEdge, 2.0);
}

Rgba MatSurface(double x, double y) {
    const double grain = FractalNoise(x / 3, y / 3, 57, 3);
    const Rgba card = Scaled({0.95, 0.94, 0.91, 1}, 0.975 + 0.05 * grain);
    // The bevel shows the card's whiter core.
    return Lerp(card, {0.99, 0.985, 0.97, 1}, Coverage(MatOpening(x, y) - kMatBevel));
}

// --- Film strip: a length of 35 mm negative: near-black base with a row of lit perforations
// above and below a round-cornered picture.

constexpr double kFilmRail = 84, kFilmSide = 28;

double FilmOpening(double x, double y) {
    return RoundedBoxDistance(x - kWidth / 2.0, y - kHeight / 2.0, kWidth / 2.0 - kFilmSide,
                              kHeight / 2.0 - kFilmRail, 14);
}

double FilmHeight(double, double) {
    return 0;
}

Rgba FilmSurface(double x, double y) {
    constexpr double kSpacing = kWidth / 26.0;  // 26 whole perforations across
    const double grain = FractalNoise(x / 2, y / 2, 83, 2);
    const Rgba base = Scaled({0.085, 0.075, 0.065, 1}, 0.85 + 0.3 * grain);
    // A row of perforations in each rail, symmetric about the strip's middle.
    const double du = x - (std::floor(x / kSpacing) + 0.5) * kSpacing;
    const double dv =
        std::min(std::abs(y - kFilmRail / 2), std::abs(y - (kHeight - kFilmRail / 2)));
    const double hole = RoundedBoxDistance(du, dv, 15, 10.5, 4);
    return Lerp(base, {0.88, 0.87, 0.83, 1}, Coverage(hole));
}

const FrameStyle kFrames[] = {
    {"Wood.png", WoodOpening, WoodHeight, WoodSurface, 0.18, 30},
    {"Gilded.png", GiltOpening, GiltHeight, GiltSurface, 0.75, 24},
    {"White Mat.png", MatOpening, MatHeight, MatSurface, 0.04, 12},
    {"Film Strip.png", FilmOpening, FilmHeight, FilmSurface, 0, 1},
};

}  // namespace

int DrawPhotoFrames(const std::filesystem::path& folder) {
    for (const FrameStyle& style : kFrames) {
        const OwnedPicture frame =
            Paint(kWidth, kHeight, [&](double x, double y) { return Lit(style, x, y); });
        if (!Save(frame.get(), folder / style.file)) return 1;
    }
    return 0;
}

}  // namespace art
