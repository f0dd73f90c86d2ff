// The thumbnail element of the libraries' XML files: a container element (ResThumbnail,
// ClipThumbnail, ...) with two blob children, ImageHeader (the picture's 40-byte bitmap info
// header) and ImageData (its 32-bit pixel rows). The media-file library writes it into its list
// file and reads it back into an IThumbnail.
#pragma once

#include <string>

#include "base/resource/ResourceInterfaces.h"

// Largest thumbnail side a stored header may give.
inline constexpr INT kMaxThumbnailSide = 16384;

// The thumbnail element named `name` for the thumbnail's picture: the container with its two
// children, each on its own line, no declaration. E_FAIL when the thumbnail has no picture or its
// header is not a 32-bit picture of a sane size; E_POINTER for a null thumbnail or name. A blob
// that cannot be written is left out.
HRESULT WriteThumbnailElement(LPCWSTR name, IThumbnail* thumbnail, std::u16string& text);

// Reads a thumbnail element (its sub-document text) into a thumbnail with SetFromBitmap. The
// header must give 0 < width, height <= 16384 and 32 bits, and ImageData, when present, must
// restore to exactly width x height x 4 bytes; a missing ImageData gives zero pixels. E_FAIL when
// the text or the data is not acceptable, E_POINTER for a null thumbnail; otherwise the
// thumbnail's answer. The text is taken by value: the element is parsed in it, not in a copy.
HRESULT ReadThumbnailElement(std::u16string text, IThumbnail* thumbnail);
