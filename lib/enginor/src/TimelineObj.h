// CTimelineObj: one timeline of an edit service: nine tracks in two lists, integer attributes,
// the output format, and its timeline file (ISerialize).
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "EngineShared.h"
#include "IntAttributes.h"
#include "TimelineFile.h"
#include "TrackObj.h"
#include "base/com/Unknown.h"

class CEditServiceObj;

struct OutputFormat {
    INT mode = 1;
    INT width = 640;
    INT height = 360;
};

class CTimelineObj : public scombase::CUnknown, public ITimeline, public ISerialize {
public:
    explicit CTimelineObj(CEditServiceObj& service);
    ~CTimelineObj() override;

    SCOMBASE_DECLARE_IUNKNOWN
    HRESULT NonDelegatingQueryInterface(REFIID iid, void** out) override;

    const EngineSharedPtr& Shared() const { return m_shared; }
    CTrackObj& TrackAt(INT index) { return *m_tracks[static_cast<std::size_t>(index)]; }
    OutputFormat GetOutputFormat() const;

    // ITimeline
    HRESULT GetVideoTracks(ITrackList** tracks) override;
    HRESULT GetAudioTracks(ITrackList** tracks) override;
    HRESULT GetLength(LONGLONG* length) override;
    HRESULT GetVideoStream(IMediaStream** stream) override;
    HRESULT GetAudioStream(IMediaStream** stream) override;
    HRESULT SetOutputFormat(INT mode, INT width, INT height) override;
    HRESULT SetIntAttribute(LPCWSTR name, INT value) override;
    HRESULT GetIntAttribute(LPCWSTR name, INT* value) override;

    // ISerialize
    HRESULT SaveToFile(LPCWSTR path) override;
    HRESULT LoadFromFile(LPCWSTR path) override;
    HRESULT Save(void* target, INT flag) override;
    HRESULT Load(void* source, INT flag) override;
    HRESULT Reserved7(void* argument) override;
    HRESULT Reserved8(void* argument) override;

private:
    // The tracks' clips and the attributes, copied under the lock.
    TimelineDescription Describe() const;
    // Puts a timeline read from a file in place of what the timeline holds.
    HRESULT Replace(TimelineDescription description);

    ComPtr<IEditService> m_serviceReference;  // keeps the service while the timeline lives
    CEditServiceObj& m_service;
    EngineSharedPtr m_shared;
    std::array<std::unique_ptr<CTrackObj>, kTrackCount> m_tracks;
    CTrackListObj m_videoTracks;
    CTrackListObj m_audioTracks;
    CIntAttributes m_attributes;
    OutputFormat m_format;
};
