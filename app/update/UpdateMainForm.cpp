/*
 * Leads the user through an update in one window with three pages: progress, the offer and a
 * closing message. Start sends the request, OnResponse and ShowResponse choose the page,
 * btnSetupClick reuses or downloads the setup, and RunSetup offers to open it. In an automatic
 * check the window stays hidden until there is an offer, and closes itself when there is nothing
 * to show. m_page and m_downloading together decide whether closing needs a question. The handlers
 * use the reply kept by m_manager, so it must stay in place until the setup has been recorded.
 */
#include "update/UpdateMainForm.h"

#include <cmath>
#include <exception>

#include "core/AppLog.h"
#include "kqcontrols/KQCommon.h"
#include "kqcontrols/KQControlClasses.h"
#include "kqcontrols/LanguageMgr.h"
#include "kqcontrols/ProgramResources.h"
#include "kqcontrols/WideFileUtils.h"
#include "update/UpdateCheck.h"
#include "update/UpdateMessages.h"
#include "update/UpdateSetup.h"
#include "update/WBHelper.h"
#include "vcl/Application.h"
#include "vcl/Events.h"
#include "vcl/PublishedFields.h"

// The form's layout finds its controls and, below, its handlers by these names, so a member cannot
// be renamed here alone.
PUBLISH_FIELDS(TUpdateMainForm, PUBLISHED_FIELD(CheckPanel), PUBLISHED_FIELD(lblProgressMsg),
               PUBLISHED_FIELD(ProgressBar), PUBLISHED_FIELD(btnCancel),
               PUBLISHED_FIELD(WhatNewPanel), PUBLISHED_FIELD(WhatNewWEB),
               PUBLISHED_FIELD(btnSetup), PUBLISHED_FIELD(btnSkipVersion),
               PUBLISHED_FIELD(btnCancel2), PUBLISHED_FIELD(InformationPanel),
               PUBLISHED_FIELD(lblInformation), PUBLISHED_FIELD(btnClose));
PUBLISH_HANDLERS(TUpdateMainForm, PUBLISHED_HANDLER(FormCreate), PUBLISHED_HANDLER(FormCloseQuery),
                 PUBLISHED_HANDLER(FormClose), PUBLISHED_HANDLER(btnSetupClick),
                 PUBLISHED_HANDLER(btnSkipVersionClick), PUBLISHED_HANDLER(btnCancelClick));

namespace {

// The window constructed last, or null. It does not own the window.
TUpdateMainForm* g_window = nullptr;

void Log(const QString& text, std::int32_t level) {
    WriteLog(QStringLiteral("Live update: ") + text, level);
}

// A size of the download: bytes below 1 KB, else one decimal and KB, MB, GB or TB.
QString DownloadSize(std::int64_t bytes) {
    return bytes == 0 ? QStringLiteral("0B") : FormatFileSize(1, bytes);
}

}  // namespace

TUpdateMainForm::TUpdateMainForm(TComponent* owner)
    : TSkinForm(owner), m_manager(std::make_unique<TLiveUpdateMgr>()) {
    RegisterControlClasses();
    RegisterWebBrowser();
    RegisterMarqueeProgressBar();
    g_window = this;
}

TUpdateMainForm::~TUpdateMainForm() {
    // The tasks hold handlers bound to this window, so they are dropped before it goes away.
    m_manager->CancelDownload();
    m_manager->Cancel();
    // A newer window may have taken the place already; its pointer must survive.
    if (g_window == this) g_window = nullptr;
}

void TUpdateMainForm::FormCreate(TObject*) {
    TranslateForm(this);
    if (const HICON icon = LoadIconResource(QStringLiteral("JQLiveUpdate"))) {
        TIcon picture;
        picture.SetHandle(icon);
        SetIcon(&picture);
    }
    ShowPage(upCheck);
}

void TUpdateMainForm::ShowPage(TUpdatePage page) {
    // Kept because FormCloseQuery has to know whether the progress page is in front.
    m_page = page;
    CheckPanel->SetVisible(page == upCheck);
    WhatNewPanel->SetVisible(page == upWhatNew);
    InformationPanel->SetVisible(page == upInformation);
}

