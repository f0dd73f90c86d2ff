// Signed distances to the edges of the shapes the masks and frames are cut in: negative inside,
// positive outside, in the units of the coordinates given. Coordinates are relative to the
// shape's own origin; the ellipse and the box are centred on it.
#pragma once

namespace art {

// An ellipse of half axes rx, ry. Close to the true distance near the edge, which is all the
// coverage of an edge needs.
double EllipseDistance(double x, double y, double rx, double ry);

// A box of half sizes halfWidth x halfHeight whose corners are rounded with `radius`.
double RoundedBoxDistance(double x, double y, double halfWidth, double halfHeight, double radius);

// A heart with y up: its tip at the origin, its lobes reaching up to kHeartTop, its width
// 2 x kHeartHalfWidth (exact distance).
inline constexpr double kHeartTop = 0.75 + 0.35355339059327373;
inline constexpr double kHeartHalfWidth = 0.25 + 0.35355339059327373;
double HeartDistance(double x, double y);

// A five-pointed star with y up and one point straight up: the points at `radius`, the inner
// corners at radius x innerRatio (0.381966 gives the regular pentagram's outline).
inline constexpr double kPentagramInnerRatio = 0.38196601125010515;
inline constexpr double kCos36 = 0.80901699437494742;
double StarDistance(double x, double y, double radius, double innerRatio);

}  // namespace art
