/*
 * Carries pictures between files and the tool's Bitmap, whose pixels are 32 bits each with no
 * padding between rows. Reading loads through the image library, checks the size and copies row by
 * row; writing does the reverse into a new library picture and saves it. Both directions use the
 * same row mapping, and both report failure by returning false with a message in `error`.
 */
#include "PngFile.h"

#include <cstring>

#include "pixara/Pixara.h"
#include "win/codepage.h"

namespace morphistool {

namespace {

// The image library keeps rows bottom-up; the bitmap keeps them top-down.
BYTE* LibraryRow(PixImage* picture, std::int32_t y) {
    // In a picture 3 rows high, row 0 maps to library row 2. The library's own stride is used,
    // since its rows may be wider than their pixels.
    return PixBits(picture) + std::size_t(PixHeight(picture) - 1 - y) * PixStride(picture);
}

}  // namespace

// `bitmap` is assigned only at the end, so it keeps its old contents on failure.
bool ReadPng(const std::string& path, Bitmap& bitmap, std::string& error) {
    const OwnedPicture picture(PixCreate());
    if (!picture || !PixLoad(picture.get(), win::Utf8ToUtf16(path).c_str())) {
        error = path + ": not a picture file that can be read";
        return false;
    }
    const std::uint32_t width = PixWidth(picture.get());
    const std::uint32_t height = PixHeight(picture.get());
    // The product is taken in 64 bits, as two 32-bit sides could wrap and slip under the limit.
    if (width > kMaxSide || height > kMaxSide || std::uint64_t(width) * height > kMaxPixels) {
        error =
            path + ": the picture is larger than " + std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    Bitmap result{std::int32_t(width), std::int32_t(height),
                  std::vector<std::uint32_t>(std::size_t(width) * height)};
    for (std::int32_t y = 0; y < result.height; ++y)
        std::memcpy(result.Row(y), LibraryRow(picture.get(), y), std::size_t(width) * 4);
    bitmap = std::move(result);
    return true;
}

bool WritePng(const std::string& path, const Bitmap& bitmap, std::string& error) {
    const OwnedPicture picture = NewPicture(bitmap.width, bitmap.height);
    if (!picture) {
        error = path + ": no picture of " + std::to_string(bitmap.width) + " x " +
                std::to_string(bitmap.height) + " pixels can be made";
        return false;
    }
    for (std::int32_t y = 0; y < bitmap.height; ++y) {
        std::memcpy(LibraryRow(picture.get(), y),
                    bitmap.pixels.data() + std::size_t(y) * bitmap.width,
                    std::size_t(bitmap.width) * 4);
    }
    if (!PixSavePng(picture.get(), win::Utf8ToUtf16(path).c_str(), kPixPngSmallest)) {
        error = path + ": the file cannot be written";
        return false;
    }
    return true;
}

}  // namespace morphistool
