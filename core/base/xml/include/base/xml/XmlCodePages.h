// The encodings of the libraries' XML files: the encoding names a file may declare (with the
// Windows code page each stands for), the conversions between a code page and UTF-16 that reading
// and writing a file need, and the encoding a text declares.
//
// UTF-16 and UTF-32 are converted by this code, UTF-8 by the platform layer's strict codec; every
// other code page goes through iconv.
// "The ANSI code page" (code page 0) is Windows-1252. A name that the table does not hold, or
// whose code page iconv does not know on this system, is unknown, and callers treat it as ANSI.
// Conversions never fail: an undecodable sequence becomes U+FFFD, an unencodable character '?'
// with the loss flag set.
#pragma once

#include <string>
#include <string_view>

inline constexpr int CODEPAGE_ANSI = 0;
inline constexpr int CODEPAGE_UNKNOWN = -1;
inline constexpr int CODEPAGE_UTF16LE = 1200;
inline constexpr int CODEPAGE_UTF16BE = 1201;
inline constexpr int CODEPAGE_ISO_8859_1 = 28591;
inline constexpr int CODEPAGE_UTF32LE = 12000;
inline constexpr int CODEPAGE_UTF32BE = 12001;
inline constexpr int CODEPAGE_UTF8 = 65001;

// The code page of an encoding name: 0 for an empty name, CODEPAGE_UNKNOWN for a name of 100
// characters or more, one missing from the table, or one iconv cannot convert here. Names compare
// without regard to ASCII letter case; a name beginning "UTF-32" that the table lacks is UTF-32
// in machine order.
int CodePageFromName(std::u16string_view name);

// Bytes per code unit of a code page's files: 2 for UTF-16, 4 for UTF-32, else 1.
int CodePageUnitSize(int codePage);

// Decodes `bytes` in a code page (unknown: ANSI). Returns false when some input was not valid in
// that encoding (it was replaced), true otherwise.
bool DecodeCodePage(int codePage, std::string_view bytes, std::u16string& text);

// Encodes UTF-16 text in a code page (unknown: ANSI). `lossy` is set when a character had to be
// replaced.
void EncodeCodePage(int codePage, std::u16string_view text, std::string& bytes, bool& lossy);

// The encoding a text declares: the "encoding" of an XML declaration at its very start, or, for
// an HTML text, the charset of a <meta http-equiv="Content-Type" content="...; charset=..."> in
// its head. Empty when there is none.
std::u16string GetDeclaredEncoding(std::u16string_view text);
