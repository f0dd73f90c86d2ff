/*
 * Generates a test sound in memory and plays it as a media stream. The constructor works out the
 * number of frames and has GenerateTone render them all into m_pcm, taking each frame from Wave.
 * After that m_frame is the only playing state: GetSample copies the piece that starts there into
 * m_buffer without moving on, and Next and Seek move it. All pieces go out through the one
 * m_sample, so a piece holds only until the next GetSample. Descriptions are separate counted
 * objects with their own copy of the spec.
 */
#include "ToneSource.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <numbers>

#include "base/com/Guid.h"

namespace {

// The description of a tone source.
class CToneInfo final : public IStreamInfo {
public:
    explicit CToneInfo(const ToneSpec& spec) : m_spec(spec) {
        m_audio.SampleRate = spec.sampleRate;
        m_audio.Channels = spec.channels;
        m_audio.Bitspersample = spec.bits;
        // Two bytes a value whatever spec.bits says, since the data is 16-bit in any case.
        m_audio.Bytespersecond = spec.sampleRate * spec.channels * 2;
        m_audio.Length = Length();
    }

    HRESULT QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsSameGuid(iid, IID_IUnknown) && !IsSameGuid(iid, IID_IStreamInfo))
            return E_NOINTERFACE;
        *out = static_cast<IStreamInfo*>(this);
        AddRef();
        return S_OK;
    }
    ULONG AddRef() override { return static_cast<ULONG>(++m_refCount); }
    ULONG Release() override {
        // The count is kept in a local because the member is gone after delete.
        const LONG count = --m_refCount;
        if (count == 0) delete this;
        return static_cast<ULONG>(count);
    }

    INT GetType() override { return STREAM_TYPE_AUDIO; }
    INT GetId() override { return 7; }
    INT GetFourCC() override { return 0x20202020; }
    INT GetState() override { return 1; }
    HRESULT GetName(BSTR* name) override { return Text(u"Tone", name); }
    HRESULT GetDescription(BSTR* text) override { return Text(u"Generated sine tone", text); }
    double GetLength() override { return Length(); }
    INT GetBitrate() override { return m_audio.Bytespersecond * 8; }
    AudioInfo* GetAudioInfo() override { return &m_audio; }
    VideoInfo* GetVideoInfo() override { return nullptr; }
    LONGLONG GetPtsStart() override { return 0; }
    LONGLONG GetPtsOffset() override { return 0; }

private:
    // A negative statedSeconds means the true length is stated. Zero or more is stated as given,
    // so 0 describes a source of unknown length.
    double Length() const {
        return m_spec.statedSeconds < 0.0 ? m_spec.seconds : m_spec.statedSeconds;
    }
    // An unnamed spec fails with a null string. Otherwise the caller owns the new string and must
    // free it.
    HRESULT Text(const char16_t* text, BSTR* out) const {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!m_spec.named) return E_FAIL;
        *out = SysAllocString(text);
        return S_OK;
    }

    ToneSpec m_spec;
    AudioInfo m_audio{};
    // The first reference belongs to whoever receives the object, so GetStreamInfo hands it out
    // without AddRef.
    LONG m_refCount = 1;
};

}  // namespace

CToneSource::CToneSource(ToneSpec spec)
    : m_spec(std::move(spec)),
      m_totalFrames(std::max<LONGLONG>(0, std::llround(m_spec.seconds * m_spec.sampleRate))),
      m_buffer(static_cast<std::size_t>(m_spec.framesPerSample) * std::max(m_spec.channels, 1) *
               2) {
    m_sample.kind = SAMPLE_KIND_AUDIO;
    m_sample.sound.sampleRate = m_spec.sampleRate;
    m_sample.sound.channels = m_spec.channels;
    m_sample.sound.bits = 16;
    // m_sample points into m_buffer, so the buffer must not be resized from here on.
    m_sample.sound.data = m_buffer.data();
    m_sample.sound.capacity = static_cast<INT>(m_buffer.size());
    // Must come before GenerateTone: with no frames, nothing is rendered and GetSample returns
    // null before it can divide by a zero rate.
    if (m_spec.channels <= 0 || m_spec.sampleRate <= 0) m_totalFrames = 0;
    GenerateTone();
}

// The whole signal is made once, so that reading the source costs no more than copying.
void CToneSource::GenerateTone() {
    m_pcm.resize(static_cast<std::size_t>(m_totalFrames) * std::max(m_spec.channels, 1));
    // A negative silentFrom puts the silence at the end, so there is none.
    const LONGLONG silentFrame = m_spec.silentFrom >= 0.0
                                     ? std::llround(m_spec.silentFrom * m_spec.sampleRate)
                                     : m_totalFrames;
    std::size_t at = 0;
    for (LONGLONG frame = 0; frame < m_totalFrames; ++frame) {
        const double wave = frame < silentFrame ? Wave(frame) : 0.0;
        for (INT c = 0; c < m_spec.channels; ++c) {
            // The list repeats over the channels: with three amplitudes, channel 4 takes entry 1.
            // It must not be empty.
            const double amplitude = m_spec.amplitudes[c % m_spec.amplitudes.size()];
            // 32767, so that a full-scale 1.0 still fits 16 bits.
            m_pcm[at++] = static_cast<std::int16_t>(std::lround(wave * amplitude * 32767.0));
        }
    }
}

