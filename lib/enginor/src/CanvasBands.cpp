/*
 * Each of the three calls takes one of two paths: the image library's whole-picture function when
 * the picture is not 32 bits or the pool would make a single band, otherwise the same work through
 * AllBands. The bands write straight into the pictures' memory, so a target must have its final
 * size before the first band starts.
 */
#include "CanvasBands.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

constexpr INT kTrueColour = 32;
// A chroma row serves two picture rows: planar bands start on even rows.
constexpr int kChromaRows = 2;

bool IsTrueColour(PixImage* picture) {
    return picture && PixBits(picture) && PixBitCount(picture) == kTrueColour;
}

// The bytes of the band's rows in a bottom-up picture of `height` rows.
BYTE* BandBytes(PixImage* picture, RowBand band) {
    // Row 0 is last in memory, so a band starts with its last row. For 100 rows, the band [20, 40)
    // begins 60 strides in and runs on for 20.
    const std::size_t stride = static_cast<std::size_t>(PixStride(picture));
    return PixBits(picture) + stride * static_cast<std::size_t>(PixHeight(picture) - band.end);
}

std::size_t BandSize(PixImage* picture, RowBand band) {
    return static_cast<std::size_t>(PixStride(picture)) *
           static_cast<std::size_t>(band.end - band.first);
}

// Runs `work` on the bands of the picture's rows and tells whether every band succeeded.
bool AllBands(RenderPool& pool, INT rows, int alignment, const std::function<bool(RowBand)>& work) {
    // Atomic because bands may finish on several threads; it is only ever cleared, so one failed
    // band fails the whole call.
    std::atomic<bool> succeeded{true};
    pool.RunInBands(rows, alignment, [&](RowBand band) {
        if (!work(band)) succeeded = false;
    });
    return succeeded;
}

}  // namespace

bool FillCanvas(RenderPool& pool, PixImage* canvas, DWORD argb) {
    if (!IsTrueColour(canvas) || pool.BandCount(PixHeight(canvas), 1) == 1)
        return PixFill(canvas, argb) != 0;
    return AllBands(pool, PixHeight(canvas), 1, [&](RowBand band) {
        DWORD* pixels = reinterpret_cast<DWORD*>(BandBytes(canvas, band));
        std::fill_n(pixels, BandSize(canvas, band) / sizeof(DWORD), argb);
        return true;
    });
}

bool CopyCanvas(RenderPool& pool, OwnedPicture& copy, PixImage* canvas) {
    if (!copy) copy.reset(PixCreate());
    if (!copy) return false;
    if (!IsTrueColour(canvas) || pool.BandCount(PixHeight(canvas), 1) == 1)
        return PixCopy(copy.get(), canvas) != 0;
    const INT width = PixWidth(canvas);
    const INT height = PixHeight(canvas);
    // Buffers are replaced only when depth or size differs. Equal width and depth give both
    // pictures the same stride, which the copy by BandSize(canvas) relies on.
    if ((!IsTrueColour(copy.get()) || PixWidth(copy.get()) != width ||
         PixHeight(copy.get()) != height) &&
        !PixSetSize(copy.get(), width, height, kTrueColour))
        return false;
    return AllBands(pool, height, 1, [&](RowBand band) {
        std::memcpy(BandBytes(copy.get(), band), BandBytes(canvas, band), BandSize(canvas, band));
        return true;
    });
}

bool ConvertToPlanar(RenderPool& pool, PixImage* canvas, const PlanarFrame& planes) {
    const INT height = PixHeight(canvas);
    if (!IsTrueColour(canvas) || pool.BandCount(height, kChromaRows) == 1)
        return PixToYuv420(planes.y, planes.yStride, planes.u, planes.uStride, planes.v,
                           planes.vStride, canvas) != 0;
    return AllBands(pool, height, kChromaRows, [&](RowBand band) {
        // Bands begin on even rows, so the halving is exact: a band from row 120 writes chroma
        // from row 60, and no two bands share a chroma row.
        const std::size_t chromaRow = static_cast<std::size_t>(band.first / kChromaRows);
        return PixRowsToYuv420(planes.y + static_cast<std::size_t>(band.first) * planes.yStride,
                               planes.yStride, planes.u + chromaRow * planes.uStride,
                               planes.uStride, planes.v + chromaRow * planes.vStride,
                               planes.vStride, canvas, band.first, band.end - band.first) != 0;
    });
}
