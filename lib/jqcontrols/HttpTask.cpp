/*
 * Runs a download on a worker's client and hands its outcome to handlers on the main thread. A
 * derived Execute calls the base one, which lends the client this task's limits and progress
 * handler, makes the request and puts the client's own settings back; the derived part then turns
 * the result into a state and delivers it. Cancelling sets flags that are checked again just
 * before a handler would run. Progress travels through a shared relay that can outlive the task,
 * and handler keys let a task be found for cancelling.
 */
#include "jqcontrols/HttpTask.h"

#include <mutex>

#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/KQXmlDocument.h"
#include "vcl/Dispatcher.h"

namespace {

bool IsEmptyCode(const TMethod& method) {
    for (unsigned char byte : method.Code) {
        if (byte != 0) return false;
    }
    return true;
}

// A reply counts as XML when it parsed without an error and holds an element at its top: text
// that is not XML at all parses into a document of text nodes only.
bool IsWholeDocument(const XmlPtr<IXMLDocument>& document) {
    if (!document || document->IsEmpty()) return false;
    const XmlPtr<IXMLParseError> error = document->ParseError();
    if (error && error->ErrorCode() != 0) return false;
    for (XmlPtr<IXMLNode> node = document->FirstChild(); node; node = node->NextSibling()) {
        if (node->NodeType() == 1) return true;
    }
    return false;
}

}  // namespace

bool IsEmptyKey(const TMethod& key) {
    return IsEmptyCode(key) && key.Data == nullptr;
}

bool MatchHandler(const TMethod& key, const TMethod& handler) {
    // With no code on one side the object alone decides, so a key holding just an object matches
    // all handlers that are methods of it.
    if (IsEmptyCode(key) || IsEmptyCode(handler)) return key.Data == handler.Data;
    // Here both sides have code, which must be equal; a null Data on either side then stands for
    // any object.
    return key.Code == handler.Code &&
           (key.Data == handler.Data || key.Data == nullptr || handler.Data == nullptr);
}

// The latest progress of a task, waiting to be reported on the main thread. It outlives the task
// when a report is still queued after the task is gone.
struct THttpTask::ProgressRelay {
    THttpProgressEvent handler;
    std::atomic<bool> cancelled{false};
    std::atomic<bool> pending{false};
    std::mutex mutex;
    TObject* sender = nullptr;
    std::int64_t position = 0;
    std::int64_t total = 0;

    void Report() {
        TObject* from;
        std::int64_t at;
        std::int64_t of;
        {
            std::lock_guard lock(mutex);
            // Cleared in the same locked section that copies the values. An update written after
            // this section finds pending false and queues a new report, so the last position is
            // not lost.
            pending = false;
            from = sender;
            at = position;
            of = total;
        }
        // Called outside the lock, so a slow handler does not hold up the worker in RelayProgress.
        if (!cancelled) handler(from, at, of);
    }
};

THttpTask::THttpTask(std::string url, std::string postText, TStream* stream, QString fileName,
                     TObject* owner)
    : URL(std::move(url)),
      PostText(std::move(postText)),
      Stream(stream),
      FileName(std::move(fileName)),
      Owner(owner) {}

THttpTask::~THttpTask() {
    // A queued report may still hold the relay; the flag keeps it from calling the handler once
    // the task is gone.
    if (m_relay) m_relay->cancelled = true;
    if (OwnsStream) delete Stream;
}

void THttpTask::Cancel() {
    m_cancelled = true;
    // The relay needs a flag of its own because a queued report has no access to the task.
    if (m_relay) m_relay->cancelled = true;
}

bool THttpTask::IsOwnedBy(const TMethod& key) const {
    // An owner key names the tasks made for that owner too, also those whose handlers are not
    // methods of it (a lambda's delivery, a handler of another object).
    if (Owner && IsEmptyCode(key) && key.Data == Owner) return true;
    // Handlers that are not set are skipped, as their empty method would otherwise match a key
    // with null Data.
    return (OnDone && MatchHandler(key, OnDone.Method())) ||
           (OnProgress && MatchHandler(key, OnProgress.Method()));
}

std::uint8_t THttpTask::StateOf(bool done, const THTTPClient& client) {
    if (done) return htsSuccess;
    return client.GetState() == hsTimedOut ? htsTimedOut : htsFailure;
}

void THttpTask::DeliverOnMainThread(const std::function<void()>& handler) {
    if (Cancelled()) return;
    // The flag is tested again inside because a cancel can arrive while the worker waits for the
    // main thread. The handler is captured by reference, which relies on Synchronize returning
    // only after the call has run.
    Synchronize([this, &handler] {
        if (!Cancelled()) handler();
    });
}

void THttpTask::RelayProgress(TObject* sender, std::int64_t position, std::int64_t total) {
    {
        std::lock_guard lock(m_relay->mutex);
        m_relay->sender = sender;
        m_relay->position = position;
        m_relay->total = total;
    }
    // At most one report waits at a time. If the worker passes 100, 200 and 300 before the main
    // thread gets to it, one call reports 300.
    if (m_relay->pending.exchange(true)) return;
    // Captures the shared relay and not this, since the task may be destroyed before the report
    // runs.
    Queue([relay = m_relay] { relay->Report(); });
}

