/*
 * Runs one task at a time on a worker thread and reports each status change to the user's
 * callback. The setters fill plain members, so they belong before a start. StartTask waits for the
 * previous run, resets the flags and starts Process on a new Thread. Process moves m_status along,
 * which leads through OnStatusChange to the callback on the worker's own thread. Pause, Resume and
 * Cancel only set flags, and the worker obeys them in CheckPoint.
 */
#include "UploaderImpl.h"

#include "win/guard.h"

namespace {

// The uploader whose run the current thread works on; null on other threads.
thread_local const UploaderImpl* t_pRunningUploader = nullptr;

}  // namespace

UploaderImpl::UploaderImpl() {
    m_status.Bind(this, &UploaderImpl::OnStatusChange);
    m_strAppName = GetThisAppName();
    // A failed creation leaves the pointer null, for the check below to report.
    try {
        m_pHttpHandler = std::make_unique<HttpHandler>(kHttpTimeout);
    } catch (...) {
    }
    SENDORA_ASSERT_AS("UploaderImpl::UploaderImpl", m_pHttpHandler != nullptr,
                      u"m_pHttpHandler.get() != NULL");
}

UploaderImpl::~UploaderImpl() {
    if (!m_pUploaderThread) return;
    // A run still going after the grace period is stopped at its next check point; the thread
    // is always joined, never killed.
    if (!m_pUploaderThread->WaitFor(kDestroyWait)) Cancel();
    // Joins without a limit. A paused worker gets here too, because Cancel also sets the run flag.
    // The join comes before the members are destroyed, since the worker still uses the status, the
    // control and the HTTP handler.
    m_pUploaderThread.reset();
}

void UploaderImpl::SetCallBack(void* pUser, SendoraCallBack fnCallBack_) {
    SENDORA_ASSERT("UploaderImpl::SetCallBack", fnCallBack_ != NULL);
    m_pUser = pUser;
    m_fnCallBack = fnCallBack_;
}

void UploaderImpl::SetDeveloperKey(LPCWSTR pszProductName, LPCWSTR pszDeveloperKey) {
    SENDORA_ASSERT("UploaderImpl::SetDeveloperKey", pszProductName != NULL);
    SENDORA_ASSERT("UploaderImpl::SetDeveloperKey", pszDeveloperKey != NULL);
    win::GuardedCall([&] { m_strDeveloperKey = pszDeveloperKey; });
}

void UploaderImpl::SetAppName(LPCWSTR pszAppName) {
    SENDORA_ASSERT("UploaderImpl::SetAppName", pszAppName != NULL);
    win::GuardedCall([&] { m_strAppName = pszAppName; });
}

void UploaderImpl::SetRetry(std::int32_t nTimeout, std::int32_t nDelay, std::int32_t nMaxTimes) {
    SENDORA_ASSERT("UploaderImpl::SetRetry", nTimeout > 0);
    SENDORA_ASSERT("UploaderImpl::SetRetry", nDelay > 0);
    SENDORA_ASSERT("UploaderImpl::SetRetry", nMaxTimes > 0);
    // Process hands the timeout to the HTTP layer at the beginning of a run, so a new value counts
    // from the next start.
    m_nTimeout = nTimeout;
    m_nDelay = nDelay;
    m_nMaxTimes = nMaxTimes;
}

void UploaderImpl::SetAccount(LPCWSTR pszUsername, LPCWSTR pszPassword) {
    SENDORA_ASSERT("UploaderImpl::SetAccount", pszUsername != NULL);
    SENDORA_ASSERT("UploaderImpl::SetAccount", pszPassword != NULL);
    win::GuardedCall([&] {
        m_strUsername = pszUsername;
        m_strPassword = pszPassword;
    });
}

void UploaderImpl::SetFileName(LPCWSTR pszFilePath) {
    SENDORA_ASSERT("UploaderImpl::SetFileName", pszFilePath != NULL);
    win::GuardedCall([&] { m_strFilePath = pszFilePath; });
}

void UploaderImpl::SetTitle(LPCWSTR pszTitle) {
    SENDORA_ASSERT("UploaderImpl::SetTitle", pszTitle != NULL);
    win::GuardedCall([&] { m_strTitle = pszTitle; });
}

void UploaderImpl::SetDescription(LPCWSTR pszDesc) {
    SENDORA_ASSERT("UploaderImpl::SetDescription", pszDesc != NULL);
    win::GuardedCall([&] { m_strDesc = pszDesc; });
}

void UploaderImpl::SetKeywords(LPCWSTR pszKeywords) {
    SENDORA_ASSERT("UploaderImpl::SetKeywords", pszKeywords != NULL);
    win::GuardedCall([&] { m_strKeywords = pszKeywords; });
}

void UploaderImpl::SetCategory(LPCWSTR pszLable) {
    SENDORA_ASSERT("UploaderImpl::SetCategory", pszLable != NULL);
    win::GuardedCall([&] { m_strLable = pszLable; });
}

void UploaderImpl::SetPrivate(std::int32_t bPrivate) {
    m_bPrivate = bPrivate;
}

const char* UploaderImpl::GetVideoUrl() {
    // The pointer belongs to the member string and is good only until that string changes or the
    // uploader is destroyed.
    return m_strVideoUrl.c_str();
}

void UploaderImpl::StartLogin() {
    StartTask(kTaskLogin);
}

