// Resampling a picture into the size of another, over libyuv's ARGB scaler (alpha is scaled like
// the colours; row order does not matter to scaling).
//
// Two faults of that scaler are mended here. Its column filter weighs neighbours with 7-bit
// weights that sum to 127/128, so every value loses up to 2 levels (an opaque picture comes out
// with alpha 253); a table measured once at first use undoes that loss. And for strong
// reductions it samples instead of averaging, which makes thin lines shimmer; the thumbnail
// quality therefore first halves the picture with exact 2 x 2 averages while it is at least
// twice the target's size both ways.
#include <libyuv/scale_argb.h>

#include <algorithm>
#include <array>
#include <memory>
#include <mutex>

#include "Exports.h"
#include "Picture.h"

namespace {

using LevelTable = std::array<BYTE, 256>;

int Scale(const PixelView& from, const PixelView& to, libyuv::FilterMode mode) {
    return libyuv::ARGBScale(from.pixels, static_cast<int>(from.stride), from.width, from.height,
                             to.pixels, static_cast<int>(to.stride), to.width, to.height, mode);
}

// The table that maps the scaler's output back to full range, or null when this machine's
// scaler keeps the range (its plain C path does).
const LevelTable* RangeRepair() {
    static std::once_flag measured;
    static LevelTable table;
    static bool needed = false;
    std::call_once(measured, [] {
        std::array<BYTE, 4 * 4> white;
        white.fill(255);
        std::array<BYTE, 4 * 7> scaled{};
        Scale({white.data(), 4, 1, 16}, {scaled.data(), 7, 1, 28}, libyuv::kFilterBilinear);
        needed = scaled[4 * 3] < 255;
        for (unsigned level = 0; level < 256; ++level)
            table[level] = static_cast<BYTE>(std::min(255u, (level * 128 + 63) / 127));
    });
    return needed ? &table : nullptr;
}

void RepairRange(const PixelView& view, const LevelTable& table) {
    for (INT row = 0; row < view.height; ++row) {
        BYTE* bytes = view.Row(row);
        for (INT i = 0; i < view.width * 4; ++i) bytes[i] = table[bytes[i]];
    }
}

// Halves the picture with exact 2 x 2 averages while it is at least twice the target both ways;
// the halves live in `steps`. Answers the view to scale from.
PixelView Halved(PixelView from, const PixelView& to, std::unique_ptr<CPicture> steps[2]) {
    for (int step = 0; from.width >= 2 * to.width && from.height >= 2 * to.height; ++step) {
        const INT width = from.width / 2, height = from.height / 2;
        std::unique_ptr<CPicture>& half = steps[step % 2];
        half.reset(NewPicture32(width, height));
        if (!half) break;
        const PixelView halfView{half->m_pixels, width, height, half->m_stride};
        // An odd last row or column is left out, so libyuv takes its exact halving path.
        Scale({from.pixels, 2 * width, 2 * height, from.stride}, halfView, libyuv::kFilterBox);
        from = halfView;
    }
    return from;
}

INT ScaleInto(PixImage* source, PixImage* target, INT filter) {
    PixelView from, to;
    if (!ViewOf32(source, from) || !ViewOf32(target, to)) return 0;
    if (source == target) return 1;
    if (from.width == to.width && from.height == to.height) {
        CopyPixels(from, to);
        return 1;
    }
    std::unique_ptr<CPicture> steps[2];
    if (filter != 0) from = Halved(from, to, steps);
    if (Scale(from, to, libyuv::kFilterBilinear) != 0) return 0;
    if (const LevelTable* table = RangeRepair()) RepairRange(to, *table);
    return 1;
}

}  // namespace

extern "C" {

INT PixScale(PixImage* source, PixImage* target, INT filter) {
    return Guarded(0, [&] { return ScaleInto(source, target, filter); });
}

INT PixResample(PixImage* target, PixImage* source, INT mode) {
    return Guarded(0, [&] { return ScaleInto(source, target, mode); });
}

INT ippResize(PixImage* source, PixImage* target, INT mode) {
    return Guarded(0, [&] { return ScaleInto(source, target, mode); });
}
}
