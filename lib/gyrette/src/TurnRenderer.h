// The one renderer behind Gyrette's effects: draws a working copy of the title centred at
// (ImagePosX, ImagePosY) percent of the frame, turned and faded as the mode's look says
// (TurnLook.h); FadeFrame darkens the whole frame with it, SoftEdge wipes it in and out, and the
// phantom modes show the title standing at its own angle from the middle of the span on.
#pragma once

#include "TurnLook.h"

void RenderTurn(PixImage* frame, PixImage* title, const EffectParam& param, TurnMode mode);
