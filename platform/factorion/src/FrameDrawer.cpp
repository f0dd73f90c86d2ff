/*
 * Checks a sample, then scales and converts it into 32-bit rows. Both public ways of drawing end
 * in Draw, which knows nothing of bars or picture objects: the letterboxed way gives it a
 * rectangle inside a slot, the picture way the last row and a negative stride. The scaling buffer
 * is the only state kept between calls, so one drawer must not be used by two threads at once.
 */
#include "FrameDrawer.h"

#include <libyuv/convert_argb.h>
#include <libyuv/planar_functions.h>
#include <libyuv/scale.h>
#include <libyuv/scale_argb.h>

#include <cstdlib>

#include "pixara/Pixara.h"

namespace {

constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;

// The strides must cover a full row, with chroma widths rounded up: a frame 5 pixels wide needs 3
// bytes per chroma row. This also refuses planes with negative strides.
bool IsPlanar(const MediaSample& sample) {
    const PlanarFrame& frame = sample.planar;
    return frame.layout == SAMPLE_LAYOUT_PLANAR && frame.width > 0 && frame.height > 0 && frame.y &&
           frame.u && frame.v && frame.yStride >= frame.width &&
           frame.uStride >= (frame.width + 1) / 2 && frame.vStride >= (frame.width + 1) / 2;
}

// The height may be negative, which marks a top-down bitmap, but not zero.
bool IsBitmap(const MediaSample& sample) {
    const BitmapFrame& frame = sample.bitmap;
    return frame.layout == SAMPLE_LAYOUT_BITMAP && frame.header.biBitCount == 32 &&
           frame.header.biWidth > 0 && frame.header.biHeight != 0 && frame.pixels;
}

}  // namespace

bool IsDrawableFrame(const MediaSample& sample) {
    return sample.kind == SAMPLE_KIND_VIDEO && (IsPlanar(sample) || IsBitmap(sample));
}

bool FrameDrawer::Draw(const MediaSample& sample, std::uint8_t* target, INT stride, INT width,
                       INT height) {
    if (!IsDrawableFrame(sample) || width <= 0 || height <= 0) return false;
    // A sample that is drawable but no bitmap has passed the planar check, so the code after this
    // block may use its planes.
    if (IsBitmap(sample)) {
        const BITMAPINFOHEADER& header = sample.bitmap.header;
        // A positive height is a bottom-up bitmap: a negative one makes libyuv read it upwards.
        const INT rows = std::abs(header.biHeight);
        return libyuv::ARGBScale(sample.bitmap.pixels, header.biWidth * 4, header.biWidth,
                                 header.biHeight > 0 ? -rows : rows, target, stride, width, height,
                                 libyuv::kFilterBilinear) == 0;
    }
    const PlanarFrame& frame = sample.planar;
    // At equal size the frame is converted straight into the target, without the scaling buffer.
    if (frame.width == width && frame.height == height)
        return libyuv::I420ToARGB(frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                                  frame.vStride, target, stride, width, height) == 0;
    const INT chromaWidth = (width + 1) / 2;
    // The three planes lie one after another in a single buffer. A 5 x 3 target takes 15 luma
    // bytes and 3 * 2 = 6 for each chroma plane, 27 in all.
    const std::size_t lumaBytes = static_cast<std::size_t>(width) * height;
    const std::size_t chromaBytes = static_cast<std::size_t>(chromaWidth) * ((height + 1) / 2);
    m_scaled.resize(lumaBytes + 2 * chromaBytes);
    BYTE* y = m_scaled.data();
    BYTE* u = y + lumaBytes;
    BYTE* v = u + chromaBytes;
    if (libyuv::I420Scale(frame.y, frame.yStride, frame.u, frame.uStride, frame.v, frame.vStride,
                          frame.width, frame.height, y, width, u, chromaWidth, v, chromaWidth,
                          width, height, libyuv::kFilterBilinear) != 0)
        return false;
    return libyuv::I420ToARGB(y, width, u, chromaWidth, v, chromaWidth, target, stride, width,
                              height) == 0;
}

bool FrameDrawer::DrawLetterboxed(const MediaSample& sample, PictureSize display, INT width,
                                  INT height, FrameSlot& slot) {
    if (!IsDrawableFrame(sample) || width <= 0 || height <= 0) return false;
    const FrameRect picture = LetterboxRect(width, height, display);
    // With an unchanged layout the bars from the last frame are still right and only the picture
    // is overwritten. When size or rectangle changes, the whole slot is painted black, or parts of
    // the old picture would stay visible in the new bars.
    if (slot.width != width || slot.height != height || !(slot.picture == picture)) {
        slot.pixels.resize(static_cast<std::size_t>(width) * height * 4);
        slot.width = width;
        slot.height = height;
        slot.picture = picture;
        libyuv::ARGBRect(slot.pixels.data(), slot.Stride(), 0, 0, width, height, kOpaqueBlack);
    }
    // The address of the picture's top left pixel. Draw then steps by the slot's full stride,
    // which skips the bars at both sides.
    std::uint8_t* at = slot.pixels.data() + static_cast<std::size_t>(picture.y) * slot.Stride() +
                       static_cast<std::size_t>(picture.x) * 4;
    return Draw(sample, at, slot.Stride(), picture.width, picture.height);
}

// A picture that is returned is the caller's to free; one that could not be sized or drawn is
// freed here.
PixImage* FrameDrawer::DrawPicture(const MediaSample& sample, PictureSize size) {
    if (!IsDrawableFrame(sample)) return nullptr;
    PixImage* picture = PixCreate();
    if (!picture) return nullptr;
    if (PixSetSize(picture, size.width, size.height, 32)) {
        // The picture's rows are bottom-up: fill them from the last row upwards.
        const INT stride = PixStride(picture);
        // With 480 rows this is 479 strides past the first, so the frame's top row lands in the
        // last row and the negative stride ends at the first.
        std::uint8_t* lastRow =
            PixBits(picture) + static_cast<std::size_t>(size.height - 1) * stride;
        if (Draw(sample, lastRow, -stride, size.width, size.height)) return picture;
    }
    PixFree(picture);
    return nullptr;
}
