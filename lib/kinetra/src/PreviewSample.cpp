/*
 * Builds a black, opaque frame in one allocation and points the sample's planes into it, so those
 * pointers hold only until the next successful Make.
 */
#include "PreviewSample.h"

#include <cstring>

bool PreviewSample::Make(INT width, INT height) {
    if (width < 1 || height < 1) return false;
    // Rounded up so that odd edges keep their colour: 5 x 3 gives chroma planes of 3 x 2, thus 2 *
    // 15 + 2 * 6 = 42 bytes before the spare ones.
    const INT chromaWidth = (width + 1) / 2, chromaHeight = (height + 1) / 2;
    const std::size_t luma = static_cast<std::size_t>(width) * height;
    const std::size_t chroma = static_cast<std::size_t>(chromaWidth) * chromaHeight;
    m_buffer.assign(2 * luma + 2 * chroma + SAMPLE_SPARE_BYTES, 0);
    BYTE* y = m_buffer.data();
    BYTE* v = y + luma;
    BYTE* u = v + chroma;
    BYTE* alpha = u + chroma;
    std::memset(y, 16, luma);
    std::memset(v, 128, 2 * chroma);
    std::memset(alpha, 255, luma);

    m_sample = MediaSample{};
    m_sample.kind = SAMPLE_KIND_VIDEO;
    PlanarFrame& frame = m_sample.planar;
    frame.layout = SAMPLE_LAYOUT_PLANAR;
    frame.format = SAMPLE_PLANAR_FORMAT;
    frame.y = y;
    frame.u = u;
    frame.v = v;
    frame.alpha = alpha;
    frame.width = width;
    frame.height = height;
    frame.yStride = width;
    frame.uStride = chromaWidth;
    frame.vStride = chromaWidth;
    m_sample.time = SAMPLE_TIME_UNSET;
    m_sample.time2 = SAMPLE_TIME_UNSET;
    return true;
}
