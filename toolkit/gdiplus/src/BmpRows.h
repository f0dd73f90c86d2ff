// The one look GDI+ loading takes into a BMP file before Qt decodes it: whether the pixel rows
// an uncompressed BMP announces lie in the file at all. Qt takes the pixel memory for the whole
// picture before it reads a row, so a few bytes announcing a huge picture, or pixels far beyond
// the end of the file, must be refused first.
#pragma once

#include <string_view>

namespace gdiplus {

// True when the bytes are an uncompressed BMP (plain or bit-field rows) whose pixel offset lies
// beyond the end of the file or whose rows do not all fit between that offset and the end. The
// header is read in the layout Qt decodes it in (the Windows one for the header sizes 40, 64, 108
// and 124, the old 12-byte OS/2 one for any other size), every field as that layout stores it
// (the offset and header size unsigned, width and height signed), and sizes too large for 64
// bits count as beyond the file.
bool BmpRowsBeyondFile(std::string_view bytes);

}  // namespace gdiplus
