// CMediaStreamFactory: the stand-in's stream factory (IMediaStreamFactory), handed out by
// CreateMediaStreamFactoryInstance. It reads the file path from the resource it is given and
// answers with a probe (CMediaInfo) or with new decoding streams (CVideoDecodeStream,
// CAudioDecodeStream). It holds nothing between calls.
#pragma once

#include <string>

#include "base/com/BaseObject.h"
#include "base/resource/MediaFileInterfaces.h"

class CMediaStreamFactory : public IMediaStreamFactory, public CBaseObject {
public:
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }
    HRESULT QueryInterface(REFIID iid, void** out) override;

    HRESULT CreateStream(IAVFileResource* resource, IMediaStream** audio,
                         IMediaStream** video) override;
    HRESULT GetMediaInfo(IAVFileResource* resource, IMediaInfo** info) override;
};

// The resource's file path in UTF-8; E_POINTER for a null resource, else the resource's failure.
HRESULT FilePathOf(IAVFileResource* resource, std::string* path);
