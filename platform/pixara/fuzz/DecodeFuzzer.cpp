// libFuzzer target over every picture decoder (BMP, JPEG, PNG, GIF, TIFF): whatever the bytes,
// decoding must answer true or false without a crash, a sanitizer report or a huge allocation,
// and a picture it accepts must be a consistent 32-bit picture.
//
// Seed corpus: one small file of each format. Make it with the seed writer built beside this
// target (scripts/fuzz-build builds both):
//
//   build-fuzz/fuzz/PixaraDecodeSeeds /tmp/pixara-corpus
//   build-fuzz/fuzz/PixaraDecodeFuzzer -max_total_time=300 -rss_limit_mb=4096 /tmp/pixara-corpus
#include <cstdint>
#include <cstdlib>

#include "Codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CPicture picture;
    if (!DecodePicture(data, size, picture)) return 0;
    PictureShape shape;
    if (!ShapeOf(&picture, shape) || shape.bits != 32) std::abort();
    // Touch the last byte of the last row: the buffer must be as large as the header says.
    volatile BYTE last =
        picture.m_pixels[static_cast<std::size_t>(shape.stride) * shape.height - 1];
    (void)last;
    return 0;
}
