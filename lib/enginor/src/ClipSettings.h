// Everything a clip is: its kind, trims, attributes, processor values, effect, transition and the
// resources it is made over. A clip keeps one under its service's lock; copies are taken for
// clones and timeline files, so the libraries behind the resources are called without the lock.
#pragma once

#include <array>

#include "IntAttributes.h"
#include "base/com/ComPtr.h"
#include "base/resource/MediaFileInterfaces.h"
#include "enginor/EngineInterfaces.h"
#include "fxomat/EffectInterfaces.h"
#include "overlet/OverletInterfaces.h"
#include "scrivel/CaptionInterfaces.h"

// A new picture or caption plays this long.
inline constexpr LONGLONG kStillLength = 4000;

struct AudioSettings {
    INT volume = 100;
    INT fadeIn = 0;
    INT fadeOut = 0;
};

struct VideoSettings {
    std::array<INT, 4> crop{};  // left, top, right, bottom in source pixels; all 0: none
    INT flip = 0;
    INT angle = 0;
    INT rotationX = 0;
    INT rotationY = 0;
    INT frameWidth = 0;  // 0 x 0: the crop's size
    INT frameHeight = 0;
    INT renderMode = 0;

    bool operator==(const VideoSettings&) const = default;
    bool IsDefault() const;
};

// A transition into the clip, as a timeline file names it.
struct TransitionSettings {
    bool present = false;
    INT id = 0;
    INT param1 = 0;
    INT param2 = 0;
};

struct ClipSettings {
    INT kind = 0;
    LONGLONG trimIn = 0;
    LONGLONG trimOut = 0;
    bool active = true;
    INT colour = 0;            // colour clips: 0x00BBGGRR
    LONGLONG mediaLength = 0;  // sound and video clips: the file's length
    INT sourceWidth = 0;       // video and picture clips: the source's size
    INT sourceHeight = 0;
    CIntAttributes attributes;
    AudioSettings audio;
    VideoSettings video;
    TransitionSettings transition;
    ComPtr<IEffectResource> effect;
    ComPtr<IAVFileResource> media;       // sound, video and picture clips
    ComPtr<ISubPicResource> subPicture;  // video and picture clips
    ComPtr<ICaptionResource> caption;    // caption clips: their own; others: the attached one
};

// The processor values a clip takes (from its callers and from timeline files alike).
inline constexpr INT kLargestFrameSide = 16384;
inline bool IsFlip(INT flip) {
    return flip >= 0 && flip <= 3;
}
inline bool IsRotationAngle(INT angle) {
    return angle == 0 || angle == 90 || angle == 270;
}
// 0 x 0 (the crop's size) or both sides 1..kLargestFrameSide.
bool IsFrameSize(INT width, INT height);
// The crop clamped into a source of that size; one without width or height becomes none.
std::array<INT, 4> ClampedCrop(const std::array<INT, 4>& crop, INT width, INT height);

// Kinds whose clips are made over a media file.
inline bool HasMediaFile(INT kind) {
    return kind == CLIP_SOUND || kind == CLIP_VIDEO || kind == CLIP_PICTURE;
}
inline bool IsVisual(INT kind) {
    return kind == CLIP_VIDEO || kind == CLIP_PICTURE;
}
// Whether a media file of resource type `type` (MoxResourceType) makes a clip of `kind`.
inline bool MediaSuits(INT kind, INT type) {
    if (kind == CLIP_PICTURE) return type == RESTYPE_IMAGE;
    if (kind == CLIP_VIDEO) return type == RESTYPE_VIDEO;
    return kind == CLIP_SOUND && (type == RESTYPE_VIDEO || type == RESTYPE_AUDIO);
}
