// CVolumeSetting: the factory's volume stage. Each 16-bit value of the input's sound comes out
// times volume / 100, truncated toward zero, in a buffer of the stage's own; at 100 the input's
// sample is handed on as it is. The input's sample is never written.
#pragma once

#include <atomic>
#include <vector>

#include "Stage.h"
#include "factorion/StageInterfaces.h"

class CVolumeSetting final : public CStage<AudioPins, IVolumeSetting, IID_IVolumeSetting> {
public:
    static constexpr INT kFullVolume = 100;

    // IVolumeSetting
    HRESULT SetVolume(INT percent) override;
    HRESULT GetVolume(INT* percent) override;

    MediaSample* GetSample() override;

private:
    void Describe(StreamDesc&) override {}
    MediaSample* Scaled(const MediaSample& input, INT volume);

    std::atomic<INT> m_volume{kFullVolume};
    std::vector<std::int16_t> m_values;
    MediaSample m_output{};
};
