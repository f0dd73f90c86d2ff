/*
 * Sizes one contiguous block and points the sample's planes into it, so those pointers hold only
 * until the vector reallocates or is destroyed.
 */
#include "base/media/PlanarFrameBuffer.h"

#include <algorithm>

void LayOutBlackPlanarFrame(INT width, INT height, std::vector<BYTE>& buffer, MediaSample& sample) {
    // Rounding up covers an odd last column or row: 5 x 3 gives 3 x 2 chroma, so 15 + 2 * 6 + 512
    // = 539 bytes.
    const INT chromaWidth = (width + 1) / 2;
    const std::size_t luma = std::size_t(width) * height;
    const std::size_t chroma = std::size_t(chromaWidth) * ((height + 1) / 2);
    buffer.assign(luma + 2 * chroma + SAMPLE_SPARE_BYTES, 128);
    std::fill_n(buffer.begin(), luma, BYTE{16});
    sample.kind = SAMPLE_KIND_VIDEO;
    PlanarFrame& frame = sample.planar;
    frame.layout = SAMPLE_LAYOUT_PLANAR;
    frame.format = SAMPLE_PLANAR_FORMAT;
    frame.y = buffer.data();
    frame.v = buffer.data() + luma;
    frame.u = buffer.data() + luma + chroma;
    frame.alpha = nullptr;
    frame.width = width;
    frame.height = height;
    frame.yStride = width;
    frame.uStride = frame.vStride = chromaWidth;
}
