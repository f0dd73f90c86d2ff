#include "base/resource/EventListenerList.h"

#include <algorithm>

HRESULT CEventListenerList::Add(IEventListener* listener) {
    if (!listener) return E_FAIL;
    m_listeners.push_back(listener);
    return S_OK;
}

HRESULT CEventListenerList::Remove(IEventListener* listener) {
    if (!listener) return E_FAIL;
    std::erase(m_listeners, listener);
    return S_OK;
}

void CEventListenerList::Raise(IEventHandle* source, INT code, INT detail,
                               const WCHAR* text) const {
    EventRecord record{code, detail, text, 0};
    // A listener may add or remove listeners while it is called: deliver to the list as it was,
    // skipping those removed meanwhile.
    const std::vector<IEventListener*> listeners = m_listeners;
    for (IEventListener* listener : listeners) {
        if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
            continue;
        listener->OnEvent(source, &record);
        if (record.handled) break;
    }
}
