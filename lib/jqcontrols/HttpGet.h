// The download service the windows use: THttpGet, a stateless facade over the process-wide pool
// (HttpThreadPool.h) that windows keep one each of, and the two plain functions HttpGetXML and
// HttpCancelOwner. Everything here is called on the main thread, where every handler also runs.
// Freeing a THttpGet cancels nothing: the owners of tasks cancel them when they close.
#pragma once

#include <QString>
#include <cstdint>
#include <string>

#include "jqcontrols/HttpTask.h"
#include "vcl/Object.h"

class THttpGet : public TObject {
public:
    // Queues a GET (a POST when `postText` is not empty) whose body is parsed as XML. True.
    bool GetXML(const std::string& url, const std::string& postText, THttpXMLDoneEvent onXMLDone,
                TObject* owner = nullptr);
    // Queues a download to `fileName`, made only when the server has a newer copy and at most
    // once a day. The progress handler receives the worker's client, the bytes so far and the
    // total. True.
    bool GetFile(const std::string& url, const std::string& postText, TObject* owner,
                 THttpFileDoneEvent onFileDone, THttpProgressEvent onProgress,
                 const QString& fileName);
    // Every queued or running task of the owner, or named by the handler, is dropped without a
    // call of its handlers. Nothing for an empty owner or handler.
    void CancelOwner(TObject* owner);
    void CancelByDoneHandler(const TMethod& handler);
    void CancelByProgressHandler(const TMethod& handler);
};

// Queues an XML download whose handler's object identifies it for cancelling; a reply longer
// than `maxBodySize` bytes (when not 0) fails. True.
bool HttpGetXML(const std::string& url, THttpXMLDoneEvent onXMLDone, std::int64_t maxBodySize = 0);
void HttpCancelOwner(TObject* owner);
