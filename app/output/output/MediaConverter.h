// The converter wrapper: TMediaConverter makes the object factory's converter, its parameter
// check and, through TMediaStreamTransfer, the three stages between the project's streams and the
// converter (audio process, video slider, video resizer). The export job (ExportJob.h) makes,
// configures (SetEncParams, SetOutputFile, SetVideoStream, SetAudioStream, Duration) and listens
// to one; its callers set the preview size and start, pause, resume and stop the run through it.
//
// Threads: the converter opens its file and encoders and reports on threads of its own. Start
// hands the opening to a starting thread, which runs below the caller's priority (so do the
// threads of the run it makes, which inherit it), so the window answers meanwhile; Pause,
// Resume, Stop and a further Start wait for it first. The callback touches only the finished
// flag (atomic), the failure's text (under a lock) and PostMessage to the wrapper's hidden
// receiver, so every event runs on the main thread. A progress report carries the converter's
// frame record; the preview reads it on the main thread while the converter holds it still
// (LockFrameRecord). Freeing the wrapper stops the run and drops the reports not yet delivered.
//
// A failed run (the converter's failure report, or a Start that fails) counts as finished and
// raises OnFailed once per run with the result code and a text saying what failed.
#pragma once

#include <QString>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "base/com/ComPtr.h"
#include "factorion/ConverterInterfaces.h"
#include "factorion/StageInterfaces.h"
#include "pixara/Pixara.h"
#include "vcl/Handles.h"
#include "vcl/Object.h"

// Messages posted to the wrapper's hidden receiver.
inline constexpr UINT WM_CONVERTPROGRESS = 8225;  // WParam 0..10000, LParam the frame record
inline constexpr UINT WM_CONVERTSTATE = 8226;     // WParam 1, LParam the report's data
inline constexpr UINT WM_CONVERTFINISHED = 8227;  // WParam 0, LParam the report's data
inline constexpr UINT WM_CONVERTFAILED = 8228;    // WParam the result code

// A run ends this far before Duration (seconds).
inline constexpr double kConvertEndMargin = 0.1;
// The nice value of the starting thread and so of the run's threads: a conversion gives way to
// the window.
inline constexpr int kConvertNice = 10;

// The object factory objects are made with (JQCreateInstance's shape).
using TObjectFactory = HRESULT (*)(const GUID* clsid, IUnknown* outer, uint32_t context,
                                   const GUID* iid, void** out);

// The three stages between the project's streams and the converter, made in its constructor in
// this order: audio process, video slider, video resizer. A stage that cannot be made leaves its
// operations answering false (or a null stream).
class TMediaStreamTransfer : public TObject {
public:
    explicit TMediaStreamTransfer(TObjectFactory factory);
    ~TMediaStreamTransfer() override;

    // The audio process reads `stream`; its output is the answer.
    ComPtr<IMediaStream> ConnectAudio(IMediaStream* stream);
    // The video slider reads `stream`, the resizer reads the slider's output; the resizer's
    // output is the answer.
    ComPtr<IMediaStream> ConnectVideo(IMediaStream* stream);
    bool SetSampleRate(int samplesPerSecond);
    bool SetChannels(int channels);
    bool SetFrameRate(double framesPerSecond);
    // The resizer's size, then its resize style and its interpolation.
    bool SetOutputSize(int width, int height, int resizeStyle, int interpolation);

private:
    ComPtr<IAudioProcess> m_audioProcess;
    ComPtr<IVideoSlider> m_videoSlider;
    ComPtr<IVideoResizer> m_videoResizer;
};

using TConvertProgressEvent = TMethodEvent<void(TObject* sender, int progress)>;
using TConvertPreviewEvent = TMethodEvent<void(TObject* sender, PixImage* image)>;
using TConvertFailedEvent = TMethodEvent<void(TObject* sender, HRESULT hr, const QString& text)>;

class TMediaConverter : public TObject {
public:
    // Replaces the factory for the wrappers made afterwards (null restores CreateFactorionObject);
    // answers the previous one.
    static TObjectFactory SetObjectFactory(TObjectFactory factory);

