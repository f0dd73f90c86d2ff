// URL and header-text helpers of the HTTP client and the two web encodings it uses (cookie values,
// form-part names). 8-bit text is UTF-8 bytes; every function is pure.
#pragma once

#include <string>
#include <string_view>

// A byte below 0x20 or DEL: in a request line or header it would end the line and start one of its
// own.
bool HasControlCharacter(std::string_view text);
// A method or header name: one or more token characters (RFC 9110, section 5.6.2).
bool IsHttpToken(std::string_view text);
// Every space as "%20"; nothing else changes.
std::string EncodeSpaces(std::string_view url);
// The text before the last "/" (the whole URL when it has none).
std::string ExtractURLDir(std::string_view url);
// The trimmed text after the first `character` at or after the 1-based `position`; empty when
// there is none.
std::string TextAfterChar(std::string_view text, int position, char character);
// The first run of decimal digits at or after the 1-based `position`; empty when there is none.
std::string FirstDigitRun(std::string_view text, int position);

struct TParsedURL {
    // host, and ":" with the port when the URL names one; user information is left out
    std::string authority;
    std::string host;  // an IPv6 literal without its brackets
    std::string port;  // "443" for https without a port, empty for http without one
    std::string path;  // from the first "/" on; "/" when the URL has none
};
// Splits an http or https URL; false for any other scheme or a broken IPv6 literal.
bool ParseURL(std::string_view url, TParsedURL& parts);

// Every byte `kept` refuses as "%XX" (upper-case hexadecimal digits), except a space as "+" when
// `spaceAsPlus`.
std::string PercentEncode(std::string_view text, bool (*kept)(char), bool spaceAsPlus);
// A-Z, a-z, 0-9 and ! $ ' ( ) * - . @ _ kept, space as "+", every other byte "%XX".
std::string URLEncode(std::string_view text);
// A value of an application/x-www-form-urlencoded body: A-Z, a-z, 0-9 and * - . _ kept, space as
// "+", every other byte "%XX".
std::string FormURLEncode(std::string_view text);
// "&", "<", ">" and the double quote as entities.
std::string HTMLEncode(std::string_view text);
