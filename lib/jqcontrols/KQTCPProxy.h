// TKQTCPProxy: how one TKQTCPClient reaches its target: directly, through an HTTP proxy's CONNECT
// tunnel, or through a SOCKS5 proxy (RFC 1928) with an optional user name and password
// (RFC 1929). Every connection copies the process-wide ProxySettings when it is created; nothing
// in the program fills them, so the program connects directly.
#pragma once

#include <cstdint>
#include <string>

#include "vcl/Exceptions.h"
#include "vcl/Object.h"

class TKQTCPClient;

struct TKQProxyInfo {
    std::uint8_t Kind = 0;  // 0 direct, 1 HTTP proxy, 2 SOCKS5 proxy; any other connects nowhere
    std::string Host;
    std::string Port;      // decimal text
    std::string UserName;  // empty: no credentials
    std::string Password;
    std::string Reserved;  // kept in the record, not used by connections
};

// Read by every new connection; written only before connections are made.
extern TKQProxyInfo ProxySettings;

// A SOCKS5 proxy refused or broke the negotiation; the message says how.
VCL_EXCEPTION_CLASS(ESocksProxyError, Exception);

class TKQTCPProxy : public TObject {
public:
    // Each proxy reply is awaited this long when the socket has no connect time-out.
    static constexpr int kDefaultTimeout = 10000;

    explicit TKQTCPProxy(TKQTCPClient& owner) : m_owner(owner) {}

    void Assign(const TKQProxyInfo& info);
    // Opens the owner's socket to `host`:`port`, through the proxy when there is one. SOCKS5
    // failures raise ESocksProxyError (the socket is closed first); every other failure is false.
    bool Connect(const std::string& host, const std::string& port);
    bool HasCredentials() const { return !UserName.empty(); }
    bool TunnelHTTP(const std::string& host, const std::string& port);
    bool TunnelSocks5(const std::string& host, const std::string& port);

    std::uint8_t Kind = 0;
    std::string Host;
    std::string Port;
    std::string UserName;
    std::string Password;
    int Timeout = kDefaultTimeout;

private:
    bool ReceiveExactly(char* buffer, int count);

    TKQTCPClient& m_owner;
};
