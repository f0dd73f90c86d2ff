/*
 * Feeds a video and an audio stream through processing stages into a converter object and turns
 * the converter's reports into handler calls. Streams pass the audio process, or the slider and
 * then the resizer, before they become the converter's inputs. Start checks the state and the
 * range, then leaves the slow opening to a thread that Pause, Resume, Stop and the next Start join
 * first. Reports may come from other threads, so the callback just posts messages to the wrapper's
 * window, and WndProc calls the handlers from there. Two flags and a locked text are shared
 * between the two sides: whether the conversion is over, whether a failure was reported, and its
 * wording.
 */
#include "output/MediaConverter.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <utility>

#include "factorion/FactorionLoader.h"
#include "win/guard.h"

namespace {

// Read when a wrapper is constructed, so a change affects wrappers made afterwards and leaves
// existing ones with the objects they have.
TObjectFactory g_objectFactory = &CreateFactorionObject;

// The preview's scale mode (averaging strong reductions).
constexpr INT kPreviewScaleMode = 1;
// The largest frame a preview is made of, each way.
constexpr INT kMaxFrameSide = 8192;

// The result code and the pointer are separate answers: a caller that needs the object tests the
// pointer too, as the TMediaConverter constructor does.
template <class Interface>
HRESULT Create(TObjectFactory factory, const CLSID& clsid, const IID& iid,
               ComPtr<Interface>& object) {
    return factory(&clsid, nullptr, 0, &iid, object.PutVoid());
}

// False when the stage is missing, lacks the interface or refuses the stream. A null stream is
// passed on as it is.
template <class Input>
bool SetInputOf(IUnknown* stage, const IID& iid, IMediaStream* stream) {
    ComPtr<Input> input;
    return stage && SUCCEEDED(stage->QueryInterface(iid, input.PutVoid())) && input &&
           SUCCEEDED(input->SetInput(stream));
}

// The returned pointer is the only answer: it stays empty when there is no stage, no such
// interface or no output.
template <class Output>
ComPtr<IMediaStream> OutputOf(IUnknown* stage, const IID& iid) {
    ComPtr<Output> output;
    ComPtr<IMediaStream> stream;
    if (stage && SUCCEEDED(stage->QueryInterface(iid, output.PutVoid())) && output)
        output->GetOutput(stream.Put());
    return stream;
}

// A stream worth converting: present and with a length.
bool HasContent(IMediaStream* stream) {
    ComPtr<IStreamInfo> info;
    return stream && SUCCEEDED(stream->GetStreamInfo(info.Put())) && info &&
           info->GetLength() > 0.0;
}

// A planar 4:2:0 video frame with a size and its three planes.
bool IsPreviewable(const MediaSample* sample) {
    if (!sample || sample->kind != SAMPLE_KIND_VIDEO) return false;
    const PlanarFrame& frame = sample->planar;
    // The stride checks also refuse negative strides, as the width is at least 1 here. Chroma rows
    // round up for odd widths: a frame 641 wide needs 321 bytes per U and V row.
    return frame.layout == SAMPLE_LAYOUT_PLANAR && frame.width > 0 && frame.height > 0 &&
           frame.width <= kMaxFrameSide && frame.height <= kMaxFrameSide && frame.y && frame.u &&
           frame.v && frame.yStride >= frame.width && frame.uStride >= (frame.width + 1) / 2 &&
           frame.vStride >= (frame.width + 1) / 2;
}

// What failed, in words a person reads (the result code goes with the failure event).
QString ResultText(const QString& what, HRESULT hr) {
    return hr == E_OUTOFMEMORY ? what + QStringLiteral(": there is not enough memory") : what;
}

}  // namespace

// ---- TMediaStreamTransfer ----

TMediaStreamTransfer::TMediaStreamTransfer(TObjectFactory factory) {
    // Creation results are not kept. A stage that could not be made stays a null pointer, which
    // the setters and the connecting helpers test before use.
    Create(factory, CLSID_AudioProcess, IID_IAudioProcess, m_audioProcess);
    Create(factory, CLSID_VideoSlider, IID_IVideoSlider, m_videoSlider);
    Create(factory, CLSID_VideoResizer, IID_IVideoResizer, m_videoResizer);
}