double CToneSource::Wave(LONGLONG frame) const {
    constexpr double kTurn = 2.0 * std::numbers::pi;
    if (!m_spec.musicLike)
        return std::sin(kTurn * m_spec.frequency / m_spec.sampleRate * static_cast<double>(frame));
    // Quarter-second notes walking up and down a pentatonic scale, each with four harmonics and
    // a plucked decay, over a held C major chord, with a faint hiss.
    constexpr double kMelody[] = {523.25, 587.33, 659.25, 783.99, 880.00, 783.99, 659.25, 587.33};
    constexpr double kChord[] = {130.81, 164.81, 196.00};
    constexpr double kNoteSeconds = 0.25;
    const double seconds = static_cast<double>(frame) / m_spec.sampleRate;
    // At 0.6 seconds this is note 2, 659.25 Hz, 0.1 seconds into its decay. Note 8, at 2 seconds,
    // starts the scale again.
    const auto note = static_cast<std::size_t>(seconds / kNoteSeconds);
    const double pitch = kMelody[note % std::size(kMelody)];
    double melody = 0.0;
    for (int harmonic = 1; harmonic <= 4; ++harmonic)
        melody += std::sin(kTurn * pitch * harmonic * seconds) / harmonic;
    // The harmonics add up to at most 1 + 1/2 + 1/3 + 1/4 = 2.083, so dividing by 2.09 keeps the
    // melody within 1.
    melody *= std::exp(-6.0 * (seconds - static_cast<double>(note) * kNoteSeconds)) / 2.09;
    double chord = 0.0;
    for (const double voice : kChord) chord += std::sin(kTurn * voice * seconds) / 3.0;
    // A hash of the frame number: the same hiss on every run, in -1 .. 1.
    std::uint64_t bits = static_cast<std::uint64_t>(frame) * 0x9E3779B97F4A7C15ull;
    bits ^= bits >> 29;
    bits *= 0xBF58476D1CE4E5B9ull;
    bits ^= bits >> 32;
    // The top 53 bits over 2^52 give 0 up to just under 2, then shifted down by 1.
    const double hiss = static_cast<double>(bits >> 11) / static_cast<double>(1ull << 52) - 1.0;
    // The weights add up to 0.98, so the mix cannot exceed full scale.
    return 0.55 * melody + 0.4 * chord + 0.03 * hiss;
}

HRESULT CToneSource::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsSameGuid(iid, IID_IUnknown) && !IsSameGuid(iid, IID_IMediaStream)) return E_NOINTERFACE;
    *out = static_cast<IMediaStream*>(this);
    AddRef();
    return S_OK;
}

ULONG CToneSource::Release() {
    const LONG count = --m_refCount;
    if (count == 0) delete this;
    return static_cast<ULONG>(count);
}

HRESULT CToneSource::GetStreamInfo(IStreamInfo** info) {
    if (!info) return E_INVALIDARG;
    *info = m_spec.described ? new CToneInfo(m_spec) : nullptr;
    return *info ? S_OK : E_FAIL;
}

double CToneSource::Seek(double seconds, INT) {
    // The request is noted as it came, before clamping, so a test can see what was asked.
    m_seekRequests.push_back(seconds);
    m_frame = std::clamp<LONGLONG>(std::llround(seconds * m_spec.sampleRate), 0, m_totalFrames);
    return Position();
}

MediaSample* CToneSource::GetSample() {
    if (m_frame >= m_totalFrames) return nullptr;
    // The last piece may be shorter: 88200 frames in pieces of 4096 end with one of 2184.
    const LONGLONG frames = std::min<LONGLONG>(m_spec.framesPerSample, m_totalFrames - m_frame);
    const std::size_t values = static_cast<std::size_t>(frames) * m_spec.channels;
    std::memcpy(m_buffer.data(), m_pcm.data() + static_cast<std::size_t>(m_frame) * m_spec.channels,
                values * sizeof(std::int16_t));
    m_sample.sound.length = static_cast<INT>(values * sizeof(std::int16_t));
    // In units of 100 ns, multiplied first so that the integer division loses less than one unit:
    // frame 4096 at 44100 Hz gives 928798.
    m_sample.time = m_frame * 10000000 / m_spec.sampleRate;
    m_sample.time2 = m_sample.time;
    return &m_sample;
}

// Steps by a whole piece, whether or not it was read, and stops at the end; 1 means GetSample has
// more to give.
INT CToneSource::Next() {
    m_frame = std::min(m_frame + m_spec.framesPerSample, m_totalFrames);
    return m_frame < m_totalFrames ? 1 : 0;
}

double CToneSource::Position() {
    return static_cast<double>(m_frame) / m_spec.sampleRate;
}
