// SubPicSettings: everything one sub-picture is made of, apart from its caches: the texts and
// numbers its XML holds, the objects it refers to (its source, and its private clones of mask and
// motion), and the flags that tell the renderer and the thumbnail that something changed. The
// sub-picture object owns one; its renderer reads it and its XML forms write and read it.
#pragma once

#include <algorithm>
#include <string>

#include "base/com/ComPtr.h"
#include "fxomat/EffectInterfaces.h"
#include "overlet/OverletInterfaces.h"

// The widest border drawn, in the picture's pixels: growing the outline costs time with the
// border's width times the grown picture's area, so a wider border named in a file (a few shipped
// sub-pictures have up to 6) is drawn this wide rather than holding a render for minutes. The
// settings keep the width as they were given it.
inline constexpr INT kWidestDrawnBorder = 128;

struct SubPicSettings {
    std::u16string alias;
    std::u16string folder;          // the sub-picture's own folder; empty until it is saved
    std::u16string photoFrameFile;  // a frame to make on demand (copied by Clone)
    INT type = RESTYPE_SUBPICTURE_IMAGE;
    INT resType = kSubPicUser;
    ComPtr<IMoxResource> source;     // shared, never copied
    ComPtr<IMaskResource> mask;      // a private clone
    ComPtr<IMotionResource> motion;  // a private clone
    ComPtr<IPhotoFrameResource> photoFrame;
    ComPtr<IMetaDataResource> metadata;
    ComPtr<IFxEffect> glare;
    ColorKeyInfo colourKey{0, 0, 0, 0};
    BorderInfo border{0, 3, 0, 100, 0xFFFFFF, 0xFFFFFF, 0};
    ShadowInfo shadow{0, 10, 0, 100, 0, 7};
    MaskParams maskParams{0, 75, 0.0f, 0.0f, 0.0f, 0.0f};  // as last read back from the mask
    LONGLONG begin = -1;                                   // milliseconds
    LONGLONG end = -1;
    double ratioX = 0.5;
    double ratioY = 0.5;
    INT sourceWidth = 0;
    INT sourceHeight = 0;
    INT flipMode = 0;
    INT canvasWidth = 640;
    INT canvasHeight = 480;
    INT aspectX = 16;
    INT aspectY = 9;
    bool dirty = true;      // the cached rendering must be rebuilt
    bool modified = false;  // the thumbnail is stale

    bool IsStill() const { return type == RESTYPE_SUBPICTURE_IMAGE; }
    // The width the border is drawn at; a negative one stays negative, and drawing refuses it.
    INT DrawnBorderSize() const { return std::min(border.size, kWidestDrawnBorder); }
    void Changed() { dirty = modified = true; }
};
