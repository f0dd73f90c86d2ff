// Writing PNG files in one pass: compressed to the smallest, a file holds the very bytes libpng's
// simplified writer gives the picture (what saving wrote before); stored uncompressed, it reads
// back to the same pixels.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "Codecs.h"

namespace {

// A random picture with alphas in runs, as the one the encoder reads, rows bottom-up.
struct RandomPixels {
    std::vector<BYTE> bytes;
    PixelView view;

    RandomPixels(INT width, INT height, std::mt19937& random)
        : bytes(static_cast<std::size_t>(width) * height * 4) {
        BYTE alpha = 255;
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            if (i % 4 == 3 && random() % 7 == 0) alpha = static_cast<BYTE>(random() & 0xFF);
            bytes[i] = i % 4 == 3 ? alpha : static_cast<BYTE>(random() % 40 + i / 4 % 200);
        }
        view = {bytes.data(), width, height, static_cast<std::ptrdiff_t>(width) * 4};
    }
};

std::vector<BYTE> SimplifiedWriterBytes(const PixelView& view) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(view.width);
    image.height = static_cast<png_uint_32>(view.height);
    image.format = PNG_FORMAT_BGRA;
    const auto stride = static_cast<png_int_32>(-view.stride);
    png_alloc_size_t length = 0;
    png_image_write_get_memory_size(image, length, 0, view.pixels, stride, nullptr);
    std::vector<BYTE> bytes(length);
    png_image_write_to_memory(&image, bytes.data(), &length, 0, view.pixels, stride, nullptr);
    bytes.resize(length);
    return bytes;
}

TEST(EncodePng, SmallestIsWhatTheSimplifiedWriterGivesAndFastestReadsBackTheSame) {
    std::mt19937 random(41);
    for (const auto& [width, height] : {std::pair{1, 1}, {7, 3}, {130, 41}, {301, 97}}) {
        const RandomPixels picture(width, height, random);
        std::vector<BYTE> smallest, fastest;
        ASSERT_TRUE(EncodePng(picture.view, smallest));
        EXPECT_EQ(smallest, SimplifiedWriterBytes(picture.view)) << width << "x" << height;
        ASSERT_TRUE(EncodePng(picture.view, fastest, PngCompression::kFastest));
        CPicture decoded;
        ASSERT_TRUE(DecodePng(fastest.data(), fastest.size(), decoded));
        PixelView view;
        ASSERT_TRUE(ViewOf32(&decoded, view));
        ASSERT_EQ(view.width, width);
        ASSERT_EQ(view.height, height);
        for (INT row = 0; row < height; ++row)
            ASSERT_EQ(std::memcmp(view.Row(row), picture.view.Row(row), 4 * width), 0)
                << width << "x" << height << " row " << row;
    }
}

}  // namespace
