// TExportJob: one output of a project, from the converter to the finished product, as the output
// page's progress window and the render tool both run it. The project's streams are converted
// into the output file (written beside it under a temporary name and put in its place only when
// complete, so a failed or cancelled run leaves a file that was there as it was); then, by mode,
// the file is uploaded to the video site (and deleted afterwards, whatever the end), or turned
// into a DVD folder, written into an ISO image and burned. A DVD's MPEG file keeps its temporary
// name while the folder is built from it and goes once the folder is built (with a file of the
// output's name); only a build that failed with room left on its disk puts it in the output's
// place, so the DVD can be authored again without converting (on a full disk it goes, with
// dvdauthor's records). The folder
// and the image are made under temporary names too (TDVDBuilder, the disc library): a run killed
// at any step leaves only temporaries named after its process, which the next run to the same
// outputs removes (and, for a DVD, any run that starts with RemoveWhatKilledRunsLeft, below).
//
// The callers stay thin: they fill TExportSettings, call Prepare and Start, and hear the job
// through an IExportListener: the steps as they start and end, the progress of each, the DVD
// builder's events, the questions (the burner's disc questions, whether to burn again) and one
// end, finished or failed with what failed. The window answers the questions with its boxes, the
// render tool from its options.
//
// While a DVD job lives it is the burner's owner window (the disc refused and burn failed
// messages come here) and its prompt (the questions go to the listener, which may leave them to
// the prompt that was set before). Main thread; the converter's, uploader's and burner's events
// arrive through the event loop.
#pragma once

#include <QObject>
#include <QSize>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include "base/com/ComPtr.h"
#include "enginor/EngineInterfaces.h"
#include "output/Burner.h"
#include "output/DVDBuilder.h"
#include "output/MediaConverter.h"
#include "output/OutputParams.h"

class QEventLoop;
class TSendoraerEx;
class TYouTube;

namespace win {
class ReplacementFile;
}

// The steps of a job, numbered as the progress window's states.
enum class TExportStep : std::uint8_t {
    Converting = 1,
    Uploading = 2,
    DVDFiles = 3,
    ImageFile = 4,
    Burning = 5,
};

// What ended a job that did not finish.
enum class TExportFailure : std::uint8_t {
    Open,          // the output file cannot be written (Text: the system's reason)
    Convert,       // the converter refused or failed (Code, Text: its reason)
    Replace,       // the converted file cannot take the output's place (Text: the reason)
    NoConnection,  // the video site cannot be reached
    Upload,        // the upload failed
    NoMpeg,        // the converted MPEG file is gone or empty when the DVD folder is built
    Build,         // the DVD folder cannot be built (Code; Records: dvdauthor's files)
    Image,         // the image file cannot be written (Code: the burner's result)
    DiscRefused,   // the burn cannot start: the disc was refused
    Burn,          // the burn failed and is not tried again (Text: the burn's error)
    Cancelled,     // the caller cancelled, or a listener stopped it between steps
};

struct TExportEnd {
    TExportFailure Failure = TExportFailure::Convert;
    HRESULT Code = S_OK;
    QString Text;
    QStringList Records;
    // The folder whose disk had no room for what the step wrote, when that ended the job.
    QString FullDisk;
};

// The bytes of the files under a folder: what a DVD folder's image or burn needs.
std::int64_t FolderBytes(const QString& folder);

// What a job makes. The video site record, when used, outlives the job.
struct TExportSettings {
    std::int32_t OutputType = otFile;
    TEncParams EncParams{};
    // The file the converter makes: the video, the DVD's MPEG file or the upload's temporary
    // file.
    QString OutputFile;
    // Seconds of the project: where the conversion starts, and the converter's Duration (the run
    // ends kConvertEndMargin before it).
    double RangeStart = 0.0;
    double Duration = 0.0;
    const TYouTube* Site = nullptr;
    // A DVD: the TV standard (0 NTSC, 1 PAL), and the burner's folder, label, image file and
    // the bytes the burn needs; whether the image is written and the disc burned.
    std::int32_t TVStandard = 0;
    QString DiscFolder;
    QString VolumeLabel;
    QString ImageFile;
    std::int64_t RequiredSize = 0;
    bool CreateImage = false;
    bool Burn = false;
};

