#include "output/ui/frmConvert.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/AppLog.h"
#include "core/Global.h"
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
#include "output/Burner.h"
#include "output/MediaConverter.h"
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
    if (m_converter) {
        m_converter->OnProgress = {};
        m_converter->OnPreview = {};
        m_converter->OnState = {};
        m_converter->OnFinished = {};
        m_converter->OnFailed = {};
    }
    // The builder goes first: it unhooks itself from the burner, whose burn may outlive us.
    m_builder.reset();
    m_uploader.reset();
    if (m_burner && m_burner->OwnerWindow == Handle()) m_burner->OwnerWindow = nullptr;
}

void TfrmConvert::Setup(TMediaConverter* converter, TOutput* output) {
    m_converter = converter;
    m_output = output;
    // 1. The converter's events; previews are made at the paint box's size.
    m_converter->OnProgress = TConvertProgressEvent(this, &TfrmConvert::SetProgress);
    m_converter->OnPreview = TConvertPreviewEvent(this, &TfrmConvert::DrawPreview);
    m_converter->OnState = {};
    m_converter->OnFinished = TNotifyEvent(this, &TfrmConvert::OnConvertFinished);
    m_converter->OnFailed = TConvertFailedEvent(this, &TfrmConvert::OnConvertFailed);
    m_converter->SetPreviewSize(pbPreview->Width(), pbPreview->Height());
    cbFinished->SetItemIndex(faSound);
    // 2. The uploader or the DVD builder of the mode.
    if (m_output->OutputType == otYouTube) {
        m_uploader = m_services.MakeUploader(*m_output->YouTube);
        m_uploader->OnProgress = TUploadProgressEvent(this, &TfrmConvert::OnUploadProgress);
        m_uploader->OnFinished = TNotifyEvent(this, &TfrmConvert::OnUploadFinished);
        m_uploader->OnFailed = TNotifyEvent(this, &TfrmConvert::OnUploadFailed);
    } else if (m_output->OutputType == otDVD) {
        m_builder = std::make_unique<TDVDBuilder>(m_services.DVDHelperFactory);
        m_builder->SetVideoStandard(m_output->DVD->TVStandard == 0 ? DVD_TV_NTSC : DVD_TV_PAL);
        m_builder->SetVideoMode(3);
        m_builder->OnBuildProgress = TDVDBuildProgressEvent(this, &TfrmConvert::OnBuildProgress);
        m_builder->OnBuildFinished = TDVDBuildFinishedEvent(this, &TfrmConvert::OnBuildFinished);
        m_builder->OnImageProgress = TDVDImageProgressEvent(this, &TfrmConvert::OnImageProgress);
        m_builder->OnErasing = TDVDStepEvent(this, &TfrmConvert::OnErasing);
        m_builder->OnBurnStart = TDVDStepEvent(this, &TfrmConvert::OnBurnStart);
        m_builder->OnBurnProgress = TDVDBurnProgressEvent(this, &TfrmConvert::OnBurnProgress);
        m_builder->OnBurnFinished = TDVDStepEvent(this, &TfrmConvert::OnBurnFinished);
        m_builder->OnBurnError = TDVDBurnErrorEvent(this, &TfrmConvert::OnBurnError);
    }
    // 3. The burner's messages come here.
    m_burner = JQBurner();
    m_burner->OwnerWindow = Handle();
    // 4. The steps.
    m_completedSteps = 0;
    m_stepCount = 1;
    if (m_output->OutputType == otYouTube) ++m_stepCount;
    if (m_output->OutputType == otDVD) {
        ++m_stepCount;
        if (m_output->DVD->BurnToDVD) ++m_stepCount;
        if (m_output->DVD->CreateISO) ++m_stepCount;
    }
    // 5. The address row waits for an upload; the total bar only with two or more steps.
    lblAddress->SetVisible(false);
    lblUrl->SetVisible(false);
    const bool total = m_stepCount >= 2;
    lblTotal->SetVisible(total);
    pbTotal->SetVisible(total);
    if (!total) {
        lblStep->SetTop(lblStep->Top() + kSingleStepShift);
        pbStep->SetTop(lblStep->Top() + lblStep->Height() + kStepBarGap);
    }
    // 6. The window without the address row; the result folder.
    SetClientHeight(ClientHeight() - kAddressRowHeight);
    m_resultFolder = QFileInfo(m_converter->OutputFile()).path() + u'/';
    // 7. The bottom row: the list beside its label, wide enough for its longest entry; the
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
    SetState(csConverting);
    if (m_converter->Start()) return;
    // A failing start is reported through OnFailed (a posted message) once the converter
    // counts the run as finished; otherwise nothing would ever end this window.
    if (!m_converter->Finished()) OnConvertFailed(m_converter, E_FAIL, QString());
}