    // Makes the stages, the converter (with this wrapper's callback; its encoder parameters and
    // inputs), the hidden receiver, the parameter check and the two pictures. Without a converter
    // every operation answers false and Start reports the failure.
    TMediaConverter();
    // Stops the run, drops the reports not yet delivered, then frees the stages, the parameter
    // copies and the pictures and releases the converter and the check.
    ~TMediaConverter() override;

    // Hands a checked copy of `params` to the converter: the container, the video part, the
    // audio part (each as a descriptor over a copy the wrapper keeps until it is freed), then
    // the stages' settings.
    bool SetEncParams(const TEncParams& params);
    bool SetOutputFile(const QString& path);
    const QString& OutputFile() const { return m_outputFile; }
    // The converter reads the stream through the stages; a null stream or one of length 0 gives
    // the converter no input of that kind.
    void SetVideoStream(IMediaStream* stream);
    void SetAudioStream(IMediaStream* stream);
    // The preview picture's size (32-bit); previews are scaled to it.
    bool SetPreviewSize(int width, int height);

    bool SetRange(double start, double stop);
    // Converts RangeStart .. Duration - 0.1 seconds: checks the range, then hands the converter's
    // start to the starting thread. False while a run is going (nothing is reported), and without
    // a converter or with a refused range; those and a start that fails on the starting thread
    // are reported through OnFailed.
    bool Start();
    // Waits until the starting thread has handed the start to the converter (at once when no
    // start is going).
    void WaitForStart();
    bool Pause();
    bool Resume();
    bool Stop();

    // The frame being encoded, from a progress report's frame record, as the preview picture:
    // null once the run has finished, for a record the converter does not hold still for, and
    // for a frame that is not planar 4:2:0 video with a size.
    PixImage* ConvertPreviewFrame(void* frameRecord);

    HWND Handle() const { return m_window; }
    bool Finished() const { return m_finished.load(); }

    double Duration = 0.0;  // seconds of the project, set before Start
    // Where the conversion begins, in seconds of the project: 0 for an output, later for a part
    // of the project (the render tool's range).
    double RangeStart = 0.0;

    TConvertProgressEvent OnProgress;
    TConvertPreviewEvent OnPreview;
    TNotifyEvent OnState;
    TNotifyEvent OnFinished;
    TConvertFailedEvent OnFailed;

private:
    // A part of the record handed to the converter, over the wrapper's own copy of its bytes.
    struct TEncStreamPart {
        TEncStreamDesc desc{};
        std::vector<std::unique_ptr<BYTE[]>> copies;  // the latest last; all kept
    };

    static INT ConverterCallback(void* user, INT kind, INT code, void* data);
    bool SetStreamPart(TEncStreamPart& part, INT kind, DWORD code, const TEncParams& params,
                       INT offset, INT size);
    template <class Input, class Connect>
    void SetInputStream(Input* input, IMediaStream* stream, Connect connect);
    // The starting thread's work: its priority lowered, the converter started.
    void StartConverter();
    // Marks the run finished and posts WM_CONVERTFAILED, the first time in a run only.
    void ReportFailure(HRESULT hr, const QString& text);
    void WndProc(TMessage& message);

    std::unique_ptr<TMediaStreamTransfer> m_transfer;
    ComPtr<IMediaConverter> m_converter;
    ComPtr<IMediaEncParam> m_encParams;
    ComPtr<IVideoInput> m_videoInput;
    ComPtr<IAudioInput> m_audioInput;
    ComPtr<ICheckEncParams> m_check;
    TEncStreamPart m_video;
    TEncStreamPart m_audio;
    HWND m_window = nullptr;
    QString m_outputFile;
    HRESULT m_creation = S_OK;  // why there is no converter

    std::atomic<bool> m_finished{false};
    std::atomic<bool> m_failureReported{false};
    std::mutex m_failureLock;  // guards the failure's text
    QString m_failureText;

    OwnedPicture m_previewImage;
    OwnedPicture m_frameImage;

    std::thread m_starting;
};
