#include "update/LiveUpdateMgr.h"

#include <QUrl>

#include "jqcontrols/HttpTask.h"

TLiveUpdateMgr::~TLiveUpdateMgr() {
    Cancel();
}

bool TLiveUpdateMgr::Request(const QString& address, TUpdateResponseEvent onResponse) {
    Cancel();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return false;
    m_onResponse = onResponse;
    return m_http.GetXML(address.toStdString(), {},
                         THttpXMLDoneEvent(this, &TLiveUpdateMgr::XMLDone), this);
}

void TLiveUpdateMgr::Cancel() {
    m_http.CancelOwner(this);
}

void TLiveUpdateMgr::XMLDone(TObject* task, std::uint8_t state, IXMLDocument* document) {
    if (state == htsSuccess && !m_response.LoadFromDocument(document)) state = htsFailure;
    if (state != htsSuccess) m_response.Clear();
    if (m_onResponse) m_onResponse(task, state, &m_response);
}
