// CEventListenerList: the listener list of an event source and the one way events are delivered.
//
// Listeners are called in the order they were added until one sets the record's handled flag.
// The list holds no references. Raising an event never changes the outcome of the operation that
// raised it, so listeners' results are not looked at.
#pragma once

#include <vector>

#include "base/resource/ResourceInterfaces.h"

class CEventListenerList {
public:
    HRESULT Add(IEventListener* listener);
    HRESULT Remove(IEventListener* listener);

    // Delivers one event from `source` to the listeners.
    void Raise(IEventHandle* source, INT code, INT detail, const WCHAR* text) const;

private:
    std::vector<IEventListener*> m_listeners;
};
