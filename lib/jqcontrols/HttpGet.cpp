/*
 * Wraps a download in a heap-allocated task, queues it on the process-wide pool, and turns cancel
 * requests into pool calls keyed by owner or by handler.
 */
#include "jqcontrols/HttpGet.h"

#include "jqcontrols/HttpThreadPool.h"

bool THttpGet::GetXML(const std::string& url, const std::string& postText,
                      THttpXMLDoneEvent onXMLDone, TObject* owner) {
    return GetHttpThreadPool().AddTask(new THttpGetXMLTask(url, postText, onXMLDone, owner), true);
}

bool THttpGet::GetFile(const std::string& url, const std::string& postText, TObject* owner,
                       THttpFileDoneEvent onFileDone, THttpProgressEvent onProgress,
                       const QString& fileName) {
    return GetHttpThreadPool().AddTask(
        new THttpGetFileTask(url, postText, fileName, owner, onFileDone, onProgress), true);
}

void THttpGet::CancelOwner(TObject* owner) {
    HttpCancelOwner(owner);
}

void THttpGet::CancelByDoneHandler(const TMethod& handler) {
    // MatchHandler compares a key without code by Data alone, so an empty key would match handlers
    // whose Data is null.
    if (!IsEmptyKey(handler)) GetHttpThreadPool().Cancel(handler);
}

void THttpGet::CancelByProgressHandler(const TMethod& handler) {
    CancelByDoneHandler(handler);
}

bool HttpGetXML(const std::string& url, THttpXMLDoneEvent onXMLDone, std::int64_t maxBodySize) {
    auto* task = new THttpGetXMLTask(url, {}, onXMLDone);
    // Set before AddTask, because once the task is queued a worker may already be running it.
    task->MaxBodySize = maxBodySize;
    return GetHttpThreadPool().AddTask(task, true);
}

void HttpCancelOwner(TObject* owner) {
    if (owner) GetHttpThreadPool().CancelOwner(owner);
}
