// CSoundStream: what the engine's sound streams share (IMediaStream): 44100 Hz stereo 16-bit
// buffers of 1764 frames (the last one shorter), Seek to the frame nearest to the time asked,
// Position in seconds, stamps frame x 10^7 / 44100. At each GetSample the stream takes a plan
// under the edit service's lock (its length and the sound clips that play in the buffer, with
// copies of their settings) and mixes it without the lock, so edits reach the next sample; the
// same buffer asked again without a change of the model is not made again.
//
// A stream is used by one thread at a time; two streams of one timeline may be read on two
// threads, each with its own readers.
#pragma once

#include <cstdint>
#include <vector>

#include "AudioMixer.h"
#include "EngineShared.h"
#include "base/com/BaseObject.h"
#include "base/media/StreamInterfaces.h"

class CClipObj;

// A sound clip as a voice at `position` on a stream's time line, with copies of its settings.
// Under the service's lock.
SoundVoice VoiceOf(CClipObj& clip, LONGLONG position);

class CSoundStream : public IMediaStream, public CBaseObject {
public:
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    // A new description per call: type 3, AudioInfo 44100 / 2 / 16, the length at the time.
    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT format) override;  // E_NOTIMPL: the format is fixed
    // Below 0 is 0; past the length -1.0 and no move; else frame round(44100 x seconds).
    double Seek(double seconds, INT flag) override;
    // The buffer at the position; null at or past the end.
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

protected:
    explicit CSoundStream(EngineSharedPtr shared);
    ~CSoundStream() override = default;

    // Under the service's lock: the stream's length in ms.
    virtual LONGLONG LengthLocked() = 0;
    // Under the service's lock: the sound clips that play between stream frames `first` and
    // `first + frames` (more may be given: the mixer places each exactly).
    virtual void PlanLocked(std::int64_t first, int frames, std::vector<SoundVoice>& voices) = 0;
    // The name the description shows.
    virtual const char16_t* Name() const = 0;

    const EngineSharedPtr& Shared() const { return m_shared; }

private:
    LONGLONG Length();
    // The frames of the stream: every frame before its length.
    std::int64_t TotalFrames();

    EngineSharedPtr m_shared;
    CAudioMixer m_mixer;
    std::vector<SoundVoice> m_voices;
    std::int64_t m_frame = 0;
    MediaSample* m_made = nullptr;  // the buffer at m_madeFrame of m_madeRevision
    std::int64_t m_madeFrame = -1;
    std::uint64_t m_madeRevision = 0;
};
