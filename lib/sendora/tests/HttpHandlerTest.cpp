// The upload library's HTTP handler against loopback servers, plain and over TLS: each step's
// result and log line, the default port, the reply cut, header limits, cancel, time-out,
// redirects answered as they are, certificate checks and the environment's proxy.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "HttpHandler.h"
#include "SendoraTestSupport.h"
#include "UploaderImpl.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestProxies.h"
#include "win/codepage.h"

using namespace sendora_test;
using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerIdentity;
using testsupport::ServerOptions;

namespace {

std::string Reply(const std::string& status, const std::vector<std::string>& headers,
                  const std::string& body = {}) {
    std::string text = "HTTP/1.1 " + status + "\r\n";
    for (const std::string& header : headers) text += header + "\r\n";
    return text + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

std::u16string Wide(const std::string& text) {
    return win::Utf8ToUtf16(text);
}

void ClearProxyEnvironment() {
    for (const char* name : {"https_proxy", "HTTPS_PROXY", "http_proxy", "no_proxy", "NO_PROXY"})
        unsetenv(name);
}

class HttpHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_certificates.TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
        ClearProxyEnvironment();
        setenv("QUELLARY_TRACE", m_trace.c_str(), 1);
        ASSERT_TRUE(SetLogFunction(RecordLogLine));
        Log().Clear();
        ASSERT_EQ(m_handler.OpenInternet(u"HandlerTest"), 0);
    }
    void TearDown() override {
        unsetenv("QUELLARY_TRACE");
        ClearProxyEnvironment();
        m_handler.CloseHttpRequest();
        UnloadSSLFunctions();
    }

    std::unique_ptr<LoopbackServer> Serve(const Script& script,
                                          std::optional<ServerIdentity> tls = std::nullopt,
                                          bool ipv6 = false) {
        ServerOptions options;
        options.tls = tls;
        options.ipv6 = ipv6;
        return std::make_unique<LoopbackServer>(script.Handler(), options);
    }

    static HttpRequestInfo Aim(const LoopbackServer& server, bool secure,
                               std::u16string path = u"/upload") {
        HttpRequestInfo info;
        info.host = Wide(server.Host());
        info.port = static_cast<std::uint16_t>(std::stoi(server.Port()));
        info.path = std::move(path);
        info.verb = u"POST";
        info.secure = secure;
        return info;
    }

    // StartHttpRequest, SendHttpRequest(0) and EndHttpRequest, each expected to succeed.
    void Exchange(HttpRequestInfo info) {
        ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
        ASSERT_EQ(m_handler.SendHttpRequest(0), 0);
        ASSERT_EQ(m_handler.EndHttpRequest(), 0);
    }

    std::string Trace() const { return testsupport::ReadFileBytes(m_trace); }
    bool Traced(const std::string& text) const { return Trace().find(text) != std::string::npos; }

    testsupport::ScratchFolder m_scratch;
    testsupport::TestCertificates m_certificates{m_scratch.Path()};
    std::filesystem::path m_trace = m_scratch / "trace.log";
    HttpHandler m_handler;
    char m_buffer[HttpHandler::kReplyBuffer];
};

TEST(HttpRequestInfo, AddressesFillHostPortPathAndScheme) {
    struct Case {
        const char16_t* url;
        bool parsed;
        const char16_t* host;
        std::uint16_t port;
        const char16_t* path;
        bool secure;
    };
    const Case cases[] = {
        {u"https://uploads.site.test/session?id=7&k=2", true, u"uploads.site.test", 443,
         u"/session?id=7&k=2", true},
        {u"http://127.0.0.1:8080/a/b", true, u"127.0.0.1", 8080, u"/a/b", false},
        {u"https://[::1]:9443/s?x=1", true, u"::1", 9443, u"/s?x=1", true},
        {u"https://site.test", false, u"", 0, u"", false},
        {u"http://site.test/a", false, u"", 0, u"", false},
        {u"http://localhost/", true, u"localhost", 80, u"/", false},
        {u"ftp://site.test/a", false, u"", 0, u"", false},
        {u"http://site.test:0/", false, u"", 0, u"", false},
        {u"http://site.test:70000/", false, u"", 0, u"", false},
        {u"https://[::1/", false, u"", 0, u"", false},
    };
    for (const Case& c : cases) {
        HttpRequestInfo info;
        ASSERT_EQ(RequestInfoFromUrl(c.url, info), c.parsed) << win::Utf16ToUtf8(c.url);
        if (!c.parsed) continue;
        EXPECT_EQ(info.host, c.host);
        EXPECT_EQ(info.port, c.port);
        EXPECT_EQ(info.path, c.path);
        EXPECT_EQ(info.secure, c.secure);
    }
}

