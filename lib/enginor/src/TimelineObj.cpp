/*
 * Keeps a timeline's tracks, attributes and output format under the engine lock that it shares
 * with its service. Setters and loading follow one order: stop rendering, take the lock, edit,
 * mark the shared state as changed. Saving copies the content under the lock and writes the file
 * from that copy once the lock is free. Loading reads the file and builds all clips before it
 * takes the lock, then swaps them in.
 */
#include "TimelineObj.h"

#include <algorithm>
#include <new>
#include <utility>

#include "ClipFactory.h"
#include "ClipObj.h"
#include "EditServiceObj.h"
#include "TimelineAudioStream.h"
#include "TimelineVideoStream.h"
#include "base/com/Guid.h"
#include "base/com/Trace.h"
#include "win/guard.h"

namespace {

constexpr INT kOutputMode = 1;
constexpr INT kSmallestSide = 16;
constexpr INT kLargestSide = 4096;

// Both bounds are inclusive: 16 and 4096 pass, 15 and 4097 do not.
bool IsOutputSide(INT side) {
    return side >= kSmallestSide && side <= kLargestSide;
}

}  // namespace

// The two lists split the track indexes at kVideoTrackCount: video from 0 up to it, audio from
// there to the end. They receive *this while m_tracks still holds null pointers, which the body
// then fills, so their constructors must not touch the tracks.
CTimelineObj::CTimelineObj(CEditServiceObj& service)
    : CUnknown(nullptr),
      m_serviceReference(static_cast<IEditService*>(&service)),
      m_service(service),
      m_shared(service.Shared()),
      m_videoTracks(*this, 0, kVideoTrackCount),
      m_audioTracks(*this, kVideoTrackCount, kTrackCount - kVideoTrackCount) {
    for (INT index = 0; index < kTrackCount; ++index)
        m_tracks[static_cast<std::size_t>(index)] = std::make_unique<CTrackObj>(*this, index);
}

CTimelineObj::~CTimelineObj() {
    // The clips leave their tracks; the last references go without the lock.
    std::vector<PlacedClip> left;
    EngineLock hold(m_shared->lock);
    for (auto& track : m_tracks) track->ReplaceClips({}, left);
    m_shared->Changed();
    hold.unlock();
}

HRESULT CTimelineObj::NonDelegatingQueryInterface(REFIID iid, void** out) {
    if (!out) return E_POINTER;
    if (IsSameGuid(iid, IID_ITimeline)) return HandOutInterface(static_cast<ITimeline*>(this), out);
    if (IsSameGuid(iid, IID_ISerialize))
        return HandOutInterface(static_cast<ISerialize*>(this), out);
    return CUnknown::NonDelegatingQueryInterface(iid, out);
}

OutputFormat CTimelineObj::GetOutputFormat() const {
    EngineLock hold(m_shared->lock);
    return m_format;
}

HRESULT CTimelineObj::GetVideoTracks(ITrackList** tracks) {
    return HandOutInterface(&m_videoTracks, reinterpret_cast<void**>(tracks));
}

HRESULT CTimelineObj::GetAudioTracks(ITrackList** tracks) {
    return HandOutInterface(&m_audioTracks, reinterpret_cast<void**>(tracks));
}

HRESULT CTimelineObj::GetLength(LONGLONG* length) {
    if (!length) return E_POINTER;
    EngineLock hold(m_shared->lock);
    // The timeline ends where its longest track ends: with track ends at 5000, 8000 and 3000 the
    // length is 8000. Starting from 0 keeps the result from ever being negative.
    LONGLONG end = 0;
    for (const auto& track : m_tracks) end = std::max(end, track->End());
    *length = end;
    return S_OK;
}

HRESULT CTimelineObj::GetVideoStream(IMediaStream** stream) {
    if (!stream) return E_POINTER;
    *stream = nullptr;
    return win::GuardedCall([&] {
        auto* made = new (std::nothrow) CTimelineVideoStream(*this);
        if (!made) return E_OUTOFMEMORY;
        return made->QueryInterface(IID_IMediaStream, reinterpret_cast<void**>(stream));
    });
}

HRESULT CTimelineObj::GetAudioStream(IMediaStream** stream) {
    return win::GuardedCall([&] { return CTimelineAudioStream::Create(*this, stream); });
}

HRESULT CTimelineObj::SetOutputFormat(INT mode, INT width, INT height) {
    // Checked before anything else, so a refused format neither stops rendering nor marks a
    // change.
    if (mode != kOutputMode || !IsOutputSide(width) || !IsOutputSide(height)) return E_INVALIDARG;
    // Rendering is stopped before the lock is taken; SetIntAttribute and Replace keep the same
    // order.
    m_shared->StopRendering();
    EngineLock hold(m_shared->lock);
    m_format = {mode, width, height};
    m_shared->Changed();
    return S_OK;
}

