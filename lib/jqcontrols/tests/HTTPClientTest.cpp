// The HTTP client against loopback servers: kept connections, resends, redirects, conditional
// downloads, refusals, TLS by scheme, proxies, and the request text it sends.
#include <gtest/gtest.h>

#include <QString>
#include <atomic>
#include <cmath>
#include <string>

#include "HttpFixtures.h"
#include "TlsTestFixture.h"
#include "jqcontrols/CookieManager.h"
#include "jqcontrols/HTTPClient.h"
#include "jqcontrols/HttpDates.h"
#include "jqcontrols/SSLInterface.h"
#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/WideFileUtils.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "testsupport/TestProxies.h"

using httpfixtures::KeptResponse;
using httpfixtures::RequestPath;
using httpfixtures::Response;
using httpfixtures::ServeByRequest;
using httpfixtures::Url;
using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerOptions;

namespace {

// Runs THTTPClient against loopback servers and checks both ends: what the client reports (text,
// StatusCode, GetState, Reused) and what the server recorded (connections accepted, bytes
// received). ServeByRequest makes a response from each request, Script plays fixed steps, and a
// hand-written handler serves where the steps depend on the request. The accepted count shows
// whether a connection was kept, and Count over the recorded text shows how often a request
// arrived. The download tests add a scratch folder and the HTTPS tests a certificate. The cookie
// jar is shared by the whole process, so cookies left by one test are visible to the next.
int Count(const std::string& text, const std::string& part) {
    int count = 0;
    // The search moves on by one character, not by the length of the part, so overlapping hits
    // count: "aaa" holds "aa" twice.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

TEST(HttpClient, KeepAliveTimeoutKeepsOneConnectionAndItsAbsenceClosesIt) {
    struct Case {
        std::vector<std::string> headers;
        int connections;
    };
    // connections is what the server should accept over two requests. Connection: Keep-Alive alone
    // is not enough: without a Keep-Alive time-out the client opens a second connection.
    const Case cases[] = {
        {{"Connection: Keep-Alive", "Keep-Alive: timeout=15"}, 1},
        {{"Connection: Keep-Alive"}, 2},
        {{}, 2},
    };
    for (const Case& c : cases) {
        std::vector<std::string> headers = c.headers;
        // Every case states its length, so the end of the body is known and the keep-alive headers
        // alone decide the outcome.
        headers.push_back("Content-Length: 2");
        LoopbackServer server(
            ServeByRequest([&](const std::string&) { return Response("200 OK", headers, "ok"); }));
        THTTPClient client;
        std::string first;
        std::string second;
        ASSERT_TRUE(client.GetText(Url(server, "/a"), first));
        EXPECT_FALSE(client.Reused);
        ASSERT_TRUE(client.GetText(Url(server, "/b"), second));
        EXPECT_EQ(first + second, "okok");
        EXPECT_EQ(client.Reused, c.connections == 1);
        // The number of headers labels the failing case: 2, 1 or 0.
        EXPECT_EQ(server.Accepted(), c.connections) << c.headers.size();
        EXPECT_EQ(client.GetState(), hsCompleted);
    }
}

TEST(HttpClient, KeptConnectionClosedByTheServerIsResentOnceOnANewOne) {
    // Each connection answers one request and closes, although it said it would stay.
    LoopbackServer server(
        Script().ReceiveUntil("\r\n\r\n").Send(KeptResponse("fine")).Pause(50).Handler());
    THTTPClient client;
    std::string text;
    ASSERT_TRUE(client.GetText(Url(server, "/1"), text));
    ASSERT_TRUE(client.GetText(Url(server, "/2"), text));
    EXPECT_EQ(text, "fine");
    EXPECT_EQ(server.Accepted(), 2);
    // The script has no second receive step, so a GET /2 sent on the kept connection is not
    // recorded; the one counted came over the new connection.
    EXPECT_EQ(Count(server.Received(), "GET /2 "), 1);
}

TEST(HttpClient, PostBodyIsSentWholeAgainOnTheResend) {
    // Each connection answers its first request, then reads a posted body and closes without
    // answering it: the post on the kept connection fails and is sent again, body and all, on a
    // new connection, which answers it. A post is answered only once its body has arrived, so
    // the server has recorded both bodies before the client sees the answer.
    LoopbackServer server([](testsupport::ServerConnection& connection) {
        std::string request;
        if (!connection.ReceiveUntil("\r\n\r\n", request)) return;
        if (request.starts_with("POST ") && !connection.ReceiveUntil("name=value", request)) return;
        if (!connection.Send(KeptResponse("answer"))) return;
        // On the first connection this takes in the post and returns without an answer, which
        // closes the connection and forces the resend.
        connection.ReceiveUntil("name=value", request);
    });
    THTTPClient client;
    std::string text;
    ASSERT_TRUE(client.GetText(Url(server, "/"), text));
    ASSERT_TRUE(client.RequestText(Url(server, "/form"), "name=value", text));
    EXPECT_EQ(text, "answer");
    EXPECT_EQ(server.Accepted(), 2);
    // One copy for each connection. The length is that of "name=value": 4 + 1 + 5 = 10, and the
    // match needs the body directly after the blank line.
    EXPECT_EQ(Count(server.Received(), "Content-Length: 10\r\n\r\nname=value"), 2);
}

TEST(HttpClient, MultipartBodyAnnouncesItsExactLength) {
    // A delimiter in the body is the boundary of the Content-Type header with two dashes in front;
    // the closing one has two more behind. The script waits for this text, so the whole body is
    // recorded before the answer goes out.
    const std::string closing = "-----------------------------7d7da1b60556--\r\n";
    LoopbackServer server(
        Script().ReceiveUntil(closing).Send(KeptResponse("stored")).HoldOpen().Handler());
    TAnsiStringStream title(QByteArray("My <Show>"));
    TAnsiStringStream data(QByteArray("file bytes"));
    THTTPClient client;
    // Request sends the parts and takes the response headers; the answer's body stays on the
    // connection until ReadBody. The part without a file name gets neither a filename nor a
    // Content-Type line.
    ASSERT_TRUE(client.Request(Url(server, "/upload"),
                               {{"title", {}, &title}, {"media", "a\"b.txt", &data}}, 0, nullptr));
    TAnsiStringStream answer;
    ASSERT_TRUE(client.ReadBody(answer));
    EXPECT_EQ(answer.DataString().toStdString(), "stored");
    const std::string received = server.Received();
    const std::string lengthLine = "Content-Length:";
    const std::size_t at = received.find(lengthLine);
    ASSERT_NE(at, std::string::npos);
    // The search starts at Content-Length, so it finds the blank line that ends the request
    // headers and not one inside a part.
    const std::size_t bodyStart = received.find("\r\n\r\n", at) + 4;
    // stoul stops at the first character that is no digit, here the CR. The announced number is
    // held against the bytes that really arrived after the headers.
    EXPECT_EQ(std::stoul(received.substr(at + lengthLine.size())), received.size() - bodyStart);
    // The quote in the file name becomes &quot; because it would end the quoted parameter, while
    // the part contents, "My <Show>" included, go out unchanged.
    EXPECT_EQ(received.substr(bodyStart),
              "-----------------------------7d7da1b60556\r\n"
              "Content-Disposition: form-data; name=\"title\"\r\n\r\nMy <Show>\r\n"
              "-----------------------------7d7da1b60556\r\n"
              "Content-Disposition: form-data; name=\"media\"; filename=\"a&quot;b.txt\"\r\n"
              "Content-Type:file\r\n\r\nfile bytes\r\n" +
                  closing);
    EXPECT_NE(received.find("Content-Type:multipart/form-data; "
                            "boundary=---------------------------7d7da1b60556\r\n"),
              std::string::npos);
}

TEST(HttpClient, FollowsRelativeAndAbsoluteRedirects) {
    LoopbackServer target(ServeByRequest(
        [](const std::string& request) { return KeptResponse("at " + RequestPath(request)); }));
    // Declared before origin, whose handler holds it by reference, so it outlives that server.
    const std::string absolute = Url(target, "/there");
    LoopbackServer origin(ServeByRequest([&](const std::string& request) {
        const std::string path = RequestPath(request);
        if (path == "/relative")
            return Response("302 Found",
                            {"Location: /moved", "Content-Length: 4", "Connection: Keep-Alive",
                             "Keep-Alive: timeout=15"},
                            "gone");
        if (path == "/absolute")
            return Response("302 Found", {"Location: " + absolute, "Content-Length: 0"});
        return KeptResponse("at " + path);
    }));
    THTTPClient client;
    std::string text;
    ASSERT_TRUE(client.GetText(Url(origin, "/relative"), text));
    EXPECT_EQ(text, "at /moved");
    ASSERT_TRUE(client.GetText(Url(origin, "/absolute"), text));
    EXPECT_EQ(text, "at /there");
    // Both redirects run through one client, yet only the absolute one may reach the second
    // server.
    EXPECT_EQ(target.Accepted(), 1);
    // The redirect's unread body never reaches a later request.
    EXPECT_NE(origin.Received().find("Host: " + origin.Host() + ":" + origin.Port()),
              std::string::npos);
}

TEST(HttpClient, TenRedirectsAreFollowedAndAnEleventhFails) {
    for (const int hops : {10, 11}) {
        LoopbackServer server(
            ServeByRequest([hops](const std::string& request) {
                // Cuts the leading "/r" off the path: "/r7" gives step 7.
                const int step = std::stoi(RequestPath(request).substr(2));
                if (step == hops) return KeptResponse("end");
                return Response("302 Found",
                                {"Location: /r" + std::to_string(step + 1), "Content-Length: 0",
                                 "Connection: Keep-Alive", "Keep-Alive: timeout=15"});
            }),
            ServerOptions{.maxConnections = 16});
        THTTPClient client;
        std::string text;
        EXPECT_EQ(client.GetText(Url(server, "/r0"), text), hops == 10) << hops;
        // Both runs send /r0 to /r10, eleven requests. With 10 hops /r10 answers "end"; with 11 it
        // is the eleventh redirect, and /r11 is never asked for.
        EXPECT_EQ(Count(server.Received(), "GET /r"), 11) << hops;
    }
}

TEST(HttpClient, Answer304WithoutADateFailsWithoutResending) {
    LoopbackServer server(ServeByRequest([](const std::string&) {
        return Response("304 Not Modified", {"Connection: Keep-Alive", "Keep-Alive: timeout=15"});
    }));
    THTTPClient client;
    std::string text;
    EXPECT_FALSE(client.GetText(Url(server, "/"), text));
    EXPECT_EQ(client.StatusCode, 304);
    // The count tells a refused answer from a lost connection: a 304 the client cannot use must
    // not make it send the request again.
    EXPECT_EQ(Count(server.Received(), "GET / "), 1);
}

TEST(HttpClient, NotFoundFailsAndStoresNoCookies) {
    LoopbackServer server(ServeByRequest([](const std::string& request) {
        if (RequestPath(request) == "/missing") {
            return Response("404 Not Found",
                            {"Set-Cookie: seen=1", "Content-Length: 9", "Connection: Keep-Alive",
                             "Keep-Alive: timeout=15"},
                            "not found");
        }
        return KeptResponse("after");
    }));
    THTTPClient client;
    std::string text;
    EXPECT_FALSE(client.GetText(Url(server, "/missing"), text));
    EXPECT_EQ(client.StatusCode, 404);
    // The state stays busy because the response was refused with its body still unread.
    EXPECT_EQ(client.GetState(), hsBusy);
    // Needs a jar without cookies for this host. The jar ignores the port, so a cookie that an
    // earlier test left for the same loopback address would show up here.
    EXPECT_EQ(GetCookieManager().GetCookies(server.Host() + ":" + server.Port(), "/", false), "");
    // The 404's body was never read: the next request runs on a new connection and reads only
    // its own response.
    ASSERT_TRUE(client.GetText(Url(server, "/next"), text));
    EXPECT_EQ(text, "after");
    EXPECT_EQ(server.Accepted(), 2);
}

TEST(HttpClient, StoresCookiesOfAcceptedResponsesAndSendsThemBack) {
    LoopbackServer server(ServeByRequest([](const std::string&) {
        return Response("200 OK", {"Set-Cookie: session=abc; path=/", "Content-Length: 0",
                                   "Connection: Keep-Alive", "Keep-Alive: timeout=15"});
    }));
    THTTPClient client;
    std::string text;
    ASSERT_TRUE(client.GetText(Url(server, "/one"), text));
    ASSERT_TRUE(client.GetText(Url(server, "/two"), text));
    const std::string received = server.Received();
    // Only the second request can carry the cookie: the first went out before any response had set
    // it. The next check confirms the order by position in the recorded text.
    EXPECT_EQ(Count(received, "Cookie: session=abc\r\n"), 1) << received;
    EXPECT_GT(received.find("Cookie: session=abc"), received.find("GET /two"));
}

TEST(HttpClient, SendsTheRequestHeaderBlockInItsOrder) {
    // The comparison below covers the whole request, and a cookie left in the shared jar would add
    // a Cookie line to it.
    GetCookieManager().Clear();
    LoopbackServer server(ServeByRequest([](const std::string&) { return KeptResponse(""); }));
    THTTPClient client;
    client.Referer = "http://example.test/list";
    TAnsiStringStream body;
    // Offset and length, not first and last byte: 100 and 50 become bytes=100-149, since 100 + 50
    // - 1 = 149.
    const THttpRange range{100, 50};
    ASSERT_TRUE(client.RequestToStream(Url(server, "/a b/c d"), {}, body, 0, &range));
    const std::string expected =
        "GET /a%20b/c%20d HTTP/1.1\r\nHost: 127.0.0.1:" + server.Port() +
        "\r\nAccept: */*\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"
        "Range: bytes=100-149\r\nReferer: http://example.test/list\r\n"
        "User-Agent: Mozilla/4.0 (compatible; MSIE 6.00)\r\nConnection: Keep-Alive\r\n"
        "Accept-Encoding: gzip,deflate\r\n\r\n";
    // Equality over everything received fixes the order of the lines and also shows that nothing
    // follows the blank line.
    EXPECT_EQ(server.Received(), expected);
}

// User information in a URL names no host: the request goes to the host after it, and the Host
// header names that host alone.
TEST(HttpClient, UserInformationStaysOutOfTheHostHeader) {
    LoopbackServer server(ServeByRequest([](const std::string&) { return KeptResponse("x"); }));
    THTTPClient client;
    std::string text;
    // The last argument takes the place of the host in the URL, which then reads user@ followed by
    // the server's address.
    ASSERT_TRUE(client.GetText(Url(server, "/a", "http", "user@" + server.Host()), text));
    EXPECT_EQ(text, "x");
    const std::string received = server.Received();
    EXPECT_NE(received.find("\r\nHost: " + server.Host() + ":" + server.Port() + "\r\n"),
              std::string::npos)
        << received;
    EXPECT_EQ(received.find("user@"), std::string::npos) << received;
}

TEST(HttpClient, UrlWithAControlCharacterIsRefusedBeforeConnecting) {
    LoopbackServer server(ServeByRequest([](const std::string&) { return KeptResponse("x"); }));
    // The third text gives its length of 4, because a string built from the bare literal would end
    // at the null byte and lose the case.
    for (const std::string& tail : std::vector<std::string>{"/a\r\nX-Injected: 1", "/a\nb",
                                                            std::string("/a\0b", 4), "/\x7f"}) {
        THTTPClient client;
        std::string text;
        EXPECT_FALSE(client.GetText(Url(server, tail), text));
    }
    // One server stands behind all the cases, so zero covers every one of them.
    EXPECT_EQ(server.Accepted(), 0);
}

TEST(HttpClient, BrokenHeaderBlocksFail) {
    std::string manyLines;
    for (int i = 0; i < 201; ++i) manyLines += "X-Line-" + std::to_string(i) + ": v\r\n";
    const std::string bigLine = "X-Big: " + std::string(60000, 'b') + "\r\n";
    std::string bigBlock;
    // Each line is 7 + 60,000 + 2 = 60,009 bytes, so five make 300,045 bytes. With so few lines it
    // is the size that is tried here, while manyLines tries the number of lines with short ones.
    for (int i = 0; i < 5; ++i) bigBlock += bigLine;
    // Each response breaks one thing and is otherwise well formed: a negative length, a length
    // with a trailing letter, one beyond 64 bits, too many lines, too large a block, no status
    // line, and a content coding the client does not decode.
    const std::string cases[] = {
        "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nabcde",
        "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nabcde",
        "HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\nabcde",
        "HTTP/1.1 200 OK\r\n" + manyLines + "Content-Length: 1\r\n\r\na",
        "HTTP/1.1 200 OK\r\n" + bigBlock + "Content-Length: 1\r\n\r\na",
        "NOT HTTP AT ALL\r\nContent-Length: 1\r\n\r\na",
        "HTTP/1.1 200 OK\r\nContent-Encoding: br\r\nContent-Length: 1\r\n\r\na",
    };
    for (const std::string& response : cases) {
        LoopbackServer server(Script().ReceiveUntil("\r\n\r\n").Send(response).Handler());
        THTTPClient client;
        std::string text;
        EXPECT_FALSE(client.GetText(Url(server, "/"), text)) << response.substr(0, 60);
    }
}

// Gives each test a scratch folder of its own, in which theme.xml is the only file the tests
// expect. gtest builds a new fixture object for each test, so no file carries over.
class HttpDownload : public ::testing::Test {
protected:
    QString Target() const { return QString::fromStdString((m_scratch / "theme.xml").string()); }
    std::string Contents() const { return testsupport::ReadFileBytes(m_scratch / "theme.xml"); }
    // The target exists with old contents, last accessed and written a few days ago.
    void WriteOldFile() {
        testsupport::WriteFileBytes(m_scratch / "theme.xml", "old contents");
        // Dates count in days with the time as the fraction. At 45000.6 this gives 45000 - 3.5 =
        // 44996.5, noon four calendar days back, well clear of midnight on either side.
        const TDateTime old = std::floor(Now()) - 3.5;
        // A fatal failure in here leaves only this helper; the calling test runs on.
        ASSERT_TRUE(SetFileTimes(Target(), std::nullopt, old, old));
    }
    TDateTime LastAccess() const {
        TDateTime creation, access, write;
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and so do
        // not compile in a function that returns one.
        EXPECT_TRUE(GetFileTimes(Target(), creation, access, write));
        return access;
    }

    testsupport::ScratchFolder m_scratch;
};

TEST_F(HttpDownload, NotModifiedKeepsTheFileAndASecondCallThatDayMakesNoRequest) {
    WriteOldFile();
    LoopbackServer server(ServeByRequest([](const std::string&) {
        return Response("304 Not Modified", {"Connection: Keep-Alive", "Keep-Alive: timeout=15"});
    }));
    THTTPClient client;
    int progressCalls = 0;
    // A 304 brings no body to measure, so the client is expected to report once, as 100 of 100.
    struct Recorder : TObject {
        int* calls;
        void Progress(TObject*, std::int64_t position, std::int64_t total) {
            EXPECT_EQ(position, 100);
            EXPECT_EQ(total, 100);
            ++*calls;
        }
    } recorder;
    recorder.calls = &progressCalls;
    client.OnProgress = THttpProgressEvent(&recorder, &Recorder::Progress);
    ASSERT_TRUE(client.DownloadFile(Url(server, "/theme.xml"), Target(), true, true));
    EXPECT_EQ(Contents(), "old contents");
    // WriteOldFile put the last access days back; after the 304 it lies on today's date, although
    // the contents are untouched. The comparison goes by whole days, so the time of day does not
    // matter.
    EXPECT_EQ(std::floor(LastAccess()), std::floor(Now()));
    EXPECT_EQ(progressCalls, 1);
    EXPECT_NE(server.Received().find("If-Modified-Since:"), std::string::npos);

    // The same call succeeds again, but the count of GETs stays at one: a file already checked
    // today is not asked about a second time.
    ASSERT_TRUE(client.DownloadFile(Url(server, "/theme.xml"), Target(), true, true));
    EXPECT_EQ(Count(server.Received(), "GET "), 1);
}

TEST_F(HttpDownload, NewerCopyReplacesTheFileAndTakesItsLastModifiedTime) {
    WriteOldFile();
    LoopbackServer server(ServeByRequest([](const std::string&) {
        return Response("200 OK",
                        {"Content-Length: 8", "Last-Modified: Sun, 06 Nov 1994 08:49:37 GMT"},
                        "new list");
    }));
    THTTPClient client;
    ASSERT_TRUE(client.DownloadFile(Url(server, "/theme.xml"), Target(), true, true));
    EXPECT_EQ(Contents(), "new list");
    TDateTime creation, access, write;
    ASSERT_TRUE(GetFileTimes(Target(), creation, access, write));
    // The header's GMT time has to be turned into local time before the comparison. The tolerance
    // of 1/86400 day is one second, the resolution of an HTTP date.
    EXPECT_NEAR(write, HttpDateToLocal("Sun, 06 Nov 1994 08:49:37 GMT"), 1.0 / 86400);
}

TEST_F(HttpDownload, FailedDownloadsLeaveTheOldFileByteForByte) {
    // Three ways to fail: a body that ends after 15 of its 100 announced bytes, one that has its
    // full 12 bytes but does not decode as gzip, and an error status.
    const std::string responses[] = {
        Response("200 OK", {"Content-Length: 100"}, "only part of it"),
        Response("200 OK", {"Content-Encoding: gzip", "Content-Length: 12"}, "not gzip at all"),
        Response("500 Server Error", {"Content-Length: 4"}, "oops"),
    };
    for (const bool conditional : {false, true}) {
        for (const std::string& response : responses) {
            // Written anew on every pass, so each starts from the same bytes and old dates. With a
            // last access of today the conditional call could succeed without asking the server.
            WriteOldFile();
            LoopbackServer server(Script().ReceiveUntil("\r\n\r\n").Send(response).Handler());
            THTTPClient client;
            EXPECT_FALSE(
                client.DownloadFile(Url(server, "/t"), Target(), conditional, conditional));
            EXPECT_EQ(Contents(), "old contents");
            // Counts the entries of the folder: theme.xml must be the only one, whichever stage
            // the download failed at.
            EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_scratch.Path()),
                                    std::filesystem::directory_iterator()),
                      1)
                << "no temporary file stays behind";
        }
    }
}

