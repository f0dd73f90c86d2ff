/*
 * Serves a timeline's video one frame at a time. m_frame is the shared cursor: Seek, SetFormat and
 * Next move it, and GetSample renders the frame it stands on without advancing it. The length is
 * asked from the timeline again on each use, so the end of the stream follows edits.
 */
#include "TimelineVideoStream.h"

#include <cmath>

#include "TimelineObj.h"
#include "win/guard.h"

namespace {

constexpr INT kFormatScale = 1000;  // SetFormat takes frames per second x 1000

}  // namespace

// m_holder is declared first and so destroyed last: the renderer goes while the timeline it refers
// to is still held.
CTimelineVideoStream::CTimelineVideoStream(CTimelineObj& timeline)
    : m_holder(static_cast<ITimeline*>(&timeline)),
      m_timeline(timeline),
      m_rate(kDefaultFrameRate),
      m_renderer(timeline) {}

CTimelineVideoStream::~CTimelineVideoStream() = default;

HRESULT CTimelineVideoStream::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

LONGLONG CTimelineVideoStream::Length() const {
    LONGLONG length = 0;
    m_timeline.GetLength(&length);
    return length;
}

LONGLONG CTimelineVideoStream::FrameCount() const {
    return FrameCountOf(Length(), m_rate);
}

HRESULT CTimelineVideoStream::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    return win::GuardedCall([&] {
        const OutputFormat format = m_timeline.GetOutputFormat();
        // Read once, so that the frame count and the duration in seconds describe the same length.
        const LONGLONG length = Length();
        return DescribeVideoStream(format.width, format.height, m_rate,
                                   FrameCountOf(length, m_rate), length / 1000.0, info);
    });
}

HRESULT CTimelineVideoStream::SetFormat(INT format) {
    if (format < kSmallestFrameRate * kFormatScale || format > kLargestFrameRate * kFormatScale)
        return E_INVALIDARG;
    return win::GuardedCall([&] {
        m_renderer.Stop();
        const double rate = static_cast<double>(format) / kFormatScale;
        // The same moment at the new rate.
        m_frame = std::llround(FrameTimeMs(m_frame, m_rate) * rate / 1000.0);
        m_rate = rate;
        return S_OK;
    });
}

double CTimelineVideoStream::Seek(double seconds, INT) {
    // Without this test NaN would pass through std::max as 0.0 and seek to the start.
    if (std::isnan(seconds)) return -1.0;
    const double wanted = std::max(0.0, seconds);
    // One frame past the end is tolerated: 10 s at 25 frames per second accepts up to 10.04.
    if (wanted > Length() / 1000.0 + 1.0 / m_rate) return -1.0;
    m_renderer.Stop();
    m_frame = std::llround(wanted * m_rate);
    return static_cast<double>(m_frame) / m_rate;
}

MediaSample* CTimelineVideoStream::GetSample() {
    MediaSample* sample = nullptr;
    win::GuardedCall([&] {
        const LONGLONG frames = FrameCount();
        if (m_frame >= frames) return S_OK;
        sample = m_renderer.Render(m_frame, m_rate, frames);
        return S_OK;
    });
    return sample;
}

INT CTimelineVideoStream::Next() {
    const LONGLONG frames = FrameCount();
    // The cursor stops at the frame count, one past the last frame, where GetSample gives null.
    // With 3 frames, the step from 2 to 3 returns 0.
    if (m_frame < frames) ++m_frame;
    return m_frame < frames ? 1 : 0;
}

double CTimelineVideoStream::Position() {
    return static_cast<double>(m_frame);
}
