#include "output/ui/frmConvert.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/AppLog.h"
#include "core/Global.h"
#include "core/LinkMgr.h"
#include "core/OperBase.h"
#include "kqcontrols/KQComboBox.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/KQLabel.h"
#include "kqcontrols/KQMessageBox.h"
#include "kqcontrols/KQPanel.h"
#include "kqcontrols/KQProgressBar.h"
#include "kqcontrols/KQSkinForm.h"
#include "kqcontrols/KQSkinImage.h"
#include "kqcontrols/LanguageMgr.h"
#include "output/OutputParams.h"
#include "output/ui/OutputActions.h"
#include "output/ui/frmShare.h"
#include "output/ui/frmTurnOffComputer.h"
#include "pixara/Pixara.h"
#include "upload/SendoraerEx.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/ExtCtrls.h"
#include "vcl/PublishedFields.h"

PUBLISH_FIELDS(TfrmConvert, PUBLISHED_FIELD(lblDescription), PUBLISHED_FIELD(lblStep),
               PUBLISHED_FIELD(pbStep), PUBLISHED_FIELD(lblTotal), PUBLISHED_FIELD(pbTotal),
               PUBLISHED_FIELD(pnlPreview), PUBLISHED_FIELD(imgPreview), PUBLISHED_FIELD(pbPreview),
               PUBLISHED_FIELD(lblAddress), PUBLISHED_FIELD(lblUrl), PUBLISHED_FIELD(lblFinishdo),
               PUBLISHED_FIELD(cbFinished));
PUBLISH_HANDLERS(TfrmConvert, PUBLISHED_HANDLER(SkinFormCloseQuery),
                 PUBLISHED_HANDLER(pbPreviewPaint));

namespace {

// The height of the address row, hidden until an upload has given the video's address.
constexpr int kAddressRowHeight = 18;
// How far the step label moves down when there is no total bar, and the gap under it.
constexpr int kSingleStepShift = 20;
constexpr int kStepBarGap = 6;
// The gaps of the bottom row's layout.
constexpr int kLabelGap = 6;
constexpr int kComboTextMargin = 10;

// The message box flags: a warning with OK, the cancel questions (Yes and No, information icon),
// the burn question (Yes and No, warning icon) and a failure (OK, error icon).
constexpr UINT kWarning = MB_OK | MB_ICONWARNING;
constexpr UINT kCancelQuestion = MB_YESNO | MB_ICONINFORMATION;
constexpr UINT kBurnQuestion = MB_YESNO | MB_ICONWARNING;
constexpr UINT kFailure = MB_OK | MB_ICONERROR;

// What each state shows: the heading over the bars, the step text (null: it stays, the burner's
// events set it), the picture, and whether reaching it completes a step.
struct TStateLook {
    const char* headingKey;
    const char* stepKey;
    const char* picture;
    bool countsStep;
};
constexpr TStateLook kStateLooks[] = {
    {"INF_HeadFinished", "INF_MissionCompleted", "ImgTaskFinish", false},
    {"INF_HeadConverting", "INF_Convertering", "ImgConvertMusic", false},
    {"INF_HeadUploading", "INF_Uploading", "ImgYouTube", true},
    {"INF_HeadDVD", "INF_CreateDVDFiles", "ImgBuildDVD", true},
    {"INF_HeadDVD", "INF_CreateISOFile", "ImgCreateISO", true},
    {"INF_HeadDVD", nullptr, "ImgBurnDVD", true},
};

// The texts a sound file (an output without a picture) shows in place of a video's.
constexpr std::pair<const char*, const char*> kSoundTexts[] = {
    {"INF_HeadConverting", "INF_HeadConvertingSound"},
    {"INF_Convertering", "INF_ConvertingSound"},
    {"INF_ConvertFinish", "INF_ConvertSoundFinish"},
    {"INF_HeadFinished", "INF_HeadSoundFinished"},
};

QString LangText(const char* key) {
    return GetLangText(QString::fromLatin1(key));
}

QString LangText(const char* key, const QString& argument) {
    return FormatLangText(QString::fromLatin1(key), {argument});
}

// A reason appended to a message on a line of its own (nothing without one).
QString Reason(const QString& text) {
    return text.isEmpty() ? QString() : u'\n' + text;
}

// The full disk that ended a job, on a line of its own; nothing when none did.
QString FullDiskLine(const TExportEnd& end) {
    return end.FullDisk.isEmpty() ? QString() : u'\n' + LangText("INF_DiskFull", end.FullDisk);
}

TConvertServices& Services() {
    static TConvertServices services = DefaultConvertServices();
    return services;
}

}  // namespace

