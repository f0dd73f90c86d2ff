/*
 * Plays a caption template as a video stream of YV12 frames. Create clones the template, so later
 * changes to the source do not reach the stream, and Prepare describes the format. Seek and Next
 * only move m_frame; GetSample then renders that frame over a default picture and converts it into
 * the planes of m_sample. That one sample is reused, so a caller must finish with it before asking
 * for the next.
 */
#include "CaptionStreamObj.h"

#include <cmath>
#include <new>

#include "CaptionLibrary.h"
#include "CaptionResourceObj.h"
#include "base/media/PlanarFrameBuffer.h"
#include "base/picture/YuvConversion.h"

namespace {

constexpr double kStreamSeconds = 5.0;
constexpr INT kBitrate = 512000;
constexpr INT kYv12 = 0x32315659;
constexpr INT kYv12Bits = 12;
constexpr INT kScaleAveraging = 2;
constexpr double kMinFrameRate = 0.00001;
constexpr double kHundredNanoseconds = 10000000.0;

}  // namespace

HRESULT CCaptionStreamObj::Create(CCaptionResourceObj& source, IMediaStream** out) {
    auto* stream =
        new (std::nothrow) CCaptionStreamObj(source.RenderWidth(), source.RenderHeight());
    if (!stream) return E_OUTOFMEMORY;
    const ComPtr<CCaptionStreamObj> holder(stream);
    ComPtr<ICaptionResource> clone;
    // A template that cannot be cloned still gives a stream, but one without info: Seek then
    // returns -1 and GetSample null.
    if (SUCCEEDED(source.Clone(clone.Put())) && !stream->Prepare(clone)) return E_OUTOFMEMORY;
    return stream->QueryInterface(IID_IMediaStream, reinterpret_cast<void**>(out));
}

CCaptionStreamObj::CCaptionStreamObj(INT width, INT height) : m_width(width), m_height(height) {}

bool CCaptionStreamObj::Prepare(ComPtr<ICaptionResource> clone) {
    LayOutBlackPlanarFrame(m_width, m_height, m_planes, m_sample);
    const ComPtr<CStreamInfo> info(new (std::nothrow) CStreamInfo);
    if (!info) return false;
    StreamDesc desc{};
    desc.StreamType = 2;
    desc.StreamLength = kStreamSeconds;
    desc.Bitrate = kBitrate;
    desc.VideoInfo.Width = m_width;
    desc.VideoInfo.Height = m_height;
    desc.VideoInfo.FrameRate = kFrameRate;
    desc.VideoInfo.TotalFrame = kTotalFrames;
    desc.VideoInfo.Compression = kYv12;
    desc.VideoInfo.BitsDepth = kYv12Bits;
    if (FAILED(info->SetStreamDesc(&desc))) return false;
    // Set only after every step that can fail, since Format and the methods built on it take
    // m_info as the sign of a usable stream.
    m_info = info;
    m_template = std::move(clone);
    return true;
}

HRESULT CCaptionStreamObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

const VideoInfo* CCaptionStreamObj::Format() const {
    return m_info ? m_info->GetVideoInfo() : nullptr;
}

HRESULT CCaptionStreamObj::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    if (!m_info) return E_FAIL;
    *info = m_info.Get();
    m_info->AddRef();
    return S_OK;
}

HRESULT CCaptionStreamObj::SetFormat(INT) {
    return E_NOTIMPL;
}

double CCaptionStreamObj::Seek(double seconds, INT) {
    const VideoInfo* format = Format();
    // NaN needs its own test: it compares false with everything and would reach the cast to INT
    // below.
    if (!format || std::isnan(seconds) || seconds > m_info->GetLength()) return -1.0;
    if (seconds < 0.0) {
        m_frame = 0;
        return 0.0;
    }
    // Rounds to the nearest frame: at 25 frames a second, 1.03 s gives 25.75 + 0.5, so frame 26.
    // The time returned is the one asked for, not that of the frame.
    m_frame = static_cast<INT>(seconds * format->FrameRate + 0.5);
    return seconds;
}

MediaSample* CCaptionStreamObj::GetSample() {
    const VideoInfo* format = Format();
    if (!format || !m_template || m_frame > format->TotalFrame) return nullptr;
    LoadBackground();
    if (!m_working) m_working.reset(PixCreate());
    // The background is copied anew for each sample, because RenderFrame draws the caption over
    // whatever the picture holds.
    if (!m_background || !m_working || !PixCopy(m_working.get(), m_background.get()))
        return nullptr;
    m_template->RenderFrame(m_working.get(), static_cast<UINT>(m_frame),
                            static_cast<UINT>(format->TotalFrame));
    PlanarFrame& planes = m_sample.planar;
    if (!ConvertBitmapToYUV420(PixHeader(m_working.get()), planes.y, planes.u, planes.v,
                               planes.yStride, planes.uStride, planes.vStride,
                               PixBits(m_working.get())))
        return nullptr;
    const double rate = format->FrameRate;
    const double seconds = rate < kMinFrameRate ? 0.0 : m_frame / rate;
    // Frame 50 at 25 frames a second is 2.0 s, or 20000000 units.
    m_sample.time = m_sample.time2 = static_cast<LONGLONG>(seconds * kHundredNanoseconds);
    return &m_sample;
}

// If Default.jpg cannot be read, the new picture is kept as it is and the file is not tried again.
void CCaptionStreamObj::LoadBackground() {
    if (m_background) return;
    m_background = NewPicture(m_width, m_height);
    const std::u16string path = CCaptionLibrary::TitlesFolder() + u"Default.jpg";
    const OwnedPicture picture(PixCreate());
    if (m_background && picture && PixLoad(picture.get(), path.c_str()))
        PixResample(m_background.get(), picture.get(), kScaleAveraging);
}

INT CCaptionStreamObj::Next() {
    const VideoInfo* format = Format();
    if (!format) return 0;
    // Stops one past TotalFrame: with a total of 125, the step to 125 returns 1 and the step to
    // 126 returns 0, after which GetSample gives null until a Seek.
    if (m_frame <= format->TotalFrame) ++m_frame;
    return m_frame <= format->TotalFrame ? 1 : 0;
}

// The position is a frame number, whereas Seek works in seconds.
double CCaptionStreamObj::Position() {
    return Format() ? static_cast<double>(m_frame) : 0.0;
}
