// Turning a decoded photo upright from its EXIF orientation, with libyuv's mirror and quarter
// turns. The orientations describe the picture shown top-down; our rows are bottom-up, and seen
// through that vertical flip a clockwise quarter turn becomes an anticlockwise one, while
// mirroring left to right stays what it is.
#include <libyuv/planar_functions.h>
#include <libyuv/rotate_argb.h>

#include <memory>

#include "Codecs.h"

namespace {

PixelView ViewOf(const CPicture& picture, INT width, INT height) {
    return {picture.m_pixels, width, height, picture.m_stride};
}

CPicture* Turned(const PixelView& source, libyuv::RotationMode mode) {
    const bool quarter = mode == libyuv::kRotate90 || mode == libyuv::kRotate270;
    CPicture* turned = quarter ? NewPicture32(source.height, source.width)
                               : NewPicture32(source.width, source.height);
    if (!turned) return nullptr;
    libyuv::ARGBRotate(source.pixels, static_cast<int>(source.stride), turned->m_pixels,
                       turned->m_stride, source.width, source.height, mode);
    return turned;
}

CPicture* Mirrored(const PixelView& source) {
    CPicture* mirrored = NewPicture32(source.width, source.height);
    if (!mirrored) return nullptr;
    libyuv::ARGBMirror(source.pixels, static_cast<int>(source.stride), mirrored->m_pixels,
                       mirrored->m_stride, source.width, source.height);
    return mirrored;
}

CPicture* RowsReversed(const PixelView& source) {
    CPicture* reversed = NewPicture32(source.width, source.height);
    if (!reversed) return nullptr;
    libyuv::ARGBCopy(source.pixels, static_cast<int>(source.stride), reversed->m_pixels,
                     reversed->m_stride, source.width, -source.height);
    return reversed;
}

CPicture* TurnedThenMirrored(const PixelView& source, libyuv::RotationMode mode) {
    std::unique_ptr<CPicture> turned(Turned(source, mode));
    if (!turned) return nullptr;
    return Mirrored(ViewOf(*turned, source.height, source.width));
}

}  // namespace

CPicture* Reoriented(const PixelView& source, int orientation) {
    switch (orientation) {
        case 2:
            return Mirrored(source);
        case 3:
            return Turned(source, libyuv::kRotate180);
        case 4:
            return RowsReversed(source);
        case 5:
            return TurnedThenMirrored(source, libyuv::kRotate270);
        case 6:
            return Turned(source, libyuv::kRotate270);
        case 7:
            return TurnedThenMirrored(source, libyuv::kRotate90);
        case 8:
            return Turned(source, libyuv::kRotate90);
        default:
            return Turned(source, libyuv::kRotate0);
    }
}
