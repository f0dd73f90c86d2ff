/*
 * Pulls 16-bit PCM from a source stream, runs it through SoundTouch as floats and hands out the
 * result in one reused output sample. SetInput settles the format and configures the processor.
 * After that GetSample feeds, flushes at the source's end, drains and advances the output clock,
 * and Next moves the source on between calls. The output position follows from the count of bytes
 * handed out, and the stated length, where known, caps that count. Seek turns output seconds into
 * source seconds by multiplying with the tempo.
 */
#include "SoundTouchWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>

#include "base/com/Bstr.h"
#include "base/com/Guid.h"
#include "sonivar/PcmConversion.h"
#include "win/guard.h"

namespace {

constexpr double kTicksPerSecond = 10000000.0;  // 100-ns units
constexpr INT kSourceSamplesPerOutput = 3;

bool InRange(double value, double low, double high) {
    return value >= low && value <= high;  // false for NaN
}

// The text of a BSTR getter, or an empty text when the source gives none.
void CopyText(IStreamInfo* info, HRESULT (IStreamInfo::*getter)(BSTR*), WCHAR* field,
              std::size_t capacity) {
    Bstr text;
    if (SUCCEEDED((info->*getter)(text.Put()))) {
        const std::u16string_view view = text.View();
        // At most capacity - 1 characters are copied; the terminator is already there, because the
        // caller passes a field of a zero-initialised StreamDesc.
        std::copy_n(view.data(), std::min(view.size(), capacity - 1), field);
    }
}

}  // namespace

CSoundTouchWrapper::CSoundTouchWrapper() = default;

CSoundTouchWrapper::~CSoundTouchWrapper() = default;

HRESULT CSoundTouchWrapper::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_FAIL;
    return AnswerQueryInterface(iid, out,
                                {{IID_IAudioInput, static_cast<IAudioInput*>(this)},
                                 {IID_IAudioOutput, static_cast<IAudioOutput*>(this)},
                                 {IID_ISonivar, static_cast<ISonivar*>(this)}});
}

HRESULT CSoundTouchWrapper::SetInput(IMediaStream* source) {
    // Taking a source can fail only for want of memory (the processor's own failures answer
    // E_FAIL in ConfigureProcessor).
    return win::GuardedCall(E_OUTOFMEMORY, [&] { return ChangeInput(source); });
}

HRESULT CSoundTouchWrapper::ChangeInput(IMediaStream* source) {
    if (!source) {
        // Dropping the source leaves the format, output buffer and settings in place for the next
        // one.
        m_source.Reset();
        return S_OK;
    }
    PcmFormat format;
    // The format is read into a local and checked before a member changes, so a refused source
    // leaves the current one in use.
    if (!ReadSourceFormat(source, format)) return E_INVALIDARG;
    // Setting the current source again keeps the output position and byte count, while its format
    // and description are still read anew. After a null source, the same stream counts as new.
    if (source != m_source.Get()) {
        m_source = ComPtr<IMediaStream>(source);
        RestartOutput();
    }
    m_format = format;
    if (!m_hasOutput) {
        m_outputBuffer.assign(kOutputCapacity, 0);
        m_hasOutput = true;
    }
    // Comes after the source and m_format are set, since the description is built from both.
    RebuildStreamDescription();
    return ConfigureProcessor();
}

// The source's PCM format from its stream description: 2 channels at 44100 Hz when it gives none.
bool CSoundTouchWrapper::ReadSourceFormat(IMediaStream* source, PcmFormat& format) {
    format = PcmFormat{};
    ComPtr<IStreamInfo> info;
    if (FAILED(source->GetStreamInfo(info.Put())) || !info) return true;
    bool usable = true;
    // A description without audio information leaves the default format in place and counts as
    // usable.
    if (const AudioInfo* audio = info->GetAudioInfo()) {
        usable = audio->Bitspersample == 16 && InRange(audio->Channels, 1, kMaxChannels) &&
                 InRange(audio->SampleRate, 1, kMaxSampleRate);
        format.channels = audio->Channels;
        format.sampleRate = audio->SampleRate;
    }
    return usable;
}

