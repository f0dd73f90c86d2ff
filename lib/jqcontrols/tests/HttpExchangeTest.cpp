// The step-by-step HTTP exchange against loopback servers, plain and over TLS: bodies sent in
// pieces, every status answered with its headers, interim replies, body framing and cap, refused
// header text, header replacement, no cookies, cancel, time-out and a proxy tunnel.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "HttpFixtures.h"
#include "TlsTestFixture.h"
#include "jqcontrols/CookieManager.h"
#include "jqcontrols/HttpExchange.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/TestProxies.h"

using httpfixtures::Response;
using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerOptions;

namespace {

// Each test runs plain (false) and over TLS (true).
class HttpExchangeTest : public TlsTestFixture, public ::testing::WithParamInterface<bool> {
protected:
    // Options without a certificate give a plain server, so the TLS run differs only in this one
    // setting and in what Aim tells the client.
    std::unique_ptr<LoopbackServer> Serve(const Script& script) {
        ServerOptions options;
        if (GetParam()) options.tls = m_certificates.localhost;
        return std::make_unique<LoopbackServer>(script.Handler(), options);
    }

    // Has to run before Begin, and again whenever the same exchange turns to another server, as
    // the time-out test does.
    static void Aim(THttpExchange& exchange, const LoopbackServer& server) {
        exchange.Connection().SetHost(server.Host());
        exchange.Connection().SetPort(server.Port());
        exchange.Connection().SetUseTLS(GetParam());
    }

