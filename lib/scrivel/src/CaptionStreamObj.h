// CCaptionStreamObj: the preview of a caption template as a video stream: five seconds at 25
// frames per second, frame i the template (a clone taken when the stream was made, so later
// edits of the template do not reach it) rendered at i of 125 over the Titles folder's
// "Default.jpg", handed out as planar YUV 4:2:0 (YV12). Frames 0 to 125 are delivered.
//
// A template that cannot be cloned still gives a stream; it has no description and answers
// E_FAIL, -1.0, null, 0 and 0.0. No lock: one reader at a time. Position() is a frame index.
#pragma once

#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInfo.h"
#include "pixara/Pixara.h"
#include "scrivel/CaptionInterfaces.h"

class CCaptionResourceObj;

class CCaptionStreamObj : public IMediaStream, public CBaseObject {
public:
    static constexpr double kFrameRate = 25.0;
    static constexpr INT kTotalFrames = 125;

    // The preview of `source` at its render size into `out` (one reference for the caller).
    static HRESULT Create(CCaptionResourceObj& source, IMediaStream** out);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT format) override;
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

private:
    CCaptionStreamObj(INT width, INT height);
    ~CCaptionStreamObj() override = default;

    // Makes the sample and the description for a clone of the template; false when either
    // cannot be made.
    bool Prepare(ComPtr<ICaptionResource> clone);
    void LoadBackground();
    const VideoInfo* Format() const;

    INT m_width;
    INT m_height;
    INT m_frame = 0;
    ComPtr<ICaptionResource> m_template;
    ComPtr<CStreamInfo> m_info;
    MediaSample m_sample{};
    std::vector<BYTE> m_planes;
    OwnedPicture m_background;
    OwnedPicture m_working;
};
