// What every test of the font and title renderer shares: one font folder per process, named in
// QUELLARY_FONT_DIR before the font library starts, and small helpers over records and pictures.
//
// The folder holds Liberation Sans in its four styles, DejaVu Sans, WenQuanYi Micro Hei (a
// collection), a second copy of Liberation Sans, a copy renamed "Liberation Caps" under an
// upper-case ".TTF" extension, a font without the letter z, a renamed font behind a ".txt"
// extension and a broken ".ttf" file. The library lists "DejaVu Sans", "Liberation Caps",
// "Liberation Sans" and "WenQuanYi Micro Hei".
#pragma once

#include <string>

#include "glyphos/TitleInterfaces.h"
#include "pixara/Pixara.h"

namespace glyphostest {

std::string FixtureFontFolder();

TitleFont Font(const char16_t* name, INT size, INT bold = 0, INT italic = 0);

// Pixel (column, row) of a 32-bit picture, counted from its first pixel in memory.
BYTE* PixelAt(PixImage* image, INT column, INT row);

// A new 32-bit picture of that size, every byte 0.
PixImage* MakePicture(INT width, INT height);

}  // namespace glyphostest
