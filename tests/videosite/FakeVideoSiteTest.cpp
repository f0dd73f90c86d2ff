// The fake video site driven with plain HTTPS requests: sign-in, upload sessions in pieces, the
// faults it plays on demand, the category feed, the signed update and the program around it.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "testsupport/FakeVideoSite.h"
#include "testsupport/FakeVideoSiteProgram.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"

namespace {

using testsupport::FakeVideoSite;
using testsupport::FakeVideoSiteOptions;

// Drives the fake video site over real sockets with a small HTTP client of its own, so that raw
// statuses, headers and cut connections can be checked. Split takes a URL apart, RequestText
// writes the request, Converse sends it and collects bytes until the site closes, and ParseReplies
// cuts them into Reply values. The fixture builds on that: a sign-in gives a token, the token
// starts an upload, and the Location header of that answer is the address for the pieces. Tests
// set FakeVideoSiteOptions before they build a site, then compare the answers with what the site
// recorded.
struct Reply {
    int status = 0;                              // 0: the connection ended without an answer
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

// The host keeps the brackets of an IPv6 address so that Authority can go straight into a Host
// line; Converse takes them off before it connects.
struct Address {
    std::string host;  // as in the URL: 127.0.0.1 or [::1]
    std::string port;
    std::string target;
    bool tls = true;  // https
    std::string Authority() const { return host + ":" + port; }
};

Address Split(const std::string& url) {
    const std::size_t start = url.find("://") + 3;
    const std::size_t slash = url.find('/', start);
    const std::size_t colon = url.rfind(':', slash);
    return {url.substr(start, colon - start), url.substr(colon + 1, slash - colon - 1),
            url.substr(slash), url.starts_with("https://")};
}

// The answers in `bytes`, one after the other, each as long as its Content-Length says.
std::vector<Reply> ParseReplies(std::string_view bytes) {
    // Stops at the first bytes that do not start a complete head, so a connection cut inside a
    // head adds no reply.
    std::vector<Reply> replies;
    std::size_t headEnd;
    while (bytes.starts_with("HTTP/1.1 ") && (headEnd = bytes.find("\r\n\r\n")) != bytes.npos) {
        Reply reply;
        // "HTTP/1.1 " is nine characters long, so the three digits of the status start at 9.
        reply.status = std::stoi(std::string(bytes.substr(9, 3)));
        // The last header line ends at headEnd, and stepping over its line break moves past
        // headEnd, which ends the loop.
        for (std::size_t line = bytes.find("\r\n") + 2; line < headEnd;) {
            const std::size_t end = bytes.find("\r\n", line);
            const std::size_t colon = bytes.find(':', line);
            std::string name(bytes.substr(line, colon - line));
            for (char& c : name) c = static_cast<char>(std::tolower(c));
            // Skips the colon and exactly one space. A header that comes twice keeps its later
            // value.
            reply.headers[name] = bytes.substr(colon + 2, end - colon - 2);
            line = end + 2;
        }
        // Every answer must carry a Content-Length: a missing one is looked up as an empty string,
        // and std::stoul throws on that.
        const std::size_t length = std::stoul(reply.headers["content-length"]);
        // substr stops at the end of the data, so a body that was cut off comes out short; the
        // std::min below keeps remove_prefix within the view for the same case.
        reply.body = bytes.substr(headEnd + 4, length);
        bytes.remove_prefix(std::min(bytes.size(), headEnd + 4 + length));
        replies.push_back(std::move(reply));
    }
    return replies;
}

// Requests written at once on one TLS connection, checked against `authority`; what comes back
// is read until the site closes.
std::vector<Reply> Converse(const std::filesystem::path& authority, const Address& address,
                            const std::string& requests) {
    // The last request must ask for the connection to be closed, as RequestText does by default,
    // because reading ends only when the site closes or the connection fails.
    std::string host = address.host;
    // "[::1]" becomes "::1", the form needed both to connect and to compare with the certificate.
    if (host.front() == '[') host = host.substr(1, host.size() - 2);
    const int fd = testsupport::ConnectLoopback(host, address.port);
    if (fd < 0) return {};
    std::string answer;
    if (!address.tls) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error; otherwise SIGPIPE could
        // end the whole test program.
        send(fd, requests.data(), requests.size(), MSG_NOSIGNAL);
        char buffer[16384];
        for (long count; (count = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<std::size_t>(count));
        close(fd);
        return ParseReplies(answer);
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> context(SSL_CTX_new(TLS_client_method()),
                                                              SSL_CTX_free);
    // Only the given authority is loaded and not the system's certificates, so the handshake
    // succeeds only with a certificate that this authority vouches for.
    SSL_CTX_load_verify_locations(context.get(), authority.c_str(), nullptr);
    SSL_CTX_set_verify(context.get(), SSL_VERIFY_PEER, nullptr);
    std::unique_ptr<SSL, decltype(&SSL_free)> tls(SSL_new(context.get()), SSL_free);
    // The certificate must also name this IP address; a chain to the authority alone is not
    // enough.
    X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(tls.get()), host.c_str());
    SSL_set_fd(tls.get(), fd);
    // A failed handshake leaves the answer empty, which Exchange reports as status 0, just like a
    // dropped connection.
    if (SSL_connect(tls.get()) == 1) {
        SSL_write(tls.get(), requests.data(), static_cast<int>(requests.size()));
        char buffer[16384];
        int count;
        while ((count = SSL_read(tls.get(), buffer, sizeof buffer)) > 0)
            answer.append(buffer, count);
    }
    // SSL_set_fd does not hand over the descriptor, so freeing the SSL object would leave it open.
    close(fd);
    return ParseReplies(answer);
}

// Each line in `headers` must bring its own line break. Content-Length is written even for an
// empty body, which lets several requests follow each other on one connection; only the one with
// `last` set asks the site to close.
std::string RequestText(const Address& address, const std::string& method,
                        const std::string& headers, const std::string& body, bool last = true) {
    return method + " " + address.target + " HTTP/1.1\r\nHost: " + address.Authority() + "\r\n" +
           headers + "Content-Length: " + std::to_string(body.size()) + "\r\n" +
           (last ? "Connection: close\r\n" : "") + "\r\n" + body;
}

// One request on its own connection; status 0 when no answer came.
Reply Exchange(const std::filesystem::path& authority, const Address& address,
               const std::string& method, const std::string& headers, const std::string& body) {
    std::vector<Reply> replies =
        Converse(authority, address, RequestText(address, method, headers, body));
    return replies.empty() ? Reply{} : replies.front();
}

// Title and category go in as they are, so the caller escapes them for XML. One test uses this to
// send a bare ampersand.
std::string Entry(const std::string& title, const std::string& category, bool isPrivate) {
    return "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom' "
           "xmlns:media='http://search.yahoo.com/mrss/' "
           "xmlns:yt='http://gdata.youtube.com/schemas/2007'><media:group>"
           "<media:title type='plain'>" +
           title +
           "</media:title><media:description type='plain'>A day out</media:description>"
           "<media:category scheme='http://gdata.youtube.com/schemas/2007/categories.cat'>" +
           category + "</media:category><media:keywords>sea, sun</media:keywords>" +
           (isPrivate ? "<yt:private/>" : "") + "</media:group></entry>";
}

class FakeVideoSiteTest : public ::testing::Test {
protected:
    // Declared before the certificates, which are made in this folder: members are built in this
    // order and destroyed in reverse.
    testsupport::ScratchFolder scratch;
    testsupport::TestCertificates certificates{scratch.Path()};

