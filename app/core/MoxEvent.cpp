/*
 * Collects the media files that events report as missing and gives out copies of that list, with
 * one mutex guarding it so that reports and reads may come from different threads.
 */
#include "core/MoxEvent.h"

#include <algorithm>

#include "core/WideText.h"
#include "vcl/SysUtils.h"

HRESULT TMissingFileListener::OnEvent(IEventHandle*, EventRecord* record) {
    // Other events still get S_OK, and their handled field is not touched.
    if (!record || record->code != EVENT_MEDIA_FILE_MISSING) return S_OK;
    const QString text = WideToText(record->text);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // A path already known keeps the detail of its first report.
        if (std::none_of(m_files.cbegin(), m_files.cend(),
                         [&](const TMissingFile& known) { return SameText(known.Path, text); }))
            m_files << TMissingFile{text, record->detail};
    }
    // Set for repeated reports too.
    record->handled = m_handled;
    return S_OK;
}

QStringList TMissingFileListener::Texts() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    QStringList texts;
    for (const TMissingFile& file : m_files) texts << file.Path;
    return texts;
}

QList<TMissingFile> TMissingFileListener::Files() const {
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_files;
}

bool TMissingFileListener::Answers(REFIID iid) const {
    return SameIid(iid, IID_IEventListener);
}