// A new source: nothing of the old one is played or described, and the output starts at 0.
void CSoundTouchWrapper::RestartOutput() {
    // The rebuild returns early when the new source gives no description, so the old texts, length
    // and limit have to be dropped here.
    m_streamInfo.Reset();
    m_lengthKnown = false;
    m_processor.clear();
    m_flushed = false;
    m_outputBytes = 0;
    m_position = 0.0;
}

void CSoundTouchWrapper::RebuildStreamDescription() {
    if (!m_streamInfo) m_streamInfo = ComPtr<CStreamInfo>(new CStreamInfo());
    // SetTempo also comes here without a source; the description then stays as it is until
    // SetInput fills one.
    if (!m_source) return;
    ComPtr<IStreamInfo> source;
    if (FAILED(m_source->GetStreamInfo(source.Put())) || !source) return;
    StreamDesc desc{};
    desc.StreamType = source->GetType();
    desc.StreamID = source->GetId();
    desc.FourCC = source->GetFourCC();
    desc.State = source->GetState();
    desc.Bitrate = source->GetBitrate();
    // A 60-second source at tempo 1.5 is stated as 40 seconds.
    desc.StreamLength = source->GetLength() / m_tempo;
    CopyText(source.Get(), &IStreamInfo::GetName, desc.Name, std::size(desc.Name));
    CopyText(source.Get(), &IStreamInfo::GetDescription, desc.Description,
             std::size(desc.Description));
    if (const AudioInfo* audio = source->GetAudioInfo()) desc.AudioInfo = *audio;
    desc.AudioInfo.Length = desc.StreamLength;
    // These fields replace the copied ones with the format in use, which is the default one when
    // the source gives no audio information.
    desc.AudioInfo.SampleRate = m_format.sampleRate;
    desc.AudioInfo.Channels = m_format.channels;
    desc.AudioInfo.Bitspersample = 16;
    desc.AudioInfo.Bytespersecond = static_cast<INT>(m_format.BytesPerSecond());
    m_streamInfo->SetStreamDesc(&desc);
    // A source that states no length (0) plays until it runs dry.
    m_lengthKnown = desc.StreamLength > 0.0 && std::isfinite(desc.StreamLength);
}

// SoundTouch reports a setting it refuses with an exception: any of them answers E_FAIL.
HRESULT CSoundTouchWrapper::ConfigureProcessor() {
    return win::GuardedCall(E_FAIL, [&] {
        m_processor.setChannels(static_cast<uint>(m_format.channels));
        m_processor.setSampleRate(static_cast<uint>(m_format.sampleRate));
        m_processor.setTempo(m_tempo);
        // Narrowed to float just as in SetPitchSemiTones, so the processor gets the same value
        // whether the pitch was set before or after the source.
        m_processor.setPitchSemiTones(static_cast<double>(static_cast<float>(m_pitch)));
        m_processor.setRate(m_rate);
        m_processor.setSetting(SETTING_USE_QUICKSEEK, 1);
        m_processor.setSetting(SETTING_USE_AA_FILTER, 1);
        // Fixed lengths in milliseconds take the place of SoundTouch's automatic, tempo-dependent
        // sequence and seek window.
        m_processor.setSetting(SETTING_SEQUENCE_MS, 40);
        m_processor.setSetting(SETTING_SEEKWINDOW_MS, 15);
        m_processor.setSetting(SETTING_OVERLAP_MS, 8);
        return S_OK;
    });
}

HRESULT CSoundTouchWrapper::GetOutput(IMediaStream** out) {
    if (!out) return E_INVALIDARG;
    *out = static_cast<IMediaStream*>(this);
    // The output stream is this same object, so the caller's reference to it holds the whole
    // filter.
    AddRef();
    return S_OK;
}

HRESULT CSoundTouchWrapper::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = nullptr;
    // The description can outlive its source after SetInput(nullptr), so both are checked.
    if (!m_source || !m_streamInfo) return E_FAIL;
    return m_streamInfo->QueryInterface(IID_IStreamInfo, reinterpret_cast<void**>(info));
}

HRESULT CSoundTouchWrapper::SetFormat(INT) {
    return E_NOTIMPL;
}