HRESULT CTimelineObj::SetIntAttribute(LPCWSTR name, INT value) {
    return win::GuardedCall([&] {
        m_shared->StopRendering();
        EngineLock hold(m_shared->lock);
        const HRESULT result = m_attributes.SetFromCaller(name, value);
        // Only an exact S_OK marks a change; any other result, even a success code, does not.
        // Rendering has been stopped by then in either case.
        if (result == S_OK) m_shared->Changed();
        return result;
    });
}

HRESULT CTimelineObj::GetIntAttribute(LPCWSTR name, INT* value) {
    EngineLock hold(m_shared->lock);
    return m_attributes.GetForCaller(name, value);
}

// Entry i of the description's tracks is track i, with its clips in track order. The output format
// is not part of the description, so a saved file does not carry it.
TimelineDescription CTimelineObj::Describe() const {
    TimelineDescription description;
    EngineLock hold(m_shared->lock);
    description.attributes = m_attributes;
    for (INT index = 0; index < kTrackCount; ++index) {
        auto& entries = description.tracks[static_cast<std::size_t>(index)];
        for (const PlacedClip& placed : m_tracks[static_cast<std::size_t>(index)]->Clips()) {
            const CClipObj* clip = CClipObj::FromInterface(placed.clip.Get());
            entries.push_back({placed.position, clip->CopySettings()});
        }
    }
    return description;
}

HRESULT CTimelineObj::SaveToFile(LPCWSTR path) {
    if (!path || !*path) return E_POINTER;
    // Describe has released the lock by the time it returns, so the file is written from a private
    // copy while the timeline stays usable.
    return win::GuardedCall([&] { return WriteTimelineFile(path, Describe()); });
}

HRESULT CTimelineObj::LoadFromFile(LPCWSTR path) {
    if (!path || !*path) return E_POINTER;
    return win::GuardedCall([&] {
        TimelineDescription description;
        // These run while the file is being read, before this timeline changes. The service can
        // therefore hear of an unreadable part even when the load then fails and the old content
        // stays, as with a file of an unknown version.
        const TimelineReadReports reports{[&](const std::u16string& missing, HRESULT reason) {
                                              m_service.RaiseMissingFile(missing, reason);
                                          },
                                          [&](std::int32_t offset, const std::u16string& why) {
                                              m_service.RaiseUnreadPart(offset, why);
                                          }};
        const HRESULT read = ReadTimelineFile(path, reports, description);
        // S_FALSE is not a failure: a file that lost some clips still replaces the content with
        // the clips that were rebuilt, and the caller gets S_FALSE back below.
        if (FAILED(read)) return read;
        const HRESULT replaced = Replace(std::move(description));
        return FAILED(replaced) ? replaced : read;
    });
}

HRESULT CTimelineObj::Replace(TimelineDescription description) {
    // Every clip is made before anything changes, so a failure leaves the timeline as it was.
    std::array<std::vector<PlacedClip>, kTrackCount> tracks;
    for (std::size_t index = 0; index < tracks.size(); ++index) {
        for (ClipEntry& entry : description.tracks[index]) {
            PlacedClip placed{entry.position, {}};
            const HRESULT made = NewClip(m_shared, std::move(entry.settings), placed.clip.Put());
            if (FAILED(made)) return made;
            tracks[index].push_back(std::move(placed));
        }
    }
    // Takes the clips that leave the tracks. It is declared before the lock so that it is
    // destroyed after it, which lets the old clips go outside the lock.
    std::vector<PlacedClip> left;
    m_shared->StopRendering();
    EngineLock hold(m_shared->lock);
    // Tracks and attributes change under one hold of the lock, so whoever takes it sees either the
    // old timeline or the new one, never a mix. m_format keeps its value.
    for (std::size_t index = 0; index < tracks.size(); ++index)
        m_tracks[index]->ReplaceClips(std::move(tracks[index]), left);
    m_attributes = std::move(description.attributes);
    m_shared->Changed();
    hold.unlock();
    return S_OK;
}

// This and the three methods after it refuse whatever they are given; a timeline is serialized
// through SaveToFile and LoadFromFile alone.
HRESULT CTimelineObj::Save(void*, INT) {
    return E_NOTIMPL;
}

HRESULT CTimelineObj::Load(void*, INT) {
    return E_NOTIMPL;
}

HRESULT CTimelineObj::Reserved7(void*) {
    return E_NOTIMPL;
}

HRESULT CTimelineObj::Reserved8(void*) {
    return E_NOTIMPL;
}
