// TIFF pictures through libPixaraTiff.so, loaded at the first TIFF picture (see TiffReader.h):
// the library checks the size the file claims and owns the rows the reader fills.
#include "Codecs.h"
#include "TiffReader.h"
#include "base/com/ModuleLoader.h"

namespace {

// Fax and deflate coding can pack many pixels into one byte; beyond this a file is implausible.
constexpr long long kTiffPixelsPerByte = 16384;

// The picture the reader's rows go into, and the size of the file that claims it.
struct TiffTarget {
    CPicture& picture;
    std::size_t fileSize;
};

std::uint8_t* PictureRows(void* context, std::int32_t width, std::int32_t height) {
    auto& target = *static_cast<TiffTarget*>(context);
    if (!IsPlausibleWholeSize(width, height, target.fileSize, kTiffPixelsPerByte) ||
        !target.picture.Create(width, height, 32))
        return nullptr;
    return target.picture.m_pixels;
}

}  // namespace

bool DecodeTiff(const BYTE* data, std::size_t size, CPicture& picture) {
    static const auto decode =
        ProgramLibraryExport<PixTiffDecodeFunction>("libPixaraTiff.so", "PixTiffDecode");
    if (!decode) return false;
    TiffTarget target{picture, size};
    return decode(data, size, kPixMaxWholePixels * 4, PictureRows, &target) != 0;
}
