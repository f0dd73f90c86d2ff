// PNG pictures for morphis-tool and its tests: read into and written from 32-bit B, G, R, A
// rows, top row first, through the image library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace morphistool {

struct Bitmap {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::vector<std::uint32_t> pixels;  // width x height, rows top to bottom

    std::uint32_t* Row(std::int32_t y) { return pixels.data() + std::size_t(y) * width; }
};

// Largest picture accepted, in pixels per side and in all.
inline constexpr std::uint32_t kMaxSide = 16384;
inline constexpr std::uint64_t kMaxPixels = 64ull << 20;

// Reads a picture file (PNG, or any format the image library reads); false with a message when it
// cannot be read or is larger than the limits.
bool ReadPng(const std::string& path, Bitmap& bitmap, std::string& error);

// Writes a PNG file, whatever the path's extension, replacing the target as the image library
// does: a failed write leaves any earlier file as it was, and a file written over keeps its
// permissions.
bool WritePng(const std::string& path, const Bitmap& bitmap, std::string& error);

}  // namespace morphistool