TConvertServices DefaultConvertServices() {
    TConvertServices services;
    services.Connected = [] { return IsInternetConnected(); };
    services.MakeUploader = [](const TYouTube& site) {
        return std::make_unique<TSendoraerEx>(site);
    };
    services.DVDHelperFactory = &CreateFactorionObject;
    services.ShutDown = [] { ShowTurnOffDialog(); };
    services.Share = [](const QString& first, const QString& second) {
        ShowShareDialog(first, second);
    };
    return services;
}

const TConvertServices& ConvertServices() {
    return Services();
}

void SetConvertServices(const TConvertServices& services) {
    TConvertServices& current = Services();
    const TConvertServices defaults = DefaultConvertServices();
    auto take = [](auto& target, const auto& given, const auto& fallback) {
        target = given ? given : fallback;
    };
    take(current.Connected, services.Connected, defaults.Connected);
    take(current.MakeUploader, services.MakeUploader, defaults.MakeUploader);
    take(current.DVDHelperFactory, services.DVDHelperFactory, defaults.DVDHelperFactory);
    take(current.ShutDown, services.ShutDown, defaults.ShutDown);
    take(current.Share, services.Share, defaults.Share);
}

int TotalProgress(int stepPosition, int stepCount, int completedSteps, int totalMax) {
    if (stepCount < 2) return stepPosition;
    return static_cast<int>(std::nearbyint(double(stepPosition) / stepCount)) +
           (totalMax / stepCount) * completedSteps;
}

TfrmConvert::TfrmConvert(TComponent* owner) : TfrmBase(owner), m_services(Services()) {
    RegisterControlClasses();
}

TfrmConvert::~TfrmConvert() {
    if (m_job) m_job->SetListener(nullptr);
}

void TfrmConvert::Setup(TExportJob* job, TOutput* output) {
    m_job = job;
    m_output = output;
    // 1. The job's events; previews are made at the paint box's size.
    m_job->SetListener(this);
    m_job->SetPreviewSize(pbPreview->Width(), pbPreview->Height());
    cbFinished->SetItemIndex(faSound);
    // 2. The uploader and the connection check of the services.
    m_job->Connected = m_services.Connected;
    m_job->MakeUploader = m_services.MakeUploader;
    // 3. The steps.
    m_completedSteps = 0;
    const TExportSettings& settings = m_job->Settings();
    m_stepCount = 1;
    if (settings.OutputType == otYouTube) ++m_stepCount;
    if (settings.OutputType == otDVD) {
        ++m_stepCount;
        if (settings.Burn) ++m_stepCount;
        if (settings.CreateImage) ++m_stepCount;
    }
    // 4. The address row waits for an upload; the total bar only with two or more steps.
    lblAddress->SetVisible(false);
    lblUrl->SetVisible(false);
    const bool total = m_stepCount >= 2;
    lblTotal->SetVisible(total);
    pbTotal->SetVisible(total);
    if (!total) {
        lblStep->SetTop(lblStep->Top() + kSingleStepShift);
        pbStep->SetTop(lblStep->Top() + lblStep->Height() + kStepBarGap);
    }
    // 5. The window without the address row; the result folder.
    SetClientHeight(ClientHeight() - kAddressRowHeight);
    m_resultFolder = QFileInfo(settings.OutputFile).path() + u'/';
    // 6. The bottom row: the list beside its label, wide enough for its longest entry; the
    // address beside its caption up to the right edge.
    cbFinished->SetLeft(lblFinishdo->Left() + lblFinishdo->Width() + kLabelGap);
    TBitmap measure;
    measure.Canvas()->Font().Assign(cbFinished->Font());
    int widest = 0;
    for (int i = 0; i < cbFinished->Items()->Count(); ++i)
        widest = std::max(widest, measure.Canvas()->TextWidth(cbFinished->Items()->Get(i)));
    cbFinished->SetWidth(std::max(cbFinished->Width(), widest + kComboTextMargin));
    lblUrl->SetLeft(lblAddress->Left() + lblAddress->Width() + kLabelGap);
    lblUrl->SetWidth(ClientWidth() - kLabelGap - lblUrl->Left());
}

void TfrmConvert::WMAfterShow(TMessage&) {
    StartConvert();
}

void TfrmConvert::StartConvert() {
    btnOk->SetCaption(LangText("INF_BtnPause"));
    btnOk->SetTag(0);
    m_hasVideo = m_output->HasVideo;
    m_job->Start();
}

