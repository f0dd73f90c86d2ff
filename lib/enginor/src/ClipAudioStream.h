// CClipAudioStream: the sound clip alone as a stream (a sound clip queried for IMediaStream): its
// source over [trim-in, trim-out) with its volume and fades, stamps from 0; trims, volume and
// fades are read at each GetSample, so the media editor hears its edits while playing. A new
// stream per query. It is a part of the clip: IUnknown and every other interface are the clip's
// (it holds the clip), IMediaStream is the stream itself.
#pragma once

#include "SoundStream.h"

class CClipAudioStream final : public CSoundStream {
public:
    static HRESULT Create(CClipObj& clip, void** out);

    HRESULT QueryInterface(REFIID iid, void** out) override;

private:
    explicit CClipAudioStream(CClipObj& clip);

    LONGLONG LengthLocked() override;
    void PlanLocked(std::int64_t first, int frames, std::vector<SoundVoice>& voices) override;
    const char16_t* Name() const override { return u"Clip sound"; }

    ComPtr<IClip> m_clipReference;  // keeps the clip while the stream lives
    CClipObj& m_clip;
};
