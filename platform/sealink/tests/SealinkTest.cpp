// The TLS library on its own: its table's slot layout, and sessions against loopback TLS servers
// made with a test authority that OpenSSL's default store is pointed at.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <string>

#include "sealink/Sealink.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"

using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerIdentity;
using testsupport::ServerOptions;

namespace {

TEST(SealinkTable, SlotsSitAtTheirMachineWordOffsets) {
    constexpr std::size_t word = sizeof(void*);
    static_assert(offsetof(TSSLFunctions, ClientMethod) == 3 * word);
    static_assert(offsetof(TSSLFunctions, NewContext) == 6 * word);
    static_assert(offsetof(TSSLFunctions, Connect) == 11 * word);
    static_assert(offsetof(TSSLFunctions, Shutdown) == 14 * word);
    static_assert(offsetof(TSSLFunctions, Peek) == 16 * word);
    static_assert(offsetof(TSSLFunctions, LastErrorText) == 19 * word);
    TSSLFunctions table{};
    ASSERT_EQ(CreateSSLInterface(&table), 1);
    EXPECT_EQ(table.Unused1, nullptr);
    EXPECT_EQ(table.Unused15, nullptr);
    for (const void* slot :
         {(const void*)table.LibraryStartup, (const void*)table.ClientMethod,
          (const void*)table.NewContext, (const void*)table.NewSession, (const void*)table.Connect,
          (const void*)table.Read, (const void*)table.Write, (const void*)table.Peek,
          (const void*)table.SetHost, (const void*)table.Pending, (const void*)table.LastErrorText})
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(CreateSSLInterface(nullptr), 0);
}

class SealinkSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateSSLInterface(&m_ssl), 1);
        m_certificates.TrustTestAuthority();
        m_ssl.LibraryStartup();
        m_context = m_ssl.NewContext(m_ssl.ClientMethod());
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override {
        EndSession();
        m_ssl.FreeContext(m_context);
    }

    void EndSession() {
        if (m_session) m_ssl.FreeSession(m_session);
        if (m_fd >= 0) close(m_fd);
        m_session = nullptr;
        m_fd = -1;
    }

    // Opens a non-blocking session to `server`, naming the server `name` (none when null), and
    // runs the handshake to its end; answers the final handshake result.
    int Handshake(const LoopbackServer& server, const char* name) {
        m_fd = testsupport::ConnectLoopback(server.Host(), server.Port());
        fcntl(m_fd, F_SETFL, O_NONBLOCK);
        m_session = m_ssl.NewSession(m_context);
        m_ssl.AttachSocket(m_session, m_fd);
        if (name) {
            EXPECT_EQ(m_ssl.SetHost(m_session, name), 1);
        }
        return Repeat([&] { return m_ssl.Connect(m_session); });
    }

    template <typename Call>
    int Repeat(Call call) {
        for (int round = 0; round < 200; ++round) {
            const int result = call();
            if (result != SealinkWantRead && result != SealinkWantWrite) return result;
            pollfd entry{m_fd, short(result == SealinkWantRead ? POLLIN : POLLOUT), 0};
            poll(&entry, 1, 50);
        }
        return SealinkError;
    }

    std::string ErrorText() const { return m_ssl.LastErrorText(m_session); }

    testsupport::ScratchFolder m_scratch;
    testsupport::TestCertificates m_certificates{m_scratch.Path()};
    TSSLFunctions m_ssl{};
    SealinkHandle m_context = nullptr;
    SealinkHandle m_session = nullptr;
    int m_fd = -1;
};

TEST_F(SealinkSession, ExchangesDataWithATrustedServerAndReportsPendingBytes) {
    LoopbackServer server(Script().ReceiveUntil("ping").Send("pong and more").HoldOpen().Handler(),
                          ServerOptions{.tls = m_certificates.localhost});
    ASSERT_EQ(Handshake(server, "localhost"), 1) << ErrorText();
    EXPECT_EQ(Repeat([&] { return m_ssl.Write(m_session, "ping", 4); }), 4);
    char buffer[5];
    ASSERT_EQ(Repeat([&] { return m_ssl.Read(m_session, buffer, 4); }), 4);
    EXPECT_EQ(std::string(buffer, 4), "pong");
    EXPECT_EQ(m_ssl.Pending(m_session), 9);
    EXPECT_EQ(m_ssl.Peek(m_session, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), " and ");
    EXPECT_EQ(m_ssl.Read(m_session, buffer, 0), SealinkError);
}

TEST_F(SealinkSession, WritingToAPeerThatHasGoneFailsWithoutSigpipe) {
    // The server drops the connection without TLS's closing alert, and is gone before the test
    // writes (its own writes must not meet the default SIGPIPE action either).
    {
        LoopbackServer server([](testsupport::ServerConnection& c) { shutdown(c.Fd(), SHUT_RDWR); },
                              ServerOptions{.tls = m_certificates.localhost});
        ASSERT_EQ(Handshake(server, "localhost"), 1) << ErrorText();
    }
    signal(SIGPIPE, SIG_DFL);  // as in a program that never set it: SIGPIPE would end it
    const std::string block(16384, 'x');
    int result = 1;
    for (int round = 0; round < 50 && result > 0; ++round) {
        result = Repeat([&] { return m_ssl.Write(m_session, block.data(), 16384); });
    }
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(result, SealinkError);
}

TEST_F(SealinkSession, RefusesAHandshakeWithoutAServerName) {
    LoopbackServer server(Script().HoldOpen().Handler(),
                          ServerOptions{.tls = m_certificates.localhost});
    EXPECT_EQ(Handshake(server, nullptr), SealinkError);
    EXPECT_NE(ErrorText().find("no server name"), std::string::npos);
    EXPECT_EQ(m_ssl.SetHost(m_session, ""), 0);
}

struct PeerCase {
    const char* label;
    ServerIdentity testsupport::TestCertificates::*identity;
    const char* name;
    const char* reason;  // nullptr: accepted
};

TEST_F(SealinkSession, ChecksChainValidityAndNameOrAddress) {
    using C = testsupport::TestCertificates;
    const PeerCase cases[] = {
        {"name", &C::localhost, "localhost", nullptr},
        {"IPv4 literal", &C::localhost, "127.0.0.1", nullptr},
        {"other name", &C::otherName, "localhost", "hostname mismatch"},
        {"address not in the certificate", &C::localhost, "127.0.0.2", "IP address mismatch"},
        {"expired", &C::expired, "localhost", "certificate has expired"},
        {"self-signed", &C::selfSigned, "localhost", "self-signed certificate"},
        {"unknown issuer", &C::unknownIssuer, "localhost", "unable to get local issuer"},
    };
    for (const PeerCase& peer : cases) {
        SCOPED_TRACE(peer.label);
        LoopbackServer server(Script().HoldOpen().Handler(),
                              ServerOptions{.tls = m_certificates.*peer.identity});
        const int result = Handshake(server, peer.name);
        if (!peer.reason) {
            EXPECT_EQ(result, 1) << ErrorText();
        } else {
            EXPECT_EQ(result, SealinkError);
            EXPECT_NE(ErrorText().find(peer.reason), std::string::npos) << ErrorText();
        }
        EndSession();
    }
}

}  // namespace
