// CClipVideoStream: a picture or video clip alone as a stream (the clip queried for
// IMediaStream; a new stream per query, answering IUnknown and every other interface as the
// clip): its source picture S at the clip's frame size (sides swapped for 90 and 270) over
// [trim-in, trim-out), stamped from 0, a video at its own frame rate and a picture at 25. The
// clip's settings are read at each GetSample, so the media editor's changes show while it plays.
// Used by one thread at a time.
#pragma once

#include "ClipPictureSource.h"
#include "PlanarOutput.h"
#include "base/com/BaseObject.h"

class CClipObj;

class CClipVideoStream : public IMediaStream, public CBaseObject {
public:
    explicit CClipVideoStream(CClipObj& clip);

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
    // The clip as the renderer sees it now.
    PlannedClip Plan() const;
    double Rate(const PlannedClip& clip);
    LONGLONG FrameCount();

    ComPtr<IClip> m_holder;
    CClipObj& m_clip;
    ClipPictureSource m_source;
    PlanarOutput m_output;
    LONGLONG m_frame = 0;
};
