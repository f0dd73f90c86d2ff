// TIFF pictures through libPixaraTiff.so, loaded at the first TIFF picture (see TiffReader.h):
// the library checks the size the file claims and keeps the rows the reader hands on, whole or
// reduced (ReducedRows.h).
#include <cstring>

#include "Codecs.h"
#include "ReducedRows.h"
#include "TiffReader.h"
#include "base/com/ModuleLoader.h"

namespace {

// Fax and deflate coding can pack many pixels into one byte; beyond this a file is implausible.
constexpr long long kTiffPixelsPerByte = 16384;

// The most the reader and libtiff may allocate at once: a strip or a row of tiles of a picture
// as large as any photo (16384 pixels wide, 2048 rows at 4 bytes a pixel).
constexpr long long kTiffMostAllocation = 1LL << 27;

// Where the reader's rows go: the box the caller fits the picture into, the size of the file
// that claims it, and the rows once the claim is checked.
struct TiffTarget {
    PictureSize box;
    std::size_t fileSize;
    CPicture& picture;
    PictureRows rows;
    PictureSize whole;
};

std::int32_t StartRows(void* context, std::int32_t width, std::int32_t height) {
    auto& target = *static_cast<TiffTarget*>(context);
    if (!IsPlausibleSize(width, height, target.fileSize, kTiffPixelsPerByte)) return 0;
    target.whole = {width, height};
    return target.rows.Start(target.whole, ReductionFactorToFit(target.whole, target.box), true,
                             target.picture)
               ? 1
               : 0;
}

void TakeRow(void* context, std::int32_t row, const std::uint8_t* pixels) {
    auto& target = *static_cast<TiffTarget*>(context);
    std::memcpy(target.rows.Row(row), pixels, std::size_t{4} * target.whole.width);
    target.rows.Written(row);
}

}  // namespace

bool DecodeTiff(const BYTE* data, std::size_t size, CPicture& picture) {
    PictureSize whole;
    return DecodeTiffToFit(data, size, PictureSize{}, picture, whole);
}

bool DecodeTiffToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                     PictureSize& whole) {
    static const auto decode =
        ProgramLibraryExport<PixTiffDecodeFunction>("libPixaraTiff.so", "PixTiffDecode");
    if (!decode) return false;
    TiffTarget target{box, size, picture, {}, {}};
    if (!decode(data, size, kTiffMostAllocation, StartRows, TakeRow, &target)) return false;
    target.rows.Finish();
    whole = target.whole;
    return true;
}
