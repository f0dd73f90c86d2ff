/*
 * Turns per-pixel colour functions into 32-bit pictures and writes them to disk. Paint calls its
 * shader once for each pixel, and shaders can build their colours from the blending, edge coverage
 * and noise functions here. Save accepts the empty picture Paint returns on failure, so callers
 * can chain the two and check only Save's result. The noise depends on nothing but its arguments,
 * so a picture can be redrawn identically.
 */
#include "Raster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <system_error>

#include "win/codepage.h"

namespace art {

Rgba Lerp(const Rgba& from, const Rgba& to, double t) {
    t = std::clamp(t, 0.0, 1.0);
    const auto channel = [t](double a, double b) { return a + (b - a) * t; };
    return {channel(from.r, to.r), channel(from.g, to.g), channel(from.b, to.b),
            channel(from.a, to.a)};
}

Rgba Scaled(const Rgba& colour, double factor) {
    return {colour.r * factor, colour.g * factor, colour.b * factor, colour.a};
}

double SmoothStep(double edge0, double edge1, double x) {
    const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

double Coverage(double distance) {
    // A centre on the edge gives 0.5, one a quarter pixel outside gives 0.25.
    return std::clamp(0.5 - distance, 0.0, 1.0);
}

namespace {

// A pseudo-random value in 0..1 for a lattice point (integer hashing, the same on every machine).
double LatticeValue(std::int64_t x, std::int64_t y, unsigned seed) {
    std::uint64_t h = static_cast<std::uint64_t>(x) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(y) * 0xC2B2AE3D27D4EB4FULL ^
                      (std::uint64_t{seed} + 1) * 0x165667B19E3779F9ULL;
    h ^= h >> 29;
    h *= 0xBF58476D1CE4E5B9ULL;
    h ^= h >> 32;
    // Keeps the top 53 bits, as many as a double holds exactly, so the result stays below 1.
    return static_cast<double>(h >> 11) / static_cast<double>(1ULL << 53);
}

}  // namespace

double ValueNoise(double x, double y, unsigned seed) {
    // Floor, not truncation, keeps the fraction in 0..1 for negative coordinates: -0.25 lies in
    // cell -1 at 0.75.
    const double fx = std::floor(x), fy = std::floor(y);
    const auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    const double tx = SmoothStep(0, 1, x - fx), ty = SmoothStep(0, 1, y - fy);
    const double top = LatticeValue(ix, iy, seed) +
                       (LatticeValue(ix + 1, iy, seed) - LatticeValue(ix, iy, seed)) * tx;
    const double bottom =
        LatticeValue(ix, iy + 1, seed) +
        (LatticeValue(ix + 1, iy + 1, seed) - LatticeValue(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

double FractalNoise(double x, double y, unsigned seed, int octaves) {
    double sum = 0, weight = 1, total = 0;
    for (int octave = 0; octave < octaves; ++octave) {
        // Each octave takes the next seed, so seeds closer together than the octave count share
        // layers. At least one octave is needed, or the final division is 0 / 0.
        sum += weight * ValueNoise(x, y, seed + octave);
        total += weight;
        x *= 2;
        y *= 2;
        weight /= 2;
    }
    return sum / total;
}

OwnedPicture Paint(int width, int height, const Shader& shader) {
    OwnedPicture picture = NewPicture(width, height);
    if (!picture) return picture;
    const auto level = [](double value) {
        return static_cast<std::uint32_t>(std::lround(std::clamp(value, 0.0, 1.0) * 255));
    };
    for (int y = 0; y < height; ++y) {
        // Rows are stored bottom-up, so y = 0 goes to the last row in memory.
        auto* row = reinterpret_cast<std::uint32_t*>(
            PixBits(picture.get()) + std::size_t(PixStride(picture.get())) * (height - 1 - y));
        for (int x = 0; x < width; ++x) {
            const Rgba c = shader(x + 0.5, y + 0.5);
            row[x] = level(c.a) << 24 | level(c.r) << 16 | level(c.g) << 8 | level(c.b);
        }
    }
    return picture;
}

bool Save(PixImage* picture, const std::filesystem::path& path) {
    std::error_code error;
    // The error code keeps a failure here from throwing; a folder that is still missing shows up
    // when the save fails.
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
    if (picture && PixSave(picture, win::Utf8ToUtf16(path.string()).c_str())) return true;
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    return false;
}

}  // namespace art
