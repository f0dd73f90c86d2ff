// The listeners of "media file missing" events. TMissingFileListener keeps the distinct paths
// it is told (ASCII case ignored), each with the first reason told for it (the event's detail: the
// media-file library's refusal, 0 when the source names none), answers 0 to every event and
// leaves the record's handled field as its kind says. MoxEvent::TProjectEventListener is the
// resource-library binding's: it marks each such event handled (-1), so that no later listener of
// the root sees it; the program does not read its list. The project's own listener (KQProj.h)
// leaves the events to later listeners.
#pragma once

#include <QStringList>
#include <mutex>

#include "base/resource/ResourceInterfaces.h"
#include "core/Interfaced.h"

// A media file an event named, with why it cannot be opened.
struct TMissingFile {
    QString Path;
    HRESULT Reason = S_OK;
};

class TMissingFileListener : public TInterfacedObject<IEventListener> {
public:
    HRESULT OnEvent(IEventHandle* source, EventRecord* record) override;
    QStringList Texts() const;
    QList<TMissingFile> Files() const;

protected:
    // The handled value a missing-file event leaves with.
    explicit TMissingFileListener(INT handled) : m_handled(handled) {}
    bool Answers(REFIID iid) const override;

private:
    const INT m_handled;
    mutable std::mutex m_lock;
    QList<TMissingFile> m_files;
};

namespace MoxEvent {

class TProjectEventListener final : public TMissingFileListener {
public:
    TProjectEventListener() : TMissingFileListener(-1) {}
};

}  // namespace MoxEvent
