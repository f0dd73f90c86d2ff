// CEventHandleObj: the event-source part of a media-file resource (IEventHandle over a listener
// list). The list starts as a copy of the library's process-wide listener list, so that the
// listeners registered with the manager before the resource was made hear its events; listeners
// added through the resource itself follow them. A copied listener that has since been removed
// from the manager is skipped, never called. The class that derives from it answers IUnknown.
#pragma once

#include <vector>

#include "base/resource/ResourceInterfaces.h"

class CEventHandleObj : public IEventHandle {
public:
    CEventHandleObj();

    HRESULT Add(IEventListener* listener) override;     // null: E_FAIL
    HRESULT Remove(IEventListener* listener) override;  // every occurrence; null: E_FAIL

protected:
    // Calls the listeners in order with the record until one sets its handled flag. A listener
    // may add or remove listeners while it is called: those removed meanwhile are not called.
    void FireEvent(INT code, const WCHAR* text);

private:
    struct Entry {
        IEventListener* listener;
        bool inherited;  // copied from the process-wide list
    };
    bool IsLive(const Entry& entry) const;

    std::vector<Entry> m_listeners;
};
