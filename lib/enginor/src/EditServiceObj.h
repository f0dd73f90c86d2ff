// CEditServiceObj: the edit service (IEditService) with its lock, its listener list (also its
// IEventHandle) and the raising of the events of its timelines' loads.
#pragma once

#include <string>

#include "EngineShared.h"
#include "base/com/Unknown.h"
#include "base/resource/EventListenerList.h"
#include "enginor/EngineInterfaces.h"

class CEditServiceObj : public scombase::CUnknown, public IEditService, public IEventHandle {
public:
    CEditServiceObj();

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    const EngineSharedPtr& Shared() const { return m_shared; }

    // Tell the listeners, in order until one handles it, what a timeline's load met: a media file
    // that cannot be opened (EVENT_MEDIA_FILE_MISSING with the path and, as its detail, the
    // media-file manager's reason), a part of the file that cannot be read
    // (EVENT_TIMELINE_PART_UNREAD with its offset and what is wrong there). The list is copied
    // under the lock and the listeners are called without it.
    void RaiseMissingFile(const std::u16string& path, HRESULT reason);
    void RaiseUnreadPart(std::int32_t offset, const std::u16string& why);

    // IEditService
    HRESULT GetTimeline(ITimeline** timeline) override;
    HRESULT AddListener(IEventListener* listener) override;
    HRESULT RemoveListener(IEventListener* listener) override;
    HRESULT CreateClip(const ClipDesc* desc, IClip** clip) override;

    // IEventHandle: the same list.
    HRESULT Add(IEventListener* listener) override;
    HRESULT Remove(IEventListener* listener) override;

private:
    void Raise(INT code, INT detail, const std::u16string& text);

    EngineSharedPtr m_shared;
    CEventListenerList m_listeners;
};