// Removes what runs killed part way left beside the outputs of `settings`, before a job works so
// that it takes no room meanwhile: the temporaries of the output file whose writers no longer
// run, and for a DVD every such temporary in the folders of its DVD folder and image, whatever
// the killed runs made there (the output page names each DVD anew).
// The answer: the DVD folders built whole whose image a killed run was writing ("NAME.iso"
// beside the folder "NAME"), which are left without it.
QStringList RemoveWhatKilledRunsLeft(const TExportSettings& settings);

class IExportListener {
public:
    virtual ~IExportListener() = default;

    virtual void StepStarted(TExportStep) {}
    // A step succeeded; false stops the job there (it ends Cancelled).
    virtual bool StepDone(TExportStep) { return true; }
    // Converting: 0..10000 as the converter reports it, and the frame being encoded (only with
    // a preview size set; null for a frame that cannot be shown).
    virtual void ConvertProgress(int) {}
    virtual void Preview(PixImage*) {}
    virtual void UploadProgress(std::int32_t) {}
    // The DVD builder's events as it raises them.
    virtual void BuildProgress(std::int32_t, std::int32_t, std::int32_t) {}
    virtual void BuildFinished(std::int32_t) {}
    virtual void ImageProgress(std::int32_t, std::int32_t) {}
    virtual void Erasing() {}
    virtual void BurnStarted() {}
    virtual void BurnProgress(std::int32_t) {}
    virtual void BurnFinished() {}
    virtual void BurnError(const QString&) {}
    // Asked as each DVD step starts (the folder's build, the image write, the burn) and at each
    // progress report of the build and of the image write, which keep the caller's thread until
    // they end: false stops the job there, as Cancel does.
    virtual bool GoOn() { return true; }
    // The burner's questions (insert a disc, erase it, ...); no answer leaves the question to
    // the prompt the burner had before the job.
    virtual std::optional<TBurnPromptAnswer> DiscQuestion(const QString&, TBurnPromptButtons,
                                                          TBurnPromptIcon) {
        return std::nullopt;
    }
    // The burn failed with `error` (may be empty): whether to burn again.
    virtual bool BurnAgain(const QString&) { return false; }
    // The one end of the job.
    virtual void Finished() {}
    virtual void Failed(const TExportEnd&) {}
};

class TExportJob : public TObject {
public:
    // Makes the converter, and for a DVD the builder (EDVDBuilderError when it cannot be made;
    // `helper` makes its DVD helper), becoming the burner's owner window and prompt.
    explicit TExportJob(const TExportSettings& settings,
                        TDVDHelperFactory helper = &CreateFactorionObject);
    // Stops a run still going; what it made so far goes.
    ~TExportJob() override;
    TExportJob(const TExportJob&) = delete;
    TExportJob& operator=(const TExportJob&) = delete;

    // Sets the project's render size and takes its streams (the video only with a picture
    // size); the answer is the longer stream's duration in seconds, 0 for an empty project.
    double Prepare(ITimeline* timeline, QSize renderSize);
    void SetListener(IExportListener* listener) { m_listener = listener; }
    // Previews of the frames being encoded, at this size.
    void SetPreviewSize(int width, int height);
    // Whether the video site can be reached, and the uploader of the site: the program's own
    // unless replaced before Start.
    std::function<bool()> Connected;
    std::function<std::unique_ptr<TSendoraerEx>(const TYouTube& site)> MakeUploader;

    // The burner's disc check before converting (CheckDisc(true), nothing approved to erase),
    // with the burner set up from the settings as Start sets it up.
    bool CheckDisc();
    // Starts converting; false when it failed at once (the listener heard Failed).
    bool Start();
    // Writes the image and burns an existing DVD folder (the burner's), as the settings ask.
    void StartDisc();
    // Pause and resume the conversion or the upload.
    bool Pause();
    bool Resume();
    // Ends a job still running (Failed with Cancelled): the conversion stops and its partial file
    // goes, the upload stops and its file goes, the DVD build (when called from its progress)
    // stops and its partial folder and the MPEG file go, the image write stops and its partial
    // image goes; a burn is left to the burner.
    void Cancel();
    // Runs the event loop for up to `ms` milliseconds, returning as soon as the job ends; true
    // while it goes on.
    bool Wait(int ms);

