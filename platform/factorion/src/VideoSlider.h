// CVideoSlider: the factory's frame-rate stage. Output frame n shows input frame
// floor(n x r_in / r_out + 0.5), reached by stepping the input with Next only, in a sample record
// of its own stamped n x 10^7 / r_out with a duration of 10^7 / r_out.
//
// Once a rate is set the slider first offers it to its input as SetFormat(round(r_out x 1000)):
// an input that accepts renders at that rate itself and is passed through unchanged, as is every
// input when no rate is set, when the rates agree within 0.001 or when the input's rate is not
// positive.
#pragma once

#include <atomic>

#include "Stage.h"
#include "factorion/StageInterfaces.h"

class CVideoSlider final : public CStage<VideoPins, IVideoSlider, IID_IVideoSlider> {
public:
    // IVideoSlider
    HRESULT SetFrameRate(double framesPerSecond) override;

    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

private:
    void Describe(StreamDesc& desc) override;
    void InputChanged() override { ++m_changes; }
    // Decides, after a change of rate or input, whether the output re-times the input, and
    // takes the output's frame number from the input's position.
    void Settle();
    bool Retiming();
    LONGLONG InputFrameOf(LONGLONG outputFrame) const;

    std::atomic<double> m_rate{0.0};  // 0: not set
    std::atomic<unsigned> m_changes{0};
    unsigned m_settledChanges = ~0u;

    bool m_retiming = false;
    double m_inputRate = 0.0;
    double m_outputRate = 0.0;
    LONGLONG m_frame = 0;       // the output's frame number
    LONGLONG m_inputFrame = 0;  // the input's frame number, counted by its Next
    MediaSample m_output{};
};
