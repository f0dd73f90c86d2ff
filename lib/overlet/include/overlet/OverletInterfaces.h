// The sub-picture library's interfaces and records: the sub-picture manager (ISubPicResourceMgr)
// and one sub-picture (ISubPicResource), the mask manager (IMaskResourceMgr) and one mask
// (IMaskResource), the photo-frame manager (IPhotoFrameMgr) and one photo frame
// (IPhotoFrameResource), and the fixed-layout records their getters fill.
//
// A sub-picture is a picture or video drawn inside a frame of the project video: a source
// media-file resource with its time range, size ratio, flip, colour key, mask, border, shadow,
// motion, photo frame, placement quad (frame metadata) and glare. The editing engine creates
// sub-pictures through the manager, edits them through the slots below, draws them with Render
// and copies them through the text form of their ISerialize. The records keep their byte layouts
// (little-endian, no padding), since callers copy them whole. The ownership and null-pointer
// rules of base/resource/ResourceInterfaces.h hold; null out-pointers give E_FAIL unless a slot
// says otherwise.
#pragma once

#include <cstddef>

#include "base/resource/ResourceInterfaces.h"
#include "framelog/MetaDataInterfaces.h"
#include "kinetra/MotionInterfaces.h"
#include "pixara/Pixara.h"
#include "win/comlite.h"

inline constexpr IID IID_ISubPicResourceMgr = MakeGuid("5D09B1B9-8CF1-4907-B080-925768BA550A");
inline constexpr IID IID_ISubPicResource = MakeGuid("4263C98A-75BF-4E8D-BFA5-29BB7574D984");
inline constexpr IID IID_IMaskResourceMgr = MakeGuid("9C550663-DD86-4C3B-8B33-F9C6DD50AA77");
inline constexpr IID IID_IMaskResource = MakeGuid("C063D4D9-540D-4DC7-A81F-5A939BB65A2F");
inline constexpr IID IID_IPhotoFrameMgr = MakeGuid("806A01ED-3A83-437E-8098-A45D33AE6E85");
inline constexpr IID IID_IPhotoFrameResource = MakeGuid("B5EBA99D-CBA3-44FA-9ECE-98A15A5FA70E");

// The resource type a sub-picture reports (ISubPicResource::GetResType).
inline constexpr INT kSubPicShipped = 0;  // shipped with the program: never saved nor removed
inline constexpr INT kSubPicUser = 1;     // made by the user, saved into its own folder

// The colour key: pixels near `colour` (0x00BBGGRR) become transparent. `type` is kept and
// handed back but neither drawn nor saved. `level` 0..100 is the key's reach.
struct ColorKeyInfo {
    INT enable;
    INT type;
    DWORD colour;
    INT level;
};
static_assert(sizeof(ColorKeyInfo) == 16);
static_assert(offsetof(ColorKeyInfo, colour) == 8 && offsetof(ColorKeyInfo, level) == 12);

// The border around the picture's shape: `size` pixels grown, blurred by `blur`, opacity `alpha`
// percent, filled with a gradient from `colourBegin` to `colourEnd` (0x00BBGGRR) of kind
// `gradientType` (0-7: vertical, horizontal and diagonal, each way round).
struct BorderInfo {
    INT enable;
    INT size;
    INT blur;
    INT alpha;
    DWORD colourBegin;
    DWORD colourEnd;
    INT gradientType;
};
static_assert(sizeof(BorderInfo) == 28);
static_assert(offsetof(BorderInfo, colourBegin) == 16 && offsetof(BorderInfo, gradientType) == 24);

// The drop shadow: drawn `distance` pixels away in `direction` (0 up, 1 left, 2 down, 3 right,
// 4 up-left, 5 up-right, 6 down-left, 7 down-right), blurred by `blur`, opacity `alpha` percent,
// in `colour` (0x00BBGGRR).
struct ShadowInfo {
    INT enable;
    INT distance;
    INT blur;
    INT alpha;
    DWORD colour;
    INT direction;
};
static_assert(sizeof(ShadowInfo) == 24);
static_assert(offsetof(ShadowInfo, colour) == 16 && offsetof(ShadowInfo, direction) == 20);

