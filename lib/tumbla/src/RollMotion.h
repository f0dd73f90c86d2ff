// Where a rolling caption's working copy is drawn, and how opaque, at one moment: the four ways
// Tumbla moves a title along its path (entry point S, resting place R, exit point E). Pure
// arithmetic, used by the Tumbla renderer.
//
//   roll        S to E over the whole span (the entering and leaving shares are ignored)
//   insert      S to R while entering, at R while resting, R to E while leaving
//   accelerate  as insert, starting slowly and arriving at full speed
//   phantom     S to R by the middle of the span and on beyond it, fading out, while the title
//               stands at R
#pragma once

#include "RollPath.h"
#include "captionfx/CaptionEffect.h"

enum class RollMode { Roll, Insert, Phantom, Accelerate };

struct RollPlacement {
    FramePoint position;        // the copy's top-left corner
    INT opacity = 255;          // 0-255
    bool standsAtRest = false;  // the copy is first drawn opaque at R
};

RollPlacement PlaceRollingCopy(RollMode mode, const EffectParam& param, const RollPath& path,
                               FramePoint rest);
