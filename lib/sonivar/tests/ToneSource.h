// CToneSource: a source stream for the audio filter's tests and benchmark: a generated sine tone,
// or a music-like signal, as 16-bit interleaved PCM MediaSamples of kind SAMPLE_KIND_AUDIO, with a
// stream description that can be left out or left unnamed, and a record of the seeks it was asked
// for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/media/StreamInterfaces.h"

struct ToneSpec {
    INT sampleRate = 44100;
    INT channels = 2;
    INT bits = 16;  // what the description states; the data is always 16-bit
    double seconds = 10.0;
    double statedSeconds = -1.0;  // the length the description states; negative: `seconds`
    INT framesPerSample = 4096;
    double frequency = 440.0;
    // In place of the sine: a melody of short notes with harmonics and decays over a held chord,
    // with a little noise, as music is (frequency is then not used).
    bool musicLike = false;
    // Amplitude (0 to 1) of each channel; channel c takes amplitudes[c % size].
    std::vector<double> amplitudes = {0.5};
    double silentFrom = -1.0;  // seconds from which the tone is silent; negative: never
    bool described = true;     // GetStreamInfo gives a description
    bool named = true;         // the description gives a name and a description text
};

class CToneSource final : public IMediaStream {
public:
    // Made with one reference, held by the creator.
    explicit CToneSource(ToneSpec spec);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return static_cast<ULONG>(++m_refCount); }
    ULONG Release() override;

    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT) override { return E_NOTIMPL; }
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

    const ToneSpec& Spec() const { return m_spec; }
    LONGLONG TotalFrames() const { return m_totalFrames; }
    // The seconds of every Seek call, in order.
    const std::vector<double>& SeekRequests() const { return m_seekRequests; }
    LONG RefCount() const { return m_refCount; }

private:
    void GenerateTone();
    // The signal at `frame`, in -1.0 .. 1.0, before the channel's amplitude.
    double Wave(LONGLONG frame) const;

    ToneSpec m_spec;
    LONGLONG m_totalFrames;
    LONGLONG m_frame = 0;
    std::vector<std::int16_t> m_pcm;  // the whole tone, interleaved
    std::vector<BYTE> m_buffer;
    MediaSample m_sample{};
    std::vector<double> m_seekRequests;
    LONG m_refCount = 1;
};
