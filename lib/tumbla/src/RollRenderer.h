// The one renderer behind Tumbla's sixteen effects: draws a working copy of the title, turned by
// ImageAngle, moving along the line through its resting place in the entry's direction
// (ImageAngle plus the entry's offset) in one of the four roll modes.
#pragma once

#include "RollMotion.h"
#include "captionfx/CaptionEffect.h"

void RenderRoll(PixImage* frame, PixImage* title, const EffectParam& param, INT directionOffset,
                RollMode mode);
