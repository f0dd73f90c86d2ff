/*
 * Answers two questions for the sound stream base class: how long the sound is, and which voices
 * fall into a range of frames. Both answers are worked out from the timeline's current tracks at
 * each call, so nothing is cached here that an edit could make stale.
 */
#include "TimelineAudioStream.h"

#include <new>

#include "ClipObj.h"
#include "SoundFormat.h"
#include "TimelineObj.h"

HRESULT CTimelineAudioStream::Create(CTimelineObj& timeline, IMediaStream** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* made = new (std::nothrow) CTimelineAudioStream(timeline);
    if (!made) return E_OUTOFMEMORY;
    return HandOutInterface(static_cast<IMediaStream*>(made), reinterpret_cast<void**>(out));
}

CTimelineAudioStream::CTimelineAudioStream(CTimelineObj& timeline)
    : CSoundStream(timeline.Shared()),
      m_timelineReference(static_cast<ITimeline*>(&timeline)),
      m_timeline(timeline) {}

LONGLONG CTimelineAudioStream::LengthLocked() {
    LONGLONG length = 0;
    m_timeline.GetLength(&length);
    return length;
}

void CTimelineAudioStream::PlanLocked(std::int64_t first, int frames,
                                      std::vector<SoundVoice>& voices) {
    for (INT index = kVideoTrackCount; index < kTrackCount; ++index) {
        for (const PlacedClip& placed : m_timeline.TrackAt(index).Clips()) {
            CClipObj* clip = CClipObj::FromInterface(placed.clip.Get());
            if (clip->GetMediaType() != CLIP_SOUND || !clip->IsActive()) continue;
            const LONGLONG end = placed.position + clip->PlayLength();
            // Overlap is tested in whole frames with half-open ranges. For first = 1000 and frames
            // = 500, a clip starting at frame 1499 is taken, while one starting at 1500 or ending
            // at 1000 is not.
            if (FirstFrameAt(placed.position) < first + frames && FirstFrameAt(end) > first)
                voices.push_back(VoiceOf(*clip, placed.position));
        }
    }
}
