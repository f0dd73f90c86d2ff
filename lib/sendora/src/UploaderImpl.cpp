/*
 * Runs one sign-in or upload at a time on a worker thread and reports its stages through the
 * callback. StartTask waits for the previous run, clears the pause and cancel marks and starts
 * Process, which gives the protocol helper to Run; Run opens the session, signs in and, for an
 * upload, enters Upload, whose retry loop has SendFile send the bytes. Pause, Resume and Cancel
 * work through m_ctrl, which the worker consults in CheckPoint. The settings are plain members the
 * worker reads without a lock, so set them before starting a run.
 */
#include "UploaderImpl.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "SiteAddress.h"
#include "win/codepage.h"
#include "win/guard.h"

namespace {

// The uploader whose run the current thread works on; null on other threads.
thread_local const UploaderImpl* t_pRunningUploader = nullptr;

}  // namespace

UploaderImpl::UploaderImpl() {
    m_status.Bind(this, &UploaderImpl::OnStatusChange);
    m_strAppName = GetThisAppName();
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
    // Destroying the Thread joins it, which has to happen while the members the worker uses still
    // exist.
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

// The pointer stays valid until a later upload succeeds and replaces the text, or the uploader is
// destroyed. A failed run leaves the earlier address in place.
const char* UploaderImpl::GetVideoUrl() {
    return m_strVideoUrl.c_str();
}

void UploaderImpl::StartLogin() {
    StartTask(kTaskLogin);
}

void UploaderImpl::StartUpload() {
    StartTask(kTaskUpload);
}

// The worker halts at its next CheckPoint, so a piece already being sent is finished first.
BOOL UploaderImpl::Pause() {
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
    // m_ctrl is marked first: a worker whose HTTP step fails because of this call then already
    // finds IsCanceled true, and Process reports STATE_CANCELED, not STATE_FAILED.
    return m_pHttpHandler->Cancel();
}

void UploaderImpl::WaitForFinish() {
    // The worker waiting for itself (from the progress callback or the log function) would block
    // for ever.
    if (t_pRunningUploader == this) {
        SENDORA_LOG("UploaderImpl::WaitForFinish", u"The worker cannot wait for itself.");
        return;
    }
    m_pUploaderThread.reset();
}

BOOL UploaderImpl::SetServiceUrls(LPCWSTR pszLoginUrl, LPCWSTR pszUploadUrl) {
    SENDORA_ASSERT("UploaderImpl::SetServiceUrls", pszLoginUrl != NULL);
    SENDORA_ASSERT("UploaderImpl::SetServiceUrls", pszUploadUrl != NULL);
    return win::GuardedCall(FALSE, [&] {
        if (!IsServiceUrlAllowed(pszLoginUrl) || !IsServiceUrlAllowed(pszUploadUrl)) {
            SENDORA_LOG("UploaderImpl::SetServiceUrls",
                        u"Service address refused: only https, or http to this computer.");
            return FALSE;
        }
        std::u16string loginUrl = pszLoginUrl;
        std::u16string uploadUrl = pszUploadUrl;
        // Both copies are made before either member changes, and moving them cannot throw, so the
        // two addresses change together or not at all.
        m_strLoginUrl = std::move(loginUrl);
        m_strUploadUrl = std::move(uploadUrl);
        return TRUE;
    });
}

std::int32_t UploaderImpl::GetSiteRefusal(const char** reason) {
    if (reason) *reason = m_siteRefusal.reason.c_str();
    return m_siteRefusal.status;
}

UploadEntryInfo UploaderImpl::EntryInfo() const {
    return {m_strTitle, m_strDesc, m_strKeywords, m_strLable, m_bPrivate != 0};
}

void UploaderImpl::StartTask(std::int32_t nTask) {
    WaitForFinish();
    // The thread is still held here only when the worker itself asked for a new run and
    // WaitForFinish turned it away.
    SENDORA_ASSERT_AS("UploaderImpl::StartTask", !m_pUploaderThread, u"!\"Repeated calls\"");
    m_nTask = nTask;
    m_siteRefusal = {};
    // A pause or cancel left from the last run would stop this one at its first check. The marks
    // are cleared before the thread exists, because it starts at once and a Cancel arriving after
    // that must not be wiped out.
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
    constexpr const char* kFunction = "UploaderImpl::Process";
    // Set before the first callback or log line, so WaitForFinish can recognise a call made from
    // this thread.
    t_pRunningUploader = this;
    SENDORA_ASSERT_AS(kFunction, m_nTimeout > 0, u"uTimeout > 0");
    m_pHttpHandler->SetTimeout(static_cast<std::uint32_t>(m_nTimeout));
    const auto address = [](const std::u16string& url) {
        return ParseSiteAddress(win::Utf16ToUtf8(url)).value_or(SiteAddress{});
    };
    CYouTubeHelper helper(m_pHttpHandler.get(), m_strAppName, m_strDeveloperKey,
                          address(m_strLoginUrl), address(m_strUploadUrl));
    const int result = Run(helper);
    // A PUT left open by a cancel ends with the run.
    m_pHttpHandler->CloseHttpRequest();
    // Kept only for a run that failed by itself: a success after a refused attempt, or a cancel,
    // leaves the cleared value from StartTask.
    if (result != 0 && !m_ctrl.IsCanceled()) m_siteRefusal = helper.Refusal();
    // The cancel is looked at before the result, so one that comes in as the last step succeeds is
    // still reported as canceled. SetState keeps the stage, which tells the callback how far the
    // run got.
    if (m_ctrl.IsCanceled()) {
        SENDORA_LOG(kFunction, u"User canceled uploading.");
        m_status.SetState(STATE_CANCELED);
    } else if (result != 0) {
        m_status.SetState(STATE_FAILED);
    }
}

int UploaderImpl::Run(CYouTubeHelper& helper) {
    constexpr const char* kFunction = "UploaderImpl::Process";
    m_status.SetStatus(STAGE_OPENINTERNET, STATE_RUNNING);
    if (m_pHttpHandler->OpenInternet(m_strAppName) != 0) {
        SENDORA_LOG(kFunction, u"Open internet failed.");
        return -1;
    }
    m_status.SetState(STATE_DONE);
    if (!CheckPoint()) {
        SENDORA_LOG(kFunction, u"User canceled uploading.");
        return -1;
    }
    m_status.SetStatus(STAGE_LOGIN, STATE_RUNNING);
    if (helper.Login(m_strUsername, m_strPassword) != 0) {
        SENDORA_LOG(kFunction, u"Login failed.");
        return -1;
    }
    m_status.SetState(STATE_DONE);
    if (m_nTask == kTaskLogin) return 0;
    if (!CheckPoint()) return -1;
    return Upload(helper);
}

namespace {

// A refusal the site would give again to every further attempt ends the attempts (logged).
bool RefusedForGood(const CYouTubeHelper& helper) {
    if (!helper.RefusalIsFinal()) return false;
    SENDORA_LOG("UploaderImpl::Process",
                u"The site refused the request with %d; another attempt would be refused too.",
                static_cast<int>(helper.Refusal().status));
    return true;
}

}  // namespace

// The video file, read as raw bytes.
class UploaderImpl::VideoFile {
public:
    VideoFile() = default;
    ~VideoFile() {
        if (m_fd >= 0) ::close(m_fd);
    }
    VideoFile(const VideoFile&) = delete;
    VideoFile& operator=(const VideoFile&) = delete;

    // Never blocks on a FIFO: the size check refuses anything but a regular file.
    bool Open(const std::string& path) {
        // Meant for one call per object: a second would overwrite m_fd and the first descriptor
        // would stay open. O_CLOEXEC keeps the descriptor out of programs the process starts.
        m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        return m_fd >= 0;
    }
    // The size of a regular file, found at its end; -1 for anything else.
    std::int64_t Size() const {
        struct stat info {};
        if (::fstat(m_fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
        // This leaves the position at the end of the file, so a read needs a Seek first.
        const off_t end = ::lseek(m_fd, 0, SEEK_END);
        return end < 0 ? -1 : std::int64_t{end};
    }
    bool Seek(std::uint32_t position) {
        return ::lseek(m_fd, off_t{position}, SEEK_SET) == off_t{position};
    }
    std::uint32_t Position() const {
        const off_t position = ::lseek(m_fd, 0, SEEK_CUR);
        return position < 0 ? 0 : static_cast<std::uint32_t>(position);
    }
    // Bytes read, 0 at the end or on an error.
    std::uint32_t Read(char* buffer, std::uint32_t count) {
        for (;;) {
            const ssize_t read = ::read(m_fd, buffer, count);
            if (read >= 0) return static_cast<std::uint32_t>(read);
            if (errno != EINTR) return 0;
        }
    }

private:
    int m_fd = -1;
};

int UploaderImpl::Upload(CYouTubeHelper& helper) {
    constexpr const char* kFunction = "UploaderImpl::Process";
    m_status.SetStatus(STAGE_CHECKFILE, STATE_RUNNING);
    const std::string path = win::Utf16ToUtf8(m_strFilePath);
    std::error_code error;
    if (m_strFilePath.empty() || !std::filesystem::exists(path, error)) {
        SENDORA_LOG(kFunction, u"File not exist.[%s]", m_strFilePath.c_str());
        return -1;
    }
    std::int64_t size = -1;
    if (VideoFile probe; probe.Open(path)) size = probe.Size();
    if (size < 0) {
        SENDORA_LOG(kFunction, u"Get file size failed.[%s]", m_strFilePath.c_str());
        return -1;
    }
    if (size == 0) {
        SENDORA_LOG(kFunction, u"Invalid file size.[0 Byte, %s] ", m_strFilePath.c_str());
        return -1;
    }
    // Positions and lengths are 32-bit from here on, so 4294967295 bytes is the largest size
    // accepted.
    if (size > std::int64_t{UINT32_MAX}) {
        SENDORA_LOG(kFunction, u"File is too big.[%s]", m_strFilePath.c_str());
        return -1;
    }
    VideoFile file;
    if (!file.Open(path)) {
        SENDORA_LOG(kFunction, u"Open file failed.[%s]", m_strFilePath.c_str());
        return -1;
    }
    const auto fileSize = static_cast<std::uint32_t>(size);
    m_status.SetState(STATE_DONE);
    const UploadEntryInfo entry = EntryInfo();

    // m_nMaxTimes counts the retries after the first attempt: 3 gives attempts 0 to 3, four in all
    // with three waits. A failed request step reaches the next attempt through continue, unless
    // RefusedForGood ends the run.
    for (std::int32_t attempt = 0; attempt <= m_nMaxTimes; ++attempt) {
        if (!CheckPoint()) return -1;
        if (attempt > 0) {
            m_status.SetStatus(STAGE_RETRYWAIT, STATE_WAITING);
            m_ctrl.Sleep(static_cast<std::uint32_t>(m_nDelay));
            if (!CheckPoint()) {
                SENDORA_LOG(kFunction, u"User canceled uploading.");
                return -1;
            }
            SENDORA_LOG(kFunction, u"Retry to upload... [%d]", attempt);
        }
        m_status.SetStatus(STAGE_STARTREQUEST, STATE_RUNNING);
        std::uint32_t start = 0;
        // Fills start with the byte to go on from: 0 for a fresh session, more when the site
        // already holds part of the file.
        if (helper.StartRequest_(entry, m_strFilePath, fileSize, start) != 0) {
            SENDORA_LOG(kFunction, u"StartRequest failed.");
            if (RefusedForGood(helper)) return -1;
            continue;
        }
        m_status.SetState(STATE_DONE);
        m_status.SetStatus(STAGE_SENDDATA, STATE_RUNNING);
        if (!CheckPoint()) {
            SENDORA_LOG(kFunction, u"User canceled uploading.");
            return -1;
        }
        // A resumed upload starts from what the site said it holds.
        if (start > 0) ReportProgress(start, fileSize);
        const SendOutcome sent = SendFile(helper, file, start, fileSize);
        if (sent == SendOutcome::Failed) {
            if (RefusedForGood(helper)) return -1;
            continue;
        }
        // Stopped means a cancel or a failed seek, and neither is tried again.
        if (sent != SendOutcome::Sent) return -1;
        // Only the cancel is asked for here, not the pause, so STATE_DONE is reported before
        // CheckPoint below may hold the worker.
        if (m_ctrl.IsCanceled()) return -1;
        m_status.SetState(STATE_DONE);
        if (!CheckPoint()) return -1;
        m_status.SetStatus(STAGE_ENDREQUEST, STATE_RUNNING);
        if (helper.EndRequest_() != 0) {
            SENDORA_LOG(kFunction, u"EndRequest failed.");
            if (RefusedForGood(helper)) return -1;
            continue;
        }
        // Stored before STATE_DONE goes out, so a callback that answers that report with
        // GetVideoUrl gets the new address.
        m_strVideoUrl = helper.PlayerUrl();
        m_status.SetState(STATE_DONE);
        return 0;
    }
    return -1;
}

UploaderImpl::SendOutcome UploaderImpl::SendFile(CYouTubeHelper& helper, VideoFile& file,
                                                 std::uint32_t held, std::uint32_t fileSize) {
    constexpr const char* kFunction = "UploaderImpl::Process";
    std::vector<char> buffer(kPieceBytes);
    std::uint32_t chunk = kChunkUnit;
    while (held < fileSize) {
        const std::uint32_t length = std::min(chunk, fileSize - held);
        // held may lie before the end of the last piece read when the site kept only part of a
        // chunk, so the position is set anew each time.
        if (!file.Seek(held)) {
            SENDORA_LOG(kFunction, u"Seek file to [%u] bytes failed.", held);
            return SendOutcome::Stopped;
        }
        const auto begun = std::chrono::steady_clock::now();
        if (helper.StartChunk(held, length) != 0) {
            SENDORA_LOG(kFunction, u"Send data failed.");
            return SendOutcome::Failed;
        }
        for (std::uint32_t done = 0; done < length;) {
            const std::uint32_t read =
                file.Read(buffer.data(), std::min(kPieceBytes, length - done));
            // Nothing read before the chunk is full means a read error or a file that has become
            // shorter; the announced length can no longer be met, so the attempt fails.
            if (read == 0) {
                SENDORA_LOG(kFunction, u"Read file error at [%u] bytes.", file.Position());
                return SendOutcome::Failed;
            }
            if (helper.SendData(buffer.data(), read) < 0) {
                SENDORA_LOG(kFunction, u"Send data failed.");
                return SendOutcome::Failed;
            }
            done += read;
            // Checking after each piece rather than each chunk keeps a pause or cancel from
            // waiting for a whole large chunk.
            if (!CheckPoint()) {
                SENDORA_LOG(kFunction, u"User canceled uploading.");
                return SendOutcome::Stopped;
            }
        }
        // EndChunk moves held to what the site has; nothing else here advances it, so the loop
        // depends on that.
        if (helper.EndChunk(held) != 0) {
            SENDORA_LOG(kFunction, u"Send data failed.");
            return SendOutcome::Failed;
        }
        ReportProgress(held, fileSize);
        chunk = NextChunkBytes(length, std::chrono::steady_clock::now() - begun);
        // No check after the last chunk: the finished file is returned as Sent, and Upload makes
        // its own cancel check.
        if (held < fileSize && !CheckPoint()) {
            SENDORA_LOG(kFunction, u"User canceled uploading.");
            return SendOutcome::Stopped;
        }
    }
    SENDORA_TRACE(kFunction, u"Upload complete.");
    return SendOutcome::Sent;
}

std::uint32_t UploaderImpl::NextChunkBytes(std::uint32_t lastBytes,
                                           std::chrono::nanoseconds lastTime) {
    // About kChunkTime of sending at the last chunk's pace, growing at most twofold.
    std::uint64_t bytes = std::uint64_t{lastBytes} * 2;
    // A time of zero would divide by zero; the doubled size then stands.
    if (lastTime.count() > 0) {
        using Seconds = std::chrono::duration<long double>;
        const long double paced = lastBytes * (Seconds(kChunkTime) / Seconds(lastTime));
        // For 8 units sent in twice kChunkTime, paced is 4 units; in a quarter of it, paced is 32
        // and the doubled 16 stands. Comparing before the cast keeps a huge quotient out of the
        // integer conversion.
        if (paced < static_cast<long double>(bytes)) bytes = static_cast<std::uint64_t>(paced);
    }
    // Rounds down to whole units: 2.7 units become 2, while 0.6 becomes 0 and the clamp raises it
    // to 1.
    bytes -= bytes % kChunkUnit;
    return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(bytes, kChunkUnit, kMaxChunk));
}

void UploaderImpl::ReportProgress(std::uint32_t uSent, std::uint32_t uTotal) {
    if (!m_fnCallBack) return;
    // Goes straight to the callback, since m_status would drop a repeated stage and state. The
    // report lives on the stack, so the callback copies what it wants to keep.
    UploadReport report{STAGE_SENDDATA, STATE_RUNNING, uSent, uTotal};
    m_fnCallBack(m_pUser, &report);
}

bool UploaderImpl::CheckPoint() {
    // Wait comes first, because a cancel may arrive while the worker is paused; asking before it
    // would miss that.
    m_ctrl.Wait();
    return !m_ctrl.IsCanceled();
}

void UploaderImpl::OnStatusChange(std::int32_t nStage, std::int32_t nState) {
    if (!m_fnCallBack) return;
    UploadReport report{nStage, nState, 0, 0};
    m_fnCallBack(m_pUser, &report);
}
