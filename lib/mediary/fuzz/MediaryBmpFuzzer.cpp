// Fuzzes the library's picture loading with bitmap files of any shape: the header check alone,
// then the whole load (the library's own bitmap reader, and the image library after it) from a
// file holding the input.
//
// Build: scripts/fuzz-build. Seed corpus: bitmaps of several depths and row orders, e.g. the
// stock sound thumbnail and the copies the tests write:
//   mkdir -p build-fuzz/corpus/bmp
//   cp build/Quellary/AudioThumb/AudioThumbnailImage.bmp build-fuzz/corpus/bmp/
//   printf
//   'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\xfe\xff\xff\xff\x01\0\x18\0\0\0\0\0\x10\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\xff\0\0\0\xff\0\0\0\0\xff\0\0\xff\0\0\0'
//   > build-fuzz/corpus/bmp/topdown24.bmp
// Run: build-fuzz/fuzz/MediaryBmpFuzzer -max_total_time=300 build-fuzz/corpus/bmp
#include <cstdint>
#include <string>

#include "BmpFile.h"
#include "PictureFile.h"
#include "TemporaryFile.h"
#include "win/codepage.h"

namespace {

// The file the input is written to.
const std::string& InputPath() {
    static const TemporaryFile file("/tmp/mediary-bmp-fuzz", "");
    return file.Path();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    BmpLayout layout;
    ReadBmpLayout(data, size, size, layout);
    FILE* file = std::fopen(InputPath().c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    const OwnedPicture picture = LoadPictureFile(win::Utf8ToUtf16(InputPath()));
    if (picture) (void)PixBits(picture.get())[PixByteSize(picture.get()) - 1];
    return 0;
}
