// One rendering of a project's timeline into a file, wired as the program's converter wrapper
// wires it: the converter and the parameter check of the object factory, the audio process, the
// video slider and the video resizer between the timeline's streams and the converter. The record
// is checked, then the container, the video and the audio descriptors and the stages' settings
// are handed over; the range is 0 .. length - 0.1 s (or a part of it). quellary-render and the
// end-to-end benchmark drive it; the converter reports on its own thread, so the caller polls
// Wait.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>

#include "base/com/ComPtr.h"
#include "enginor/EngineInterfaces.h"
#include "factorion/ConverterInterfaces.h"
#include "factorion/StageInterfaces.h"

namespace quellaryrender {

struct RenderRequest {
    TEncParams params;  // as the profile fills it; the job checks a copy
    std::filesystem::path output;
    double from = 0.0;  // seconds
    double to = -1.0;   // seconds; below 0: the project's end
};

enum class RenderState { Running, Finished, Failed };

class RenderJob {
public:
    RenderJob();
    // Stops a run still going; the output stays where it is.
    ~RenderJob();
    RenderJob(const RenderJob&) = delete;
    RenderJob& operator=(const RenderJob&) = delete;

    // Hands over the checked record and the output path, sets the timeline's output to the
    // checked size and rate and connects its streams; then opens the output and starts. Empty on
    // success, else why nothing runs.
    std::string Start(ITimeline* timeline, const RenderRequest& request);
    // Waits up to `wait` for the end of the run.
    RenderState Wait(std::chrono::milliseconds wait);
    // Ends a run early: the threads are joined and the file closed (not deleted).
    void Stop();

    // The record after the check (size, rate and codes the file gets).
    const TEncParams& Checked() const { return m_checked; }
    // Progress in 0..10000 and the frame being encoded, as reported last.
    int Progress() const;
    int Frame() const;
    // Why the run failed, as the converter says it.
    std::string FailureText() const;

private:
    static INT Report(void* user, INT kind, INT code, void* data);
    std::string Configure(const TEncParams& params);
    std::string Connect(ITimeline* timeline);
    void ConnectVideo(IMediaStream* stream);
    void ConnectAudio(IMediaStream* stream);

    ComPtr<IAudioProcess> m_audioProcess;
    ComPtr<IVideoSlider> m_slider;
    ComPtr<IVideoResizer> m_resizer;
    ComPtr<IMediaConverter> m_converter;
    ComPtr<IMediaEncParam> m_encParams;
    ComPtr<IVideoInput> m_videoInput;
    ComPtr<IAudioInput> m_audioInput;
    ComPtr<ICheckEncParams> m_check;
    TEncParams m_checked{};
    double m_duration = 0.0;  // seconds of the project

    mutable std::mutex m_lock;
    std::condition_variable m_ended;
    RenderState m_state = RenderState::Running;
    int m_progress = 0;
    int m_frame = 0;
    std::u16string m_failure;
};

}  // namespace quellaryrender