const char* TfrmConvert::OutputTextKey(const char* key) const {
    if (m_hasVideo) return key;
    for (const auto& [video, sound] : kSoundTexts)
        if (std::strcmp(key, video) == 0) return sound;
    return key;
}

bool TfrmConvert::Paused() const {
    return btnOk->Tag() == 1;
}

// ---- state, step text and progress ----

void TfrmConvert::SetState(TConvertState state) {
    m_state = state;
    const TStateLook& look = kStateLooks[state];
    lblDescription->SetCaption(LangText(OutputTextKey(look.headingKey)));
    if (look.stepKey) SetStepText(QString::fromLatin1(OutputTextKey(look.stepKey)));
    const bool frames = state == csConverting && m_hasVideo;
    imgPreview->SetVisible(!frames);
    if (!frames) {
        imgPreview->SetSkinName(QString::fromLatin1(look.picture));
        pbPreview->SetVisible(false);
    }
    if (look.countsStep) ++m_completedSteps;
    ProcessPending();
}

void TfrmConvert::SetStepText(const QString& key) {
    const QString caption = FormatLangText(QStringLiteral("INF_Step"), {GetLangText(key)});
    if (lblStep->Caption() == caption) return;
    lblStep->SetCaption(caption);
    lblStep->Repaint();
}

void TfrmConvert::SetStepPosition(int position) {
    pbStep->SetPosition(position);
    if (m_stepCount >= 2)
        pbTotal->SetPosition(
            TotalProgress(pbStep->Position(), m_stepCount, m_completedSteps, pbTotal->Max()));
    ProcessPending();
}

void TfrmConvert::ProcessPending() {
    Application->ProcessMessages();
    // A close asked for meanwhile (Esc, Alt+F4) is answered by the close query only once the
    // modal loop runs again, when the DVD steps may be over: refuse it now, as the query would.
    if (m_state >= csDVDFiles && ModalResult() != mrNone) SetModalResult(mrNone);
}

// ---- the job's steps ----

void TfrmConvert::StepStarted(TExportStep step) {
    // The DVD steps cannot be interrupted.
    if (step == TExportStep::DVDFiles) {
        btnOk->SetEnabled(false);
        btnCancel->SetEnabled(false);
        CloseButton()->SetEnabled(false);
    }
    if (step == TExportStep::ImageFile || step == TExportStep::Burning) m_burnError.clear();
    SetState(static_cast<TConvertState>(step));
}

bool TfrmConvert::StepDone(TExportStep step) {
    const std::int32_t type = m_job->Settings().OutputType;
    if (step == TExportStep::Converting && type != otYouTube && type != otDVD)
        SetStepText(QString::fromLatin1(OutputTextKey("INF_ConvertFinish")));
    return true;
}

void TfrmConvert::ConvertProgress(int progress) {
    if (m_state != csConverting) return;
    SetStepPosition(static_cast<int>(std::nearbyint(progress / 100.0)));
}

void TfrmConvert::Preview(PixImage* image) {
    if (!image || PixWidth(image) <= 0 || PixHeight(image) <= 0 || !PixBits(image)) return;
    const int width = PixWidth(image);
    const int height = PixHeight(image);
    if (!m_preview) {
        m_preview = std::make_unique<TBitmap>();
        m_preview->SetPixelFormat(pf32bit);
    }
    m_preview->SetSize(width, height);
    // The converter's picture keeps its bottom row first and is overwritten by the next
    // report: the window keeps its own copy, top row first.
    for (int row = 0; row < height; ++row)
        std::memcpy(m_preview->ScanLine(height - 1 - row),
                    PixBits(image) + std::size_t(row) * std::size_t(PixStride(image)),
                    std::size_t(width) * 4);
    pbPreview->SetVisible(true);
    pbPreview->Repaint();
}

void TfrmConvert::pbPreviewPaint(TObject*) {
    // Without a frame to show the box draws nothing, and the picture under it shows through.
    if (pbPreview->Visible() && m_hasVideo && m_preview && !m_preview->Empty())
        pbPreview->Canvas()->StretchDraw(pbPreview->ClientRect(), m_preview.get());
}

void TfrmConvert::UploadProgress(std::int32_t percent) {
    if (m_state == csUploading) SetStepPosition(percent);
}

void TfrmConvert::BuildProgress(std::int32_t done, std::int32_t total, std::int32_t) {
    if (m_state == csDVDFiles && total > 0) SetStepPosition(done * 100 / total);
}

