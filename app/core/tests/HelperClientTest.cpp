/*
 * Checks the client's side of the helper's line protocol against a fake helper on a real Unix
 * socket, and then the peer check, the line encoding and the reply parsing on their own. The fake
 * serves on a thread of its own, records each request and picks its answer by the request's first
 * word. A test sets the answers, drives the client instance, and compares the recorded requests,
 * the number of connections and the stored openhelper value. Data shared between the two threads
 * is kept under m_lock, and a pipe wakes the serving thread for notices and for its end.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/HelperProtocol.h"
#include "core/RegistryValues.h"
#include "core/ZEBProductClient.h"
#include "testsupport/ScratchFolder.h"
#include "vcltest/QtPrinters.h"

namespace {

using testsupport::ScratchFolder;

// A helper on the client's socket, one connection at a time, on its own thread. It answers each
// request by the request's word: "ok" unless told otherwise; an empty answer never replies, and
// "<close>" closes the connection instead of replying.
class FakeHelper {
public:
    // The socket is already listening when the constructor returns, so a client can connect before
    // the thread has reached its first poll. Checks here are EXPECT because ASSERT returns from
    // the function, which a constructor does not allow.
    explicit FakeHelper(const std::string& path) {
        m_listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // copy() writes no terminator; the zeros from the initializer end the path.
        path.copy(address.sun_path, path.size());
        EXPECT_EQ(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(::listen(m_listener, 4), 0);
        EXPECT_EQ(::pipe(m_wake), 0);
        // Started last, because Serve polls the listener and the pipe at once.
        m_thread = std::thread([this] { Serve(); });
    }
    ~FakeHelper() {
        ::write(m_wake[1], "x", 1);
        // The byte "x" makes Serve leave its loop; the join comes before the closing so that no
        // descriptor is closed while the thread still polls it.
        m_thread.join();
        ::close(m_listener);
        ::close(m_wake[0]);
        ::close(m_wake[1]);
    }

    void Answer(const std::string& word, const std::string& reply) {
        // A new reply counts from the next request with this word; requests already answered are
        // not affected.
        std::lock_guard<std::mutex> hold(m_lock);
        m_answers[word] = reply;
    }
    // Sends a line to the connected client; returns once it is sent.
    void Notify(const std::string& line) {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_notices += line + "\n";
        }
        ::write(m_wake[1], "n", 1);
        // Serve empties m_notices once it has sent them, so that is what is waited for, for about
        // five seconds at most (1000 times 5 ms). Without a connected client the notice stays
        // queued and goes out on the next accept.
        for (int i = 0; i < 1000 && Pending(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<std::string> Received() {
        std::lock_guard<std::mutex> hold(m_lock);
        // The list is copied under the lock, so the thread can go on adding while the test reads
        // its copy.
        return m_received;
    }
    // The words of the requests received, in order.
    std::vector<std::string> Words() {
        std::vector<std::string> words;
        for (const std::string& line : Received()) words.push_back(line.substr(0, line.find('\t')));
        return words;
    }
    int Connections() const { return m_connections; }

private:
    bool Pending() {
        std::lock_guard<std::mutex> hold(m_lock);
        return !m_notices.empty();
    }

    void Serve() {
        int client = -1;
        std::string pending;
        for (;;) {
            pollfd entries[3] = {
                {m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}, {client, POLLIN, 0}};
            // The client's entry is left out while there is no client. Ten idle seconds or a poll
            // error end the loop, so the join in the destructor cannot wait forever on a quiet
            // socket.
            if (::poll(entries, client >= 0 ? 3 : 2, 10000) <= 0) break;
            if (entries[0].revents) {
                char byte = 0;
                ::read(m_wake[0], &byte, 1);
                if (byte == 'x') break;
                SendNotices(client);
            }
            if (entries[1].revents) {
                // A new connection replaces the old one, and `pending` is cleared so that half a
                // line from the old client is not joined to the first line of the new one.
                if (client >= 0) ::close(client);
                client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
                ++m_connections;
                pending.clear();
                SendNotices(client);
            }
            // In a pass that began without a client this entry was not polled and its revents is
            // still 0, so a client accepted just above is read in the next pass.
            if (client >= 0 && entries[2].revents) {
                char buffer[512];
                const ssize_t count = ::read(client, buffer, sizeof buffer);
                // 0 means that the client closed its end, and a negative count is an error; both
                // just drop the connection, and the fake goes on listening.
                if (count <= 0) {
                    ::close(client);
                    client = -1;
                    continue;
                }
                pending.append(buffer, static_cast<std::size_t>(count));
                // One read may bring part of a line or several lines, so bytes are gathered and
                // each complete line is answered in turn; a rest without a newline waits for more.
                for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    if (!Reply(client, line)) {
                        ::close(client);
                        client = -1;
                        break;
                    }
                }
            }
        }
        if (client >= 0) ::close(client);
    }

    // False when the connection is to be closed.
    bool Reply(int client, const std::string& line) {
        std::string answer = "ok";
        {
            std::lock_guard<std::mutex> hold(m_lock);
            // The request is recorded before the answer is chosen, so a test also sees the
            // requests that were met with a close or with silence.
            m_received.push_back(line);
            const auto found = m_answers.find(line.substr(0, line.find('\t')));
            if (found != m_answers.end()) answer = found->second;
        }
        if (answer == "<close>") return false;
        // MSG_NOSIGNAL turns a write to a client that has gone into an error instead of a SIGPIPE
        // that would end the test program.
        if (!answer.empty())
            ::send(client, (answer + "\n").data(), answer.size() + 1, MSG_NOSIGNAL);
        return true;
    }

    void SendNotices(int client) {
        if (client < 0) return;
        // The lock is held over both the send and the clear, so Pending() turns false only after
        // the notices were handed to the socket.
        std::lock_guard<std::mutex> hold(m_lock);
        ::send(client, m_notices.data(), m_notices.size(), MSG_NOSIGNAL);
        m_notices.clear();
    }

    int m_listener = -1;
    int m_wake[2] = {-1, -1};
    std::thread m_thread;
    std::mutex m_lock;
    std::map<std::string, std::string> m_answers;
    std::vector<std::string> m_received;
    std::string m_notices;
    // Atomic because Serve counts on its thread while the test reads the value without taking the
    // lock.
    std::atomic<int> m_connections{0};
};

class HelperClient : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("XDG_RUNTIME_DIR", scratch.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (scratch / "config").c_str(), 1);
        // The folders and the identity are set before the instance is fetched, so the client
        // starts with this test's values.
        TZEBProductClient::SetIdentity(1001, QStringLiteral("1.2.3.4"));
        client = TZEBProductClient::Instance();
    }
    // The client is a single shared instance, so it is released to let the next test begin with a
    // new one. By now a helper that was local to the test body has already been destroyed.
    void TearDown() override { TZEBProductClient::ReleaseInstance(); }

    // OpenHelper under the helper's key: -1 when never written.
    std::int32_t OpenHelper() {
        return RegReadInteger(HKEY_LOCAL_MACHINE,
                              QStringLiteral("SOFTWARE\\Corvanta\\QuellaryHelper"),
                              QStringLiteral("openhelper"), -1);
    }

    ScratchFolder scratch;
    TZEBProductClient* client = nullptr;
};

TEST_F(HelperClient, WithoutAHelperConnectFailsAndSwitchesTheHelperOff) {
    // Nothing listens in the scratch folder, so the connection fails, and that failure stores 0 in
    // openhelper.
    EXPECT_FALSE(client->Connect());
    EXPECT_FALSE(client->IsConnected());
    EXPECT_EQ(OpenHelper(), 0);
    EXPECT_FALSE(client->IsEnabled());
    EXPECT_LT(client->SendEvent(QStringLiteral("reedit1")), 0);
    // Saying goodbye without a connection has to be harmless.
    client->SayGoodbye();
}

TEST_F(HelperClient, WithoutAnIdentityNothingIsTriedOrWritten) {
    // A product number of zero or below and an empty version each make the identity incomplete.
    // The -1 afterwards shows that Connect returned before the step that stores 0 when no helper
    // is found.
    const std::pair<int, const char*> identities[] = {{0, "1.0"}, {-5, "1.0"}, {1001, ""}};
    for (const auto& [product, version] : identities) {
        TZEBProductClient::SetIdentity(product, QLatin1String(version));
        EXPECT_FALSE(client->Connect());
    }
    EXPECT_EQ(OpenHelper(), -1);
}

TEST_F(HelperClient, RegistersAsksAndSendsEventsWithTheIdentity) {
    FakeHelper helper(HelperSocketPath());
    helper.Answer("check", "yes");
    helper.Answer("enabled", "yes");
    ASSERT_TRUE(client->Connect());
    // The second Connect sends nothing: the recorded list holds a single register.
    EXPECT_TRUE(client->Connect());
    EXPECT_TRUE(client->IsEnabled());
    EXPECT_EQ(client->SendEvent(QStringLiteral("reedit1")), S_OK);
    EXPECT_EQ(
        client->SendEventValue(QStringLiteral("theme"), QStringLiteral("Tab\there \\ \u00e9")),
        S_OK);
    // The code in an error reply comes back to the caller unchanged as the HRESULT.
    helper.Answer("event", "error\t0x80004005");
    EXPECT_EQ(client->SendEvent(QStringLiteral("output")), static_cast<HRESULT>(0x80004005));
    helper.Answer("enabled", "no");
    EXPECT_FALSE(client->IsEnabled());
    client->SayGoodbye();
    // The release sends the final unregister, so it comes before the recorded list is compared.
    TZEBProductClient::ReleaseInstance();
    EXPECT_EQ(TZEBProductClient::Existing(), nullptr);
    const std::string identity = "\t1001\t1.2.3.4";
    // Each event and each enabled question is preceded by a check, while goodbye and unregister
    // are not. In the value the tab is sent as a backslash and t, the backslash is doubled, and
    // the accented letter goes as its two UTF-8 bytes.
    EXPECT_EQ(helper.Received(),
              (std::vector<std::string>{
                  "register" + identity, "check" + identity, "enabled" + identity,
                  "check" + identity, "event" + identity + "\treedit1", "check" + identity,
                  "event-value" + identity + "\ttheme\tTab\\there \\\\ \xc3\xa9",
                  "check" + identity, "event" + identity + "\toutput", "check" + identity,
                  "enabled" + identity, "goodbye" + identity, "unregister" + identity}));
    EXPECT_EQ(helper.Connections(), 1);
    EXPECT_EQ(OpenHelper(), -1);
}

// The client registers again when the check says no, when the helper closed the connection and
// when the check fails; a failure the check answers reaches the caller.
TEST_F(HelperClient, ReconnectsWhenTheRegistrationIsLost) {
    FakeHelper helper(HelperSocketPath());
    helper.Answer("check", "no");
    ASSERT_TRUE(client->Connect());
    // The check answers "no", so the client unregisters, connects and registers anew and then
    // sends the event without a second check; otherwise this helper, which keeps saying "no",
    // would hold it in a circle.
    EXPECT_EQ(client->SendEvent(QStringLiteral("a")), S_OK);
    EXPECT_EQ(helper.Words(),
              (std::vector<std::string>{"register", "check", "unregister", "register", "event"}));
    EXPECT_EQ(helper.Connections(), 2);

    helper.Answer("check", "yes");
    helper.Answer("event", "<close>");
    // The connection was lost after the event had gone out, so the event is not repeated and the
    // caller gets the failure; only the next call connects again.
    EXPECT_EQ(client->SendEvent(QStringLiteral("b")), HELPER_E_DISCONNECTED);
    EXPECT_FALSE(client->IsConnected());
    helper.Answer("event", "ok");
    EXPECT_EQ(client->SendEvent(QStringLiteral("c")), S_OK);
    EXPECT_EQ(helper.Connections(), 3);

    helper.Answer("check", "bogus");
    EXPECT_EQ(client->SendEvent(QStringLiteral("d")), S_OK);
    EXPECT_EQ(helper.Connections(), 4);
    // A well-formed error is an answer and not a lost registration, so unlike "bogus" it goes to
    // the caller.
    helper.Answer("check", "error\t0x80070005");
    EXPECT_EQ(client->SendEvent(QStringLiteral("e")), static_cast<HRESULT>(0x80070005));
    EXPECT_EQ(OpenHelper(), -1);
}

// "closing" from the helper, between requests or in place of a reply, calls the handler and lets
// the connection go; the next request connects again.
TEST_F(HelperClient, TheHelperClosingDisconnects) {
    FakeHelper helper(HelperSocketPath());
    helper.Answer("check", "yes");
    helper.Answer("enabled", "yes");
    int closings = 0;
    client->OnServerClosing = [&] { ++closings; };
    ASSERT_TRUE(client->Connect());
    helper.Notify("closing");
    // Nothing runs an event loop here, so the notice is found only with this request, which calls
    // the handler once and then succeeds on a second connection.
    EXPECT_TRUE(client->IsEnabled());
    EXPECT_EQ(closings, 1);
    EXPECT_EQ(helper.Connections(), 2);

    helper.Answer("event", "closing");
    EXPECT_EQ(client->SendEvent(QStringLiteral("x")), HELPER_E_DISCONNECTED);
    EXPECT_EQ(closings, 2);
    EXPECT_FALSE(client->IsConnected());
    // The event that was answered with "closing" is the last request, so it was neither repeated
    // nor followed by an unregister.
    EXPECT_EQ(helper.Words().back(), "event");
}

// With the program's main loop the closing notice is acted on as soon as it arrives.
TEST_F(HelperClient, TheMainLoopSeesTheHelperClosing) {
    // QCoreApplication keeps referring to argc and argv, so they are locals declared before it and
    // outlive it.
    int argc = 1;
    char name[] = "HelperClientTest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    FakeHelper helper(HelperSocketPath());
    bool closed = false;
    client->OnServerClosing = [&] { closed = true; };
    ASSERT_TRUE(client->Connect());
    helper.Notify("closing");
    // The notice is acted on inside processEvents; the limit of 500 rounds keeps a lost notice
    // from hanging the test.
    for (int i = 0; i < 500 && client->IsConnected(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(client->IsConnected());
    // processEvents leaves deferred deletes alone outside a running loop, so they are carried out
    // here while the application still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Connected again, the client is released with its notifier.
    ASSERT_TRUE(client->Connect());
    // Released here and not left to TearDown, which runs only after `app` has been destroyed.
    TZEBProductClient::ReleaseInstance();
    EXPECT_EQ(TZEBProductClient::Existing(), nullptr);
    EXPECT_EQ(helper.Words(),
              (std::vector<std::string>{"register", "unregister", "register", "unregister"}));
}

// An event too long for one line is refused before it is sent; the connection stays.
TEST_F(HelperClient, AnEventLongerThanALineIsNotSent) {
    FakeHelper helper(HelperSocketPath());
    helper.Answer("check", "yes");
    ASSERT_TRUE(client->Connect());
    EXPECT_EQ(client->SendEvent(QString(4096, QLatin1Char('e'))), E_INVALIDARG);
    EXPECT_TRUE(client->IsConnected());
    EXPECT_EQ(client->SendEventValue(QStringLiteral("name"), QString(4000, QLatin1Char('v'))),
              S_OK);
    // The refused event still cost its check, hence the two in a row: the length is looked at only
    // after the registration was confirmed. The value of 4000 characters fits into a line together
    // with its other fields.
    EXPECT_EQ(helper.Words(),
              (std::vector<std::string>{"register", "check", "check", "event-value"}));
}

// A helper that accepts but never answers costs one time-out and counts as no helper.
TEST_F(HelperClient, AHungHelperCountsAsNone) {
    FakeHelper helper(HelperSocketPath());
    helper.Answer("register", "");
    EXPECT_FALSE(client->Connect());
    EXPECT_EQ(OpenHelper(), 0);
    // There is no second attempt and no unregister, so the silence is waited out only once.
    EXPECT_EQ(helper.Words(), std::vector<std::string>{"register"});
}

TEST(HelperPeer, OnlyAPeerOfTheGivenUserIsAccepted) {
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
    // Both ends of the pair belong to this process, so the peer's user is our own, and the next
    // number up must be refused.
    EXPECT_TRUE(IsPeerOfUser(pair[0], ::getuid()));
    EXPECT_FALSE(IsPeerOfUser(pair[0], ::getuid() + 1));
    // A pipe has no peer to ask about, and a question that fails has to count as a refusal.
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    EXPECT_FALSE(IsPeerOfUser(pipeEnds[0], ::getuid()));
    for (int fd : {pair[0], pair[1], pipeEnds[0], pipeEnds[1]}) ::close(fd);
}

TEST(HelperLines, FieldsSurviveTheLineAndMalformedLinesAreRefused) {
    // Empty fields must survive: the first sample ends in one, and the last is a single empty
    // field, which has to come back as one field and not as none.
    const QStringList samples[] = {
        {QStringLiteral("event"), QStringLiteral("1001"), QStringLiteral("1.0"), QString()},
        {QStringLiteral("a\tb\nc\rd\\e"), QStringLiteral("\u00e9\u4e2d")},
        {QString()},
    };
    for (const QStringList& fields : samples) {
        const std::string line = EncodeHelperLine(fields);
        // The newline ends a line on the socket, so one inside a field must not appear in the
        // encoded text.
        EXPECT_EQ(line.find('\n'), std::string::npos);
        EXPECT_EQ(DecodeHelperLine(line), fields);
    }
    // The doubled backslash belongs to the first field, so the tab after it is still read as the
    // separator.
    EXPECT_EQ(EncodeHelperLine({QStringLiteral("a\\"), QStringLiteral("b")}), "a\\\\\tb");
    // In turn: a backslash with nothing after it, an unknown escape, two raw control characters, a
    // cut-off UTF-8 sequence and a byte that UTF-8 never uses.
    for (const char* bad : {"a\\", "a\\x", "a\x01", "a\x7f", "\xc3", "a\xff"}) {
        EXPECT_FALSE(DecodeHelperLine(bad)) << bad;
    }
}

TEST(HelperLines, RepliesAreReadStrictly) {
    struct Case {
        QStringList fields;
        bool valid;
        THelperReply::Kind kind;
        HRESULT code;
    };
    // An error code is a lower-case "0x" and exactly eight hex digits, so three of the refused
    // rows fail on "0X", one digit and nine digits. "0x+8000405" has the right length but a sign,
    // which a lenient number parser would let through. Words are compared with their case, and a
    // further field is refused even when it is empty.
    const Case cases[] = {
        {{QStringLiteral("ok")}, true, THelperReply::Ok, 0},
        {{QStringLiteral("yes")}, true, THelperReply::Yes, 0},
        {{QStringLiteral("no")}, true, THelperReply::No, 0},
        {{QStringLiteral("error"), QStringLiteral("0x80004005")},
         true,
         THelperReply::Error,
         static_cast<HRESULT>(0x80004005)},
        {{QStringLiteral("error"), QStringLiteral("0X80004005")}, false, {}, 0},
        {{QStringLiteral("error"), QStringLiteral("0x1")}, false, {}, 0},
        {{QStringLiteral("error"), QStringLiteral("0x800040050")}, false, {}, 0},
        {{QStringLiteral("error"), QStringLiteral("0x+8000405")}, false, {}, 0},
        {{QStringLiteral("error")}, false, {}, 0},
        {{QStringLiteral("OK")}, false, {}, 0},
        {{QStringLiteral("ok"), QString()}, false, {}, 0},
        {{QString()}, false, {}, 0},
    };
    for (const Case& c : cases) {
        const std::optional<THelperReply> reply = ParseHelperReply(c.fields);
        ASSERT_EQ(reply.has_value(), c.valid) << c.fields.join(u' ').toStdString();
        // The kind and code of the refused rows are only filler, so they are compared just where a
        // reply was read.
        if (reply) {
            EXPECT_EQ(reply->kind, c.kind);
            EXPECT_EQ(reply->code, c.code);
        }
    }
}

}  // namespace