TEST_F(HttpHandlerTest, PortZeroBecomesTheSchemeDefault) {
    for (const bool secure : {true, false}) {
        HttpRequestInfo info;
        info.host = u"uploads.site.test";
        info.path = u"/";
        info.verb = u"PUT";
        info.secure = secure;
        ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
        EXPECT_EQ(info.port, secure ? 443 : 80);
    }
    EXPECT_EQ(m_handler.OpenInternet(u"Again"), 0);
}

TEST_F(HttpHandlerTest, WholeExchangePlainAndOverTls) {
    for (const bool secure : {false, true}) {
        SCOPED_TRACE(secure);
        Log().Clear();
        const std::string body = std::string(40000, 'v') + "END";
        auto server =
            Serve(Script().ReceiveUntil("vEND").Send(
                      Reply("201 Created", {"Location: https://[::1]:9/next", "X-Id: 7"}, "made")),
                  secure ? std::optional(m_certificates.localhost) : std::nullopt, true);
        HttpRequestInfo info = Aim(*server, secure, u"/upload?key=hidden");
        info.verb = u"PUT";
        ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
        EXPECT_TRUE(m_handler.AddHttpRequestHeader(
            u"Authorization: Bearer secret-token\r\nContent-Type: text/plain"));
        EXPECT_TRUE(m_handler.AddHttpRequestHeader(u"Content-Type: video/mp4"));
        ASSERT_EQ(m_handler.SendHttpRequest(body.size()), 0);
        EXPECT_EQ(m_handler.SendHttpRequestData(body.data(), 30000), 30000);
        EXPECT_EQ(m_handler.SendHttpRequestData(body.data() + 30000, 10003), 10003);
        ASSERT_EQ(m_handler.EndHttpRequest(), 0);
        EXPECT_EQ(m_handler.GetHttpRespStatusCode(), 201);
        std::u16string value;
        EXPECT_EQ(m_handler.QueryHttpRespHeader(u"Location", value), 0);
        EXPECT_EQ(value, u"https://[::1]:9/next");
        EXPECT_EQ(m_handler.QueryHttpRespHeader(u"x-id", value), 0);
        EXPECT_EQ(value, u"7");
        EXPECT_EQ(m_handler.ReadHttpRespData(m_buffer), 4);
        EXPECT_STREQ(m_buffer, "made");
        EXPECT_EQ(m_handler.ReadHttpRespData(m_buffer), 0);
        m_handler.CloseHttpRequest();

        const std::string received = server->Received();
        EXPECT_EQ(received.substr(0, received.find("\r\n")), "PUT /upload?key=hidden HTTP/1.1");
        EXPECT_NE(received.find("\r\nHost: [::1]:" + server->Port() + "\r\n"), std::string::npos);
        EXPECT_NE(received.find("\r\nContent-Type: video/mp4\r\n"), std::string::npos);
        EXPECT_EQ(received.find("text/plain"), std::string::npos);
        EXPECT_NE(received.find("\r\nUser-Agent: HandlerTest\r\n"), std::string::npos);
        EXPECT_TRUE(Log().LogLines().empty());
        EXPECT_TRUE(Traced("HttpHandler::StartHttpRequest() ("));
        EXPECT_TRUE(Traced("InternetConnect() To ::1"));
        EXPECT_TRUE(Traced("HttpOpenRequest() To /upload?***"));
        EXPECT_TRUE(Traced("HttpHandler::HandleWinINetStatusCallback() ("));
        EXPECT_TRUE(Traced("CONNECTED_TO_SERVER ("));
        EXPECT_TRUE(Traced("RESPONSE_RECEIVED ["));
        EXPECT_TRUE(Traced("CONNECTION_CLOSED (0)"));
        EXPECT_TRUE(Traced("Authorization: ***"));
        EXPECT_TRUE(Traced("Content-Type: video/mp4"));
        EXPECT_FALSE(Traced("secret-token"));
        EXPECT_FALSE(Traced("hidden"));
    }
}

