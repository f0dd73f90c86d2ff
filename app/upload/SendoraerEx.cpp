/*
 * Drives the upload library through its uploader object and turns the reports of its worker into
 * events raised by a window procedure. The static progress callback packs each report into the two
 * message parameters and posts them to a hidden window; WndProc unpacks them there and picks the
 * event. The setters and start calls pass straight to the uploader and do nothing when none could
 * be created. On destruction the run is cancelled and waited for first, because its reports need
 * both the uploader and the window.
 */
#include "upload/SendoraerEx.h"

#include <cmath>

#include "core/AppLog.h"
#include "core/OperBase.h"

namespace {

// The pointer leads into the buffer of `text`, so it holds only while that string lives unchanged.
// A null QString gives an empty text, not a null pointer.
LPCWSTR Wide(const QString& text) {
    return reinterpret_cast<LPCWSTR>(text.utf16());
}

}  // namespace

TSendoraExports SendoraLibrary() {
    return {YTCreateUploader, YTDestroyUploader, YTSetLogFunction};
}

// Halves go to the even neighbour in the default rounding mode: 1 of 8 is 12.5 and gives 12, 3 of
// 8 is 37.5 and gives 38.
std::int32_t UploadPercent(std::uint32_t sent, std::uint32_t total) {
    if (total == 0) return 0;
    const double percent = std::nearbyint(sent * 1.0 / total * 100.0);
    // The limit is applied while the value is still a double, since a huge ratio would not fit the
    // integer.
    return percent > 100.0 ? 100 : static_cast<std::int32_t>(percent);
}

// MAKEWPARAM takes the low word first and keeps 16 bits of each value: state 3 with stage 5 gives
// 0x00030005.
WPARAM PackUploadReport(std::int32_t state, std::int32_t stage) {
    return MAKEWPARAM(stage, state);
}

TSendoraerEx::TSendoraerEx(const TYouTube& site)
    : TSendoraerEx(TUploadService{site.DeveloperKey, site.LoginUrl, site.UploadUrl},
                   SendoraLibrary()) {}

TSendoraerEx::TSendoraerEx(const TUploadService& service, const TSendoraExports& exports)
    : m_exports(exports), m_window(AllocateHWnd(TWndMethod(this, &TSendoraerEx::WndProc))) {
    if (m_exports.CreateUploader && m_exports.CreateUploader(&m_uploader) < 0) m_uploader = nullptr;
    // Comes before the check below, so the library can log even when no uploader was created.
    if (m_exports.SetLogFunction) m_exports.SetLogFunction(UploadLogCallback);
    if (!m_uploader) return;
    m_uploader->SetCallBack(this, UploadProgressCallback);
    // The library does not use the product name.
    m_uploader->SetDeveloperKey(u"", Wide(service.DeveloperKey));
    // Addresses the library refuses leave it without any: a run then fails at the sign-in.
    m_uploader->SetServiceUrls(Wide(service.LoginUrl), Wide(service.UploadUrl));
}

TSendoraerEx::~TSendoraerEx() {
    Cancel();
    if (m_uploader && m_exports.DestroyUploader) m_exports.DestroyUploader(m_uploader);
    DeallocateHWnd(m_window);
}

void TSendoraerEx::SetAccount(const QString& account, const QString& password) {
    if (m_uploader) m_uploader->SetAccount(Wide(account), Wide(password));
}

void TSendoraerEx::SetFileName(const QString& path) {
    if (m_uploader) m_uploader->SetFileName(Wide(path));
}

void TSendoraerEx::SetTitle(const QString& text) {
    if (m_uploader) m_uploader->SetTitle(Wide(text));
}

void TSendoraerEx::SetDescription(const QString& text) {
    if (m_uploader) m_uploader->SetDescription(Wide(text));
}

void TSendoraerEx::SetKeywords(const QString& text) {
    if (m_uploader) m_uploader->SetKeywords(Wide(text));
}

void TSendoraerEx::SetCategory(const QString& term) {
    if (m_uploader) m_uploader->SetCategory(Wide(term));
}

void TSendoraerEx::SetPrivate(std::int32_t flag) {
    if (m_uploader) m_uploader->SetPrivate(flag);
}

void TSendoraerEx::StartLogin() {
    if (m_uploader) m_uploader->StartLogin();
}

void TSendoraerEx::StartUpload() {
    if (m_uploader) m_uploader->StartUpload();
}

bool TSendoraerEx::Pause() {
    return m_uploader && m_uploader->Pause();
}

bool TSendoraerEx::Resume() {
    return m_uploader && m_uploader->Resume();
}

bool TSendoraerEx::Cancel() {
    if (!m_uploader) return false;
    const bool cancelled = m_uploader->Cancel();
    // Waits whether or not the cancel was accepted; the destructor relies on the worker being over
    // afterwards.
    m_uploader->WaitForFinish();
    return cancelled;
}

void TSendoraerEx::WaitForFinish() {
    if (m_uploader) m_uploader->WaitForFinish();
}

QString TSendoraerEx::GetVideoUrl() const {
    const char* url = m_uploader ? m_uploader->GetVideoUrl() : nullptr;
    return url ? QString::fromUtf8(url) : QString();
}

// Runs on whichever thread reports, so it only reads the window handle and posts. The numbers are
// packed before it returns, and the report itself is not kept.
BOOL TSendoraerEx::UploadProgressCallback(void* user, UploadReport* report) {
    if (!user || !report) return FALSE;
    const auto* wrapper = static_cast<const TSendoraerEx*>(user);
    return PostMessage(wrapper->m_window, WM_UPLOADPROGRESS,
                       PackUploadReport(report->nState, report->nStage),
                       UploadPercent(report->uSent, report->uTotal));
}

void TSendoraerEx::UploadLogCallback(const WCHAR* text) {
    if (text) WriteLog(QStringLiteral("YouTube log: ") + QString::fromUtf16(text), llInfo);
}

void TSendoraerEx::WndProc(TMessage& message) {
    if (message.Msg != WM_UPLOADPROGRESS) return;
    // Only the low byte of each word counts, so a stage word of 0x0106 is read as 6.
    const std::int32_t stage = message.WParam & 0xFF;
    const std::int32_t state = (message.WParam >> 16) & 0xFF;
    // Failure and cancelling count at any stage, the other states only at the stage named; a
    // running sign-in, for example, raises nothing.
    if (state == STATE_DONE && stage == STAGE_ENDREQUEST) {
        if (OnFinished) OnFinished(this);
    } else if (state == STATE_DONE && stage == STAGE_LOGIN) {
        if (OnLogin) OnLogin(this);
    } else if (state == STATE_RUNNING && stage == STAGE_SENDDATA) {
        if (OnProgress) OnProgress(static_cast<std::int32_t>(message.LParam));
    } else if (state == STATE_FAILED) {
        if (OnFailed) OnFailed(this);
    } else if (state == STATE_CANCELED) {
        if (OnCanceled) OnCanceled(this);
    }
}
