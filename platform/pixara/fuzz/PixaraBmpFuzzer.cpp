// libFuzzer target over the BMP reader alone (headers, channel masks, colour tables, run-length
// data): whatever the bytes, decoding must answer true or false without a crash, a sanitizer
// report or an allocation out of proportion to the file, and a picture it accepts must be a
// consistent 32-bit picture; decoded reduced for a smaller box, it must be no larger and report
// the same whole size.
//
// Seed it with the BMP seeds of PixaraDecodeSeeds and any real bitmaps, new inputs going to the
// first folder:
//
//   build-fuzz/fuzz/PixaraBmpFuzzer -max_total_time=300 -rss_limit_mb=4096 /tmp/bmp-new <seeds>
#include <cstdint>
#include <cstdlib>

#include "Codecs.h"

namespace {

// Aborts unless the picture is a consistent 32-bit picture no larger than `whole`.
void CheckDecoded(CPicture& picture, PictureSize whole) {
    PictureShape shape;
    if (!ShapeOf(&picture, shape) || shape.bits != 32) std::abort();
    if (shape.width > whole.width || shape.height > whole.height) std::abort();
    // Touch the last byte of the last row: the buffer must be as large as the header says.
    volatile BYTE last =
        picture.m_pixels[static_cast<std::size_t>(shape.stride) * shape.height - 1];
    (void)last;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CPicture picture;
    if (!DecodeBmp(data, size, picture)) return 0;
    const PictureSize whole{picture.m_header->biWidth, picture.m_header->biHeight};
    CheckDecoded(picture, whole);
    // The reduced decoding of the same bytes (rows, run-length data), for a box of a fraction of
    // the picture.
    CPicture reduced;
    PictureSize reducedWhole;
    const PictureSize box{whole.width / 5 + 1, whole.height / 7 + 1};
    if (!DecodeBmpToFit(data, size, box, reduced, reducedWhole)) std::abort();
    if (reducedWhole.width != whole.width || reducedWhole.height != whole.height) std::abort();
    CheckDecoded(reduced, whole);
    return 0;
}