    bool Running() const { return m_running; }
    TExportStep Step() const { return m_step; }
    // The settings may change until the job starts (a caller that learns the project's length
    // from Prepare sets the range afterwards).
    const TExportSettings& Settings() const { return m_settings; }
    TExportSettings& Settings() { return m_settings; }
    // Whether the conversion has a picture (a video stream and a video codec).
    bool HasVideo() const { return m_hasVideo; }
    // The address the site gave for the uploaded video, as it gave it.
    QString VideoUrl() const;
    TMediaConverter* Converter() const { return m_converter.get(); }
    TDVDBuilder* Builder() const { return m_builder.get(); }
    TSendoraerEx* Uploader() const { return m_uploader.get(); }

private:
    IExportListener& Listener();
    // The burner's folder, label, image file and size from the settings, nothing approved to
    // erase yet (a DVD job only, once).
    void SetUpBurner();
    void Begin(TExportStep step);
    // The step succeeded: true when the job goes on.
    bool Done(TExportStep step);
    void Succeed();
    void Fail(TExportEnd end);
    void Fail(TExportFailure failure, const QString& text = {}, HRESULT code = S_OK,
              const QString& fullDisk = {});
    void Ended();
    void RemoveUploadFile();

    // The converter's file under its temporary name; empty when none is open.
    QString PartialPath() const;
    void ConvertProgressed(TObject* sender, int progress);
    void ConvertPreview(TObject* sender, PixImage* image);
    void ConvertFinished(TObject* sender);
    // The flushed file put in the output's place, and the job goes on.
    void ConvertFlushed();
    void WaitForFlush();
    void ConvertFailed(TObject* sender, HRESULT hr, const QString& text);

    void StartUpload();
    void UploadProgressed(std::int32_t percent);
    void UploadFinished(TObject* sender);
    void UploadFailed(TObject* sender);

    // Whether the listener lets the job go on; when not, the job is cancelled. True while it
    // runs.
    bool GoOn();
    void BuildDVD();
    // The builder's build of the DVD folder from `mpeg`; its result, and the text of a failure
    // it raised in `thrown`.
    HRESULT BuildFolder(const QString& mpeg, QString& thrown);
    void KeepConvertedFile();
    void RemoveWhatTheBuildLeft();
    void WriteImage();
    void StartBurn();
    void BurnAgainWhenIdle();
    void BuildProgressed(std::int32_t done, std::int32_t total, std::int32_t extra);
    void BuildEnded(std::int32_t value);
    void ImageProgressed(std::int32_t percent, std::int32_t totalLowByte);
    void EraseStarted();
    void BurnBegan();
    void BurnProgressed(std::int32_t percent);
    void BurnEnded();
    void BurnFailedText(const QString& text);
    void BurnFailed();
    TBurnPromptAnswer Ask(const QString& key, TBurnPromptButtons buttons, TBurnPromptIcon icon);
    void WndProc(TMessage& message);

    TExportSettings m_settings;
    std::unique_ptr<TMediaConverter> m_converter;
    std::unique_ptr<win::ReplacementFile> m_partial;
    ComPtr<IMediaStream> m_video;
    ComPtr<IMediaStream> m_audio;
    std::unique_ptr<TSendoraerEx> m_uploader;
    std::unique_ptr<TDVDBuilder> m_builder;
    TJQBurner* m_burner = nullptr;
    TBurnPrompt m_previousPrompt;
    HWND m_window = nullptr;
    IExportListener* m_listener = nullptr;
    IExportListener m_silent;
    QEventLoop* m_waiting = nullptr;
    TExportStep m_step = TExportStep::Converting;
    bool m_running = false;
    bool m_hasVideo = false;
    bool m_previews = false;
    bool m_burnerSetUp = false;
    bool m_built = false;          // the builder made the DVD folder
    bool m_buildReported = false;  // the builder reported the build's end
    std::int32_t m_buildResult = S_OK;
    QString m_burnError;
    bool m_burnErrorReported = false;  // the drive reported an error during this burn
    bool m_burnFailureAsked = false;
    // Ends the waits for a failed burn's thread with the job.
    QObject m_idleTimerContext;
    // The thread that flushes the converted file, its result (0 or the error number), and the
    // receiver of its end, which drops the end with the job.
    std::thread m_flushing;
    int m_flushError = 0;
    QObject m_flushContext;
};
