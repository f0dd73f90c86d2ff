#include "Shapes.h"

#include <algorithm>
#include <cmath>

namespace art {

double EllipseDistance(double x, double y, double rx, double ry) {
    // The implicit function's value divided by the length of its gradient.
    const double k0 = std::hypot(x / rx, y / ry);
    const double k1 = std::hypot(x / (rx * rx), y / (ry * ry));
    if (k1 == 0) return -std::min(rx, ry);
    return k0 * (k0 - 1) / k1;
}

double RoundedBoxDistance(double x, double y, double halfWidth, double halfHeight, double radius) {
    const double qx = std::abs(x) - halfWidth + radius;
    const double qy = std::abs(y) - halfHeight + radius;
    return std::hypot(std::max(qx, 0.0), std::max(qy, 0.0)) + std::min(std::max(qx, qy), 0.0) -
           radius;
}

double HeartDistance(double x, double y) {
    // Each half is a circle arc (the lobe) on top of a straight side running down to the tip.
    x = std::abs(x);
    if (x + y > 1) return std::hypot(x - 0.25, y - 0.75) - 0.35355339059327373;
    const double t = 0.5 * std::max(x + y, 0.0);
    const double toTop = std::hypot(x, y - 1);
    const double toSide = std::hypot(x - t, y - t);
    return std::min(toTop, toSide) * (x > y ? 1 : -1);
}

double StarDistance(double x, double y, double radius, double innerRatio) {
    // Folds the plane by the star's mirror lines into the wedge of the upper point, then
    // measures to the edge running from that point to the next inner corner.
    constexpr double k1x = kCos36, k1y = -0.58778525229247314;
    x = std::abs(x);
    double fold = 2 * std::max(k1x * x + k1y * y, 0.0);
    x -= fold * k1x;
    y -= fold * k1y;
    fold = 2 * std::max(-k1x * x + k1y * y, 0.0);
    x += fold * k1x;
    y -= fold * k1y;
    x = std::abs(x);
    y -= radius;
    const double bax = innerRatio * -k1y, bay = innerRatio * k1x - 1;
    const double h = std::clamp((x * bax + y * bay) / (bax * bax + bay * bay), 0.0, radius);
    const double distance = std::hypot(x - bax * h, y - bay * h);
    return y * bax - x * bay > 0 ? distance : -distance;
}

}  // namespace art
