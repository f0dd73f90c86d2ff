// The interfaces of the caption library: the caption manager (IScrivel), one caption template
// (ICaptionResource) and one animated block of titles of a template (IMoxTitle).
//
// What the resource interfaces say (base/resource/ResourceInterfaces.h) holds here too. In
// addition:
// - In/out arguments (GetGUID, GetFirstTitleItem, GetNextTitleItem, GetBackImage): the new value
//   is made first; only on success is what *inout held released or freed and replaced. Callers
//   pass null or a pointer they own, and a walk over the title items stops at the first failure.
// - The manager is not process-wide: CreateScrivelInstance makes a new one on every call. The
//   effect table (the records of the caption plug-ins) is shared by every manager of the process.
// - Templates are used by one thread at a time; a title item serialises its setters and its
//   rendering with a lock of its own.
#pragma once

#include "base/resource/ResourceInterfaces.h"
#include "captionfx/CaptionEffect.h"
#include "glyphos/TitleInterfaces.h"
#include "kinetra/MotionInterfaces.h"

inline constexpr IID IID_IScrivel = MakeGuid("6D174D19-8835-4C44-9E1E-A6EA9C9D0E9C");
inline constexpr IID IID_ICaptionResource = MakeGuid("33B9F228-B7A7-4041-AED7-AC536747641E");
inline constexpr IID IID_IMoxTitle = MakeGuid("88C0BD61-E20B-4364-9174-B5B75058B29F");

// One animated block of titles: a title manager of the font and title renderer, and either a
// caption effect (a copy of a plug-in record) or a motion of the motion library that moves it.
// Held by its template; the project bridge and the program edit it through its template's walk.
struct IMoxTitle : IUnknown {
    // Copies the record; E_INVALIDARG for null.
    virtual HRESULT SetEffectInfo(const CaptionEffectInfo* info) = 0;
    virtual HRESULT GetEffectInfo(CaptionEffectInfo* info) = 0;  // E_INVALIDARG for null
    // The item's title manager with a reference; E_FAIL when there is none or out is null.
    virtual HRESULT GetTitleManager(ITitleManager** manager) = 0;
    // Copies the parameters; a motion held is first moved by the change of ImagePosX/ImagePosY
    // (percent of the frame). E_INVALIDARG for null.
    virtual HRESULT SetEffectParam(const EffectParam* param) = 0;
    virtual HRESULT GetEffectParam(EffectParam* param) = 0;  // E_INVALIDARG for null
    // Drops the motion held; keeps a copy of the given one, moved from the anchor position to
    // the item's position. E_INVALIDARG for null (the item is then without motion).
    virtual HRESULT SetMotion(IMotionResource* motion) = 0;
    // The motion (null when none) with a reference; E_INVALIDARG for a null out.
    virtual HRESULT GetMotion(IMotionResource** motion) = 0;
    // Draws the titles onto the frame (bottom-up rows) at frame `index` of `count`: with the
    // motion, or with the effect at Ratio index / count (1 when count is 0 or 1). S_OK with
    // nothing drawn when no title has text; E_FAIL for a null image, index > count, no effect
    // and no motion.
    virtual HRESULT RenderAt(PixImage* image, UINT index, UINT count) = 0;
};