TMediaStreamTransfer::~TMediaStreamTransfer() = default;

ComPtr<IMediaStream> TMediaStreamTransfer::ConnectAudio(IMediaStream* stream) {
    SetInputOf<IAudioInput>(m_audioProcess.Get(), IID_IAudioInput, stream);
    return OutputOf<IAudioOutput>(m_audioProcess.Get(), IID_IAudioOutput);
}

// The slider must have its input before its output is asked for, since that output is what the
// resizer takes in. The caller gets the far end of the chain.
ComPtr<IMediaStream> TMediaStreamTransfer::ConnectVideo(IMediaStream* stream) {
    SetInputOf<IVideoInput>(m_videoSlider.Get(), IID_IVideoInput, stream);
    const ComPtr<IMediaStream> slid = OutputOf<IVideoOutput>(m_videoSlider.Get(), IID_IVideoOutput);
    SetInputOf<IVideoInput>(m_videoResizer.Get(), IID_IVideoInput, slid.Get());
    return OutputOf<IVideoOutput>(m_videoResizer.Get(), IID_IVideoOutput);
}

bool TMediaStreamTransfer::SetSampleRate(int samplesPerSecond) {
    return m_audioProcess && SUCCEEDED(m_audioProcess->SetSampleRate(samplesPerSecond));
}

bool TMediaStreamTransfer::SetChannels(int channels) {
    return m_audioProcess && SUCCEEDED(m_audioProcess->SetChannels(channels));
}

bool TMediaStreamTransfer::SetFrameRate(double framesPerSecond) {
    return m_videoSlider && SUCCEEDED(m_videoSlider->SetFrameRate(framesPerSecond));
}

bool TMediaStreamTransfer::SetOutputSize(int width, int height, int resizeStyle,
                                         int interpolation) {
    if (!m_videoResizer) return false;
    // Both results are stored first so that a refused size or style does not keep the later
    // settings from being applied; the return value then combines all three.
    const bool sized = SUCCEEDED(m_videoResizer->SetSize(width, height));
    const bool styled = SUCCEEDED(m_videoResizer->SetResizeStyle(resizeStyle));
    return SUCCEEDED(m_videoResizer->SetInterpolation(interpolation)) && sized && styled;
}

// ---- TMediaConverter ----

TObjectFactory TMediaConverter::SetObjectFactory(TObjectFactory factory) {
    // Returns the factory in use until now, so a caller can put it back later. Null selects the
    // default factory again.
    return std::exchange(g_objectFactory, factory ? factory : &CreateFactorionObject);
}

TMediaConverter::TMediaConverter()
    : m_transfer(std::make_unique<TMediaStreamTransfer>(g_objectFactory)) {
    // The result is kept instead of raised: the wrapper can be built without a converter, and
    // Start reports this code when it is asked to convert.
    m_creation = Create(g_objectFactory, CLSID_MediaConverter, IID_IMediaConverter, m_converter);
    if (m_converter) {
        m_converter->SetCallback(&TMediaConverter::ConverterCallback, this);
        m_converter->GetEncParam(m_encParams.Put());
        m_converter.As(IID_IVideoInput, m_videoInput);
        m_converter.As(IID_IAudioInput, m_audioInput);
    } else if (SUCCEEDED(m_creation)) {
        // A factory that claims success but delivers nothing must still leave a failing code for
        // Start to report.
        m_creation = E_POINTER;
    }
    m_window = AllocateHWnd(TWndMethod(this, &TMediaConverter::WndProc));
    Create(g_objectFactory, CLSID_CheckEncParams, IID_ICheckEncParams, m_check);
    m_previewImage.reset(DICreate());
    m_frameImage.reset(DICreate());
}

