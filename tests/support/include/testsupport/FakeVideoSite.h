// A video site on the loopback interface for the upload library's tests and tools: the sign-in
// service, the upload service that opens resumable upload sessions, the session addresses that
// take the video's bytes in pieces, the category feed and the live-update reply with a setup
// program signed by an Ed25519 key made when the site starts. Everything is served over TLS with
// the tests' certificate authority (or, on demand, as plain HTTP); docs/upload.md describes the
// scheme it checks.
//
// Faults on demand: closing a session's connection after a number of body bytes (the bytes that
// arrived are kept), answering 503 to the first requests of the upload service and the sessions,
// answering slowly, handing out an expired first token, serving the sessions from a second
// address ([::1], another port) and serving a setup that does not match its signature.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/LoopbackServer.h"
#include "testsupport/TestCertificates.h"

namespace testsupport {

struct FakeVideoSiteOptions {
    std::string account = "tester@example.com";
    std::string password = "p&ss=w+rd";
    std::string siteUser = "questtester";
    std::string developerKey = "fake-developer-key";
    bool crlfLines = false;         // sign-in reply lines end in CR LF instead of LF
    std::size_t dropAfter = 0;      // close the first session PUT after this many body bytes
    int fail5xx = 0;                // answer 503 to this many upload requests first
    int slowMilliseconds = 0;       // pause before each answer and after each 32 KiB received
    bool expireToken = false;       // the first token the sign-in gives is refused with 401
    bool redirectSessions = false;  // sessions live at https://[::1]:<other port>/
    std::string updateVersion = "2.1.0.0";
    bool tamperSetup = false;           // the served setup differs from the signed one
    std::chrono::seconds lifetime{20};  // the servers' watchdog
    std::filesystem::path folder{};     // when set: requests.log and videos/ are written there
    bool plainHttp = false;             // serve plain HTTP; every address the site gives is http://
    std::string tlsCipherSuites{};      // TLS 1.3 suites to offer, OpenSSL's default when empty
    bool keepVideoBytes = true;         // false: a session's bytes are counted, not kept
};

// One request as the site received it.
struct SiteRequest {
    std::string method;
    std::string target;         // path and query as sent
    std::string contentRange;   // "-" when absent
    std::size_t bodyBytes = 0;  // body bytes that arrived
};

// One upload session and what it holds.
struct SiteVideo {
    std::string id;
    std::string entry;  // the Atom entry as the upload service received it
    std::string title, description, keywords, category;  // entity references resolved
    bool isPrivate = false;
    std::string slug;
    std::string bytes;         // the video's bytes received so far (empty unless kept)
    std::size_t received = 0;  // how many bytes of the video the site holds
    std::size_t total = 0;     // announced size; 0 until the first PUT with a body
    bool complete = false;
};

class FakeVideoSite {
public:
    // Serves with `certificates.localhost`; throws std::runtime_error when a server cannot start.
    FakeVideoSite(const TestCertificates& certificates, FakeVideoSiteOptions options = {});
    ~FakeVideoSite();
    FakeVideoSite(const FakeVideoSite&) = delete;
    FakeVideoSite& operator=(const FakeVideoSite&) = delete;

    std::string Host() const { return "127.0.0.1"; }
    std::string Port() const;
    std::string Authority() const { return Host() + ":" + Port(); }
    std::string LoginUrl() const;
    std::string UploadUrl() const;
    std::string FeedUrl() const;
    std::string UpdateUrl() const;  // the update address, with its three %s for the query

    std::vector<SiteRequest> Requests() const;
    std::vector<SiteVideo> Videos() const;
    // The update key's public half: the raw 32 bytes of the Ed25519 key.
    std::string UpdatePublicKey() const;
    std::string SetupBytes() const;  // as served (changed after signing with tamperSetup)

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<LoopbackServer> m_sessions;  // only with redirectSessions
    std::unique_ptr<LoopbackServer> m_server;
};

}  // namespace testsupport
