/*
 * Opens a connection's socket straight to its target or through a proxy, and negotiates the tunnel
 * on it. Connect chooses the way by Kind; for a proxy it opens the socket to the proxy's own
 * address, so the target's name travels as text inside the request and is not resolved here. The
 * tunnel routines send and read through the owning connection and leave closing the socket to
 * Connect, which also sets the Timeout that bounds their waits for a reply.
 */
#include "jqcontrols/KQTCPProxy.h"

#include "HttpNumbers.h"
#include "jqcontrols/Base64.h"
#include "jqcontrols/HttpText.h"
#include "jqcontrols/KQTCPClient.h"

TKQProxyInfo ProxySettings;

namespace {

// A proxy that sends header lines without end must not hold the connection.
constexpr int kMaxReplyHeaderLines = 256;
// SOCKS5 sends each of these texts with a one-byte length.
constexpr std::size_t kMaxSocksText = 255;

// Called only for a reply code other than 0, which means success and is filtered out by
// TunnelSocks5.
const char* SocksReplyText(unsigned char code) {
    switch (code) {
        case 1:
            return "General SOCKS server failure.";
        case 2:
            return "Connection not allowed by ruleset.";
        case 3:
            return "Network unreachable.";
        case 4:
            return "Host unreachable.";
        case 5:
            return "Connection refused.";
        case 6:
            return "TTL expired.";
        case 7:
            return "Command not supported.";
        case 8:
            return "Address type not supported.";
        default:
            return "Unknown socks error.";
    }
}

// The CONNECT target: an IPv6 literal goes in brackets so its colons are not read as the port's.
std::string TunnelTarget(const std::string& host, const std::string& port) {
    return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
}

// The length must fit one byte: "abc" becomes 03 followed by the text, but 256 characters would
// wrap to a length of 0. TunnelSocks5 checks the sizes before it calls this.
std::string LengthPrefixed(const std::string& text) {
    std::string prefixed(1, static_cast<char>(text.size()));
    prefixed += text;
    return prefixed;
}

}  // namespace

namespace {

[[noreturn]] void RaiseSocksError(const char* message) {
    throw ESocksProxyError(QString::fromUtf8(message));
}

}  // namespace

// Takes effect at the next Connect; a socket that is already open stays as it is.
void TKQTCPProxy::Assign(const TKQProxyInfo& info) {
    Kind = info.Kind;
    Host = info.Host;
    Port = info.Port;
    UserName = info.UserName;
    Password = info.Password;
}

bool TKQTCPProxy::Connect(const std::string& host, const std::string& port) {
    TTcpClientEx& socket = m_owner.Socket();
    // A socket without a connect time-out (0) gives 10000 here, so a silent proxy cannot hold the
    // negotiation for ever.
    Timeout = socket.ConnectTimeout != 0 ? socket.ConnectTimeout : kDefaultTimeout;
    if (Kind == 0) {
        socket.RemoteHost = host;
        socket.RemotePort = port;
        // Open fires the socket's OnConnect itself, so the direct way does not call RaiseConnect.
        return socket.Open();
    }
    if (Kind != 1 && Kind != 2) return false;
    socket.RemoteHost = Host;
    socket.RemotePort = Port;
    if (!socket.Open()) return false;
    bool tunnelled;
    try {
        tunnelled = Kind == 1 ? TunnelHTTP(host, port) : TunnelSocks5(host, port);
    } catch (...) {
        // A half-negotiated socket must not be taken for an open connection later.
        socket.Close();
        throw;
    }
    if (!tunnelled) {
        socket.Close();
        return false;
    }
    // Raised only now because the target is not reachable until the tunnel stands; the socket's
    // own connect merely reached the proxy.
    m_owner.RaiseConnect();
    return true;
}

