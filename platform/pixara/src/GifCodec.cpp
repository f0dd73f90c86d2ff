// GIF through giflib: the first frame, drawn on its logical screen (transparent elsewhere), rows
// read one at a time so that nothing is allocated before the sizes are checked, and reduced as
// they are read for a caller that fits the picture into a much smaller box (ReducedRows.h).
#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "Codecs.h"
#include "ReducedRows.h"

namespace {

// An LZW code of at least 9 bits stands for at most 4096 pixels.
constexpr long long kGifPixelsPerByte = 4096;

int ReadFromMemory(GifFileType* file, GifByteType* buffer, int length) {
    return static_cast<int>(static_cast<ByteSource*>(file->UserData)->Read(buffer, length));
}

struct GifCloser {
    void operator()(GifFileType* file) const { DGifCloseFile(file, nullptr); }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Moves to the first image descriptor, taking the transparent index from a graphic control
// extension on the way (-1 when none).
bool SeekFirstImage(GifFileType* file, int& transparentIndex) {
    transparentIndex = NO_TRANSPARENT_COLOR;
    for (;;) {
        GifRecordType record;
        if (DGifGetRecordType(file, &record) == GIF_ERROR) return false;
        if (record == IMAGE_DESC_RECORD_TYPE) return DGifGetImageDesc(file) != GIF_ERROR;
        if (record != EXTENSION_RECORD_TYPE) return false;
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(file, &code, &block) == GIF_ERROR) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
            GraphicsControlBlock control;
            if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK)
                transparentIndex = control.TransparentColor;
        }
        while (block)
            if (DGifGetExtensionNext(file, &block) == GIF_ERROR) return false;
    }
}

// The rows of an interlaced frame arrive in four passes.
std::vector<int> RowOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(height);
    if (!interlaced) {
        for (int row = 0; row < height; ++row) order.push_back(row);
        return order;
    }
    const int starts[] = {0, 4, 2, 1};
    const int steps[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass)
        for (int row = starts[pass]; row < height; row += steps[pass]) order.push_back(row);
    return order;
}

}  // namespace

bool DecodeGif(const BYTE* data, std::size_t size, CPicture& picture) {
    PictureSize whole;
    return DecodeGifToFit(data, size, PictureSize{}, picture, whole);
}

bool DecodeGifToFit(const BYTE* data, std::size_t size, PictureSize box, CPicture& picture,
                    PictureSize& whole) {
    ByteSource reader{data, size};
    GifFile file(DGifOpen(&reader, ReadFromMemory, nullptr));
    if (!file) return false;
    int transparentIndex = NO_TRANSPARENT_COLOR;
    if (!SeekFirstImage(file.get(), transparentIndex)) return false;
    const GifImageDesc& frame = file->Image;
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : file->SColorMap;
    if (!colours || !IsPlausibleSize(frame.Width, frame.Height, size, kGifPixelsPerByte))
        return false;

    // The logical screen holds the frame; a screen that is missing or implausible is replaced by
    // the frame's own rectangle.
    int left = frame.Left, top = frame.Top;
    PictureSize screen{file->SWidth, file->SHeight};
    if (!IsPlausibleSize(screen.width, screen.height, size, kGifPixelsPerByte)) {
        screen = {frame.Width, frame.Height};
        left = top = 0;
    }
    // An interlaced frame's rows come in four passes: reduced, its sums are held for the whole
    // reduced picture, which may call for a larger reduction; whole, it goes straight in.
    int reduction = ReductionFactorToFit(screen, box);
    if (reduction > 1 && frame.Interlace) reduction = InterlacedReduction(screen, reduction);
    PictureRows rows;
    if (!rows.Start(screen, reduction, !frame.Interlace, picture)) return false;
    std::vector<GifPixelType> line(frame.Width);
    for (const int frameRow : RowOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(file.get(), line.data(), frame.Width) == GIF_ERROR) return false;
        const int row = top + frameRow;
        if (row < 0 || row >= screen.height) continue;
        BYTE* target = rows.Row(row);
        for (int x = 0; x < frame.Width; ++x) {
            const int column = left + x;
            if (column < 0 || column >= screen.width || line[x] == transparentIndex) continue;
            BYTE* pixel = target + 4 * column;
            pixel[3] = 255;
            if (line[x] >= colours->ColorCount) continue;  // outside the map: black
            const GifColorType& colour = colours->Colors[line[x]];
            pixel[0] = colour.Blue;
            pixel[1] = colour.Green;
            pixel[2] = colour.Red;
        }
        rows.Written(row);
    }
    rows.Finish();
    whole = screen;
    return true;
}