void TfrmConvert::ImageProgress(std::int32_t percent, std::int32_t) {
    if (m_state == csImageFile) SetStepPosition(percent);
}

void TfrmConvert::Erasing() {
    SetStepText(QStringLiteral("INF_Eraseing"));
}

void TfrmConvert::BurnStarted() {
    SetStepText(QStringLiteral("INF_BurnDVD"));
}

void TfrmConvert::BurnProgress(std::int32_t percent) {
    if (m_state == csBurning) SetStepPosition(percent);
}

// The burn thread still runs when the error is reported: the window keeps the text for the
// question the job asks when the thread has ended.
void TfrmConvert::BurnError(const QString& text) {
    WriteLog(QStringLiteral(">>>>TfrmConvert -> OnBurnError: ") + text, llError);
    m_burnError = text.isEmpty() ? QStringLiteral("BurnError") : text;
}

bool TfrmConvert::BurnAgain(const QString&) {
    return ShowAppMessageBox(Handle(), LangText("INF_BurnFail", Reason(m_burnError)),
                             kBurnQuestion) == IDYES;
}

// ---- the job's end ----

void TfrmConvert::Finished() {
    if (m_state == csFinished) return;
    if (m_job->Settings().OutputType == otYouTube)
        FinishUpload();
    else
        Finish();
}

void TfrmConvert::Failed(const TExportEnd& end) {
    // A cancel of the window's own has ended it already.
    if (m_state == csFinished) return;
    const auto code = [&] {
        return QStringLiteral("%1").arg(static_cast<std::uint32_t>(end.Code), 8, 16,
                                        QLatin1Char('0'));
    };
    switch (end.Failure) {
        case TExportFailure::Open:
        case TExportFailure::Convert:
        case TExportFailure::Replace:
            WriteLog(QStringLiteral("Conversion failed (0x%1): %2").arg(code(), end.Text), llError);
            Fail(LangText("INF_ConvertFailed", Reason(end.Text)) + FullDiskLine(end), kFailure);
            return;
        case TExportFailure::NoConnection:
        case TExportFailure::Upload:
            Fail(LangText("INF_UploadFailed"), kWarning);
            return;
        case TExportFailure::NoMpeg:
            Fail(LangText("INF_MpgNotExists"), kWarning);
            return;
        case TExportFailure::Build: {
            if (!end.Text.isEmpty())
                WriteLog(QStringLiteral(">>>>TfrmConvert -> Build: ") + end.Text, llError);
            WriteLog(QStringLiteral("The DVD folder could not be built: 0x") + code(), llError);
            // dvdauthor's records stay beside the folder, and the converted video in the DVD
            // folder, unless the disk was full: the message names what stays.
            QString text = LangText(end.FullDisk.isEmpty() ? "INF_BuildDVDFailed"
                                                           : "INF_BuildDVDFailedNoRoom") +
                           FullDiskLine(end);
            if (!end.Records.isEmpty())
                text += u'\n' + LangText("INF_BuildDVDRecords") + u'\n' + end.Records.join(u'\n');
            Fail(text, kFailure);
            return;
        }
        case TExportFailure::Image:
            Fail(LangText("INF_CreateISOFailed") + FullDiskLine(end), kFailure);
            return;
        case TExportFailure::DiscRefused:
        case TExportFailure::Burn:
        case TExportFailure::Cancelled:
            CloseWith(mrCancel);
            return;
    }
}

void TfrmConvert::CloseWith(TModalResult result) {
    m_state = csFinished;
    SetModalResult(result);
}

void TfrmConvert::Fail(const QString& text, UINT flags) {
    m_state = csFinished;
    ShowAppMessageBox(Handle(), text, flags);
    CloseWith(mrCancel);
}

void TfrmConvert::FinishUpload() {
    const QString reported = m_job->VideoUrl();
    m_videoUrl = IsBrowserAddress(reported) ? reported : QString();
    if (m_videoUrl.isEmpty()) {
        WriteLog(
            QStringLiteral("The site gave no usable address for the video: [%1]").arg(reported),
            llWarning);
    } else {
        SetClientHeight(ClientHeight() + kAddressRowHeight);
        lblUrl->SetCaption(m_videoUrl);
        lblUrl->SetHyperLink(m_videoUrl);
        lblAddress->SetVisible(true);
        lblUrl->SetVisible(true);
    }
    Finish();
    if (m_videoUrl.isEmpty()) return;
    const TShareAddresses shares = MakeShareAddresses(m_videoUrl, LangText("INF_YouTubeShareText"));
    m_services.Share(shares.FirstSite, shares.SecondSite);
    if (TCustomForm* main = Application->MainForm()) main->SetEnabled(false);
    BringToFront();
}

