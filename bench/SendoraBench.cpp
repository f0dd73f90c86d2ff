// The upload library's sending path: a 256 MiB file of pseudo-random bytes uploaded through
// libSendora.so's exported uploader (sign-in, upload session, the file in chunks written in
// 32 KiB pieces, each chunk answered with what the site holds, the site's final answer) to the
// in-process fake video site over loopback TLS (AES-128-GCM) and plain HTTP, each beside a bare
// client that makes the same three requests to the same kind of site in the same run and sends the
// file with an OpenSSL SSL_write loop or a send loop of 32 KiB pieces. The site counts the
// session's bytes without keeping them (so the server's cost is a read per piece, the same for both
// sides); every run checks that it received exactly the file's size, once, and that the video is
// finished, and fails loudly otherwise.
//
// Resume cost: the same TLS upload with the site closing the connection once after
// kDropAfterBytes; the library asks the site where it stands and sends the rest. Its counters
// give the bytes the site received beyond the file's size (sent twice), the attempts, and the
// stall: the time from the first attempt's last progress report to the second's first. The whole
// extra time is its time against the clean upload's.
#include <fcntl.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "BenchSupport.h"
#include "ToolSupport.h"
#include "sendora/Sendoraer.h"
#include "testsupport/FakeVideoSite.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/TestCertificates.h"

namespace {

using testsupport::FakeVideoSite;
using testsupport::FakeVideoSiteOptions;

constexpr std::size_t kFileBytes = std::size_t(256) << 20;
constexpr std::size_t kPiece = 32768;
// Past a third of the file and inside a piece: the resume starts where no piece starts.
constexpr std::size_t kDropAfterBytes = (std::size_t(100) << 20) + 12345;
constexpr const char* kCipherSuite = "TLS_AES_128_GCM_SHA256";
constexpr double kGoalShare = 0.85;  // the library's MB/s against the bare loop's, at least

// The test authority (trusted through OpenSSL's default store, which the library's TLS uses too)
// and the video file, made once per run.
struct Fixture {
    toolsupport::ScratchFolder scratch{"sendorabench"};
    testsupport::TestCertificates certificates{scratch.Path()};
    std::filesystem::path video = scratch.Path() / "video.bin";
    std::string failure;