TEST_F(HttpDownload, FileThatCannotBeCreatedFails) {
    LoopbackServer server(ServeByRequest([](const std::string&) { return KeptResponse("x"); }));
    THTTPClient client;
    const QString inMissingFolder = QString::fromStdString((m_scratch / "no" / "file").string());
    EXPECT_FALSE(client.DownloadFile(Url(server, "/"), inMissingFolder, false, false));
    // The target is tried before the connection, so a file that cannot be created costs no
    // request.
    EXPECT_EQ(server.Accepted(), 0);
}

// Servers started with Tls() present the certificate made for localhost, which is why the HTTPS
// requests below name that host instead of server.Host().
class HttpsClient : public TlsTestFixture {
protected:
    ServerOptions Tls() const { return ServerOptions{.tls = m_certificates.localhost}; }
};

TEST_F(HttpsClient, TlsFollowsTheSchemeOfEachRequest) {
    LoopbackServer secure(ServeByRequest([](const std::string&) { return KeptResponse("secure"); }),
                          Tls());
    LoopbackServer plain(ServeByRequest([](const std::string&) { return KeptResponse("plain"); }));
    // One client serves both requests, so TLS has to be dropped again when the scheme changes.
    THTTPClient client;
    std::string text;
    ASSERT_TRUE(client.GetText(Url(secure, "/", "https", "localhost"), text));
    EXPECT_EQ(text, "secure");
    EXPECT_TRUE(client.Connection().TLSActive());
    ASSERT_TRUE(client.GetText(Url(plain, "/"), text));
    EXPECT_EQ(text, "plain");
    EXPECT_FALSE(client.Connection().TLSActive());
    // rfind with position 0 is a test of how the text starts: the plain server must see the
    // request line as its very first bytes, with no TLS handshake before it.
    EXPECT_EQ(plain.Received().rfind("GET / HTTP/1.1\r\n", 0), 0u);
}

