// Photo files of any size for memory tests, written byte by byte without a picture library so that
// a 100-megapixel photo costs the test a few megabytes and milliseconds: a progressive JPEG and a
// TIFF, both of one mid-grey (red, green and blue 128).
#pragma once

#include <cstdint>
#include <string>

namespace testsupport {

// A width x height progressive JPEG with its colour planes at half the width and height of the
// brightness (4:2:0, what cameras and most programs write): a first scan of every block's
// average, each block's difference to the one before coded in one bit (all are 0), then a scan of
// each component's other coefficients, all 0, in runs of up to 32767 blocks. A decoder of it
// holds the coefficients of every block, as for any progressive JPEG.
std::string GreyProgressiveJpeg(std::uint32_t width, std::uint32_t height);

// A width x height 8-bit RGB TIFF whose rows are packed (PackBits, runs of 128 equal bytes) into
// strips of `rowsPerStrip` rows each (the last may hold fewer).
std::string GreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip);

}  // namespace testsupport
