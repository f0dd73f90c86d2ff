// The TLS library on its own: its table's slot layout, sessions against loopback TLS servers
// made with a test authority that OpenSSL's default store is pointed at, and its file digest and
// signature check.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sealink/Sealink.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"

using testsupport::LoopbackServer;
using testsupport::Script;
using testsupport::ServerIdentity;
using testsupport::ServerOptions;

namespace {

// The offsets are checked while compiling, so a slot added, dropped or moved breaks the build
// before the test runs. With 8-byte pointers, for example, ClientMethod must lie at byte 24 and
// the whole table must take 176 bytes.
TEST(SealinkTable, SlotsSitAtTheirMachineWordOffsets) {
    constexpr std::size_t word = sizeof(void*);
    static_assert(offsetof(TSSLFunctions, ClientMethod) == 3 * word);
    static_assert(offsetof(TSSLFunctions, NewContext) == 6 * word);
    static_assert(offsetof(TSSLFunctions, Connect) == 11 * word);
    static_assert(offsetof(TSSLFunctions, Shutdown) == 14 * word);
    static_assert(offsetof(TSSLFunctions, Peek) == 16 * word);
    static_assert(offsetof(TSSLFunctions, LastErrorText) == 19 * word);
    static_assert(offsetof(TSSLFunctions, Sha256File) == 20 * word);
    static_assert(offsetof(TSSLFunctions, VerifyEd25519) == 21 * word);
    static_assert(sizeof(TSSLFunctions) == 22 * word);
    TSSLFunctions table{};
    ASSERT_EQ(CreateSSLInterface(&table), 1);
    EXPECT_EQ(table.Unused1, nullptr);
    EXPECT_EQ(table.Unused15, nullptr);
    // The slots have different function types, so each is cast to a plain pointer for one loop to
    // check them.
    for (const void* slot :
         {(const void*)table.LibraryStartup, (const void*)table.ClientMethod,
          (const void*)table.NewContext, (const void*)table.NewSession, (const void*)table.Connect,
          (const void*)table.Read, (const void*)table.Write, (const void*)table.Peek,
          (const void*)table.SetHost, (const void*)table.Pending, (const void*)table.LastErrorText,
          (const void*)table.Sha256File, (const void*)table.VerifyEd25519})
        EXPECT_NE(slot, nullptr);
    EXPECT_EQ(CreateSSLInterface(nullptr), 0);
}

// Holds one context per test and at most one session with its socket. A test calls Handshake first
// and then works on m_session; a test that opens several sessions must call EndSession between
// them, since Handshake overwrites both members.
class SealinkSession : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CreateSSLInterface(&m_ssl), 1);
        // Has to come before NewContext, which looks up OpenSSL's default verify paths as the
        // context is made; a later change of the store would not reach it.
        m_certificates.TrustTestAuthority();
        m_ssl.LibraryStartup();
        m_context = m_ssl.NewContext(m_ssl.ClientMethod());
        ASSERT_NE(m_context, nullptr);
    }
    void TearDown() override {
        EndSession();
        m_ssl.FreeContext(m_context);
    }

    // Frees the session before closing its socket, as the session never closes it. The resets make
    // a second call harmless, which TearDown relies on after a test has ended its session itself.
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
        // On a blocking socket the calls would wait inside the library and the want-read and
        // want-write answers would never be seen.
        fcntl(m_fd, F_SETFL, O_NONBLOCK);
        m_session = m_ssl.NewSession(m_context);
        m_ssl.AttachSocket(m_session, m_fd);
        if (name) {
            EXPECT_EQ(m_ssl.SetHost(m_session, name), 1);
        }
        return Repeat([&] { return m_ssl.Connect(m_session); });
    }

    // Repeats a call until it answers something other than a wait, polling between rounds for the
    // direction the library asked for. 200 rounds of at most 50 ms bound it to about ten seconds
    // of waiting; then it answers SealinkError, and the error text stays empty because the last
    // call only asked to wait.
    template <typename Call>
    int Repeat(Call call) {
        for (int round = 0; round < 200; ++round) {
            const int result = call();
            if (result != SealinkWantRead && result != SealinkWantWrite) return result;
            pollfd entry{m_fd, short(result == SealinkWantRead ? POLLIN : POLLOUT), 0};
            // The result is not needed: after a timeout the call is simply tried again and asks
            // for another wait.
            poll(&entry, 1, 50);
        }
        return SealinkError;
    }

    std::string ErrorText() const { return m_ssl.LastErrorText(m_session); }

    // Declared before m_certificates, whose initialiser uses the folder's path; members are built
    // in this order and destroyed in reverse.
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
    // The server's text has 13 bytes. Reading 4 of them leaves 9 already decrypted in the session,
    // where a poll of the socket would not show them.
    EXPECT_EQ(m_ssl.Pending(m_session), 9);
    // Peek leaves the bytes in place, so the 5 it shows still count as unread.
    EXPECT_EQ(m_ssl.Peek(m_session, buffer, 5), 5);
    EXPECT_EQ(std::string(buffer, 5), " and ");
    // Bytes are waiting, yet a count of 0 is refused as a bad argument before OpenSSL is asked.
    EXPECT_EQ(m_ssl.Read(m_session, buffer, 0), SealinkError);
}

