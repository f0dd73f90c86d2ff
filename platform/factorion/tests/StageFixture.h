// A stage made through the factory with its pins, for the stage tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "testsupport/ScratchFolder.h"

#include "base/com/ComPtr.h"
#include "factorion/Factorion.h"
#include "factorion/StageInterfaces.h"

// The trace lines the libraries write while the holder lives (each test runs in its own process,
// so the trace file named before the first line is the one used).
class TraceLines {
public:
    TraceLines() { setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1); }
    int Count() const {
        std::ifstream file(m_scratch / "trace.txt");
        int count = 0;
        for (std::string line; std::getline(file, line);) ++count;
        return count;
    }

private:
    testsupport::ScratchFolder m_scratch;
};

template <class Settings, class Input, class Output>
struct StageFixture {
    StageFixture(const CLSID& clsid, const IID& settingsIid, const IID& inputIid,
                 const IID& outputIid) {
        EXPECT_EQ(JQCreateInstance(&clsid, nullptr, 0, &settingsIid, settings.PutVoid()), S_OK);
        EXPECT_EQ(settings.As(inputIid, input), S_OK);
        ComPtr<Output> pin;
        EXPECT_EQ(settings.As(outputIid, pin), S_OK);
        if (pin) {
            EXPECT_EQ(pin->GetOutput(output.Put()), S_OK);
        }
    }

    ComPtr<Settings> settings;
    ComPtr<Input> input;
    ComPtr<IMediaStream> output;
};

struct Resizer : StageFixture<IVideoResizer, IVideoInput, IVideoOutput> {
    Resizer()
        : StageFixture(CLSID_VideoResizer, IID_IVideoResizer, IID_IVideoInput, IID_IVideoOutput) {}
};

struct Volume : StageFixture<IVolumeSetting, IAudioInput, IAudioOutput> {
    Volume()
        : StageFixture(CLSID_VolumeSetting, IID_IVolumeSetting, IID_IAudioInput, IID_IAudioOutput) {
    }
};

struct Slider : StageFixture<IVideoSlider, IVideoInput, IVideoOutput> {
    Slider()
        : StageFixture(CLSID_VideoSlider, IID_IVideoSlider, IID_IVideoInput, IID_IVideoOutput) {}
};

struct AudioProcess : StageFixture<IAudioProcess, IAudioInput, IAudioOutput> {
    AudioProcess()
        : StageFixture(CLSID_AudioProcess, IID_IAudioProcess, IID_IAudioInput, IID_IAudioOutput) {}
};
