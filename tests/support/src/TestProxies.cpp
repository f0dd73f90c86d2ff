/*
 * Provides connection handlers that act as an HTTP CONNECT proxy and a SOCKS5 proxy for tests.
 * Each handler runs its handshake, checks credentials if asked to, connects to the target through
 * ConnectTarget and hands both sockets to Relay, which copies bytes until one side ends. Targets
 * other than loopback are refused by their text, without a name lookup, so no test traffic leaves
 * the machine this way.
 */
#include "testsupport/TestProxies.h"

#include <openssl/evp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {
namespace {

bool IsLoopbackTarget(const std::string& host) {
    return host == "localhost" || host == "::1" || host.rfind("127.", 0) == 0;
}

int ConnectTarget(const std::string& host, const std::string& port) {
    return IsLoopbackTarget(host) ? ConnectLoopback(host, port) : -1;
}

// Copies bytes both ways until either side closes or the watchdog fires; closes `target`.
void Relay(ServerConnection& client, int target) {
    pollfd entries[2] = {{client.Fd(), POLLIN, 0}, {target, POLLIN, 0}};
    char buffer[16384];
    while (Clock::now() < client.Deadline()) {
        // The short timeout lets the loop look at the deadline again while both sides are silent.
        if (poll(entries, 2, 50) <= 0) continue;
        if (entries[0].revents) {
            const std::string bytes = client.ReceiveSome();
            // MSG_NOSIGNAL turns a write to a closed target into an error instead of a SIGPIPE
            // that would end the test process.
            if (bytes.empty() || send(target, bytes.data(), bytes.size(), MSG_NOSIGNAL) < 0) break;
        }
        if (entries[1].revents) {
            const long count = recv(target, buffer, sizeof buffer, 0);
            if (count <= 0 || !client.Send(std::string_view(buffer, count))) break;
        }
    }
    close(target);
}

// The leading CR LF ties the name to the start of a line. The 4 skips that CR LF and the colon and
// space; the name must match in case.
std::string HeaderValue(const std::string& header, const std::string& name) {
    const std::size_t at = header.find("\r\n" + name + ": ");
    if (at == std::string::npos) return {};
    const std::size_t start = at + name.size() + 4;
    return header.substr(start, header.find("\r\n", start) - start);
}

void ServeHttpConnect(ServerConnection& client, const std::optional<ProxyCredentials>& required) {
    std::string header;
    if (!client.ReceiveUntil("\r\n\r\n", header) || header.rfind("CONNECT ", 0) != 0) return;
    if (required && HeaderValue(header, "Proxy-Authorization") != BasicAuthorization(*required)) {
        client.Send(
            "HTTP/1.0 407 Proxy Authentication Required\r\n"
            "Proxy-Authenticate: Basic realm=\"loopback\"\r\n"
            "Content-Length: 0\r\n\r\n");
        return;
    }
    const std::size_t start = 8;
    const std::string target = header.substr(start, header.find(' ', start) - start);
    // The last colon splits off the port, since an IPv6 host has colons of its own: "[::1]:443"
    // gives "[::1]", then "::1" without brackets, and port "443".
    const std::size_t colon = target.rfind(':');
    std::string host = target.substr(0, colon);
    if (host.size() > 2 && host.front() == '[') host = host.substr(1, host.size() - 2);
    const int fd = colon == std::string::npos ? -1 : ConnectTarget(host, target.substr(colon + 1));
    if (fd < 0) {
        client.Send("HTTP/1.0 502 Bad Gateway\r\n\r\n");
        return;
    }
    // Sent only once the target is connected, because whatever follows this answer is tunnel data.
    client.Send("HTTP/1.0 200 Connection established\r\nProxy-Agent: loopback\r\n\r\n");
    Relay(client, fd);
}

bool ReadLengthPrefixed(ServerConnection& client, std::string& text) {
    std::string length;
    // The cast keeps lengths above 127 from turning negative where char is signed.
    return client.ReceiveExactly(1, length) &&
           client.ReceiveExactly(static_cast<unsigned char>(length[0]), text);
}

bool Authenticate(ServerConnection& client, const ProxyCredentials& required) {
    std::string version, user, password;
    if (!client.ReceiveExactly(1, version) || !ReadLengthPrefixed(client, user) ||
        !ReadLengthPrefixed(client, password)) {
        return false;
    }
    const bool accepted = user == required.userName && password == required.password;
    // The braces list single characters, so the zero byte that means success stays in the string.
    // The version byte read above is not compared.
    client.Send(std::string{'\x01', accepted ? '\x00' : '\x01'});
    return accepted;
}

std::string Socks5Reply(unsigned char code, unsigned short port) {
    return std::string{'\x05',
                       static_cast<char>(code),
                       '\x00',
                       '\x01',
                       '\x7f',
                       '\x00',
                       '\x00',
                       '\x01',
                       static_cast<char>(port >> 8),
                       static_cast<char>(port & 0xff)};
}

// host must come in empty, as the dots of an IPv4 address are placed by whether it already has
// text. Takes the CONNECT command alone, with an IPv4 address or a name; for anything else the
// handler ends without a reply.
bool ReadSocksTarget(ServerConnection& client, std::string& host, unsigned short& port) {
    std::string request, address, portBytes;
    if (!client.ReceiveExactly(4, request) || request[0] != 5 || request[1] != 1) return false;
    switch (request[3]) {
        case 1:
            if (!client.ReceiveExactly(4, address)) return false;
            for (char part : address) {
                if (!host.empty()) host += '.';
                host += std::to_string(static_cast<unsigned char>(part));
            }
            break;
        case 3:
            if (!ReadLengthPrefixed(client, host)) return false;
            break;
        default:
            return false;
    }
    if (!client.ReceiveExactly(2, portBytes)) return false;
    port = static_cast<unsigned short>(static_cast<unsigned char>(portBytes[0]) << 8 |
                                       static_cast<unsigned char>(portBytes[1]));
    return true;
}

void ServeSocks5(ServerConnection& client, const Socks5Behaviour& behaviour) {
    std::string greeting, methods;
    if (!client.ReceiveExactly(2, greeting) || greeting[0] != 5 ||
        !client.ReceiveExactly(static_cast<unsigned char>(greeting[1]), methods)) {
        return;
    }
    const bool demanding = !behaviour.required.userName.empty();
    const char wanted = demanding ? '\x02' : '\x00';
    // 0xff tells the client that none of its offered methods will do. forcedMethod overrides the
    // choice, even with a method the client did not offer or one that skips the demanded login.
    char method = methods.find(wanted) == std::string::npos ? '\xff' : wanted;
    if (behaviour.forcedMethod) method = static_cast<char>(*behaviour.forcedMethod);
    client.Send(std::string{'\x05', method});
    if (method == '\xff') return;
    if (method == '\x02' && !Authenticate(client, behaviour.required)) return;
    std::string host;
    unsigned short port = 0;
    if (!ReadSocksTarget(client, host, port)) return;
    // A configured failure is sent after the target was read but before any connection to it is
    // made.
    if (behaviour.replyCode != 0) {
        client.Send(Socks5Reply(behaviour.replyCode, 0));
        return;
    }
    const int fd = ConnectTarget(host, std::to_string(port));
    client.Send(Socks5Reply(fd < 0 ? 5 : 0, port));
    if (fd >= 0) Relay(client, fd);
}

}  // namespace

std::string BasicAuthorization(const ProxyCredentials& credentials) {
    const std::string plain = credentials.userName + ":" + credentials.password;
    // Base64 makes 4 characters from each started group of 3 bytes, and EVP_EncodeBlock adds a
    // zero byte. "user:pass" has 9 bytes, so 13 are reserved and the resize keeps 12.
    std::string encoded(4 * ((plain.size() + 2) / 3) + 1, '\0');
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(plain.data()),
                                       static_cast<int>(plain.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return "Basic " + encoded;
}

ConnectionHandler HttpConnectProxy(std::optional<ProxyCredentials> required) {
    // Captured by value, so the handler can outlive this call.
    return [required](ServerConnection& client) { ServeHttpConnect(client, required); };
}

ConnectionHandler Socks5Proxy(Socks5Behaviour behaviour) {
    return [behaviour](ServerConnection& client) { ServeSocks5(client, behaviour); };
}

}  // namespace testsupport
