// The download tasks of the pool (HttpThreadPool.h): THttpTask fetches a URL into a stream or,
// only when the server has a newer copy, into a file; THttpGetXMLTask parses the body as an XML
// document; THttpGetFileTask downloads a file. A worker thread runs a task with its HTTP client;
// every handler of a task runs on the main thread: the done handlers through Synchronize (the
// worker waits), the progress handler through Queue, coalesced to one pending report per task
// carrying the latest values (windows may only be touched on the main thread, and a fast
// download must not flood it).
//
// A task is cancelled on the main thread (Cancel); from then on none of its handlers is called.
// States handed to the XML and file handlers: 1 success, 2 failure, 3 time-out.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "jqcontrols/HTTPClient.h"
#include "kqcontrols/KQxmldom.h"
#include "vcl/Method.h"
#include "vcl/Object.h"
#include "vcl/Stream.h"

// procedure (Sender: TObject; var Result: Byte) of object
using THttpDoneEvent = TMethodEvent<void(TObject* sender, std::uint8_t& result)>;
// procedure (Sender: TObject; State: Byte; Document: IXMLDocument) of object
using THttpXMLDoneEvent =
    TMethodEvent<void(TObject* sender, std::uint8_t state, IXMLDocument* document)>;
// procedure (Sender: TObject; State: Byte; const FileName: WideString) of object
using THttpFileDoneEvent =
    TMethodEvent<void(TObject* sender, std::uint8_t state, const QString& fileName)>;

enum THttpTaskState : std::uint8_t { htsSuccess = 1, htsFailure = 2, htsTimedOut = 3 };

// Whether a cancel key (a handler, or an owner object with no code) names `handler`: with either
// code empty the objects must be equal; otherwise the codes must be, and the objects too unless
// either is empty.
bool MatchHandler(const TMethod& key, const TMethod& handler);
bool IsEmptyKey(const TMethod& key);

class THttpTask : public TObject {
public:
    // Without a stream the task downloads to `fileName`; a stream the task makes for itself
    // (OwnsStream) is freed with it.
    THttpTask(std::string url, std::string postText, TStream* stream, QString fileName,
              TObject* owner);
    ~THttpTask() override;

    // Runs the request on the worker with its client; true when it succeeded.
    virtual bool Execute(THTTPClient& client);
    virtual bool IsOwnedBy(const TMethod& key) const;
    // Main thread: no handler of the task is called from now on.
    void Cancel();
    bool Cancelled() const { return m_cancelled.load(); }

    std::string URL;
    std::string PostText;
    TStream* Stream = nullptr;
    bool OwnsStream = false;
    QString FileName;
    TObject* Owner = nullptr;
    THttpDoneEvent OnDone;
    THttpProgressEvent OnProgress;
    std::uint8_t Result = 0;
    THTTPClient* Client = nullptr;
    // The most decoded body bytes the request takes, into its stream or its file; 0 leaves the
    // worker client's own limits.
    std::int64_t MaxBodySize = 0;

protected:
    // The state the XML and file handlers receive for the request's outcome.
    static std::uint8_t StateOf(bool done, const THTTPClient& client);
    // Runs `handler` on the main thread and waits, unless the task is cancelled by then.
    void DeliverOnMainThread(const std::function<void()>& handler);

private:
    struct ProgressRelay;
    bool RunRequest(THTTPClient& client);
    void RelayProgress(TObject* sender, std::int64_t position, std::int64_t total);

    std::atomic<bool> m_cancelled{false};
    std::shared_ptr<ProgressRelay> m_relay;
};

class THttpGetXMLTask : public THttpTask {
public:
    THttpGetXMLTask(std::string url, std::string postText, THttpXMLDoneEvent onXMLDone,
                    TObject* owner = nullptr);

    bool Execute(THTTPClient& client) override;
    bool IsOwnedBy(const TMethod& key) const override;

    THttpXMLDoneEvent OnXMLDone;
    XmlPtr<IXMLDocument> Document;
    std::uint8_t State = 0;
};

class THttpGetFileTask : public THttpTask {
public:
    THttpGetFileTask(std::string url, std::string postText, QString fileName, TObject* owner,
                     THttpFileDoneEvent onFileDone, THttpProgressEvent onProgress);

    bool Execute(THTTPClient& client) override;
    bool IsOwnedBy(const TMethod& key) const override;

    THttpFileDoneEvent OnFileDone;
    std::uint8_t State = 0;
};