// Once Stop has returned the converter reports no more, and taking the receiver out drops what
// it reported before, so no event reaches a wrapper being taken apart.
TMediaConverter::~TMediaConverter() {
    // Stop also joins the starting thread. A std::thread destroyed while joinable ends the
    // program, so this has to come before the members go.
    Stop();
    DeallocateHWnd(m_window);
    m_transfer.reset();
    m_video = {};
    m_audio = {};
    m_previewImage.reset();
    m_frameImage.reset();
    m_videoInput.Reset();
    m_audioInput.Reset();
    m_encParams.Reset();
    m_converter.Reset();
    m_check.Reset();
}

bool TMediaConverter::SetEncParams(const TEncParams& params) {
    // The check gets a copy that it may adjust; the caller's record stays as it was, and the
    // adjusted values are the ones used below.
    auto checked = std::make_unique<TEncParams>(params);
    if (m_check) m_check->Check(checked.get());
    bool accepted = m_encParams && SUCCEEDED(m_encParams->SetContainer(checked->Container));
    // The call stands left of && so that it runs even when an earlier part was refused. The result
    // covers the container and both stream parts, not the stage settings that follow.
    accepted = SetStreamPart(m_video, SAMPLE_KIND_VIDEO, checked->VideoCodec, *checked,
                             ENC_VIDEO_PART_OFFSET, ENC_VIDEO_PART_SIZE) &&
               accepted;
    accepted = SetStreamPart(m_audio, SAMPLE_KIND_AUDIO, checked->AudioCodec, *checked,
                             ENC_AUDIO_PART_OFFSET, ENC_AUDIO_PART_SIZE) &&
               accepted;
    m_transfer->SetSampleRate(checked->SampleRate);
    m_transfer->SetChannels(checked->Channels);
    m_transfer->SetFrameRate(checked->FrameRate);
    m_transfer->SetOutputSize(checked->Width, checked->Height, 0, 0);
    return accepted;
}

// The converter may keep the descriptor's pointer, so every copy handed over stays alive until
// the wrapper is freed.
bool TMediaConverter::SetStreamPart(TEncStreamPart& part, INT kind, DWORD code,
                                    const TEncParams& params, INT offset, INT size) {
    auto copy = std::make_unique<BYTE[]>(size);
    // The part is a plain byte range of the record, so offset plus size must stay within
    // TEncParams.
    std::memcpy(copy.get(), reinterpret_cast<const BYTE*>(&params) + offset, size);
    part.desc = TEncStreamDesc{code, size, copy.get()};
    // Moving the unique_ptr into the vector does not move the buffer, so the pointer already
    // stored in the descriptor remains valid.
    part.copies.push_back(std::move(copy));
    return m_encParams && SUCCEEDED(m_encParams->SetStreamParams(kind, &part.desc));
}

bool TMediaConverter::SetOutputFile(const QString& path) {
    m_outputFile = path;
    // The local string keeps the UTF-16 text alive for the duration of the call.
    const std::u16string text = path.toStdU16String();
    return m_converter && SUCCEEDED(m_converter->SetOutputFile(text.c_str()));
}

template <class Input, class Connect>
void TMediaConverter::SetInputStream(Input* input, IMediaStream* stream, Connect connect) {
    if (!input) return;
    if (!HasContent(stream)) {
        // A missing or empty stream clears the input, so a stream set earlier does not stay
        // connected.
        input->SetInput(nullptr);
        return;
    }
    // The source is rewound before it is connected and the end of the chain afterwards, because
    // either may have been read from before.
    stream->Seek(0.0, 0);
    const ComPtr<IMediaStream> connected = connect(stream);
    if (connected) connected->Seek(0.0, 0);
    input->SetInput(connected.Get());
}

void TMediaConverter::SetVideoStream(IMediaStream* stream) {
    SetInputStream(m_videoInput.Get(), stream,
                   [this](IMediaStream* source) { return m_transfer->ConnectVideo(source); });
}

void TMediaConverter::SetAudioStream(IMediaStream* stream) {
    SetInputStream(m_audioInput.Get(), stream,
                   [this](IMediaStream* source) { return m_transfer->ConnectAudio(source); });
}