double CSoundTouchWrapper::Seek(double seconds, INT flag) {
    if (!m_source) return -1.0;
    // Output time becomes source time: 10 s at tempo 2.0 asks the source for 20 s. If the source
    // lands on 19 s, the output position becomes 9.5 s.
    const double reached = m_source->Seek(seconds * m_tempo, flag);
    if (reached < 0.0) return -1.0;
    // Audio queued from before the seek must not play after it.
    m_processor.clear();
    // Lets GetSample flush again when the source next runs dry.
    m_flushed = false;
    m_position = reached / m_tempo;
    // The byte count must match the new position, because later positions and the remaining length
    // are computed from it. At 176400 bytes per second, 9.5 s gives 1675800.
    m_outputBytes =
        static_cast<LONGLONG>(static_cast<double>(m_format.BytesPerSecond()) * m_position + 0.5);
    return seconds;
}

MediaSample* CSoundTouchWrapper::GetSample() {
    if (!m_source || !m_hasOutput || OutputEnded()) return nullptr;
    return win::GuardedCall(static_cast<MediaSample*>(nullptr), [&]() -> MediaSample* {
        MediaSample* sample = m_source->GetSample();
        const bool tookSource = sample != nullptr;
        // The first two samples are stepped past here, but the third stays the source's current
        // one. The consumer's call to Next moves past it, so Next has to come between two
        // GetSample calls.
        for (INT taken = 0; sample;) {
            FeedProcessor(*sample);
            if (++taken == kSourceSamplesPerOutput) break;
            m_source->Next();
            sample = m_source->GetSample();
        }
        if (!sample && !m_flushed) {
            // The source ran dry: push the processor's last samples out.
            m_processor.flush();
            // One flush per source end; Seek and a new source clear the flag.
            m_flushed = true;
        }
        const LONGLONG remaining = RemainingOutputBytes();
        const INT received = ReceiveIntoOutput(remaining < 0 ? kOutputCapacity : remaining);
        // SoundTouch may hold back its first input until it has enough to work on. If source
        // samples were taken but nothing came out, an empty sample is returned, since null would
        // look like the end.
        if (!tookSource && received == 0) return nullptr;

        const double bytesPerSecond = static_cast<double>(m_format.BytesPerSecond());
        // The time stamp is the block's start, so it is taken before the received bytes are
        // counted.
        m_output.time = static_cast<LONGLONG>(m_position * kTicksPerSecond);
        m_output.time2 = m_output.time;
        // A full buffer at 1 Hz mono would last 98304 s, while an INT of 100-ns units holds about
        // 214 s; hence the cap.
        m_output.duration = static_cast<INT>(
            std::min(received * kTicksPerSecond / bytesPerSecond, double{INT32_MAX}));
        m_outputBytes += received;
        // Computed from the total count, so rounding errors do not add up from block to block.
        m_position = static_cast<double>(m_outputBytes) / bytesPerSecond;
        return &m_output;
    });
}

void CSoundTouchWrapper::FeedProcessor(const MediaSample& sample) {
    if (sample.kind != SAMPLE_KIND_AUDIO || !sample.sound.data || sample.sound.length <= 0) return;
    INT bytes = sample.sound.length;
    if (sample.sound.capacity > 0) bytes = std::min(bytes, sample.sound.capacity);
    // Only whole frames go in: 4099 bytes of stereo give 1024 frames, and the last 3 bytes are
    // left out.
    const INT frames = bytes / m_format.FrameBytes();
    if (frames == 0) return;
    const std::size_t values = static_cast<std::size_t>(frames) * m_format.channels;
    // The buffer grows and is not shrunk. ReceiveIntoOutput shares it, which works because
    // putSamples copies the values into the processor.
    if (m_floats.size() < values) m_floats.resize(values);
    PcmToFloat(sample.sound.data, values, m_floats.data());
    m_processor.putSamples(m_floats.data(), static_cast<uint>(frames));
}