    // The host and port as the tests pass them to Begin, and as the Host header must repeat them.
    static std::string Authority(const LoopbackServer& server) {
        return server.Host() + ":" + server.Port();
    }
};

TEST_P(HttpExchangeTest, PutSentInThreePiecesArrivesWholeWithItsLength) {
    const std::string pieces[] = {std::string(40000, 'a'), "middle", std::string(70000, 'z')};
    const std::string body = pieces[0] + pieces[1] + pieces[2] + "END";
    // "zEND" occurs only where the last piece ends, so the reply can't leave before the whole body
    // is in. A marker found earlier in the body would let the server answer too soon.
    auto server = Serve(Script().ReceiveUntil("zEND").Send(
        Response("201 Created", {"Location: /objects/7", "Content-Length: 4"}, "made")));
    THttpExchange exchange;
    Aim(exchange, *server);
    // The length is announced up front, 40000 + 6 + 70000 + 3 = 110009 bytes, and the writes below
    // must add up to exactly that.
    ASSERT_TRUE(exchange.Begin("PUT", Authority(*server), "/upload?part=1",
                               {{"Content-Type", "video/mp4"}},
                               static_cast<std::int64_t>(body.size())));
    EXPECT_TRUE(exchange.Write(pieces[0]));
    EXPECT_TRUE(exchange.Write(pieces[1]));
    EXPECT_TRUE(exchange.Write(pieces[2] + "END"));
    ASSERT_EQ(exchange.Finish(), 201);
    EXPECT_EQ(exchange.Header("location"), "/objects/7");
    std::string reply;
    EXPECT_TRUE(exchange.ReadBody(reply, 65535));
    EXPECT_EQ(reply, "made");
    // Compares the request byte for byte, which also fixes the order of the head: Host,
    // Content-Length and Connection first, then the caller's headers.
    EXPECT_EQ(server->Received(), "PUT /upload?part=1 HTTP/1.1\r\nHost: " + Authority(*server) +
                                      "\r\nContent-Length: " + std::to_string(body.size()) +
                                      "\r\nConnection: close\r\nContent-Type: video/mp4\r\n\r\n" +
                                      body);
}

// The head and each piece leave in sends of their own: the socket must not hold a small body back
// (Nagle's algorithm) until the server acknowledges the head.
TEST_P(HttpExchangeTest, SendsWithoutWaitingForAcknowledgements) {
    auto server =
        Serve(Script().ReceiveUntil("form").Send(Response("200 OK", {"Content-Length: 0"})));
    THttpExchange exchange;
    Aim(exchange, *server);
    ASSERT_TRUE(exchange.Begin("POST", Authority(*server), "/login", {}, 4));
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    // Read after Begin, when the connection is open and there is a socket to ask.
    ASSERT_EQ(getsockopt(exchange.Connection().Socket().Handle(), IPPROTO_TCP, TCP_NODELAY,
                         &noDelay, &size),
              0);
    EXPECT_EQ(noDelay, 1);
    EXPECT_TRUE(exchange.Write("form"));
    EXPECT_EQ(exchange.Finish(), 200);
}

TEST_P(HttpExchangeTest, AnswersEveryStatusWithItsHeadersAndBody) {
    struct Case {
        std::string reply;
        int status;
        const char* header;
        const char* value;
        std::string body;
    };
    // The chunked reply carries 5 + 7 + 2 = 14 bytes, with an extension on one size line and a
    // trailer field at the end, neither of which may show up in the body.
    const Case cases[] = {
        {Response("308 Resume Incomplete", {"Range: bytes=0-99", "Content-Length: 0"}), 308,
         "Range", "bytes=0-99", ""},
        {Response("201 Created", {"Location: /v/1", "Content-Length: 5"}, "hello"), 201, "LOCATION",
         "/v/1", "hello"},
        {Response("500 Internal Server Error", {"Content-Length: 4", "Retry-After: 5"}, "oops"),
         500, "Retry-After", "5", "oops"},
        // Not followed: the exchange answers the redirect itself.
        {Response("302 Found", {"Location: http://elsewhere.example/", "Content-Length: 0"}), 302,
         "Location", "http://elsewhere.example/", ""},
        // Interim replies are skipped.
        {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n" +
             Response("200 OK", {"X-Id: 9", "Content-Length: 2"}, "ok"),
         200, "X-Id", "9", "ok"},
        {Response("200 OK", {"Transfer-Encoding: chunked", "X-Kind: chunks"},
                  "5\r\nfirst\r\n7;ext=1\r\n, secon\r\n2\r\nd!\r\n0\r\nTrailer: x\r\n\r\n"),
         200, "x-kind", "chunks", "first, second!"},
        // No length: the body runs to the end of the connection.
        {Response("200 OK", {"X-End: close"}, "until the end"), 200, "X-End", "close",
         "until the end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        auto server = Serve(Script().ReceiveUntil("\r\n\r\n").Send(c.reply));
        THttpExchange exchange;
        Aim(exchange, *server);
        // A length of 0 means there is nothing to write, so Finish can follow at once and the
        // server needs to wait only for the end of the head.
        ASSERT_TRUE(exchange.Begin("POST", Authority(*server), "/", {}, 0));
        ASSERT_EQ(exchange.Finish(), c.status) << int(exchange.LastError());
        EXPECT_EQ(exchange.Status(), c.status);
        // Several cases ask in another letter case than the server sent, so the lookup must ignore
        // case. A header that is absent reads as empty.
        EXPECT_EQ(exchange.Header(c.header), c.value);
        EXPECT_EQ(exchange.Header("Missing"), "");
        std::string body;
        EXPECT_TRUE(exchange.ReadBody(body, 65535));
        EXPECT_EQ(body, c.body);
        // A single accepted connection shows that the redirect was not followed and that no
        // request was repeated.
        EXPECT_EQ(server->Accepted(), 1);
    }
}

// A body exactly as long as the cap is read whole; one byte more fails with TooLarge, or is
// shortened when the caller asks for a cut. The rows cover the three framings: by length, in
// chunks and to the end of the connection.
TEST_P(HttpExchangeTest, BodyOverTheCapFailsOrIsCut) {
    // Two chunks of a, which is 10 in hexadecimal, make 20 bytes, so a cap of 15 falls in the
    // middle of the second one.
    const std::string chunked = "a\r\n0123456789\r\na\r\n0123456789\r\n0\r\n\r\n";
    const std::string twice = "01234567890123456789";
    const struct {
        std::string reply;
        std::int64_t cap;
        bool read;
        std::string whole;
    } cases[] = {
        {Response("200 OK", {"Content-Length: 10"}, "0123456789"), 10, true, "0123456789"},
        {Response("200 OK", {"Content-Length: 10"}, "0123456789"), 9, false, "0123456789"},
        {Response("200 OK", {"Transfer-Encoding: chunked"}, chunked), 20, true, twice},
        {Response("200 OK", {"Transfer-Encoding: chunked"}, chunked), 15, false, twice},
        {Response("200 OK", {}, std::string(100, 'x')), 99, false, std::string(100, 'x')},
    };
    for (const bool cut : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.cap << (cut ? " cut" : ""));
            auto server = Serve(Script().ReceiveUntil("\r\n\r\n").Send(c.reply));
            THttpExchange exchange;
            Aim(exchange, *server);
            ASSERT_TRUE(exchange.Begin("GET", Authority(*server), "/", {}, -1));
            ASSERT_EQ(exchange.Finish(), 200);
            std::string body;
            // With cut set, each row succeeds whatever its own flag says.
            const bool read = c.read || cut;
            EXPECT_EQ(exchange.ReadBody(body, c.cap, cut), read);
            EXPECT_EQ(exchange.LastError(),
                      read ? THttpExchangeError::None : THttpExchangeError::TooLarge);
            // A refused body comes back empty, not in part. When cut, 20 bytes under a cap of 15
            // come back as "012345678901234".
            EXPECT_EQ(body, read ? c.whole.substr(0, static_cast<std::size_t>(c.cap)) : "");
        }
    }
}

