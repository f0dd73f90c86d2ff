// TLiveUpdateMgr asks the update service for its reply through the download pool and keeps the
// parsed reply. Only https addresses are asked (the connection checks the certificate and the
// host name); the handler runs on the main thread with the task, the outcome (1 success, 2
// failure, 3 time-out) and the reply, which is cleared unless the outcome is success. A reply
// without a root element counts as a failure.
#pragma once

#include <QString>

#include <cstdint>

#include "jqcontrols/HttpGet.h"
#include "update/UpdateResponse.h"
#include "vcl/Method.h"
#include "vcl/Object.h"

// procedure (Task: TObject; Outcome: Byte; Reply: TUpdateResponse) of object
using TUpdateResponseEvent =
    TMethodEvent<void(TObject* task, std::uint8_t outcome, TUpdateResponse* reply)>;

class TLiveUpdateMgr : public TObject {
public:
    TLiveUpdateMgr() = default;
    ~TLiveUpdateMgr() override;
    TLiveUpdateMgr(const TLiveUpdateMgr&) = delete;
    TLiveUpdateMgr& operator=(const TLiveUpdateMgr&) = delete;

    // Cancels the manager's tasks and queues the request; false, with nothing queued, for an
    // address that is not https.
    bool Request(const QString& address, TUpdateResponseEvent onResponse);
    // Drops every task of the manager; no handler of them is called.
    void Cancel();

    TUpdateResponse& Response() { return m_response; }

private:
    void XMLDone(TObject* task, std::uint8_t state, IXMLDocument* document);

    THttpGet m_http;
    TUpdateResponse m_response;
    TUpdateResponseEvent m_onResponse;
};