    Fixture() {
        certificates.TrustTestAuthority();
        const int fd = ::open(video.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        std::mt19937_64 random(20261215);
        std::vector<std::uint64_t> block((std::size_t(1) << 20) / sizeof(std::uint64_t));
        bool written = fd >= 0;
        for (std::size_t done = 0; written && done < kFileBytes; done += std::size_t(1) << 20) {
            for (std::uint64_t& word : block) word = random();
            written = ::write(fd, block.data(), std::size_t(1) << 20) == (1 << 20);
        }
        if (fd < 0 || ::close(fd) != 0 || !written) failure = "cannot write the 256 MiB video file";
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

FakeVideoSiteOptions SiteOptions(bool tls, std::size_t dropAfter = 0) {
    FakeVideoSiteOptions options;
    options.plainHttp = !tls;
    options.tlsCipherSuites = kCipherSuite;
    options.dropAfter = dropAfter;
    options.lifetime = std::chrono::seconds(300);
    options.keepVideoBytes = false;
    return options;
}

// The site holds one finished video of the file's size and received each byte once; the reason
// otherwise.
std::string CheckReceived(const FakeVideoSite& site) {
    const std::vector<testsupport::SiteVideo> videos = site.Videos();
    if (videos.size() != 1) return "the site holds " + std::to_string(videos.size()) + " videos";
    const testsupport::SiteVideo& video = videos.front();
    if (video.received != kFileBytes)
        return "bytes received " + std::to_string(video.received) + " != file size " +
               std::to_string(kFileBytes);
    if (!video.complete) return "the site did not finish the upload";
    std::size_t arrived = 0;
    for (const testsupport::SiteRequest& request : site.Requests())
        if (request.method == "PUT") arrived += request.bodyBytes;
    if (arrived != kFileBytes)
        return "the session requests carried " + std::to_string(arrived) + " bytes, not " +
               std::to_string(kFileBytes);
    return {};
}

// Stops the run loudly: a measure whose upload did not arrive whole has no meaning.
void Fail(benchmark::State& state, const std::string& reason) {
    std::fprintf(stderr, "SendoraBench: FAILED: %s\n", reason.c_str());
    state.SkipWithError(reason.c_str());
}

void Report(benchmark::State& state, std::uint64_t uploads) {
    state.SetBytesProcessed(static_cast<std::int64_t>(uploads * kFileBytes));
    state.counters["MBps"] = benchmark::Counter(static_cast<double>(uploads * kFileBytes) / 1e6,
                                                benchmark::Counter::kIsRate);
}

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// ---- The library, through its exports.

// What the uploader's callback saw: the last change of stage or state, the attempts (a wait
// before another attempt starts the next one) and the stall they cost.
struct Progress {
    std::mutex mutex;
    UploadReport last{};
    int attempts = 1;
    bool retried = false;          // waiting for the first report of the next attempt
    Clock::time_point lastSent{};  // when the last progress report came
    double stallSeconds = 0;       // from an attempt's last progress to the next attempt's first
};

BOOL OnReport(void* user, UploadReport* report) {
    auto* progress = static_cast<Progress*>(user);
    std::lock_guard lock(progress->mutex);
    if (report->uTotal == 0) {
        progress->last = *report;
        if (report->nStage == STAGE_RETRYWAIT && !progress->retried) {
            ++progress->attempts;
            progress->retried = true;
        }
        return TRUE;
    }
    const Clock::time_point now = Clock::now();
    if (progress->retried && progress->lastSent != Clock::time_point{})
        progress->stallSeconds += std::chrono::duration<double>(now - progress->lastSent).count();
    progress->retried = false;
    progress->lastSent = now;
    return TRUE;
}

std::u16string Utf16(std::string_view ascii) {
    return std::u16string(ascii.begin(), ascii.end());
}

struct LibraryUpload {
    std::string failure;
    std::uint64_t bytesSent = 0;  // the file's bytes the site received, over all attempts
    int attempts = 0;
    double stallSeconds = 0;  // time without progress between attempts
};

// One upload of the file through a new uploader; the time is the run's, from StartUpload to its
// end.
LibraryUpload UploadThroughLibrary(FakeVideoSite& site, double& seconds) {
    LibraryUpload result;
    Sendoraer* uploader = nullptr;
    if (YTCreateUploader(&uploader) != S_OK) {
        result.failure = "YTCreateUploader failed";
        return result;
    }
    Progress progress;
    const std::u16string path = Utf16(Shared().video.string());
    uploader->SetCallBack(&progress, &OnReport);
    uploader->SetDeveloperKey(u"SendoraBench", u"fake-developer-key");
    uploader->SetAppName(u"SendoraBench");
    // A broken connection is tried again at once: the resume measure counts the protocol's cost,
    // not the wait between attempts.
    uploader->SetRetry(30000, 1, 3);
    uploader->SetAccount(u"tester@example.com", u"p&ss=w+rd");
    uploader->SetFileName(path.c_str());
    uploader->SetTitle(u"Bench upload");
    uploader->SetDescription(u"256 MiB of pseudo-random bytes");
    uploader->SetKeywords(u"bench");
    uploader->SetCategory(u"Film");
    if (!uploader->SetServiceUrls(Utf16(site.LoginUrl()).c_str(),
                                  Utf16(site.UploadUrl()).c_str())) {
        result.failure = "the site's addresses were refused";
    } else {
        const Clock::time_point start = Clock::now();
        uploader->StartUpload();
        uploader->WaitForFinish();
        seconds = Seconds(start);
        if (progress.last.nStage != STAGE_ENDREQUEST || progress.last.nState != STATE_DONE)
            result.failure = "the upload ended in stage " + std::to_string(progress.last.nStage) +
                             ", state " + std::to_string(progress.last.nState);
        else if (std::string_view(uploader->GetVideoUrl()).empty())
            result.failure = "no player address after the upload";
    }
    YTDestroyUploader(uploader);
    for (const testsupport::SiteRequest& request : site.Requests())
        if (request.method == "PUT" && request.contentRange != "bytes */*")
            result.bytesSent += request.bodyBytes;
    result.attempts = progress.attempts;
    result.stallSeconds = progress.stallSeconds;
    return result;
}

void UploadOurs(benchmark::State& state, bool tls, std::size_t dropAfter = 0) {
    Fixture& fixture = Shared();
    if (!bench::FixtureReady(state, fixture.failure)) return;
    std::uint64_t extraBytes = 0;
    int attempts = 0;
    double stallSeconds = 0;
    for (auto _ : state) {
        FakeVideoSite site(fixture.certificates, SiteOptions(tls, dropAfter));
        double seconds = 0;
        const LibraryUpload upload = UploadThroughLibrary(site, seconds);
        std::string failure = upload.failure.empty() ? CheckReceived(site) : upload.failure;
        if (failure.empty() && dropAfter > 0 && upload.attempts < 2)
            failure = "the site's drop did not make a second attempt";
        if (failure.empty() && upload.bytesSent < kFileBytes)
            failure = "the progress reports account for " + std::to_string(upload.bytesSent) +
                      " bytes sent, less than the file";
        if (!failure.empty()) {
            Fail(state, failure);
            break;
        }
        extraBytes = upload.bytesSent - kFileBytes;
        attempts = upload.attempts;
        stallSeconds += upload.stallSeconds;
        state.SetIterationTime(seconds);
    }
    Report(state, state.iterations());
    if (dropAfter > 0) {
        state.counters["extra_MiB"] = static_cast<double>(extraBytes) / (1 << 20);
        state.counters["attempts"] = attempts;
        state.counters["stall_ms"] =
            1000 * stallSeconds /
            static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    } else {
        bench::GoalRatio(state, 1 / kGoalShare);
    }
}

// ---- The bare client: the same requests by hand, the file in 32 KiB pieces.

class BareConnection {
public:
    BareConnection(const FakeVideoSite& site, SSL_CTX* tls) {
        m_fd = testsupport::ConnectLoopback(site.Host(), site.Port());
        if (m_fd < 0 || !tls) return;
        m_ssl = SSL_new(tls);
        SSL_set_fd(m_ssl, m_fd);
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_ssl), site.Host().c_str());
        if (SSL_connect(m_ssl) != 1) {
            SSL_free(m_ssl);
            m_ssl = nullptr;
            ::close(m_fd);
            m_fd = -1;
        }
    }
    ~BareConnection() {
        if (m_ssl) {
            SSL_shutdown(m_ssl);
            SSL_free(m_ssl);
        }
        if (m_fd >= 0) ::close(m_fd);
    }
    BareConnection(const BareConnection&) = delete;
    BareConnection& operator=(const BareConnection&) = delete;

    bool Open() const { return m_fd >= 0; }

    bool Send(const char* bytes, std::size_t count) {
        if (m_ssl) return SSL_write(m_ssl, bytes, static_cast<int>(count)) == int(count);
        while (count > 0) {
            const ssize_t sent = ::send(m_fd, bytes, count, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes += sent;
            count -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    // The status of the answer, its head and body; 0 when none came whole.
    int Answer(std::string& head, std::string& body) {
        std::string bytes;
        char buffer[16384];
        std::size_t headEnd = std::string::npos;
        std::size_t length = 0;
        for (;;) {
            if (headEnd == std::string::npos &&
                (headEnd = bytes.find("\r\n\r\n")) != std::string::npos) {
                const std::size_t field = bytes.find("Content-Length: ");
                if (field == std::string::npos || field > headEnd) return 0;
                length = std::stoul(bytes.substr(field + 16));
            }
            if (headEnd != std::string::npos && bytes.size() >= headEnd + 4 + length) break;
            const long got = m_ssl ? SSL_read(m_ssl, buffer, sizeof buffer)
                                   : ::recv(m_fd, buffer, sizeof buffer, 0);
            if (got <= 0) return 0;
            bytes.append(buffer, static_cast<std::size_t>(got));
        }
        head = bytes.substr(0, headEnd + 2);
        body = bytes.substr(headEnd + 4, length);
        return bytes.starts_with("HTTP/1.1 ") ? std::stoi(bytes.substr(9, 3)) : 0;
    }

private:
    int m_fd = -1;
    SSL* m_ssl = nullptr;
};

// The value of the line starting with `name` (a header or a sign-in answer's line).
std::string LineValue(const std::string& text, const std::string& name) {
    const std::size_t at = text.find(name);
    if (at == std::string::npos) return {};
    const std::size_t end = text.find_first_of("\r\n", at);
    return text.substr(at + name.size(), end - at - name.size());
}

// One request with a small body on a connection of its own, as the library makes it: its
// answer's status, head and body.
int Exchange(const FakeVideoSite& site, SSL_CTX* tls, const std::string& head,
             const std::string& body, std::string& answerHead, std::string& answer) {
    BareConnection connection(site, tls);
    const std::string request = head + "Content-Length: " + std::to_string(body.size()) +
                                "\r\nConnection: close\r\n\r\n" + body;
    if (!connection.Open() || !connection.Send(request.data(), request.size())) return 0;
    return connection.Answer(answerHead, answer);
}

// Sign-in, session, the file read from disk and sent in 32 KiB pieces, the final answer; empty
// on success, else what failed.
std::string UploadBare(const FakeVideoSite& site, SSL_CTX* tls) {
    const std::string host = "Host: " + site.Authority() + "\r\n";
    std::string head, answer;
    const std::string form =
        "Email=tester%40example.com&Passwd=p%26ss%3Dw%2Brd&service=youtube&source=SendoraBench";
    if (Exchange(site, tls,
                 "POST /youtube/accounts/ClientLogin HTTP/1.1\r\n" + host +
                     "Content-Type: application/x-www-form-urlencoded\r\n",
                 form, head, answer) != 200)
        return "the sign-in failed";
    const std::string token = LineValue(answer, "Auth=");
    const std::string entry =
        "<?xml version='1.0' encoding='UTF-8'?><entry xmlns='http://www.w3.org/2005/Atom' "
        "xmlns:media='http://search.yahoo.com/mrss/' "
        "xmlns:yt='http://gdata.youtube.com/schemas/2007'><media:group><media:title "
        "type='plain'>Bench upload</media:title><media:description type='plain'>256 MiB of "
        "pseudo-random bytes</media:description><media:category "
        "scheme='http://gdata.youtube.com/schemas/2007/categories.cat'>Film</"
        "media:category><media:keywords>bench</media:keywords></media:group></entry>";
    if (Exchange(site, tls,
                 "POST /resumable/feeds/api/users/default/uploads HTTP/1.1\r\n" + host +
                     "Authorization: GoogleLogin auth=" + token +
                     "\r\nGData-Version: 2\r\nX-GData-Key: key=fake-developer-key\r\n"
                     "Content-Type: application/atom+xml; charset=UTF-8\r\nSlug: video.bin\r\n",
                 entry, head, answer) != 200)
        return "the upload service refused the session";
    const std::string location = LineValue(head, "Location: ");
    const std::size_t path = location.find("/upload/");
    if (path == std::string::npos) return "no session address";

    BareConnection connection(site, tls);
    const std::string request = "PUT " + location.substr(path) + " HTTP/1.1\r\n" + host +
                                "Content-Length: " + std::to_string(kFileBytes) +
                                "\r\nConnection: close\r\nContent-Type: "
                                "application/octet-stream\r\n\r\n";
    if (!connection.Open() || !connection.Send(request.data(), request.size()))
        return "the session's connection failed";
    const int file = ::open(Shared().video.c_str(), O_RDONLY | O_CLOEXEC);
    if (file < 0) return "cannot open the video file";
    std::vector<char> piece(kPiece);
    std::size_t sent = 0;
    for (ssize_t read; sent < kFileBytes && (read = ::read(file, piece.data(), kPiece)) > 0;) {
        if (!connection.Send(piece.data(), static_cast<std::size_t>(read))) break;
        sent += static_cast<std::size_t>(read);
    }
    ::close(file);
    if (sent != kFileBytes) return "the file's bytes could not be sent";
    if (connection.Answer(head, answer) != 201) return "the site did not create the video";
    return {};
}

void UploadAnchor(benchmark::State& state, bool tls) {
    Fixture& fixture = Shared();
    if (!bench::FixtureReady(state, fixture.failure)) return;
    SSL_CTX* context = nullptr;
    if (tls) {
        context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
        SSL_CTX_set_ciphersuites(context, kCipherSuite);
        SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
        SSL_CTX_set_default_verify_paths(context);
    }
    for (auto _ : state) {
        FakeVideoSite site(fixture.certificates, SiteOptions(tls));
        const Clock::time_point start = Clock::now();
        std::string failure = UploadBare(site, context);
        const double seconds = Seconds(start);
        if (failure.empty()) failure = CheckReceived(site);
        if (!failure.empty()) {
            Fail(state, failure);
            break;
        }
        state.SetIterationTime(seconds);
    }
    if (context) SSL_CTX_free(context);
    Report(state, state.iterations());
    bench::Anchor(state, tls ? "OpenSSL SSL_write" : "send");
}

void TlsUploadOurs(benchmark::State& state) {
    UploadOurs(state, true);
}
void TlsUploadAnchor(benchmark::State& state) {
    UploadAnchor(state, true);
}
void PlainUploadOurs(benchmark::State& state) {
    UploadOurs(state, false);
}
void PlainUploadAnchor(benchmark::State& state) {
    UploadAnchor(state, false);
}
void TlsUploadResume(benchmark::State& state) {
    UploadOurs(state, true, kDropAfterBytes);
}

#define UPLOAD_BENCHMARK(function, name) \
    BENCHMARK(function)->Name(name)->Unit(benchmark::kMillisecond)->Iterations(2)->UseManualTime()

UPLOAD_BENCHMARK(TlsUploadOurs, "TlsUpload/ours");
UPLOAD_BENCHMARK(TlsUploadAnchor, "TlsUpload/anchor");
UPLOAD_BENCHMARK(PlainUploadOurs, "PlainUpload/ours");
UPLOAD_BENCHMARK(PlainUploadAnchor, "PlainUpload/anchor");
UPLOAD_BENCHMARK(TlsUploadResume, "TlsUploadResume/ours");

}  // namespace