// One caption template: a name, a GUID, a background picture, a thumbnail, a style (3 for 16:9,
// 4 for 4:3, other values free) and its ordered title items. Slots 3-7 are IMoxResource's; the
// template also answers ISerialize (Save to a BSTR*, Load from text: the CaptionResource
// element).
struct ICaptionResource : IUnknown {
    virtual HRESULT SetName(LPCWSTR name) = 0;                 // E_POINTER for null
    virtual HRESULT GetName(BSTR* name) = 0;                   // E_FAIL for null or no name
    virtual HRESULT GetType(INT* type) = 0;                    // RESTYPE_CAPTION; E_FAIL for null
    virtual HRESULT GetThumbnail(IThumbnail** thumbnail) = 0;  // E_FAIL when none
    // The preview stream: five seconds of the template over the sample picture, YV12. `audio`
    // (may be null) receives null. E_POINTER for a null out.
    virtual HRESULT CreateMediaStream(IMediaStream** out, IMediaStream** audio) = 0;
    virtual HRESULT GetGUID(BSTR* guid) = 0;  // in/out; E_POINTER for null
    // Draws frame `index` of `count` onto the image (bottom-up rows): the background fitted to
    // the image, then every title item. An image without pixels becomes a copy at the render
    // size. S_OK.
    virtual HRESULT RenderFrame(PixImage* image, UINT index, UINT count) = 0;
    // Not offered: a template has no default effect to give a new item. E_FAIL.
    virtual HRESULT AddTitleItem(IMoxTitle** item) = 0;
    // Removes the item from the list; E_FAIL when null or not listed.
    virtual HRESULT RemoveTitleItem(IMoxTitle* item) = 0;
    // In/out: the first item; E_FAIL for null or an empty list.
    virtual HRESULT GetFirstTitleItem(IMoxTitle** item) = 0;
    // In/out: the item after `current`; E_FAIL for nulls, an unlisted or the last item.
    virtual HRESULT GetNextTitleItem(IMoxTitle* current, IMoxTitle** item) = 0;
    // The background picture's path as given (empty when no such file).
    virtual HRESULT SetBackImage(LPCWSTR path) = 0;
    virtual HRESULT GetBackImage(BSTR* path) = 0;  // in/out; E_INVALIDARG for null
    // A copy with every title item cloned; E_FAIL when an item cannot be cloned or there are
    // none; E_INVALIDARG for a null out.
    virtual HRESULT Clone(ICaptionResource** copy) = 0;
    virtual HRESULT IsUserTemplate(INT* user) = 0;  // 0 shipped, 1 user; E_INVALIDARG for null
    // Draws the thumbnail (every title at rest); E_FAIL before the first RenderFrame.
    virtual HRESULT MakeThumbnail() = 0;
    virtual HRESULT GetTemplateStyle(INT* style) = 0;  // E_FAIL for null
    virtual HRESULT FreeImages() = 0;                  // drops the cached pictures; S_OK
    virtual HRESULT GetThumbnailPath(BSTR* path) = 0;  // E_FAIL for null
    virtual HRESULT SetThumbnailPath(LPCWSTR path) = 0;
    // Plain integer: 0 when some title item has a title with text, else 1.
    virtual INT AreTitlesEmpty() = 0;
};

// The caption manager (resource manager type 2). Slots 3-7 are IMoxResourceMgr's: Initialize
// takes the caption folder (Resource/Caption, no trailing '/'), loads its plug-ins ("*.so"),
// settings from MoxResourceLib.xml beside it, then CaptionResource.xml and CustomerTemplate.xml;
// Clear empties the shared effect table and drops this manager's templates (plug-ins stay
// loaded: their records may still be held); GetResource answers E_INVALIDARG for a null out or
// an index outside the list.
struct IScrivel : IUnknown {
    virtual HRESULT Initialize(LPCWSTR folder) = 0;
    virtual HRESULT Clear() = 0;
    virtual HRESULT GetCount(INT* count) = 0;
    virtual HRESULT GetResource(INT index, IMoxResource** resource) = 0;
    virtual HRESULT GetType(INT* type) = 0;
    virtual HRESULT GetEffectCount(INT* count) = 0;  // the shared table's size
    // Copies record `index`; E_INVALIDARG for a null out or an index outside the table.
    virtual HRESULT GetEffectInfo(INT index, CaptionEffectInfo* info) = 0;
    // Appends a template; E_FAIL (with a trace line) when its GUID is already listed.
    virtual HRESULT AddResource(ICaptionResource* resource) = 0;
    // Removes a user template from CustomerTemplate.xml, its thumbnail file and the list. E_FAIL
    // for a shipped template or when the file cannot be rewritten (the template stays listed).
    virtual HRESULT RemoveUserTemplate(ICaptionResource* resource) = 0;
    // Saves a template under a name: asNew non-zero adds a renamed clone with a new GUID as a user
    // template; 0 renames a user template and rewrites its entry. E_FAIL when the file cannot be
    // written (nothing is added) or is damaged (it is never rewritten then).
    virtual HRESULT SaveUserTemplate(ICaptionResource* resource, LPCWSTR name, INT asNew) = 0;
};
