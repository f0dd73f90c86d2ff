// Sendora, the video-site upload library: signs a user in to the video site and uploads one video
// file with its title, description, keywords, category and privacy, on a worker thread of its own
// that reports every stage and the sending progress to a callback.
//
// The main program's upload client is the only caller. Its whole boundary is the three exported
// functions below and the abstract uploader `Sendoraer`: YTCreateUploader makes an uploader,
// YTDestroyUploader destroys it (there is no reference counting and no virtual destructor), and
// YTSetLogFunction installs the process-wide function that receives the library's log lines.
// Text arguments are zero-terminated UTF-16 texts owned by the caller and copied at the call.
// Broken contracts (a null text, a retry value below 1) end the process with "Assert failure:".
#pragma once

#include <cstdint>

#include "win/comlite.h"

#define SENDORA_API __attribute__((visibility("default")))

// The record the progress callback receives; it lives on the worker's stack during the call only.
struct UploadReport {
    std::int32_t nStage;   // stage code (STAGE_*)
    std::int32_t nState;   // state code (STATE_*)
    std::uint32_t uSent;   // bytes of the file sent so far; 0 in reports of a stage or state change
    std::uint32_t uTotal;  // size of the file; 0 in reports of a stage or state change
};
static_assert(sizeof(UploadReport) == 16);

// What the worker is doing.
enum : std::int32_t {
    STAGE_CHECKFILE = 1,     // checking and opening the video file
    STAGE_OPENINTERNET = 2,  // opening the HTTP session
    STAGE_LOGIN = 3,         // signing in
    STAGE_STARTREQUEST = 4,  // starting the upload request
    STAGE_SENDDATA = 5,      // sending the file's bytes
    STAGE_ENDREQUEST = 6,    // ending the upload request and reading the site's answer
    STAGE_RETRYWAIT = 7,     // waiting before another attempt
};

// How the stage stands.
enum : std::int32_t {
    STATE_WAITING = 0,   // waiting; reported with STAGE_RETRYWAIT only
    STATE_DONE = 1,      // the stage has finished
    STATE_RUNNING = 2,   // the stage is running
    STATE_FAILED = 3,    // the run ended with a failure in this stage
    STATE_CANCELED = 4,  // the run ended by cancellation in this stage
};

// Called on the worker thread with the caller's value and the report; the result is ignored.
using SendoraCallBack = BOOL (*)(void* pUser, UploadReport* pReport);
// Receives one whole log line ("file(line) : Class::Method() - message\r\n"), valid during the
// call only.
using SendoraLogFunction = void (*)(const WCHAR* pszLine);

// The uploader. The setters are meant for the time when no run is active: a run reads the
// settings while it works.
struct Sendoraer {
    virtual void SetCallBack(void* pUser, SendoraCallBack fnCallBack_) = 0;
    // The product name is not used further.
    virtual void SetDeveloperKey(LPCWSTR pszProductName, LPCWSTR pszDeveloperKey) = 0;
    // The sign-in source and HTTP agent name; the executable's name by default.
    virtual void SetAppName(LPCWSTR pszAppName) = 0;
    // HTTP time-out in ms, wait between attempts in ms, further attempts after the first; each
    // must be at least 1.
    virtual void SetRetry(std::int32_t nTimeout, std::int32_t nDelay, std::int32_t nMaxTimes) = 0;
    virtual void SetAccount(LPCWSTR pszUsername, LPCWSTR pszPassword) = 0;
    virtual void SetFileName(LPCWSTR pszFilePath) = 0;
    virtual void SetTitle(LPCWSTR pszTitle) = 0;
    virtual void SetDescription(LPCWSTR pszDesc) = 0;
    virtual void SetKeywords(LPCWSTR pszKeywords) = 0;
    virtual void SetCategory(LPCWSTR pszLable) = 0;
    // Any nonzero value uploads the video as private.
    virtual void SetPrivate(std::int32_t bPrivate) = 0;
    // The player address (UTF-8) of the last finished upload, owned by the object; empty before
    // the first one.
    virtual const char* GetVideoUrl() = 0;
    // Start a run that only signs in, or one that signs in and uploads; each first waits for the
    // previous run to end.
    virtual void StartLogin() = 0;
    virtual void StartUpload() = 0;
    // The worker stops at its next check point until Resume; neither is reported.
    virtual BOOL Pause() = 0;
    virtual BOOL Resume() = 0;
    // The worker stops at its next check point and reports STATE_CANCELED.
    virtual BOOL Cancel() = 0;
    // Waits without limit until the worker has ended; returns at once when there is none.
    virtual void WaitForFinish() = 0;
    // The site's sign-in and upload addresses. Nonzero, and both stored, when each is https or
    // http to the loopback host (127.0.0.1, [::1], localhost); otherwise 0 and nothing changes.
    // A run without addresses fails at the sign-in.
    virtual BOOL SetServiceUrls(LPCWSTR pszLoginUrl, LPCWSTR pszUploadUrl) = 0;
    // Why the last run failed, when the site refused it: the site's HTTP status, and in *reason
    // (when not null) the first line of its answer, UTF-8, owned by the object and valid until
    // the next run starts. 0 and an empty reason when the last run ended otherwise (done,
    // cancelled, or failed on this side: the file, the network, the session). Read it after
    // the run reported its end.
    virtual std::int32_t GetSiteRefusal(const char** reason) = 0;
};

extern "C" {
// A new uploader in *ppObj, owned by the caller; E_POINTER when ppObj is null.
SENDORA_API HRESULT YTCreateUploader(Sendoraer** ppObj);
// Waits up to 10 s for a running worker, then cancels it and waits for it to end, and destroys
// the uploader. E_POINTER when p is null.
SENDORA_API HRESULT YTDestroyUploader(Sendoraer* p);
// Sets the process-wide log function (the last one wins); E_POINTER for null, which keeps the
// previous one.
SENDORA_API HRESULT YTSetLogFunction(SendoraLogFunction fnLog);
}
