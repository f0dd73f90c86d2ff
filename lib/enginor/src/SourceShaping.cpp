/*
 * Works out picture sizes and makes the picture a clip is drawn from. ShapeSourcePicture runs a
 * frame through crop, turn and flip, making a new picture only for the steps that apply, then
 * copies or scales the last one into the target. DecodeBoxFor goes the other way, from the drawn
 * size back to the size to decode at, and CropIn fits the crop to whatever size was decoded; both
 * need the size of the full source for that.
 */
#include "SourceShaping.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

INT AtLeastOne(double value) {
    return std::max<INT>(1, static_cast<INT>(std::llround(value)));
}

bool IsSideways(const VideoSettings& video) {
    return video.angle == 90 || video.angle == 270;
}

bool HasCrop(const VideoSettings& video) {
    // Four zeros mean no crop.
    return video.crop != std::array<INT, 4>{};
}

// The crop rectangle in the pixels of a picture of `have` made from a source of `full`.
std::array<INT, 4> CropIn(const VideoSettings& video, PictureSize full, PictureSize have) {
    if (!HasCrop(video) || full.width <= 0 || full.height <= 0)
        return {0, 0, have.width, have.height};
    // With a 1600 x 1200 source decoded at 800 x 600, both factors are 0.5 and the crop {400, 200,
    // 1200, 800} becomes {200, 100, 600, 400}.
    const double sx = static_cast<double>(have.width) / full.width;
    const double sy = static_cast<double>(have.height) / full.height;
    std::array<INT, 4> rect{static_cast<INT>(std::lround(video.crop[0] * sx)),
                            static_cast<INT>(std::lround(video.crop[1] * sy)),
                            static_cast<INT>(std::lround(video.crop[2] * sx)),
                            static_cast<INT>(std::lround(video.crop[3] * sy))};
    // A narrow crop can round away in a reduced picture: 10 to 12 at a tenth gives 1 to 1, and the
    // right edge is moved to 2 so that a pixel remains.
    rect[2] = std::clamp(rect[2], rect[0] + 1, have.width);
    rect[3] = std::clamp(rect[3], rect[1] + 1, have.height);
    rect[0] = std::min(rect[0], rect[2] - 1);
    rect[1] = std::min(rect[1], rect[3] - 1);
    return rect;
}

// The rectangle (left, top, right, bottom as shown) of `source` copied into a new picture. Rows
// are bottom-up: shown row y is row height - 1 - y in memory.
OwnedPicture Cropped(PixImage* source, const std::array<INT, 4>& rect) {
    const INT width = rect[2] - rect[0];
    const INT height = rect[3] - rect[1];
    OwnedPicture cropped = NewPicture(width, height);
    if (!cropped) return {};
    const INT sourceHeight = PixHeight(source);
    const INT sourceStride = PixStride(source);
    const INT stride = PixStride(cropped.get());
    const BYTE* from = PixBits(source);
    BYTE* to = PixBits(cropped.get());
    // The crop's bottom shown row comes first in memory: with 600 rows and a bottom edge of 400,
    // copying starts at memory row 200, which is shown row 399.
    const INT firstRow = sourceHeight - rect[3];
    for (INT row = 0; row < height; ++row)
        std::memcpy(to + std::size_t(row) * stride,
                    from + std::size_t(firstRow + row) * sourceStride + std::size_t(rect[0]) * 4,
                    std::size_t(width) * 4);
    return cropped;
}

// Turned anticlockwise as shown; the image library turns anticlockwise as seen top-down, which
// is clockwise for bottom-up rows, hence the negative angle.
OwnedPicture Turned(PixImage* source, INT angle) {
    OwnedPicture turned(PixCreate());
    if (!turned || !PixRotate(turned.get(), source, -static_cast<double>(angle))) return {};
    return turned;
}

}  // namespace

PictureSize SubPictureSize(INT width, INT height, double ratioX, double ratioY, INT scale) {
    // The scale is a percentage: 1920 x 1080 with ratios of 0.5 and a scale of 50 gives 480 x 270.
    const double s = scale / 100.0;
    return {AtLeastOne(width * ratioX * s), AtLeastOne(height * ratioY * s)};
}