TEST_F(SealinkSession, WritingToAPeerThatHasGoneFailsWithoutSigpipe) {
    // The server drops the connection without TLS's closing alert, and is gone before the test
    // writes (its own writes must not meet the default SIGPIPE action either).
    {
        // Shutting down the bare socket ends the stream below TLS, so the client gets no closing
        // alert. The braces end the server's life before the first write.
        LoopbackServer server([](testsupport::ServerConnection& c) { shutdown(c.Fd(), SHUT_RDWR); },
                              ServerOptions{.tls = m_certificates.localhost});
        ASSERT_EQ(Handshake(server, "localhost"), 1) << ErrorText();
    }
    signal(SIGPIPE, SIG_DFL);  // as in a program that never set it: SIGPIPE would end it
    const std::string block(16384, 'x');
    int result = 1;
    // The first writes may still succeed, because the kernel buffers them until it learns that the
    // peer has gone; hence the loop until one fails. Each block is 16384 bytes, the most plaintext
    // one TLS record holds.
    for (int round = 0; round < 50 && result > 0; ++round) {
        result = Repeat([&] { return m_ssl.Write(m_session, block.data(), 16384); });
    }
    // Ignored again before the check, so that a later write to a closed socket cannot end the test
    // process.
    signal(SIGPIPE, SIG_IGN);
    EXPECT_EQ(result, SealinkError);
}

TEST_F(SealinkSession, RefusesAHandshakeWithoutAServerName) {
    LoopbackServer server(Script().HoldOpen().Handler(),
                          ServerOptions{.tls = m_certificates.localhost});
    // With a null name Handshake skips SetHost, so Connect itself has to refuse.
    EXPECT_EQ(Handshake(server, nullptr), SealinkError);
    EXPECT_NE(ErrorText().find("no server name"), std::string::npos);
    EXPECT_EQ(m_ssl.SetHost(m_session, ""), 0);
}

// One server identity and the name the client asks for. `identity` is a pointer to member, so the
// table can be written down without a fixture object and is applied to m_certificates in the loop.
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
            // Only a part of the text is looked for, because Outcome puts "certificate verify
            // failed: " in front of the cause.
            EXPECT_NE(ErrorText().find(peer.reason), std::string::npos) << ErrorText();
        }
        // Without this the next Handshake would overwrite the session and descriptor and leak
        // both.
        EndSession();
    }
}

// Turns each pair of digits into a byte, so "72" gives the single byte 0x72. An empty text gives
// an empty vector, and an odd last digit is dropped.
std::vector<std::uint8_t> FromHex(const std::string& hex) {
    std::vector<std::uint8_t> bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<std::uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

std::string Hex(const std::uint8_t* bytes, std::size_t size) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        // The high half comes first, so 0xba is written as "ba".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// Needs only the filled table: the digest and signature slots work without a context, a session or
// a call of LibraryStartup.
class SealinkChecks : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(CreateSSLInterface(&m_ssl), 1); }

    TSSLFunctions m_ssl{};
    testsupport::ScratchFolder m_scratch;
};

TEST_F(SealinkChecks, Sha256FileMatchesKnownDigestsAndOpenSslOneShot) {
    // A file of several read blocks and a part block, against OpenSSL's one-shot digest.
    std::string large(3 * 64 * 1024 + 17, '\0');
    // The pattern repeats every 251 bytes, which does not divide the 65536-byte block: each block
    // starts 25 places further into the pattern than the one before. A block lost, doubled or
    // swapped would therefore change the digest.
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 % 251);
    std::uint8_t expectedLarge[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(large.data()), large.size(), expectedLarge);
    const struct {
        std::string content;
        std::string digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {large, Hex(expectedLarge, sizeof expectedLarge)},
    };
    for (const auto& c : cases) {
        const auto path = m_scratch / "file.bin";
        testsupport::WriteFileBytes(path, c.content);
        std::array<std::uint8_t, 32> digest{};
        ASSERT_EQ(m_ssl.Sha256File(path.c_str(), digest.data()), 1);
        // A mismatch prints the content's size, as the large case would fill the log with its
        // 196625 bytes.
        EXPECT_EQ(Hex(digest.data(), digest.size()), c.digest) << c.content.size();
    }
    std::array<std::uint8_t, 32> untouched{};
    EXPECT_EQ(m_ssl.Sha256File((m_scratch / "missing").c_str(), untouched.data()), 0);
    // A missing file already fails to open, whereas a folder opens and then fails at the first
    // read, so the two lines cover different exits.
    EXPECT_EQ(m_ssl.Sha256File(m_scratch.Path().c_str(), untouched.data()), 0);
    EXPECT_EQ(untouched, (std::array<std::uint8_t, 32>{}));
    EXPECT_EQ(m_ssl.Sha256File(nullptr, untouched.data()), 0);
}

