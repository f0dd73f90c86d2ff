// The network transport's receive path: 256 MiB from a loopback server through
// TKQTCPClient.Receive in 8192-byte reads, plain and over TLS (AES-128-GCM), beside a bare recv
// loop and a bare SSL_read loop reading the same server's stream in the same run; and TLS
// handshakes per second through the connection class.
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "BenchAuthority.h"
#include "BenchSupport.h"
#include "ToolSupport.h"
#include "jqcontrols/KQTCPClient.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/TestCertificates.h"

namespace {

using testsupport::LoopbackServer;
using testsupport::ServerConnection;
using testsupport::ServerOptions;

// Streamer sends whole 64 KiB blocks and Report wants this exact total, so the size has to stay a
// multiple of 65536: 268435456 / 65536 = 4096 blocks. Any other size would overshoot and be
// reported as incomplete.
constexpr std::size_t kStreamBytes = 256u << 20;
constexpr int kReadSize = 8192;
constexpr const char* kCipherSuite = "TLS_AES_128_GCM_SHA256";

const testsupport::TestCertificates& Certificates() {
    return bench::BenchCertificates();
}

// One connection is enough for the receive measures, which start a new server in every iteration.
// Fixing the cipher suite keeps both TLS sides on the same cipher, so their times compare.
ServerOptions StreamOptions(bool tls) {
    ServerOptions options;
    options.maxConnections = 1;
    if (tls) {
        options.tls = Certificates().localhost;
        options.tlsCipherSuites = kCipherSuite;
    }
    return options;
}

// A server that sends kStreamBytes and closes.
testsupport::ConnectionHandler Streamer() {
    return [](ServerConnection& connection) {
        const std::string block(1 << 16, 'q');
        for (std::size_t sent = 0; sent < kStreamBytes; sent += block.size()) {
            // A failed send ends the stream early; the reader then counts too few bytes and Report
            // marks the run.
            if (!connection.Send(block)) return;
        }
    };
}

// The receive loops zero their total in each iteration, so bytes is the count of the latest one,
// while the throughput is worked out from the iteration count times the full stream.
void Report(benchmark::State& state, std::size_t bytes) {
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStreamBytes));
    if (bytes != kStreamBytes) state.SkipWithError("the stream arrived incomplete");
}

// Starting the server, connecting and, with TLS, the handshake all fall inside the timed loop, as
// they do in the anchors.
void ReceiveOurs(benchmark::State& state, bool tls) {
    std::size_t total = 0;
    char buffer[kReadSize];
    for (auto _ : state) {
        LoopbackServer server(Streamer(), StreamOptions(tls));
        TKQTCPClient client;
        client.SetHost(tls ? "localhost" : server.Host());
        client.SetPort(server.Port());
        client.SetUseTLS(tls);
        if (!client.Connect()) break;
        total = 0;
        // Zero and negative results both end the loop, so a broken connection looks like the end
        // of the stream here; only the total tells them apart.
        for (int got; (got = client.Receive(buffer, kReadSize)) > 0;) total += got;
    }
    Report(state, total);
    // A ratio of times: 0.9 of the anchor's throughput means at most 1 / 0.9, about 1.11, of its
    // time.
    bench::GoalRatio(state, 1 / 0.9);
}

void PlainReceiveOurs(benchmark::State& state) {
    ReceiveOurs(state, false);
}
BENCHMARK(PlainReceiveOurs)->Name("PlainReceive/ours")->Unit(benchmark::kMillisecond);

void PlainReceiveAnchor(benchmark::State& state) {
    std::size_t total = 0;
    char buffer[kReadSize];
    for (auto _ : state) {
        LoopbackServer server(Streamer(), StreamOptions(false));
        const int fd = testsupport::ConnectLoopback(server.Host(), server.Port());
        total = 0;
        for (long got; (got = recv(fd, buffer, kReadSize, 0)) > 0;) total += got;
        close(fd);
    }
    Report(state, total);
    bench::Anchor(state, "recv");
}
BENCHMARK(PlainReceiveAnchor)->Name("PlainReceive/anchor")->Unit(benchmark::kMillisecond);

void TlsReceiveOurs(benchmark::State& state) {
    ReceiveOurs(state, true);
}
BENCHMARK(TlsReceiveOurs)->Name("TlsReceive/ours")->Unit(benchmark::kMillisecond);

void TlsReceiveAnchor(benchmark::State& state) {
    Certificates();
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // With peer verification on, an unverified certificate makes SSL_connect fail instead of
    // passing unnoticed.
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(context);
    std::size_t total = 0;
    char buffer[kReadSize];
    for (auto _ : state) {
        LoopbackServer server(Streamer(), StreamOptions(true));
        const int fd = testsupport::ConnectLoopback(server.Host(), server.Port());
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        // Two separate settings: this one has the certificate's name checked, the next sends the
        // name to the server in the handshake.
        SSL_set1_host(ssl, "localhost");
        SSL_set_tlsext_host_name(ssl, "localhost");
        // Zeroed before the handshake, so a failed SSL_connect leaves 0 and Report marks the run.
        total = 0;
        if (SSL_connect(ssl) == 1) {
            for (int got; (got = SSL_read(ssl, buffer, kReadSize)) > 0;) total += got;
        }
        SSL_free(ssl);
        // SSL_set_fd leaves the socket with the caller, so SSL_free does not close it.
        close(fd);
    }
    SSL_CTX_free(context);
    Report(state, total);
    bench::Anchor(state, "OpenSSL SSL_read");
}
BENCHMARK(TlsReceiveAnchor)->Name("TlsReceive/anchor")->Unit(benchmark::kMillisecond);

// Full connections (TCP connect, TLS 1.3 handshake with certificate and name checks, close) per
// second.
void TlsHandshakes(benchmark::State& state) {
    ServerOptions options = StreamOptions(true);
    // A single server outlives all iterations here, so the limit of one connection is raised to
    // 1048576.
    options.maxConnections = 1 << 20;
    LoopbackServer server([](ServerConnection& c) { c.PeerStillOpen(5000); }, options);
    TKQTCPClient client;
    client.SetHost("localhost");
    client.SetPort(server.Port());
    client.SetUseTLS(true);
    for (auto _ : state) {
        if (!client.Connect()) {
            state.SkipWithError("handshake failed");
            break;
        }
        client.Close();
    }
    // kIsRate divides the count by the measured time, which gives handshakes per second.
    state.counters["handshakes"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TlsHandshakes)->Name("TlsHandshake/ours")->Unit(benchmark::kMicrosecond)->MinTime(2);

}  // namespace
