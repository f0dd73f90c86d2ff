// CImageResStreamObj: the stream a still-picture media-file resource hands out. Its one frame is
// the picture, stretched to sizes that are multiples of 4, flattened onto black and converted
// once to planar YUV 4:2:0; every read gives that same frame. It describes itself as one frame
// at 25 frames per second, 0.05 seconds long (stream type 5).
//
// Made by the resource, which loads the picture (ShowPicture) before handing the stream out.
// One reader at a time.
#pragma once

#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/media/StreamInterfaces.h"
#include "pixara/Pixara.h"

class CImageResStreamObj : public IMediaStream, public CBaseObject {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT GetStreamInfo(IStreamInfo** info) override;
    HRESULT SetFormat(INT format) override;
    double Seek(double seconds, INT flag) override;
    MediaSample* GetSample() override;
    INT Next() override;
    double Position() override;

    // Makes the frame from the picture; false when there is none or it cannot be converted.
    bool ShowPicture(OwnedPicture picture);

private:
    ComPtr<IStreamInfo> m_info;
    MediaSample m_sample{};
    std::vector<BYTE> m_planes;  // Y, then V, then U, then 512 spare bytes
    bool m_loaded = false;
};
