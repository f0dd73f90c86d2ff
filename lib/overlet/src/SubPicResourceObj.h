// CSubPicResourceObj: one sub-picture, a picture or video drawn inside the frames of the project
// video (see overlet/OverletInterfaces.h for its slots). It owns its settings (SubPicSettings),
// renders itself through its SubPicRenderer, saves itself as "Template.xml" in its own folder or
// as a text (SubPicXml), and makes its thumbnail from its own preview stream.
//
// Made by the sub-picture manager (from a media-file resource, from a file) and by Clone. Only
// Render, ReleaseCache and the destruction take the object's lock; a caller must not change
// settings while another thread renders.
#pragma once

#include <string>

#include "SubPicRenderer.h"
#include "SubPicSettings.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "base/com/CriticalSection.h"

class CSubPicResourceObj : public ISubPicResource, public ISerialize, public CBaseObject {
public:
    static constexpr char16_t kThumbnailFile[] = u"thumb.jpg";

    CSubPicResourceObj(INT thumbWidth, INT thumbHeight);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    // IMoxResource
    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;

    // ISubPicResource
    HRESULT Clone(ISubPicResource** copy) override;
    HRESULT SetSizeRatio(double x, double y) override;
    HRESULT GetSizeRatio(double* x, double* y) override;
    HRESULT GetSourceSize(INT* width, INT* height) override;
    HRESULT SetTimeRange(LONGLONG begin, LONGLONG end) override;
    HRESULT GetTimeRange(LONGLONG* begin, LONGLONG* end) override;
    HRESULT SetFlipMode(INT mode) override;
    HRESULT GetFlipMode(INT* mode) override;
    HRESULT SetColorKey(INT enable, INT type, DWORD colour, INT level) override;
    HRESULT GetColorKey(ColorKeyInfo* key) override;
    HRESULT SetBorder(INT enable, INT size, INT blur, INT alpha, DWORD colourBegin, DWORD colourEnd,
                      INT gradientType) override;
    HRESULT GetBorder(BorderInfo* border) override;
    HRESULT SetShadow(INT enable, INT distance, INT blur, INT alpha, DWORD colour,
                      INT direction) override;
    HRESULT GetShadow(ShadowInfo* shadow) override;
    HRESULT GetSource(IMoxResource** source) override;
    HRESULT SetMask(IMaskResource* mask) override;
    HRESULT GetMask(IMaskResource** mask) override;
    HRESULT SetMotion(IMotionResource* motion) override;
    HRESULT GetMotion(IMotionResource** motion) override;
    HRESULT SetMetaData(IMetaDataResource* metadata) override;
    HRESULT GetMetaData(IMetaDataResource** metadata) override;
    HRESULT GetResType(INT* type) override;
    HRESULT GetSourceThumbnail(IThumbnail** thumbnail) override;
    HRESULT Render(PixImage* target, PixImage* source, INT index, INT count) override;
    HRESULT ReleaseCache() override;
    HRESULT SetPhotoFrame(IPhotoFrameResource* frame) override;
    HRESULT GetPhotoFrame(IPhotoFrameResource** frame) override;
    HRESULT SetSourceSize(INT width, INT height) override;
    HRESULT SetCanvasAspect(INT x, INT y) override;
    HRESULT Invalidate() override;
    HRESULT SetGlare(LPCWSTR path) override;
    HRESULT GetGlare(BSTR* path) override;

    // ISerialize: Save(BSTR*) writes the text form, Load(const WCHAR*) reads it.
    HRESULT SaveToFile(LPCWSTR path) override;
    HRESULT LoadFromFile(LPCWSTR path) override;
    HRESULT Save(void* target, INT flag) override;
    HRESULT Load(void* source, INT flag) override;
    HRESULT Reserved7(void* argument) override;
    HRESULT Reserved8(void* argument) override;

    // What the manager uses.
    // Takes a video (type 0) or still picture as source with the default motion, the picture's
    // size and its time range (a still: 4 seconds); E_FAIL without the default motion.
    HRESULT InitFromResource(IMoxResource* mediaFile);
    // Reads the file form from `path`; the folder becomes the path's folder.
    HRESULT LoadFile(const std::u16string& path);
    // Writes "Template.xml" (and a video's "AVFileResource.xml") into the folder.
    HRESULT SaveFile();
    // Copies the mask file and a still source into the folder and writes the thumbnail there.
    HRESULT CopyIntoFolder();
    const std::u16string& Folder() const { return m_settings.folder; }
    void SetFolder(const std::u16string& folder) { m_settings.folder = folder; }
    void SetCanvasSize(INT width, INT height);
    INT CanvasWidth() const { return m_settings.canvasWidth; }
    INT CanvasHeight() const { return m_settings.canvasHeight; }
    bool IsShipped() const { return m_settings.resType == kSubPicShipped; }

private:
    ~CSubPicResourceObj() override;

    HRESULT MakeClone(ISubPicResource** copy);
    // Copies a file into the folder under its name, unless the folder holds that name already. A
    // file that cannot be read or written is left out (the save goes on without it).
    void FileCopy(std::u16string_view file) const;
    // Remakes the thumbnail from the first sample of the sub-picture's own stream.
    HRESULT RemakeThumbnail();

    SubPicSettings m_settings;
    SubPicRenderer m_renderer{m_settings};
    CCriticalSection m_lock;
    ComPtr<IThumbnail> m_thumbnail;
    INT m_thumbWidth;
    INT m_thumbHeight;
};
