// CTimelineVideoStream: the video of a timeline as a pull-model stream (ITimeline::GetVideoStream,
// a new one per call, holding the timeline): frame k lies at k x 1000 / F ms, F 25 or what
// SetFormat(F x 1000) sets (1..120 frames per second). Each GetSample renders the current frame
// from a plan of the timeline taken when the model changed (so settings and model changes apply
// at the next sample) at the timeline's output size, as a planar YV12 sample. Frames read in
// sequence are rendered ahead on the render pool (RenderAhead). Used by one thread at a time.
#pragma once

#include <memory>

#include "PlanarOutput.h"
#include "RenderAhead.h"
#include "base/com/BaseObject.h"

class CTimelineObj;

class CTimelineVideoStream : public IMediaStream, public CBaseObject {
public:
    explicit CTimelineVideoStream(CTimelineObj& timeline);
    ~CTimelineVideoStream() override;

    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT format) override;
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

private:
    LONGLONG Length() const;
    LONGLONG FrameCount() const;

    ComPtr<ITimeline> m_holder;
    CTimelineObj& m_timeline;
    double m_rate;
    LONGLONG m_frame = 0;
    RenderAhead m_renderer;
};
