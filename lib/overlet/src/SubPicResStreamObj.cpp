/*
 * Turns a sub-picture into a stream of finished frames. Create makes the object and Attach reads
 * the range and source once, then prepares a resized video or the path of a still; the other calls
 * rely on that. Seek and Next move a frame counter and, for a video, the source stream with it,
 * while GetSample gets the picture through FillFrame, has the sub-picture render it and stamps a
 * time worked out from the counter. The range is in milliseconds, Seek takes seconds and sample
 * times count 100 nanoseconds.
 */
#include "SubPicResStreamObj.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>

#include "OverletFiles.h"
#include "base/com/Bstr.h"
#include "base/media/PlanarFrameBuffer.h"
#include "base/resource/MediaFileInterfaces.h"
#include "factorion/FactorionLoader.h"
#include "factorion/StageInterfaces.h"
#include "win/guard.h"

namespace {

constexpr LONGLONG kMinLength = 1000;  // ms
constexpr double kMinFrameRate = 0.00001;
constexpr double kHundredNanoseconds = 10000000.0;
constexpr char16_t kDefaultPicture[] = u"Default.jpg";

// Rounds halves up from zero on: 2.5 gives 3 and 2.4 gives 2. The result must fit an INT, which is
// why Seek caps its product first.
INT Rounded(double value) {
    return static_cast<INT>(std::trunc(value + 0.5));
}

// The canvas every stream starts its frames from: the program's default picture scaled to the
// first canvas size asked for, made once for the process and kept to its end.
PixImage* DefaultPicture(INT width, INT height) {
    static std::mutex lock;
    static PixImage* picture = nullptr;
    std::lock_guard<std::mutex> hold(lock);
    if (picture) return picture;
    OwnedPicture made = NewPicture(width, height);
    if (!made) return nullptr;
    OwnedPicture loaded(PixCreate());
    const std::u16string path = overlet::ProgramFile(overlet::kPiPObjectFolder, kDefaultPicture);
    // A default picture that cannot be loaded does not fail the call: the canvas is kept as
    // NewPicture made it.
    if (loaded && PixLoad(loaded.get(), path.c_str())) PixScale(loaded.get(), made.get(), 0);
    picture = made.release();
    return picture;
}

}  // namespace

HRESULT CSubPicResStreamObj::Create(ISubPicResource* subPicture, INT canvasWidth, INT canvasHeight,
                                    IMediaStream** out) {
    if (!out) return E_FAIL;
    *out = nullptr;
    ComPtr<CSubPicResStreamObj> stream(new CSubPicResStreamObj);
    const HRESULT attached = stream->Attach(subPicture, canvasWidth, canvasHeight);
    if (FAILED(attached)) return attached;
    stream->Seek(0.0, 0);
    *out = stream.Detach();
    return S_OK;
}

// The render cache is the sub-picture's own, so the end of one stream drops it for its other
// streams too.
CSubPicResStreamObj::~CSubPicResStreamObj() {
    if (m_subPicture) m_subPicture->ReleaseCache();
}

HRESULT CSubPicResStreamObj::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

HRESULT CSubPicResStreamObj::Attach(ISubPicResource* subPicture, INT canvasWidth,
                                    INT canvasHeight) {
    if (!subPicture) return E_FAIL;
    m_subPicture = ComPtr<ISubPicResource>(subPicture);
    PixImage* canvas = DefaultPicture(canvasWidth, canvasHeight);
    if (!canvas) return E_FAIL;
    // Taken from the canvas and not from the arguments, as an earlier stream may have fixed
    // another size: with a 640x480 canvas already made, a request for 1280x720 still works at
    // 640x480.
    m_canvasWidth = PixWidth(canvas);
    m_canvasHeight = PixHeight(canvas);
    ComPtr<IMoxResource> source;
    INT type = 0;
    // The stream keeps its own copy of the range, so a later SetTimeRange does not reach it; the
    // size ratio, in contrast, is read again for each frame.
    if (FAILED(subPicture->GetTimeRange(&m_begin, &m_end)) ||
        FAILED(subPicture->GetSource(source.Put())) || !source ||
        FAILED(subPicture->GetType(&type)))
        return E_FAIL;
    m_type = type;
    HRESULT attached = E_FAIL;
    if (type == RESTYPE_SUBPICTURE_VIDEO) attached = AttachVideo(source.Get());
    if (type == RESTYPE_SUBPICTURE_IMAGE) attached = AttachStill(source.Get());
    if (FAILED(attached)) return attached;
    LayOutBlackPlanarFrame(m_canvasWidth, m_canvasHeight, m_planes, m_sample);
    m_sample.time = m_sample.time2 = SAMPLE_TIME_UNSET;
    m_sample.duration = 0;
    m_canvas = NewPicture(m_canvasWidth, m_canvasHeight);
    return m_canvas ? S_OK : E_FAIL;
}

