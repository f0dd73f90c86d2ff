// The manager asks a loopback https server (certificates of a test authority made for the suite
// and trusted through OpenSSL's default store): the reply arrives parsed on the main thread; a
// broken reply, an untrusted server or a plain http address give no reply.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "TrustedSuite.h"
#include "jqcontrols/HttpTask.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "update/LiveUpdateMgr.h"
#include "vcl/Dispatcher.h"

using testsupport::LoopbackServer;
using testsupport::ServerConnection;
using testsupport::ServerIdentity;
using testsupport::ServerOptions;

namespace {

// Answers one request with `body` and closes.
testsupport::ConnectionHandler Answer(const std::string& body) {
    // The body is captured by value because the handler runs after Answer has returned.
    return [body](ServerConnection& connection) {
        std::string request;
        // Waits for the blank line that ends the request's headers; a client that leaves before it
        // gets no answer.
        if (!connection.ReceiveUntil("\r\n\r\n", request)) return;
        connection.Send("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: " +
                        std::to_string(body.size()) + "\r\n\r\n" + body);
    };
}

// Keeps what the manager's handler receives.
class Receiver : public TObject {
public:
    // Reads the record whatever the state is, so the manager has to pass one with a failure too.
    // The cases without a reply depend on this to see that its fields are empty.
    void Done(TObject*, std::uint8_t state, TUpdateResponse* reply) {
        EXPECT_TRUE(IsMainThread());
        ++calls;
        outcome = state;
        exeUrl = reply->ExeUrl;
        latest = reply->LatestVersion();
    }
    TUpdateResponseEvent Event() { return TUpdateResponseEvent(this, &Receiver::Done); }

    // WaitForReply watches this count, so a Receiver serves for one reply; a second wait on it
    // would return at once.
    int calls = 0;
    int outcome = 0;
    QString exeUrl;
    QString latest;
};

class LiveUpdateMgrTest : public updatetest::TrustedSuite {
protected:
    static ServerOptions Tls(const ServerIdentity& identity) {
        return ServerOptions{.tls = identity};
    }
    static QString Address(const LoopbackServer& server) {
        return QString::fromStdString("https://localhost:" + server.Port() + "/check?p=1001");
    }
    // Runs the main thread's queue until the handler was called or five seconds pass.
    static bool WaitForReply(const Receiver& receiver) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (receiver.calls == 0) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // The handler is called from inside this call, on the main thread. Merely sleeping
            // here would let the deadline pass with the reply still queued.
            CheckSynchronize(std::chrono::milliseconds(10));
        }
        return true;
    }
};

// Follows one reply the whole way: request over TLS, XML parsed into the record, handler called
// with it. The Version of the single entry comes back through LatestVersion().
TEST_F(LiveUpdateMgrTest, AsksOverTlsAndHandsOverTheParsedReply) {
    LoopbackServer server(Answer("<Update><ExeUrl>https://u.example/setup.exe</ExeUrl><WhatNews>"
                                 "<I><Version>2.1</Version><Text>New</Text></I></WhatNews>"
                                 "</Update>"),
                          Tls(s_certificates->localhost));
    TLiveUpdateMgr manager;
    Receiver receiver;
    ASSERT_TRUE(manager.Request(Address(server), receiver.Event()));
    ASSERT_TRUE(WaitForReply(receiver));
    EXPECT_EQ(receiver.outcome, htsSuccess);
    EXPECT_EQ(receiver.exeUrl, "https://u.example/setup.exe");
    EXPECT_EQ(receiver.latest, "2.1");
    // The path and the query have to reach the server unchanged.
    EXPECT_NE(server.Received().find("GET /check?p=1001 HTTP/1.1"), std::string::npos);
}

TEST_F(LiveUpdateMgrTest, BrokenRepliesAndUntrustedServersGiveNoReply) {
    struct Case {
        const char* name;
        std::string body;
        const ServerIdentity* identity;
    };
    // The first two cases use the trusted certificate, so the body alone makes them fail. The last
    // two carry a well-formed reply, so the certificate alone does.
    const Case cases[] = {
        {"broken XML", "<Update><ExeUrl>x</Update>", &s_certificates->localhost},
        {"empty body", "", &s_certificates->localhost},
        {"self-signed", "<Update><ExeUrl>x</ExeUrl></Update>", &s_certificates->selfSigned},
        {"other name", "<Update><ExeUrl>x</ExeUrl></Update>", &s_certificates->otherName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoopbackServer server(Answer(c.body), Tls(*c.identity));
        TLiveUpdateMgr manager;
        // Stands for the result of an earlier request. It has to be gone when the handler runs, or
        // a failed check could offer an old address.
        manager.Response().ExeUrl = QStringLiteral("left over");
        Receiver receiver;
        ASSERT_TRUE(manager.Request(Address(server), receiver.Event()));
        ASSERT_TRUE(WaitForReply(receiver));
        // Any state but success will do; which failure is reported is left open.
        EXPECT_NE(receiver.outcome, htsSuccess);
        EXPECT_TRUE(receiver.exeUrl.isEmpty());
    }
}

TEST_F(LiveUpdateMgrTest, OnlyHttpsAddressesAreAsked) {
    // Started without TLS options, so the http address points at a server that really listens and
    // a connection made by mistake would show in Accepted().
    LoopbackServer server(Answer("<Update/>"));
    TLiveUpdateMgr manager;
    Receiver receiver;
    for (const std::string scheme : {"http", "ftp", "file"}) {
        EXPECT_FALSE(
            manager.Request(QString::fromStdString(scheme + "://127.0.0.1:" + server.Port() + "/"),
                            receiver.Event()))
            << scheme;
    }
    EXPECT_FALSE(manager.Request(QStringLiteral("not an address"), receiver.Event()));
    // Gives a request started by mistake 50 ms to show itself before the counts are read.
    CheckSynchronize(std::chrono::milliseconds(50));
    EXPECT_EQ(receiver.calls, 0);
    EXPECT_EQ(server.Accepted(), 0);
}

// The receiver outlives the manager, so a late call would be counted rather than land in a
// destroyed object.
TEST_F(LiveUpdateMgrTest, AManagerFreedBeforeTheReplyCallsNoHandler) {
    LoopbackServer server(
        [](ServerConnection& connection) {
            // The answer is held back for 300 ms, which leaves the manager time to be destroyed
            // while its request is still running.
            std::string request;
            connection.ReceiveUntil("\r\n\r\n", request);
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            connection.Send("HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\n<Update/>");
        },
        Tls(s_certificates->localhost));
    Receiver receiver;
    {
        TLiveUpdateMgr manager;
        ASSERT_TRUE(manager.Request(Address(server), receiver.Event()));
    }
    // Keeps the queue running for 600 ms, twice the server's delay, so that a reply still
    // delivered would have arrived by then.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
    while (std::chrono::steady_clock::now() < end) CheckSynchronize(std::chrono::milliseconds(10));
    EXPECT_EQ(receiver.calls, 0);
}

}  // namespace