void TUpdateMainForm::Start(bool manual, const QString& url, const QString& version) {
    m_downloading = false;
    // Stored before the request, as the reply is judged by both values: manual ignores a skipped
    // version, and the version decides whether the offer is newer.
    m_manual = manual;
    m_version = version;
    lblProgressMsg->SetCaption(GetLangTextDef(QStringLiteral("INF_UpdateConnectServer"),
                                              QStringLiteral("Checking for a new version...")));
    ShowPage(upCheck);
    if (!m_manager->Request(url, TUpdateResponseEvent(this, &TUpdateMainForm::OnResponse))) {
        // An address refused at once takes the same way as a failed request. That may close a
        // hidden window, so nothing here may follow but the return.
        OnResponse(nullptr, htsFailure, &m_manager->Response());
        return;
    }
    ProgressBar->SetMarquee(true);
}

// Ignores the reply it is handed, because ShowResponse reads the same object from the manager.
void TUpdateMainForm::OnResponse(TObject*, std::uint8_t outcome, TUpdateResponse*) {
    ProgressBar->SetMarquee(false);
    if (outcome == htsSuccess) return ShowResponse();
    Log(QStringLiteral("the update service could not be asked (outcome %1).").arg(outcome),
        llWarning);
    ShowInformation(GetLangTextDef(QStringLiteral("INF_UpdateFaildToDownladXML"),
                                   QStringLiteral("The check for updates failed. Please check "
                                                  "the Internet connection.")));
}

void TUpdateMainForm::ShowResponse() {
    const TUpdateResponse& reply = m_manager->Response();
    const QString latest = reply.LatestVersion();
    if (!ShouldShowUpdateReply(UpdateConfig(), m_manual, latest)) {
        Log(QStringLiteral("version %1 was skipped.").arg(latest), llInfo);
        // A hidden window has no button to close it, so it would otherwise stay in memory unseen.
        if (!Showing()) Close();
        return;
    }
    btnSkipVersion->SetVisible(!m_manual);
    // An offer of a version that is not newer than the running one is not shown: installing it
    // would change nothing or go back.
    const bool offered = !reply.ExeUrl.isEmpty() && IsNewerVersion(latest, m_version);
    btnSetup->SetEnabled(offered);
    // For an automatic check this ends silently, as ShowInformation closes a window that is not
    // showing.
    if (!offered) {
        ShowInformation(GetLangTextDef(QStringLiteral("INF_UpdateLastVersion"),
                                       QStringLiteral("You are using the latest version.")));
        return;
    }
    btnSetup->SetVisible(true);
    ShowPage(upWhatNew);
    // In an automatic check this is the first moment the window becomes visible.
    Show();
    ShowHtmlBody(WhatNewWEB, UpdateOfferHtml(reply));
}

void TUpdateMainForm::ShowInformation(const QString& text) {
    lblInformation->SetCaption(text);
    ShowPage(upInformation);
    // Keeps failures of an automatic check quiet: the text is set, but a hidden window is closed
    // instead of shown.
    if (!Showing()) Close();
}

void TUpdateMainForm::SetProgress(int position) {
    ProgressBar->SetMax(100);
    ProgressBar->SetPosition(position);
    // Paints at once, so the bar also moves while the caller keeps the main thread busy.
    ProgressBar->Repaint();
}

void TUpdateMainForm::btnSetupClick(TObject*) {
    // A setup kept from an earlier download is verified in this call, and an empty result means
    // that it has to be fetched.
    const QString file = ReusableDownloadedSetup(
        UpdateConfig(), m_version, m_manager->Response().LatestVersion(), m_manager->PublicKey());
    if (file.isEmpty()) return StartDownload();
    ShowPage(upCheck);
    // Nothing is transferred here; the three steps only let the bar run to its end before the
    // setup is offered.
    for (const int position : {0, 50, 100}) {
        SetProgress(position);
        Update();
    }
    RunSetup(file);
}

void TUpdateMainForm::StartDownload() {
    if (m_manager->Response().ExeUrl.isEmpty()) return Close();
    m_downloadingText = GetLangTextDef(QStringLiteral("INF_UpdateDownloading"),
                                       QStringLiteral("Downloading the update, please wait..."));
    m_percentText = GetLangTextDef(QStringLiteral("INF_DownloadingPercent"),
                                   QStringLiteral("(downloaded %s of %s)"));
    lblProgressMsg->SetCaption(m_downloadingText);
    SetProgress(0);
    ShowPage(upCheck);
    if (!m_manager->Download(THttpFileDoneEvent(this, &TUpdateMainForm::DownloadDone),
                             THttpProgressEvent(this, &TUpdateMainForm::DownloadProgress))) {
        // Download does not call the handler when it returns false, so the failure is reported
        // from here.
        DownloadDone(nullptr, htsFailure, {});
        return;
    }
    // Set only once a task is queued. DownloadDone arrives on the main thread, which is still busy
    // here, so it cannot clear the flag too early.
    m_downloading = true;
}

