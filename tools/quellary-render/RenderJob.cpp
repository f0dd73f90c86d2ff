/*
 * Converts one timeline into an output file through a chain of media stages. The constructor makes
 * the stages and Start sets them up: the encoder record is checked and handed to the converter,
 * then video runs from the timeline through slider and resizer, and audio through the audio
 * process, into the converter's two inputs. From then on the converter reports back through a
 * callback, which stores progress, state and failure text under one lock. Wait and the getters
 * read them under that lock, so a caller can follow the run by polling.
 */
#include "RenderJob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "factorion/Factorion.h"
#include "win/codepage.h"

namespace quellaryrender {
namespace {

// The run ends this far before the project does, as the program's output does.
constexpr double kEndMargin = 0.1;
constexpr double kRateScale = 1000.0;  // a timeline stream's format is frames per second x 1000

// The result code is dropped, so a failed creation shows as an empty pointer, which Start checks
// for.
template <class Interface>
ComPtr<Interface> Create(const CLSID& clsid, const IID& iid) {
    ComPtr<Interface> object;
    JQCreateInstance(&clsid, nullptr, 0, &iid, object.PutVoid());
    return object;
}

// Output and iid must name the same interface, since the pointer is filled in untyped. A stage
// without that interface gives an empty stream.
template <class Output>
ComPtr<IMediaStream> OutputOf(IUnknown* stage, const IID& iid) {
    ComPtr<Output> output;
    ComPtr<IMediaStream> stream;
    if (SUCCEEDED(stage->QueryInterface(iid, output.PutVoid()))) output->GetOutput(stream.Put());
    return stream;
}

template <class Input>
void SetInputOf(IUnknown* stage, const IID& iid, IMediaStream* stream) {
    ComPtr<Input> input;
    if (SUCCEEDED(stage->QueryInterface(iid, input.PutVoid()))) input->SetInput(stream);
}

// A stream worth handing on: present and not empty.
bool HasContent(IMediaStream* stream) {
    ComPtr<IStreamInfo> info;
    return stream && SUCCEEDED(stream->GetStreamInfo(info.Put())) && info &&
           info->GetLength() > 0.0;
}

std::string HresultText(HRESULT result) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(result));
    return text;
}

std::string SecondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", seconds);
    return text;
}

}  // namespace

// The callback gets a raw pointer to this object, so the object must stay at its address while the
// converter can report. Parts that could not be made are left empty here and refused in Start.
RenderJob::RenderJob()
    : m_audioProcess(Create<IAudioProcess>(CLSID_AudioProcess, IID_IAudioProcess)),
      m_slider(Create<IVideoSlider>(CLSID_VideoSlider, IID_IVideoSlider)),
      m_resizer(Create<IVideoResizer>(CLSID_VideoResizer, IID_IVideoResizer)),
      m_converter(Create<IMediaConverter>(CLSID_MediaConverter, IID_IMediaConverter)) {
    if (m_converter) {
        m_converter->SetCallback(&RenderJob::Report, this);
        m_converter->GetEncParam(m_encParams.Put());
        m_converter->QueryInterface(IID_IVideoInput, m_videoInput.PutVoid());
        m_converter->QueryInterface(IID_IAudioInput, m_audioInput.PutVoid());
    }
    m_check = Create<ICheckEncParams>(CLSID_CheckEncParams, IID_ICheckEncParams);
}

// Report writes into this object's members, so the converter is told to stop before they are
// destroyed.
RenderJob::~RenderJob() {
    Stop();
}

