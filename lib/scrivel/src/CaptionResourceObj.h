// CCaptionResourceObj: one caption template: name, GUID, background picture, thumbnail, style
// (3 for 16:9, 4 for 4:3, other values free), render size and its ordered title items. It draws
// frames of the caption over its background, clones itself and reads and writes itself as a
// CaptionResource element (the unit of CaptionResource.xml and CustomerTemplate.xml).
//
// No lock: the cached pictures and the item list belong to one thread at a time; the preview
// stream works on its own clone.
#pragma once

#include <string>
#include <vector>

#include "MoxTitleImp.h"
#include "base/com/BaseObject.h"
#include "base/com/ComPtr.h"
#include "pixara/Pixara.h"
#include "scrivel/CaptionInterfaces.h"
#include "win/rect.h"

// Answered by QueryInterface inside this library only: the object itself, so the manager can
// reach the operations no interface carries.
inline constexpr IID IID_CCaptionResourceObj = MakeGuid("8E3B6B0C-2B51-4E5E-9C1A-7D3F0C6A4B21");

inline constexpr INT kCaptionRenderWidth = 640;
inline constexpr INT kCaptionRenderHeight = 360;

class CCaptionResourceObj : public ICaptionResource,
                            public IMoxResource,
                            public ISerialize,
                            public CBaseObject {
public:
    // A template with a thumbnail of that size; no reference.
    CCaptionResourceObj(INT thumbWidth, INT thumbHeight);

    HRESULT QueryInterface(REFIID iid, void** out) override;
    ULONG AddRef() override { return AddRefObject(); }
    ULONG Release() override { return ReleaseObject(); }

    HRESULT SetName(LPCWSTR name) override;
    HRESULT GetName(BSTR* name) override;
    HRESULT GetType(INT* type) override;
    HRESULT GetThumbnail(IThumbnail** thumbnail) override;
    HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) override;
    HRESULT GetGUID(BSTR* guid) override;
    HRESULT RenderFrame(PixImage* image, UINT index, UINT count) override;
    HRESULT AddTitleItem(IMoxTitle** item) override;
    HRESULT RemoveTitleItem(IMoxTitle* item) override;
    HRESULT GetFirstTitleItem(IMoxTitle** item) override;
    HRESULT GetNextTitleItem(IMoxTitle* current, IMoxTitle** item) override;
    HRESULT SetBackImage(LPCWSTR path) override;
    HRESULT GetBackImage(BSTR* path) override;
    HRESULT Clone(ICaptionResource** copy) override;
    HRESULT IsUserTemplate(INT* user) override;
    HRESULT MakeThumbnail() override;
    HRESULT GetTemplateStyle(INT* style) override;
    HRESULT FreeImages() override;
    HRESULT GetThumbnailPath(BSTR* path) override;
    HRESULT SetThumbnailPath(LPCWSTR path) override;
    INT AreTitlesEmpty() override;

    // ISerialize: Save hands out the CaptionResource text (BSTR*), Load reads it (const WCHAR*).
    HRESULT SaveToFile(LPCWSTR path) override;
    HRESULT LoadFromFile(LPCWSTR path) override;
    HRESULT Save(void* target, INT flag) override;
    HRESULT Load(void* source, INT flag) override;
    HRESULT Reserved7(void* argument) override;
    HRESULT Reserved8(void* argument) override;

    // Reads a CaptionResource element; S_OK when it held at least one title item.
    HRESULT LoadText(const std::u16string& text);
    // Writes the CaptionResource element (and the thumbnail file when there is none yet).
    HRESULT SaveText(std::u16string& text);
    // Takes width x height as render size when it fits the style's aspect (any size for a free
    // style); E_FAIL for a size below 1, else S_OK.
    HRESULT SetSize(INT width, INT height);
    INT RenderWidth() const { return m_width; }
    INT RenderHeight() const { return m_height; }
    // Turns a template into a user template with that GUID text.
    void MakeUserCopy(const std::u16string& guid);
    // This library's template behind an interface, or null for another implementation.
    static CCaptionResourceObj* FromInterface(IUnknown* object);

private:
    ~CCaptionResourceObj() override = default;

    // Loads the background on first use. Named as the trace lines of the library name it.
    void LoadBkImage();
    // Rescales the background to the image's aspect (keeping its width) when they differ.
    void FitBackground(PixImage* image);
    void DrawOnto(PixImage* image);
    // Draws onto an image taller than the render size at the image's own resolution: the
    // background file scaled straight to the image, the titles laid out at the image's scale.
    HRESULT RenderSharp(PixImage* image, UINT index, UINT count);
    bool PrepareSharpPictures(INT width, INT height);
    // Makes the sharp working picture the background again before the titles draw.
    bool StartSharpWorking();
    // Draws the sharp working picture, of the image's size, over the whole image and makes it
    // the background again.
    void DrawOverAndRestore(PixImage* image);
    std::u16string ThumbnailFile() const;
    void ReadItems(CXmlHandle& xml);
    void WriteItems(CXmlHandle& xml, HRESULT& result);
    std::vector<ComPtr<CMoxTitleImp>>::iterator FindItem(IMoxTitle* item);

    std::u16string m_alias;
    std::u16string m_guid;
    std::u16string m_backImage;
    std::u16string m_thumbnailPath;
    INT m_resourceType = 0;
    INT m_style = 0;
    INT m_width = kCaptionRenderWidth;
    INT m_height = kCaptionRenderHeight;
    ComPtr<IThumbnail> m_thumbnail;
    std::vector<ComPtr<CMoxTitleImp>> m_items;
    CaptionEffectInfo m_defaultEffect{};
    OwnedPicture m_background;
    OwnedPicture m_working;
    OwnedPicture m_output;
    OwnedPicture m_sharpBackground;
    OwnedPicture m_sharpWorking;
    // Rectangles in memory rows: where the sharp background is not transparent, and where the
    // working picture may differ from the background after the last frame.
    RECT m_sharpBackdrop{};
    RECT m_sharpDrawn{};
    bool m_backgroundLoaded = false;
};

// The stored path of a BackImage text: after a '$', the named file in the Titles folder (its
// "16_9" sub-folder for style 3, "4_3" for style 4); without one, the text itself. A '$' name
// holding '/', '\\' or ".." gives an empty path.
std::u16string ResolveBackImage(std::u16string_view text, INT style);