void TUpdateMainForm::DownloadProgress(TObject*, std::int64_t done, std::int64_t total) {
    ProgressBar->SetMax(100);
    // The total size is not known, so there is no share to show and the division below would fail.
    if (total <= 0) return;
    lblProgressMsg->SetCaption(
        m_downloadingText + u' ' +
        FormatLangPattern(m_percentText, {DownloadSize(done), DownloadSize(total)}));
    lblProgressMsg->Repaint();
    // 1 MB of 4 MB gives 25. Halves go to the even number in the default rounding mode, so 1 of 8
    // (12.5) gives 12.
    SetProgress(int(std::nearbyint(double(done) / double(total) * 100)));
}

void TUpdateMainForm::DownloadDone(TObject*, std::uint8_t outcome, const QString& file) {
    // Cleared first, because the progress page is still in front and the Close in RunSetup would
    // otherwise ask whether to stop the download.
    m_downloading = false;
    if (outcome == htsSuccess) {
        try {
            RecordDownloadedSetup(UpdateConfig(), m_manager->Response(), file);
        } catch (const std::exception& error) {
            // The note only serves a later reuse, so the setup is offered even when it could not
            // be written.
            Log(QStringLiteral("the downloaded setup could not be noted: ") +
                    QString::fromUtf8(error.what()),
                llError);
        }
        return RunSetup(file);
    }
    // Kept apart from other failures: the transfer worked but the file did not pass, so advice
    // about the connection would mislead.
    if (outcome == kUpdateSetupRefused) {
        ShowInformation(GetLangTextDef(
            QStringLiteral("INF_UpdateVerifyFailed"),
            QStringLiteral("The downloaded update did not pass its check and was deleted.")));
        return;
    }
    ShowInformation(GetLangTextDef(
        QStringLiteral("INF_DownloadUpdateFileFail"),
        QStringLiteral("The update could not be downloaded. Please check the Internet "
                       "connection.")));
}

void TUpdateMainForm::RunSetup(const QString& file) {
    // An empty target with this flag asks, as in the Windows call, for the file to be deleted at
    // the next restart. Until then a cancelled setup can be reused.
    WideMoveFile(file, {}, MOVEFILE_DELAY_UNTIL_REBOOT);
    // Hidden before the question, so that UpdateMessageBoxModal does not take this window as the
    // owner of the box.
    Hide();
    const QString text = FormatLangText(
        QStringLiteral("INF_SetupTips"), {Application->Title(), QStringLiteral("\r\n")},
        QStringLiteral("The update has been downloaded and checked, but %s is still running.%s"
                       "Click OK to open the setup now, or Cancel to install it another time."));
    // The setup is opened only after OK. Cancel and a failed start both end in Close, and only the
    // failed start is logged.
    if (UpdateMessageBoxModal(text, MB_OKCANCEL | MB_ICONINFORMATION) == IDOK &&
        !OpenUpdateSetup(file))
        Log(QStringLiteral("the setup could not be opened."), llError);
    Close();
}

void TUpdateMainForm::btnSkipVersionClick(TObject*) {
    // Automatic checks then stay silent until a version newer than this one is offered; manual
    // checks still show it.
    SkipUpdateVersion(UpdateConfig(), m_manager->Response().LatestVersion());
    Close();
}

void TUpdateMainForm::btnCancelClick(TObject*) {
    Close();
}

void TUpdateMainForm::FormCloseQuery(TObject*, bool& canClose) {
    // Leaves canClose as it came in, so closing needs no answer unless a download is running on
    // the progress page.
    if (m_page != upCheck || !m_downloading) return;
    QString question = GetLangText(QStringLiteral("INF_UpdateExit"));
    // The first text has no built-in default, so a language without it falls back to the second
    // key and then to English.
    if (question.isEmpty())
        question = GetLangTextDef(QStringLiteral("INF_UpdateQuit"),
                                  QStringLiteral("Do you want to stop downloading the update?"));
    canClose = UpdateMessageBox(this, question, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

// Closing hides the window at once and frees it once the messages queued for it are done.
void TUpdateMainForm::FormClose(TObject*, TCloseAction& action) {
    Hide();
    action = caFree;
}

TUpdateMainForm* UpdateMainForm() {
    return g_window;
}

// Deletes at once, unlike Close, so it must not be called from one of the window's own handlers.
// The destructor resets the pointer, and with no window this does nothing.
void FreeUpdateMainForm() {
    delete g_window;
}
