// The uploader behind `Sendoraer`: the settings of a sign-in or upload, the run control, and the
// worker thread of the current or last run, which reports through the progress callback.
//
// Made by YTCreateUploader and destroyed by YTDestroyUploader only. The setters take no lock:
// callers change settings while no run is active. Pause, Resume, Cancel and WaitForFinish may be
// called from any thread. The object owns its HTTP layer; each run speaks the site's protocol
// through a CYouTubeHelper of its own.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "CtrlHelper.h"
#include "HttpHandler.h"
#include "Thread.h"
#include "UploadEntryInfo.h"
#include "UploadStatusT.h"
#include "YouTubeHelper.h"
#include "sendora/Sendoraer.h"

class UploaderImpl final : public Sendoraer {
public:
    UploaderImpl();
    // Waits up to kDestroyWait for a running worker, then cancels it and waits for it to end.
    ~UploaderImpl();

    UploaderImpl(const UploaderImpl&) = delete;
    UploaderImpl& operator=(const UploaderImpl&) = delete;

    void SetCallBack(void* pUser, SendoraCallBack fnCallBack_) override;
    void SetDeveloperKey(LPCWSTR pszProductName, LPCWSTR pszDeveloperKey) override;
    void SetAppName(LPCWSTR pszAppName) override;
    void SetRetry(std::int32_t nTimeout, std::int32_t nDelay, std::int32_t nMaxTimes) override;
    void SetAccount(LPCWSTR pszUsername, LPCWSTR pszPassword) override;
    void SetFileName(LPCWSTR pszFilePath) override;
    void SetTitle(LPCWSTR pszTitle) override;
    void SetDescription(LPCWSTR pszDesc) override;
    void SetKeywords(LPCWSTR pszKeywords) override;
    void SetCategory(LPCWSTR pszLable) override;
    void SetPrivate(std::int32_t bPrivate) override;
    const char* GetVideoUrl() override;
    void StartLogin() override;
    void StartUpload() override;
    BOOL Pause() override;
    BOOL Resume() override;
    BOOL Cancel() override;
    void WaitForFinish() override;
    BOOL SetServiceUrls(LPCWSTR pszLoginUrl, LPCWSTR pszUploadUrl) override;
    std::int32_t GetSiteRefusal(const char** reason) override;

    // The video's description as the upload sends it, from the current settings.
    UploadEntryInfo EntryInfo() const;

    // The file goes to the site in chunks, one PUT each, whose answer tells what the site holds;
    // progress reports only that. A chunk is a whole number of units (the last one the rest).
    static constexpr std::uint32_t kChunkUnit = 256 * 1024;
    static constexpr std::uint32_t kMaxChunk = 64 * kChunkUnit;
    // How long a chunk should take: the size adapts to the pace of the connection.
    static constexpr std::chrono::seconds kChunkTime{2};
    // The size of the chunk after one of `lastBytes` that took `lastTime` to send and have
    // acknowledged: what kChunkTime takes at that pace, at most twice the last, in whole units
    // between kChunkUnit and kMaxChunk.
    static std::uint32_t NextChunkBytes(std::uint32_t lastBytes, std::chrono::nanoseconds lastTime);

    static constexpr std::chrono::milliseconds kDestroyWait{10000};
    // The time-out the HTTP layer is made with; each run sets the uploader's own.
    static constexpr std::uint32_t kHttpTimeout = 30000;

    HttpHandler& Http() { return *m_pHttpHandler; }

private:
    // Task codes of a run.
    static constexpr std::int32_t kTaskLogin = 0;
    static constexpr std::int32_t kTaskUpload = 1;
    // Within a chunk the file is read and written in pieces of this many bytes.
    static constexpr std::uint32_t kPieceBytes = 32768;

    void StartTask(std::int32_t nTask);
    // The run, on the worker thread.
    void Process();
    // Opens the HTTP session, signs in and, for an upload, sends the file: 0 or -1.
    int Run(CYouTubeHelper& helper);
    class VideoFile;
    enum class SendOutcome {
        Sent,     // the site holds the whole file
        Failed,   // the attempt failed: another may follow
        Stopped,  // cancelled, or the file cannot be read: no further attempt
    };

    // The file checks and the attempts of an upload: 0 or -1.
    int Upload(CYouTubeHelper& helper);
    // Sends the file in chunks from `held` (what the site holds) to its end, reporting what the
    // site holds after each chunk.
    SendOutcome SendFile(CYouTubeHelper& helper, VideoFile& file, std::uint32_t held,
                         std::uint32_t fileSize);
    // One progress report of the sending.
    void ReportProgress(std::uint32_t uSent, std::uint32_t uTotal);
    // The check point of a run: waits while paused; false when the run is cancelled.
    bool CheckPoint();
    // Passes a change of stage or state to the progress callback.
    void OnStatusChange(std::int32_t nStage, std::int32_t nState);

    std::unique_ptr<Thread<UploaderImpl>> m_pUploaderThread;
    SendoraCallBack m_fnCallBack = nullptr;
    void* m_pUser = nullptr;
    CtrlHelper m_ctrl;
    std::unique_ptr<HttpHandler> m_pHttpHandler;
    std::u16string m_strAppName;
    std::u16string m_strDeveloperKey;
    std::u16string m_strUsername;
    std::u16string m_strPassword;
    std::u16string m_strFilePath;
    std::u16string m_strTitle;
    std::u16string m_strDesc;
    std::u16string m_strKeywords;
    std::u16string m_strLable;
    std::int32_t m_bPrivate = 0;
    std::string m_strVideoUrl;
    // The site's refusal that ended the last run; status 0 when none did.
    CYouTubeHelper::SiteRefusal m_siteRefusal;
    std::int32_t m_nTask = kTaskUpload;
    UploadStatusT<UploaderImpl> m_status;
    std::int32_t m_nTimeout = 10000;
    std::int32_t m_nDelay = 5000;
    std::int32_t m_nMaxTimes = 5;
    // The site's sign-in and upload addresses; empty until SetServiceUrls.
    std::u16string m_strLoginUrl;
    std::u16string m_strUploadUrl;
};
