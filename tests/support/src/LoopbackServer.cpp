/*
 * Serves scripted connections on a loopback port, in plain TCP or TLS. An acceptor thread gives
 * each accepted socket a worker thread, which wraps it in a ServerConnection and runs the handler;
 * a Script builds such a handler from a list of steps. One deadline, set at construction, bounds
 * the whole server: when it passes, or the server is destroyed, the acceptor shuts down the open
 * sockets so that blocked workers wake. m_mutex guards the list of open sockets and the recorded
 * bytes, which several threads use.
 */
#include "testsupport/LoopbackServer.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace testsupport {
namespace {

int MillisecondsUntil(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Never negative, because poll takes a negative timeout as waiting without end.
    return static_cast<int>(std::max<long long>(0, left.count()));
}

void SleepUntilOr(Clock::time_point deadline, int milliseconds) {
    const auto wake = std::min(deadline, Clock::now() + std::chrono::milliseconds(milliseconds));
    std::this_thread::sleep_until(wake);
}

int OpenListener(bool ipv6, int& port) {
    const int fd = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw std::runtime_error("loopback server: no socket");
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // The zeroed address leaves the port at 0, so the system picks a free one; getsockname below
    // reads back which.
    sockaddr_storage address{};
    socklen_t length;
    if (ipv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_loopback;
        length = sizeof *v6;
    } else {
        auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
        v4->sin_family = AF_INET;
        v4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        length = sizeof *v4;
    }
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 16) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        throw std::runtime_error("loopback server: cannot listen");
    }
    port = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                      : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    return fd;
}

std::shared_ptr<void> MakeServerContext(const ServerIdentity& identity,
                                        const std::string& cipherSuites) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // An empty cipher suite list keeps OpenSSL's defaults. On failure the context may be null,
    // which SSL_CTX_free accepts.
    if (!context ||
        SSL_CTX_use_certificate_chain_file(context, identity.certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, identity.key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        (!cipherSuites.empty() && SSL_CTX_set_ciphersuites(context, cipherSuites.c_str()) != 1)) {
        SSL_CTX_free(context);
        throw std::runtime_error("loopback server: bad TLS identity");
    }
    return std::shared_ptr<void>(context, [](void* p) { SSL_CTX_free(static_cast<SSL_CTX*>(p)); });
}

}  // namespace

ServerConnection::ServerConnection(int fd, SSL* tls, Clock::time_point deadline, Recorder record)
    : m_fd(fd), m_tls(tls), m_deadline(deadline), m_record(std::move(record)) {}

ServerConnection::~ServerConnection() {
    Close();
}

// Ends the conversation but leaves the descriptor open, because its number is still listed in
// m_open; Serve closes it. A repeated call finds m_tls null and only shuts the socket down again.
void ServerConnection::Close() {
    if (m_tls) {
        SSL_shutdown(m_tls);
        SSL_free(m_tls);
        m_tls = nullptr;
    }
    if (m_fd >= 0) shutdown(m_fd, SHUT_RDWR);
}

// Also true when the peer has hung up or the socket has an error; the read or write that follows
// then reports it.
bool ServerConnection::WaitFor(short events) {
    pollfd entry{m_fd, events, 0};
    return poll(&entry, 1, MillisecondsUntil(m_deadline)) == 1;
}

