/*
 * Resizes the input stream's pictures to planar frames of a chosen size. GetSample pulls a sample,
 * PlanarInput converts a 32-bit bitmap if need be, PlanResize chooses the rectangles and Scale
 * fills the output. Describe announces the same size and the planar format to whoever reads the
 * stream's description. The converted picture and the result live in buffers of the stage that are
 * reused from sample to sample.
 */
#include "VideoResizer.h"

#include <libyuv/convert.h>
#include <libyuv/scale.h>

#include <cstdlib>

#include "base/com/Trace.h"
#include "base/media/PlanarFrameBuffer.h"

namespace {

// "YV12" with its characters in memory order.
constexpr INT kPlanarFourCC = 'Y' | 'V' << 8 | '1' << 16 | '2' << 24;
// Eight bits of luma for each pixel, plus two chroma bytes shared by four pixels.
constexpr INT kPlanarBits = 12;

bool IsSide(INT side) {
    return side >= 1 && side <= CVideoResizer::kMaxSide;
}

}  // namespace

HRESULT CVideoResizer::SetSize(INT width, INT height) {
    // Two zeros together ask for the input's own size; a single zero, such as 0 x 480, is refused
    // by IsSide.
    const bool ownSize = width == 0 && height == 0;
    if (!ownSize && !(IsSide(width) && IsSide(height))) return E_INVALIDARG;
    // No accepted pair of sides packs to 0, which leaves that value free to mean the input's size
    // in OutputSizeFor.
    m_size = static_cast<std::uint64_t>(width) << 32 | static_cast<std::uint32_t>(height);
    return S_OK;
}

HRESULT CVideoResizer::SetResizeStyle(INT style) {
    if (style < RESIZE_STYLE_STRETCH || style > RESIZE_STYLE_FILL) return E_INVALIDARG;
    m_style = style;
    return S_OK;
}

HRESULT CVideoResizer::SetInterpolation(INT filter) {
    if (filter != RESIZE_FILTER_AUTO && filter != RESIZE_FILTER_BILINEAR) return E_INVALIDARG;
    m_filter = filter;
    return S_OK;
}

CVideoResizer::Size CVideoResizer::OutputSizeFor(INT inputWidth, INT inputHeight) const {
    const std::uint64_t size = m_size;
    if (size == 0) return {inputWidth, inputHeight};
    return {static_cast<INT>(size >> 32), static_cast<INT>(size & 0xFFFFFFFFu)};
}

// The picture aspect is left as the input states it; size and format are replaced.
void CVideoResizer::Describe(StreamDesc& desc) {
    const Size size = OutputSizeFor(desc.VideoInfo.Width, desc.VideoInfo.Height);
    desc.VideoInfo.Width = size.width;
    desc.VideoInfo.Height = size.height;
    desc.VideoInfo.Compression = kPlanarFourCC;
    desc.VideoInfo.BitsDepth = kPlanarBits;
}

// The result is either the input's own sample or m_output, which the next resize overwrites, so a
// caller must be done with it by then. A failed allocation ends as a null sample.
MediaSample* CVideoResizer::GetSample() {
    if (!Input()) return nullptr;
    MediaSample* input = Input()->GetSample();
    if (!input) return nullptr;
    return win::GuardedCall(static_cast<MediaSample*>(nullptr), [&] { return Resize(*input); });
}

MediaSample* CVideoResizer::Resize(MediaSample& input) {
    const PlanarFrame* planar = PlanarInput(input);
    if (!planar) return nullptr;
    const Size size = OutputSizeFor(planar->width, planar->height);
    // The pointer comparison tells a planar input from a converted bitmap. A planar one of the
    // right size is passed on without a copy, whatever the style; a converted one still has to be
    // brought into m_output.
    if (planar == &input.planar && size.width == planar->width && size.height == planar->height)
        return &input;
    const INT style = m_style;
    // Stretching ignores the aspect, so the input's description is not read for it. For the other
    // styles, 0 makes PlanResize use the picture's width over its height.
    const double aspect = style == RESIZE_STYLE_STRETCH ? 0.0 : InputDisplayAspect();
    // The frame is blackened before scaling because the plan may leave bars: a 16:9 picture fitted
    // into 640 x 480 fills 640 x 360 from row 60, and Scale does not touch the rows above and
    // below.
    LayOutBlackPlanarFrame(size.width, size.height, m_buffer, m_output);
    Scale(*planar,
          PlanResize(planar->width, planar->height, aspect, size.width, size.height, style));
    m_output.time = input.time;
    m_output.time2 = input.time2;
    m_output.duration = input.duration;
    return &m_output;
}

