// Drawing one picture over another: at a position, with an opacity, scaled, or composed into a
// third picture.
#include <algorithm>
#include <memory>

#include "Blend.h"
#include "Transform.h"
#include "win/guard.h"

namespace {

// As a width or height, asks for all that lies beyond the source offset; any other negative size
// ends with nothing drawn and a result of 0.
constexpr INT kWhole = -1;

std::uint32_t OpacityFromPercent(INT percent) {
    // Adding 50 before dividing rounds to the nearest step: 50 percent gives 12800 / 100 = 128,
    // and 100 percent gives 25550 / 100 = 255.
    return static_cast<std::uint32_t>(std::clamp(percent, 0, 100) * 255 + 50) / 100;
}

void BlendAt(const PixelView& target, const PixelView& source, INT x, INT y,
             std::uint32_t opacity) {
    // The sum is taken in 64 bits because x plus the width can exceed an INT; the minimum with the
    // target's width brings it back into range.
    const INT left = std::max(x, 0),
              right = std::min<long long>(1LL * x + source.width, target.width);
    const INT bottom = std::max(y, 0),
              top = std::min<long long>(1LL * y + source.height, target.height);
    if (right <= left || top <= bottom) return;  // no overlap
    // Subtracting x and y turns target coordinates back into source ones: with x = -3, left is 0
    // and reading starts at source column 3.
    for (INT row = bottom; row < top; ++row)
        BlendRowOver(target.Row(row) + 4 * left, source.Row(row - y) + 4 * (left - x), right - left,
                     opacity);
}

INT Draw(PixImage* target, PixImage* source, INT x, INT y, INT width, INT height, INT sourceX,
         INT sourceY, INT opacity, INT scale) {
    PixelView canvas, picture;
    if (!ViewOf32(target, canvas) || !ViewOf32(source, picture) || scale <= 0) return 0;
    // With the offset known to lie inside the picture, the subtractions below leave at least one
    // column and one row.
    if (sourceX < 0 || sourceY < 0 || sourceX >= picture.width || sourceY >= picture.height)
        return 0;
    width = width == kWhole ? picture.width - sourceX : std::min(width, picture.width - sourceX);
    height =
        height == kWhole ? picture.height - sourceY : std::min(height, picture.height - sourceY);
    if (width <= 0 || height <= 0) return 0;
    // The part keeps the stride of the whole picture, since its rows are still spaced that far
    // apart in memory.
    PixelView part{picture.Row(sourceY) + 4 * sourceX, width, height, picture.stride};
    // Declared out here because `part` may point into its pixels until the drawing is done.
    std::unique_ptr<CPicture> copy;
    if (source == target) {  // never read what this call has already drawn
        copy.reset(NewPicture32(width, height));
        if (!copy) return 0;
        const PixelView copied{copy->m_pixels, width, height, copy->m_stride};
        CopyPixels(part, copied);
        part = copied;
    }
    const std::uint32_t alpha = OpacityFromPercent(opacity);
    if (scale == 100) {
        BlendAt(canvas, part, x, y, alpha);
        return 1;
    }
    const double factor = scale / 100.0;
    // The coefficients lead from target to source coordinates, hence the reciprocals: at scale 200
    // with x = 10, target column 14 comes from 14 / 2 - 10 / 2 = source column 2.
    DrawAffine(canvas, part, {1 / factor, 0, -x / factor, 0, 1 / factor, -y / factor}, alpha);
    return 1;
}

INT Compose(PixImage* output, PixImage* top, PixImage* bottom) {
    PixelView upper, under;
    if (!output || !ViewOf32(top, upper) || !ViewOf32(bottom, under)) return 0;
    if (output == bottom) return Draw(output, top, 0, 0, kWhole, kWhole, 0, 0, 100, 100);
    // Composing aside lets `output` be the same picture as `top`, which must still be readable
    // while it is drawn; a failure before the final copy also leaves `output` as it was.
    std::unique_ptr<CPicture> result(new CPicture);
    if (!PixCopy(result.get(), bottom) ||
        !Draw(result.get(), top, 0, 0, kWhole, kWhole, 0, 0, 100, 100))
        return 0;
    return PixCopy(output, result.get());
}

}  // namespace

extern "C" {

INT PixDraw(PixImage* target, PixImage* source, INT x, INT y, INT width, INT height, INT sourceX,
            INT sourceY, INT opacity, INT scale) {
    return win::GuardedCall(0, [&] {
        return Draw(target, source, x, y, width, height, sourceX, sourceY, opacity, scale);
    });
}

INT PixDrawOver(PixImage* target, PixImage* source, INT x, INT y) {
    return win::GuardedCall(
        0, [&] { return Draw(target, source, x, y, kWhole, kWhole, 0, 0, 100, 100); });
}

INT PixCompose(PixImage* output, PixImage* top, PixImage* bottom) {
    return win::GuardedCall(0, [&] { return Compose(output, top, bottom); });
}

INT PixBlendRow(BYTE* target, const BYTE* source, INT count) {
    // A count of 0 is accepted and succeeds; the caller must supply `count` 4-byte pixels in both
    // rows.
    if (!target || !source || count < 0) return 0;
    BlendRowOver(target, source, count, 255);
    return 1;
}

INT PixBlend(PixImage* target, PixImage* source, INT opacity) {
    return win::GuardedCall(
        0, [&] { return Draw(target, source, 0, 0, kWhole, kWhole, 0, 0, opacity, 100); });
}
}
