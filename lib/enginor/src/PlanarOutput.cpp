/*
 * Turns a rendered canvas into a planar video sample and fills in the description of a video
 * stream. Convert writes into one sample and one block of planes that it reuses from call to call,
 * so each conversion overwrites the one before.
 */
#include "PlanarOutput.h"

#include <cmath>
#include <new>

#include "FrameTiming.h"
#include "base/media/PlanarFrameBuffer.h"
#include "base/media/StreamInfo.h"

namespace {

constexpr INT kYv12 = 0x32315659;  // "YV12" in memory order
constexpr INT kYv12Bits = 12;

}  // namespace

MediaSample* PlanarOutput::Convert(PixImage* canvas, LONGLONG frame, double rate) {
    const INT width = PixWidth(canvas);
    const INT height = PixHeight(canvas);
    PlanarFrame& planes = m_sample.planar;
    // The planes are laid out again on the first call or a change of size; otherwise the existing
    // block is written over.
    if (m_planes.empty() || planes.width != width || planes.height != height)
        LayOutBlackPlanarFrame(width, height, m_planes, m_sample);
    if (!ConvertToPlanar(RenderPool::Shared(), canvas, planes)) return nullptr;
    // Stamps come from the frame number, not from added durations: at 30 frames per second frame 3
    // is stamped 1000000, while three durations of 333333 make 999999.
    m_sample.time = m_sample.time2 = FrameStamp(frame, rate);
    m_sample.duration = static_cast<INT>(std::llround(1.0e7 / rate));
    return &m_sample;
}

HRESULT DescribeVideoStream(INT width, INT height, double rate, LONGLONG frames, double seconds,
                            IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    const ComPtr<CStreamInfo> made(new (std::nothrow) CStreamInfo);
    if (!made) return E_OUTOFMEMORY;
    StreamDesc desc{};
    desc.StreamType = STREAM_TYPE_VIDEO;
    desc.StreamLength = seconds;
    desc.VideoInfo.Width = width;
    desc.VideoInfo.Height = height;
    desc.VideoInfo.FrameRate = rate;
    desc.VideoInfo.TotalFrame = static_cast<INT>(frames);
    desc.VideoInfo.Compression = kYv12;
    desc.VideoInfo.BitsDepth = kYv12Bits;
    const HRESULT set = made->SetStreamDesc(&desc);
    if (FAILED(set)) return set;
    // The caller's reference comes from QueryInterface, whose result is also the answer.
    return made->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(info));
}
