// TfrmConvert: the modal progress window of one output. Once shown it starts the output page's
// export job (TExportJob: the conversion, then by output mode the upload to the video site, or
// the DVD folder, the image file and the burn) and shows the job's steps, the step's and the
// total progress and the frames being encoded, answering the job's questions with its boxes. At
// the end it offers to open the result and performs the finish action chosen in its list (a
// sound, the shut-down count-down, nothing). Pause, resume and cancel work while the conversion
// or the upload runs; the DVD steps cannot be interrupted.
//
// RunConvertDialog is what the output page calls. The window listens to the job (which the page
// owns) while it lives, and hands it the uploader and the connection check of its services.
//
// Failures end the window with Cancel and leave no half-made product (the job sees to the files),
// and the finish action runs only after a complete output.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "kqcontrols/KQBaseDialog.h"
#include "output/Burner.h"
#include "output/DVDBuilder.h"
#include "output/ExportJob.h"
#include "vcl/Graphics.h"

class TOutput;
class TSendoraerEx;
class TYouTube;
class TKQComboBox;
class TKQLabel;
class TKQPanel;
class TKQProgressBar;
class TKQSkinImage;
class TPaintBox;
class PixImage;

// What the window is doing: 0 finished, 1 converting, 2 uploading, 3 DVD files, 4 image file,
// 5 burning.
enum TConvertState : std::uint8_t {
    csFinished = 0,
    csConverting = 1,
    csUploading = 2,
    csDVDFiles = 3,
    csImageFile = 4,
    csBurning = 5,
};

// The finish actions of cbFinished, in list order.
enum TFinishAction : std::int32_t { faSound = 0, faShutDown = 1, faNothing = 2 };

// What the window reaches outside itself besides the output actions (OutputActions()): the
// program's own by default; tests put their own.
struct TConvertServices {
    // Whether the upload can start (IsInternetConnected).
    std::function<bool()> Connected;
    // The uploader of the video-site mode.
    std::function<std::unique_ptr<TSendoraerEx>(const TYouTube& site)> MakeUploader;
    // The DVD helper the export job's builder is made with.
    TDVDHelperFactory DVDHelperFactory = &CreateFactorionObject;
    // The shut-down count-down, and the share dialog with the two share addresses.
    std::function<void()> ShutDown;
    std::function<void(const QString& first, const QString& second)> Share;
};
// The services the windows made afterwards use; an empty member of `services` takes the
// program's own.
const TConvertServices& ConvertServices();
void SetConvertServices(const TConvertServices& services);
// The program's own services.
TConvertServices DefaultConvertServices();

// The total bar's position: the step's part of its own share, plus a full share per completed
// step; the step's position itself with fewer than two steps.
int TotalProgress(int stepPosition, int stepCount, int completedSteps, int totalMax);

class TfrmConvert : public TfrmBase, private IExportListener {
    Q_OBJECT
public:
    explicit TfrmConvert(TComponent* owner);
    ~TfrmConvert() override;

    // Listens to the job and gives it the services' uploader and connection check; counts the
    // steps and lays the window out for them.
    void Setup(TExportJob* job, TOutput* output);
    // Starts the job (on the window's after-show message).
    void StartConvert();
    // Pause and resume while converting or uploading; afterwards opens the result.
    void DoOK() override;

    // The handlers the form file names.
    void SkinFormCloseQuery(TObject* sender, bool& canClose);
    void pbPreviewPaint(TObject* sender);

    TConvertState State() const { return m_state; }
    int StepCount() const { return m_stepCount; }
    int CompletedSteps() const { return m_completedSteps; }
    bool Paused() const;
    const QString& ResultFolder() const { return m_resultFolder; }
    const QString& VideoUrl() const { return m_videoUrl; }
    // The kept copy of the last preview drawn (empty before the first).
    TBitmap* Preview() const { return m_preview.get(); }
    TDVDBuilder* Builder() const { return m_job->Builder(); }
    TSendoraerEx* Uploader() const { return m_job->Uploader(); }

    TKQLabel* lblDescription = nullptr;
    TKQLabel* lblStep = nullptr;
    TKQProgressBar* pbStep = nullptr;
    TKQLabel* lblTotal = nullptr;
    TKQProgressBar* pbTotal = nullptr;
    TKQPanel* pnlPreview = nullptr;
    TKQSkinImage* imgPreview = nullptr;
    TPaintBox* pbPreview = nullptr;
    TKQLabel* lblAddress = nullptr;
    TKQLabel* lblUrl = nullptr;
    TKQLabel* lblFinishdo = nullptr;
    TKQComboBox* cbFinished = nullptr;

protected:
    BEGIN_MESSAGE_MAP
    MESSAGE_HANDLER(WM_AFTERSHOW, mfWindow, WMAfterShow)
    END_MESSAGE_MAP(TfrmBase)

private:
    void WMAfterShow(TMessage& message);

    void SetState(TConvertState state);
    void SetStepText(const QString& key);
    // The key of a text as this output shows it: a sound file (an output without a picture)
    // has its own heading and step texts.
    const char* OutputTextKey(const char* key) const;
    void SetStepPosition(int position);
    void ProcessPending();
    // Ends the window with `result` (its state 0 lets the close query pass).
    void CloseWith(TModalResult result);
    // A failure: state 0, the message as a box with `flags`, and the window ends with Cancel.
    void Fail(const QString& text, UINT flags);

    // The job's events.
    void StepStarted(TExportStep step) override;
    bool StepDone(TExportStep step) override;
    void ConvertProgress(int progress) override;
    void Preview(PixImage* image) override;
    void UploadProgress(std::int32_t percent) override;
    void BuildProgress(std::int32_t done, std::int32_t total, std::int32_t extra) override;
    void ImageProgress(std::int32_t percent, std::int32_t totalLowByte) override;
    void Erasing() override;
    void BurnStarted() override;
    void BurnProgress(std::int32_t percent) override;
    void BurnError(const QString& text) override;
    bool BurnAgain(const QString& error) override;
    void Finished() override;
    void Failed(const TExportEnd& end) override;
    void FinishUpload();

    void Finish();
    void OpenResult();
    bool SetPaused(bool paused);

    TExportJob* m_job = nullptr;
    TOutput* m_output = nullptr;
    TConvertServices m_services;
    TConvertState m_state = csFinished;
    QString m_resultFolder;
    std::int32_t m_completedSteps = 0;
    std::int32_t m_stepCount = 1;
    bool m_hasVideo = false;
    std::unique_ptr<TBitmap> m_preview;
    QString m_videoUrl;
    // The text of the burn error reported in this burn.
    QString m_burnError;
};

// Runs one output's job under the progress window; true when it closed with OK. The main window
// is disabled while it runs (and enabled again, also when an exception passes).
bool RunConvertDialog(TExportJob* job, TOutput* output);