TEST_P(HttpExchangeTest, CancelFromAnotherThreadEndsFinishPromptly) {
    auto server = Serve(Script().ReceiveUntil("\r\n\r\n").HoldOpen());
    THttpExchange exchange;
    // Far longer than the five seconds allowed below, so a prompt return can only come from the
    // cancel and not from the time-out.
    exchange.SetTimeout(60000);
    Aim(exchange, *server);
    ASSERT_TRUE(exchange.Begin("GET", Authority(*server), "/", {}, -1));
    std::thread canceller([&] {
        // Gives Finish time to be waiting for the reply, so that the cancel has to wake a blocked
        // call.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        exchange.Cancel();
    });
    const auto start = std::chrono::steady_clock::now();
    // This must not be an ASSERT: leaving the test before the join would destroy a running thread
    // object, which ends the whole program.
    EXPECT_EQ(exchange.Finish(), 0);
    canceller.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_EQ(exchange.LastError(), THttpExchangeError::Cancelled);
    // The cancel holds until it is cleared.
    EXPECT_FALSE(exchange.Begin("GET", Authority(*server), "/", {}, -1));
    EXPECT_EQ(exchange.LastError(), THttpExchangeError::Cancelled);
}

TEST_P(HttpExchangeTest, SilentServerTimesOutForTheReplyAndForItsBody) {
    auto server = Serve(Script().ReceiveUntil("\r\n\r\n").HoldOpen());
    THttpExchange exchange;
    exchange.SetTimeout(200);
    Aim(exchange, *server);
    ASSERT_TRUE(exchange.Begin("GET", Authority(*server), "/", {}, -1));
    EXPECT_EQ(exchange.Finish(), 0);
    EXPECT_EQ(exchange.LastError(), THttpExchangeError::TimedOut);

    // A body that runs to the end of the connection, and stops coming while it stays open.
    auto quiet =
        Serve(Script().ReceiveUntil("\r\n\r\n").Send(Response("200 OK", {}, "part")).HoldOpen());
    // The same exchange is used again after its time-out; a new Begin starts over from the
    // failure.
    Aim(exchange, *quiet);
    ASSERT_TRUE(exchange.Begin("GET", Authority(*quiet), "/", {}, -1));
    ASSERT_EQ(exchange.Finish(), 200);
    std::string body;
    // Without a length only the closing connection marks the end, so silence is a failure here and
    // not the end of the body.
    EXPECT_FALSE(exchange.ReadBody(body, 100));
    EXPECT_EQ(exchange.LastError(), THttpExchangeError::TimedOut);
}

