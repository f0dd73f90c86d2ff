// The motion library's interfaces and records: the motion manager (IMotionResMgr), one motion
// (IMotionResource) with its list of 3-D corner items (IThrDimenSetting), and the fixed-layout
// records they hand across: key frames, path points, segments and corner items.
//
// The sub-picture and caption libraries take a motion from the manager, edit a Clone of it
// through GetSegment/SetSegment and the key-frame operations, and draw with DoMotion. The records
// keep their byte layouts (little-endian, no padding), since callers copy them whole.
#pragma once

#include <cstddef>

#include "base/resource/ResourceInterfaces.h"
#include "pixara/Pixara.h"
#include "win/comlite.h"

inline constexpr IID IID_IMotionResMgr = MakeGuid("15938E8C-CA39-4AF6-9B76-F6C21F704833");
inline constexpr IID IID_IMotionResource = MakeGuid("3E0EA84A-30F6-4297-ACE9-D79035F3ACCF");
inline constexpr IID IID_IThrDimenSetting = MakeGuid("67B39AB5-0F04-4F8C-BE3E-56702F9961E2");

// The default motion that sub-pictures are created with.
inline constexpr const WCHAR* kDefaultMotionGuid = u"{74278951-9755-4b83-BA52-6513900D98BF}";

// Scale, rotation and opacity at one time of the motion.
struct MotionKeyFrame {
    float KeyFrame;  // time, 0 to 1, as a fraction of the motion's duration
    float scaleX;
    float scaleY;
    INT rotate;  // degrees, handed to the image library
    INT alpha;   // opacity in percent, 0 to 100
};
static_assert(sizeof(MotionKeyFrame) == 20);
static_assert(offsetof(MotionKeyFrame, rotate) == 12 && offsetof(MotionKeyFrame, alpha) == 16);

// A point of the path as fractions of the frame's width and height (0..1 inside the frame,
// y = 0 at the top).
struct MotionPoint {
    float x;
    float y;
};
static_assert(sizeof(MotionPoint) == 8);

// One segment of the path: the key frames at its two ends and its four Bezier control points.
struct MotionSegment {
    MotionKeyFrame A;
    MotionKeyFrame B;
    MotionPoint P[4];
};
static_assert(sizeof(MotionSegment) == 72);
static_assert(offsetof(MotionSegment, B) == 20 && offsetof(MotionSegment, P) == 40);

// The four corners of a picture warped into a quad, as fractions of its width and height: x from
// the left, y from the picture's first row in memory (its bottom row as shown).
struct ThreeDimenCorners {
    double LeftBottomX, LeftBottomY;
    double RightBottomX, RightBottomY;
    double RightTopX, RightTopY;
    double LeftTopX, LeftTopY;
};

// A corner warp over the time span [StartRatio, EndRatio): the corners move from StartPos to
// EndPos.
struct ThreeDimenItem {
    double StartRatio;
    double EndRatio;
    ThreeDimenCorners StartPos;
    ThreeDimenCorners EndPos;
};
static_assert(sizeof(ThreeDimenItem) == 144);
static_assert(offsetof(ThreeDimenItem, StartPos) == 16 && offsetof(ThreeDimenItem, EndPos) == 80);

struct IMotionResource;

// The process-wide motion manager (CreateMotionResMgrInstance): the shipped motions first, then
// the user's.
struct IMotionResMgr : IMoxResourceMgr {
    // Saves a copy of an edited motion of this library as a new user motion, under a new GUID
    // and an alias "Custom_k"; it becomes the manager's last motion.
    virtual HRESULT AddCustomMotion(IMotionResource* motion) = 0;
    // Takes a motion out of the lists (found by GUID); a user motion's file is deleted.
    virtual HRESULT RemoveCustomMotion(IMotionResource* motion) = 0;
};

struct IMotionResource : IMoxResource {
    virtual HRESULT GetKeyFrameCount(INT* count) = 0;
    virtual HRESULT GetSegment(INT index, MotionSegment* segment) = 0;
    virtual HRESULT SetSegment(INT index, const MotionSegment* segment) = 0;
    // Splits the segment holding time t at the path's point there (sampled with `samples`
    // points); the new key frame's values are interpolated from its neighbours.
    virtual HRESULT InsertKeyFrame(float time, INT samples) = 0;
    virtual HRESULT DeleteKeyFrame(INT index) = 0;
    // The path sampled into `count` points over the motion's duration.
    virtual HRESULT GetPathPoints(INT count, MotionPoint* points) = 0;
    virtual HRESULT GetGUID(BSTR* guid) = 0;
    // Draws frame `index` of `count` (at least 5) of `source` moved by the motion onto `target`;
    // `source` is left as it was, and `target` too when the call fails.
    virtual HRESULT DoMotion(PixImage* target, PixImage* source, INT index, INT count) = 0;
    virtual HRESULT Clone(IMotionResource** copy) = 0;
    virtual HRESULT GetMotionResType(INT* type) = 0;  // 0 shipped, 1 user motion
};

// The corner warps of a motion. AddItem keeps the list latest span first: a new item goes before
// the first item that ends at or before its start.
struct IThrDimenSetting : IUnknown {
    virtual HRESULT GetItemCount(INT* count) = 0;
    virtual HRESULT GetItem(INT index, ThreeDimenItem* item) = 0;
    virtual HRESULT SetItem(INT index, const ThreeDimenItem* item) = 0;
    virtual HRESULT AddItem(const ThreeDimenItem* item) = 0;
    virtual HRESULT DeleteItem(INT index) = 0;
};