// This image is the target ConvertPreviewFrame scales into, so its size decides the size of the
// previews.
bool TMediaConverter::SetPreviewSize(int width, int height) {
    return DISetContent(m_previewImage.get(), width, height, 32) != 0;
}

bool TMediaConverter::SetRange(double start, double stop) {
    return m_converter && SUCCEEDED(m_converter->SetRange(start, stop));
}

// False means nothing was started. A conversion already running or paused is refused without a
// failure event; the other refusals report one.
bool TMediaConverter::Start() {
    // Joining first lets an earlier start settle before the state is read, and assigning to a
    // std::thread that is still joinable would end the program.
    WaitForStart();
    INT state = CONVERT_STATE_IDLE;
    if (m_converter && SUCCEEDED(m_converter->GetState(&state)) &&
        (state == CONVERT_STATE_RUNNING || state == CONVERT_STATE_PAUSED))
        return false;
    // Reset after the running check, so a refused second Start does not disturb the flags of the
    // conversion in progress.
    m_finished = false;
    m_failureReported = false;
    if (!m_converter) {
        ReportFailure(m_creation,
                      ResultText(QStringLiteral("The converter cannot be made"), m_creation));
        return false;
    }
    const double stop = Duration - kConvertEndMargin;
    HRESULT hr = m_converter->SetRange(RangeStart, stop);
    if (FAILED(hr)) {
        ReportFailure(hr,
                      ResultText(QString::asprintf("The converter refuses the range %g to %.1f s",
                                                   RangeStart, stop),
                                 hr));
        return false;
    }
    // Opening the file and the encoders takes a while (an encoder sets up its threads and
    // tables): the starting thread does it.
    m_starting = std::thread([this] { StartConverter(); });
    // True says that the attempt is under way. If the converter then fails to start, the news
    // comes through OnFailed.
    return true;
}

void TMediaConverter::StartConverter() {
    // A thread may always lower its own priority (never raise it); the threads it makes inherit
    // it.
    const auto self = static_cast<id_t>(gettid());
    // Higher nice values mean lower priority, so the maximum keeps a thread that is already nicer
    // than kConvertNice where it is.
    setpriority(PRIO_PROCESS, self, std::max(getpriority(PRIO_PROCESS, self), kConvertNice));
    const HRESULT hr = win::GuardedCall(E_FAIL, [this] { return m_converter->Start(); });
    // The converter has reported why already, unless it gives no reasons.
    if (FAILED(hr))
        ReportFailure(hr, ResultText(QStringLiteral("The converter does not start"), hr));
}

// After the join the thread is no longer joinable, so repeated calls return at once. It must not
// be called on the starting thread, which would wait for itself.
void TMediaConverter::WaitForStart() {
    if (m_starting.joinable()) m_starting.join();
}

// Blocks until a start in progress is through, as do Resume and Stop, so the converter does not
// get these calls in the middle of its Start.
bool TMediaConverter::Pause() {
    WaitForStart();
    return m_converter && SUCCEEDED(m_converter->Pause());
}

bool TMediaConverter::Resume() {
    WaitForStart();
    return m_converter && SUCCEEDED(m_converter->Resume());
}

bool TMediaConverter::Stop() {
    WaitForStart();
    return m_converter && SUCCEEDED(m_converter->Stop());
}

// The result belongs to the wrapper and is overwritten by the next preview, so a handler that
// wants to keep it has to copy it. Null means there is no picture for this report.
PixImage* TMediaConverter::ConvertPreviewFrame(void* frameRecord) {
    // Progress messages can still be queued when the conversion ends. The flag is set before the
    // closing message is posted, so late ones do not touch their frame record.
    if (m_finished || !frameRecord || !m_converter) return nullptr;
    // The sample is read only between this lock and the matching call with 0 below, which is
    // reached whether or not the picture could be made.
    if (FAILED(m_converter->LockFrameRecord(frameRecord, 1))) return nullptr;
    PixImage* preview = nullptr;
    const MediaSample* sample = static_cast<const ConverterFrameRecord*>(frameRecord)->sample;
    if (IsPreviewable(sample)) {
        const PlanarFrame& frame = sample->planar;
        PixImage* source = m_frameImage.get();
        // The full-size frame is converted to RGB first and then scaled; a failure at any step
        // skips the rest and leaves the preview null.
        if (DISetContent(source, frame.width, frame.height, 32) &&
            YUV420ToRGB(source, frame.y, frame.yStride, frame.u, frame.uStride, frame.v,
                        frame.vStride) &&
            ippResize(source, m_previewImage.get(), kPreviewScaleMode))
            preview = m_previewImage.get();
    }
    m_converter->LockFrameRecord(frameRecord, 0);
    return preview;
}

