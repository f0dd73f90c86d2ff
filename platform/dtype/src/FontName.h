// ReadFullName: the full font name (SFNT name 4) of a face as UTF-8, the name the font list shows.
#pragma once

#include <string>

#include <ft2build.h>
#include FT_FREETYPE_H

// Prefers the US English Windows name, then any Windows Unicode name, then a Unicode-platform
// name; empty when the face has none of them.
std::string ReadFullName(FT_Face face);
