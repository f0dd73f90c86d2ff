// CTrackObj: one of a timeline's nine tracks, and CTrackListObj, one of its two lists of tracks.
// Both are parts of their timeline: they count references on it, so a track or list handed out
// keeps the timeline alive. Their clip lists are guarded by the service's lock.
#pragma once

#include <vector>

#include "TrackLayout.h"
#include "base/com/ComPtr.h"
#include "win/comlite.h"

class CClipObj;
class CTimelineObj;

// A clip at its position.
struct PlacedClip {
    LONGLONG position = 0;
    ComPtr<IClip> clip;
};

class CTrackObj final : public ITrack {
public:
    CTrackObj(CTimelineObj& timeline, INT index) : m_timeline(timeline), m_index(index) {}
    CTrackObj(const CTrackObj&) = delete;
    CTrackObj& operator=(const CTrackObj&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    INT GetType() override;
    HRESULT Reserved4() override;
    HRESULT Reserved5() override;
    HRESULT Reserved6() override;
    HRESULT Reserved7() override;
    HRESULT GetClipCount(INT* count) override;
    HRESULT GetClip(INT index, IClip** clip) override;
    HRESULT InsertClip(IClip* clip, LONGLONG position) override;
    HRESULT RemoveClip(IClip* clip) override;
    HRESULT MoveClip(IClip* clip, LONGLONG position) override;
    HRESULT GetClipTime(IClip* clip, LONGLONG* position) override;

    CTimelineObj& Timeline() const { return m_timeline; }
    // Under the lock: the clips in order, and the end of the last active one (0 when none).
    const std::vector<PlacedClip>& Clips() const { return m_clips; }
    LONGLONG End() const;
    // Under the lock: every clip leaves the track and goes to the end of `left`; then `clips`
    // (which are in no track) are placed in their order.
    void ReplaceClips(std::vector<PlacedClip> clips, std::vector<PlacedClip>& left);

private:
    // Our own clip of this service behind the pointer; null otherwise.
    CClipObj* OwnClip(IClip* clip) const;
    std::vector<PlacedClip>::iterator Find(IClip* clip);
    // Inserts after every clip at or before the position.
    void Place(PlacedClip placed);

    CTimelineObj& m_timeline;
    INT m_index;
    std::vector<PlacedClip> m_clips;
};

class CTrackListObj final : public ITrackList {
public:
    CTrackListObj(CTimelineObj& timeline, INT first, INT count)
        : m_timeline(timeline), m_first(first), m_count(count) {}
    CTrackListObj(const CTrackListObj&) = delete;
    CTrackListObj& operator=(const CTrackListObj&) = delete;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT Reserved3() override;
    HRESULT GetCount(INT* count) override;
    HRESULT GetTrack(INT index, ITrack** track) override;

private:
    CTimelineObj& m_timeline;
    INT m_first;
    INT m_count;
};
