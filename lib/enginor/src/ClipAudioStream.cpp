/*
 * The base class's stream hooks are answered from one clip: its play length, and a single voice
 * for whatever span is asked. QueryInterface keeps IMediaStream for the stream and passes the rest
 * to the clip.
 */
#include "ClipAudioStream.h"

#include <new>

#include "ClipObj.h"
#include "base/com/Guid.h"

HRESULT CClipAudioStream::Create(CClipObj& clip, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* made = new (std::nothrow) CClipAudioStream(clip);
    if (!made) return E_OUTOFMEMORY;
    return HandOutInterface(static_cast<IMediaStream*>(made), out);
}

CClipAudioStream::CClipAudioStream(CClipObj& clip)
    : CSoundStream(clip.Shared()), m_clipReference(static_cast<IClip*>(&clip)), m_clip(clip) {}

HRESULT CClipAudioStream::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IMediaStream))
        return HandOutInterface(static_cast<IMediaStream*>(this), out);
    return m_clipReference->QueryInterface(iid, out);
}

LONGLONG CClipAudioStream::LengthLocked() {
    return m_clip.PlayLength();
}

void CClipAudioStream::PlanLocked(std::int64_t, int, std::vector<SoundVoice>& voices) {
    // Position 0 makes stream time start at the clip's trim-in.
    voices.push_back(VoiceOf(m_clip, 0));
}