void UploaderImpl::StartUpload() {
    StartTask(kTaskUpload);
}

BOOL UploaderImpl::Pause() {
    // Returns at once; the worker goes on until its next CheckPoint.
    m_ctrl.ResetRun();
    return TRUE;
}

BOOL UploaderImpl::Resume() {
    m_ctrl.SetRun();
    return TRUE;
}

BOOL UploaderImpl::Cancel() {
    // A worker waiting inside the HTTP layer is woken there as well.
    m_ctrl.Cancel();
    // The result is that of the HTTP layer alone.
    return m_pHttpHandler->Cancel();
}

void UploaderImpl::WaitForFinish() {
    // The worker waiting for itself (from the progress callback or the log function) would block
    // for ever.
    if (t_pRunningUploader == this) {
        SENDORA_LOG("UploaderImpl::WaitForFinish", u"The worker cannot wait for itself.");
        return;
    }
    // Destroying the Thread joins it, so this lasts as long as the run does. If the run is paused,
    // it lasts until another thread calls Resume or Cancel. Without a thread it does nothing.
    m_pUploaderThread.reset();
}

BOOL UploaderImpl::SetServiceUrls(LPCWSTR pszLoginUrl, LPCWSTR pszUploadUrl) {
    SENDORA_ASSERT("UploaderImpl::SetServiceUrls", pszLoginUrl != NULL);
    SENDORA_ASSERT("UploaderImpl::SetServiceUrls", pszUploadUrl != NULL);
    return win::GuardedCall(FALSE, [&] {
        // Both addresses must pass before either is stored, so a refusal leaves the old pair in
        // place.
        if (!IsServiceUrlAllowed(pszLoginUrl) || !IsServiceUrlAllowed(pszUploadUrl)) {
            SENDORA_LOG("UploaderImpl::SetServiceUrls",
                        u"Service address refused: only https, or http to this computer.");
            return FALSE;
        }
        // The copies can run out of memory, the moves cannot. Copying both first means the two
        // members change together or not at all.
        std::u16string loginUrl = pszLoginUrl;
        std::u16string uploadUrl = pszUploadUrl;
        m_strLoginUrl = std::move(loginUrl);
        m_strUploadUrl = std::move(uploadUrl);
        return TRUE;
    });
}

UploadEntryInfo UploaderImpl::EntryInfo() const {
    return {m_strTitle, m_strDesc, m_strKeywords, m_strLable, m_bPrivate != 0};
}

void UploaderImpl::StartTask(std::int32_t nTask) {
    WaitForFinish();
    // Fails when a start comes from the worker itself, for example from the callback:
    // WaitForFinish then returns early and the thread is still there.
    SENDORA_ASSERT_AS("UploaderImpl::StartTask", !m_pUploaderThread, u"!\"Repeated calls\"");
    m_nTask = nTask;
    // No worker exists at this point, so the flags can be reset without disturbing a run. It also
    // means that a Pause or Cancel given before the start has no effect on the new run.
    m_ctrl.SetRun();
    m_ctrl.ClearCancel();
    m_pHttpHandler->ClearCancel();
    try {
        m_pUploaderThread = std::make_unique<Thread<UploaderImpl>>(this, &UploaderImpl::Process);
    } catch (...) {
    }
    SENDORA_ASSERT_AS("UploaderImpl::StartTask", m_pUploaderThread != nullptr,
                      u"m_pUploaderThread.get() != NULL");
}

void UploaderImpl::Process() {
    // Must come before the first status change, because that already calls the user's callback,
    // and WaitForFinish relies on this mark to recognise a call from there. It needs no clearing,
    // as the thread ends with the run.
    t_pRunningUploader = this;
    m_pHttpHandler->SetTimeout(static_cast<std::uint32_t>(m_nTimeout));
    m_status.SetStatus(STAGE_LOGIN, STATE_RUNNING);
    // A cancel seen at the check point skips Login and its log line.
    if (CheckPoint() && !Login()) SENDORA_LOG("UploaderImpl::Process", u"Login failed.");
    // Asked again after Login, so a cancel that arrives during the sign-in ends as canceled and
    // not as failed.
    if (m_ctrl.IsCanceled()) {
        SENDORA_LOG("UploaderImpl::Process", u"User canceled uploading.");
        m_status.SetState(STATE_CANCELED);
        return;
    }
    m_status.SetState(STATE_FAILED);
}

// Signing in needs the site's addresses and the site's protocol over the HTTP layer. The library
// has no protocol yet, so every sign-in fails; with the addresses set, the log says why.
bool UploaderImpl::Login() {
    if (!m_strLoginUrl.empty() && !m_strUploadUrl.empty())
        SENDORA_LOG("UploaderImpl::Login", u"Uploading is not available yet.");
    return false;
}

bool UploaderImpl::CheckPoint() {
    // Waits first and asks second. Cancel sets its flag before it releases the run flag, so a
    // worker paused here wakes up and returns false.
    m_ctrl.Wait();
    return !m_ctrl.IsCanceled();
}

void UploaderImpl::OnStatusChange(std::int32_t nStage, std::int32_t nState) {
    if (!m_fnCallBack) return;
    // The report lives on the stack for this one call, so a callback that needs it later has to
    // copy it.
    UploadReport report{nStage, nState, 0, 0};
    m_fnCallBack(m_pUser, &report);
}
