/*
 * Turns the effect's weight into a whole blur radius and makes the blurred picture, leaving the
 * drawing to the caller.
 */
#include "TitleBlur.h"

#include <cmath>

#include "captionfx/EffectWeight.h"
#include "captionfx/Truncation.h"

INT BlurRadius(const EffectParam& param) {
    const EffectWeight weight = WeighEffect(param, ShareEnd::Resting);
    long double sharpness = 1;
    if (weight.phase == EffectPhase::Entering) sharpness = weight.weight;
    if (weight.phase == EffectPhase::Leaving) sharpness = 1 - weight.weight;
    return TruncToPosition(20 * std::sqrt(1 - sharpness) + 0.5L);
}

OwnedPicture BlurredTitle(PixImage* title, INT radius) {
    OwnedPicture blurred(PixCreate());
    // A failed blur discards the new picture, so callers need to test only for null.
    if (!blurred || !title || !PixBlur(blurred.get(), title, radius)) return nullptr;
    return blurred;
}
