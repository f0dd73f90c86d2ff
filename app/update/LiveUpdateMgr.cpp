/*
 * Fetches the update reply and then the setup it names, both through the HTTP thread pool. XMLDone
 * parses the reply into m_response, and Download takes the address, version, hash and signature
 * from there, so a successful Request has to come first. The download task writes to a file of its
 * own, verifies it on the worker and reports on the main thread. Requests are owned by the manager
 * and downloads by m_downloads, which lets a new download replace the old one without touching a
 * request.
 */
#include "update/LiveUpdateMgr.h"

#include <unistd.h>

#include <QUrl>

#include "core/AppLog.h"
#include "jqcontrols/HttpTask.h"
#include "jqcontrols/HttpThreadPool.h"
#include "vcl/Stream.h"

namespace {

// Strict parsing refuses malformed text instead of repairing it. An empty address fails as well,
// which is how a reply without a setup address is turned away.
bool IsHttpsAddress(const QString& address) {
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

// Downloads the setup into the file made for it and checks it on the worker, so that the done
// handler only ever hears of a verified file. The file and its folder are deleted unless the
// handler received them: after a failure, a refusal or a cancel.
class TUpdateSetupTask final : public THttpTask {
public:
    // Copied when the task is queued, so a later reply in the manager cannot change what a running
    // download is measured against.
    struct Expected {
        QString version;
        QString sha256;
        QString signature;
        TUpdateKey key;
    };

    TUpdateSetupTask(std::string url, int fd, QString path, TObject* owner,
                     THttpFileDoneEvent onDone, THttpProgressEvent onProgress, Expected expected)
        : THttpTask(std::move(url), {}, &m_file, std::move(path), owner),
          m_fd(fd),
          m_file(fd),
          m_expected(std::move(expected)),
          m_onFileDone(onDone) {
        OnProgress = onProgress;
    }

    // Also runs for a task that was cancelled before its handler was called; m_handedOver is then
    // still false and the file goes.
    ~TUpdateSetupTask() override {
        CloseFile();
        if (!m_handedOver) RemoveSetupFile(FileName);
    }

    bool Execute(THTTPClient& client) override {
        // A setup may be larger than what the client takes into memory by default.
        const std::int64_t savedCap = client.MaxBodySize;
        // The limit belongs to the client, which outlives this call, so it is put back after the
        // transfer.
        client.MaxBodySize = THTTPClient::kMaxFileBody;
        const bool done = THttpTask::Execute(client);
        client.MaxBodySize = savedCap;
        std::uint8_t state = StateOf(done, client);
        // Closed before the check, which opens the file by name. A write error that shows only
        // now, such as a full disk, turns a finished transfer into a failure.
        const bool written = CloseFile();
        if (state == htsSuccess && !written) state = htsFailure;
        if (state == htsSuccess) {
            m_check = VerifyUpdateSetup(FileName, m_expected.version, m_expected.sha256,
                                        m_expected.signature, m_expected.key);
            if (m_check != TSetupCheck::Verified) {
                WriteLog(QStringLiteral("Live update: the downloaded setup was refused: ") +
                             SetupCheckText(m_check),
                         llError);
                state = kUpdateSetupRefused;
            }
        }
        // Deleted before the handler is told, so a message about a refused setup can truthfully
        // say that it is gone.
        if (state != htsSuccess) RemoveSetupFile(FileName);
        if (m_onFileDone) {
            DeliverOnMainThread([this, state] {
                // Set before the handler runs: from here on the file belongs to the handler and
                // the destructor leaves it alone. If a cancel drops this delivery, the flag stays
                // false. Outcomes other than success pass an empty path.
                m_handedOver = state == htsSuccess;
                m_onFileDone(this, state, m_handedOver ? FileName : QString());
            });
        }
        // Tells only whether the transfer was done; a refused setup is reported through the state
        // alone.
        return done;
    }

    // The file handler is kept in this class and not given to the base, so a key naming it has to
    // be matched here.
    bool IsOwnedBy(const TMethod& key) const override {
        return THttpTask::IsOwnedBy(key) ||
               (m_onFileDone && MatchHandler(key, m_onFileDone.Method()));
    }

    TSetupCheck Check() const { return m_check; }

private:
    // Closes the file once; false when its data could not be written out.
    bool CloseFile() {
        // Makes the second call, from the destructor, harmless once Execute has closed the file.
        if (m_fd < 0) return true;
        const bool good = ::fsync(m_fd) == 0;
        // Closed even when fsync failed, otherwise the descriptor would leak.
        const bool closed = ::close(m_fd) == 0;
        m_fd = -1;
        return good && closed;
    }

    int m_fd;
    THandleStream m_file;
    Expected m_expected;
    THttpFileDoneEvent m_onFileDone;
    bool m_handedOver = false;
    TSetupCheck m_check = TSetupCheck::Unreadable;
};

}  // namespace

// Gives Unreadable for null, for a task of another kind and for a download that never reached its
// check.
TSetupCheck DownloadedSetupCheck(const TObject* task) {
    const auto* download = dynamic_cast<const TUpdateSetupTask*>(task);
    return download ? download->Check() : TSetupCheck::Unreadable;
}

TLiveUpdateMgr::TLiveUpdateMgr(const TUpdateKey& key) : m_key(key) {}

TLiveUpdateMgr::~TLiveUpdateMgr() {
    Cancel();
}

bool TLiveUpdateMgr::Request(const QString& address, TUpdateResponseEvent onResponse) {
    // Done before the address is looked at, so even a refused address ends the earlier request and
    // download. The old reply stays in m_response until XMLDone replaces or clears it.
    Cancel();
    if (!IsHttpsAddress(address)) return false;
    m_onResponse = onResponse;
    return m_http.GetXML(address.toStdString(), {},
                         THttpXMLDoneEvent(this, &TLiveUpdateMgr::XMLDone), this);
}

void TLiveUpdateMgr::Cancel() {
    m_http.CancelOwner(this);
    m_http.CancelOwner(&m_downloads);
}

bool TLiveUpdateMgr::Download(THttpFileDoneEvent onDone, THttpProgressEvent onProgress) {
    m_http.CancelOwner(&m_downloads);
    const QString address = m_response.ExeUrl;
    // Tested before the file is made, so a bad address leaves nothing on disk. After false the
    // done handler is not called; the caller reports the failure itself.
    if (!IsHttpsAddress(address)) return false;
    const QString root = m_downloadRoot.isEmpty() ? UpdateDownloadRoot() : m_downloadRoot;
    QString path;
    const int fd = CreateSetupFile(root, SetupFileName(address), path);
    if (fd < 0) {
        WriteLog(QStringLiteral("Live update: no file could be made for the setup under ") + root,
                 llError);
        return false;
    }
    // Remembered so that CancelDownload can also find tasks by their handlers.
    m_onDownloadDone = onDone;
    m_onDownloadProgress = onProgress;
    TUpdateSetupTask::Expected expected{m_response.LatestVersion(), m_response.ExeSha256,
                                        m_response.ExeSignature, m_key};
    return GetHttpThreadPool().AddTask(
        new TUpdateSetupTask(address.toStdString(), fd, path, &m_downloads, onDone, onProgress,
                             std::move(expected)),
        true);
}

void TLiveUpdateMgr::CancelDownload() {
    Cancel();
    if (m_onDownloadDone) m_http.CancelByDoneHandler(m_onDownloadDone.Method());
    if (m_onDownloadProgress) m_http.CancelByProgressHandler(m_onDownloadProgress.Method());
}

void TLiveUpdateMgr::XMLDone(TObject* task, std::uint8_t state, IXMLDocument* document) {
    if (state == htsSuccess && !m_response.LoadFromDocument(document)) state = htsFailure;
    if (state != htsSuccess) m_response.Clear();
    // The handler gets a pointer to the member itself, whose content the next reply overwrites.
    if (m_onResponse) m_onResponse(task, state, &m_response);
}