HRESULT CSubPicResStreamObj::AttachVideo(IMoxResource* source) {
    ComPtr<IVideoResizer> resizer;
    if (FAILED(CreateFactorionObject(&CLSID_VideoResizer, nullptr, 0, &IID_IVideoResizer,
                                     resizer.PutVoid())))
        return E_FAIL;
    INT width = 0, height = 0;
    resizer->SetInterpolation(0);
    // The resizer keeps the size worked out here; if the ratio changes later, FillFrame scales its
    // output to the new frame size.
    FrameSize(width, height);
    resizer->SetSize(width, height);
    ComPtr<IMediaStream> decoded;
    ComPtr<IVideoInput> input;
    ComPtr<IVideoOutput> output;
    ComPtr<IMediaStream> resized;
    if (FAILED(source->CreateMediaStream(decoded.Put(), nullptr)) || !decoded ||
        FAILED(resizer.As(IID_IVideoInput, input)) || FAILED(input->SetInput(decoded.Get())) ||
        FAILED(resizer.As(IID_IVideoOutput, output)) || FAILED(output->GetOutput(resized.Put())) ||
        !resized)
        return E_FAIL;
    resizer.As(IID_IUnknown, m_resizer);
    m_sourceStream = resized;
    const LONGLONG length = m_end - m_begin;
    if (length <= kMinLength) {
        m_end = m_begin + kMinLength;
        m_subPicture->SetTimeRange(m_begin, m_end);
    }
    // Needs m_sourceStream set, as the rate comes from it: 6000 ms at 29.97 frames per second
    // gives 179.82, rounded to 180. An unknown rate gives 0 frames.
    m_frameCount = Rounded(length / 1000.0 * SourceFrameRate());
    return S_OK;
}

HRESULT CSubPicResStreamObj::AttachStill(IMoxResource* source) {
    ComPtr<IAVFileResource> file;
    Bstr path;
    if (FAILED(source->QueryInterface(IID_IAVFileResource, file.PutVoid())) ||
        FAILED(file->GetFilePath(path.Put())) || path.View().empty())
        return E_FAIL;
    m_stillPath = path.Text();
    const LONGLONG length = m_end - m_begin;
    if (m_begin != 0) {
        // A still has no position in its source, so its range is moved to start at 0 with the
        // length kept: 3000 to 7000 becomes 0 to 4000.
        m_begin = 0;
        m_end = length;
    }
    if (length <= kMinLength) {
        m_begin = 0;
        m_end = kMinLength;
        m_subPicture->SetTimeRange(0, kMinLength);
    }
    m_frameCount = Rounded(length / 1000.0 * kStillFrameRate);
    return S_OK;
}

double CSubPicResStreamObj::SourceFrameRate() {
    ComPtr<IStreamInfo> info;
    if (!m_sourceStream || FAILED(m_sourceStream->GetStreamInfo(info.Put())) || !info ||
        !info->GetVideoInfo())
        return 0.0;
    return info->GetVideoInfo()->FrameRate;
}

void CSubPicResStreamObj::FrameSize(INT& width, INT& height) {
    double ratioX = 0.5, ratioY = 0.5;
    m_subPicture->GetSizeRatio(&ratioX, &ratioY);
    // The sub-picture accepts a ratio of 0, so each side is held to at least one pixel. At 0.5 a
    // 640x480 canvas gives 320x240.
    width = std::max(1, Rounded(m_canvasWidth * ratioX));
    height = std::max(1, Rounded(m_canvasHeight * ratioY));
}

HRESULT CSubPicResStreamObj::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_FAIL;
    CSingleLock lock(&m_lock);
    return win::GuardedCall([&] {
        CStreamInfo* made = StreamInfo();
        if (!made) return E_FAIL;
        *info = made;
        made->AddRef();
        return S_OK;
    });
}

// Builds the description on first use and keeps it. The caller must hold the lock and gets no
// reference of its own.
CStreamInfo* CSubPicResStreamObj::StreamInfo() {
    if (m_info) return m_info.Get();
    ComPtr<CStreamInfo> info(new CStreamInfo);
    StreamDesc desc{};
    const double seconds = (m_end - m_begin) / 1000.0;
    desc.StreamLength = seconds;
    if (m_type == RESTYPE_SUBPICTURE_IMAGE) {
        desc.StreamType = STREAM_TYPE_STILL_VIDEO;
        desc.VideoInfo.FrameRate = kStillFrameRate;
        desc.VideoInfo.TotalFrame = Rounded(seconds * kStillFrameRate);
        desc.VideoInfo.BitsDepth = 24;
    } else {
        ComPtr<IStreamInfo> source;
        if (SUCCEEDED(m_sourceStream->GetStreamInfo(source.Put())) && source &&
            source->GetVideoInfo())
            desc.VideoInfo = *source->GetVideoInfo();
        desc.StreamType = STREAM_TYPE_VIDEO;
        desc.VideoInfo.TotalFrame = Rounded(seconds * desc.VideoInfo.FrameRate);
    }
    // Replaces the size copied from the resized video: the stream delivers whole canvases, not
    // just the sub-picture's frame.
    desc.VideoInfo.Width = m_canvasWidth;
    desc.VideoInfo.Height = m_canvasHeight;
    if (FAILED(info->SetStreamDesc(&desc))) return nullptr;
    m_info = info;
    return m_info.Get();
}

