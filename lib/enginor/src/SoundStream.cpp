/*
 * Serves a mixed sound stream in buffers of up to 1764 frames from one position, m_frame, which
 * Seek and Next move. GetSample collects the length and the voices from the derived stream under
 * the shared lock, mixes them after letting it go, and remembers the result for that position and
 * revision. The length is asked for anew each time, so an edit can move the end while the stream
 * is being read.
 */
#include "SoundStream.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>

#include "ClipObj.h"
#include "SoundFormat.h"
#include "base/com/FixedText.h"
#include "base/media/StreamInfo.h"
#include "win/guard.h"

namespace {

constexpr INT kBytesPerSecond = kSoundRate * kSoundFrameBytes;

StreamDesc DescribeSound(const char16_t* name, LONGLONG length) {
    StreamDesc desc{};
    desc.StreamType = STREAM_TYPE_AUDIO;
    StoreFixedText(name, desc.Name, std::size(desc.Name));
    desc.StreamLength = static_cast<double>(length) / 1000.0;
    desc.Bitrate = kBytesPerSecond * 8;
    desc.AudioInfo.SampleRate = kSoundRate;
    desc.AudioInfo.Channels = kSoundChannels;
    desc.AudioInfo.Bitspersample = kSoundBits;
    desc.AudioInfo.Bytespersecond = kBytesPerSecond;
    desc.AudioInfo.Length = desc.StreamLength;
    return desc;
}

}  // namespace

SoundVoice VoiceOf(CClipObj& clip, LONGLONG position) {
    const ClipSettings settings = clip.CopySettings();  // its references go under the lock
    SoundVoice voice;
    voice.clip = ComPtr<IClip>(static_cast<IClip*>(&clip));
    voice.media = settings.media.Get();
    voice.position = position;
    voice.trimIn = settings.trimIn;
    voice.trimOut = settings.trimOut;
    voice.audio = settings.audio;
    return voice;
}

CSoundStream::CSoundStream(EngineSharedPtr shared) : m_shared(std::move(shared)) {}

HRESULT CSoundStream::QueryInterface(REFIID iid, void** out) {
    return AnswerQueryInterface(iid, out, {{IID_IMediaStream, static_cast<IMediaStream*>(this)}});
}

LONGLONG CSoundStream::Length() {
    EngineLock hold(m_shared->lock);
    return LengthLocked();
}

std::int64_t CSoundStream::TotalFrames() {
    // A length of 1 ms gives (441 + 9) / 10 = 45 frames: frames 0 to 44 start before it is over.
    return FirstFrameAt(Length());
}

HRESULT CSoundStream::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    return win::GuardedCall([&] {
        const ComPtr<CStreamInfo> made(new (std::nothrow) CStreamInfo);
        if (!made) return E_OUTOFMEMORY;
        const StreamDesc desc = DescribeSound(Name(), Length());
        const HRESULT described = made->SetStreamDesc(&desc);
        if (FAILED(described)) return described;
        return made->NonDelegatingQueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(info));
    });
}

HRESULT CSoundStream::SetFormat(INT) {
    return E_NOTIMPL;
}

double CSoundStream::Seek(double seconds, INT) {
    // A NaN would pass both the max and the length test below and reach llround.
    if (std::isnan(seconds)) return -1.0;
    seconds = std::max(seconds, 0.0);
    const LONGLONG length = Length();
    if (seconds > static_cast<double>(length) / 1000.0) return -1.0;
    m_frame = std::min<std::int64_t>(std::llround(seconds * kSoundRate), FirstFrameAt(length));
    return Position();
}

MediaSample* CSoundStream::GetSample() {
    // Read before the plan is made: if the revision moves on meanwhile, the older number is stored
    // and the next call makes the buffer again.
    const std::uint64_t revision = m_shared->revision.load(std::memory_order_relaxed);
    if (m_madeFrame == m_frame && m_madeRevision == revision) return m_made;
    MediaSample* made = nullptr;
    const HRESULT result = win::GuardedCall([&] {
        LONGLONG length = 0;
        {
            EngineLock hold(m_shared->lock);
            length = LengthLocked();
            PlanLocked(m_frame, kSoundBufferFrames, m_voices);
        }
        // A stream of 1001 ms has 44145 frames, so the buffer at 44100 holds 45. At or past the
        // end the count is zero or less and the sample stays null.
        const std::int64_t frames =
            std::min<std::int64_t>(FirstFrameAt(length) - m_frame, kSoundBufferFrames);
        if (frames > 0) made = m_mixer.Mix(m_voices, m_frame, static_cast<int>(frames));
        return S_OK;
    });
    m_voices.clear();  // the clips' references go without the lock
    // A failure is remembered as null too, and is not tried again until the position or the
    // revision changes.
    m_made = SUCCEEDED(result) ? made : nullptr;
    m_madeFrame = m_frame;
    m_madeRevision = revision;
    return m_made;
}

INT CSoundStream::Next() {
    const std::int64_t total = TotalFrames();
    if (m_frame >= total) return 0;
    // Steps a whole buffer even after a short one, so the position can end up past the last frame;
    // GetSample then gives null.
    m_frame += kSoundBufferFrames;
    return m_frame < total ? 1 : 0;
}

double CSoundStream::Position() {
    return static_cast<double>(m_frame) / kSoundRate;
}
