#include "PngFile.h"

#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

namespace morphistool {

bool ReadPng(const std::string& path, Bitmap& bitmap, std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        error = path + ": " + image.message;
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide ||
        image.height > kMaxSide || std::uint64_t(image.width) * image.height > kMaxPixels) {
        png_image_free(&image);
        error =
            path + ": the picture is larger than " + std::to_string(kMaxSide) + " pixels a side";
        return false;
    }
    image.format = PNG_FORMAT_BGRA;
    Bitmap result;
    result.width = static_cast<std::int32_t>(image.width);
    result.height = static_cast<std::int32_t>(image.height);
    result.pixels.resize(std::size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, result.pixels.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        png_image_free(&image);
        return false;
    }
    bitmap = std::move(result);
    return true;
}

bool WritePng(const std::string& path, const Bitmap& bitmap, std::string& error) {
    const std::filesystem::path target(path);
    std::filesystem::path temporary = target;
    temporary += ".tmp" + std::to_string(::getpid());
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(bitmap.width);
    image.height = static_cast<png_uint_32>(bitmap.height);
    image.format = PNG_FORMAT_BGRA;
    if (!png_image_write_to_file(&image, temporary.c_str(), 0, bitmap.pixels.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        std::remove(temporary.c_str());
        return false;
    }
    std::error_code renameError;
    std::filesystem::rename(temporary, target, renameError);
    if (renameError) {
        error = path + ": " + renameError.message();
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

}  // namespace morphistool