    Reply Get(const std::string& url) {
        return Exchange(certificates.AuthorityFile(), Split(url), "GET", "", "");
    }

    // The password goes into the form unchanged, so the caller percent-encodes it. This is what
    // lets a test send one that was not encoded.
    Reply SignIn(const FakeVideoSite& site, const std::string& password) {
        return Exchange(
            certificates.AuthorityFile(), Split(site.LoginUrl()), "POST",
            "Content-Type:application/x-www-form-urlencoded\r\n",
            "Email=tester%40example.com&Passwd=" + password + "&service=youtube&source=Quellary");
    }

    // Takes what stands between "Auth=" and the next line feed, so it expects answers with bare
    // line feeds; a carriage return would stay in the token. The encoded password stands for
    // p&ss=w+rd.
    std::string Token(const FakeVideoSite& site) {
        const Reply reply = SignIn(site, "p%26ss%3Dw%2Brd");
        const std::size_t start = reply.body.find("Auth=") + 5;
        return reply.body.substr(start, reply.body.find('\n', start) - start);
    }

    // On success the reply has the session's address in its Location header, and the later Put
    // calls go there.
    Reply StartUpload(const FakeVideoSite& site, const std::string& token, const std::string& entry,
                      const std::string& key = "fake-developer-key") {
        return Exchange(certificates.AuthorityFile(), Split(site.UploadUrl()), "POST",
                        "Authorization: GoogleLogin auth=" + token +
                            "\r\nGData-Version: 2\r\nX-GData-Key: key=" + key +
                            "\r\nContent-Type: application/atom+xml; charset=UTF-8\r\n"
                            "Slug: holiday.mp4\r\n",
                        entry);
    }