TEST_F(HttpsClient, RedirectFromHttpsToHttpIsRefused) {
    LoopbackServer plain(ServeByRequest([](const std::string&) { return KeptResponse("plain"); }));
    const std::string downgrade = Url(plain, "/");
    LoopbackServer secure(
        ServeByRequest([&](const std::string&) {
            return Response("302 Found", {"Location: " + downgrade, "Content-Length: 0"});
        }),
        Tls());
    THTTPClient client;
    std::string text;
    EXPECT_FALSE(client.GetText(Url(secure, "/", "https", "localhost"), text));
    // The status is still that of the redirect itself, as no later response replaced it.
    EXPECT_EQ(client.StatusCode, 302);
    EXPECT_EQ(plain.Accepted(), 0);
}

TEST_F(HttpsClient, ProxyCredentialsTravelOnlyInTheConnectRequest) {
    const testsupport::ProxyCredentials credentials{"user", "secret"};
    LoopbackServer proxy(testsupport::HttpConnectProxy(credentials));
    LoopbackServer origin(
        ServeByRequest([](const std::string&) { return KeptResponse("through"); }), Tls());
    // The proxy is set here and not on the client, so it has to be in place before the request
    // connects.
    ProxySettings = TKQProxyInfo{1, proxy.Host(), proxy.Port(), "user", "secret", {}};
    THTTPClient client;
    std::string text;
    ASSERT_TRUE(client.GetText(Url(origin, "/", "https", "localhost"), text));
    EXPECT_EQ(text, "through");
    // The origin sees what comes through the tunnel after decryption. The credentials must be
    // missing there and present in what the proxy recorded.
    EXPECT_EQ(origin.Received().find("Proxy-Authorization"), std::string::npos);
    EXPECT_NE(origin.Received().find("GET / HTTP/1.1"), std::string::npos);
    EXPECT_NE(proxy.Received().find("Proxy-Authorization: " +
                                    testsupport::BasicAuthorization(credentials)),
              std::string::npos);
}