// A request that raises (a SOCKS5 refusal, a file error) fails the task; the worker goes on.
bool THttpTask::RunRequest(THTTPClient& client) {
    // The limits belong to the client, so they are saved here and restored below on success,
    // failure and exception alike. A task limit of 0 leaves them in force.
    const std::int64_t memoryLimit = client.MaxBodySize;
    const std::int64_t fileLimit = client.MaxFileBodySize;
    if (MaxBodySize > 0) {
        client.MaxBodySize = MaxBodySize;
        client.MaxFileBodySize = MaxBodySize;
    }
    bool done;
    try {
        if (Stream) {
            done = client.RequestToStream(URL, PostText, *Stream);
        } else {
            // Without a stream or a file name there is nowhere to put the body, so the task fails
            // without a request.
            done =
                !FileName.isEmpty() && client.DownloadToFile(URL, PostText, FileName, true, true);
        }
    } catch (...) {
        done = false;
    }
    client.MaxBodySize = memoryLimit;
    client.MaxFileBodySize = fileLimit;
    return done;
}

bool THttpTask::Execute(THTTPClient& client) {
    Client = &client;
    const THttpProgressEvent saved = client.OnProgress;
    if (OnProgress && !m_relay) {
        m_relay = std::make_shared<ProgressRelay>();
        m_relay->handler = OnProgress;
        // Copies a cancel that came before the relay existed, when Cancel had no relay to mark.
        m_relay->cancelled = Cancelled();
    }
    // A task without a progress handler sets null, so the client's previous handler is not called
    // for this request.
    client.OnProgress = OnProgress ? THttpProgressEvent(this, &THttpTask::RelayProgress) : nullptr;
    bool done;
    do {
        done = RunRequest(client);
        // Set afresh on every pass, so a 2 left by the previous pass cannot repeat the request by
        // itself. The delivery below waits for the handler, and the loop condition then sees what
        // it wrote.
        Result = done ? 0 : 1;
        if (OnDone) DeliverOnMainThread([this] { OnDone(this, Result); });
        // A done handler asks for the whole request again with 2.
    } while (OnDone && Result == 2 && !Cancelled());
    client.OnProgress = saved;
    return done;
}

THttpGetXMLTask::THttpGetXMLTask(std::string url, std::string postText, THttpXMLDoneEvent onXMLDone,
                                 TObject* owner)
    : THttpTask(std::move(url), std::move(postText), nullptr, {}, owner), OnXMLDone(onXMLDone) {}

bool THttpGetXMLTask::Execute(THTTPClient& client) {
    if (!Stream) {
        // The stream is made on the first run and marked as owned so that the destructor frees it.
        Stream = new TAnsiStringStream;
        OwnsStream = true;
    }
    const bool done = THttpTask::Execute(client);
    State = StateOf(done, client);
    if (!OnXMLDone || Cancelled()) return done;
    Document = {};
    if (State == htsSuccess) {
        auto* text = dynamic_cast<TAnsiStringStream*>(Stream);
        if (text) Document = XMLDocumentFromUTF8(text->DataString());
        // A body that arrived whole but is not XML is reported to the handler as a failure, while
        // the return value still says the transfer succeeded. A stream of another type leaves
        // Document null and ends the same way.
        if (!IsWholeDocument(Document)) State = htsFailure;
    }
    // The handler gets a bare pointer; the Document member keeps the reference during the call.
    DeliverOnMainThread([this] { OnXMLDone(this, State, Document.Get()); });
    return done;
}

bool THttpGetXMLTask::IsOwnedBy(const TMethod& key) const {
    return THttpTask::IsOwnedBy(key) || (OnXMLDone && MatchHandler(key, OnXMLDone.Method()));
}

THttpGetFileTask::THttpGetFileTask(std::string url, std::string postText, QString fileName,
                                   TObject* owner, THttpFileDoneEvent onFileDone,
                                   THttpProgressEvent onProgress)
    : THttpTask(std::move(url), std::move(postText), nullptr, std::move(fileName), owner),
      OnFileDone(onFileDone) {
    // Assigned in the body because a member of the base class cannot appear in this initializer
    // list.
    OnProgress = onProgress;
}

bool THttpGetFileTask::Execute(THTTPClient& client) {
    const bool done = !FileName.isEmpty() && THttpTask::Execute(client);
    State = StateOf(done, client);
    // Failures and time-outs are delivered too, so the handler has to look at State before using
    // the file.
    if (OnFileDone) DeliverOnMainThread([this] { OnFileDone(this, State, FileName); });
    return done;
}

bool THttpGetFileTask::IsOwnedBy(const TMethod& key) const {
    return THttpTask::IsOwnedBy(key) || (OnFileDone && MatchHandler(key, OnFileDone.Method()));
}
