/*
 * Keeps a track's clips sorted by position and hands tracks out through lists that are windows
 * onto the timeline's tracks. An edit stops rendering, takes the service's lock, changes the list
 * and then calls Changed(), in that order. A clip's track pointer mirrors its membership: Place
 * sets it, and removal or replacement clears it. Lookups by interface pointer accept clips of the
 * same service alone.
 */
#include "TrackObj.h"

#include <algorithm>
#include <utility>

#include "ClipObj.h"
#include "TimelineObj.h"
#include "base/com/Guid.h"
#include "base/com/Unknown.h"
#include "win/guard.h"

HRESULT CTrackObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_ITrack) || IsSameGuid(iid, IID_IUnknown))
        return HandOutInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CTrackObj::AddRef() {
    return m_timeline.AddRef();
}

ULONG CTrackObj::Release() {
    return m_timeline.Release();
}

INT CTrackObj::GetType() {
    return TrackTypeAt(m_index);
}

HRESULT CTrackObj::Reserved4() {
    return E_NOTIMPL;
}

HRESULT CTrackObj::Reserved5() {
    return E_NOTIMPL;
}

HRESULT CTrackObj::Reserved6() {
    return E_NOTIMPL;
}

HRESULT CTrackObj::Reserved7() {
    return E_NOTIMPL;
}

HRESULT CTrackObj::GetClipCount(INT* count) {
    if (!count) return E_POINTER;
    EngineLock hold(m_timeline.Shared()->lock);
    *count = static_cast<INT>(m_clips.size());
    return S_OK;
}

HRESULT CTrackObj::GetClip(INT index, IClip** clip) {
    if (!clip) return E_POINTER;
    EngineLock hold(m_timeline.Shared()->lock);
    if (index < 0 || static_cast<std::size_t>(index) >= m_clips.size()) return E_INVALIDARG;
    return m_clips[static_cast<std::size_t>(index)].clip.CopyTo(clip);
}

// A clip that is not a CClipObj, or belongs to another service, gives null. InsertClip turns that
// into E_INVALIDARG, while Find matches nothing and its callers return E_FAIL.
CClipObj* CTrackObj::OwnClip(IClip* clip) const {
    CClipObj* own = CClipObj::FromInterface(clip);
    return own && own->Shared() == m_timeline.Shared() ? own : nullptr;
}

std::vector<PlacedClip>::iterator CTrackObj::Find(IClip* clip) {
    CClipObj* own = OwnClip(clip);
    return std::find_if(m_clips.begin(), m_clips.end(), [&](const PlacedClip& placed) {
        return CClipObj::FromInterface(placed.clip.Get()) == own;
    });
}

// Needs the lock. With clips at 0, 1000 and 2000, a new one at 1000 goes between the second and
// the third, so clips at equal positions keep the order in which they were placed.
void CTrackObj::Place(PlacedClip placed) {
    const auto after = std::upper_bound(
        m_clips.begin(), m_clips.end(), placed.position,
        [](LONGLONG position, const PlacedClip& other) { return position < other.position; });
    CClipObj::FromInterface(placed.clip.Get())->SetTrack(this);
    m_clips.insert(after, std::move(placed));
}

HRESULT CTrackObj::InsertClip(IClip* clip, LONGLONG position) {
    if (!clip) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    return win::GuardedCall([&] {
        CClipObj* own = OwnClip(clip);
        if (!own) return E_INVALIDARG;
        m_timeline.Shared()->StopRendering();
        EngineLock hold(m_timeline.Shared()->lock);
        // A clip can be on one track at a time, and being on this one already counts too. The test
        // is made under the lock so that two inserts of the same clip cannot both pass it.
        if (own->Track()) return E_FAIL;
        Place({position, ComPtr<IClip>(clip)});
        m_timeline.Shared()->Changed();
        return S_OK;
    });
}