// Fills the output sample with what the processor has, up to maxBytes; the bytes received.
INT CSoundTouchWrapper::ReceiveIntoOutput(LONGLONG maxBytes) {
    const INT frameBytes = m_format.FrameBytes();
    // The minimum is taken in 64 bits before narrowing, as the remaining length may exceed an INT.
    // A full stereo buffer has room for 49152 frames.
    const INT room = static_cast<INT>(std::min<LONGLONG>(kOutputCapacity, maxBytes)) / frameBytes;
    const std::size_t roomValues = static_cast<std::size_t>(room) * m_format.channels;
    if (m_floats.size() < roomValues) m_floats.resize(roomValues);
    INT frames = 0;
    // One call may return fewer frames than asked for, so the loop runs until the room is filled
    // or the processor has nothing ready.
    while (frames < room) {
        const uint got =
            m_processor.receiveSamples(m_floats.data(), static_cast<uint>(room - frames));
        if (got == 0) break;
        FloatToPcm(m_floats.data(), static_cast<std::size_t>(got) * m_format.channels,
                   m_outputBuffer.data() + static_cast<std::size_t>(frames) * frameBytes);
        frames += static_cast<INT>(got);
    }
    // Overwrites the sample handed out before, so the consumer must be done with it by the next
    // GetSample.
    m_output = MediaSample{};
    m_output.kind = SAMPLE_KIND_AUDIO;
    m_output.sound.sampleRate = m_format.sampleRate;
    m_output.sound.channels = m_format.channels;
    m_output.sound.bits = 16;
    m_output.sound.data = m_outputBuffer.data();
    m_output.sound.capacity = kOutputCapacity;
    m_output.sound.length = frames * frameBytes;
    return m_output.sound.length;
}

LONGLONG CSoundTouchWrapper::RemainingOutputBytes() const {
    // With a 60-second source at 44100 Hz, tempo 1.5 and rate 2.0, the stated 40 s become 20 s of
    // audio, or 882000 frames.
    if (!m_lengthKnown || !m_streamInfo) return -1;
    // The stated length leaves the rate out; the audio itself lasts source / (tempo x rate).
    const double end = m_streamInfo->GetLength() / m_rate * m_format.sampleRate;
    if (!(end < 1e15)) return -1;  // a length no stream reaches (or not a number) sets no limit
    const LONGLONG endFrame = std::llround(end);
    // After a seek the byte count may not be a whole number of frames; the division drops the
    // partial one.
    const LONGLONG doneFrames = m_outputBytes / m_format.FrameBytes();
    // A seek beyond the end puts the frames done above the end frame; the result is then 0, not a
    // negative count that would read as no limit.
    return std::max<LONGLONG>(0, endFrame - doneFrames) * m_format.FrameBytes();
}

bool CSoundTouchWrapper::OutputEnded() const {
    return RemainingOutputBytes() == 0;
}

INT CSoundTouchWrapper::Next() {
    if (!m_source || OutputEnded()) return 0;
    // A nonzero answer from the source is passed on unchanged. After that, 1 is returned until
    // GetSample has flushed the processor and drained it.
    if (const INT more = m_source->Next()) return more;
    // The source has ended, but the processor's tail is still to be handed out.
    return m_flushed && m_processor.numSamples() == 0 ? 0 : 1;
}

double CSoundTouchWrapper::Position() {
    return m_position;
}

HRESULT CSoundTouchWrapper::SetRate(float rate) {
    if (!InRange(rate, 0.5, 2.0)) return E_INVALIDARG;
    m_rate = rate;
    m_processor.setRate(rate);
    return S_OK;
}

HRESULT CSoundTouchWrapper::SetTempo(float tempo) {
    if (!InRange(tempo, 0.5, 2.0)) return E_INVALIDARG;
    // Describing the output anew can fail only for want of memory.
    return win::GuardedCall(E_OUTOFMEMORY, [&] {
        m_processor.setTempo(tempo);
        m_tempo = tempo;
        // Reads m_tempo, so it must follow the assignment.
        RebuildStreamDescription();
        return S_OK;
    });
}

HRESULT CSoundTouchWrapper::GetTempo(float* tempo) {
    if (!tempo) return E_INVALIDARG;
    *tempo = m_tempo;
    return S_OK;
}

HRESULT CSoundTouchWrapper::SetPitchSemiTones(double semitones) {
    if (!InRange(semitones, -12.0, 12.0)) return E_INVALIDARG;
    // Kept as given, so GetPitchSemiTones returns the exact double although the processor gets a
    // float.
    m_pitch = semitones;
    m_processor.setPitchSemiTones(static_cast<double>(static_cast<float>(semitones)));
    return S_OK;
}

HRESULT CSoundTouchWrapper::GetPitchSemiTones(double* semitones) {
    if (!semitones) return E_INVALIDARG;
    *semitones = m_pitch;
    return S_OK;
}
