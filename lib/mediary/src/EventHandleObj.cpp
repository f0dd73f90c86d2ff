/*
 * Holds an ordered list of listeners and passes events to them. The constructor seeds the list
 * from the process-wide one, marking those entries as inherited, and Add appends to it. FireEvent
 * walks a copy, so a listener can change the real list during a call, and asks IsLive before each
 * call whether the entry still stands.
 */
#include "EventHandleObj.h"

#include <algorithm>

#include "ProcessListeners.h"

CEventHandleObj::CEventHandleObj() {
    for (IEventListener* listener : ProcessListeners()) m_listeners.push_back({listener, true});
}

HRESULT CEventHandleObj::Add(IEventListener* listener) {
    if (!listener) return E_FAIL;
    m_listeners.push_back({listener, false});
    return S_OK;
}

HRESULT CEventHandleObj::Remove(IEventListener* listener) {
    if (!listener) return E_FAIL;
    std::erase_if(m_listeners,
                  [listener](const Entry& entry) { return entry.listener == listener; });
    return S_OK;
}

bool CEventHandleObj::IsLive(const Entry& entry) const {
    const bool listed = std::ranges::any_of(m_listeners, [&entry](const Entry& other) {
        return other.listener == entry.listener && other.inherited == entry.inherited;
    });
    // An inherited entry must also still be in the process-wide list.
    return listed && (!entry.inherited || IsProcessListener(entry.listener));
}

void CEventHandleObj::FireEvent(INT code, const WCHAR* text) {
    EventRecord record{code, 0, text, 0};
    const std::vector<Entry> listeners = m_listeners;
    for (const Entry& entry : listeners) {
        if (!IsLive(entry)) continue;
        entry.listener->OnEvent(this, &record);
        if (record.handled) break;
    }
}
