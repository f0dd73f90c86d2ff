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
// the user's. The program reaches it through the resource library root (manager type 4) and
// lists, adds and removes motions; the sub-picture and caption libraries look motions up by GUID.
// Where it answers the shared slots (base/resource/ResourceInterfaces.h) in its own way:
// Initialize(root) reads "MotionMgr.xml" in `root` and the thumbnail size from the settings file
// beside `root`, and answers S_OK whatever it found (E_FAIL for null); Clear releases every
// motion; GetResource reads the motion from its file again on every call, so edits made to the
// listed object and not saved are lost, and answers E_FAIL for an index outside the list or a
// file that can no longer be read. Null out-pointers give E_FAIL.
struct IMotionResMgr : IMoxResourceMgr {
    // Saves a copy of an edited motion of this library as a new user motion, under a new GUID
    // and an alias "Custom_k"; it becomes the manager's last motion, read from its file when
    // first asked for. E_FAIL for null, for a motion of another library, and when the motion's
    // file or its index entry cannot be written (nothing is then listed).
    virtual HRESULT AddCustomMotion(IMotionResource* motion) = 0;
    // Takes a motion out of the lists (found by GUID, else by identity); a user motion's file and
    // index entry are deleted. S_OK after a match, and also when a non-empty list holds no such
    // motion; E_FAIL for null, an empty list or a motion whose GUID cannot be read.
    virtual HRESULT RemoveCustomMotion(IMotionResource* motion) = 0;
};

// One motion (the library's CMotionResourceObj); it also answers ISerialize and
// IThrDimenSetting. Only SetSegment, InsertKeyFrame and DeleteKeyFrame take the motion's lock;
// every other slot is used by one thread at a time. Null pointers give E_FAIL unless a slot says
// otherwise. Where it answers the shared slots in its own way:
// - SetName cuts the name to 35 characters and rewrites the motion's file and its index entry;
//   E_FAIL when they cannot be written (the name in memory is changed all the same).
//   GetThumbnail gives the picture beside the motion's file; CreateMediaStream gives a five-second
//   preview of the program's "Path/Motion.jpg" moved by the motion, with no audio stream (E_FAIL
//   when that picture cannot be loaded).
// - ISerialize: SaveToFile(path) writes the file form (root MoxMotion; a null path: the motion's
//   own file); Save writes the text form (root Motion, with the thumbnail path) into a BSTR*
//   (E_POINTER for null); Load reads the text form (E_FAIL when it is malformed or names no
//   thumbnail); LoadFromFile and the two reserved slots answer E_NOTIMPL.
struct IMotionResource : IMoxResource {
    virtual HRESULT GetKeyFrameCount(INT* count) = 0;
    // Segment s runs from key frame s to s + 1; E_FAIL outside 0 .. count - 2.
    virtual HRESULT GetSegment(INT index, MotionSegment* segment) = 0;
    // Replaces the segment's key-frame values and control points. A key frame's time changes only
    // when it lies strictly between its neighbours' (the first and last stay put). Refused
    // (E_FAIL, nothing changed) for a segment that does not exist, times outside 0..1, alphas
    // outside 0..100, scales outside 0..50 and values that are not finite.
    virtual HRESULT SetSegment(INT index, const MotionSegment* segment) = 0;
    // Splits the segment holding time t at the path's point there (sampled with `samples`
    // points); the new key frame's values are interpolated from its neighbours. E_FAIL for a
    // time outside 0..1, before the first key frame or within 0.09 of a neighbour, and for
    // `samples` outside 1 .. 2^24; S_OK with nothing changed at or after the last key frame.
    virtual HRESULT InsertKeyFrame(float time, INT samples) = 0;
    // Removes an inner key frame and its three control points; E_FAIL for the first, the last
    // and any index outside.
    virtual HRESULT DeleteKeyFrame(INT index) = 0;
    // The path sampled into the caller's `count` points over the motion's duration: point j at
    // time j / (count - 1); the last point is left as it was. E_FAIL for `count` below 1.
    virtual HRESULT GetPathPoints(INT count, MotionPoint* points) = 0;
    virtual HRESULT GetGUID(BSTR* guid) = 0;
    // Draws frame `index` of `count` (at least 5) of `source` moved by the motion onto `target`;
    // `source` is left as it was, and `target` too when the call fails. An index past the end
    // draws the last frame. E_FAIL for pictures without pixels, fewer than 5 frames, a negative
    // index or a motion without key frames.
    virtual HRESULT DoMotion(PixImage* target, PixImage* source, INT index, INT count) = 0;
    // A new motion with this one's content, alias, GUID and type; it has no file of its own and
    // is in no list.
    virtual HRESULT Clone(IMotionResource** copy) = 0;
    virtual HRESULT GetMotionResType(INT* type) = 0;  // 0 shipped, 1 user motion
};

// The corner warps of a motion (query the motion for it); items are copied in and out. AddItem
// keeps the list latest span first: a new item goes before the first item that ends at or before
// its start, and is refused (E_FAIL) when there is none in a non-empty list. E_FAIL for null
// pointers and indexes outside the list.
struct IThrDimenSetting : IUnknown {
    virtual HRESULT GetItemCount(INT* count) = 0;
    virtual HRESULT GetItem(INT index, ThreeDimenItem* item) = 0;
    virtual HRESULT SetItem(INT index, const ThreeDimenItem* item) = 0;
    virtual HRESULT AddItem(const ThreeDimenItem* item) = 0;
    virtual HRESULT DeleteItem(INT index) = 0;
};