TEST_F(HttpHandlerTest, EachFailureAnswersMinusOneWithItsLine) {
    auto server = Serve(
        Script()
            .ReceiveUntil("\r\n\r\n")
            .Send(Reply("200 OK",
                        {"X-Long: " + std::string(1024, 'a'), "X-Fits: " + std::string(1023, 'b')},
                        "ok")));
    HttpRequestInfo info = Aim(*server, false);

    info.host = u"bad host";
    EXPECT_EQ(m_handler.StartHttpRequest(info), -1);
    EXPECT_TRUE(Log().Logged(u"HttpHandler::StartHttpRequest",
                             u"InternetConnect to bad host failed: [12005]"));
    info = Aim(*server, false, u"no-slash");
    EXPECT_EQ(m_handler.StartHttpRequest(info), -1);
    EXPECT_TRUE(Log().Logged(u"HttpHandler::StartHttpRequest",
                             u"HttpOpenRequest to no-slash failed: [87]"));

    ASSERT_EQ(m_handler.StartHttpRequest(info = Aim(*server, false)), 0);
    EXPECT_FALSE(m_handler.AddHttpRequestHeader(u"NoColon"));
    EXPECT_FALSE(m_handler.AddHttpRequestHeader(u"Bad Name: x"));
    EXPECT_FALSE(m_handler.AddHttpRequestHeader(u"X-A: 1\r\nX-B: 2\r\n"));
    EXPECT_EQ(m_handler.GetHttpRespStatusCode(), -1);
    EXPECT_TRUE(Traced("HttpQueryInfo() Failed.[12019]"));
    ASSERT_EQ(m_handler.SendHttpRequest(0), 0);
    EXPECT_EQ(m_handler.SendHttpRequestData("x", 0), -1);
    ASSERT_EQ(m_handler.EndHttpRequest(), 0);
    std::u16string value;
    EXPECT_EQ(m_handler.QueryHttpRespHeader(u"Location", value), -1);
    EXPECT_TRUE(Traced("HttpQueryInfo(33) Failed.[12150]"));
    EXPECT_EQ(m_handler.QueryHttpRespHeader(u"X-Missing", value), -1);
    EXPECT_TRUE(Traced("HttpQueryInfo(X-Missing) Failed.[12150]"));
    EXPECT_EQ(m_handler.QueryHttpRespHeader(u"X-Long", value), -1);
    EXPECT_TRUE(Traced("HttpQueryInfo(X-Long) Failed.[122]"));
    EXPECT_EQ(m_handler.QueryHttpRespHeader(u"X-Fits", value), 0);
    EXPECT_EQ(value.size(), 1023u);
    EXPECT_EQ(server->Received().find("X-A"), std::string::npos);
}