HRESULT CSubPicResStreamObj::SetFormat(INT) {
    return E_NOTIMPL;
}

double CSubPicResStreamObj::Seek(double seconds, INT flag) {
    CSingleLock lock(&m_lock);
    // Written as a negated test so that a NaN becomes 0 as well as a negative number.
    if (!(seconds >= 0.0)) seconds = 0.0;
    if (m_type == RESTYPE_SUBPICTURE_IMAGE) {
        m_frameCounter = Rounded(std::min(seconds * kStillFrameRate, 1e9));
        return seconds;
    }
    if (!m_sourceStream) return -1.0;
    // Seconds count from the start of the range: with m_begin at 3000, Seek(2) puts the source at
    // 5 seconds, while the counter becomes 50 at 25 frames per second.
    m_sourceStream->Seek(seconds + m_begin / 1000.0, flag);
    m_frameCounter = std::max(0, Rounded(std::min(SourceFrameRate() * seconds, 1e9)));
    return seconds;
}

INT CSubPicResStreamObj::Next() {
    CSingleLock lock(&m_lock);
    if (m_type == RESTYPE_SUBPICTURE_VIDEO) {
        if (!m_sourceStream) return -1;
        m_sourceStream->Next();
    }
    // The counter stops one past the last index. With 100 frames the step from 99 gives 100 and
    // returns 1, the next gives 101 and returns 0, and further steps stay there.
    if (m_frameCounter < m_frameCount + 1) ++m_frameCounter;
    return m_frameCounter <= m_frameCount ? 1 : 0;
}

double CSubPicResStreamObj::Position() {
    CSingleLock lock(&m_lock);
    return static_cast<double>(m_frameCounter);
}

bool CSubPicResStreamObj::FillFrame() {
    INT width = 0, height = 0;
    FrameSize(width, height);
    if (m_frame && (width != m_lastWidth || height != m_lastHeight)) m_frame.reset();
    if (!m_frame) {
        m_frame = NewPicture(width, height);
        if (!m_frame) return false;
        m_reload = true;
    }
    m_lastWidth = width;
    m_lastHeight = height;
    if (m_type == RESTYPE_SUBPICTURE_IMAGE) {
        if (!m_reload) return true;
        OwnedPicture loaded(PixCreate());
        INT fullSize[2] = {0, 0};
        if (!loaded || !PixLoadToFit(loaded.get(), m_stillPath.c_str(), width, height, fullSize) ||
            !PixScale(loaded.get(), m_frame.get(), 0))
            return false;
        // Cleared only after a full load, so a still that failed is tried again at the next
        // GetSample.
        m_reload = false;
        return true;
    }
    const MediaSample* sample = m_sourceStream->GetSample();
    if (!sample) return m_frameCounter <= m_frameCount;  // the previous frame is shown again
    const PlanarFrame& planes = sample->planar;
    if (sample->kind != SAMPLE_KIND_VIDEO || planes.layout != SAMPLE_LAYOUT_PLANAR) return true;
    // Converted at the decoded size, then scaled to the frame's.
    if (!m_converted) m_converted.reset(PixCreate());
    return m_converted && PixSetSize(m_converted.get(), planes.width, planes.height, 32) &&
           PixFromYuv420(m_converted.get(), planes.y, planes.yStride, planes.u, planes.uStride,
                         planes.v, planes.vStride) &&
           PixScale(m_converted.get(), m_frame.get(), 0);
}

// Gives out the stream's own sample: the caller must not free it and must use it before the next
// call, which writes over the same planes.
MediaSample* CSubPicResStreamObj::GetSample() {
    CSingleLock lock(&m_lock);
    return win::GuardedCall(static_cast<MediaSample*>(nullptr), [&]() -> MediaSample* {
        if (!FillFrame()) return nullptr;
        PixImage* canvas = m_canvas.get();
        PixImage* background = DefaultPicture(m_canvasWidth, m_canvasHeight);
        // Render draws onto the canvas, so the background is restored first; otherwise the
        // previous frame would show through.
        std::memcpy(PixBits(canvas), PixBits(background),
                    std::min(PixByteSize(canvas), PixByteSize(background)));
        m_subPicture->Render(canvas, m_frame.get(), m_frameCounter, m_frameCount);
        PlanarFrame& planes = m_sample.planar;
        PixToYuv420(planes.y, planes.yStride, planes.u, planes.uStride, planes.v, planes.vStride,
                    canvas);
        const double rate =
            m_type == RESTYPE_SUBPICTURE_IMAGE ? kStillFrameRate : SourceFrameRate();
        const bool timed = rate >= kMinFrameRate;
        // Counted from the start of the range: index 50 at 25 frames per second gives 20000000,
        // two seconds, and each frame lasts 400000.
        const LONGLONG time =
            timed ? static_cast<LONGLONG>(m_frameCounter / rate * kHundredNanoseconds) : 0;
        m_sample.time = m_sample.time2 = time;
        m_sample.duration = timed ? static_cast<INT>(kHundredNanoseconds / rate) : 0;
        return &m_sample;
    });
}
