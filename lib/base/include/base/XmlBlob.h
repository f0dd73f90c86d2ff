// Binary data inside the libraries' XML files: the bytes are compressed with zlib (level 9) and
// the compressed stream is written in base64, 80 characters a line. The length of the original
// bytes is not stored; the reader knows it or a bound on it. CXmlHandle::ReadBlob and WriteBlob
// are built on the two text functions here.
//
// The thumbnail element: a container element (ResThumbnail, ClipThumbnail, ...) with two blob
// children, ImageHeader (the picture's 40-byte bitmap info header) and ImageData (its 32-bit
// pixel rows). The media-file library writes it into its list file and reads it back into an
// IThumbnail.
#pragma once

#include <string>
#include <string_view>

#include "base/ResourceInterfaces.h"
#include "win/comlite.h"

// Largest thumbnail side a stored header may give.
inline constexpr INT kMaxThumbnailSide = 16384;

// The base64 text of the zlib stream of `bytes`. False for no bytes, or when the stream would
// not fit `count` + 100 bytes (data that deflate cannot shrink is refused).
bool EncodeBlobText(const BYTE* bytes, DWORD count, std::u16string& text);

// Restores bytes from such a text into `buffer`: `length` gives its capacity and receives the
// bytes produced. An empty text gives 0 bytes and true; a damaged stream or a buffer too small
// gives false.
bool DecodeBlobText(std::u16string_view text, BYTE* buffer, DWORD& length);

// The thumbnail element named `name` for the thumbnail's picture: the container with its two
// children, each on its own line, no declaration. E_FAIL when the thumbnail has no picture or its
// header is not a 32-bit picture of a sane size; E_POINTER for a null thumbnail or name. A blob
// that cannot be written is left out.
HRESULT WriteThumbnailElement(LPCWSTR name, IThumbnail* thumbnail, std::u16string& text);

// Reads a thumbnail element (its sub-document text) into a thumbnail with SetFromBitmap. The
// header must give 0 < width, height <= 16384 and 32 bits, and ImageData, when present, must
// restore to exactly width x height x 4 bytes; a missing ImageData gives zero pixels. E_FAIL when
// the text or the data is not acceptable, E_POINTER for a null thumbnail; otherwise the
// thumbnail's answer.
HRESULT ReadThumbnailElement(std::u16string_view text, IThumbnail* thumbnail);