TEST_F(HttpHandlerTest, NetworkFailuresFailTheWaitingStep) {
    std::string closedPort;
    {
        LoopbackServer gone(Script().Handler());
        closedPort = gone.Port();
    }
    HttpRequestInfo info;
    info.host = u"127.0.0.1";
    info.port = static_cast<std::uint16_t>(std::stoi(closedPort));
    info.path = u"/";
    info.verb = u"POST";
    ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
    EXPECT_EQ(m_handler.SendHttpRequest(0), -1);
    EXPECT_TRUE(Log().Logged(u"HttpHandler::SendHttpRequest", u"Failed status [1]."));
    EXPECT_TRUE(Traced("REQUEST_COMPLETE (16) Error (12029) encountered"));

    auto server = Serve(Script().ReceiveUntil("\r\n\r\n"));
    ASSERT_EQ(m_handler.StartHttpRequest(info = Aim(*server, false)), 0);
    ASSERT_EQ(m_handler.SendHttpRequest(0), 0);
    EXPECT_EQ(m_handler.EndHttpRequest(), -1);
    EXPECT_TRUE(Log().Logged(u"HttpHandler::EndHttpRequest", u"Failed status [1]."));
    EXPECT_TRUE(Traced("Error (12030) encountered"));
    EXPECT_EQ(m_handler.Status(), HttpHandler::kStatusError);
}

TEST_F(HttpHandlerTest, ReplyIsCutAfter65535BytesAndEndsWithAZero) {
    for (const std::size_t size : {std::size_t{65534}, std::size_t{65535}, std::size_t{70000}}) {
        std::string body(size, 'r');
        body.back() = 'e';
        auto server = Serve(Script().ReceiveUntil("\r\n\r\n").Send(Reply("200 OK", {}, body)));
        Exchange(Aim(*server, false));
        const auto expected = static_cast<std::int32_t>(std::min<std::size_t>(size, 65535));
        ASSERT_EQ(m_handler.ReadHttpRespData(m_buffer), expected) << size;
        EXPECT_EQ(std::string(m_buffer), body.substr(0, static_cast<std::size_t>(expected)));
        EXPECT_EQ(m_buffer[expected], '\0');
    }
}

TEST_F(HttpHandlerTest, CancelFromAnotherThreadEndsTheWaitUntilCleared) {
    auto server = Serve(Script().ReceiveUntil("\r\n\r\n").HoldOpen());
    HttpRequestInfo info = Aim(*server, false);
    ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
    ASSERT_EQ(m_handler.SendHttpRequest(0), 0);
    std::thread canceller([this] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(m_handler.Cancel(), TRUE);
    });
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(m_handler.EndHttpRequest(), -1);
    canceller.join();
    // Far below the 30-second time-out the handler was made with.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
    EXPECT_TRUE(Log().Logged(u"HttpHandler::EndHttpRequest", u"Failed status [2]."));
    EXPECT_EQ(m_handler.Status(), HttpHandler::kStatusCancelled);

    // The cancel holds for steps begun after it.
    ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
    EXPECT_EQ(m_handler.SendHttpRequest(0), -1);
    EXPECT_TRUE(Log().Logged(u"HttpHandler::SendHttpRequest", u"Failed status [2]."));
    m_handler.ClearCancel();
    auto next = Serve(Script().ReceiveUntil("\r\n\r\n").Send(Reply("200 OK", {})));
    Exchange(Aim(*next, false));
}

TEST_F(HttpHandlerTest, SilentServerTimesOut) {
    auto server = Serve(Script().ReceiveUntil("\r\n\r\n").HoldOpen());
    m_handler.SetTimeout(300);
    HttpRequestInfo info = Aim(*server, false);
    ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
    ASSERT_EQ(m_handler.SendHttpRequest(0), 0);
    EXPECT_EQ(m_handler.EndHttpRequest(), -1);
    EXPECT_TRUE(Log().Logged(u"HttpHandler::EndHttpRequest", u"Failed status [1]."));
    EXPECT_TRUE(Traced("Error (12002) encountered"));
}

