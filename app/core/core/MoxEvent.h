// The listeners of "media file missing" events. TMissingFileListener keeps the distinct paths
// it is told (ASCII case ignored), answers 0 to every event and leaves the record's handled
// field as its kind says. MoxEvent::TProjectEventListener is the resource-library binding's: it
// marks each such event handled (-1), so that no later listener of the root sees it; the
// program does not read its list. The project's own listener (KQProj.h) leaves the events to
// later listeners.
#pragma once

#include <QStringList>
#include <mutex>

#include "base/resource/ResourceInterfaces.h"
#include "core/Interfaced.h"

class TMissingFileListener : public TInterfacedObject<IEventListener> {
public:
    HRESULT OnEvent(IEventHandle* source, EventRecord* record) override;
    QStringList Texts() const;

protected:
    // The handled value a missing-file event leaves with.
    explicit TMissingFileListener(INT handled) : m_handled(handled) {}
    bool Answers(REFIID iid) const override;

private:
    const INT m_handled;
    mutable std::mutex m_lock;
    QStringList m_texts;
};

namespace MoxEvent {

class TProjectEventListener final : public TMissingFileListener {
public:
    TProjectEventListener() : TMissingFileListener(-1) {}
};

}  // namespace MoxEvent
