// Text conversion between UTF-16 (the libraries' text), UTF-8 (the OS boundary: paths, file names)
// and 8-bit code pages, and cutting UTF-16 text to a size. UTF-8 is converted by our own strict
// codec; every other encoding goes through iconv.
//
// "The ANSI code page" of the original platform is Windows-1252 here; it is only used to decode
// 8-bit text of unknown origin. Decoding never fails: an undecodable byte becomes U+FFFD. Encoding
// substitutes '?' for a character the target cannot hold and reports the loss.
#pragma once

#include <string>
#include <string_view>

#include "win/comlite.h"
#include "win/vectorwidth.h"

namespace win {

inline constexpr const char* kAnsiCodePage = "WINDOWS-1252";

// Decodes bytes in the named encoding (an iconv name). False when iconv does not know the name;
// the output is then empty.
WIN_API bool DecodeText(std::string_view encoding, std::string_view bytes, std::u16string& text);

// Encodes UTF-16 text in the named encoding. False when iconv does not know the name. `lossy`
// (optional) is set when a character had to be replaced by '?'.
WIN_API bool EncodeText(std::string_view encoding, std::u16string_view text, std::string& bytes,
                        bool* lossy = nullptr);

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are invalid, and each invalid
// byte becomes U+FFFD. Returns false when some input was invalid.
WIN_API bool DecodeUtf8(std::string_view bytes, std::u16string& text);

// DecodeUtf8 on the path `width` names (runs of ASCII widened 16 or 32 bytes at a time, or every
// byte on its own), or the widest this processor runs if that is narrower. All give the same
// text. For tests and benchmarks.
WIN_API bool DecodeUtf8(std::string_view bytes, std::u16string& text, VectorWidth width);

// Encodes UTF-16 text as UTF-8; a lone surrogate becomes '?'. Returns false when one did.
WIN_API bool EncodeUtf8(std::u16string_view text, std::string& bytes);

constexpr bool IsSurrogate(char32_t value) {
    return value >= 0xD800 && value <= 0xDFFF;
}
constexpr bool IsHighSurrogate(char32_t value) {
    return value >= 0xD800 && value <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t value) {
    return value >= 0xDC00 && value <= 0xDFFF;
}

// What ReadCodePoint gives for a lone surrogate.
inline constexpr char32_t kNoCodePoint = static_cast<char32_t>(-1);

// The code point at text[i], joining a surrogate pair (which then takes two units); a lone
// surrogate gives kNoCodePoint. Moves i past what it read.
WIN_API char32_t ReadCodePoint(std::u16string_view text, std::size_t& i);

// Appends a code point (at most U+10FFFF, no surrogate) as one unit or a surrogate pair.
WIN_API void AppendUtf16(char32_t value, std::u16string& out);

// The length of `text` cut to at most `maxUnits` units, one less where the cut would fall between
// the two halves of a surrogate pair: what a fixed-size field or buffer may hold of a text.
WIN_API std::size_t CutLength(std::u16string_view text, std::size_t maxUnits);
// The same for UTF-8 bytes: never inside a multi-byte sequence.
WIN_API std::size_t CutLength(std::string_view bytes, std::size_t maxBytes);

WIN_API std::u16string Utf8ToUtf16(std::string_view bytes);
WIN_API std::string Utf16ToUtf8(std::u16string_view text);
WIN_API std::u16string AnsiToUtf16(std::string_view bytes);
WIN_API std::string Utf16ToAnsi(std::u16string_view text, bool* lossy = nullptr);

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
WIN_API bool IsValidUtf8(std::string_view bytes);

}  // namespace win
