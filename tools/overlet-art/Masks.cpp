// The shipped masks. Each is white with its shape in the alpha channel, centred on the picture's
// centre (between the two middle pixels both ways, so the shapes are exactly symmetric), with
// edges whose alpha is the pixel's coverage. The thumbnails draw the same shapes in white on a
// dark slate, at their own resolution.
#include <algorithm>
#include <cmath>
#include <string>

#include "Art.h"
#include "Raster.h"
#include "Shapes.h"

namespace art {
namespace {

constexpr int kMaskWidth = 1280, kMaskHeight = 720;
constexpr int kThumbWidth = 80, kThumbHeight = 60;
// Thumbnails show the whole width of the mask.
constexpr double kThumbScale = double(kMaskWidth) / kThumbWidth;

// The alpha of a shape at (x, y), mask pixels from the mask's centre with y down, for an output
// pixel `pixel` mask pixels wide.
using ShapeAlpha = double (*)(double x, double y, double pixel);

struct Shape {
    const char* name;
    ShapeAlpha alpha;
};

double OvalAlpha(double x, double y, double pixel) {
    return Coverage(EllipseDistance(x, y, 600, 330) / pixel);
}

double RoundedAlpha(double x, double y, double pixel) {
    return Coverage(RoundedBoxDistance(x, y, 580, 310, 90) / pixel);
}

double HeartAlpha(double x, double y, double pixel) {
    constexpr double kScale = 560;  // mask pixels per heart unit: 618 pixels high
    const double distance = HeartDistance(x / kScale, -y / kScale + kHeartTop / 2);
    return Coverage(distance * kScale / pixel);
}

double StarAlpha(double x, double y, double pixel) {
    constexpr double kRadius = 356;  // 644 pixels from the upper point to the lower ones
    // The star's centre sits below the picture's centre so that its height is centred.
    const double lift = kRadius * (1 - kCos36) / 2;
    return Coverage(StarDistance(x, -y + lift, kRadius, kPentagramInnerRatio) / pixel);
}

// Opaque in the middle, fading out smoothly to nothing at the picture's edges.
double SoftVignetteAlpha(double x, double y, double) {
    const double radius = std::hypot(x / (kMaskWidth / 2.0), y / (kMaskHeight / 2.0));
    return 1 - SmoothStep(0.45, 1.0, radius);
}

const Shape kShapes[] = {
    {"Oval", OvalAlpha},
    {"Heart", HeartAlpha},
    {"Star", StarAlpha},
    {"Rounded", RoundedAlpha},
    {"Soft Vignette", SoftVignetteAlpha},
};

const Rgba kWhite{1, 1, 1, 1};

// The thumbnails' background: a slate gradient, lighter at the top.
Rgba Slate(double y, double height) {
    return Lerp({0.25, 0.31, 0.39, 1}, {0.11, 0.14, 0.19, 1}, y / height);
}

OwnedPicture MaskPicture(const Shape& shape) {
    return Paint(kMaskWidth, kMaskHeight, [&](double x, double y) {
        return Rgba{1, 1, 1, shape.alpha(x - kMaskWidth / 2.0, y - kMaskHeight / 2.0, 1)};
    });
}

OwnedPicture Thumbnail(const Shape& shape) {
    return Paint(kThumbWidth, kThumbHeight, [&](double x, double y) {
        const double alpha = shape.alpha((x - kThumbWidth / 2.0) * kThumbScale,
                                         (y - kThumbHeight / 2.0) * kThumbScale, kThumbScale);
        return Lerp(Slate(y, kThumbHeight), kWhite, alpha);
    });
}

// "No Mask.png": the empty mask's picture (its thumbnail is made from it). Opaque everywhere,
// so read as a mask it keeps the whole picture; it shows the whole frame in white on the slate
// with a red "none" sign over it.
Rgba NoMaskColour(double x, double y) {
    const double cx = x - kMaskWidth / 2.0, cy = y - kMaskHeight / 2.0;
    Rgba colour =
        Lerp(Slate(y, kMaskHeight), kWhite, Coverage(RoundedBoxDistance(cx, cy, 560, 300, 24)));
    constexpr double kRadius = 210, kStroke = 44;
    const double ring = std::abs(std::hypot(cx, cy) - kRadius) - kStroke / 2;
    // The slash runs from the upper left to the lower right, inside the ring.
    const double slash =
        std::max(std::abs(cx - cy) / std::sqrt(2.0) - kStroke / 2, std::hypot(cx, cy) - kRadius);
    const Rgba red{0.82, 0.16, 0.16, 1};
    return Lerp(colour, red, Coverage(std::min(ring, slash)));
}

bool DrawShape(const Shape& shape, const std::filesystem::path& folder) {
    const std::string name = shape.name;
    return Save(MaskPicture(shape).get(), folder / (name + ".png")) &&
           Save(Thumbnail(shape).get(), folder / (name + "Thumb.png"));
}

}  // namespace

int DrawMasks(const std::filesystem::path& folder) {
    if (!Save(Paint(kMaskWidth, kMaskHeight, NoMaskColour).get(), folder / "No Mask.png")) return 1;
    for (const Shape& shape : kShapes)
        if (!DrawShape(shape, folder)) return 1;
    return 0;
}

}  // namespace art
