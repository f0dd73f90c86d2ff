// Writes the seed corpus of PixaraDecodeFuzzer: one small picture in every format and variant
// the decoders read (bottom-up, top-down, 32-bit and paletted BMP, JPEG with an EXIF
// orientation, progressive JPEG, CMYK JPEG, PNG with alpha, GIF with transparency, TIFF in
// strips, in tiles, in planes and stored from the bottom).
//
//   PixaraDecodeSeeds <folder>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../tests/PictureFixtures.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: PixaraDecodeSeeds <folder>\n");
        return 2;
    }
    using namespace fixtures;
    const std::filesystem::path folder = argv[1];
    std::filesystem::create_directories(folder);
    TestImage picture = Quarters(12, 9);
    picture.At(0, 0) = {255, 0, 0, 0};
    picture.At(1, 0) = {0, 255, 0, 128};
    TestImage indexes(5, 3);
    for (int i = 0; i < 15; ++i) indexes.pixels[i].r = static_cast<BYTE>(i % 3);
    const std::vector<std::pair<std::string, std::string>> seeds{
        {"bottom-up.bmp", EncodeBmp24(picture)},
        {"top-down.bmp", EncodeBmp24(picture, true)},
        {"alpha.bmp", EncodeBmp32(picture)},
        {"paletted.bmp", EncodeBmp8(indexes, {{0, 0, 0}, {255, 0, 0}, {0, 0, 255}})},
        {"photo.jpg", EncodeJpeg(picture, 80)},
        {"turned.jpg", WithExifOrientation(EncodeJpeg(picture, 80), 6)},
        {"progressive.jpg", EncodeJpeg(picture, 80, true)},
        {"print.jpg", EncodeCmykJpeg(picture)},
        {"alpha.png", EncodePng(picture)},
        {"cut-out.gif", EncodeGif(picture)},
        {"alpha.tif", EncodeTiff(picture)},
        {"tiles.tif", EncodeTiff(picture, {.tiled = true})},
        {"planes.tif", EncodeTiff(picture, {.separatePlanes = true, .rowsPerStrip = 4})},
        {"from-the-bottom.tif", EncodeTiff(picture, {.orientation = 4, .rowsPerStrip = 4})},
    };
    for (const auto& [name, bytes] : seeds) {
        std::ofstream file(folder / name, std::ios::binary);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    return 0;
}
