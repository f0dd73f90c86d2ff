/*
 * Serves one clip's pictures by a frame counter: each call takes a new snapshot of the clip's
 * settings, works out the rate and frame count from it, and turns the counter into a source time.
 * Seek and Next move the counter; GetSample draws the frame it stands at and does not advance, so
 * a reader alternates GetSample and Next.
 */
#include "ClipVideoStream.h"

#include <cmath>

#include "ClipObj.h"
#include "base/com/Guid.h"
#include "win/guard.h"

// The holder keeps the clip alive as long as the stream, and the plain reference beside it relies
// on that.
CClipVideoStream::CClipVideoStream(CClipObj& clip)
    : m_holder(static_cast<IClip*>(&clip)), m_clip(clip) {}

HRESULT CClipVideoStream::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IMediaStream)) {
        *out = static_cast<IMediaStream*>(this);
        AddRef();
        return S_OK;
    }
    return m_holder->QueryInterface(iid, out);
}

// The clip's position keeps its default, since times here count from the clip's own start.
PlannedClip CClipVideoStream::Plan() const {
    PlannedClip clip;
    clip.settings = m_clip.CopySettings(&clip.revision);
    clip.length = clip.settings.trimOut - clip.settings.trimIn;
    clip.clip = m_holder;
    clip.render = m_clip.RenderState();
    return clip;
}

double CClipVideoStream::Rate(const PlannedClip& clip) {
    const double rate = m_source.VideoRate(clip);
    // Seek divides by this rate, so it must never be zero or negative.
    return rate > 0.0 ? rate : kDefaultFrameRate;
}

LONGLONG CClipVideoStream::FrameCount() {
    const PlannedClip clip = Plan();
    return FrameCountOf(clip.length, Rate(clip));
}

HRESULT CClipVideoStream::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    return win::GuardedCall([&] {
        const PlannedClip clip = Plan();
        const double rate = Rate(clip);
        const PictureSize size = ClipFrameSize(clip.settings);
        return DescribeVideoStream(size.width, size.height, rate, FrameCountOf(clip.length, rate),
                                   clip.length / 1000.0, info);
    });
}

HRESULT CClipVideoStream::SetFormat(INT) {
    return E_NOTIMPL;
}

double CClipVideoStream::Seek(double seconds, INT) {
    return win::GuardedCall(-1.0, [&] {
        // std::max(0.0, NaN) gives 0.0, so without this test a NaN would pass as a seek to the
        // start.
        if (std::isnan(seconds)) return -1.0;
        const PlannedClip clip = Plan();
        const double rate = Rate(clip);
        const double wanted = std::max(0.0, seconds);
        // Up to one frame past the end is accepted: a clip of 2000 ms at 25 takes up to 2.04 s. A
        // refused seek leaves the counter where it was.
        if (wanted > clip.length / 1000.0 + 1.0 / rate) return -1.0;
        // Rounds to the nearest frame and answers that frame's time: 1.03 s at 25 is 25.75, so
        // frame 26 and 1.04 s.
        m_frame = std::llround(wanted * rate);
        return static_cast<double>(m_frame) / rate;
    });
}

MediaSample* CClipVideoStream::GetSample() {
    return win::GuardedCall(static_cast<MediaSample*>(nullptr), [&]() -> MediaSample* {
        const PlannedClip clip = Plan();
        const double rate = Rate(clip);
        // The count comes from the current settings, so a clip trimmed shorter during play can
        // leave the counter past the end; that gives no sample.
        if (m_frame >= FrameCountOf(clip.length, rate) || !IsVisual(clip.settings.kind))
            return nullptr;
        const double timeMs = FrameTimeMs(m_frame, rate);
        const ClipFrame frame = ClipFrameAt(0, clip.length, timeMs, rate);
        // The source is asked for trim-in plus the frame's time: a frame at 400 ms of a clip
        // trimmed in at 1000 shows the source at 1400 ms.
        const SourcePicture picture = m_source.Make(
            clip, clip.settings.trimIn + std::llround(timeMs), ClipFrameSize(clip.settings), frame);
        return picture.picture ? m_output.Convert(picture.picture, m_frame, rate) : nullptr;
    });
}

// The counter stops at the frame count, one past the last frame: with 50 frames, the step from 49
// to 50 returns 0, and so does each later call.
INT CClipVideoStream::Next() {
    return win::GuardedCall(0, [&] {
        const LONGLONG frames = FrameCount();
        if (m_frame < frames) ++m_frame;
        return m_frame < frames ? 1 : 0;
    });
}

// Counts in frames, whereas Seek takes and returns seconds.
double CClipVideoStream::Position() {
    return static_cast<double>(m_frame);
}