    // An empty range leaves the Content-Range header out, which is how a whole video is sent in
    // one go.
    Reply Put(const std::string& session, const std::string& range, const std::string& body) {
        return Exchange(certificates.AuthorityFile(), Split(session), "PUT",
                        range.empty() ? "" : "Content-Range: " + range + "\r\n", body);
    }
};

TEST_F(FakeVideoSiteTest, SignInAnswersTheAccountAndRefusesOthers) {
    struct Case {
        bool crlf;
        std::string password;  // as the form carries it
        int status;
    } cases[] = {{false, "p%26ss%3Dw%2Brd", 200},
                 {true, "p%26ss%3Dw%2Brd", 200},
                 {false, "p&ss=w+rd", 403},  // unencoded: the password is "p", "ss" a field
                 {false, "p%26ss%3Dw%2Brx", 403}};
    for (const Case& test : cases) {
        // Each case gets a new site, because the line ending is fixed by the options it is built
        // with.
        FakeVideoSiteOptions options;
        options.crlfLines = test.crlf;
        FakeVideoSite site(certificates, options);
        const Reply reply = SignIn(site, test.password);
        EXPECT_EQ(reply.status, test.status) << test.password;
        if (test.status == 200) {
            const std::string end = test.crlf ? "\r\n" : "\n";
            // The line end in front shows that Auth starts a line of its own and is not the first
            // line of the answer.
            EXPECT_NE(reply.body.find(end + "Auth="), std::string::npos);
            EXPECT_TRUE(reply.body.ends_with(end + "YouTubeUser=questtester" + end));
            EXPECT_EQ(test.crlf, reply.body.find('\r') != std::string::npos);
        }
        if (test.status == 403) {
            EXPECT_EQ(reply.body, "Error=BadAuthentication\n");
        }
    }
}

TEST_F(FakeVideoSiteTest, UploadSessionTakesPiecesAndAnswersWithThePlayerAddress) {
    std::string video(2500, '\0');
    // The values step by 7 modulo 256, so a piece stored at the wrong offset would differ: byte 0
    // is 0, while byte 1000 is 7000 mod 256, or 88.
    for (std::size_t i = 0; i < video.size(); ++i) video[i] = static_cast<char>(i * 7);
    for (bool redirect : {false, true}) {
        FakeVideoSiteOptions options;
        options.redirectSessions = redirect;
        FakeVideoSite site(certificates, options);
        const Reply started =
            StartUpload(site, Token(site), Entry("Tom &amp; Jerry&apos;s 1&lt;2", "Film", true));
        ASSERT_EQ(started.status, 200) << started.body;
        const std::string session = started.headers.at("location");
        // With redirection the session lives on the IPv6 loopback address, so the pieces go to
        // another host than the one that started the upload.
        EXPECT_TRUE(session.starts_with(redirect ? "https://[::1]:" : "https://127.0.0.1:"));
        EXPECT_NE(session.find("?upload_id="), std::string::npos);

        const Reply empty = Put(session, "bytes */*", "");
        EXPECT_EQ(empty.status, 308);
        EXPECT_EQ(empty.headers.count("range"), 0U);
        // Both ends of a range count, so 0-999 is 1000 bytes and the next piece starts at 1000.
        Reply first = Put(session, "bytes 0-999/2500", video.substr(0, 1000));
        EXPECT_EQ(first.status, 308);
        EXPECT_EQ(first.headers["range"], "bytes=0-999");
        EXPECT_EQ(Put(session, "bytes */*", "").headers["range"], "bytes=0-999");
        // The session already stands at 1000, so a piece that starts at 0 again is refused. The
        // refusal must not harm the session, as the final piece below still completes it.
        EXPECT_EQ(Put(session, "bytes 0-999/2500", video.substr(0, 1000)).status, 400);
        // Without its query the address names no session.
        EXPECT_EQ(Put(session.substr(0, session.find('?')), "bytes */*", "").status, 404);

        const Reply last = Put(session, "bytes 1000-2499/2500", video.substr(1000));
        ASSERT_EQ(last.status, 201);
        EXPECT_NE(
            last.body.find("<media:player url='https://" + site.Authority() + "/watch?v=QV0001'/>"),
            std::string::npos);
        // Asking again after the end repeats the 201, so a client that lost the final answer can
        // still learn the outcome.
        EXPECT_EQ(Put(session, "bytes */*", "").status, 201);
        EXPECT_EQ(Get("https://" + site.Authority() + "/watch?v=QV0001").status, 200);

        const auto videos = site.Videos();
        ASSERT_EQ(videos.size(), 1U);
        // The entry carried this title with XML entities; the site must store it decoded.
        EXPECT_EQ(videos[0].title, "Tom & Jerry's 1<2");
        EXPECT_EQ(videos[0].category, "Film");
        EXPECT_EQ(videos[0].slug, "holiday.mp4");
        EXPECT_TRUE(videos[0].isPrivate);
        EXPECT_TRUE(videos[0].complete);
        EXPECT_EQ(videos[0].bytes, video);
        const auto requests = site.Requests();
        // The order is sign-in, upload start, status question, first piece. The assertion protects
        // the indexes used below.
        ASSERT_GE(requests.size(), 4U);
        // SignIn's form has 34 characters before the password, 15 for the encoded password and 32
        // after it, 81 in all.
        EXPECT_EQ(requests[0].bodyBytes, 81U);  // the form, never its text
        EXPECT_EQ(requests[2].contentRange, "bytes */*");
        EXPECT_EQ(requests[3].contentRange, "bytes 0-999/2500");
        EXPECT_EQ(requests[3].bodyBytes, 1000U);
    }
}

TEST_F(FakeVideoSiteTest, UploadServiceChecksTokenKeyAndEntry) {
    FakeVideoSite site(certificates);
    const std::string token = Token(site);
    const std::string good = Entry("Trip", "Music", false);
    std::string doubleQuoted = good;
    // The namespace address has 27 characters and its two quotes make 29, so only the kind of
    // quote changes.
    doubleQuoted.replace(doubleQuoted.find("'http://www.w3.org/2005/Atom'"), 29,
                         "\"http://www.w3.org/2005/Atom\"");
    // The first case is accepted and each later one changes a single thing: the token, the key,
    // the quotes, the category, an unescaped ampersand or an empty title. A wrong status therefore
    // points to one check.
    struct Case {
        std::string token, entry, key;
        int status;
    } cases[] = {{token, good, "fake-developer-key", 200},
                 {"0123", good, "fake-developer-key", 401},
                 {token, good, "other-key", 403},
                 {token, doubleQuoted, "fake-developer-key", 400},
                 {token, Entry("Trip", "Movies", false), "fake-developer-key", 400},
                 {token, Entry("Tom & Jerry", "Music", false), "fake-developer-key", 400},
                 {token, Entry("", "Music", false), "fake-developer-key", 400}};
    for (const Case& test : cases)
        EXPECT_EQ(StartUpload(site, test.token, test.entry, test.key).status, test.status)
            << test.entry;
}

TEST_F(FakeVideoSiteTest, DropAfterKeepsTheBytesThatArrived) {
    FakeVideoSiteOptions options;
    // The site cuts the connection after 1000 bytes of video, so the first Put sees no answer at
    // all.
    options.dropAfter = 1000;
    FakeVideoSite site(certificates, options);
    const std::string session =
        StartUpload(site, Token(site), Entry("Trip", "Music", false)).headers["location"];
    const std::string video(3000, 'v');
    EXPECT_EQ(Put(session, "", video).status, 0);
    // An unfinished upload is already listed, with just the bytes that arrived.
    EXPECT_EQ(site.Videos().at(0).bytes.size(), 1000U);
    EXPECT_EQ(Put(session, "bytes */*", "").headers["range"], "bytes=0-999");
    // These 2000 bytes are more than the limit of 1000 and still go through, so the drop happens
    // once and the session can be resumed.
    EXPECT_EQ(Put(session, "bytes 1000-2999/3000", video.substr(1000)).status, 201);
    EXPECT_EQ(site.Videos().at(0).bytes, video);
    EXPECT_EQ(site.Videos().at(0).received, 3000U);
}

TEST_F(FakeVideoSiteTest, PlainSiteCountsTheBytesItDoesNotKeep) {
    FakeVideoSiteOptions options;
    options.plainHttp = true;
    // The site then only counts the bytes. Resuming must work from that count, and `received` must
    // reach 3000 while `bytes` stays empty.
    options.keepVideoBytes = false;
    options.dropAfter = 1000;
    FakeVideoSite site(certificates, options);
    EXPECT_TRUE(site.LoginUrl().starts_with("http://127.0.0.1:"));
    const std::string session =
        StartUpload(site, Token(site), Entry("Trip", "Music", false)).headers["location"];
    // The session address must keep the plain scheme, because Split chooses between TLS and a bare
    // socket by it.
    EXPECT_TRUE(session.starts_with("http://127.0.0.1:")) << session;
    const std::string video(3000, 'v');
    EXPECT_EQ(Put(session, "", video).status, 0);
    EXPECT_EQ(site.Videos().at(0).received, 1000U);
    EXPECT_EQ(Put(session, "bytes */*", "").headers["range"], "bytes=0-999");
    const Reply last = Put(session, "bytes 1000-2999/3000", video.substr(1000));
    ASSERT_EQ(last.status, 201);
    EXPECT_NE(last.body.find("<media:player url='http://" + site.Authority()), std::string::npos);
    const auto videos = site.Videos();
    EXPECT_EQ(videos.at(0).received, 3000U);
    EXPECT_TRUE(videos.at(0).complete);
    EXPECT_TRUE(videos.at(0).bytes.empty());
}

TEST_F(FakeVideoSiteTest, ServerErrorsComeFirstThenTheUploadStarts) {
    FakeVideoSiteOptions options;
    // The two failures are spent on upload starts and not on the sign-in before them, so the third
    // start succeeds with the same token.
    options.fail5xx = 2;
    FakeVideoSite site(certificates, options);
    const std::string token = Token(site);
    const std::string entry = Entry("Trip", "Music", false);
    EXPECT_EQ(StartUpload(site, token, entry).status, 503);
    EXPECT_EQ(StartUpload(site, token, entry).status, 503);
    EXPECT_EQ(StartUpload(site, token, entry).status, 200);
}

TEST_F(FakeVideoSiteTest, AnExpiredTokenIsRefusedUntilTheNextSignIn) {
    FakeVideoSiteOptions options;
    options.expireToken = true;
    FakeVideoSite site(certificates, options);
    const std::string entry = Entry("Trip", "Music", false);
    // The first token is refused although it was just issued. The second start below signs in
    // again, and the new token is accepted.
    const Reply expired = StartUpload(site, Token(site), entry);
    EXPECT_EQ(expired.status, 401);
    EXPECT_EQ(expired.body, "Error=TokenExpired\n");
    EXPECT_EQ(StartUpload(site, Token(site), entry).status, 200);
}

TEST_F(FakeVideoSiteTest, OneConnectionCarriesSeveralRequests) {
    FakeVideoSite site(certificates);
    Address feed = Split(site.FeedUrl());
    Address missing = feed;
    missing.target = "/nothing";
    // All three requests are written at once. The first has a seven-byte body that the site must
    // read past even though it refuses the request, or the next one would not be understood.
    const auto replies = Converse(certificates.AuthorityFile(), feed,
                                  RequestText(missing, "POST", "", "ignored", false) +
                                      RequestText(feed, "GET", "", "", false) +
                                      RequestText(missing, "GET", "Host: other\r\n", ""));
    ASSERT_EQ(replies.size(), 3U);
    EXPECT_EQ(replies[0].status, 405);
    EXPECT_EQ(replies[1].status, 200);
    EXPECT_EQ(replies[2].status, 400);  // a second Host line
    // The body of a refused request is counted in the record as well.
    EXPECT_EQ(site.Requests().at(0).bodyBytes, 7U);
}

TEST_F(FakeVideoSiteTest, FeedListsCategoriesSomeWithRegions) {
    FakeVideoSite site(certificates);
    const Reply feed = Get(site.FeedUrl());
    ASSERT_EQ(feed.status, 200);
    // Counts how often a text occurs in the feed, moving on one character after each match.
    const auto count = [&feed](const std::string& text) {
        std::size_t found = 0;
        for (std::size_t at = feed.body.find(text); at != std::string::npos;
             at = feed.body.find(text, at + 1))
            ++found;
        return found;
    };
    EXPECT_EQ(count("<atom:category "), 6U);
    EXPECT_EQ(count("regions="), 4U);
    EXPECT_EQ(count("&amp;"), 1U);
    EXPECT_NE(feed.body.find("term='Film' label='Film &amp; Animation'"), std::string::npos);
}

// Finds the first element of that name, written without attributes and expected to be present. The
// 2 stands for the angle brackets: for "Version" the text starts 9 characters after the tag does.
std::string Element(const std::string& xml, const std::string& name) {
    const std::size_t start = xml.find("<" + name + ">") + name.size() + 2;
    return xml.substr(start, xml.find("</" + name + ">") - start);
}

TEST_F(FakeVideoSiteTest, UpdateSetupVerifiesUnlessTampered) {
    for (bool tamper : {false, true}) {
        FakeVideoSiteOptions options;
        options.updateVersion = "2.2.0.1";
        options.tamperSetup = tamper;
        FakeVideoSite site(certificates, options);
        char url[256];
        // The update address is a format string with places for three strings, filled in here as a
        // client would do it.
        std::snprintf(url, sizeof url, site.UpdateUrl().c_str(), "7", "2.0.1.9", "");
        const Reply reply = Get(url);
        ASSERT_EQ(reply.status, 200);
        EXPECT_EQ(Element(reply.body, "Version"), "2.2.0.1");
        const Reply setup = Get(Element(reply.body, "ExeUrl"));
        ASSERT_EQ(setup.status, 200);
        // Holds for the tampered setup too: SetupBytes gives what is served, not what was signed.
        EXPECT_EQ(setup.body, site.SetupBytes());

        unsigned char digest[32];
        EVP_Digest(setup.body.data(), setup.body.size(), digest, nullptr, EVP_sha256(), nullptr);
        std::string hex;
        for (unsigned char byte : digest) {
            // Two hex digits and the terminating zero.
            char two[3];
            std::snprintf(two, sizeof two, "%02x", byte);
            hex += two;
        }
        EXPECT_EQ(hex == Element(reply.body, "ExeSha256"), !tamper);

        const std::string encoded = Element(reply.body, "ExeSignature");
        // The 64-byte signature is 88 characters in base64. EVP_DecodeBlock turns each four into
        // three bytes and counts the padding, so it reports 66 and the buffer must have room for
        // them.
        unsigned char signature[96];
        ASSERT_EQ(EVP_DecodeBlock(signature, reinterpret_cast<const unsigned char*>(encoded.data()),
                                  static_cast<int>(encoded.size())),
                  66);  // 64 bytes and two of padding
        const std::string key = site.UpdatePublicKey();
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> publicKey(
            EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                                        reinterpret_cast<const unsigned char*>(key.data()),
                                        key.size()),
            EVP_PKEY_free);
        ASSERT_TRUE(publicKey);
        // The signed text is a fixed first line, the version and the hash, each ended by a line
        // feed. The hash is the one computed from the download, so changed bytes make the
        // signature fail as well.
        const std::string message = "Quellary-Update\n2.2.0.1\n" + hex + "\n";
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                        EVP_MD_CTX_free);
        // No digest is named because Ed25519 does its own hashing and OpenSSL expects a null here.
        ASSERT_EQ(EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()),
                  1);
        // Passes 64 as the length to leave out the two padding bytes. Only a result of 1 means a
        // match; a mismatch and an error both count as failure.
        EXPECT_EQ(EVP_DigestVerify(context.get(), signature, 64,
                                   reinterpret_cast<const unsigned char*>(message.data()),
                                   message.size()) == 1,
                  !tamper);
    }
}

