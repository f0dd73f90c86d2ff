// Plain TCP connections against loopback servers: connecting and reuse, lines, blocks, and
// cancelling from another thread.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "ConnectionEvents.h"
#include "jqcontrols/KQTCPClient.h"
#include "testsupport/LoopbackServer.h"
#include "vcl/Stream.h"

using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerOptions;
using Clock = std::chrono::steady_clock;

namespace {

// Exercises a plain TCP client against servers on loopback whose behaviour is written as a script
// of sends, pauses and waits. Aim gives the client a server's address; after Connect, a test
// compares what the client returns with the script, with the bytes the server received and with
// the counters and texts that ConnectionEvents collects. The address has to be set before Connect,
// because changing it on an open connection closes that connection. For cancelling, CancelDuring
// runs a blocking call on a second thread, and StalledListener supplies an address where even the
// connect blocks.
void Aim(TKQTCPClient& client, const LoopbackServer& server) {
    client.SetHost(server.Host());
    client.SetPort(server.Port());
}

TEST(TcpConnection, SettingTheCurrentHostOrPortKeepsTheConnection) {
    LoopbackServer first(Script().HoldOpen().Handler());
    LoopbackServer second(Script().HoldOpen().Handler());
    TKQTCPClient client;
    ConnectionEvents events(client);
    Aim(client, first);
    ASSERT_TRUE(client.Connect());
    // Kept to prove below that the same socket survives, not merely that some connection is open.
    const int handle = client.Socket().Handle();
    ASSERT_TRUE(client.Connect());  // reused as it is
    client.SetHost(first.Host());
    client.SetPort(first.Port());
    EXPECT_TRUE(client.Connected());
    EXPECT_EQ(client.Socket().Handle(), handle);
    // Two Connect calls but one event: reusing an open connection does not report a new one.
    EXPECT_EQ(events.connects, 1);

    // A port that differs closes the connection inside the setter, before any new Connect, and
    // reports one disconnect.
    client.SetPort(second.Port());
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(events.disconnects, 1);
    ASSERT_TRUE(client.Connect());
    // The name may lead to the same loopback address, but a different host text is enough to drop
    // the connection.
    client.SetHost("localhost");
    EXPECT_FALSE(client.Connected());
    EXPECT_EQ(events.connects, 2);
}

TEST(TcpConnection, ConnectsOverIpv6AndReportsRefusals) {
    LoopbackServer server(Script().Send("hi").HoldOpen().Handler(), ServerOptions{.ipv6 = true});
    TKQTCPClient client;
    Aim(client, server);
    EXPECT_EQ(client.LastActivity(), 0);
    ASSERT_TRUE(client.Connect());
    char buffer[2];
    ASSERT_TRUE(client.WaitForData(5000));
    EXPECT_EQ(client.Receive(buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "hi");
    // Times are counted in days, so 2.0 / 86400 allows a difference of two seconds.
    EXPECT_NEAR(client.LastActivity(), Now(), 2.0 / 86400);

    TKQTCPClient refused;
    ConnectionEvents refusals(refused);
    refused.SetHost("127.0.0.1");
    refused.SetPort(std::to_string(ntohs(0)));  // port 0 never answers
    EXPECT_FALSE(refused.Connect());
    EXPECT_FALSE(refused.Connected());
    // A failed connect is reported by the false result and an error code in the event; no connect
    // event comes before it.
    EXPECT_NE(refusals.lastError, 0);
    EXPECT_EQ(refusals.connects, 0);
}

TEST(TcpConnection, ReadsLinesWhateverTheSegmentsLookLike) {
    struct Case {
        const char* label;
        Script script;
        std::vector<std::string> lines;  // read in order; the last ReadLn after them fails
    };
    const std::string twoLines = "HTTP/1.1 200 OK\r\nServer: loopback\r\n";
    // The numbers given to SendSplit are the offsets where the text is cut. "HTTP/1.1 200 OK" has
    // 15 characters, so cuts at 16 and 17 put the CR at the end of one segment and the LF alone in
    // the next. The third case expects an empty line as a successful read, which keeps it apart
    // from a failure. A CR without an LF stays in the line as data.
    const Case cases[] = {
        {"whole", Script().Send(twoLines), {"HTTP/1.1 200 OK", "Server: loopback"}},
        {"CR and LF in two segments",
         Script().SendSplit(twoLines, {16, 17}),
         {"HTTP/1.1 200 OK", "Server: loopback"}},
        {"one byte at a time", Script().SendSplit("ab\r\n\r\n", {1, 2, 3, 4, 5}), {"ab", ""}},
        {"CR inside a line", Script().Send("a\rb\r\n"), {"a\rb"}},
        {"peer closes before the terminator",
         Script().Send("HTTP/1.1 200 OK\r\npartial"),
         {"HTTP/1.1 200 OK"}},
    };
    // Each case gets its own server and client, so bytes left unread by one case cannot reach the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        LoopbackServer server(c.script.Handler());
        TKQTCPClient client;
        Aim(client, server);
        ASSERT_TRUE(client.Connect());
        std::string line;
        for (const std::string& expected : c.lines) {
            ASSERT_TRUE(client.ReadLn(line, 5000));
            EXPECT_EQ(line, expected);
        }
        // None of these scripts holds the connection open, so this read ends by the peer's close
        // and need not run into its time-out.
        EXPECT_FALSE(client.ReadLn(line, 5000));
    }
}

TEST(TcpConnection, ReadLnGivesWhatArrivedWhenThePeerClosesEarly) {
    LoopbackServer server(Script().SendSplit("no terminator", {3}).Handler());
    TKQTCPClient client;
    Aim(client, server);
    ASSERT_TRUE(client.Connect());
    std::string line;
    // The text is cut after three bytes and never terminated. The result is false although `line`
    // is filled, so a caller that needs whole lines must test the result and not the text.
    EXPECT_FALSE(client.ReadLn(line, 5000));
    EXPECT_EQ(line, "no terminator");
}

TEST(TcpConnection, EndlessLineEndsTheReadAndTheConnection) {
    // The limit counts the text without its terminator: a line of exactly kMaxLineLength
    // characters is still read, and one character more is refused.
    const std::string longest(TKQTCPClient::kMaxLineLength, 'x');
    // HoldOpen matters here: with the server still connected, the second failure comes from the
    // length and not from a close by the peer.
    LoopbackServer server(Script().Send(longest + "\r\n").Send(longest + "y").HoldOpen().Handler());
    TKQTCPClient client;
    Aim(client, server);
    ASSERT_TRUE(client.Connect());
    std::string line;
    ASSERT_TRUE(client.ReadLn(line, 5000));
    EXPECT_EQ(line.size(), longest.size());
    EXPECT_FALSE(client.ReadLn(line, 5000));
    // The client itself gives up the connection, since the rest of an overlong line could
    // otherwise be read as new lines.
    EXPECT_FALSE(client.Connected());
}

TEST(TcpConnection, WaitForDataIsFalseForSilenceAndForAClosedPeer) {
    LoopbackServer server(Script().Pause(300).Send("x").Handler());
    TKQTCPClient client;
    Aim(client, server);
    ASSERT_TRUE(client.Connect());
    // 20 ms end well inside the server's 300 ms pause. Running out of time leaves the connection
    // usable, as the next wait shows.
    EXPECT_FALSE(client.WaitForData(20));
    EXPECT_TRUE(client.WaitForData(5000));
    char byte;
    // Peek leaves the byte in place, so the Receive after it still gets it.
    EXPECT_EQ(client.Peek(&byte, 1), 1);
    EXPECT_EQ(client.Receive(&byte, 1), 1);
    EXPECT_FALSE(client.WaitForData(5000));  // the server closed after its byte
    // WaitForData answers false for both silence and a close; a Receive of 0 is what identifies
    // the close.
    EXPECT_EQ(client.Receive(&byte, 1), 0);
}

TEST(TcpConnection, SendsTextAndBlocks) {
    LoopbackServer server(Script().ReceiveUntil("\r\n\r\n").Send("ok\r\n").Handler());
    TKQTCPClient client;
    Aim(client, server);
    ASSERT_TRUE(client.Connect());
    ConnectionEvents events(client);
    // The default line end is added and counted: 14 characters and CR LF make 16.
    EXPECT_EQ(client.SendText("GET / HTTP/1.1"), 16);
    // This text brings its own CR LF, so an empty line end is passed and only its 9 bytes go out.
    EXPECT_EQ(client.SendText("Host: x\r\n", ""), 9);
    EXPECT_EQ(client.Send("\r\n", 2), 2);
    std::string line;
    // The server answers only after the blank line, so once "ok" is read it has received the whole
    // request and Received() can be compared.
    ASSERT_TRUE(client.ReadLn(line, 5000));
    EXPECT_EQ(line, "ok");
    EXPECT_EQ(events.sent, server.Received());
    // The event shows the raw bytes, including the terminator that ReadLn removes from the line.
    EXPECT_EQ(events.received, "ok\r\n");
    EXPECT_EQ(server.Received(), "GET / HTTP/1.1\r\nHost: x\r\n\r\n");
}

TEST(TcpConnection, SendsAStreamFromItsPositionInBlocks) {
    std::string body;
    for (int i = 0; i < 1500; ++i) body += static_cast<char>('a' + i % 26);
    LoopbackServer server(Script().ReceiveUntil(body.substr(1490)).Send("done\r\n").Handler());
    TKQTCPClient client;
    Aim(client, server);
    ASSERT_TRUE(client.Connect());
    TMemoryStream stream;
    stream.WriteBuffer(body.data(), static_cast<std::int64_t>(body.size()));
    stream.SetPosition(100);
    // Sending starts at the stream's position and not at its beginning: 1500 - 100 = 1400 bytes.
    EXPECT_EQ(client.SendStream(stream), 1400);
    std::string line;
    ASSERT_TRUE(client.ReadLn(line, 5000));
    EXPECT_EQ(server.Received(), body.substr(100));
    // Rewound so that there is data to send, and the failure below can only be due to the closed
    // connection.
    stream.SetPosition(0);
    client.Close();
    EXPECT_LT(client.SendStream(stream), 0);  // a closed connection sends nothing
}

// A listener whose accept queue is full: a new connect to it stays pending.
class StalledListener {
public:
    StalledListener() {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The port stays 0, which lets the kernel choose a free one in bind.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        bind(m_listener, reinterpret_cast<sockaddr*>(&address), length);
        // Linux still queues a connection with a backlog of 0, and nothing here calls accept, so
        // the fillers below take up the room that is left.
        listen(m_listener, 0);
        // Overwrites the address with the bound one. The fillers connect to it, so this has to
        // come before the loop.
        getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
        m_port = std::to_string(ntohs(address.sin_port));
        // Connects that fill the queue; they never complete, so they must not be waited for.
        for (int& filler : m_fillers) {
            // Non-blocking, because a connect to the full queue would otherwise hang the
            // constructor.
            filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            connect(filler, reinterpret_cast<sockaddr*>(&address), length);
        }
    }
    ~StalledListener() {
        for (int filler : m_fillers) close(filler);
        close(m_listener);
    }
    const std::string& Port() const { return m_port; }

private:
    int m_listener;
    // Kept open as long as the listener, since they hold the places in its queue.
    int m_fillers[3];
    std::string m_port;
};

// Runs `operation` on another thread, cancels `client` after 100 ms, and answers how long the
// operation went on after the cancel, with the operation's result.
template <typename Operation>
std::pair<std::chrono::milliseconds, bool> CancelDuring(TKQTCPClient& client, Operation operation) {
    // The async policy is needed: a deferred call would not start until get(), and there would be
    // nothing to cancel.
    auto running = std::async(std::launch::async, operation);
    // The time-out is the wanted answer, as it shows the operation still blocked when the cancel
    // comes.
    EXPECT_EQ(running.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    const auto cancelled = Clock::now();
    client.Cancel();
    // get() waits without a limit of its own. If the cancel had no effect, the operation would run
    // to its own time-out and show up as a long duration. The result is fetched before the clock
    // is read again, so the duration covers the whole wait.
    const bool result = running.get();
    return {std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cancelled),
            result};
}

TEST(TcpConnection, CancelEndsAConnectAWaitAndAReceiveAtOnce) {
    // Far below the operations' own time-outs (8 s, 30 s), with room for a loaded machine to
    // schedule the woken thread.
    const std::chrono::milliseconds prompt(1000);
    {
        StalledListener stalled;
        TKQTCPClient client;
        client.SetHost("127.0.0.1");
        client.SetPort(stalled.Port());
        const auto [late, connected] = CancelDuring(client, [&] { return client.Connect(); });
        EXPECT_FALSE(connected);
        EXPECT_LT(late, prompt);
        client.Close();
    }
    LoopbackServer server(Script().HoldOpen().Handler());
    TKQTCPClient client;
    Aim(client, server);
    ASSERT_TRUE(client.Connect());
    const auto [waitLate, data] = CancelDuring(client, [&] { return client.WaitForData(8000); });
    EXPECT_FALSE(data);
    EXPECT_LT(waitLate, prompt);
    // The cancel holds until the owner closes: nothing more happens on the connection.
    char byte;
    // A cancelled connection answers with a negative count, unlike the 0 of a peer that closed.
    EXPECT_LT(client.Receive(&byte, 1), 0);
    EXPECT_FALSE(client.Connect());
    client.Close();

    // Succeeds only because Close lifted the cancel; the same call failed just before it.
    ASSERT_TRUE(client.Connect());
    const auto [receiveLate, received] =
        CancelDuring(client, [&] { return client.Receive(&byte, 1) > 0; });
    EXPECT_FALSE(received);
    EXPECT_LT(receiveLate, prompt);
}

}  // namespace