TEST_F(HttpHandlerTest, RedirectIsAnsweredNotFollowed) {
    auto server = Serve(Script()
                            .ReceiveUntil("\r\n\r\n")
                            .Send(Reply("302 Found", {"Location: http://127.0.0.1:1/elsewhere"})));
    Exchange(Aim(*server, false));
    EXPECT_EQ(m_handler.GetHttpRespStatusCode(), 302);
    std::u16string location;
    EXPECT_EQ(m_handler.QueryHttpRespHeader(u"Location", location), 0);
    EXPECT_EQ(location, u"http://127.0.0.1:1/elsewhere");
    EXPECT_EQ(server->Accepted(), 1);
}

TEST_F(HttpHandlerTest, UntrustedCertificateFailsBeforeAnythingIsSent) {
    for (const ServerIdentity& identity :
         {m_certificates.unknownIssuer, m_certificates.otherName}) {
        Log().Clear();
        auto server = Serve(Script().ReceiveUntil("\r\n\r\n").Send(Reply("200 OK", {})), identity);
        HttpRequestInfo info = Aim(*server, true);
        ASSERT_EQ(m_handler.StartHttpRequest(info), 0);
        EXPECT_EQ(m_handler.SendHttpRequest(4), -1);
        EXPECT_EQ(m_handler.SendHttpRequestData("body", 4), -1);
        EXPECT_TRUE(Log().Logged(u"HttpHandler::SendHttpRequest", u"Failed status [1]."));
        EXPECT_TRUE(Traced("Error (12157) encountered"));
        EXPECT_EQ(server->Received(), "");
    }
}

TEST_F(HttpHandlerTest, EnvironmentProxyIsUsedUnlessExcepted) {
    LoopbackServer proxy(testsupport::HttpConnectProxy());
    struct Case {
        const char* noProxy;
        int tunnels;
    };
    int expectedTunnels = 0;
    for (const Case c : {Case{nullptr, 1}, Case{"example.test, 127.0.0.1", 0}, Case{".test,*", 0},
                         Case{"other.test", 1}}) {
        SCOPED_TRACE(c.noProxy ? c.noProxy : "none");
        setenv("https_proxy", ("http://127.0.0.1:" + proxy.Port()).c_str(), 1);
        if (c.noProxy) setenv("no_proxy", c.noProxy, 1);
        auto server = Serve(Script().ReceiveUntil("\r\n\r\n").Send(Reply("200 OK", {}, "via")),
                            m_certificates.localhost);
        Exchange(Aim(*server, true));
        EXPECT_EQ(m_handler.ReadHttpRespData(m_buffer), 3);
        expectedTunnels += c.tunnels;
        EXPECT_EQ(proxy.Accepted(), expectedTunnels);
        unsetenv("no_proxy");
    }

    // A SOCKS5 proxy with credentials, the password percent-encoded in the address.
    testsupport::Socks5Behaviour socks;
    socks.required = {"user", "p@ss"};
    LoopbackServer socksProxy(testsupport::Socks5Proxy(socks));
    setenv("https_proxy", ("socks5://user:p%40ss@127.0.0.1:" + socksProxy.Port()).c_str(), 1);
    auto server = Serve(Script().ReceiveUntil("\r\n\r\n").Send(Reply("200 OK", {}, "via")),
                        m_certificates.localhost);
    Exchange(Aim(*server, true));
    EXPECT_EQ(socksProxy.Accepted(), 1);
    EXPECT_FALSE(Traced("p@ss"));
}

TEST(UploaderHttp, UploaderOwnsTheHandlerAndCancelReachesIt) {
    UploaderImpl uploader;
    EXPECT_EQ(uploader.Http().Timeout(), UploaderImpl::kHttpTimeout);
    EXPECT_EQ(uploader.Cancel(), TRUE);
    EXPECT_EQ(uploader.Http().Status(), HttpHandler::kStatusCancelled);
    uploader.SetRetry(1234, 1, 1);
    uploader.StartLogin();
    uploader.WaitForFinish();
    EXPECT_EQ(uploader.Http().Timeout(), 1234u);
    EXPECT_EQ(uploader.Http().Status(), HttpHandler::kStatusSuccess);
}

}  // namespace
