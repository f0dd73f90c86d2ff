// CSoundTouchWrapper: the audio tempo and pitch filter that CreateSonivar hands out. One object
// answers IAudioInput (its source), IAudioOutput (its output stream), ISonivar (its settings) and
// implements the output IMediaStream itself.
//
// It holds one reference to its source, a CStreamInfo describing the output (the source's
// description with its lengths divided by the tempo), the one output MediaSample it hands out
// and reuses (0x30000 bytes of 16-bit PCM in the source's format), and the SoundTouch processor.
// Used by one thread at a time.
#pragma once

#include <soundtouch/SoundTouch.h>

#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInfo.h"
#include "sonivar/Sonivar.h"

class CSoundTouchWrapper : public IAudioInput,
                           public IAudioOutput,
                           public IMediaStream,
                           public ISonivar,
                           public CBaseObject {
public:
    static constexpr INT kOutputCapacity = 0x30000;
    static constexpr INT kMaxChannels = SOUNDTOUCH_MAX_CHANNELS;
    static constexpr INT kMaxSampleRate = 768000;

    CSoundTouchWrapper();
    ~CSoundTouchWrapper() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IAudioInput. A source whose format the filter cannot take (not 16-bit PCM, a channel count
    // outside 1..kMaxChannels, a sample rate outside 1..kMaxSampleRate) gives E_INVALIDARG and
    // changes nothing. A new source starts the output afresh at position 0.
    HRESULT SetInput(IMediaStream* source) override;

    // IAudioOutput
    HRESULT GetOutput(IMediaStream** out) override;

    // IMediaStream: the output.
    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT format) override;
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

    // ISonivar
    HRESULT SetRate(float rate) override;
    HRESULT SetTempo(float tempo) override;
    HRESULT GetTempo(float* tempo) override;
    HRESULT SetPitchSemiTones(double semitones) override;
    HRESULT GetPitchSemiTones(double* semitones) override;

private:
    struct PcmFormat {
        INT channels = 2;
        INT sampleRate = 44100;
        INT FrameBytes() const { return channels * 2; }
        LONGLONG BytesPerSecond() const { return static_cast<LONGLONG>(sampleRate) * FrameBytes(); }
    };

    HRESULT ChangeInput(IMediaStream* source);
    static bool ReadSourceFormat(IMediaStream* source, PcmFormat& format);
    void RestartOutput();
    void RebuildStreamDescription();
    HRESULT ConfigureProcessor();
    void FeedProcessor(const MediaSample& sample);
    INT ReceiveIntoOutput(LONGLONG maxBytes);
    // Bytes the output may still hand out before it reaches its stated length (-1: no limit).
    LONGLONG RemainingOutputBytes() const;
    bool OutputEnded() const;

    ComPtr<IMediaStream> m_source;
    ComPtr<CStreamInfo> m_streamInfo;
    bool m_lengthKnown = false;
    PcmFormat m_format;

    std::vector<BYTE> m_outputBuffer;
    MediaSample m_output{};
    bool m_hasOutput = false;
    LONGLONG m_outputBytes = 0;
    double m_position = 0.0;

    soundtouch::SoundTouch m_processor;
    std::vector<float> m_floats;
    bool m_flushed = false;  // the source ran dry and the processor's tail was pushed out

    float m_tempo = 1.0f;
    double m_pitch = 0.0;
    float m_rate = 1.0f;
};
