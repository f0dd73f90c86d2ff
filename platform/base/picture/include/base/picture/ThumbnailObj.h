// CThumbnailObj: the IThumbnail every resource library uses for the small pictures of its
// resource lists and the storyboard. It holds one image-library picture of a fixed nominal size
// (160 x 120 unless the library passes its own), made from a planar video frame, from a bitmap,
// or from a picture file that is read the first time its pixels are asked for. Whatever it is
// given is copied when it already has the nominal size and scaled to it otherwise.
//
// Used by one thread at a time. Made with no reference; the creator
// takes the first one.
#pragma once

#include <string>

#include "base/com/BaseObject.h"
#include "base/resource/ResourceInterfaces.h"
#include "pixara/Pixara.h"

class CThumbnailObj : public IThumbnail, public CBaseObject {
public:
    CThumbnailObj(INT width = 160, INT height = 120);
    ~CThumbnailObj() override;

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    INT IsEmpty() override;
    HRESULT MakeFromSample(const MediaSample* sample) override;
    HRESULT SetPath(LPCWSTR path) override;
    HRESULT SetFromBitmap(const BITMAPINFOHEADER* header, const void* bits) override;
    HRESULT GetPath(BSTR* path) override;
    HRESULT GetBitmap(BITMAPINFOHEADER** header, BYTE** bits) override;
    HRESULT GetSize(INT* width, INT* height) override;
    HRESULT SaveToFile(LPCWSTR path) override;

private:
    // Creates the held picture when there is none; false when it cannot be made.
    bool EnsurePicture();
    // Reads the remembered file into the held picture at the nominal size.
    HRESULT LoadFromPath();

    PixImage* m_picture = nullptr;
    INT m_width;
    INT m_height;
    std::u16string m_path;
};
