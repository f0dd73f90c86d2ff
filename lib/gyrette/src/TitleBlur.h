// The "Blurring" effect's input: the title box-blurred by a radius that shrinks as the title
// enters and grows as it leaves, trunc(20 sqrt(1 - q) + 0.5) with q the weight rule's weight
// entering, 1 - weight leaving and 1 at rest (radius 20 at the span's ends, 0 at rest).
#pragma once

#include "captionfx/CaptionEffect.h"
#include "captionfx/PictureView.h"

INT BlurRadius(const EffectParam& param);

// A new picture: the title box-blurred (every byte the truncated mean over the square of
// 2 radius + 1 pixels around it, clipped to the picture; a radius not below the width or the
// height becomes min(width, height) - 1; radius 0 copies). Null when it cannot be made.
OwnedPicture BlurredTitle(PixImage* title, INT radius);