// A mask's placement parameters: two values and the mask's centre and size as fractions of the
// picture. They are stored and saved with the sub-picture; applying a mask does not use them.
struct MaskParams {
    INT value;
    INT secondValue;
    float centreX;
    float centreY;
    float width;
    float height;
};
static_assert(sizeof(MaskParams) == 24);
static_assert(offsetof(MaskParams, centreX) == 8 && offsetof(MaskParams, height) == 20);

// A photo frame's inner rectangle as fractions of the frame picture.
struct FrameRect {
    float left;
    float top;
    float right;
    float bottom;
};
static_assert(sizeof(FrameRect) == 16);
static_assert(offsetof(FrameRect, right) == 8);

// The mask kinds (IMaskResource): the empty mask, a still picture, a video.
inline constexpr INT kMaskEmpty = 0;
inline constexpr INT kMaskStill = 1;
inline constexpr INT kMaskAnimated = 2;

struct IMaskResource;
struct IMaskResourceMgr;
struct IPhotoFrameResource;
struct ISubPicResource;

// One sub-picture (IMoxResource 3-7, then 8-39). It also answers ISerialize: Save(BSTR*) writes
// the text form (root "SubPicResource"), Load(const WCHAR*) reads it; the other four slots
// answer E_NOTIMPL. Only Render, ReleaseCache and the destruction take the sub-picture's lock;
// settings must not change while another thread renders.
// Where it answers the shared slots in its own way: SetName E_FAIL for null; GetType 8 (video
// source) or 9 (still picture); GetThumbnail the sub-picture drawn on its canvas, remade when a
// setting changed; CreateMediaStream(out, audio) a new preview stream of the sub-picture drawn
// on the canvas, positioned at 0 (`*audio`, when given, receives null).
struct ISubPicResource : IMoxResource {
    // A new user sub-picture with this one's settings, sharing its source, with private clones of
    // its motion and mask. Not copied: alias, folder, photo-frame object, metadata, canvas.
    virtual HRESULT Clone(ISubPicResource** copy) = 0;
    // The size relative to the canvas, per axis. E_FAIL for negative, NaN or infinite values.
    virtual HRESULT SetSizeRatio(double x, double y) = 0;
    virtual HRESULT GetSizeRatio(double* x, double* y) = 0;
    virtual HRESULT GetSourceSize(INT* width, INT* height) = 0;
    // Milliseconds. A still source keeps (0, end - begin), 2000 when that is 0 or less.
    virtual HRESULT SetTimeRange(LONGLONG begin, LONGLONG end) = 0;
    virtual HRESULT GetTimeRange(LONGLONG* begin, LONGLONG* end) = 0;
    // 0 none, 1 mirrored left to right, 2 upside down, 3 both.
    virtual HRESULT SetFlipMode(INT mode) = 0;
    virtual HRESULT GetFlipMode(INT* mode) = 0;
    virtual HRESULT SetColorKey(INT enable, INT type, DWORD colour, INT level) = 0;
    virtual HRESULT GetColorKey(ColorKeyInfo* key) = 0;
    virtual HRESULT SetBorder(INT enable, INT size, INT blur, INT alpha, DWORD colourBegin,
                              DWORD colourEnd, INT gradientType) = 0;
    virtual HRESULT GetBorder(BorderInfo* border) = 0;
    virtual HRESULT SetShadow(INT enable, INT distance, INT blur, INT alpha, DWORD colour,
                              INT direction) = 0;
    virtual HRESULT GetShadow(ShadowInfo* shadow) = 0;
    // The media-file resource shown (as IAVFileResource it gives the path); null when none.
    virtual HRESULT GetSource(IMoxResource** source) = 0;
    // Keeps a clone of the mask; null removes the mask.
    virtual HRESULT SetMask(IMaskResource* mask) = 0;
    virtual HRESULT GetMask(IMaskResource** mask) = 0;  // null (S_OK) without a mask
    // Keeps a clone of the motion; E_FAIL for null.
    virtual HRESULT SetMotion(IMotionResource* motion) = 0;
    virtual HRESULT GetMotion(IMotionResource** motion) = 0;
    // Keeps the metadata group that places the picture frame by frame (null clears); while
    // frame i is drawn the group is sought to i and its record's quad and alpha place the picture.
    virtual HRESULT SetMetaData(IMetaDataResource* metadata) = 0;
    virtual HRESULT GetMetaData(IMetaDataResource** metadata) = 0;  // E_INVALIDARG for null
    virtual HRESULT GetResType(INT* type) = 0;                      // kSubPicShipped or kSubPicUser
    // A thumbnail of the source's first frame in the time range, at the sample's size.
    virtual HRESULT GetSourceThumbnail(IThumbnail** thumbnail) = 0;
    // Draws frame `index` of `count` of the sub-picture onto `target`, from `source` (the
    // source's picture for that frame at the sub-picture's size). Neither `source` is changed
    // nor kept. E_FAIL for a null picture.
    virtual HRESULT Render(PixImage* target, PixImage* source, INT index, INT count) = 0;
    // Drops the cached pictures of the pipeline, the mask's and the glare's; S_OK.
    virtual HRESULT ReleaseCache() = 0;
    // Keeps the photo frame (a reference added; null removes it).
    virtual HRESULT SetPhotoFrame(IPhotoFrameResource* frame) = 0;
    virtual HRESULT GetPhotoFrame(IPhotoFrameResource** frame) = 0;  // null (S_OK) without one
    virtual HRESULT SetSourceSize(INT width, INT height) = 0;
    // The aspect of the frame a placement quad is drawn on (16:9 at first). E_FAIL for values
    // below 1.
    virtual HRESULT SetCanvasAspect(INT x, INT y) = 0;
    virtual HRESULT Invalidate() = 0;  // the next Render rebuilds its cache
    // The glare picture screen-blended over the sub-picture: an empty path removes the glare,
    // E_FAIL for null (the glare is then kept) or when the effect manager has no glare.
    virtual HRESULT SetGlare(LPCWSTR path) = 0;
    virtual HRESULT GetGlare(BSTR* path) = 0;  // a null BSTR without glare
};

