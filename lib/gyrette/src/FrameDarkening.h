// FadeEx's darkening of the whole frame: every frame pixel whose alpha is not 0 has each colour
// byte multiplied by opacity / 255 and cut; alpha bytes stay. Used by the turn renderer.
#pragma once

#include "captionfx/PictureView.h"

void DarkenFrame(const PictureView& frame, INT opacity);
