// CPhotoFrameResourceObj: one photo frame, a picture drawn behind a sub-picture so that the
// sub-picture sits inside it. It keeps the frame picture's path, its GUID text, its inner
// rectangle, size, border size and blend operation, writes and reads its "PhotoFrame" element
// (inside a sub-picture's XML, or as a text of its own through ISerialize) and draws itself
// behind a picture. Made by the photo-frame manager's CreateFromFile and by a sub-picture reading
// its XML. Used by one thread at a time, or under the lock of the sub-picture that holds it.
//
//   <PhotoFrame><GUID>{...}</GUID><FileName>/.../Wood.png</FileName><BorderSize>12</BorderSize>
//     <BlendOpe>0</BlendOpe><FrameRect Left="0.1" Right="0.9" Top="0.1" Bottom="0.9"/></PhotoFrame>
#pragma once

#include <string>
#include <vector>

#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/xml/XmlHandle.h"
#include "overlet/OverletInterfaces.h"

class CPhotoFrameResourceObj : public IPhotoFrameResource, public ISerialize, public CBaseObject {
public:
    static constexpr INT kThumbWidth = 80;
    static constexpr INT kThumbHeight = 60;

    CPhotoFrameResourceObj() = default;

    // A frame of a picture file found as given or by its name in one of `folders`: its path, its
    // name (the file name without extension), the picture's size and the whole picture as inner
    // rectangle. Null when the file is found nowhere.
    static ComPtr<CPhotoFrameResourceObj> MakeFromFile(const std::u16string& path,
                                                       const std::vector<std::u16string>& folders);
    // The folders a frame file is looked for in when not found as given: the program's
    // "PhotoFrame" folder after `folder` (when not empty).
    static std::vector<std::u16string> SearchFolders(const std::u16string& folder);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;

    HRESULT Clone(IPhotoFrameResource** copy) override;
    HRESULT GetPath(BSTR* path) override;
    HRESULT GetSize(INT* width, INT* height) override;
    HRESULT GetGUID(BSTR* guid) override;
    HRESULT GetFrameRect(FrameRect* rect) override;
    HRESULT DrawFrame(PixImage* target, PixImage* picture) override;
    HRESULT GetBorderSize(double* size) override;
    HRESULT SetBorderSize(double size) override;
    HRESULT GetBlendOpe(INT* operation) override;
    HRESULT SetBlendOpe(INT operation) override;

    // ISerialize: Save(CXmlHandle*) writes the element at the handle's level; Load(const WCHAR*)
    // reads the element of a text. E_INVALIDARG for null.
    HRESULT SaveToFile(LPCWSTR path) override;
    HRESULT LoadFromFile(LPCWSTR path) override;
    HRESULT Save(void* target, INT flag) override;
    HRESULT Load(void* source, INT flag) override;
    HRESULT Reserved7(void* argument) override;
    HRESULT Reserved8(void* argument) override;

    // Writes the "PhotoFrame" element as a child of the handle's current parent.
    bool WriteElement(CXmlHandle& xml) const;
    // Reads the level's "PhotoFrame" element, the frame file looked for also in `folders`; the
    // handle is back at the caller's level afterwards. False without the element or its file.
    bool ReadElement(CXmlHandle& xml, const std::vector<std::u16string>& folders);

private:
    ~CPhotoFrameResourceObj() override = default;
    // Path, name, size and inner rectangle of the frame file; false when it is found nowhere.
    bool TakeFile(const std::u16string& path, const std::vector<std::u16string>& folders);
    // The frame picture at width x height, from the image library's cache or loaded and scaled
    // (and then cached).
    OwnedPicture ScaledFrame(INT width, INT height) const;

    std::u16string m_name;
    std::u16string m_path;
    std::u16string m_guid;
    FrameRect m_rect{};
    INT m_width = 0;
    INT m_height = 0;
    double m_borderSize = 0.0;
    INT m_blendOperation = 0;
    ComPtr<IThumbnail> m_thumbnail;
};
