// In-process network servers for tests: they listen only on 127.0.0.1 or ::1 at an ephemeral
// port, serve a bounded number of connections, each on its own thread, optionally over TLS, and
// end everything after a watchdog (10 seconds unless the options say otherwise) so that no test
// can hang on them.
//
// A server runs one handler per accepted connection. `Script` builds the common handler: replay
// bytes (whole, or split into TCP segments at chosen offsets), pause, wait for the client's bytes
// up to a marker, close. The proxies of TestProxies.h are handlers too.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "testsupport/TestCertificates.h"

typedef struct ssl_st SSL;

namespace testsupport {

using Clock = std::chrono::steady_clock;

// One accepted connection as its handler sees it. Every wait ends at the server's watchdog.
class ServerConnection {
public:
    using Recorder = std::function<void(std::string_view)>;
    ServerConnection(int fd, SSL* tls, Clock::time_point deadline, Recorder record);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    int Fd() const { return m_fd; }
    bool Send(std::string_view bytes);
    // Up to `capacity` bytes as they arrive; empty when the peer closed or the watchdog fired.
    std::string ReceiveSome(std::size_t capacity = 16384);
    // Reads until `marker` has arrived; what was read (marker included) goes to `text`. Bytes past
    // the marker are kept for the next read.
    bool ReceiveUntil(std::string_view marker, std::string& text);
    bool ReceiveExactly(std::size_t count, std::string& bytes);
    // True while the peer keeps the connection open (waits at most `milliseconds`).
    bool PeerStillOpen(int milliseconds);
    void Close();
    Clock::time_point Deadline() const { return m_deadline; }

private:
    bool WaitFor(short events);
    std::string ReadRaw(std::size_t capacity);

    int m_fd;
    SSL* m_tls;
    Clock::time_point m_deadline;
    Recorder m_record;
    std::string m_unread;
};

using ConnectionHandler = std::function<void(ServerConnection&)>;

// Steps replayed to each connection in order; the connection is closed after the last one.
class Script {
public:
    Script& Send(std::string bytes);
    // Sends `bytes` as separate TCP segments cut at `offsets`, with a short pause between them.
    Script& SendSplit(std::string bytes, std::vector<std::size_t> offsets);
    Script& Pause(int milliseconds);
    Script& ReceiveUntil(std::string marker);
    // Holds the connection open until the peer closes it (or the watchdog fires).
    Script& HoldOpen();
    ConnectionHandler Handler() const;

private:
    std::vector<std::function<bool(ServerConnection&)>> m_steps;
};

struct ServerOptions {
    bool ipv6 = false;
    int maxConnections = 4;
    std::optional<ServerIdentity> tls{};  // serve TLS with this identity
    std::string tlsCipherSuites{};        // TLS 1.3 suites to offer, OpenSSL's default when empty
    std::chrono::seconds watchdog{10};    // everything ends this long after the start
    bool recordReceived = true;           // keep what clients send for Received()
};

class LoopbackServer {
public:
    explicit LoopbackServer(ConnectionHandler handler, ServerOptions options = {});
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    std::string Host() const { return m_ipv6 ? "::1" : "127.0.0.1"; }
    std::string Port() const { return std::to_string(m_port); }
    int Accepted() const { return m_accepted.load(); }
    // TLS handshakes the server started and the client did not complete, waiting up to `patience`
    // for the server's side to reach at least `atLeast` of them: a client that gives up first
    // returns before the server's thread has judged the handshake.
    int FailedHandshakes(int atLeast = 0,
                         std::chrono::milliseconds patience = std::chrono::seconds(5)) const;
    // Everything handlers were sent by clients through ServerConnection reads, in order (empty
    // unless the options record it).
    std::string Received() const;

private:
    void AcceptLoop();
    void Serve(int fd);
    void Record(std::string_view bytes);

    ConnectionHandler m_handler;
    bool m_ipv6;
    int m_maxConnections;
    bool m_recordReceived;
    std::shared_ptr<void> m_tlsContext;
    int m_listener = -1;
    int m_port = 0;
    Clock::time_point m_deadline;
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_accepted{0};
    std::atomic<int> m_failedHandshakes{0};
    mutable std::mutex m_mutex;
    std::vector<int> m_open;
    std::vector<std::thread> m_workers;
    std::string m_received;
    std::thread m_acceptor;
};

// Connects to `host`:`port` (numeric addresses or "localhost"); -1 on failure. For proxies and
// benchmarks that need a client socket of their own.
int ConnectLoopback(const std::string& host, const std::string& port);

}  // namespace testsupport
