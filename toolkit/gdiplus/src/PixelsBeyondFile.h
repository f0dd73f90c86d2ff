// The looks GDI+ loading takes into a BMP or GIF file before Qt decodes it: whether the pixels
// the file announces can come from its bytes at all. Qt takes the pixel memory for the whole
// picture (a GIF's whole logical screen) before it reads a row, so a few bytes announcing a huge
// picture, or pixels far beyond the end of the file, must be refused first.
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

// True when the bytes are a GIF whose logical screen has more pixels than its bytes can paint:
// one LZW code of at least 9 bits stands for at most 4096 pixels, so no byte paints more than
// 4096 pixels.
bool GifScreenBeyondFile(std::string_view bytes);

}  // namespace gdiplus