// Returns an empty string on success, else the reason. Configure comes before Connect, which reads
// the checked record; Connect sets m_duration, which the range below needs.
std::string RenderJob::Start(ITimeline* timeline, const RenderRequest& request) {
    if (!m_converter || !m_encParams || !m_videoInput || !m_audioInput || !m_check ||
        !m_audioProcess || !m_slider || !m_resizer)
        return "the converter or its stages cannot be made (libFactorion.so)";
    std::string reason = Configure(request.params);
    if (!reason.empty()) return reason;
    const std::u16string path = win::Utf8ToUtf16(request.output.string());
    m_converter->SetOutputFile(path.c_str());
    reason = Connect(timeline);
    if (!reason.empty()) return reason;
    const double end = m_duration - kEndMargin;
    // For a project of 10.0 s the end is 9.9: a request to 5 stops at 5, while one to 12 or below
    // 0 stops at 9.9.
    const double stop = request.to < 0.0 ? end : std::min(request.to, end);
    // Written as a negated test so that a bound that is not a number is refused too.
    if (!(request.from >= 0.0 && stop > request.from))
        return "the range is not inside the project (" + SecondsText(m_duration) + ")";
    m_converter->SetRange(request.from, stop);
    const HRESULT started = m_converter->Start();
    if (SUCCEEDED(started)) return {};
    // A text the converter has already reported tells more than the bare result code, so it goes
    // first.
    const std::string failure = FailureText();
    return failure.empty() ? "the converter does not start (" + HresultText(started) + ")"
                           : failure;
}

// The record checked, then handed over: container, video part, audio part, the stages' settings.
std::string RenderJob::Configure(const TEncParams& params) {
    // Check works on a member copy: the caller's record stays as it was, and whatever Check
    // changes is what the stages and Connect use.
    m_checked = params;
    m_check->Check(&m_checked);
    m_encParams->SetContainer(m_checked.Container);
    // Both descriptors point into m_checked itself, so the layout of TEncParams must agree with
    // the part offsets and sizes.
    TEncStreamDesc video{m_checked.VideoCodec, ENC_VIDEO_PART_SIZE,
                         reinterpret_cast<BYTE*>(&m_checked) + ENC_VIDEO_PART_OFFSET};
    TEncStreamDesc audio{m_checked.AudioCodec, ENC_AUDIO_PART_SIZE,
                         reinterpret_cast<BYTE*>(&m_checked) + ENC_AUDIO_PART_OFFSET};
    if (FAILED(m_encParams->SetStreamParams(SAMPLE_KIND_VIDEO, &video)) ||
        FAILED(m_encParams->SetStreamParams(SAMPLE_KIND_AUDIO, &audio)))
        return "the converter refuses the encoder parameters";
    m_audioProcess->SetSampleRate(m_checked.SampleRate);
    m_audioProcess->SetChannels(m_checked.Channels);
    // Without a video codec the slider and resizer are not set up; Connect makes the same test and
    // fetches no video stream.
    if (m_checked.VideoCodec == FOURCC_NONE) return {};
    m_slider->SetFrameRate(m_checked.FrameRate);
    m_resizer->SetSize(m_checked.Width, m_checked.Height);
    m_resizer->SetResizeStyle(RESIZE_STYLE_STRETCH);
    m_resizer->SetInterpolation(RESIZE_FILTER_AUTO);
    return {};
}

// The timeline renders at the output's size and rate, so the stages pass its frames through.
std::string RenderJob::Connect(ITimeline* timeline) {
    LONGLONG length = 0;
    if (FAILED(timeline->GetLength(&length)) || length <= 0) return "the project is empty";
    // The timeline counts milliseconds: 12500 becomes 12.5 s.
    m_duration = static_cast<double>(length) / 1000.0;
    ComPtr<IMediaStream> video;
    if (m_checked.VideoCodec != FOURCC_NONE) {
        // Rounded, not truncated: 29.97 must give 29970 even if the product falls just below it.
        const auto rate = static_cast<INT>(std::lround(m_checked.FrameRate * kRateScale));
        if (FAILED(timeline->SetOutputFormat(1, m_checked.Width, m_checked.Height)) ||
            FAILED(timeline->GetVideoStream(video.Put())) || FAILED(video->SetFormat(rate)))
            return "the project cannot render at " + std::to_string(m_checked.Width) + "x" +
                   std::to_string(m_checked.Height) + " and " +
                   std::to_string(std::lround(m_checked.FrameRate)) + " fps";
    }
    ComPtr<IMediaStream> audio;
    // The result is not checked: a project without sound leaves the stream empty, and ConnectAudio
    // then gives the converter no audio input.
    timeline->GetAudioStream(audio.Put());
    ConnectVideo(video.Get());
    ConnectAudio(audio.Get());
    return {};
}