// Loops because one write may take only part of the bytes. The TLS branch does not wait with a
// timeout of its own; a blocked SSL_write ends when AcceptLoop shuts the socket down.
bool ServerConnection::Send(std::string_view bytes) {
    while (!bytes.empty()) {
        long sent;
        if (m_tls) {
            sent = SSL_write(m_tls, bytes.data(), static_cast<int>(bytes.size()));
        } else {
            if (!WaitFor(POLLOUT)) return false;
            sent = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        }
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// Returns an empty string for a timeout, a closed peer and an error alike. Bytes are recorded
// here, where they leave the socket, so those put back in m_unread are not recorded twice.
std::string ServerConnection::ReadRaw(std::size_t capacity) {
    std::string bytes(capacity, '\0');
    long count;
    if (m_tls) {
        // Bytes OpenSSL has already decrypted no longer show up in poll, so waiting for the socket
        // could stall with data at hand.
        if (SSL_pending(m_tls) == 0 && !WaitFor(POLLIN)) return {};
        count = SSL_read(m_tls, bytes.data(), static_cast<int>(capacity));
    } else {
        if (!WaitFor(POLLIN)) return {};
        count = recv(m_fd, bytes.data(), capacity, 0);
    }
    bytes.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
    if (m_record) m_record(bytes);
    return bytes;
}

std::string ServerConnection::ReceiveSome(std::size_t capacity) {
    if (!m_unread.empty()) return std::exchange(m_unread, {});
    return ReadRaw(capacity);
}

// If "head\r\n\r\nabc" arrives and the marker is the blank line, text ends with the marker and
// "abc" stays in m_unread for the next read. On failure text holds all that came.
bool ServerConnection::ReceiveUntil(std::string_view marker, std::string& text) {
    std::string buffer = std::exchange(m_unread, {});
    std::size_t found;
    // Searches the joined buffer, so a marker split between two reads is found.
    while ((found = buffer.find(marker)) == std::string::npos) {
        const std::string more = ReadRaw(16384);
        if (more.empty()) {
            text = buffer;
            return false;
        }
        buffer += more;
    }
    const std::size_t end = found + marker.size();
    text = buffer.substr(0, end);
    m_unread = buffer.substr(end);
    return true;
}

// With 10 unread bytes and a count of 4, no read takes place and 6 bytes go back to m_unread. On
// failure bytes holds the incomplete data.
bool ServerConnection::ReceiveExactly(std::size_t count, std::string& bytes) {
    bytes = std::exchange(m_unread, {});
    while (bytes.size() < count) {
        const std::string more = ReadRaw(count - bytes.size());
        if (more.empty()) return false;
        bytes += more;
    }
    m_unread = bytes.substr(count);
    bytes.resize(count);
    return true;
}

// A silent peer counts as open until the deadline. A readable socket may mean data or a close, so
// it is read to tell them apart, and any data is kept in m_unread.
bool ServerConnection::PeerStillOpen(int milliseconds) {
    if (!m_unread.empty()) return true;
    pollfd entry{m_fd, POLLIN, 0};
    if (poll(&entry, 1, std::min(milliseconds, MillisecondsUntil(m_deadline))) == 0) {
        return Clock::now() < m_deadline;
    }
    m_unread = ReadRaw(16384);
    return !m_unread.empty();
}

Script& Script::Send(std::string bytes) {
    m_steps.push_back([bytes = std::move(bytes)](ServerConnection& c) { return c.Send(bytes); });
    return *this;
}

// Offsets count from the start of bytes: "abcdef" cut at 2 and 4 goes out as "ab", "cd" and "ef",
// with 40 ms between them.
Script& Script::SendSplit(std::string bytes, std::vector<std::size_t> offsets) {
    m_steps.push_back(
        [bytes = std::move(bytes), offsets = std::move(offsets)](ServerConnection& c) {
            std::size_t start = 0;
            for (std::size_t cut : offsets) {
                // Skips cuts that are out of order, repeated or past the end.
                if (cut <= start || cut > bytes.size()) continue;
                if (!c.Send(std::string_view(bytes).substr(start, cut - start))) return false;
                start = cut;
                SleepUntilOr(c.Deadline(), 40);
            }
            return c.Send(std::string_view(bytes).substr(start));
        });
    return *this;
}

Script& Script::Pause(int milliseconds) {
    m_steps.push_back([milliseconds](ServerConnection& c) {
        SleepUntilOr(c.Deadline(), milliseconds);
        return true;
    });
    return *this;
}

// Drops the text up to the marker, but later bytes stay available to the next step.
Script& Script::ReceiveUntil(std::string marker) {
    m_steps.push_back([marker = std::move(marker)](ServerConnection& c) {
        std::string ignored;
        return c.ReceiveUntil(marker, ignored);
    });
    return *this;
}

// Lasts until the peer closes or the deadline passes. Each round takes the bytes that
// PeerStillOpen kept, as otherwise it would report an open peer from them forever.
Script& Script::HoldOpen() {
    m_steps.push_back([](ServerConnection& c) {
        while (c.PeerStillOpen(50)) c.ReceiveSome();
        return true;
    });
    return *this;
}

ConnectionHandler Script::Handler() const {
    // The steps are copied, so the handler does not depend on the Script living on. The first step
    // that fails ends the connection.
    return [steps = m_steps](ServerConnection& connection) {
        for (const auto& step : steps) {
            if (!step(connection)) return;
        }
    };
}

LoopbackServer::LoopbackServer(ConnectionHandler handler, ServerOptions options)
    : m_handler(std::move(handler)),
      m_ipv6(options.ipv6),
      m_maxConnections(options.maxConnections),
      m_recordReceived(options.recordReceived),
      m_deadline(Clock::now() + options.watchdog) {
    // A client that goes away mid-write must fail the write, not end the test program.
    signal(SIGPIPE, SIG_IGN);
    if (options.tls) m_tlsContext = MakeServerContext(*options.tls, options.tlsCipherSuites);
    // Listening begins before the constructor returns, so a client can connect at once, even if
    // the acceptor thread has not run yet.
    m_listener = OpenListener(m_ipv6, m_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

LoopbackServer::~LoopbackServer() {
    m_stopping = true;
    // The acceptor goes first: it alone adds to m_workers, and its last act wakes the workers
    // joined next.
    m_acceptor.join();
    for (std::thread& worker : m_workers) worker.join();
}

std::string LoopbackServer::Received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void LoopbackServer::Record(std::string_view bytes) {
    std::lock_guard lock(m_mutex);
    m_received += bytes;
}

void LoopbackServer::AcceptLoop() {
    while (!m_stopping && Clock::now() < m_deadline && m_accepted < m_maxConnections) {
        pollfd entry{m_listener, POLLIN, 0};
        // The short timeout lets the loop notice m_stopping.
        if (poll(&entry, 1, 20) != 1) continue;
        const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        ++m_accepted;
        {
            std::lock_guard lock(m_mutex);
            // Listed before the worker starts, because Serve expects to find the descriptor there
            // when it removes it.
            m_open.push_back(fd);
        }
        m_workers.emplace_back([this, fd] { Serve(fd); });
    }
    // Once the connection limit is reached, new clients are refused while accepted ones go on.
    close(m_listener);
    while (!m_stopping && Clock::now() < m_deadline) SleepUntilOr(m_deadline, 20);
    // Watchdog or end of the test: wake every handler still waiting on its peer.
    std::lock_guard lock(m_mutex);
    for (int fd : m_open) shutdown(fd, SHUT_RDWR);
}

void LoopbackServer::Serve(int fd) {
    const int on = 1;
    // Sends small writes without delay, so the pieces of SendSplit are not held back to be merged.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    SSL* tls = nullptr;
    bool ready = true;
    if (m_tlsContext) {
        tls = SSL_new(static_cast<SSL_CTX*>(m_tlsContext.get()));
        SSL_set_fd(tls, fd);
        ready = SSL_accept(tls) == 1;
        if (!ready) ++m_failedHandshakes;
    }
    {
        // This scope destroys the connection, and with it the TLS session, before the descriptor
        // is closed below.
        ServerConnection::Recorder record;
        if (m_recordReceived) record = [this](std::string_view bytes) { Record(bytes); };
        ServerConnection connection(fd, tls, m_deadline, std::move(record));
        if (ready) m_handler(connection);
    }
    std::lock_guard lock(m_mutex);
    // Removal and close share one lock. Otherwise the system could reuse the number while it is
    // still listed, and AcceptLoop would shut down an unrelated socket.
    m_open.erase(std::find(m_open.begin(), m_open.end(), fd));
    close(fd);
}

// A client may see its handshake fail before the worker has counted it, so this waits up to
// patience for the count. The result may still be below atLeast.
int LoopbackServer::FailedHandshakes(int atLeast, std::chrono::milliseconds patience) const {
    const auto deadline = Clock::now() + patience;
    while (m_failedHandshakes.load() < atLeast && Clock::now() < deadline)
        SleepUntilOr(deadline, 5);
    return m_failedHandshakes.load();
}

int ConnectLoopback(const std::string& host, const std::string& port) {
    addrinfo hints{};
    hints.ai_socktype = SOCK_STREAM;
    // Any host but localhost must be a numeric address, so no name lookup takes place for it.
    hints.ai_flags = host == "localhost" ? 0 : AI_NUMERICHOST;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), port.c_str(), &hints, &found) != 0) return -1;
    int fd = -1;
    // localhost can resolve to both an IPv6 and an IPv4 address; each is tried until one connects.
    // The caller owns the returned descriptor, and -1 means none did.
    for (addrinfo* entry = found; entry && fd < 0; entry = entry->ai_next) {
        fd = socket(entry->ai_family, entry->ai_socktype | SOCK_CLOEXEC, entry->ai_protocol);
        if (fd >= 0 && connect(fd, entry->ai_addr, entry->ai_addrlen) != 0) {
            close(fd);
            fd = -1;
        }
    }
    freeaddrinfo(found);
    return fd;
}

}  // namespace testsupport