// ---- the end ----

void TfrmConvert::Finish() {
    pbStep->SetPosition(pbStep->Max());
    pbTotal->SetPosition(pbTotal->Max());
    SetState(csFinished);
    CloseButton()->SetEnabled(true);
    btnOk->SetEnabled(true);
    btnOk->SetCaption(LangText("INF_OpenFolder"));
    btnCancel->SetEnabled(true);
    btnCancel->SetCaption(LangText("INF_Close"));
    if (TCustomForm* main = Application->MainForm(); main && main->WindowState() == wsMinimized)
        main->SetWindowState(wsNormal);
    if (m_job->Settings().OutputType == otYouTube)
        m_resultFolder.clear();
    else if (m_job->Settings().OutputType == otDVD)
        m_resultFolder = m_output->DVD->DVDFolder;
    switch (cbFinished->ItemIndex()) {
        case faSound:
            OutputActions().PlayFinishSound();
            break;
        case faShutDown:
            m_services.ShutDown();
            break;
        default:
            break;
    }
}

void TfrmConvert::DoOK() {
    if (m_state == csFinished) {
        OpenResult();
        CloseWith(mrOk);
        return;
    }
    if (m_state == csConverting || m_state == csUploading) SetPaused(!Paused());
}

bool TfrmConvert::SetPaused(bool paused) {
    bool done = false;
    if (m_state == csConverting || m_state == csUploading)
        done = paused ? m_job->Pause() : m_job->Resume();
    btnOk->SetTag(paused ? 1 : 0);
    btnOk->SetCaption(LangText(paused ? "INF_BtnResume" : "INF_BtnPause"));
    return done;
}

void TfrmConvert::OpenResult() {
    QString reason;
    if (m_resultFolder.isEmpty()) {
        if (!m_videoUrl.isEmpty() && !OutputActions().OpenUrl(m_videoUrl, reason))
            WarnUnopenedAddress(Handle(), m_videoUrl, reason);
        return;
    }
    const QString output = m_job->Settings().OutputFile;
    const QString burnFolder = m_job->Settings().DiscFolder;
    QString shown;  // the folder the desktop was asked to show
    bool opened = false;
    if (!output.isEmpty() && QFileInfo(output).isFile()) {
        shown = QFileInfo(output).absolutePath();
        opened = OutputActions().ShowFile(output, reason);
    } else if (!burnFolder.isEmpty() && QFileInfo(burnFolder).isDir()) {
        shown = QFileInfo(burnFolder).absolutePath();
        opened = OutputActions().ShowFile(burnFolder, reason);
    } else {
        shown = m_resultFolder;
        while (shown.size() > 1 && shown.endsWith(u'/')) shown.chop(1);
        if (QFileInfo(m_resultFolder).isDir())
            opened = OutputActions().OpenFolder(m_resultFolder, reason);
    }
    if (!opened)
        ShowAppMessageBox(Handle(), LangText("INF_CantOpenFolder", shown) + Reason(reason),
                          kWarning);
}

void TfrmConvert::SkinFormCloseQuery(TObject*, bool& canClose) {
    canClose = false;
    switch (m_state) {
        case csFinished:
            canClose = true;
            return;
        case csConverting:
        case csUploading: {
            const bool userPaused = Paused();
            if (!userPaused) SetPaused(true);
            const bool converting = m_state == csConverting;
            const int answer = ShowAppMessageBox(
                Handle(), LangText(converting ? "INF_CancelConversion" : "INF_CancelUpLoad"),
                kCancelQuestion);
            // The run may have ended while the question was up.
            if (m_state == csFinished) {
                canClose = true;
                return;
            }
            if (answer != IDYES) {
                if (!userPaused) SetPaused(false);
                return;
            }
            m_state = csFinished;
            m_job->Cancel();
            canClose = true;
            return;
        }
        default:
            return;
    }
}

bool RunConvertDialog(TExportJob* job, TOutput* output) {
    TCustomForm* main = Application->MainForm();
    if (main) main->SetEnabled(false);
    struct TEnableMain {
        TCustomForm* form;
        ~TEnableMain() {
            if (form) form->SetEnabled(true);
        }
    } enableMain{main};
    std::unique_ptr<TfrmConvert> window(CreateSkinned<TfrmConvert>(Application));
    window->Setup(job, output);
    return window->ShowModal() == mrOk;
}
