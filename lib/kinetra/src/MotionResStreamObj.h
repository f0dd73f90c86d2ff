// CMotionResStreamObj: the preview of a motion as a video stream: the sample picture
// "Path/Motion.jpg" of the program folder moved by the motion, 125 frames at 25 frames per second
// on black, handed out as planar YUV 4:2:0 samples with an alpha plane. A motion makes one through
// CreateMediaStream; the stream keeps a reference to the motion itself (not a copy), so edits of
// the motion show in the preview.
//
// Every IMediaStream operation but SetFormat takes the stream's lock, so a player thread and a
// control thread may use it together. Position() answers the current frame index, not seconds.
#pragma once

#include "PreviewSample.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/CriticalSection.h"
#include "base/media/StreamInfo.h"
#include "kinetra/MotionInterfaces.h"
#include "pixara/Pixara.h"

class CMotionResStreamObj : public IMediaStream, public CBaseObject {
public:
    static constexpr double kFrameRate = 25.0;
    static constexpr INT kTotalFrames = 125;

    // A preview stream of `motion` into `out` (one reference for the caller). E_FAIL when the
    // sample picture cannot be loaded.
    static HRESULT Create(IUnknown* motion, IMediaStream** out);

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
    explicit CMotionResStreamObj(ComPtr<IMotionResource> motion);
    ~CMotionResStreamObj() override = default;

    // Reads the sample picture from the program folder's "Path" folder; false when it has no
    // pixels.
    bool LoadMotionImage(LPCWSTR name);
    // The stream's description, made on first need by whichever operation asks first.
    CStreamInfo* StreamInfo();
    // The frame rate of the description (0 without one).
    double FrameRate();
    void UpdatePosition();

    ComPtr<CStreamInfo> m_info;
    CCriticalSection m_lock;
    LONGLONG m_position = 0;  // milliseconds
    LONGLONG m_frame = 0;
    OwnedPicture m_picture;
    OwnedPicture m_frameImage;
    PreviewSample m_sample;
    ComPtr<IMotionResource> m_motion;
};
