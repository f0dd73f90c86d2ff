/*
 * Draws the pictures procedurally, from coordinates and hashed seeds. A background is a canvas
 * filled pixel by pixel and then stamped with shapes, each a distance function (negative inside)
 * with a box around it. Cover starts from Background and stamps decorations and photos on top, so
 * the order of the calls decides what covers what. DrawPrint and DrawPhotoIn both take their photo
 * colours from SamplePhoto, while PrintFrame and PrintBox handle the turning of tilted rectangles.
 * Nothing is remembered between calls.
 */
#include "Scenery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Raster.h"
#include "Shapes.h"

namespace themeart {

namespace {

constexpr double kPi = 3.14159265358979323846;

// A value in 0..1 for (seed, index), the same on every machine (integer hashing).
double Random(unsigned seed, int index) {
    // The seed fills the high half and the index the low half, so no two pairs start from the same
    // number. The unsigned cast keeps a negative index from spilling into the seed's bits.
    std::uint64_t h =
        (std::uint64_t{seed} << 32 | static_cast<std::uint32_t>(index)) + 0x9E3779B97F4A7C15ULL;
    h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
    h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
    h ^= h >> 31;
    // Only the top 53 bits are kept because a double holds that many exactly. The result can be 0
    // but stays below 1.
    return static_cast<double>(h >> 11) / static_cast<double>(1ULL << 53);
}

// t is not clamped, so a value outside 0..1 goes past the ends.
double Between(double from, double to, double t) {
    return from + (to - from) * t;
}

double Length(double x, double y) {
    return std::sqrt(x * x + y * y);
}

Box Around(double x, double y, double radius) {
    return {x - radius, y - radius, x + radius, y + radius};
}

// A soft round light: brightest in the middle, fading out over its outer part.
void DrawBokeh(Canvas& canvas, double x, double y, double radius, Colour colour, double opacity) {
    // The distance is zero at 0.7 of the radius and the softness is 0.6 of it, so the box reaches
    // 0.7 + 0.6 = 1.3 radii. Change the three factors together.
    canvas.Stamp(
        Around(x, y, radius * 1.3),
        [=](double px, double py) { return Length(px - x, py - y) - radius * 0.7; }, colour,
        opacity, radius * 0.6);
}

// Soft lights strewn over the canvas: `count` of them, their radii (at 1280 pixels across, more
// small than large) and opacities drawn from five seeds in a row from `seed`.
struct BokehScatter {
    // Callers fill this by position: {38, 41, 14, 80, 0.18, 0.45} is 38 lights from seed 41 on,
    // radii 14 to 80, opacities 0.18 to 0.45.
    int count;
    unsigned seed;
    double smallest, largest;
    double faintest, strongest;
};

void ScatterBokeh(Canvas& canvas, const BokehScatter& lights, Colour colour) {
    const double width = canvas.Width(), height = canvas.Height();
    const double scale = width / 1280.0;
    const unsigned seed = lights.seed;
    for (int i = 0; i < lights.count; ++i) {
        // Multiplying two random values favours small radii: 0.5 and 0.5 give 0.25, which between
        // 14 and 80 is 30.5 where a single 0.5 would give 47.
        const double radius =
            Between(lights.smallest, lights.largest, Random(seed, i) * Random(seed + 1, i)) * scale;
        DrawBokeh(canvas, Random(seed + 2, i) * width, Random(seed + 3, i) * height, radius, colour,
                  Between(lights.faintest, lights.strongest, Random(seed + 4, i)));
    }
}

// A print's own frame: origin at its centre, x along its top edge (its turn worked out once).
class PrintFrame {
public:
    // Copies the centre and turn, so later changes to the print do not reach the frame. Size and
    // border play no part here.
    explicit PrintFrame(const Print& print)
        : m_x(print.centreX),
          m_y(print.centreY),
          m_cos(std::cos(print.angle)),
          m_sin(std::sin(print.angle)) {}
    // A point of the frame on the canvas.
    Point Placed(double x, double y) const {
        // Since y grows downwards, a positive angle turns clockwise: the frame's (1, 0) lands at
        // (cos, sin), below the centre's height.
        return {m_x + x * m_cos - y * m_sin, m_y + x * m_sin + y * m_cos};
    }
    // A canvas point in the frame.
    Point Local(double x, double y) const {
        const double dx = x - m_x, dy = y - m_y;
        // The same rotation transposed, which is its inverse, so Local undoes Placed apart from
        // rounding.
        return {dx * m_cos + dy * m_sin, -dx * m_sin + dy * m_cos};
    }

private:
    double m_x, m_y, m_cos, m_sin;
};

// Uses half the diagonal, border included, as a radius, so the box holds the print at whatever
// angle it lies. A 60 x 80 photo without border reaches 50 pixels, plus the margin.
Box PrintBox(const Print& print, double margin) {
    const double reach =
        std::hypot(print.photoWidth / 2 + print.border, print.photoHeight / 2 + print.border) +
        margin;
    return Around(print.centreX, print.centreY, reach);
}

// --- The sample landscape -------------------------------------------------------------------

Colour Sky(double u, double v) {
    const Colour top{0.30, 0.55, 0.88}, horizon{0.99, 0.84, 0.62};
    // The horizon colour is reached at v = 0.55. The power holds the blue longer: halfway there,
    // at v = 0.275, the mix is only about 0.33.
    Colour sky = Mix(top, horizon, std::pow(std::clamp(v / 0.55, 0.0, 1.0), 1.6));
    const double sun = std::hypot((u - 0.70) * 1.6, v - 0.36);
    sky = Mix(sky, {1.0, 0.95, 0.80}, std::exp(-sun * 9) * 0.8);
    // The edges are given from high to low, so the disc is full within 0.035 and gone at 0.045.
    if (sun < 0.045) sky = Mix(sky, {1.0, 0.98, 0.90}, art::SmoothStep(0.045, 0.035, sun));
    const double cloud = art::FractalNoise(u * 5, v * 14, 3, 4);
    // The clouds' weight reaches zero at v = 0.6 and would turn negative below it. AboveWater asks
    // for sky only above the far ridge, whose base is 0.56.
    return Mix(sky, {1.0, 0.97, 0.94}, art::SmoothStep(0.55, 0.8, cloud) * (1 - v / 0.6) * 0.7);
}

// Gives the v of the crest above u, smaller meaning higher. The fixed second coordinate makes the
// noise a line, so the outline depends on u and the seed alone.
double Ridge(double u, double base, double height, unsigned seed) {
    return base - height * art::FractalNoise(u * 3.5, 0.5, seed, 5);
}

}  // namespace

namespace {

constexpr double kShore = 0.68;

// Sky, hills and the far shore's trees: everything above the water line.
Colour AboveWater(double u, double v) {
    // The tests run from the farthest layer to the nearest and the first match wins, so their
    // order must stay. The near ridge's base, 0.64, lies above the shore at 0.68, which leaves a
    // strip for the trees.
    const double far = Ridge(u, 0.56, 0.22, 21), near = Ridge(u, 0.64, 0.12, 33);
    if (v < far) return Sky(u, v);
    if (v < near) return Mix({0.45, 0.52, 0.68}, {0.36, 0.44, 0.58}, (v - far) / 0.2);
    return Mix({0.20, 0.36, 0.26}, {0.14, 0.27, 0.20}, art::FractalNoise(u * 30, v * 30, 5, 3));
}

}  // namespace

Colour SamplePhoto(double u, double v) {
    if (v < kShore) return AboveWater(u, v);
    if (v < 0.9) {
        // The lake mirrors the shore, the hills and the sky, broken by ripples and darker with
        // depth.
        const double ripple = art::FractalNoise(u * 8, v * 120, 8, 3) - 0.5;
        // Reflects v about the shore: 0.80 shows what stands at 1.36 - 0.80 = 0.56. The ripple's
        // shift is zero at the shore and grows away from it, so the reflection joins the land
        // without a step.
        const double mirrored = std::max(0.0, 2 * kShore - v + ripple * 0.02 * (v - kShore) * 10);
        // The share of dark water rises from 0.30 at the shore to 0.63 at v = 0.9.
        return Mix(AboveWater(u + ripple * 0.004, mirrored), {0.08, 0.20, 0.32},
                   0.30 + (v - kShore) * 1.5);
    }
    const double grass = art::FractalNoise(u * 40, v * 12, 9, 3);
    return Mix({0.42, 0.55, 0.20}, {0.25, 0.40, 0.14}, grass);
}

// --- Backgrounds ----------------------------------------------------------------------------

namespace {

Canvas SummerTable(int width, int height) {
    Canvas canvas(width, height);
    const double planks = 5;
    canvas.Fill([&](double x, double y) {
        const double u = x / width, v = y / height;
        const double plank = std::floor(v * planks);
        // The plank's number shifts the noise sideways so that the grain does not run on from one
        // board to the next. The small factor on u and the large one on v stretch it along the
        // boards.
        const double grain = art::FractalNoise(u * 2.5 + plank * 7.3, v * 70, 11, 4);
        Colour wood = Mix({0.90, 0.70, 0.46}, {0.70, 0.47, 0.28}, grain);
        // Distance to the nearest board edge in pixels: at 360 high a board is 72 pixels, so v *
        // planks = 1.98 is 1.44 pixels away. The seam therefore keeps its thickness at other
        // canvas sizes.
        const double seam = std::abs(v * planks - std::round(v * planks)) * height / planks;
        wood = Mix(wood, {0.40, 0.25, 0.14}, art::SmoothStep(2.5, 0.0, seam) * 0.7);
        // Late sun from the upper right, dimmer towards the lower left.
        const double light = std::exp(-std::hypot(u - 0.85, v + 0.1) * 1.4);
        return Mix(Times(wood, 0.70 + 0.45 * light), {1.0, 0.78, 0.45}, 0.18 * light);
    });
    return canvas;
}

Canvas SoftLight(int width, int height) {
    Canvas canvas(width, height);
    canvas.Fill([&](double x, double y) {
        const double d = std::hypot(x / width - 0.5, (y / height - 0.45) * 0.8);
        return Mix({1.0, 0.97, 0.93}, {0.93, 0.80, 0.80}, art::SmoothStep(0.1, 0.75, d));
    });
    ScatterBokeh(canvas, {38, 41, 14, 80, 0.18, 0.45}, {1.0, 1.0, 0.98});
    const double scale = width / 1280.0;
    for (int i = 0; i < 14; ++i) {
        const double size = Between(14, 34, Random(51, i)) * scale;
        const double x = Random(52, i) * width, y = Random(53, i) * height;
        canvas.Stamp(
            Around(x, y, size * 1.2),
            [=](double px, double py) {
                // The heart's y points up from its tip, hence y - py. Adding half its height
                // centres it on (x, y), and multiplying by size turns the distance back into
                // pixels.
                return art::HeartDistance((px - x) / size, (y - py) / size + art::kHeartTop / 2) *
                       size;
            },
            {0.93, 0.62, 0.68}, Between(0.15, 0.3, Random(54, i)), 1.5);
    }
    return canvas;
}

const Colour kConfettiColours[] = {{1.0, 0.85, 0.20},  {0.20, 0.80, 0.95}, {1.0, 1.0, 1.0},
                                   {0.45, 0.95, 0.45}, {1.0, 0.45, 0.30},  {0.70, 0.45, 1.0}};

Canvas Confetti(int width, int height) {
    Canvas canvas(width, height);
    canvas.Fill([&](double x, double y) {
        // The weights add up to 1, so t runs from 0 at the top left to 1 at the bottom right, with
        // pink at the middle.
        const double t = (x / width * 0.6 + y / height * 0.4);
        const Colour violet{0.36, 0.16, 0.62}, pink{0.92, 0.27, 0.56}, orange{1.0, 0.62, 0.22};
        return t < 0.5 ? Mix(violet, pink, t * 2) : Mix(pink, orange, t * 2 - 1);
    });
    const double scale = width / 1280.0;
    for (int i = 0; i < 170; ++i) {
        const double x = Random(61, i) * width, y = Random(62, i) * height;
        // The 6 must match the number of colours above. A random 0.55 gives 3.3 and so picks index
        // 3.
        const Colour colour = kConfettiColours[static_cast<int>(Random(63, i) * 6) % 6];
        const double opacity = Between(0.75, 0.95, Random(64, i));
        // Random depends on seed and index, not on the order of calls, so both branches can use
        // seed 66 and leaving the loop body early does not alter later pieces.
        if (Random(65, i) < 0.35) {
            const double radius = Between(3, 7, Random(66, i)) * scale;
            canvas.Stamp(
                Around(x, y, radius + 1),
                [=](double px, double py) { return Length(px - x, py - y) - radius; }, colour,
                opacity);
            continue;
        }
        // A Print serves here only as a turned rectangle without border, to reuse PrintFrame and
        // PrintBox. Half a turn is enough, as a rectangle looks the same after 180 degrees.
        const Print piece{x,
                          y,
                          Between(10, 22, Random(66, i)) * scale,
                          Between(5, 9, Random(67, i)) * scale,
                          Random(68, i) * kPi,
                          0};
        const PrintFrame frame(piece);
        canvas.Stamp(
            PrintBox(piece, 1),
            [&](double px, double py) {
                const Point p = frame.Local(px, py);
                return art::RoundedBoxDistance(p.x, p.y, piece.photoWidth / 2,
                                               piece.photoHeight / 2, 1);
            },
            colour, opacity);
    }
    return canvas;
}

// Deep blue, lighter towards the upper middle, with a few faint lights: white titles stand out
// on it, and the themes' covers come in over it.
Canvas Backdrop(int width, int height) {
    Canvas canvas(width, height);
    canvas.Fill([&](double x, double y) {
        const double d = std::hypot(x / width - 0.5, (y / height - 0.35) * 0.9);
        return Mix({0.12, 0.22, 0.42}, {0.03, 0.05, 0.13}, art::SmoothStep(0.0, 0.7, d));
    });
    ScatterBokeh(canvas, {24, 71, 20, 90, 0.05, 0.14}, {0.55, 0.7, 1.0});
    return canvas;
}

}  // namespace

Canvas Background(Look look, int width, int height) {
    switch (look) {
        case Look::Simple:
            return Canvas(width, height);
        case Look::Summer:
            return SummerTable(width, height);
        case Look::Wedding:
            return SoftLight(width, height);
        case Look::Birthday:
            return Confetti(width, height);
        case Look::Welcome:
            return Backdrop(width, height);
    }
    // Reached only for a value outside the enum. Without a default label, a compiler that checks
    // enum switches can report a Look that has no case.
    return Canvas(width, height);
}

// Positions and brightness follow from `seconds` alone, so frames can be drawn in any order. A
// loop takes about 8 to 20 seconds, and opacity swings between 0.10 and 0.24.
void DrawTableLights(Canvas& canvas, double seconds) {
    const double scale = canvas.Width() / 1280.0;
    for (int i = 0; i < 12; ++i) {
        // Each light drifts on its own slow loop and breathes.
        const double phase = Random(71, i) * 2 * kPi, speed = Between(0.05, 0.12, Random(72, i));
        const double x =
            (Random(73, i) + 0.08 * std::sin(seconds * speed * 2 * kPi + phase)) * canvas.Width();
        const double y =
            (Random(74, i) + 0.05 * std::cos(seconds * speed * 2 * kPi + phase)) * canvas.Height();
        const double glow = 0.5 + 0.5 * std::sin(seconds * 0.6 + phase);
        DrawBokeh(canvas, x, y, Between(20, 70, Random(75, i)) * scale, {1.0, 0.90, 0.66},
                  0.10 + 0.14 * glow);
    }
}

// --- Prints ---------------------------------------------------------------------------------

std::array<Point, 4> PhotoCorners(const Print& print) {
    const PrintFrame frame(print);
    const double w = print.photoWidth / 2, h = print.photoHeight / 2;
    // The border is left out. The order goes row by row, not round the outline, and
    // WriteFrameMetadata stores the corners in this same order.
    return {frame.Placed(-w, -h), frame.Placed(w, -h), frame.Placed(-w, h), frame.Placed(w, h)};
}

void DrawPrint(Canvas& canvas, const Print& print, bool photo) {
    const double halfWidth = print.photoWidth / 2 + print.border;
    const double halfHeight = print.photoHeight / 2 + print.border;
    // The shadow's offset and blur scale with the print: a 294-pixel photo gives about 7 pixels
    // right and 10 down. The shadow must be stamped before the print, which then covers most of
    // it.
    const double lift = print.photoWidth / 40;
    Print shadow = print;
    shadow.centreX += lift;
    shadow.centreY += lift * 1.4;
    const PrintFrame shadowFrame(shadow), frame(print);
    canvas.Stamp(
        PrintBox(shadow, lift * 4),
        [&](double x, double y) {
            const Point p = shadowFrame.Local(x, y);
            return art::RoundedBoxDistance(p.x, p.y, halfWidth, halfHeight, 2);
        },
        {0.16, 0.10, 0.05}, 0.45 * print.opacity, lift * 3);
    const auto inside = [&](double x, double y) {
        const Point p = frame.Local(x, y);
        // Points on or beyond the photo's edge are border, so SamplePhoto gets u and v within
        // 0..1, and a photo of zero size never reaches the division.
        if (std::abs(p.x) >= print.photoWidth / 2 || std::abs(p.y) >= print.photoHeight / 2)
            return Colour{0.98, 0.97, 0.94};
        if (!photo) return Colour{0.80, 0.80, 0.78};
        return SamplePhoto(p.x / print.photoWidth + 0.5, p.y / print.photoHeight + 0.5);
    };
    canvas.Stamp(
        PrintBox(print, 2),
        [&](double x, double y) {
            const Point p = frame.Local(x, y);
            return art::RoundedBoxDistance(p.x, p.y, halfWidth, halfHeight, 1.5);
        },
        inside, print.opacity);
}

// --- Covers ---------------------------------------------------------------------------------

namespace {

// The sample photo filling a shape: its (u, v) from the shape's box.
void DrawPhotoIn(Canvas& canvas, const Box& box, const Distance& shape, double softness) {
    // The whole landscape is stretched over the box, whatever its proportions, so the box must not
    // be empty. With edges at 100 and 300, x = 150 gives u = 0.25.
    canvas.Stamp(
        box, shape,
        [&](double x, double y) {
            return SamplePhoto((x - box.left) / (box.right - box.left),
                               (y - box.top) / (box.bottom - box.top));
        },
        1, softness);
}

void SimpleCover(Canvas& canvas) {
    const double w = canvas.Width(), h = canvas.Height();
    // The insets are equal on opposite sides, which the distance functions below rely on: they
    // measure from the canvas centre.
    const Box photo{w * 0.14, h * 0.16, w * 0.86, h * 0.84};
    canvas.Stamp(
        {photo.left - 8, photo.top - 8, photo.right + 8, photo.bottom + 8},
        [&](double x, double y) {
            return art::RoundedBoxDistance(x - w / 2, y - h / 2, (photo.right - photo.left) / 2,
                                           (photo.bottom - photo.top) / 2, 0);
        },
        {0.9, 0.9, 0.9}, 0.25, 6);
    DrawPhotoIn(
        canvas, photo,
        [&](double x, double y) {
            return art::RoundedBoxDistance(x - w / 2, y - h / 2, (photo.right - photo.left) / 2,
                                           (photo.bottom - photo.top) / 2, 0);
        },
        1);
}

void SummerCover(Canvas& canvas) {
    const double w = canvas.Width(), h = canvas.Height();
    const double photo = w * 0.34;
    // Later prints lie over earlier ones, so the larger middle one ends up in front. Opacity keeps
    // its default of 1.
    const Print prints[] = {
        {w * 0.30, h * 0.36, photo, photo * 0.66, -0.14, photo * 0.05},
        {w * 0.70, h * 0.40, photo, photo * 0.66, 0.10, photo * 0.05},
        {w * 0.50, h * 0.64, photo * 1.1, photo * 0.72, -0.03, photo * 0.05},
    };
    for (const Print& print : prints) DrawPrint(canvas, print, true);
}

void WeddingCover(Canvas& canvas) {
    const double w = canvas.Width(), h = canvas.Height();
    // (x, y) is the heart's tip, which is why the box below ends at y and extends upwards by the
    // heart's height.
    const double size = std::min(w, h) * 0.62, x = w / 2, y = h * 0.86;
    const auto heart = [=](double px, double py) {
        return art::HeartDistance((px - x) / size, (y - py) / size) * size;
    };
    const Box box{x - size * art::kHeartHalfWidth, y - size * art::kHeartTop,
                  x + size * art::kHeartHalfWidth, y};
    canvas.Stamp({box.left - 10, box.top - 10, box.right + 10, box.bottom + 10}, heart,
                 {1.0, 1.0, 1.0}, 0.9, size * 0.08);
    DrawPhotoIn(canvas, box, heart, 1.5);
}

void DrawBalloon(Canvas& canvas, double x, double y, double radius, Colour colour) {
    const double h = canvas.Height();
    // The string's distance ignores y, so the box alone sets its ends. It starts one radius below
    // the centre, inside the 1.2 radii of the balloon, which is drawn afterwards and hides the
    // join.
    canvas.Stamp(
        {x - 1.5, y + radius, x + 1.5, h},
        [=](double px, double) { return std::abs(px - x - 0) - 0.6; }, {1, 1, 1}, 0.7);
    canvas.Stamp(
        Around(x, y, radius * 1.3),
        [=](double px, double py) {
            return art::EllipseDistance(px - x, py - y, radius, radius * 1.2);
        },
        [=](double px, double py) {
            // The highlight is 80% white at a point up and left of the centre, and falls to about
            // 29% a quarter radius away.
            const double shine = std::hypot(px - (x - radius * 0.35), py - (y - radius * 0.45));
            return Mix(colour, {1, 1, 1}, std::exp(-shine / (radius * 0.25)) * 0.8);
        },
        0.95);
}

void BirthdayCover(Canvas& canvas) {
    const double w = canvas.Width(), h = canvas.Height();
    const double r = std::min(w, h) * 0.11;
    DrawBalloon(canvas, w * 0.13, h * 0.30, r, {1.0, 0.85, 0.2});
    DrawBalloon(canvas, w * 0.87, h * 0.26, r, {0.25, 0.8, 0.95});
    DrawBalloon(canvas, w * 0.82, h * 0.55, r * 0.9, {1.0, 0.4, 0.3});
    const double photo = w * 0.52;
    DrawPrint(canvas, {w * 0.48, h * 0.52, photo, photo * 0.62, 0.06, photo * 0.045}, true);
}

}  // namespace

Canvas Cover(Look look, int width, int height) {
    Canvas canvas = Background(look, width, height);
    switch (look) {
        case Look::Simple:
            SimpleCover(canvas);
            break;
        case Look::Summer:
            // Background leaves the moving lights out, so the cover adds them as they stand at
            // time 0, beneath the prints.
            DrawTableLights(canvas, 0);
            SummerCover(canvas);
            break;
        case Look::Wedding:
            WeddingCover(canvas);
            break;
        case Look::Birthday:
            BirthdayCover(canvas);
            break;
        case Look::Welcome:
            break;  // the backdrop alone
    }
    return canvas;
}

}  // namespace themeart