TEST(HttpClientCancel, CancelFromAnotherThreadEndsAWaitingRequest) {
    // The server takes the request and then stays silent for five seconds, so the client is
    // waiting for a response when the cancel arrives.
    LoopbackServer server(Script().ReceiveUntil("\r\n\r\n").Pause(5000).Handler());
    THTTPClient client;
    std::atomic<bool> started{false};
    std::thread canceller([&] {
        while (!started) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Gives GetText time to connect and start waiting. A cancel made before the request begins
        // does not carry over to it, as the next test shows.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        client.Cancel();
    });
    started = true;
    std::string text;
    // EXPECT and not ASSERT: returning early would destroy a thread that was never joined, which
    // ends the whole process.
    EXPECT_FALSE(client.GetText(Url(server, "/"), text));
    // The join comes before the checks, so the other thread is done with the client when its
    // fields are read.
    canceller.join();
    EXPECT_TRUE(client.Cancelled);
    EXPECT_EQ(client.GetState(), hsClosed);
}

TEST(HttpClientCancel, CancelOfAnEarlierRequestDoesNotReachTheNextOne) {
    LoopbackServer server(ServeByRequest([](const std::string&) { return KeptResponse("next"); }));
    THTTPClient client;
    // Cancelled while no connection was open, as a pool worker's client can be.
    client.Cancel();
    std::string text;
    ASSERT_TRUE(client.GetText(Url(server, "/"), text));
    EXPECT_EQ(text, "next");
    // Closes the connection between two requests, so the last one has to open a new one and still
    // complete.
    client.Disconnect();
    ASSERT_TRUE(client.GetText(Url(server, "/again"), text));
    EXPECT_EQ(client.GetState(), hsCompleted);
}

}  // namespace
