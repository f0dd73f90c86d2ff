// Proxy servers for tests, as handlers of a LoopbackServer: an HTTP proxy that opens CONNECT
// tunnels and a SOCKS5 proxy (RFC 1928) with optional user name and password (RFC 1929). Both
// relay only to targets on the loopback interface, so a test can never reach outside.
#pragma once

#include <optional>
#include <string>

#include "testsupport/LoopbackServer.h"

namespace testsupport {

struct ProxyCredentials {
    std::string userName;
    std::string password;
};

// Answers a CONNECT request with 200 and relays, or with 407 (and a few header lines) when
// `required` credentials are missing or wrong.
ConnectionHandler HttpConnectProxy(std::optional<ProxyCredentials> required = std::nullopt);

struct Socks5Behaviour {
    ProxyCredentials required{};  // demand this user name and password (none when empty)
    std::optional<unsigned char> forcedMethod =
        std::nullopt;             // answer the greeting with this method instead
    unsigned char replyCode = 0;  // a connect reply code other than 0 refuses
};

ConnectionHandler Socks5Proxy(Socks5Behaviour behaviour = {});

// The "Proxy-Authorization" value a client sends for `credentials` (Basic, base64 with padding).
std::string BasicAuthorization(const ProxyCredentials& credentials);

}  // namespace testsupport
