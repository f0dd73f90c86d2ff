// Escaping and unescaping of the libraries' XML text: what CXmlDoc writes into element data and
// attribute values, and what it reads back out of them.
#pragma once

#include <string>
#include <string_view>

// "&" -> "&amp;", "<" -> "&lt;", ">" -> "&gt;"; for an attribute value also '"' -> "&quot;" and
// "'" -> "&apos;". Nothing else changes.
std::u16string EscapeXmlText(std::u16string_view text, bool attribute);
// The same, appending to `out`.
void AppendEscapedXmlText(std::u16string_view text, bool attribute, std::u16string& out);

// Resolves references: "&" followed within 9 characters (all below 128) by ";" is a reference.
// "&#" reads decimal, "&#x" or "&#X" hexadecimal; a name is one of the HTML 4 entities or
// "apos", matched exactly first and then regardless of letter case. A reference to 0, to a
// surrogate, past U+10FFFF or to an unknown name stays in the text as written. Code points above
// U+FFFF become a surrogate pair.
std::u16string UnescapeXmlText(std::u16string_view text);
// The same, appending to `out`.
void AppendUnescapedXmlText(std::u16string_view text, std::u16string& out);
