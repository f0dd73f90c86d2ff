// TLS connections through the run-time loaded libSealink.so against loopback TLS servers whose
// certificates come from a test authority made for each test.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>

#include "TlsTestFixture.h"
#include "jqcontrols/KQTCPClient.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestProxies.h"

using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerIdentity;
using testsupport::ServerOptions;
using testsupport::TestCertificates;

namespace {

// Checks TLS on top of the TCP client: when the library is loaded, which certificates are
// accepted, and how sessions start, fail, end and are cancelled. Aim switches TLS on before
// Connect, which then succeeds only if the handshake does, and ExpectExchange proves that data
// passes both ways. The loaded library is state of the whole process, so the tests rely on the
// base fixture to set its path beforehand and unload it afterwards. The loader test at the end
// does without the fixture and loads small probe modules instead.
class TlsConnection : public TlsTestFixture {
protected:
    static bool LibraryInProcess() {
        // RTLD_NOLOAD only asks whether the library is already in the process and never loads it.
        void* module = dlopen(SEALINK_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        // A successful dlopen adds a reference even with RTLD_NOLOAD; if it were kept, a later
        // unload could not remove the library.
        if (module) dlclose(module);
        return module != nullptr;
    }

    static void Aim(TKQTCPClient& client, const std::string& host, const LoopbackServer& server) {
        client.SetHost(host);
        client.SetPort(server.Port());
        client.SetUseTLS(true);
    }

    static Script Echo() { return Script().ReceiveUntil("ping\r\n").Send("pong\r\n").HoldOpen(); }

    static void ExpectExchange(TKQTCPClient& client) {
        EXPECT_EQ(client.SendText("ping"), 6);
        std::string line;
        ASSERT_TRUE(client.ReadLn(line, 5000));
        EXPECT_EQ(line, "pong");
    }
};

TEST_F(TlsConnection, PlainConnectionsNeverLoadTheLibrary) {
    LoopbackServer server(Echo().Handler());
    TKQTCPClient client;
    client.SetHost(server.Host());
    client.SetPort(server.Port());
    ASSERT_TRUE(client.Connect());
    ExpectExchange(client);
    EXPECT_FALSE(SSLFunctionsLoaded());
    // Looks at the process itself, so a library loaded by some way other than the client's
    // function table would be found too.
    EXPECT_FALSE(LibraryInProcess());
}

TEST_F(TlsConnection, AcceptsOnlyTrustedCertificatesForTheRightName) {
    struct Case {
        const char* label;
        // A pointer to a member, so a row can name one of the identities while the certificates
        // themselves are made anew for each test.
        ServerIdentity TestCertificates::*identity;
        const char* host;
        bool ipv6;
        bool accepted;
    };
    using C = TestCertificates;
    // The first three rows reach one certificate by name and by both kinds of address, so it has
    // to cover all of them. The refused rows all use "localhost", which works in the first row, so
    // each failure is due to the certificate.
    const Case cases[] = {
        {"trusted leaf by name", &C::localhost, "localhost", false, true},
        {"trusted leaf by IPv4 address", &C::localhost, "127.0.0.1", false, true},
        {"trusted leaf by IPv6 address", &C::localhost, "::1", true, true},
        {"wrong name", &C::otherName, "localhost", false, false},
        {"unknown authority", &C::unknownIssuer, "localhost", false, false},
        {"expired", &C::expired, "localhost", false, false},
        {"self-signed", &C::selfSigned, "localhost", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // c.identity is read first, as the dot binds tighter than `.*`, and then selects the
        // member of m_certificates.
        LoopbackServer server(Echo().Handler(),
                              ServerOptions{.ipv6 = c.ipv6, .tls = m_certificates.*c.identity});
        TKQTCPClient client;
        Aim(client, c.host, server);
        // The three answers must agree: a refused certificate leaves neither a TLS session nor a
        // plain connection that could be used by mistake.
        EXPECT_EQ(client.Connect(), c.accepted);
        EXPECT_EQ(client.Connected(), c.accepted);
        EXPECT_EQ(client.TLSActive(), c.accepted);
        if (c.accepted) ExpectExchange(client);
    }
    EXPECT_TRUE(SSLFunctionsLoaded());
}

TEST_F(TlsConnection, RefusalLeavesOneTraceLineWithTheReason) {
    LoopbackServer server(Echo().Handler(), ServerOptions{.tls = m_certificates.expired});
    TKQTCPClient client;
    Aim(client, "localhost", server);
    // Set just for this connect and removed right after it, so other tests write no trace.
    setenv("QUELLARY_DEBUG_OUTPUT", "1", 1);
    testing::internal::CaptureStderr();
    // An EXPECT and not an ASSERT, because the capture and the variable must be undone even when
    // the check fails.
    EXPECT_FALSE(client.Connect());
    const std::string trace = testing::internal::GetCapturedStderr();
    unsetenv("QUELLARY_DEBUG_OUTPUT");
    // The whole captured text is compared, so a second line or a missing line end fails as well.
    EXPECT_EQ(trace,
              "TLS handshake with localhost failed: certificate verify failed: certificate has "
              "expired\n");
}

TEST_F(TlsConnection, FailedHandshakeLeavesNoSessionAndTheNextConnectStartsAnew) {
    LoopbackServer server(Echo().Handler(),
                          ServerOptions{.maxConnections = 2, .tls = m_certificates.expired});
    TKQTCPClient client;
    Aim(client, "localhost", server);
    EXPECT_FALSE(client.Connect());
    EXPECT_FALSE(client.TLSActive());
    EXPECT_FALSE(client.Connected());
    // UseTLS is the wish and TLSActive the state. The wish survives the failure, so the next
    // Connect tries TLS again and does not go on in plain text.
    EXPECT_TRUE(client.UseTLS());
    EXPECT_FALSE(client.Connect());
    // Two accepted connections show that the second attempt opened a new one.
    EXPECT_EQ(server.Accepted(), 2);
}

TEST_F(TlsConnection, MissingLibraryFailsHttpsOnlyAndIsLookedForAgain) {
    LoopbackServer tlsServer(Echo().Handler(),
                             ServerOptions{.maxConnections = 2, .tls = m_certificates.localhost});
    LoopbackServer plainServer(Echo().Handler());
    // Names a file that does not exist in the scratch folder, which makes loading fail.
    SetSSLLibraryPath((m_scratch.Path() / "libSealink.so").string());
    TKQTCPClient secure;
    Aim(secure, "localhost", tlsServer);
    EXPECT_FALSE(secure.Connect());
    EXPECT_FALSE(secure.Connected());
    EXPECT_FALSE(SSLFunctionsLoaded());

    TKQTCPClient plain;
    plain.SetHost(plainServer.Host());
    plain.SetPort(plainServer.Port());
    ASSERT_TRUE(plain.Connect());
    ExpectExchange(plain);

    SetSSLLibraryPath(SEALINK_LIBRARY);
    // The same client succeeds without being set up again: a failed load is not remembered.
    ASSERT_TRUE(secure.Connect());
    ExpectExchange(secure);
}

// The library holds the code every certificate check runs: a copy another user may have
// changed is refused like a missing one, and taken once only its owner can write it.
TEST_F(TlsConnection, RefusesALibraryOtherUsersMayChange) {
    namespace fs = std::filesystem;
    // A copy, so that changing its permissions leaves the build's own library alone.
    const fs::path library = m_scratch.Path() / "libSealink.so";
    fs::copy_file(SEALINK_LIBRARY, library);
    fs::permissions(library, fs::perms::group_write, fs::perm_options::add);
    SetSSLLibraryPath(library.string());
    EXPECT_EQ(LoadSSLFunctions(), nullptr);
    EXPECT_FALSE(SSLFunctionsLoaded());

    fs::permissions(library, fs::perms::group_write, fs::perm_options::remove);
    // The path is not set again, so the earlier refusal was not stored with it.
    EXPECT_NE(LoadSSLFunctions(), nullptr);
}

TEST_F(TlsConnection, WaitForDataSeesBytesHeldInsideTls) {
    // Both lines go out in one send, so that they can arrive and be decrypted together.
    LoopbackServer server(Script().Send("first\r\nsecond\r\n").HoldOpen().Handler(),
                          ServerOptions{.tls = m_certificates.localhost});
    TKQTCPClient client;
    Aim(client, "localhost", server);
    ASSERT_TRUE(client.Connect());
    std::string line;
    ASSERT_TRUE(client.ReadLn(line, 5000));
    EXPECT_EQ(line, "first");
    // The rest was decrypted with the first line: the socket itself has nothing left.
    EXPECT_FALSE(client.Socket().WaitForData(0));
    // With a time-out of 0 there is no waiting for the network, so the answer must come from the
    // bytes TLS already holds. Asking only the socket would report no data and leave "second"
    // unread.
    EXPECT_TRUE(client.WaitForData(0));
    ASSERT_TRUE(client.ReadLn(line, 5000));
    EXPECT_EQ(line, "second");
    // Only TLS records without data (session tickets) may still come: no data.
    EXPECT_FALSE(client.WaitForData(100));
}

TEST_F(TlsConnection, SwitchingTlsOnAnOpenConnectionAndAfterClose) {
    LoopbackServer server(Echo().Handler(),
                          ServerOptions{.maxConnections = 2, .tls = m_certificates.localhost});
    TKQTCPClient client;
    client.SetHost("localhost");
    client.SetPort(server.Port());
    // Only the TCP connection is made here; the server is waiting for a handshake that has not
    // begun.
    ASSERT_TRUE(client.Connect());
    EXPECT_FALSE(client.TLSActive());
    // On an open connection the setter runs the handshake itself. No plain text may be sent before
    // it, as the server expects TLS from the first byte.
    client.SetUseTLS(true);
    EXPECT_TRUE(client.UseTLS());
    EXPECT_TRUE(client.TLSActive());
    ExpectExchange(client);
    client.Close();
    EXPECT_FALSE(client.TLSActive());
    ASSERT_TRUE(client.Connect());  // TLS stays on for the next connection
    EXPECT_TRUE(client.TLSActive());
    ExpectExchange(client);
    // Unlike Close, which ends the session and keeps the wish for the next connection, StopTLS
    // clears both.
    client.StopTLS();
    EXPECT_FALSE(client.UseTLS());
    EXPECT_FALSE(client.TLSActive());
}

TEST_F(TlsConnection, RunsThroughAProxyTunnel) {
    LoopbackServer target(Echo().Handler(), ServerOptions{.tls = m_certificates.localhost});
    LoopbackServer proxy(testsupport::HttpConnectProxy());
    // Kind 1 is the HTTP tunnel; the empty fields mean no credentials.
    ProxySettings = TKQProxyInfo{1, proxy.Host(), proxy.Port(), {}, {}, {}};
    TKQTCPClient client;
    // The name is the target's, and the certificate is checked against it: the handshake runs
    // through the tunnel with the target and not with the proxy.
    Aim(client, "localhost", target);
    ASSERT_TRUE(client.Connect());
    EXPECT_TRUE(client.TLSActive());
    ExpectExchange(client);
}

TEST_F(TlsConnection, CancelEndsATlsWaitAndHandshakeAtOnce) {
    using namespace std::chrono;
    // Far below the operations' own time-outs (8 s, 30 s), with room for a loaded machine to
    // schedule the woken thread.
    constexpr auto prompt = milliseconds(1000);
    LoopbackServer server(Script().HoldOpen().Handler(),
                          ServerOptions{.maxConnections = 2, .tls = m_certificates.localhost});
    TKQTCPClient client;
    Aim(client, "localhost", server);
    ASSERT_TRUE(client.Connect());
    // The future is declared after the client and so is destroyed before it. Its destructor waits
    // for the thread, which means the client outlives the call even if the ASSERT below leaves the
    // test early.
    auto waiting = std::async(std::launch::async, [&] { return client.WaitForData(8000); });
    ASSERT_EQ(waiting.wait_for(milliseconds(100)), std::future_status::timeout);
    auto cancelled = steady_clock::now();
    client.Cancel();
    EXPECT_FALSE(waiting.get());
    EXPECT_LT(steady_clock::now() - cancelled, prompt);
    client.Close();

    // A server that accepts and never answers the handshake.
    LoopbackServer silent(Script().HoldOpen().Handler());
    TKQTCPClient stuck;
    Aim(stuck, "localhost", silent);
    // The silent server has no TLS, but its TCP connect succeeds, so this call blocks in the
    // handshake. Cancelling there is a different path from cancelling a wait on a finished
    // session.
    auto connecting = std::async(std::launch::async, [&] { return stuck.Connect(); });
    ASSERT_EQ(connecting.wait_for(milliseconds(100)), std::future_status::timeout);
    cancelled = steady_clock::now();
    stuck.Cancel();
    EXPECT_FALSE(connecting.get());
    EXPECT_LT(steady_clock::now() - cancelled, prompt);
}

// A shared library with its own copy of the loader finds libSealink.so beside itself when the
// program folder has none.
TEST(SSLLoader, FindsTheLibraryBesideTheModuleThatHoldsTheLoader) {
    testsupport::ScratchFolder scratch;
    // The second run is the counter-check: with no library beside the probe the load must fail,
    // which shows that the first run did not find one elsewhere.
    for (const bool besideIt : {true, false}) {
        const std::filesystem::path folder = scratch / (besideIt ? "with" : "without");
        std::filesystem::create_directories(folder);
        // Each run loads a probe from its own folder, as the loader searches the place its module
        // was loaded from.
        const std::filesystem::path probe = folder / "libProbe.so";
        std::filesystem::copy_file(SSL_LOADER_PROBE, probe);
        if (besideIt) std::filesystem::copy_file(SEALINK_LIBRARY, folder / "libSealink.so");
        void* module = dlopen(probe.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(module, nullptr) << dlerror();
        // dlsym returns an untyped pointer; the cast must match the probe's signature, no
        // parameters and an int result.
        auto load = reinterpret_cast<int (*)()>(dlsym(module, "ProbeLoadSSL"));
        ASSERT_NE(load, nullptr);
        EXPECT_EQ(load(), besideIt ? 1 : 0);
        // Unloaded before the next run, and before the scratch folder holding the file goes away.
        dlclose(module);
    }
    // The test program's own copy names the folder of the test program.
    EXPECT_EQ(std::filesystem::path(SSLLibraryBesideModule()).parent_path(),
              std::filesystem::canonical("/proc/self/exe").parent_path());
}

}  // namespace