PictureSize ClipFrameSize(const ClipSettings& settings) {
    const VideoSettings& video = settings.video;
    PictureSize size{settings.sourceWidth, settings.sourceHeight};
    // A frame size that was set wins over the crop's size, and that over the source's. Whichever
    // is taken is the size before the turn, so the swap below applies to all three.
    if (video.frameWidth > 0)
        size = {video.frameWidth, video.frameHeight};
    else if (HasCrop(video))
        size = {video.crop[2] - video.crop[0], video.crop[3] - video.crop[1]};
    if (IsSideways(video)) std::swap(size.width, size.height);
    return {std::max(size.width, 1), std::max(size.height, 1)};
}

PictureSize DecodeBoxFor(PictureSize sourceSize, const VideoSettings& video, PictureSize size) {
    // The size asked for is that of the turned picture, while decoding comes before the turn, so
    // the sides are swapped back.
    PictureSize upright = size;
    if (IsSideways(video)) std::swap(upright.width, upright.height);
    if (!HasCrop(video)) return upright;
    const double cropWidth = std::max(1, video.crop[2] - video.crop[0]);
    const double cropHeight = std::max(1, video.crop[3] - video.crop[1]);
    // A crop 800 wide from a 1600 wide source, shown 400 wide, needs the whole source at 400 x
    // 1600 / 800 = 800.
    double width = upright.width * sourceSize.width / cropWidth;
    double height = upright.height * sourceSize.height / cropHeight;
    // A small crop of a huge photo would have it decoded nearly whole (a gigabyte for 16000 x
    // 16000): the box keeps its shape within kMaxDecodeBoxPixels, and such a crop is enlarged.
    if (const double area = width * height; area > kMaxDecodeBoxPixels) {
        // The root, because both sides shrink: 8192 x 8192 is four times the limit, so each side
        // is halved to 4096.
        const double shrink = std::sqrt(kMaxDecodeBoxPixels / area);
        width *= shrink;
        height *= shrink;
    }
    return {AtLeastOne(width), AtLeastOne(height)};
}

bool ShapeSourcePicture(PixImage* frame, PictureSize sourceSize, const VideoSettings& video,
                        PictureSize size, OwnedPicture& target) {
    // Borrowed: it points at the caller's frame or at one of the owned pictures below, which live
    // until the function returns.
    PixImage* working = frame;
    OwnedPicture cropped, turned, flipped;
    const PictureSize have{PixWidth(frame), PixHeight(frame)};
    const std::array<INT, 4> rect = CropIn(video, sourceSize, have);
    if (rect != std::array<INT, 4>{0, 0, have.width, have.height}) {
        cropped = Cropped(working, rect);
        if (!cropped) return false;
        working = cropped.get();
    }
    // The turn follows the crop, whose edges are given for the unturned source, and precedes the
    // flip, which therefore acts on the picture as turned.
    if (IsSideways(video)) {
        turned = Turned(working, video.angle);
        if (!turned) return false;
        working = turned.get();
    }
    // Values 1 to 3 become PixFlip's 0 to 2; others leave the picture unflipped.
    if (video.flip >= 1 && video.flip <= 3) {
        flipped.reset(PixFlip(working, video.flip - 1));
        if (!flipped) return false;
        working = flipped.get();
    }
    // Until here a failure leaves the target untouched; from here on it may be emptied or
    // replaced.
    if (!SizePicture(target, size.width, size.height)) return false;
    if (PixWidth(working) == size.width && PixHeight(working) == size.height)
        return PixCopy(target.get(), working) != 0;
    return PixScale(working, target.get(), 1) != 0;
}

bool SizePicture(OwnedPicture& picture, INT width, INT height) {
    if (picture && PixWidth(picture.get()) == width && PixHeight(picture.get()) == height)
        return true;
    // A kept picture still has its old pixels, a failed one leaves `picture` empty.
    picture = NewPicture(width, height);
    return static_cast<bool>(picture);
}