// The process-wide sub-picture manager (CreateOverletInstance; manager type 5). Where it answers
// the shared slots in its own way: Initialize(root) reads the thumbnail and canvas sizes from
// "MoxResourceLib.xml" beside the root (E_FAIL when that file cannot be read) and appends every
// sub-picture of the root's folders; Clear saves every user sub-picture into its folder (a new
// "MyPinPObj_N" for one never saved), deletes the folders of removed ones and empties the list;
// GetResource answers E_FAIL for an index outside the list.
struct ISubPicResourceMgr : IMoxResourceMgr {
    // A new sub-picture (not listed) of a video (type 0) or still picture (type 2) with the
    // default motion. E_FAIL for null, another type, or without the default motion.
    virtual HRESULT CreateFromResource(IMoxResource* mediaFile, IMoxResource** subPicture) = 0;
    // A new sub-picture (not listed) read from a "Template.xml" file in its folder.
    virtual HRESULT CreateFromFile(LPCWSTR path, IMoxResource** subPicture) = 0;
    // Lists the sub-picture; E_FAIL for null or one already listed.
    virtual HRESULT Add(ISubPicResource* subPicture) = 0;
    // Takes a user sub-picture out of the list; its folder is deleted at Clear. E_FAIL for null
    // or a shipped sub-picture; S_OK also when it was not listed.
    virtual HRESULT Remove(ISubPicResource* subPicture) = 0;
    // The process-wide mask manager, made on first request (empty until initialised).
    virtual HRESULT GetMaskMgr(IMaskResourceMgr** masks) = 0;
};