TEST_F(FakeVideoSiteTest, ProgramLeavesWhatAClientNeedsInItsFolder) {
    const auto folder = scratch / "site";
    // The extra argument replaces the account, as a name and a password with a colon between them;
    // the sign-in below uses that pair.
    testsupport::FakeVideoSiteProgram program(FAKE_VIDEO_SITE, folder, {"--account", "a@b.c:pw"});
    ASSERT_TRUE(program.Ready()) << program.Errors();
    const std::string port = program.Port();
    // The fourth field is left at its default, so these addresses use TLS.
    const Address feed{"127.0.0.1", port, "/categories.cat"};
    const Address login{"127.0.0.1", port, "/youtube/accounts/ClientLogin"};
    EXPECT_EQ(Exchange(folder / "ca.pem", feed, "GET", "", "").status, 200);
    EXPECT_EQ(Exchange(folder / "ca.pem", login, "POST",
                       "Content-Type: application/x-www-form-urlencoded\r\n",
                       "Email=a%40b.c&Passwd=pw&service=youtube&source=Q")
                  .status,
              200);
    // The program is stopped before its files are read, so the request log is complete.
    EXPECT_EQ(program.Stop(), 0);
    // A raw Ed25519 public key is 32 bytes long, with no header or text encoding around it.
    EXPECT_EQ(testsupport::ReadFileBytes(folder / "update.pub").size(), 32U);
    // The columns are method, path, content range and body size, with a dash where no range was
    // sent. The form above is 48 bytes long.
    EXPECT_EQ(testsupport::ReadFileBytes(folder / "requests.log"),
              "GET\t/categories.cat\t-\t0\nPOST\t/youtube/accounts/ClientLogin\t-\t48\n");
}

}  // namespace
