// Connections through the proxies of the test support: an HTTP CONNECT tunnel and SOCKS5, with
// and without credentials, and every way they refuse.
#include <gtest/gtest.h>

#include <string>

#include "ConnectionEvents.h"
#include "jqcontrols/Base64.h"
#include "jqcontrols/KQTCPClient.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/TestProxies.h"

using testsupport::LoopbackServer;
using testsupport::ProxyCredentials;
using testsupport::Script;
using testsupport::ServerOptions;
using testsupport::Socks5Behaviour;

namespace {

// Connects clients through scripted HTTP CONNECT and SOCKS5 proxies and checks the bytes the
// proxies received, the events and the errors. The global ProxySettings carries the choice of
// proxy, with kind 1 for HTTP and 2 for SOCKS5, so a test fills it before its client connects.
// ExpectTunnelTo then proves a working tunnel by an exchange with the target's Echo script.
// Demanding, Forcing and Replying each build a SOCKS5 proxy that departs from the default in one
// setting. The two kinds fail differently: a refusing HTTP proxy makes Connect return false, while
// a SOCKS5 refusal arrives as an ESocksProxyError.
Socks5Behaviour Demanding(const ProxyCredentials& credentials) {
    Socks5Behaviour behaviour;
    behaviour.required = credentials;
    return behaviour;
}

Socks5Behaviour Forcing(unsigned char method) {
    Socks5Behaviour behaviour;
    behaviour.forcedMethod = method;
    return behaviour;
}

Socks5Behaviour Replying(unsigned char code) {
    Socks5Behaviour behaviour;
    behaviour.replyCode = code;
    return behaviour;
}

class ProxiedConnection : public ::testing::Test {
protected:
    // The settings are global, so without this reset the next test in the process would still go
    // through a proxy that is gone.
    void TearDown() override { ProxySettings = TKQProxyInfo{}; }

    // Points ProxySettings at `proxy`; only connections made afterwards use it.
    static void UseProxy(std::uint8_t kind, const LoopbackServer& proxy,
                         const ProxyCredentials& credentials = {}) {
        ProxySettings = TKQProxyInfo{
            kind, proxy.Host(), proxy.Port(), credentials.userName, credentials.password, {}};
    }

    // Connects `client` to `target` and checks the tunnel by one exchange.
    static void ExpectTunnelTo(TKQTCPClient& client, const LoopbackServer& target) {
        client.SetHost(target.Host());
        client.SetPort(target.Port());
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_TRUE(client.Connect());
        // "ping" and the CR LF that SendText adds make 6 bytes, the very text that Echo waits for.
        EXPECT_EQ(client.SendText("ping"), 6);
        std::string line;
        ASSERT_TRUE(client.ReadLn(line, 5000));
        EXPECT_EQ(line, "pong");
    }