// An empty stream clears the converter's input explicitly. Otherwise each stage is given its input
// before its output is asked for, and the last output is rewound before the converter gets it.
void RenderJob::ConnectVideo(IMediaStream* stream) {
    if (!HasContent(stream)) {
        m_videoInput->SetInput(nullptr);
        return;
    }
    stream->Seek(0.0, 0);
    SetInputOf<IVideoInput>(m_slider.Get(), IID_IVideoInput, stream);
    const ComPtr<IMediaStream> slid = OutputOf<IVideoOutput>(m_slider.Get(), IID_IVideoOutput);
    SetInputOf<IVideoInput>(m_resizer.Get(), IID_IVideoInput, slid.Get());
    const ComPtr<IMediaStream> sized = OutputOf<IVideoOutput>(m_resizer.Get(), IID_IVideoOutput);
    if (sized) sized->Seek(0.0, 0);
    m_videoInput->SetInput(sized.Get());
}

void RenderJob::ConnectAudio(IMediaStream* stream) {
    if (!HasContent(stream)) {
        m_audioInput->SetInput(nullptr);
        return;
    }
    stream->Seek(0.0, 0);
    SetInputOf<IAudioInput>(m_audioProcess.Get(), IID_IAudioInput, stream);
    const ComPtr<IMediaStream> processed =
        OutputOf<IAudioOutput>(m_audioProcess.Get(), IID_IAudioOutput);
    if (processed) processed->Seek(0.0, 0);
    m_audioInput->SetInput(processed.Get());
}

// Returns Running when the time runs out. The predicate also catches an end reported before the
// wait began, and ignores wake-ups that changed nothing.
RenderState RenderJob::Wait(std::chrono::milliseconds wait) {
    std::unique_lock guard(m_lock);
    m_ended.wait_for(guard, wait, [&] { return m_state != RenderState::Running; });
    return m_state;
}

// Leaves m_state alone; it changes when the converter reports its end through Report.
void RenderJob::Stop() {
    if (m_converter) m_converter->Stop();
}

int RenderJob::Progress() const {
    std::lock_guard guard(m_lock);
    return m_progress;
}

int RenderJob::Frame() const {
    std::lock_guard guard(m_lock);
    return m_frame;
}

std::string RenderJob::FailureText() const {
    std::lock_guard guard(m_lock);
    return win::Utf16ToUtf8(m_failure);
}

// The lock covers every field written here, since Wait and the getters may run on another thread.
// A progress report without a record keeps the last frame number.
INT RenderJob::Report(void* user, INT kind, INT code, void* data) {
    auto* job = static_cast<RenderJob*>(user);
    std::lock_guard guard(job->m_lock);
    if (kind == CONVERT_KIND_PROGRESS) {
        job->m_progress = code;
        if (const auto* record = static_cast<const ConverterFrameRecord*>(data))
            job->m_frame = record->frame;
        return 1;
    }
    if (kind != CONVERT_KIND_EVENT) return 1;
    if (code == CONVERT_EVENT_FINISHED) job->m_state = RenderState::Finished;
    if (code == CONVERT_EVENT_FAILED) {
        job->m_state = RenderState::Failed;
        if (const auto* failure = static_cast<const ConverterFailure*>(data))
            job->m_failure = failure->text;
    }
    // Other event codes wake the waiter too; its predicate sends it back to waiting while the
    // state is still Running.
    job->m_ended.notify_all();
    return 1;
}

}  // namespace quellaryrender
