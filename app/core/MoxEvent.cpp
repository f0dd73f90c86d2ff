#include "core/MoxEvent.h"

#include <algorithm>

#include "core/WideText.h"
#include "vcl/SysUtils.h"

HRESULT TMissingFileListener::OnEvent(IEventHandle*, EventRecord* record) {
    if (!record || record->code != EVENT_MEDIA_FILE_MISSING) return S_OK;
    const QString text = WideToText(record->text);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (std::none_of(m_texts.cbegin(), m_texts.cend(),
                         [&](const QString& known) { return SameText(known, text); }))
            m_texts << text;
    }
    record->handled = m_handled;
    return S_OK;
}

QStringList TMissingFileListener::Texts() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_texts;
}

bool TMissingFileListener::Answers(REFIID iid) const {
    return SameIid(iid, IID_IEventListener);
}
