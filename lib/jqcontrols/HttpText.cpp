/*
 * Takes URLs apart, picks pieces out of header text and encodes text for URLs, forms and HTML.
 * ParseURL settles the scheme, cuts off the authority and then finds host and port, leaving
 * bracketed addresses to SplitBracketedHost. URLEncode and FormURLEncode differ only in the
 * character test they hand to PercentEncode. No state is kept between calls, and letters and
 * digits are tested as ASCII ranges, so the bytes of a multi-byte UTF-8 character count as
 * neither.
 */
#include "jqcontrols/HttpText.h"

#include "AsciiText.h"
#include "jqcontrols/HttpDates.h"

namespace {

// ASCII classes, whatever the process locale says of bytes above 127.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsLetterOrDigit(char c) {
    return IsDigit(c) || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

}  // namespace

bool HasControlCharacter(std::string_view text) {
    for (char c : text) {
        // Without the cast a UTF-8 byte such as 0xC3 would be negative where char is signed, and
        // would pass for a control character.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

bool IsHttpToken(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        const bool letterOrDigit =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letterOrDigit && std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

// A "%" is left alone, so the parts of a URL that are already encoded are not encoded twice: "a
// b%20c" becomes "a%20b%20c".
std::string EncodeSpaces(std::string_view url) {
    std::string encoded;
    encoded.reserve(url.size());
    for (char c : url) {
        if (c == ' ') {
            encoded += "%20";
        } else {
            encoded += c;
        }
    }
    return encoded;
}

std::string ExtractURLDir(std::string_view url) {
    const std::size_t slash = url.rfind('/');
    return std::string(slash == std::string_view::npos ? url : url.substr(0, slash));
}

std::string TextAfterChar(std::string_view text, int position, char character) {
    // A position outside the text yields an empty result; FirstDigitRun instead raises a position
    // below 1 to 1.
    if (position < 1 || static_cast<std::size_t>(position) > text.size()) return {};
    const std::size_t at = text.find(character, static_cast<std::size_t>(position - 1));
    return at == std::string_view::npos ? std::string() : Trim(text.substr(at + 1));
}

std::string FirstDigitRun(std::string_view text, int position) {
    if (position < 1) position = 1;
    std::size_t start = static_cast<std::size_t>(position - 1);
    while (start < text.size() && !IsDigit(text[start])) ++start;
    std::size_t end = start;
    while (end < text.size() && IsDigit(text[end])) ++end;
    // With a position past the end, start lies beyond the text and substr would throw, so it is
    // held to the size. For "ab12c" from position 1, start is 2 and end is 4, which gives "12".
    return std::string(text.substr(start < text.size() ? start : text.size(), end - start));
}

namespace {

// Only the text is folded to lower case, so the prefix must be passed in lower case.
bool StartsWithLower(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (LowerAscii(text[i]) != prefix[i]) return false;
    }
    return true;
}

// "[address]" or "[address]:port": the address without brackets and the port.
bool SplitBracketedHost(std::string_view authority, TParsedURL& parts) {
    const std::size_t close = authority.find(']');
    // A "]" at index 1 means an empty address, "[]", which is refused. In "[::1]:8080" it is at
    // index 4, which gives host "::1" and port "8080".
    if (close == std::string_view::npos || close < 2) return false;
    const std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after.front() != ':') return false;
    parts.host = std::string(authority.substr(1, close - 1));
    if (!after.empty()) parts.port = std::string(after.substr(1));
    return true;
}

}  // namespace

bool ParseURL(std::string_view url, TParsedURL& parts) {
    std::string defaultPort;
    std::size_t start;
    if (StartsWithLower(url, "http://")) {
        start = 7;
    } else if (StartsWithLower(url, "https://")) {
        start = 8;
        defaultPort = "443";
    } else {
        return false;
    }
    const std::string_view rest = url.substr(start);
    const std::size_t slash = rest.find('/');
    // Without a slash the length is npos, so the authority takes all of the rest.
    std::string_view authority = rest.substr(0, slash);
    // User information ("user:password@") names no host and is never sent: it ends at the last
    // "@" before any "?" or "#".
    const std::size_t at = authority.substr(0, authority.find_first_of("?#")).rfind('@');
    if (at != std::string_view::npos) authority.remove_prefix(at + 1);
    // Filled separately and moved out only at the end, so the caller's parts keep their old values
    // when the result is false.
    TParsedURL parsed;
    parsed.authority = std::string(authority);
    if (!authority.empty() && authority.front() == '[') {
        if (!SplitBracketedHost(authority, parsed)) return false;
    } else {
        // Only a colon of the authority, and only one before any "?", starts a port.
        const std::size_t colon = authority.find(':');
        // Without a "?" find returns npos, the largest value, so a colon that was found passes the
        // comparison.
        const bool hasPort = colon != std::string_view::npos && colon < authority.find('?');
        parsed.host = std::string(hasPort ? authority.substr(0, colon) : authority);
        if (hasPort) parsed.port = std::string(authority.substr(colon + 1));
    }
    if (parsed.port.empty()) parsed.port = defaultPort;
    parsed.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    parts = std::move(parsed);
    return true;
}

std::string PercentEncode(std::string_view text, bool (*kept)(char), bool spaceAsPlus) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The test is asked first, so a space that it accepts stays a space even with spaceAsPlus.
        if (kept(c)) {
            encoded += c;
        } else if (c == ' ' && spaceAsPlus) {
            encoded += '+';
        } else {
            encoded += '%';
            // The unsigned value keeps both indexes within 0 to 15: 0xE9 gives 14 and 9, hence
            // "%E9". A negative char would index outside kHex.
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 15];
        }
    }
    return encoded;
}

// Neither "%" nor "+" is kept, so a literal plus becomes "%2B" and stays distinct from an encoded
// space. Text that is already encoded is encoded again: "%20" becomes "%2520".
std::string URLEncode(std::string_view text) {
    return PercentEncode(
        text,
        [](char c) {
            return IsLetterOrDigit(c) ||
                   std::string_view("!$'()*-.@_").find(c) != std::string_view::npos;
        },
        true);
}

std::string FormURLEncode(std::string_view text) {
    return PercentEncode(
        text,
        [](char c) {
            return IsLetterOrDigit(c) || std::string_view("*-._").find(c) != std::string_view::npos;
        },
        true);
}

// One pass over the input, so the ampersands it adds are not encoded again, but an entity already
// in the text is: "&lt;" becomes "&amp;lt;".
std::string HTMLEncode(std::string_view text) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&':
                encoded += "&amp;";
                break;
            case '<':
                encoded += "&lt;";
                break;
            case '>':
                encoded += "&gt;";
                break;
            case '"':
                encoded += "&quot;";
                break;
            default:
                encoded += c;
        }
    }
    return encoded;
}
