// Where a request of the upload protocol goes: the parts of an address the library sends to, as
// the HTTP layer needs them to connect and to write the request line and Host header.
//
// Only https addresses with a host are taken, and plain http ones whose host is this computer
// (127.0.0.0/8, ::1, localhost): nothing that carries an account's password or token leaves the
// machine unencrypted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct SiteAddress {
    std::string host;  // an IPv6 literal without its brackets
    std::uint16_t port = 0;
    std::string authority;  // host and port as the address writes them: the Host header's value
    std::string path;       // path and query, from the first "/" on
    bool secure = true;     // https
};

// True for 127.0.0.0/8, ::1 and localhost (letter case ignored).
bool IsLoopbackHost(std::string_view host);

// The parts of an http or https address; nothing for any other scheme, a missing host or path,
// a host that is not a name or an IP literal, a port that is not 1-65535, user information, text
// with a space or control character, and a plain http address to any host but this computer.
std::optional<SiteAddress> ParseSiteAddress(std::string_view url);