// One mask (IMoxResource 3-7, then 8-13). Where it answers the shared slots in its own way:
// GetType 7; GetThumbnail a still mask's "<Name>Thumb.png" beside it (else the mask picture),
// the empty mask's "No Mask.png", an animated mask's clip thumbnail; CreateMediaStream E_NOTIMPL.
struct IMaskResource : IMoxResource {
    virtual HRESULT Clone(IMaskResource** copy) = 0;
    virtual HRESULT GetPath(BSTR* path) = 0;  // the mask file (empty for the empty mask)
    // Stores the value, 0 as second value, the size clamped into 0.02..1 and the centre kept so
    // that the mask lies inside the picture; S_OK.
    virtual HRESULT SetMaskParams(INT value, INT ignored, float centreX, float centreY, float width,
                                  float height) = 0;
    virtual HRESULT GetMaskParams(MaskParams* params) = 0;
    // `target` becomes `source` cut by the mask (frame `index` of `count` for a video mask).
    // E_FAIL for null pictures, and when the mask's picture or frame cannot be had (the target is
    // then an unmasked copy of the source).
    virtual HRESULT ApplyMask(PixImage* target, PixImage* source, INT index, INT count) = 0;
    virtual HRESULT ReleaseCache() = 0;
};

// The process-wide mask manager (ISubPicResourceMgr::GetMaskMgr; manager type 6). Initialize
// lists the ".png" masks of a folder ("No Mask.png" as the empty mask, first), skipping
// "...Thumb.png" pictures; GetResource answers E_FAIL for an index outside the list.
struct IMaskResourceMgr : IMoxResourceMgr {
    // A new mask, not listed: the empty mask for a null path, else a still or video mask of it.
    virtual HRESULT CreateFromFile(LPCWSTR path, IMaskResource** mask) = 0;
    // Appends a mask (an empty mask goes first, and only once); E_FAIL for null.
    virtual HRESULT Add(IMaskResource* mask) = 0;
};

// One photo frame (IMoxResource 3-7, then 8-17): a picture drawn behind the sub-picture. It also
// answers ISerialize: Save(CXmlHandle*) writes its "PhotoFrame" element at the handle's
// position, Load(const WCHAR*) reads a text holding one; the other slots answer E_NOTIMPL.
// GetType 11; GetThumbnail 80 x 60 of the frame picture; CreateMediaStream E_NOTIMPL.
struct IPhotoFrameResource : IMoxResource {
    virtual HRESULT Clone(IPhotoFrameResource** copy) = 0;
    virtual HRESULT GetPath(BSTR* path) = 0;
    virtual HRESULT GetSize(INT* width, INT* height) = 0;  // E_INVALIDARG for null
    virtual HRESULT GetGUID(BSTR* guid) = 0;
    virtual HRESULT GetFrameRect(FrameRect* rect) = 0;  // E_INVALIDARG for null
    // `target` becomes the frame picture scaled to `picture`'s size with `picture` drawn over it.
    virtual HRESULT DrawFrame(PixImage* target, PixImage* picture) = 0;
    virtual HRESULT GetBorderSize(double* size) = 0;
    virtual HRESULT SetBorderSize(double size) = 0;
    virtual HRESULT GetBlendOpe(INT* operation) = 0;
    virtual HRESULT SetBlendOpe(INT operation) = 0;
};

// The process-wide photo-frame manager (CreatePhotoFrameMgrInstance; manager type 8).
// Initialize refuses null and reads nothing; GetResource answers E_FAIL for an index outside.
struct IPhotoFrameMgr : IMoxResourceMgr {
    // A new frame (not listed) of a picture file, found as given or by its name in the program's
    // "PhotoFrame" folder; E_FAIL for null or a file found in neither.
    virtual HRESULT CreateFromFile(LPCWSTR path, IPhotoFrameResource** frame) = 0;
    // The first listed frame whose GUID text equals `guid` exactly.
    virtual HRESULT GetByGUID(LPCWSTR guid, IPhotoFrameResource** frame) = 0;
    virtual HRESULT Add(IPhotoFrameResource* frame) = 0;  // appends; E_FAIL for null
};
using IPhotoFrameResourceMgr = IPhotoFrameMgr;  // the name the resource library root uses
