/*
 * Wraps a media stream and forwards each call to it, while telling a PlayRecord how playback went.
 * Between Arm and Disarm, GetSample marks the current frame as taken, and Next then records it as
 * shown or dropped before stepping on. The lock guards these marks and is not held during the
 * wrapped stream's own GetSample, Seek and Next.
 */
#include "CountingStream.h"

#include <cmath>

#include "base/com/Guid.h"

namespace quellaryplay {

CountingStream::CountingStream(IMediaStream* inner, PlayRecord& record)
    : m_inner(inner), m_record(record) {
    // A rate outside 0 to 1000, or no video info, leaves m_frameRate at its initial value.
    ComPtr<IStreamInfo> info;
    if (SUCCEEDED(inner->GetStreamInfo(info.Put())) && info)
        if (const VideoInfo* video = info->GetVideoInfo())
            if (video->FrameRate > 0.0 && video->FrameRate <= 1000.0)
                m_frameRate = video->FrameRate;
}

// Clears the marks of an earlier run, so its frames don't count in this one.
void CountingStream::Arm(double position, bool timed) {
    std::lock_guard guard(m_lock);
    m_armed = true;
    m_timed = timed;
    m_clockStart = position;
    m_armedAt = Steady::now();
    m_sampleTaken = false;
    m_frameShown = false;
    m_ranOut = false;
}

void CountingStream::Disarm() {
    std::lock_guard guard(m_lock);
    m_armed = false;
}

HRESULT CountingStream::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IUnknown) || IsSameGuid(iid, IID_IMediaStream)) {
        *out = static_cast<IMediaStream*>(this);
        AddRef();
        return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CountingStream::AddRef() {
    return ++m_references;
}

ULONG CountingStream::Release() {
    // The count is kept in a local because the object may be deleted before the return.
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
}

HRESULT CountingStream::GetStreamInfo(IStreamInfo** info) {
    return m_inner->GetStreamInfo(info);
}

HRESULT CountingStream::SetFormat(INT format) {
    return m_inner->SetFormat(format);
}

double CountingStream::Seek(double seconds, INT flag) {
    {
        std::lock_guard guard(m_lock);
        // A sample taken before the jump must not count as a frame shown after it.
        m_sampleTaken = false;
    }
    return m_inner->Seek(seconds, flag);
}

MediaSample* CountingStream::GetSample() {
    MediaSample* sample = m_inner->GetSample();
    std::lock_guard guard(m_lock);
    if (sample) m_sampleTaken = true;
    return sample;
}

INT CountingStream::Next() {
    {
        std::lock_guard guard(m_lock);
        if (m_armed && m_sampleTaken) {
            // The player steps on right after it showed the frame.
            const double elapsed = std::chrono::duration<double>(Steady::now() - m_armedAt).count();
            // Read before the inner Next moves the position on.
            const double index = m_inner->Position();
            const double time = index / m_frameRate;
            // At 25 frames a second, index 50 is due at 2.0 s; started at 1.0 with 1.03 s elapsed,
            // it is 30 ms late. Early frames come out negative.
            const double late = m_timed ? (m_clockStart + elapsed - time) * 1000.0 : 0.0;
            if (!m_frameShown) m_record.FirstFrame(elapsed * 1000.0);
            m_record.Frame(std::llround(index), time, late);
            m_frameShown = true;
        } else if (m_armed && m_frameShown) {
            // Frames passed over before the first shown one are not counted as dropped.
            m_record.Dropped();
        }
        m_sampleTaken = false;
    }
    const INT next = m_inner->Next();
    if (!next) m_ranOut = true;
    return next;
}

double CountingStream::Position() {
    return m_inner->Position();
}

}  // namespace quellaryplay
