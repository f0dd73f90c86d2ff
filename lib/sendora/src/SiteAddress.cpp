/*
 * Splits an address into the host, port, authority and path a request needs, or answers nothing
 * when a rule is broken. ParseSiteAddress lets ParseURL split the text, then goes back to the text
 * itself for what the parser does not report, a missing path or a user name, and passes the parts
 * to the small tests above it. No state is shared between calls.
 */
#include "SiteAddress.h"

#include <arpa/inet.h>

#include <algorithm>
#include <charconv>

#include "jqcontrols/HttpText.h"

namespace {

// Only text is folded to lower case, so the prefix has to be given in lower case.
bool StartsWithNoCase(std::string_view text, std::string_view lowerPrefix) {
    if (text.size() < lowerPrefix.size()) return false;
    for (std::size_t i = 0; i < lowerPrefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lowerPrefix[i]) return false;
    }
    return true;
}

bool IsHostCharacter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_';
}

bool IsIpv6Character(char c) {
    return (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F') || (c >= '0' && c <= '9') || c == ':' ||
           c == '.';
}

bool AllOf(std::string_view text, bool (*test)(char)) {
    for (char c : text) {
        if (!test(c)) return false;
    }
    return true;
}

std::optional<std::uint16_t> ParsePort(std::string_view text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text: "80x" stops early and is refused, as are 0 and 65536.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1 ||
        value > 65535)
        return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
    // The length check turns the prefix test into a full match.
    if (host.size() == 9 && StartsWithNoCase(host, "localhost")) return true;
    // inet_pton needs a terminating zero, which a string_view does not promise.
    const std::string text(host);
    unsigned char bytes[16];
    if (inet_pton(AF_INET, text.c_str(), bytes) == 1) return bytes[0] == 127;
    static constexpr unsigned char kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0,
                                                     0, 0, 0, 0, 0, 0, 0, 1};
    return inet_pton(AF_INET6, text.c_str(), bytes) == 1 &&
           std::equal(bytes, bytes + 16, kLoopback6);
}

std::optional<SiteAddress> ParseSiteAddress(std::string_view url) {
    TParsedURL parts;
    if (HasControlCharacter(url) || url.find(' ') != std::string_view::npos ||
        !ParseURL(url, parts) || parts.host.empty())
        return std::nullopt;
    // ParseURL gives "/" for an address without a path; the protocol needs one written out.
    const std::size_t start = url.find("://") + 3;
    // With the scheme "https" and a four-letter host, start is 8 and slash is 12; host and port
    // lie between them.
    const std::size_t slash = url.find('/', start);
    if (slash == std::string_view::npos) return std::nullopt;
    // The site never names a user in its addresses, and the parser leaves one out of the host:
    // an address that names one is refused rather than used without it.
    if (url.substr(start, slash - start).find('@') != std::string_view::npos) return std::nullopt;
    if (parts.authority.back() == ':') return std::nullopt;
    // parts.host has lost its brackets, so the authority tells an IPv6 literal from a name.
    const bool bracketed = parts.authority.front() == '[';
    if (!AllOf(parts.host, bracketed ? IsIpv6Character : IsHostCharacter)) return std::nullopt;

    SiteAddress address;
    address.secure = StartsWithNoCase(url, "https://");
    if (!address.secure && !IsLoopbackHost(parts.host)) return std::nullopt;
    if (parts.port.empty()) {
        address.port = address.secure ? 443 : 80;
    } else {
        const std::optional<std::uint16_t> port = ParsePort(parts.port);
        if (!port) return std::nullopt;
        address.port = *port;
    }
    address.host = std::move(parts.host);
    address.authority = std::move(parts.authority);
    address.path = std::move(parts.path);
    return address;
}
