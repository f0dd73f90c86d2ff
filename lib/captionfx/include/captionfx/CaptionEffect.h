// The caption plug-in contract: the records and function types that a caption animation plug-in
// (Tumbla, Gyrette) hands out and the caption library copies and calls. This header is the whole
// boundary between them; both sides include it and nothing else crosses.
//
// A plug-in exports three C functions by name: GetCaptionType (a constant 8-bit text naming the
// plug-in, never null), GetCaptionCount (the number of records) and GetCaptionInfo (record
// `index` of the plug-in's static table, null outside 0 .. count - 1). A record names one
// animation and points to its effect function, which draws a caption's title picture onto one
// video frame at the moment the parameters' Ratio gives. Records and functions stay valid while
// the module stays loaded; callers copy records with sizeof.
#pragma once

#include <cstddef>

#include "win/comlite.h"

class PixImage;  // a picture of the image library (pixara/Pixara.h)

// Where and how a title item stands, and how far its caption's time span has run. The caption
// library fills it and passes a read-only copy. 40 bytes; the layout crosses module boundaries.
struct EffectParam {
    INT ImagePosX;     // horizontal centre of the title, percent of the frame width from the left
    INT ImagePosY;     // vertical centre of the title, percent of the frame height from the top
    INT ImageAngle;    // rotation of the title in degrees; also the base of movement directions
    INT Padding;       // keeps the doubles 8-byte aligned; 0
    double Ratio;      // progress through the time span: 0 at its first frame, 1 at its end
    double EffectIn;   // entering share of the time span, percent
    double EffectOut;  // leaving share of the time span, percent
};
static_assert(sizeof(EffectParam) == 40);
static_assert(offsetof(EffectParam, ImagePosX) == 0);
static_assert(offsetof(EffectParam, ImagePosY) == 4);
static_assert(offsetof(EffectParam, ImageAngle) == 8);
static_assert(offsetof(EffectParam, Ratio) == 16);
static_assert(offsetof(EffectParam, EffectIn) == 24);
static_assert(offsetof(EffectParam, EffectOut) == 32);

// Draws the title picture (read only; rows top-down) onto the frame (drawn on in place; rows
// bottom-up) as the parameters say. Keeps nothing after it returns and throws nothing.
using CaptionEffectProc = void (*)(PixImage* frame, PixImage* title, const EffectParam* param);

inline constexpr int kCaptionEffectNameLength = 64;

// One animation of a plug-in. Field order is fixed; it holds a pointer, so it takes the natural
// 64-bit layout (152 bytes) and is copied with sizeof.
struct CaptionEffectInfo {
    DWORD Reserved;                        // 0 in every record
    WCHAR Name[kCaptionEffectNameLength];  // zero-terminated, rest zero; the key captions use
    DWORD EffectID;                        // the plug-in's own number, carried along
    CaptionEffectProc Effect;
    DWORD Flag;  // copied along, never read by the caption library
};
static_assert(offsetof(CaptionEffectInfo, Reserved) == 0);
static_assert(offsetof(CaptionEffectInfo, Name) == 4);
static_assert(offsetof(CaptionEffectInfo, EffectID) == 132);
static_assert(offsetof(CaptionEffectInfo, Effect) == 136);
static_assert(offsetof(CaptionEffectInfo, Flag) == 144);
static_assert(sizeof(CaptionEffectInfo) == 152);

// The exports of a plug-in, their names and their types.
inline constexpr char kGetCaptionTypeName[] = "GetCaptionType";
inline constexpr char kGetCaptionCountName[] = "GetCaptionCount";
inline constexpr char kGetCaptionInfoName[] = "GetCaptionInfo";
using GetCaptionTypeProc = const char* (*)();
using GetCaptionCountProc = INT (*)();
using GetCaptionInfoProc = const CaptionEffectInfo* (*)(INT index);

// How a plug-in declares its exports.
#define CAPTION_PLUGIN_EXPORT extern "C" __attribute__((visibility("default")))
