// TLiveUpdateMgr asks the update service for its reply through the download pool and keeps the
// parsed reply. Only https addresses are asked (the connection checks the certificate and the
// host name); the handler runs on the main thread with the task, the outcome (1 success, 2
// failure, 3 time-out) and the reply, which is cleared unless the outcome is success. A reply
// without a root element counts as a failure.
//
// It also downloads the reply's setup program (https only) into a fresh private folder and
// checks it against the reply's digest and signature with the manager's key (UpdateSetup.h)
// before the done handler hears of it.
#pragma once

#include <QString>

#include <cstdint>

#include "jqcontrols/HttpGet.h"
#include "update/UpdateResponse.h"
#include "update/UpdateSetup.h"
#include "vcl/Method.h"
#include "vcl/Object.h"

// procedure (Task: TObject; Outcome: Byte; Reply: TUpdateResponse) of object
using TUpdateResponseEvent =
    TMethodEvent<void(TObject* task, std::uint8_t outcome, TUpdateResponse* reply)>;

// The outcome the download's done handler receives when the setup arrived but failed its check
// (wrong digest, bad or missing signature): the file and its folder are already deleted. The
// other outcomes are the pool's: htsSuccess (1) a verified setup, whose path is handed over;
// htsFailure (2) and htsTimedOut (3) a failed download, nothing kept.
inline constexpr std::uint8_t kUpdateSetupRefused = 4;
// The language text shown for kUpdateSetupRefused.
inline constexpr char kUpdateVerifyFailedText[] = "INF_UpdateVerifyFailed";

// What the check of a setup download found, for its done handler's sender; Unreadable for any
// other object, and for a download that failed before its check.
TSetupCheck DownloadedSetupCheck(const TObject* task);

class TLiveUpdateMgr : public TObject {
public:
    // Setups are checked with `key`, by default the one the program is built with.
    explicit TLiveUpdateMgr(const TUpdateKey& key = BuiltInUpdateKey());
    ~TLiveUpdateMgr() override;
    TLiveUpdateMgr(const TLiveUpdateMgr&) = delete;
    TLiveUpdateMgr& operator=(const TLiveUpdateMgr&) = delete;

    // Cancels the manager's tasks and queues the request; false, with nothing queued, for an
    // address that is not https.
    bool Request(const QString& address, TUpdateResponseEvent onResponse);
    // Drops every task of the manager; no handler of them is called.
    void Cancel();

    // Downloads the reply's ExeUrl into a fresh folder under UpdateDownloadRoot() and checks
    // it; the done handler gets the outcome (see kUpdateSetupRefused) and, on success, the
    // setup's path. The progress handler gets the bytes so far and the total. False, with
    // nothing queued, when ExeUrl is empty or not an https address, or the file cannot be made.
    // A download still running is cancelled first.
    bool Download(THttpFileDoneEvent onDone, THttpProgressEvent onProgress);
    // Cancels the manager's tasks and every task with either handler of the last download; no
    // handler of them is called and an unfinished file is deleted.
    void CancelDownload();

    // Where downloads make their folders; UpdateDownloadRoot() unless set.
    void SetDownloadRoot(const QString& root) { m_downloadRoot = root; }

    TUpdateResponse& Response() { return m_response; }
    const TUpdateKey& PublicKey() const { return m_key; }
    void SetPublicKey(const TUpdateKey& key) { m_key = key; }

private:
    void XMLDone(TObject* task, std::uint8_t state, IXMLDocument* document);

    TUpdateKey m_key;
    QString m_downloadRoot;
    THttpGet m_http;
    // Owns the download tasks, so that a new download or a request cancels only its own kind.
    TObject m_downloads;
    THttpFileDoneEvent m_onDownloadDone;
    THttpProgressEvent m_onDownloadProgress;
    TUpdateResponse m_response;
    TUpdateResponseEvent m_onResponse;
};