const PlanarFrame* CVideoResizer::PlanarInput(const MediaSample& input) {
    if (input.kind == SAMPLE_KIND_VIDEO && input.planar.layout == SAMPLE_LAYOUT_PLANAR &&
        input.planar.width > 0 && input.planar.height > 0 && input.planar.y && input.planar.u &&
        input.planar.v)
        return &input.planar;
    const BITMAPINFOHEADER& header = input.bitmap.header;
    if (input.kind != SAMPLE_KIND_VIDEO || input.bitmap.layout != SAMPLE_LAYOUT_BITMAP ||
        header.biBitCount != 32 || header.biWidth <= 0 || header.biHeight == 0 ||
        !input.bitmap.pixels) {
        TRACE_LINE(u"Cannot resize a sample of kind %d, layout %d", input.kind,
                   input.planar.layout);
        return nullptr;
    }
    // The bitmap header's height carries the row order in its sign, so the size uses its absolute
    // value and the sign is consulted again for the conversion.
    const INT width = header.biWidth;
    const INT height = std::abs(header.biHeight);
    LayOutBlackPlanarFrame(width, height, m_convertedBuffer, m_converted);
    PlanarFrame& converted = m_converted.planar;
    // A positive height is a bottom-up bitmap: a negative height makes libyuv read it upwards.
    libyuv::ARGBToI420(input.bitmap.pixels, width * 4, converted.y, converted.yStride, converted.u,
                       converted.uStride, converted.v, converted.vStride, width,
                       header.biHeight > 0 ? -height : height);
    return &converted;
}

// The displayed picture's width over its height: the input's stated aspect, else 0 (its pixels
// are square).
double CVideoResizer::InputDisplayAspect() const {
    // Read afresh for each resized sample, so a changed input or aspect takes effect at the next
    // one.
    StreamDesc desc{};
    if (!ReadInputDescription(desc)) return 0.0;
    const VideoInfo& video = desc.VideoInfo;
    if (video.xratio > 0 && video.yratio > 0)
        return static_cast<double>(video.xratio) / video.yratio;
    return 0.0;
}

void CVideoResizer::Scale(const PlanarFrame& input, const ResizePlan& plan) {
    const FrameRect& from = plan.source;
    const FrameRect& to = plan.target;
    // Both sides must not grow. 1920 x 1080 to 1280 x 720 uses the box filter, which averages the
    // pixels it merges; 640 x 480 to 1280 x 360 grows in width and stays bilinear.
    const bool reducing = to.width <= from.width && to.height <= from.height;
    const libyuv::FilterMode filter =
        m_filter == RESIZE_FILTER_AUTO && reducing ? libyuv::kFilterBox : libyuv::kFilterBilinear;
    PlanarFrame& output = m_output.planar;
    const auto at = [](BYTE* plane, INT stride, INT x, INT y) { return plane + y * stride + x; };
    // The chroma planes have half the luma's resolution each way, so their offsets are halved.
    // This is exact because PlanResize gives even offsets: luma row 60 pairs with chroma row 30,
    // while an odd offset would shift colour against brightness.
    libyuv::I420Scale(at(input.y, input.yStride, from.x, from.y), input.yStride,
                      at(input.u, input.uStride, from.x / 2, from.y / 2), input.uStride,
                      at(input.v, input.vStride, from.x / 2, from.y / 2), input.vStride, from.width,
                      from.height, at(output.y, output.yStride, to.x, to.y), output.yStride,
                      at(output.u, output.uStride, to.x / 2, to.y / 2), output.uStride,
                      at(output.v, output.vStride, to.x / 2, to.y / 2), output.vStride, to.width,
                      to.height, filter);
}
