// Binary data inside the libraries' XML files: the bytes are compressed with zlib (level 9) and
// the compressed stream is written in base64, 80 characters a line. The length of the original
// bytes is not stored; the reader knows it or a bound on it. CXmlHandle::ReadBlob and WriteBlob
// are built on the two text functions here.
#pragma once

#include <string>
#include <string_view>

#include "win/comlite.h"

// The base64 text of the zlib stream of `bytes`. False for no bytes, or when the stream would
// not fit `count` + 100 bytes (data that deflate cannot shrink is refused).
bool EncodeBlobText(const BYTE* bytes, DWORD count, std::u16string& text);

// Restores bytes from such a text into `buffer`: `length` gives its capacity and receives the
// bytes produced. An empty text gives 0 bytes and true; a damaged stream or a buffer too small
// gives false.
bool DecodeBlobText(std::u16string_view text, BYTE* buffer, DWORD& length);
