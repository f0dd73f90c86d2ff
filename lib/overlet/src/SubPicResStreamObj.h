// CSubPicResStreamObj: the preview stream a sub-picture hands out (CreateMediaStream): every
// frame is the canvas (the program's "PiPObject/Default.jpg", scaled to the canvas size once per
// process) with the sub-picture rendered on it, as a planar YUV 4:2:0 sample. A still source is
// its picture file, loaded and scaled once per frame size, at 25 frames per second; a video is
// decoded through the object factory's video resizer at the sub-picture's size. Used for
// previews and for the sub-picture's thumbnail.
//
// Every operation holds the stream's lock, and Render then takes the sub-picture's lock: always
// in this order. Position() answers the frame index, not seconds.
#pragma once

#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/CriticalSection.h"
#include "base/media/StreamInfo.h"
#include "overlet/OverletInterfaces.h"

class CSubPicResStreamObj : public IMediaStream, public CBaseObject {
public:
    static constexpr double kStillFrameRate = 25.0;

    // A stream attached to the sub-picture, positioned at 0 seconds, into `out`. E_FAIL without a
    // source, without a video's resized stream or a still's path, or for another type.
    // The process's canvas is made at the first stream's canvas size.
    static HRESULT Create(ISubPicResource* subPicture, INT canvasWidth, INT canvasHeight,
                          IMediaStream** out);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT format) override;
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

    INT FrameCount() const { return m_frameCount; }

private:
    CSubPicResStreamObj() = default;
    ~CSubPicResStreamObj() override;

    HRESULT Attach(ISubPicResource* subPicture, INT canvasWidth, INT canvasHeight);
    HRESULT AttachVideo(IMoxResource* source);
    HRESULT AttachStill(IMoxResource* source);
    // The frame size at the sub-picture's current size ratio.
    void FrameSize(INT& width, INT& height);
    // The frame image holds the source's current frame; false when there is none.
    bool FillFrame();
    double SourceFrameRate();
    CStreamInfo* StreamInfo();

    CCriticalSection m_lock;
    ComPtr<ISubPicResource> m_subPicture;
    INT m_type = 0;
    ComPtr<IMediaStream> m_sourceStream;
    ComPtr<IUnknown> m_resizer;
    MediaSample m_sample{};
    std::vector<BYTE> m_planes;
    OwnedPicture m_frame;
    OwnedPicture m_converted;  // a video frame at the decoded size, before scaling
    OwnedPicture m_canvas;
    ComPtr<CStreamInfo> m_info;
    std::u16string m_stillPath;
    LONGLONG m_begin = 0;
    LONGLONG m_end = 1000;
    INT m_frameCounter = 0;
    INT m_frameCount = 0;
    INT m_lastWidth = 320;
    INT m_lastHeight = 240;
    INT m_canvasWidth = 640;
    INT m_canvasHeight = 480;
    bool m_reload = false;
};
