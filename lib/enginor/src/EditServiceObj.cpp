/*
 * Makes timelines and clips around one shared engine state, and passes on to its listeners what
 * goes wrong while a timeline loads. A timeline is given the service itself, a clip only the
 * shared state. The shared lock guards the listener list, and both event methods go through Raise,
 * which calls the listeners on a copy of it.
 */
#include "EditServiceObj.h"

#include <new>

#include "ClipFactory.h"
#include "TimelineObj.h"
#include "base/com/Guid.h"
#include "win/guard.h"

CEditServiceObj::CEditServiceObj()
    : CUnknown(nullptr), m_shared(std::make_shared<CEngineShared>()) {}

HRESULT CEditServiceObj::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_IEditService))
        return HandOutInterface(static_cast<IEditService*>(this), out);
    if (IsSameGuid(iid, IID_IEventHandle))
        return HandOutInterface(static_cast<IEventHandle*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

void CEditServiceObj::RaiseMissingFile(const std::u16string& path, HRESULT reason) {
    Raise(EVENT_MEDIA_FILE_MISSING, reason, path);
}

void CEditServiceObj::RaiseUnreadPart(std::int32_t offset, const std::u16string& why) {
    Raise(EVENT_TIMELINE_PART_UNREAD, offset, why);
}

// A listener may add or remove listeners while it is called: that changes the member list, not the
// copy being walked, and counts from the next event on.
void CEditServiceObj::Raise(INT code, INT detail, const std::u16string& text) {
    EngineLock hold(m_shared->lock);
    const CEventListenerList listeners = m_listeners;
    // The lock is recursive, so this frees it only when the calling thread did not hold it
    // already; callers must therefore raise events without holding it.
    hold.unlock();
    listeners.Raise(static_cast<IEventHandle*>(this), code, detail, text.c_str());
}

HRESULT CEditServiceObj::GetTimeline(ITimeline** timeline) {
    if (!timeline) return E_POINTER;
    return win::GuardedCall([&] {
        auto* made = new (std::nothrow) CTimelineObj(*this);
        // The nothrow form turns a failed allocation into null, answered here as an error code.
        if (!made) return E_OUTOFMEMORY;
        return made->NonDelegatingQueryInterface(IID_ITimeline, reinterpret_cast<void**>(timeline));
    });
}

HRESULT CEditServiceObj::AddListener(IEventListener* listener) {
    // Changes the list under the same lock that Raise copies it under, so a copy never sees a
    // half-made change.
    return win::GuardedCall([&] {
        EngineLock hold(m_shared->lock);
        return m_listeners.Add(listener);
    });
}

HRESULT CEditServiceObj::RemoveListener(IEventListener* listener) {
    return win::GuardedCall([&] {
        EngineLock hold(m_shared->lock);
        return m_listeners.Remove(listener);
    });
}

HRESULT CEditServiceObj::CreateClip(const ClipDesc* desc, IClip** clip) {
    if (!desc || !clip) return E_POINTER;
    // Both pointers have been tested by now, so the description can be passed by reference.
    return win::GuardedCall([&] { return CreateClipFromDesc(m_shared, *desc, clip); });
}

HRESULT CEditServiceObj::Add(IEventListener* listener) {
    return AddListener(listener);
}

HRESULT CEditServiceObj::Remove(IEventListener* listener) {
    return RemoveListener(listener);
}
