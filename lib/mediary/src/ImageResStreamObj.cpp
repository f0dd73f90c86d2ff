/*
 * Serves a single still picture as a media stream. ShowPicture does the real work, scaling,
 * flattening and converting the picture into m_planes, which m_sample describes; GetSample then
 * hands out that sample on each call. Seeking and advancing do nothing, as there is only one
 * frame. ShowPicture has to come before GetStreamInfo, whose description is built once and keeps
 * the size known at that moment.
 */
#include "ImageResStreamObj.h"

#include <cstring>
#include <new>

#include "PictureFile.h"
#include "base/media/PlanarFrameBuffer.h"
#include "base/media/StreamInfo.h"
#include "win/guard.h"

namespace {

constexpr double kFrameRate = 25.0;
constexpr double kStreamLength = 0.05;
constexpr INT kFrameDuration = 400000;  // 1/25 s in 100-ns units
constexpr INT kDescribedBitDepth = 24;

// For sizes that are not negative: 5 gives 8 / 4 * 4 = 8, while 8 gives 11 / 4 * 4 = 8 and stays
// as it is.
INT RoundUpToFour(INT value) {
    return (value + 3) / 4 * 4;
}

}  // namespace

HRESULT CImageResStreamObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

HRESULT CImageResStreamObj::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    if (!m_info) {
        const ComPtr<CStreamInfo> made(new (std::nothrow) CStreamInfo);
        if (!made) return E_OUTOFMEMORY;
        StreamDesc desc{};
        desc.StreamType = STREAM_TYPE_STILL_VIDEO;
        desc.StreamLength = kStreamLength;
        desc.VideoInfo.Width = m_loaded ? m_sample.planar.width : 0;
        desc.VideoInfo.Height = m_loaded ? m_sample.planar.height : 0;
        desc.VideoInfo.FrameRate = kFrameRate;
        desc.VideoInfo.TotalFrame = 1;
        desc.VideoInfo.BitsDepth = kDescribedBitDepth;
        // Kept only once described: a later call tries again rather than handing out a stream
        // information object without a format.
        if (FAILED(made->SetStreamDesc(&desc))) return E_FAIL;
        m_info = ComPtr<IStreamInfo>(made.Get());
    }
    return m_info.CopyTo(info);
}

HRESULT CImageResStreamObj::SetFormat(INT) {
    return E_NOTIMPL;
}

double CImageResStreamObj::Seek(double, INT) {
    return 0.0;
}

// The pointer leads into this object, so it is good only while the stream lives and no new picture
// is shown.
MediaSample* CImageResStreamObj::GetSample() {
    return m_loaded ? &m_sample : nullptr;
}

INT CImageResStreamObj::Next() {
    return 0;
}

double CImageResStreamObj::Position() {
    return 0.0;
}

bool CImageResStreamObj::ShowPicture(OwnedPicture picture) {
    if (!picture) return false;
    const INT width = RoundUpToFour(PixWidth(picture.get()));
    const INT height = RoundUpToFour(PixHeight(picture.get()));
    if (width != PixWidth(picture.get()) || height != PixHeight(picture.get())) {
        picture = ScaledPicture(picture.get(), width, height, 0);
        if (!picture) return false;
    }
    const OwnedPicture canvas = FlattenedOnBlack(picture.get());
    if (!canvas) return false;
    // The canvas holds all that is still needed, so the source is released before the planes are
    // laid out.
    picture.reset();

    // Cleared before the planes are touched, so that a failure below makes GetSample answer null
    // instead of a half-made frame.
    m_loaded = false;
    const bool laidOut = win::GuardedCall(false, [&] {
        LayOutBlackPlanarFrame(width, height, m_planes, m_sample);
        return true;
    });
    if (!laidOut) return false;
    const PlanarFrame& frame = m_sample.planar;
    m_sample.time = m_sample.time2 = 0;
    m_sample.duration = kFrameDuration;
    m_loaded = PixToYuv420(frame.y, frame.yStride, frame.u, frame.uStride, frame.v, frame.vStride,
                           canvas.get()) != 0;
    return m_loaded;
}
