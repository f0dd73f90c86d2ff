/*
 * Renders a motion frame by frame on a still picture and hands the frames out as timed samples.
 * Create loads the picture and sizes the sample from it before anyone gets the stream, so the
 * other methods can count on both. The frame counter drives everything: Seek and Next move it,
 * GetSample draws the frame it names and derives the sample's time from it, and the millisecond
 * position follows it. The methods without a lock of their own, such as StreamInfo and
 * UpdatePosition, are called with m_lock held.
 */
#include "MotionResStreamObj.h"

#include <cmath>
#include <new>
#include <string>
#include <utility>

#include "base/com/Trace.h"
#include "journa/Journa.h"

namespace {

// Matches the frame count: 125 frames at 25 per second.
constexpr double kStreamSeconds = 5.0;
constexpr INT kFrameBits = 32;
constexpr DWORD kOpaqueBlack = 0xFF000000;
constexpr double kMinFrameRate = 0.00001;
constexpr double kHundredNanoseconds = 10000000.0;
// Seeks beyond this are refused: their frame numbers would not fit the counters.
constexpr double kMaxSeekSeconds = 1e9;

LONGLONG RoundedToInt64(double value) {
    // Adding a half and cutting off the fraction rounds to nearest only for values of 0 and above,
    // such as 62.5 to 63; the callers pass no others.
    return static_cast<LONGLONG>(value + 0.5);
}

}  // namespace

HRESULT CMotionResStreamObj::Create(IUnknown* motionObject, IMediaStream** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    ComPtr<IMotionResource> motion;
    const HRESULT queried = motionObject->QueryInterface(IID_IMotionResource, motion.PutVoid());
    if (FAILED(queried)) return queried;
    const ComPtr<CMotionResStreamObj> stream(new (std::nothrow)
                                                 CMotionResStreamObj(std::move(motion)));
    if (!stream) return E_OUTOFMEMORY;
    // The picture must be loaded first, since the sample takes its width and height.
    if (!stream->LoadMotionImage(u"Motion.jpg")) return E_FAIL;
    PixImage* picture = stream->m_picture.get();
    if (!stream->m_sample.Make(PixWidth(picture), PixHeight(picture))) return E_FAIL;
    return stream->QueryInterface(IID_IMediaStream, reinterpret_cast<void**>(out));
}

CMotionResStreamObj::CMotionResStreamObj(ComPtr<IMotionResource> motion)
    : m_motion(std::move(motion)) {}

HRESULT CMotionResStreamObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

CStreamInfo* CMotionResStreamObj::StreamInfo() {
    if (m_info) return m_info.Get();
    const ComPtr<CStreamInfo> info(new (std::nothrow) CStreamInfo);
    if (!info) return nullptr;
    StreamDesc desc{};
    desc.StreamLength = kStreamSeconds;
    desc.VideoInfo.Width = PixWidth(m_picture.get());
    desc.VideoInfo.Height = PixHeight(m_picture.get());
    desc.VideoInfo.FrameRate = kFrameRate;
    desc.VideoInfo.TotalFrame = kTotalFrames;
    desc.VideoInfo.BitsDepth = kFrameBits;
    if (FAILED(info->SetStreamDesc(&desc))) return nullptr;
    // Kept only once the description is set, so a failed attempt is made again on the next call.
    m_info = info;
    return m_info.Get();
}

double CMotionResStreamObj::FrameRate() {
    CStreamInfo* info = StreamInfo();
    const VideoInfo* format = info ? info->GetVideoInfo() : nullptr;
    return format ? format->FrameRate : 0.0;
}

void CMotionResStreamObj::UpdatePosition() {
    const double rate = FrameRate();
    // Frame 50 at 25 frames per second gives 2000 ms. A rate too near zero to divide by leaves the
    // position as it was.
    if (rate >= kMinFrameRate) m_position = RoundedToInt64(m_frame * 1000 / rate);
}