TEST_F(SealinkChecks, VerifyEd25519AcceptsTheStandardVectors) {
    // RFC 8032, section 7.1, tests 1 and 2.
    const struct {
        const char* key;
        const char* message;
        const char* signature;
    } vectors[] = {
        {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
         "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39"
         "701cf9b46bd25bf5f0595bbe24655141438e7a100b"},
        {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
         "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f36"
         "13d0f11d8c387b2eaeb4302aeeb00d291612bb0c00"},
    };
    // The first vector's message is empty, so message.data() may be null; this also checks that a
    // null message is accepted at length 0.
    for (const auto& v : vectors) {
        const auto key = FromHex(v.key);
        const auto message = FromHex(v.message);
        const auto signature = FromHex(v.signature);
        EXPECT_EQ(m_ssl.VerifyEd25519(key.data(), message.data(),
                                      static_cast<std::int32_t>(message.size()), signature.data()),
                  1)
            << v.key;
    }
}

// Signs with a key pair made afresh for each run, then changes one input at a time. The unchanged
// case must pass, which shows that the other refusals come from the change and not from a faulty
// signature.
TEST_F(SealinkChecks, VerifyEd25519RefusesEveryChangeOfKeyMessageOrSignature) {
    // The key stays null if generation fails, which the assertion below catches before it is used.
    auto makeKey = [] {
        EVP_PKEY* key = nullptr;
        EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
        EVP_PKEY_keygen_init(context);
        EVP_PKEY_keygen(context, &key);
        EVP_PKEY_CTX_free(context);
        return key;
    };
    auto publicKey = [](EVP_PKEY* key) {
        std::vector<std::uint8_t> raw(32);
        // The size goes in as the room available and comes back as the bytes written.
        std::size_t size = raw.size();
        EVP_PKEY_get_raw_public_key(key, raw.data(), &size);
        return raw;
    };
    EVP_PKEY* signer = makeKey();
    EVP_PKEY* other = makeKey();
    ASSERT_TRUE(signer && other);
    const std::string message =
        "Quellary-Update\n3.2.1\n"
        "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08\n";
    std::vector<std::uint8_t> signature(64);
    std::size_t length = signature.size();
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    // No digest is named, as in VerifyEd25519, because Ed25519 does its own hashing.
    ASSERT_EQ(EVP_DigestSignInit(context, nullptr, nullptr, nullptr, signer), 1);
    ASSERT_EQ(
        EVP_DigestSign(context, signature.data(), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()),
        1);
    EVP_MD_CTX_free(context);

    std::vector<std::uint8_t> badSignature = signature;
    // Flips a single bit, the smallest change a signature can have.
    badSignature[10] ^= 0x01;
    std::string altered = message;
    // "Quellary-Update" and its newline take indices 0 to 15, so index 16 is the "3" of "3.2.1".
    // The altered text reads "4.2.1" and keeps its length.
    altered[16] = '4';  // another version
    const auto signerKey = publicKey(signer);
    const auto otherKey = publicKey(other);
    // The rows hold references, not copies, so the keys, texts and signatures above must outlive
    // the table.
    const struct {
        const char* label;
        const std::vector<std::uint8_t>& key;
        const std::string& text;
        const std::vector<std::uint8_t>& signature;
        std::int32_t expected;
    } cases[] = {
        {"good", signerKey, message, signature, 1},
        {"bad signature", signerKey, message, badSignature, 0},
        {"wrong key", otherKey, message, signature, 0},
        {"altered message", signerKey, altered, signature, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_ssl.VerifyEd25519(c.key.data(), c.text.data(),
                                      static_cast<std::int32_t>(c.text.size()), c.signature.data()),
                  c.expected)
            << c.label;
    }
    // A negative length must be turned away before it is converted to size_t, where -1 would
    // become the largest possible size.
    EXPECT_EQ(m_ssl.VerifyEd25519(signerKey.data(), message.data(), -1, signature.data()), 0);
    EXPECT_EQ(m_ssl.VerifyEd25519(nullptr, message.data(), 3, signature.data()), 0);
    EXPECT_EQ(m_ssl.VerifyEd25519(signerKey.data(), message.data(), 3, nullptr), 0);
    EVP_PKEY_free(signer);
    EVP_PKEY_free(other);
}

}  // namespace