HRESULT CTrackObj::RemoveClip(IClip* clip) {
    if (!clip) return E_POINTER;
    return win::GuardedCall([&] {
        m_timeline.Shared()->StopRendering();
        EngineLock hold(m_timeline.Shared()->lock);
        const auto found = Find(clip);
        if (found == m_clips.end()) return E_FAIL;
        const ComPtr<IClip> removed = std::move(found->clip);  // released without the lock
        m_clips.erase(found);
        CClipObj::FromInterface(removed.Get())->SetTrack(nullptr);
        m_timeline.Shared()->Changed();
        // Locals are destroyed in reverse order, so `removed` would drop its reference before
        // `hold` let go of the lock. Unlocking here puts the release, which may destroy the clip,
        // after it.
        hold.unlock();
        return S_OK;
    });
}

HRESULT CTrackObj::MoveClip(IClip* clip, LONGLONG position) {
    if (!clip) return E_POINTER;
    if (position < 0) return E_INVALIDARG;
    return win::GuardedCall([&] {
        m_timeline.Shared()->StopRendering();
        EngineLock hold(m_timeline.Shared()->lock);
        const auto found = Find(clip);
        if (found == m_clips.end()) return E_FAIL;
        // The entry is taken out whole, which keeps the clip's reference through the erase.
        // Placing it again puts it behind others at the same position, even when its own position
        // has not changed.
        PlacedClip moved = std::move(*found);
        m_clips.erase(found);
        moved.position = position;
        Place(std::move(moved));
        m_timeline.Shared()->Changed();
        return S_OK;
    });
}

HRESULT CTrackObj::GetClipTime(IClip* clip, LONGLONG* position) {
    if (!clip || !position) return E_POINTER;
    EngineLock hold(m_timeline.Shared()->lock);
    const auto found = Find(clip);
    if (found == m_clips.end()) return E_FAIL;
    *position = found->position;
    return S_OK;
}

// Needs the lock. The last clip in the list need not end last: one at 0 lasting 5000 outlasts one
// at 1000 lasting 500, so the result is 5000. Inactive clips do not count.
LONGLONG CTrackObj::End() const {
    LONGLONG end = 0;
    for (const PlacedClip& placed : m_clips) {
        const CClipObj* clip = CClipObj::FromInterface(placed.clip.Get());
        if (clip->IsActive()) end = std::max(end, placed.position + clip->PlayLength());
    }
    return end;
}

void CTrackObj::ReplaceClips(std::vector<PlacedClip> clips, std::vector<PlacedClip>& left) {
    for (PlacedClip& placed : m_clips) {
        CClipObj::FromInterface(placed.clip.Get())->SetTrack(nullptr);
        // The reference moves to `left`, so no clip is released here and the caller decides when
        // that happens. The emptied entries are cleared before the new clips are placed.
        left.push_back(std::move(placed));
    }
    m_clips.clear();
    for (PlacedClip& placed : clips) Place(std::move(placed));
}

HRESULT CTrackListObj::QueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_ITrackList) || IsSameGuid(iid, IID_IUnknown))
        return HandOutInterface(this, out);
    *out = nullptr;
    return E_NOINTERFACE;
}

ULONG CTrackListObj::AddRef() {
    return m_timeline.AddRef();
}

ULONG CTrackListObj::Release() {
    return m_timeline.Release();
}

HRESULT CTrackListObj::Reserved3() {
    return E_NOTIMPL;
}

HRESULT CTrackListObj::GetCount(INT* count) {
    if (!count) return E_POINTER;
    *count = m_count;
    return S_OK;
}

HRESULT CTrackListObj::GetTrack(INT index, ITrack** track) {
    if (!track) return E_POINTER;
    if (index < 0 || index >= m_count) return E_INVALIDARG;
    // The list's index is shifted to the timeline's: with m_first 6, index 2 gives track 8.
    return HandOutInterface(&m_timeline.TrackAt(m_first + index), reinterpret_cast<void**>(track));
}
