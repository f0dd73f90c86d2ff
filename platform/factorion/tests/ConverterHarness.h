// What the converter tests share: generated inputs (a moving pattern, a tone), a converter made
// through the factory and set up as the program's wrapper does, a recorder of its callbacks, and
// a probe that reads the output back with libavformat.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "TestStream.h"
#include "base/com/ComPtr.h"
#include "factorion/ConverterInterfaces.h"

namespace convertertest {

// `seconds` of frames at `rate` whose pattern moves by a few pixels per frame.
ComPtr<CTestStream> MovingPattern(INT width, INT height, double rate, double seconds);
// `seconds` of a 440 Hz tone in buffers of a tenth of a second.
ComPtr<CTestStream> Tone(INT sampleRate, INT channels, double seconds);

// A stream over another that holds the reading thread back: GetSample of frame `gate` and
// later waits until Open, and every GetSample takes at least `delay` milliseconds.
class GatedStream final : public IMediaStream {
public:
    GatedStream(ComPtr<CTestStream> inner, std::int64_t gate, int delay = 0);
    void Open();

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override;
    HRESULT GetStreamInfo(IStreamInfo** info) override { return m_inner->GetStreamInfo(info); }
    HRESULT SetFormat(INT format) override { return m_inner->SetFormat(format); }
    double Seek(double seconds, INT flag) override { return m_inner->Seek(seconds, flag); }
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override { return m_inner->Position(); }

private:
    ComPtr<CTestStream> m_inner;
    std::int64_t m_gate;
    int m_delay;
    std::int64_t m_frame = 0;
    std::atomic<ULONG> m_count{0};
    std::mutex m_lock;
    std::condition_variable m_opened;
    bool m_open = false;
};

// A record as the output page fills it: codes as text ("" for none), the rest given, with
// 800 kbit/s of video and 128 kbit/s of sound.
TEncParams Record(const char* container, const char* video, const char* audio, INT width,
                  INT height, double rate, INT sampleRate, INT channels);
// The record of a DVD output in the norm given (ENC_NORM_NTSC or ENC_NORM_PAL): MPEG-2 and AC-3
// in a DVD program stream, as the output page fills it.
TEncParams DvdRecord(INT norm);

// The converter with its callbacks recorded.
class Conversion {
public:
    Conversion();
    ~Conversion();

    // Checks the record, then hands it over as the wrapper does: container, video part, audio
    // part; then the output path and the inputs (either may be null).
    void Configure(TEncParams params, const std::filesystem::path& output, IMediaStream* video,
                   IMediaStream* audio);
    // Waits until the run finished or failed; false after `seconds` without either.
    bool WaitForEnd(double seconds = 120.0);
    // Waits until a progress report came, or the run ended.
    bool WaitForProgress(int reports, double seconds = 60.0);

    IMediaConverter* Converter() const { return m_converter.Get(); }
    int Progresses() const;
    int Finishes() const;
    int Failures() const;
    int Callbacks() const;
    std::vector<INT> States() const;
    ConverterFailure LastFailure() const;

private:
    static INT Callback(void* user, INT kind, INT code, void* data);

    ComPtr<IMediaConverter> m_converter;
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    int m_progresses = 0;
    int m_finishes = 0;
    int m_failures = 0;
    int m_callbacks = 0;
    std::vector<INT> m_states;
    ConverterFailure m_failure{};
};

// The failure's text in UTF-8, for test messages.
std::string FailureText(const ConverterFailure& failure);

struct ProbedFile {
    bool opened = false;
    std::string videoCodec;  // FFmpeg codec name, empty without video
    std::string audioCodec;
    int width = 0;
    int height = 0;
    double frameRate = 0.0;
    double displayAspect = 0.0;  // width over height of the displayed picture
    int sampleRate = 0;
    int channels = 0;
    double audioSeconds = 0.0;       // the audio packets' durations added up, less what is skipped
    double audioFrameSeconds = 0.0;  // one frame of the audio coding, 0 when it has none
    int videoPackets = 0;
    // Presentation times in frames, in file order, of the packets that carry one.
    std::vector<std::int64_t> videoFrames;
    // The mean luma of each decoded video frame, in presentation order.
    std::vector<double> videoLuma;
};

ProbedFile Probe(const std::filesystem::path& path);

}  // namespace convertertest