    static Script Echo() { return Script().ReceiveUntil("ping\r\n").Send("pong\r\n").HoldOpen(); }
};

TEST_F(ProxiedConnection, TunnelsThroughAnHttpProxy) {
    LoopbackServer target(Echo().Handler());
    LoopbackServer proxy(testsupport::HttpConnectProxy());
    UseProxy(1, proxy);
    TKQTCPClient client;
    ConnectionEvents events(client);
    EXPECT_TRUE(client.IsHTTPProxy());
    EXPECT_TRUE(client.UsesProxy());
    ExpectTunnelTo(client, target);
    // Reaching the proxy and then the target counts as one connection to the owner.
    EXPECT_EQ(events.connects, 1);
    // The proxy also receives what passes through the tunnel, such as the "ping" line, so the
    // comparison stops after the first blank line; the 4 is the length of its CR LF CR LF.
    EXPECT_EQ(proxy.Received().substr(0, proxy.Received().find("\r\n\r\n") + 4),
              "CONNECT 127.0.0.1:" + target.Port() + " HTTP/1.0\r\n\r\n");
}

TEST_F(ProxiedConnection, HttpProxyGetsCredentialsAndBracketedAddresses) {
    // The colon and the space are deliberate test data: Basic credentials split at the first
    // colon, so a password may contain more of them and is encoded unchanged.
    const ProxyCredentials credentials{"user", "pa:ss word"};
    LoopbackServer target(Echo().Handler(), ServerOptions{.ipv6 = true});
    LoopbackServer proxy(testsupport::HttpConnectProxy(credentials));
    UseProxy(1, proxy, credentials);
    TKQTCPClient client;
    ExpectTunnelTo(client, target);
    // An IPv6 address needs the brackets, as its own colons could not be told from the one before
    // the port.
    EXPECT_EQ(proxy.Received().substr(0, proxy.Received().find("\r\n\r\n") + 4),
              "CONNECT [::1]:" + target.Port() + " HTTP/1.0\r\nProxy-Authorization: Basic " +
                  EncodeBase64("user:pa:ss word") + "\r\n\r\n");
}

TEST_F(ProxiedConnection, RefusedHttpProxyIsDrainedAndClosed) {
    LoopbackServer target(Echo().Handler());
    LoopbackServer proxy(testsupport::HttpConnectProxy(ProxyCredentials{"user", "secret"}));
    UseProxy(1, proxy, {"user", "wrong"});
    TKQTCPClient client;
    ConnectionEvents events(client);
    client.SetHost(target.Host());
    client.SetPort(target.Port());
    EXPECT_FALSE(client.Connect());
    EXPECT_FALSE(client.Connected());
    // The TCP connection to the proxy did exist, but without a tunnel no connect is reported.
    EXPECT_EQ(events.connects, 0);
    // The proxy's answer passes through the receive event; the status line up to the space after
    // 407 is 13 characters long.
    EXPECT_EQ(events.received.substr(0, 13), "HTTP/1.0 407 ");
    EXPECT_EQ(events.received.substr(events.received.size() - 4), "\r\n\r\n");  // header drained
    EXPECT_EQ(target.Accepted(), 0);
}

TEST_F(ProxiedConnection, TunnelsThroughSocks5WithAndWithoutCredentials) {
    // Both tunnels of this test end at the same target, one after the other, hence two
    // connections.
    LoopbackServer target(Echo().Handler(), ServerOptions{.maxConnections = 2});
    {
        LoopbackServer proxy(testsupport::Socks5Proxy());
        UseProxy(2, proxy);
        TKQTCPClient client;
        EXPECT_FALSE(client.IsHTTPProxy());
        ExpectTunnelTo(client, target);
    }
    const ProxyCredentials credentials{"someone", "s3cret"};
    LoopbackServer proxy(testsupport::Socks5Proxy(Demanding(credentials)));
    UseProxy(2, proxy, credentials);
    TKQTCPClient client;
    ExpectTunnelTo(client, target);
    // The login message is a version byte 1, then each text behind its length: 7 for "someone" and
    // 6 for "s3cret".
    const std::string login = std::string("\x01\x07", 2) + "someone\x06s3cret";
    EXPECT_NE(proxy.Received().find(login), std::string::npos);
}

TEST_F(ProxiedConnection, Socks5RefusalsRaiseTheirMessagesAndClose) {
    struct Case {
        const char* label;
        Socks5Behaviour behaviour;
        // What the client is given, separate from what the proxy demands; an empty value means it
        // has no credentials to offer.
        ProxyCredentials offered;
        const char* message;
    };
    const ProxyCredentials required{"user", "secret"};
    // In the second case the client has credentials but the proxy picks method 0, no
    // authentication, which the client did not offer and must not accept. The cases from "general
    // failure" on get past the login and fail by the reply code, where 1 to 8 each have their own
    // message and 9 stands for any code without one.
    const Case cases[] = {
        {"no acceptable method", Demanding(required), {}, "Invalid socks authentication method."},
        {"another method than offered", Forcing(0), required,
         "Invalid socks authentication method."},
        {"wrong password",
         Demanding(required),
         {"user", "guess"},
         "Authentication error to socks server."},
        {"general failure", Replying(1), {}, "General SOCKS server failure."},
        {"ruleset", Replying(2), {}, "Connection not allowed by ruleset."},
        {"network", Replying(3), {}, "Network unreachable."},
        {"host", Replying(4), {}, "Host unreachable."},
        {"refused", Replying(5), {}, "Connection refused."},
        {"TTL", Replying(6), {}, "TTL expired."},
        {"command", Replying(7), {}, "Command not supported."},
        {"address type", Replying(8), {}, "Address type not supported."},
        {"unknown", Replying(9), {}, "Unknown socks error."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer proxy(testsupport::Socks5Proxy(c.behaviour));
        UseProxy(2, proxy, c.offered);
        TKQTCPClient client;
        client.SetHost("127.0.0.1");
        // Each case is expected to end in the talk with the proxy, so nothing has to listen on the
        // target's port.
        client.SetPort("9");
        try {
            client.Connect();
            // Without this line a Connect that returned normally would pass unnoticed. An
            // exception of another type is not caught here and fails the test as well.
            ADD_FAILURE() << "no exception";
        } catch (const ESocksProxyError& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
        // The exception must not leave a half-open connection to the proxy behind.
        EXPECT_FALSE(client.Connected());
    }
}

TEST_F(ProxiedConnection, SilentSocks5ProxyTimesOut) {
    LoopbackServer proxy(Script().HoldOpen().Handler());
    UseProxy(2, proxy);
    TKQTCPClient client;
    // The proxy accepts the TCP connection and then stays silent, so this limit is used up waiting
    // for its first answer and not by the connect.
    client.Socket().ConnectTimeout = 200;
    client.SetHost("127.0.0.1");
    client.SetPort("9");
    // Two checks in one: the inner catch compares the message, and the rethrow lets EXPECT_THROW
    // check the type.
    EXPECT_THROW(
        {
            try {
                client.Connect();
            } catch (const ESocksProxyError& error) {
                EXPECT_STREQ(error.what(), "timeout");
                throw;
            }
        },
        ESocksProxyError);
    // The proxy step takes its time limit from the socket's ConnectTimeout.
    EXPECT_EQ(client.Proxy().Timeout, 200);
}

TEST_F(ProxiedConnection, Socks5RefusesTextsTooLongForTheirLengthByte) {
    struct Case {
        const char* label;
        std::string host;
        ProxyCredentials credentials;
    };
    // SOCKS5 sends each length in one byte, which ends at 255. A length of 256 would be cut to 0
    // and the text after it misread.
    const std::string tooLong(256, 'a');
    const std::string longest(255, 'a');
    // In the last case both credentials just fit, so only the host is at fault. It belongs to a
    // later message than the login, yet it must be checked before the first byte is sent.
    const Case cases[] = {
        {"host", tooLong, {}},
        {"user name", "127.0.0.1", {tooLong, "p"}},
        {"password", "127.0.0.1", {"u", tooLong}},
        {"both at the limit but the host over it", tooLong, {longest, longest}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer proxy(testsupport::Socks5Proxy());
        UseProxy(2, proxy, c.credentials);
        TKQTCPClient client;
        client.SetHost(c.host);
        client.SetPort("9");
        // These texts are refused by a plain false; an exception here would fail the test.
        EXPECT_FALSE(client.Connect());
        EXPECT_FALSE(client.Connected());
        EXPECT_EQ(proxy.Received(), "");  // refused before anything was sent
    }
}

TEST_F(ProxiedConnection, UnknownProxyKindConnectsNowhere) {
    LoopbackServer target(Echo().Handler());
    // Only the kind is set, to a value that is neither 1 nor 2.
    ProxySettings.Kind = 3;
    TKQTCPClient client;
    client.SetHost(target.Host());
    client.SetPort(target.Port());
    // An unknown kind must not fall back to a direct connection, which would go round the proxy
    // the user asked for. The target is reachable, so the count of 0 below proves that none was
    // tried.
    EXPECT_FALSE(client.Connect());
    EXPECT_EQ(target.Accepted(), 0);
}

}  // namespace
