// CTimelineAudioStream: the sound of a timeline (ITimeline::GetAudioStream): the active sound
// clips of tracks 6-8 mixed over the timeline's whole length, which is the length of its video
// also where no clip sounds (silence there). It holds the timeline; a new stream per call.
#pragma once

#include "SoundStream.h"

class CTimelineObj;

class CTimelineAudioStream final : public CSoundStream {
public:
    static HRESULT Create(CTimelineObj& timeline, IMediaStream** out);

private:
    explicit CTimelineAudioStream(CTimelineObj& timeline);

    LONGLONG LengthLocked() override;
    void PlanLocked(std::int64_t first, int frames, std::vector<SoundVoice>& voices) override;
    const char16_t* Name() const override { return u"Timeline sound"; }

    ComPtr<ITimeline> m_timelineReference;  // keeps the timeline while the stream lives
    CTimelineObj& m_timeline;
};
