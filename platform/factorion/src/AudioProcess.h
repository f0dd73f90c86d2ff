// CAudioProcess: the factory's sound format stage. It converts 16-bit interleaved sound to a set
// sample rate and channel count with libswresample (what is not set stays as the input has it),
// and hands the input's sample on when nothing changes.
//
// The output gives one sample per input sample, then one more with what the converter still
// holds when the input runs dry, so the output keeps the input's length: round(frames x out / in)
// frames since the start or the last Seek, to within one frame. Seek starts the converter afresh.
#pragma once

#include <atomic>
#include <vector>

#include "Stage.h"
#include "factorion/StageInterfaces.h"

struct SwrContext;

class CAudioProcess final : public CStage<AudioPins, IAudioProcess, IID_IAudioProcess> {
public:
    static constexpr INT kMinRate = 8000;
    static constexpr INT kMaxRate = 192000;
    static constexpr INT kMaxChannels = 8;

    ~CAudioProcess() override;

    // IAudioProcess
    HRESULT SetSampleRate(INT samplesPerSecond) override;
    HRESULT Unused4() override { return E_NOTIMPL; }
    HRESULT SetChannels(INT channels) override;

    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;

private:
    struct Format {
        INT sampleRate = 0;
        INT channels = 0;
        bool operator==(const Format&) const = default;
    };

    void Describe(StreamDesc& desc) override;
    void InputChanged() override { Restart(0.0); }
    Format OutputFormatFor(Format input) const;
    // Forgets what the converter holds and counts the output's time from `seconds`.
    void Restart(double seconds);
    bool PrepareConverter(Format input, Format output);
    MediaSample* Converted(const MediaSample& input, Format output);
    MediaSample* Remainder();
    // Frames the output owes to keep the input's length.
    LONGLONG OwedFrames() const;
    MediaSample* Emit(INT frames);

    std::atomic<INT> m_sampleRate{0};  // 0: the input's
    std::atomic<INT> m_channels{0};    // 0: the input's

    SwrContext* m_converter = nullptr;
    Format m_from;
    Format m_to;
    double m_startSeconds = 0.0;
    LONGLONG m_inputFrames = 0;   // since the start or the last Seek
    LONGLONG m_outputFrames = 0;  // handed out since then
    bool m_converted = false;     // the current position's sample is in m_output
    bool m_inRemainder = false;   // the output stands on the remainder sample
    std::vector<std::int16_t> m_values;
    MediaSample m_output{};
};
