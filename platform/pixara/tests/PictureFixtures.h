// Pictures and picture files made by the tests themselves: an owning handle for library
// pictures, a plain top-down RGBA test picture, and encoders that turn it into the bytes of a
// BMP, JPEG, PNG, GIF or TIFF file (through the same Debian libraries the library reads with, or
// byte by byte).
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "pixara/Pixara.h"

namespace fixtures {

using Picture = OwnedPicture;

struct Rgba {
    BYTE r = 0, g = 0, b = 0, a = 255;
    bool operator==(const Rgba&) const = default;
};

// A picture as a viewer shows it: row 0 at the top.
struct TestImage {
    int width = 0;
    int height = 0;
    std::vector<Rgba> pixels;

    TestImage(int w, int h, Rgba fill = {}) : width(w), height(h), pixels(w * h, fill) {}
    Rgba& At(int x, int y) { return pixels[y * width + x]; }
    const Rgba& At(int x, int y) const { return pixels[y * width + x]; }
};

// A picture of four coloured quarters (red top-left, green top-right, blue bottom-left, white
// bottom-right) that shows any turn or mirror.
TestImage Quarters(int width, int height);

// A new 32-bit library picture holding the test picture (rows turned bottom-up).
Picture ToPicture(const TestImage& image);
// The pixel of a library picture at column x, row y counted from the top as shown (the last row
// in memory is row 0).
Rgba PixelAt(PixImage* image, int x, int y);
// The pixel at column x of row `row` in memory order.
Rgba MemoryPixel(PixImage* image, int x, int row);
Picture SolidPicture(int width, int height, DWORD argb);

std::string EncodeBmp24(const TestImage& image, bool topDown = false);
std::string EncodeBmp32(const TestImage& image);
// An 8-bit BMP with the given colour table; pixel values are palette indexes taken from `r`.
std::string EncodeBmp8(const TestImage& indexes, const std::vector<Rgba>& table);
// At full colour resolution (4:4:4); progressive: in scans that each refine the whole picture.
std::string EncodeJpeg(const TestImage& image, int quality = 95, bool progressive = false);
// A four-channel (YCCK) JPEG holding the image as inverted inks with no black.
std::string EncodeCmykJpeg(const TestImage& image);
std::string EncodePng(const TestImage& image);
// A GIF of the image's colours (at most 255 distinct ones); fully transparent pixels use a
// transparent index. Interlaced: its rows stored in the four passes of every 8th row from row 0,
// every 8th from row 4, every 4th from row 2, every 2nd from row 1.
std::string EncodeGif(const TestImage& image, bool interlaced = false);
// How a TIFF lays out its pixels: in strips of `rowsPerStrip` rows (0: libtiff's choice, about
// 8 KB a strip) or in 16 x 16 tiles, each pixel's samples together or in planes of their own,
// stored in an orientation, compressed; RGB with unassociated alpha, or grey.
struct TiffLayout {
    bool tiled = false;
    bool separatePlanes = false;
    std::uint16_t orientation = 1;  // ORIENTATION_TOPLEFT: the first row stored is the top one
    std::uint16_t compression = 5;  // COMPRESSION_LZW
    std::uint32_t rowsPerStrip = 0;
    bool grey = false;
};
// The picture's rows as stored (never turned for the orientation), as libtiff writes them.
std::string EncodeTiff(const TestImage& image, const TiffLayout& layout = {});
// A JPEG with an APP1 EXIF segment carrying the orientation, inserted after SOI.
std::string WithExifOrientation(const std::string& jpeg, int orientation, bool bigEndian = false);

std::u16string Wide(const std::filesystem::path& path);

// True when every channel differs by at most `tolerance`.
bool IsNear(const Rgba& actual, const Rgba& expected, int tolerance);

}  // namespace fixtures