bool TKQTCPProxy::TunnelHTTP(const std::string& host, const std::string& port) {
    if (!m_owner.Socket().Active()) return false;
    std::string request = "CONNECT " + TunnelTarget(host, port) + " HTTP/1.0\r\n";
    if (HasCredentials()) {
        request += "Proxy-Authorization: Basic " + EncodeBase64(UserName + ":" + Password) + "\r\n";
    }
    request += "\r\n";
    if (m_owner.Send(request.data(), static_cast<int>(request.size())) <= 0 ||
        !m_owner.WaitForData(Timeout)) {
        return false;
    }
    bool accepted = false;
    std::string line;
    if (m_owner.ReadLn(line, Timeout)) {
        // Searching after the first space keeps the digits of the protocol version out of the
        // status: in "HTTP/1.0 200 OK" the space is at 8 and the search starts at 9.
        const std::size_t space = line.find(' ');
        accepted =
            space != std::string::npos && FirstDigitRun(line, static_cast<int>(space) + 1) == "200";
    }
    // The rest of the reply header, up to its empty line.
    for (int lines = 0; lines < kMaxReplyHeaderLines && m_owner.WaitForData(10); ++lines) {
        // Header lines left unread would be taken for the target's first bytes by whoever reads
        // next. The verdict is already in `accepted`, so how this loop ends does not change it.
        if (!m_owner.ReadLn(line, 0) || line.empty()) break;
    }
    return accepted;
}

// Collects a reply that may arrive in pieces: of 5 bytes, 2 may come first and the next read asks
// for 3. Each wait gets the full Timeout. Silence raises, while a closed or failed connection
// returns false; Connect closes the socket in both cases.
bool TKQTCPProxy::ReceiveExactly(char* buffer, int count) {
    for (int got = 0; got < count;) {
        if (!m_owner.WaitForData(Timeout)) RaiseSocksError("timeout");
        const int received = m_owner.Receive(buffer + got, count - got);
        if (received <= 0) return false;
        got += received;
    }
    return true;
}

bool TKQTCPProxy::TunnelSocks5(const std::string& host, const std::string& port) {
    if (!m_owner.Socket().Active()) return false;
    const bool credentials = HasCredentials();
    // Longer texts do not fit their one-byte lengths: refused, never cut.
    if (host.size() > kMaxSocksText ||
        (credentials && (UserName.size() > kMaxSocksText || Password.size() > kMaxSocksText))) {
        return false;
    }
    // Just one method is offered, so the proxy's answer must name exactly that one; anything else
    // is a refusal.
    const char method = credentials ? 2 : 0;
    const char greeting[3] = {5, 1, method};
    if (m_owner.Send(greeting, 3) != 3) return false;
    char reply[2];
    if (!ReceiveExactly(reply, 2)) return false;
    if (reply[1] != method) RaiseSocksError("Invalid socks authentication method.");
    if (credentials) {
        std::string login(1, '\x01');
        login += LengthPrefixed(UserName);
        login += LengthPrefixed(Password);
        if (m_owner.Send(login.data(), static_cast<int>(login.size())) <= 0) return false;
        if (!ReceiveExactly(reply, 2)) return false;
        if (reply[1] != 0) RaiseSocksError("Authentication error to socks server.");
    }
    int portNumber = DecimalOr(port, 0);
    // Only 16 bits fit the request: without this check 70000 would go out as port 4464.
    if (portNumber < 0 || portNumber > 65535) portNumber = 0;
    // The explicit length 4 keeps the zero byte, which would otherwise end the text after two
    // bytes. The port follows the host with its high byte first: 443 is sent as 1, 187.
    const std::string request = std::string("\x05\x01\x00\x03", 4) + LengthPrefixed(host) +
                                static_cast<char>(portNumber >> 8) +
                                static_cast<char>(portNumber & 0xff);
    if (m_owner.Send(request.data(), static_cast<int>(request.size())) <= 0) return false;
    // Five bytes are the four fixed ones and the first of the bound address, enough to tell how
    // long the rest is.
    char head[5];
    if (!ReceiveExactly(head, 5)) return false;
    if (head[1] != 0) RaiseSocksError(SocksReplyText(static_cast<unsigned char>(head[1])));
    int rest;
    switch (head[3]) {
        case 1:
            // One address byte is already in `head`, so 3 of the 4 IPv4 bytes remain, and 15 of 16
            // for IPv6, each with 2 for the port. For a name, that byte is its length.
            rest = 3 + 2;
            break;
        case 3:
            rest = static_cast<unsigned char>(head[4]) + 2;
            break;
        case 4:
            rest = 15 + 2;
            break;
        default:
            return false;  // a bound address of unknown length: the stream cannot be followed
    }
    // Sized for the longest case, a name of 255 bytes and the port. The content is not used, but
    // it must be read off so that the target's data comes next.
    char tail[kMaxSocksText + 2];
    return ReceiveExactly(tail, rest);
}