HRESULT CMotionResStreamObj::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    CSingleLock lock(&m_lock);
    CStreamInfo* made = StreamInfo();
    if (!made) return E_FAIL;
    *info = made;
    // This reference is the caller's; the stream keeps its own in m_info.
    made->AddRef();
    return S_OK;
}

HRESULT CMotionResStreamObj::SetFormat(INT) {
    return E_NOTIMPL;
}

double CMotionResStreamObj::Seek(double seconds, INT) {
    CSingleLock lock(&m_lock);
    // Written as a negated range so that NaN, which fails every comparison, is refused too. A
    // refused seek moves nothing.
    if (!(seconds >= 0.0 && seconds <= kMaxSeekSeconds)) return -1.0;
    m_position = RoundedToInt64(seconds * 1000);
    // Seeking to 2.5 s sets 2500 ms and frame 63, from 62.5. The next UpdatePosition works from
    // the frame and makes it 2520 ms.
    m_frame = RoundedToInt64(seconds * FrameRate());
    return seconds;
}

MediaSample* CMotionResStreamObj::GetSample() {
    CSingleLock lock(&m_lock);
    CStreamInfo* info = StreamInfo();
    const VideoInfo* format = info ? info->GetVideoInfo() : nullptr;
    // Null marks the end of the stream. Frame 125 itself is still drawn, so frames 0 to 125 make
    // 126, which is why DoMotion is given TotalFrame + 1 as its count.
    if (!format || m_frame > format->TotalFrame) return nullptr;
    PixImage* picture = m_picture.get();
    const INT width = PixWidth(picture), height = PixHeight(picture);
    if (!m_frameImage) m_frameImage.reset(PixCreate());
    PixImage* frameImage = m_frameImage.get();
    // The frame image is reused between calls and resized only when its size or the picture's
    // differs.
    const bool sized =
        frameImage && ((PixWidth(frameImage) == width && PixHeight(frameImage) == height) ||
                       PixSetSize(frameImage, width, height, kFrameBits));
    if (sized) {
        // Cleared for every frame: the moved picture may not cover it all, and the frame before
        // would show through.
        PixFill(frameImage, kOpaqueBlack);
        const INT frame = static_cast<INT>(m_frame);
        if (FAILED(m_motion->DoMotion(frameImage, picture, frame, format->TotalFrame + 1))) {
            // The planes are not rewritten then, but the sample is still returned, with the new
            // frame's time.
            TRACE_LINE(u"do motion fail!cur frame :%d", frame);
        } else {
            PlanarFrame& planes = m_sample.Sample()->planar;
            PixToYuv420(planes.y, planes.yStride, planes.u, planes.uStride, planes.v,
                        planes.vStride, frameImage);
        }
    }
    const double rate = format->FrameRate;
    const double seconds = rate < kMinFrameRate ? 0.0 : m_frame / rate;
    MediaSample* sample = m_sample.Sample();
    // Frame 50 lies at 2 s, which is 20,000,000 units of 100 ns.
    sample->time = sample->time2 = RoundedToInt64(seconds * kHundredNanoseconds);
    return sample;
}

INT CMotionResStreamObj::Next() {
    CSingleLock lock(&m_lock);
    // Not stopped at the last frame; GetSample answers null once the counter is past it.
    ++m_frame;
    UpdatePosition();
    return 1;
}

double CMotionResStreamObj::Position() {
    CSingleLock lock(&m_lock);
    UpdatePosition();
    return static_cast<double>(m_frame);
}

bool CMotionResStreamObj::LoadMotionImage(LPCWSTR name) {
    char16_t folder[1024];
    GetAppFolder(folder, sizeof folder / sizeof folder[0]);
    const std::u16string path = std::u16string(folder) + u"/Path/" + name;
    OwnedPicture picture(PixCreate());
    if (picture) PixLoad(picture.get(), path.c_str());
    // Whether pixels are there decides, not what PixLoad answers. Only a picture that has them
    // becomes m_picture.
    if (!PixBits(picture.get())) {
        TRACE_LINE(u"Load Img Fail!");
        return false;
    }
    m_picture = std::move(picture);
    return true;
}