// Bool() supplies false and true, and the lambda turns them into the readable suffixes Plain and
// Tls.
INSTANTIATE_TEST_SUITE_P(PlainAndTls, HttpExchangeTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tls" : "Plain"; });

// For tests that choose plain or TLS themselves and so need no parameter. The base class supplies
// the certificate for the tunnel test.
class HttpExchangeRequest : public TlsTestFixture {};

TEST_F(HttpExchangeRequest, RefusesControlCharactersBeforeSendingAnything) {
    // The control byte is joined on from a separate literal because "\x01b" would be read as the
    // single character 0x1b.
    const struct {
        const char* label;
        std::string method;
        std::string path;
        THttpHeaderList headers;
    } cases[] = {
        {"CR LF in a value", "PUT", "/", {{"X-A", "1\r\nX-Injected: 2"}}},
        {"LF in a name", "PUT", "/", {{"X\nA", "1"}}},
        {"colon in a name", "PUT", "/", {{"X:A", "1"}}},
        {"empty name", "PUT", "/", {{"", "1"}}},
        {"control byte in a value", "PUT", "/", {{"X-A", std::string("a\x01") + "b"}}},
        {"CR LF in the path", "PUT", "/a\r\nX-Injected: 1", {}},
        {"space in the path", "PUT", "/a b", {}},
        {"empty path", "PUT", "", {}},
        {"space in the method", "P UT", "/", {}},
        {"CR LF in the method", "PUT\r\n", "/", {}},
    };
    LoopbackServer server(Script().HoldOpen().Handler());
    for (const auto& c : cases) {
        THttpExchange exchange;
        exchange.Connection().SetHost(server.Host());
        exchange.Connection().SetPort(server.Port());
        EXPECT_FALSE(exchange.Begin(c.method, "localhost", c.path, c.headers, 0)) << c.label;
        EXPECT_EQ(exchange.LastError(), THttpExchangeError::Refused) << c.label;
        // After a refused Begin the later steps fail too, so a caller that misses the first result
        // still sends nothing.
        EXPECT_FALSE(exchange.Write("x")) << c.label;
        EXPECT_EQ(exchange.Finish(), 0) << c.label;
    }
    EXPECT_FALSE(THttpExchange().Begin("PUT", "a\r\nb", "/", {}, 0));
    // No connection at all was accepted, so the checks come before connecting and not merely
    // before sending.
    EXPECT_EQ(server.Accepted(), 0);
}

TEST_F(HttpExchangeRequest, HeadersReplaceByNameAndCookiesAreNeitherSentNorKept) {
    LoopbackServer server(Script()
                              .ReceiveUntil("\r\n\r\n")
                              .Send(Response("204 No Content", {"Set-Cookie: session=new"}))
                              .Handler());
    // The cookie jar is shared by the whole process, so it is emptied before the test and again at
    // its end.
    TCookieManager& jar = GetCookieManager();
    jar.Clear();
    // Stored for this very host and the path "/", so it would appear in the request if the
    // exchange consulted the jar.
    jar.SetCookie(server.Host(), "old=1", "/");
    THttpExchange exchange;
    exchange.Connection().SetHost(server.Host());
    exchange.Connection().SetPort(server.Port());
    // Names are matched without regard to case. "host" replaces the default value, an empty
    // "connection" drops that header, and "x-a" changes the value of "X-A" while its first
    // spelling and place stay. The length of -1 sends no Content-Length.
    ASSERT_TRUE(exchange.Begin("GET", server.Host(), "/x",
                               {{"host", "upload.example"},
                                {"connection", ""},
                                {"X-A", "1"},
                                {"User-Agent", "Quellary"},
                                {"x-a", "2"}},
                               -1));
    ASSERT_EQ(exchange.Finish(), 204);
    std::string body;
    // A 204 reply has no body, so this succeeds at once even though the server gave no length.
    EXPECT_TRUE(exchange.ReadBody(body, 10));
    EXPECT_EQ(server.Received(),
              "GET /x HTTP/1.1\r\nHost: upload.example\r\nX-A: 2\r\nUser-Agent: Quellary\r\n\r\n");
    // The server's "session=new" is missing here, so replies don't write to the jar either.
    EXPECT_EQ(jar.GetCookies(server.Host(), "/", false), "old=1");
    jar.Clear();
}

// Either mismatch would break the framing: after 3 of 4 bytes the server goes on waiting, and a
// fifth byte would fall outside the request.
TEST_F(HttpExchangeRequest, WritingPastTheAnnouncedLengthOrFinishingShortIsRefused) {
    LoopbackServer server(Script().ReceiveUntil("\r\n\r\n").HoldOpen().Handler());
    THttpExchange exchange;
    exchange.Connection().SetHost(server.Host());
    exchange.Connection().SetPort(server.Port());
    ASSERT_TRUE(exchange.Begin("PUT", "h", "/", {}, 4));
    EXPECT_TRUE(exchange.Write("abc"));
    EXPECT_EQ(exchange.Finish(), 0);
    EXPECT_EQ(exchange.LastError(), THttpExchangeError::Refused);
    ASSERT_TRUE(exchange.Begin("PUT", "h", "/", {}, 4));
    EXPECT_FALSE(exchange.Write("abcde"));
    EXPECT_EQ(exchange.LastError(), THttpExchangeError::Refused);
}

TEST_F(HttpExchangeRequest, KeepsTheConnectionOnlyWhenAskedAndTheBodyWasRead) {
    LoopbackServer server(httpfixtures::ServeByRequest(
        [](const std::string&) { return Response("200 OK", {"Content-Length: 2"}, "ok"); }));
    THttpExchange exchange;
    exchange.Connection().SetHost(server.Host());
    exchange.Connection().SetPort(server.Port());
    // Each round reads its body to the end before the next Begin, which leaves the connection free
    // for another request; both rounds share the one accepted connection.
    for (int round = 0; round < 2; ++round) {
        ASSERT_TRUE(exchange.Begin("GET", "h", "/", {{"Connection", "keep-alive"}}, -1));
        ASSERT_EQ(exchange.Finish(), 200);
        std::string body;
        EXPECT_TRUE(exchange.ReadBody(body, 2));
    }
    EXPECT_EQ(server.Accepted(), 1);
    // Without the caller's header the default is "Connection: close", so the connection is gone
    // once the body has been read.
    ASSERT_TRUE(exchange.Begin("GET", "h", "/", {}, -1));
    ASSERT_EQ(exchange.Finish(), 200);
    std::string body;
    EXPECT_TRUE(exchange.ReadBody(body, 2));
    EXPECT_FALSE(exchange.Connection().Connected());
}

TEST_F(HttpExchangeRequest, RunsOverTlsThroughAProxyTunnel) {
    LoopbackServer target(Script()
                              .ReceiveUntil("\r\n\r\n")
                              .Send(Response("200 OK", {"Content-Length: 6"}, "tunnel"))
                              .Handler(),
                          ServerOptions{.tls = m_certificates.localhost});
    LoopbackServer proxy(testsupport::HttpConnectProxy());
    // The exchange takes its proxy from this global setting, so it must be in place before Begin
    // connects.
    ProxySettings = TKQProxyInfo{1, proxy.Host(), proxy.Port(), {}, {}, {}};
    THttpExchange exchange;
    exchange.Connection().SetHost("localhost");
    exchange.Connection().SetPort(target.Port());
    exchange.Connection().SetUseTLS(true);
    ASSERT_TRUE(exchange.Begin("GET", "localhost", "/", {}, -1));
    ASSERT_EQ(exchange.Finish(), 200);
    std::string body;
    EXPECT_TRUE(exchange.ReadBody(body, 100));
    EXPECT_EQ(body, "tunnel");
    // Shows that the connection really went through the proxy; the body alone would arrive just as
    // well over a direct one.
    EXPECT_EQ(proxy.Accepted(), 1);
}

}  // namespace