void TMediaConverter::ReportFailure(HRESULT hr, const QString& text) {
    // The atomic exchange lets the first failure win when the starting thread and the converter's
    // callback both report one.
    if (m_failureReported.exchange(true)) return;
    {
        std::lock_guard guard(m_failureLock);
        m_failureText = text;
    }
    m_finished = true;
    // Going through uint32_t avoids sign extension in a 64-bit WPARAM: E_FAIL travels as
    // 0x80004005, and WndProc casts it back. The text is stored before the post, so the handler
    // finds it.
    PostMessage(m_window, WM_CONVERTFAILED, WPARAM(static_cast<uint32_t>(hr)), 0);
}

// Receives the wrapper as `user`. It only posts, so no handler runs on the thread the converter
// reports from.
INT TMediaConverter::ConverterCallback(void* user, INT kind, INT code, void* data) {
    auto* self = static_cast<TMediaConverter*>(user);
    const auto lParam = reinterpret_cast<LPARAM>(data);
    win::GuardedCall(0, [&] {
        if (kind == CONVERT_KIND_PROGRESS) {
            PostMessage(self->m_window, WM_CONVERTPROGRESS, WPARAM(code), lParam);
        } else if (kind == CONVERT_KIND_EVENT && code == CONVERT_EVENT_FINISHED) {
            // Set before the post so that progress messages handled from now on are already
            // ignored as previews.
            self->m_finished = true;
            PostMessage(self->m_window, WM_CONVERTFINISHED, 0, lParam);
        } else if (kind == CONVERT_KIND_EVENT && code == CONVERT_EVENT_STATE) {
            PostMessage(self->m_window, WM_CONVERTSTATE, 1, lParam);
        } else if (kind == CONVERT_KIND_EVENT && code == CONVERT_EVENT_FAILED) {
            const auto* failure = static_cast<const ConverterFailure*>(data);
            if (!failure) {
                self->ReportFailure(E_FAIL,
                                    ResultText(QStringLiteral("The conversion failed"), E_FAIL));
            } else {
                // The search ends at the array's end, so a text that fills the array without a
                // terminator is still read within bounds.
                const auto* end = std::find(failure->text, std::end(failure->text), u'\0');
                self->ReportFailure(failure->hr,
                                    QString::fromUtf16(failure->text, end - failure->text));
            }
        }
        return 0;
    });
    return 1;
}

void TMediaConverter::WndProc(TMessage& message) {
    switch (message.Msg) {
        case WM_CONVERTPROGRESS:
            if (OnProgress) OnProgress(this, static_cast<int>(message.WParam));
            // The frame is locked and converted only if someone wants previews; the handler must
            // accept null.
            if (OnPreview)
                OnPreview(this, ConvertPreviewFrame(reinterpret_cast<void*>(message.LParam)));
            break;
        case WM_CONVERTSTATE:
            if (OnState) OnState(this);
            break;
        case WM_CONVERTFINISHED:
            if (OnFinished) OnFinished(this);
            break;
        case WM_CONVERTFAILED:
            if (OnFailed) {
                QString text;
                {
                    // The text is copied under the lock and the handler called after its release.
                    // A handler may call Start again, and a failure there takes the same lock.
                    std::lock_guard guard(m_failureLock);
                    text = m_failureText;
                }
                OnFailed(this, static_cast<HRESULT>(static_cast<uint32_t>(message.WParam)), text);
            }
            break;
        default:
            break;
    }
}
