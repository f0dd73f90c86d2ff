// Masking a picture by a video frame: the frame's alpha plane, or its luma, scaled to the
// picture, multiplies the picture's alpha; the result is drawn over a base picture.
#include <algorithm>
#include <memory>

#include "Blend.h"
#include "Picture.h"
#include "base/media/StreamRecords.h"
#include "win/guard.h"

namespace {

// The mask plane of a frame: the alpha plane (rows `width` bytes apart) when there is one, else
// the luma with its own stride. Null when the sample is not a usable planar frame.
const BYTE* MaskPlane(const MediaSample* frame, INT& stride, bool& isLuma) {
    if (!frame || frame->kind != SAMPLE_KIND_VIDEO) return nullptr;
    const PlanarFrame& planar = frame->planar;
    if (planar.layout != SAMPLE_LAYOUT_PLANAR || planar.width <= 0 || planar.height <= 0 ||
        !IsAllowedSize(planar.width, planar.height))
        return nullptr;
    if (planar.alpha) {
        stride = planar.width;
        isLuma = false;
        return planar.alpha;
    }
    if (!planar.y || planar.yStride < planar.width) return nullptr;
    stride = planar.yStride;
    isLuma = true;
    return planar.y;
}

// Mask value 0..255 of frame position (column, row), bilinear, luma mapped from studio range.
BYTE MaskAt(const BYTE* plane, INT stride, INT width, INT height, bool isLuma, double column,
            double row) {
    const double x = std::clamp(column, 0.0, width - 1.0), y = std::clamp(row, 0.0, height - 1.0);
    const INT x0 = static_cast<INT>(x), y0 = static_cast<INT>(y);
    const INT x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    const double fx = x - x0, fy = y - y0;
    auto at = [&](INT px, INT py) {
        return double(plane[static_cast<long long>(py) * stride + px]);
    };
    const double value = (at(x0, y0) * (1 - fx) + at(x1, y0) * fx) * (1 - fy) +
                         (at(x0, y1) * (1 - fx) + at(x1, y1) * fx) * fy;
    const double level = isLuma ? (value - 16) * 255 / 219 : value;
    return static_cast<BYTE>(std::clamp(level + 0.5, 0.0, 255.0));
}

INT MaskFrame(PixImage* target, PixImage* base, PixImage* source, const MediaSample* frame) {
    PixelView under, picture;
    INT stride = 0;
    bool isLuma = false;
    const BYTE* plane = MaskPlane(frame, stride, isLuma);
    if (!plane || !target || !ViewOf32(base, under) || !ViewOf32(source, picture)) return 0;
    const INT frameWidth = frame->planar.width, frameHeight = frame->planar.height;
    std::unique_ptr<CPicture> masked(NewPicture32(picture.width, picture.height));
    std::unique_ptr<CPicture> result(new CPicture);
    if (!masked || !PixCopy(result.get(), base)) return 0;
    const PixelView maskedView{masked->m_pixels, picture.width, picture.height, masked->m_stride};
    CopyPixels(picture, maskedView);
    const double scaleX = double(frameWidth) / picture.width;
    const double scaleY = double(frameHeight) / picture.height;
    for (INT row = 0; row < picture.height; ++row) {
        // The frame's rows run top-down; the picture's last row in memory is its top.
        const double frameRow = (picture.height - 1 - row + 0.5) * scaleY - 0.5;
        BYTE* pixel = maskedView.Row(row);
        for (INT x = 0; x < picture.width; ++x, pixel += 4) {
            const BYTE mask = MaskAt(plane, stride, frameWidth, frameHeight, isLuma,
                                     (x + 0.5) * scaleX - 0.5, frameRow);
            pixel[3] = static_cast<BYTE>(DivideBy255(pixel[3] * mask));
        }
    }
    PixelView resultView;
    if (!ViewOf32(result.get(), resultView)) return 0;
    const INT columns = std::min(resultView.width, maskedView.width);
    for (INT row = 0; row < std::min(resultView.height, maskedView.height); ++row)
        BlendRowOver(resultView.Row(row), maskedView.Row(row), columns, 255);
    return PixCopy(target, result.get());
}

}  // namespace

extern "C" INT PixMaskFrame(PixImage* target, PixImage* base, PixImage* source,
                            const MediaSample* frame) {
    return win::GuardedCall(0, [&] { return MaskFrame(target, base, source, frame); });
}
