// What overlet-art draws with: straight-alpha colours, the coverage of an edge from its signed
// distance, value noise for wood, gold and paper, and a painter that turns a per-pixel shader
// into an image-library picture (rows bottom-up, as the library keeps them).
#pragma once

#include <filesystem>
#include <functional>

#include "pixara/Pixara.h"

namespace art {

// A colour with straight (not premultiplied) alpha, every channel 0..1.
struct Rgba {
    double r = 0, g = 0, b = 0, a = 1;
};

Rgba Lerp(const Rgba& from, const Rgba& to, double t);  // t clamped to 0..1
Rgba Scaled(const Rgba& colour, double factor);         // colour channels only, alpha kept

// 0 below edge0, 1 above edge1, a smooth S-curve between.
double SmoothStep(double edge0, double edge1, double x);

// How much of a pixel a shape covers, from the signed distance of the pixel's centre to the
// shape's edge in pixels (negative inside): 1 deep inside, 0 well outside, linear across the
// one pixel the edge passes through.
double Coverage(double distance);

// Smooth value noise in 0..1 (lattice spacing 1), different for each seed, and a sum of
// `octaves` of it at doubling frequencies and halving weights, also in 0..1.
double ValueNoise(double x, double y, unsigned seed);
double FractalNoise(double x, double y, unsigned seed, int octaves);

// The colour at a pixel's centre (x + 0.5, y + 0.5), y counted down from the top row.
using Shader = std::function<Rgba(double x, double y)>;

// A width x height 32-bit picture of the shader's colours; empty when it cannot be made.
OwnedPicture Paint(int width, int height, const Shader& shader);

// Writes the picture in the format the path's extension names, making its folder; false (with a
// message) when it cannot.
bool Save(PixImage* picture, const std::filesystem::path& path);

}  // namespace art
