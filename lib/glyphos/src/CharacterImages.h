// The pictures a title draws for one character from its glyph picture (coverage in the alpha
// bytes): the shadow, and the character itself with its fill inside its border. The caller
// blends them onto the target; ShadowOffset says where the shadow goes relative to the character.
#pragma once

#include "PixelOperations.h"
#include "glyphos/TitleInterfaces.h"

// The shadow: the glyph's coverage in the shadow colour, grown by the border's size when the
// border is on, and blurred. It is as large as the character picture.
OwnedPicture MakeShadowImage(PixImage* glyph, const TitleShadow& shadow, const TitleBorder& border);

// The character: the fill (w x h) inside the outline (w + 2s) x (h + 2s), the glyph at column s,
// row 0 of the outline; either may be off. Null when no picture can be made.
OwnedPicture MakeCharacterImage(PixImage* glyph, const TitleFill& fill, const TitleBorder& border);

// The shadow's displacement: Distance pixels in Direction (0 up, clockwise in 45-degree steps),
// trunc(Distance / 1.414) on each axis diagonally, none for another direction.
void ShadowOffset(const TitleShadow& shadow, INT* dx, INT* dy);