bool TfrmConvert::Paused() const {
    return btnOk->Tag() == 1;
}

// ---- state, step text and progress ----

void TfrmConvert::SetState(TConvertState state) {
    m_state = state;
    const TStateLook& look = kStateLooks[state];
    lblDescription->SetCaption(LangText(look.headingKey));
    if (look.stepKey) SetStepText(QString::fromLatin1(look.stepKey));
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

void TfrmConvert::SetProgress(TObject*, int progress) {
    if (m_state != csConverting) return;
    SetStepPosition(static_cast<int>(std::nearbyint(progress / 100.0)));
}

void TfrmConvert::DrawPreview(TObject*, PixImage* image) {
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

// ---- the end of the conversion ----

void TfrmConvert::OnConvertFinished(TObject*) {
    if (m_state != csConverting) return;
    switch (m_output->OutputType) {
        case otYouTube:
            StartUpload();
            break;
        case otDVD:
            StartBuildDVD();
            break;
        default:
            SetStepText(QStringLiteral("INF_ConvertFinish"));
            Finish();
            break;
    }
}

void TfrmConvert::OnConvertFailed(TObject*, HRESULT hr, const QString& text) {
    if (m_state != csConverting) return;
    WriteLog(QStringLiteral("Conversion failed (0x%1): %2")
                 .arg(static_cast<std::uint32_t>(hr), 8, 16, QLatin1Char('0'))
                 .arg(text),
             llError);
    m_state = csFinished;
    DeleteOutputFile();
    Fail(LangText("INF_ConvertFailed", Reason(text)), kFailure);
}

void TfrmConvert::DeleteOutputFile() {
    const QString file = m_converter->OutputFile();
    if (!file.isEmpty() && QFileInfo(file).isFile()) QFile::remove(file);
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

// ---- the upload ----

void TfrmConvert::StartUpload() {
    if (!m_services.Connected()) {
        DeleteOutputFile();
        Fail(LangText("INF_UploadFailed"), kWarning);
        return;
    }
    SetState(csUploading);
    const TYouTube& site = *m_output->YouTube;
    m_uploader->SetAccount(site.Account, site.Password);
    m_uploader->SetFileName(site.GetTempOutputFile());
    m_uploader->SetCategory(site.CategoryTerm);
    m_uploader->SetTitle(site.Title.isEmpty() ? LangText("INF_VideoName") : site.Title);
    m_uploader->SetDescription(site.Description);
    m_uploader->SetKeywords(site.Tags);
    m_uploader->SetPrivate(site.PersonalMovie ? -1 : 0);
    m_uploader->StartUpload();
}

void TfrmConvert::OnUploadProgress(std::int32_t percent) {
    if (m_state == csUploading) SetStepPosition(percent);
}

void TfrmConvert::OnUploadFinished(TObject*) {
    if (m_state != csUploading) return;
    DeleteOutputFile();
    const QString reported = m_uploader->GetVideoUrl();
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

void TfrmConvert::OnUploadFailed(TObject*) {
    if (m_state != csUploading) return;
    DeleteOutputFile();
    Fail(LangText("INF_UploadFailed"), kWarning);
}

// ---- the DVD steps ----

void TfrmConvert::StartBuildDVD() {
    const QString mpeg = m_output->DVD->GetOutputFile();
    if (mpeg.isEmpty() || !QFileInfo(mpeg).isFile()) {
        Fail(LangText("INF_MpgNotExists"), kWarning);
        return;
    }
    btnOk->SetEnabled(false);
    btnCancel->SetEnabled(false);
    CloseButton()->SetEnabled(false);
    SetState(csDVDFiles);
    m_buildFinished = false;
    HRESULT result = E_FAIL;
    try {
        result = m_builder->Build(mpeg);
    } catch (const Exception& error) {
        WriteLog(QStringLiteral(">>>>TfrmConvert -> Build: ") + error.Message(), llError);
    }
    // A build that never reported its end failed before it started.
    if (!m_buildFinished && m_state == csDVDFiles)
        OnBuildFinished(FAILED(result) ? result : E_FAIL);
}

void TfrmConvert::OnBuildProgress(std::int32_t done, std::int32_t total, std::int32_t) {
    if (m_state == csDVDFiles && total > 0) SetStepPosition(done * 100 / total);
}

void TfrmConvert::OnBuildFinished(std::int32_t value) {
    if (m_state != csDVDFiles || m_buildFinished) return;
    m_buildFinished = true;
    if (FAILED(value)) {
        // The converted file stays, so the DVD can be authored again without converting.
        WriteLog(QStringLiteral("The DVD folder could not be built: 0x%1")
                     .arg(static_cast<std::uint32_t>(value), 8, 16, QLatin1Char('0')),
                 llError);
        // dvdauthor's records stay beside the folder: the message names them.
        QString text = LangText("INF_BuildDVDFailed");
        const QStringList records = m_builder->BuildRecords();
        if (!records.isEmpty())
            text += u'\n' + LangText("INF_BuildDVDRecords") + u'\n' + records.join(u'\n');
        Fail(text, kFailure);
        return;
    }
    QFile::remove(m_output->DVD->GetOutputFile());
    if (m_output->DVD->CreateISO) {
        SetState(csImageFile);
        m_burnError.clear();
        if (!m_builder->CreateImage()) {
            Fail(LangText("INF_CreateISOFailed"), kFailure);
            return;
        }
    }
    if (m_output->DVD->BurnToDVD)
        StartBurn();
    else
        Finish();
}

void TfrmConvert::StartBurn() {
    SetState(csBurning);
    m_burnError.clear();
    m_burnFailureAsked = false;
    // A refused disc check posts WM_DISCREFUSED itself; a burn that cannot start at all (no
    // folder, a burn still running) has nobody else to end the window.
    if (!m_builder->Burn()) PostMessage(Handle(), WM_DISCREFUSED, 0, 0);
}

void TfrmConvert::OnImageProgress(std::int32_t percent, std::int32_t) {
    if (m_state == csImageFile) SetStepPosition(percent);
}

void TfrmConvert::OnErasing() {
    SetStepText(QStringLiteral("INF_Eraseing"));
}

void TfrmConvert::OnBurnStart() {
    SetStepText(QStringLiteral("INF_BurnDVD"));
}

void TfrmConvert::OnBurnProgress(std::int32_t percent) {
    if (m_state == csBurning) SetStepPosition(percent);
}

void TfrmConvert::OnBurnFinished() {
    if (m_state == csBurning) Finish();
}

// The burn thread still runs when the error is reported: the window keeps the text and waits for
// the thread's WM_BURNFAILED, which asks what to do.
void TfrmConvert::OnBurnError(const QString& text) {
    WriteLog(QStringLiteral(">>>>TfrmConvert -> OnBurnError: ") + text, llError);
    m_burnError = text.isEmpty() ? QStringLiteral("BurnError") : text;
}

void TfrmConvert::WMBurnFailed(TMessage&) {
    if (m_state != csBurning || m_burnFailureAsked) return;
    m_burnFailureAsked = true;
    const int answer =
        ShowAppMessageBox(Handle(), LangText("INF_BurnFail", Reason(m_burnError)), kBurnQuestion);
    if (answer == IDYES)
        StartBurn();
    else
        PostMessage(Handle(), WM_DISCREFUSED, 0, 0);
}

void TfrmConvert::WMDiscRefused(TMessage&) {
    if (m_state != csBurning) return;
    CloseWith(mrCancel);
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
    if (m_output->OutputType == otYouTube)
        m_resultFolder.clear();
    else if (m_output->OutputType == otDVD)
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
    if (m_state == csConverting)
        done = paused ? m_converter->Pause() : m_converter->Resume();
    else if (m_state == csUploading)
        done = paused ? m_uploader->Pause() : m_uploader->Resume();
    btnOk->SetTag(paused ? 1 : 0);
    btnOk->SetCaption(LangText(paused ? "INF_BtnResume" : "INF_BtnPause"));
    return done;
}

void TfrmConvert::OpenResult() {
    QString reason;
    if (m_resultFolder.isEmpty()) {
        if (!m_videoUrl.isEmpty() && !OutputActions().OpenUrl(m_videoUrl, reason))
            ShowAppMessageBox(
                Handle(), LangText("INF_CantOpenAddress", m_videoUrl) + Reason(reason), kWarning);
        return;
    }
    const QString output = m_converter->OutputFile();
    const QString burnFolder = m_burner->Folder;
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
            if (converting) {
                m_converter->Stop();
                m_state = csFinished;
            } else {
                m_state = csFinished;
                m_uploader->Cancel();
            }
            DeleteOutputFile();
            canClose = true;
            return;
        }
        default:
            return;
    }
}

bool RunConvertDialog(TMediaConverter* converter, TOutput* output) {
    TCustomForm* main = Application->MainForm();
    if (main) main->SetEnabled(false);
    struct TEnableMain {
        TCustomForm* form;
        ~TEnableMain() {
            if (form) form->SetEnabled(true);
        }
    } enableMain{main};
    std::unique_ptr<TfrmConvert> window(CreateSkinned<TfrmConvert>(Application));
    window->Setup(converter, output);
    return window->ShowModal() == mrOk;
}
