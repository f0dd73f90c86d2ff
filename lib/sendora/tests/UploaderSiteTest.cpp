// Whole runs of the uploader against the fake video site over TLS: the reports a sign-in or an
// upload gives, the file checks, the pieces, the retries after a broken connection, busy answers
// and an expired token, cancelling and pausing, and the log lines, which never hold a secret.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "SendoraTestSupport.h"
#include "UploaderImpl.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/FakeVideoSite.h"
#include "testsupport/LoopbackServer.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "win/codepage.h"

using namespace sendora_test;

namespace {

using Reports = std::vector<std::pair<int, int>>;
using Progress = std::vector<std::pair<std::uint32_t, std::uint32_t>>;

// CountRequests compares these as prefixes, so a request with a query string after the path is
// counted too.
constexpr std::string_view kLoginPath = "/youtube/accounts/ClientLogin";
constexpr std::string_view kUploadPath = "/resumable/feeds/api/users/default/uploads";

// Takes the left list by value, so the named constants stay unchanged while lists are chained.
Reports operator+(Reports first, const Reports& second) {
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const Reports kSignedIn{{STAGE_OPENINTERNET, STATE_RUNNING},
                        {STAGE_OPENINTERNET, STATE_DONE},
                        {STAGE_LOGIN, STATE_RUNNING},
                        {STAGE_LOGIN, STATE_DONE}};

// The reports of a run that signs in and checks the file, then `rest`.
Reports SignedInAnd(const Reports& rest) {
    return kSignedIn + Reports{{STAGE_CHECKFILE, STATE_RUNNING}} + rest;
}

// One attempt that succeeds: opening the session, sending the bytes and closing, each reported as
// begun and done. Progress in bytes is recorded apart and does not appear here.
const Reports kOneAttempt{{STAGE_STARTREQUEST, STATE_RUNNING}, {STAGE_STARTREQUEST, STATE_DONE},
                          {STAGE_SENDDATA, STATE_RUNNING},     {STAGE_SENDDATA, STATE_DONE},
                          {STAGE_ENDREQUEST, STATE_RUNNING},   {STAGE_ENDREQUEST, STATE_DONE}};

// Fills a file with a repeatable pattern that shows misplaced data. Since 131 is odd, i * 131
// alone would repeat every 256 bytes; i / 977 shifts it, so byte 0 is 0 and byte 1024 is 1. The
// whole pattern recurs after 977 * 256 = 250112 bytes, which differs from the 262144 of a chunk,
// so a chunk sent twice or in the wrong place changes the content.
std::string Bytes(std::size_t size) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 977) & 0xff);
    return bytes;
}

// Records the reports and calls `onReport` (on the worker thread) with each.
struct Watcher {
    Recorder recorder;
    // May be left empty, in which case reports are just recorded.
    std::function<void(const UploadReport&)> onReport;
};

BOOL Watch(void* pUser, UploadReport* report) {
    auto* watcher = static_cast<Watcher*>(pUser);
    // Recorded before onReport runs, so a test thread that onReport wakes already finds this
    // report in the recorder. The recorder's lock is free again by then.
    RecordReport(&watcher->recorder, report);
    if (watcher->onReport) watcher->onReport(*report);
    return TRUE;
}

class UploaderSite : public ::testing::Test {
protected:
    void SetUp() override {
        m_certificates.TrustTestAuthority();
        SetSSLLibraryPath(SEALINK_LIBRARY);
        Log().Clear();
        SetLogFunction(RecordLogLine);
        // The trace goes to a file in the test's own folder, where TearDown searches it for
        // secrets.
        setenv("QUELLARY_TRACE", m_trace.c_str(), 1);
    }
    void TearDown() override {
        // The uploader goes before the site it talks to, and both go before the log and the trace
        // are read, so the search below covers the whole run.
        m_uploader.reset();
        m_site.reset();
        unsetenv("QUELLARY_TRACE");
        // Nothing secret in any log or trace line of any run: the account's password (plain or
        // form-encoded), the developer key, a token (the scripted site's, or any value after
        // "auth=", which the trace shows as "***").
        std::string lines;
        for (const std::u16string& line : Log().LogLines()) lines += win::Utf16ToUtf8(line);
        lines += Traced();
        // Guards the search itself: with an empty log and trace no secret could be found and the
        // test would pass for nothing. It also means that each test of this fixture has to get at
        // least one HTTP answer.
        EXPECT_NE(lines.find("HTTP Resp Status Code = "), std::string::npos);
        for (const std::string_view secret :
             {"p&ss=w+rd", "p%26ss", "fake-developer-key", "t0k3n", "auth=", "Auth="}) {
            // Looks at each occurrence, not just the first, since one masked value says nothing
            // about the next.
            for (std::size_t at = lines.find(secret); at != std::string::npos;
                 at = lines.find(secret, at + 1)) {
                // An entry ending in '=' is a label that may appear if "***" follows it. For the
                // other entries this is false, so a single occurrence fails the test. The position
                // cannot pass the end of the text, because the label was found there.
                const bool hidden =
                    secret.ends_with('=') && lines.compare(at + secret.size(), 3, "***") == 0;
                // Shows up to 80 characters before the hit: one at 200 prints from 120, one at 50
                // prints from the start.
                EXPECT_TRUE(hidden) << lines.substr(at > 80 ? at - 80 : 0, 200);
            }
        }
        UnloadSSLFunctions();
    }

    // Gives an empty string when the trace file cannot be opened, which TearDown then reports as a
    // missing status line.
    std::string Traced() const {
        std::ifstream trace(m_trace, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(trace), {});
    }
    // Replaces the site of an earlier call, so a reference from that call is no longer valid. An
    // uploader made before still has the old addresses; call Prepare or Uploader after this.
    testsupport::FakeVideoSite& Site(testsupport::FakeVideoSiteOptions options = {}) {
        m_site = std::make_unique<testsupport::FakeVideoSite>(m_certificates, std::move(options));
        return *m_site;
    }
    // An uploader for the site whose file holds `size` bytes (returned).
    const std::string& Prepare(testsupport::FakeVideoSite& site, std::size_t size) {
        // Kept in the fixture so that the returned reference lasts beyond this call. The next
        // Prepare overwrites it.
        m_video = Bytes(size);
        Uploader(site, &m_video);
        return m_video;
    }
    // An uploader for the site, with short delays, uploading `bytes` (when given) as a file.
    UploaderImpl& Uploader(testsupport::FakeVideoSite& site, const std::string* bytes = nullptr) {
        m_uploader = std::make_unique<UploaderImpl>();
        m_uploader->SetCallBack(&m_watcher, Watch);
        m_uploader->SetAppName(u"Quellary Test");
        m_uploader->SetDeveloperKey(u"Quellary", u"fake-developer-key");
        m_uploader->SetAccount(u"tester@example.com", u"p&ss=w+rd");
        // The second value is the delay between attempts in milliseconds, the third how many
        // attempts may follow the first. Here an upload gets up to four attempts with hardly any
        // wait; tests that need other limits call SetRetry again before they start.
        m_uploader->SetRetry(5000, 1, 3);
        EXPECT_TRUE(m_uploader->SetServiceUrls(win::Utf8ToUtf16(site.LoginUrl()).c_str(),
                                               win::Utf8ToUtf16(site.UploadUrl()).c_str()));
        m_uploader->SetTitle(u"Holiday");
        m_uploader->SetCategory(u"Film");
        if (bytes) {
            const std::filesystem::path path = m_scratch.Path() / "holiday film.mp4";
            // The unnamed stream closes at the end of this statement, so the bytes are in the file
            // before an upload can open it.
            std::ofstream(path, std::ios::binary) << *bytes;
            m_uploader->SetFileName(win::Utf8ToUtf16(path.string()).c_str());
        }
        return *m_uploader;
    }
    void Run(bool upload = true) {
        // Waits for the worker before returning, so the caller reads finished lists and may clear
        // them for another run.
        upload ? m_uploader->StartUpload() : m_uploader->StartLogin();
        m_uploader->WaitForFinish();
    }
    Reports ReportsSeen() { return m_watcher.recorder.Reports(); }
    Progress ProgressSeen() { return m_watcher.recorder.Progress(); }
    static std::size_t CountRequests(const testsupport::FakeVideoSite& site,
                                     std::string_view path) {
        std::size_t count = 0;
        for (const testsupport::SiteRequest& request : site.Requests())
            count += request.target.starts_with(path);
        return count;
    }
    // Adds up the body bytes of the requests to upload sessions. Compared with the file's size,
    // the sum shows whether a resumed upload sent some bytes again.
    static std::size_t SessionBodyBytes(const testsupport::FakeVideoSite& site) {
        std::size_t bytes = 0;
        for (const testsupport::SiteRequest& request : site.Requests())
            if (request.target.starts_with("/upload/session/")) bytes += request.bodyBytes;
        return bytes;
    }

    // The order of the members matters. The certificates and the trace path are built from the
    // scratch folder, so it comes first. Destruction runs backwards: the uploader goes before the
    // site and before the watcher its callback points to, and the folder goes last.
    testsupport::ScratchFolder m_scratch;
    testsupport::TestCertificates m_certificates{m_scratch.Path()};
    std::string m_trace = (m_scratch.Path() / "trace.log").string();
    Watcher m_watcher;
    std::unique_ptr<testsupport::FakeVideoSite> m_site;
    std::string m_video;
    std::unique_ptr<UploaderImpl> m_uploader;
};

}  // namespace

TEST_F(UploaderSite, UploadSignsInSendsPiecesAndKeepsThePlayerAddress) {
    testsupport::FakeVideoSite& site = Site();
    // 70000 bytes fit in the first chunk of 262144, so there is a single progress report and it
    // already names the full size.
    const std::string& video = Prepare(site, 70000);
    Run();
    EXPECT_EQ(ReportsSeen(), SignedInAnd(Reports{{STAGE_CHECKFILE, STATE_DONE}} + kOneAttempt));
    EXPECT_EQ(ProgressSeen(), (Progress{{70000, 70000}}));
    ASSERT_EQ(site.Videos().size(), 1u);
    EXPECT_EQ(site.Videos()[0].bytes, video);
    EXPECT_EQ(site.Videos()[0].title, "Holiday");
    EXPECT_EQ(site.Videos()[0].slug, "holiday film.mp4");
    // The site chooses the video's id, so the expected address is put together from what the site
    // recorded.
    EXPECT_EQ(std::string(m_uploader->GetVideoUrl()),
              "https://" + site.Authority() + "/watch?v=" + site.Videos()[0].id);
    // The header must be in the trace, but with its value masked.
    EXPECT_NE(Traced().find("Authorization: ***"), std::string::npos);
}

TEST_F(UploaderSite, SignInOnlyAndWrongPassword) {
    testsupport::FakeVideoSite& site = Site();
    Uploader(site);
    Run(false);
    EXPECT_EQ(ReportsSeen(), kSignedIn);
    EXPECT_TRUE(site.Videos().empty());

    m_watcher.recorder.Clear();
    // The same uploader signs in again with the changed account, so settings are taken up between
    // runs.
    m_uploader->SetAccount(u"tester@example.com", u"wrong");
    Run(false);
    // Same stages as a good sign-in, with only the last state changed from done to failed.
    Reports failed = kSignedIn;
    failed.back().second = STATE_FAILED;
    EXPECT_EQ(ReportsSeen(), failed);
    EXPECT_TRUE(Log().Logged(u"CYouTubeHelper::Login", u"Failed."));
    EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"Login failed."));
}

// Each refused file ends the run in the file check before any upload request.
TEST_F(UploaderSite, FileChecksRefuseBeforeAnyUploadRequest) {
    testsupport::FakeVideoSite& site = Site();
    const std::filesystem::path folder = m_scratch.Path();
    std::ofstream(folder / "empty.mp4").close();
    std::filesystem::resize_file(folder / "empty.mp4", 0);
    std::ofstream(folder / "big.mp4").close();
    // 2^32 = 4294967296 bytes is one more than the 32-bit sizes in the reports can express.
    std::filesystem::resize_file(folder / "big.mp4", std::uintmax_t{1} << 32);  // sparse
    const struct {
        std::filesystem::path path;
        std::u16string message;  // before the path
        std::u16string tail;     // after the path
    } cases[] = {
        {folder / "missing.mp4", u"File not exist.[", u"]"},
        {folder, u"Get file size failed.[", u"]"},
        {folder / "empty.mp4", u"Invalid file size.[0 Byte, ", u"] "},
        {folder / "big.mp4", u"File is too big.[", u"]"},
    };
    Uploader(site);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.string());
        m_watcher.recorder.Clear();
        const std::u16string path = win::Utf8ToUtf16(c.path.string());
        m_uploader->SetFileName(path.c_str());
        Run();
        EXPECT_EQ(ReportsSeen(), SignedInAnd({{STAGE_CHECKFILE, STATE_FAILED}}));
        EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", c.message + path + c.tail));
    }
    // One site served all four runs, so this zero covers every case.
    EXPECT_EQ(CountRequests(site, kUploadPath), 0u);
}

// The largest file there can be passes the checks (the run is cancelled right after them).
TEST_F(UploaderSite, FileOfFourGibibytesLessOneIsTaken) {
    testsupport::FakeVideoSite& site = Site();
    const std::filesystem::path path = m_scratch.Path() / "largest.mp4";
    std::ofstream(path).close();
    // 4294967295 bytes, the greatest value of a 32-bit size and one byte below the file that is
    // refused as too big.
    std::filesystem::resize_file(path, 0xffffffffu);
    Uploader(site).SetFileName(win::Utf8ToUtf16(path.string()).c_str());
    m_watcher.onReport = [this](const UploadReport& report) {
        // Called on the worker thread from inside the report. No further stage has begun when the
        // cancel is noticed, so it is reported under STAGE_CHECKFILE, and gigabytes of zeros are
        // not sent.
        if (report.nStage == STAGE_CHECKFILE && report.nState == STATE_DONE) m_uploader->Cancel();
    };
    Run();
    EXPECT_EQ(ReportsSeen(),
              SignedInAnd({{STAGE_CHECKFILE, STATE_DONE}, {STAGE_CHECKFILE, STATE_CANCELED}}));
    EXPECT_EQ(CountRequests(site, kUploadPath), 0u);
}

// The first chunk is one unit; each chunk's answer gives one report of what the site holds.
TEST_F(UploaderSite, ChunksOfAFileAroundOneChunk) {
    // A unit is 262144 bytes, as the expected ranges show. A file of exactly that size is expected
    // in one request with "-" recorded in place of a range. One byte more needs two: bytes 0 to
    // 262143, then 262144 to 262144, a range of one byte because both ends are included.
    constexpr std::uint32_t kUnit = UploaderImpl::kChunkUnit;
    const struct {
        std::uint32_t size;
        Progress progress;
        std::vector<std::string> ranges;  // of the PUTs that carry bytes
    } cases[] = {
        {kUnit, {{kUnit, kUnit}}, {"-"}},
        {kUnit + 1,
         {{kUnit, kUnit + 1}, {kUnit + 1, kUnit + 1}},
         {"bytes 0-262143/262145", "bytes 262144-262144/262145"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        // Each case has its own site and uploader, while the recorder belongs to the fixture and
        // has to be cleared.
        testsupport::FakeVideoSite& site = Site();
        const std::string& video = Prepare(site, c.size);
        m_watcher.recorder.Clear();
        Run();
        EXPECT_EQ(ProgressSeen(), c.progress);
        std::vector<std::string> ranges;
        for (const testsupport::SiteRequest& request : site.Requests())
            if (request.target.starts_with("/upload/session/"))
                ranges.push_back(request.contentRange);
        EXPECT_EQ(ranges, c.ranges);
        ASSERT_EQ(site.Videos().size(), 1u);
        EXPECT_EQ(site.Videos()[0].bytes, video);
        // The braces turn the enumerators into int, so that the pair has the element type of
        // Reports.
        EXPECT_EQ(ReportsSeen().back(), std::pair(int{STAGE_ENDREQUEST}, int{STATE_DONE}));
    }
}

TEST(UploaderChunks, SizeFollowsThePaceOfTheConnection) {
    using std::chrono::milliseconds;
    constexpr std::uint32_t kUnit = UploaderImpl::kChunkUnit;
    // The next size is what two seconds would take at the last pace, in whole units, at most
    // double the last chunk and between 1 and 64 units. Eight units in 4 s give 4; four units in 3
    // s give 2.67, so 2. 48 units in 100 ms could double to 96 but stop at 64. 262137 bytes in 2 s
    // come to less than a unit and are raised to one. A time of 0 gives no pace, so the size
    // doubles.
    const struct {
        std::uint32_t bytes;
        milliseconds time;
        std::uint32_t next;
    } cases[] = {
        {kUnit, milliseconds(10), 2 * kUnit},         // fast: at most twice the last
        {kUnit, milliseconds(0), 2 * kUnit},          // too fast to measure
        {8 * kUnit, milliseconds(4000), 4 * kUnit},   // slow: what two seconds take
        {4 * kUnit, milliseconds(3000), 2 * kUnit},   // rounded down to whole units
        {kUnit, milliseconds(60000), kUnit},          // never below one unit
        {48 * kUnit, milliseconds(100), 64 * kUnit},  // never above the largest chunk
        {kUnit - 7, milliseconds(2000), kUnit},       // after a short last chunk
    };
    for (const auto& c : cases)
        EXPECT_EQ(UploaderImpl::NextChunkBytes(c.bytes, c.time), c.next)
            << c.bytes << " bytes in " << c.time.count() << " ms";
}

// The connection breaks inside the second piece; the next attempt asks where the site stands and
// sends only the rest.
TEST_F(UploaderSite, BrokenConnectionResumesWithoutSendingAnyByteTwice) {
    // The site holds 40000 of the 100000 bytes when the connection drops. The second attempt sends
    // bytes 40000 to 99999, which is 60000 more, so the session bodies add up to exactly the
    // file's size.
    testsupport::FakeVideoSite& site = Site({.dropAfter = 40000});
    const std::string& video = Prepare(site, 100000);
    Run();
    ASSERT_EQ(site.Videos().size(), 1u);
    EXPECT_EQ(site.Videos()[0].bytes, video);
    EXPECT_EQ(SessionBodyBytes(site), video.size());
    // The session is opened once; the second attempt goes on with it instead of asking for a new
    // one.
    EXPECT_EQ(CountRequests(site, kUploadPath), 1u);
    bool resumed = false;
    for (const testsupport::SiteRequest& request : site.Requests())
        resumed = resumed || request.contentRange == "bytes 40000-99999/100000";
    EXPECT_TRUE(resumed);
    const Reports reports = ReportsSeen();
    // A single wait: the first attempt broke off and the second went through.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), std::pair(int{STAGE_RETRYWAIT}, 0)), 1);
    EXPECT_EQ(reports.back(), std::pair(int{STAGE_ENDREQUEST}, int{STATE_DONE}));
    EXPECT_EQ(ProgressSeen().back(), std::pair(std::uint32_t{100000}, std::uint32_t{100000}));
    EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"Retry to upload... [1]"));
}

// Each progress report is checked against the site at the moment it is given: never more than
// the site holds, never more than the file, never less than the report before; a connection
// broken by the site and a site that takes its bytes slowly alike.
TEST_F(UploaderSite, ProgressIsWhatTheSiteHolds) {
    // A break at 300000 bytes falls inside the second chunk, after a first report of 262144. The
    // reports after the resume must go on from there without falling back.
    const struct {
        const char* name;
        testsupport::FakeVideoSiteOptions options;
    } cases[] = {
        {"broken after 300000 bytes", {.dropAfter = 300000}},
        {"slow", {.slowMilliseconds = 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::FakeVideoSite& site = Site(c.options);
        const std::string& video = Prepare(site, 1200000);
        m_watcher.recorder.Clear();
        // Filled on the worker thread and read after Run has waited for it, so it needs no lock.
        std::vector<std::string> faults;
        std::uint32_t previous = 0;
        m_watcher.onReport = [&](const UploadReport& report) {
            // A total of 0 marks a change of stage or state, which carries no byte counts.
            if (report.uTotal == 0) return;
            std::size_t held = 0;
            // Takes the fullest entry, in case the site lists more than one upload.
            for (const testsupport::SiteVideo& kept : site.Videos())
                held = std::max(held, kept.received);
            // Faults are gathered as text and not asserted here, so one failure shows the whole
            // series of wrong reports with the numbers of each.
            if (report.uSent > held || report.uSent > report.uTotal || report.uSent < previous ||
                report.uTotal != video.size())
                faults.push_back(std::to_string(report.uSent) + "/" +
                                 std::to_string(report.uTotal) + " while the site held " +
                                 std::to_string(held) + ", after " + std::to_string(previous));
            previous = report.uSent;
        };
        Run();
        EXPECT_EQ(faults, std::vector<std::string>{});
        EXPECT_EQ(ReportsSeen().back(), std::pair(int{STAGE_ENDREQUEST}, int{STATE_DONE}));
        EXPECT_EQ(ProgressSeen().back(),
                  std::pair(std::uint32_t(video.size()), std::uint32_t(video.size())));
        ASSERT_EQ(site.Videos().size(), 1u);
        EXPECT_EQ(site.Videos()[0].bytes, video);
    }
}

TEST_F(UploaderSite, BusySiteThenSuccess) {
    testsupport::FakeVideoSite& site = Site({.fail5xx = 2});
    const std::string& video = Prepare(site, 5000);
    Run();
    // A refused attempt gets as far as STAGE_STARTREQUEST and then waits, without a failed state
    // in between. With two refusals this pair comes twice, and the third attempt runs to the end
    // within the three retries allowed.
    const Reports retry{{STAGE_STARTREQUEST, STATE_RUNNING}, {STAGE_RETRYWAIT, STATE_WAITING}};
    EXPECT_EQ(ReportsSeen(),
              SignedInAnd(Reports{{STAGE_CHECKFILE, STATE_DONE}} + retry + retry + kOneAttempt));
    ASSERT_EQ(site.Videos().size(), 1u);
    EXPECT_EQ(site.Videos()[0].bytes, video);
    EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"Retry to upload... [2]"));
    EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"StartRequest failed."));
}

// The upload service refuses the first token; the helper signs in again within the attempt.
TEST_F(UploaderSite, ExpiredTokenIsRenewed) {
    testsupport::FakeVideoSite& site = Site({.expireToken = true});
    const std::string& video = Prepare(site, 1000);
    Run();
    // The same list as for a smooth upload: the second sign-in is not reported as a stage and
    // costs no retry. Only the count of login requests below gives it away.
    EXPECT_EQ(ReportsSeen(), SignedInAnd(Reports{{STAGE_CHECKFILE, STATE_DONE}} + kOneAttempt));
    EXPECT_EQ(CountRequests(site, kLoginPath), 2u);
    ASSERT_EQ(site.Videos().size(), 1u);
    EXPECT_EQ(site.Videos()[0].bytes, video);
}

TEST_F(UploaderSite, FailingSiteEndsAfterTheLastAttempt) {
    testsupport::FakeVideoSite& site = Site({.fail5xx = 100});
    Prepare(site, 1000);
    m_uploader->SetRetry(10000, 1, 1);
    Run();
    // One retry means two attempts in all. The first failure leads to a wait, but the last one
    // ends in STATE_FAILED with no further wait.
    EXPECT_EQ(ReportsSeen(), SignedInAnd({{STAGE_CHECKFILE, STATE_DONE},
                                          {STAGE_STARTREQUEST, STATE_RUNNING},
                                          {STAGE_RETRYWAIT, STATE_WAITING},
                                          {STAGE_STARTREQUEST, STATE_RUNNING},
                                          {STAGE_STARTREQUEST, STATE_FAILED}}));
    EXPECT_EQ(CountRequests(site, kUploadPath), 2u);
}

// A cancel ends the wait between attempts at once (the delay here is a minute).
TEST_F(UploaderSite, CancelDuringTheDelayBetweenAttempts) {
    testsupport::FakeVideoSite& site = Site({.fail5xx = 100});
    Prepare(site, 1000);
    // Replaces the 1 ms delay set by Prepare, so that the run stays in its wait until the cancel
    // arrives.
    m_uploader->SetRetry(5000, 60000, 3);
    std::promise<void> waiting;
    m_watcher.onReport = [&waiting](const UploadReport& report) {
        if (report.nStage == STAGE_RETRYWAIT) waiting.set_value();
    };
    m_uploader->StartUpload();
    waiting.get_future().wait();
    m_uploader->Cancel();
    m_uploader->WaitForFinish();
    EXPECT_EQ(ReportsSeen().back(), std::pair(int{STAGE_RETRYWAIT}, int{STATE_CANCELED}));
    EXPECT_TRUE(Log().Logged(u"UploaderImpl::Process", u"User canceled uploading."));
    // The first attempt made this request; the cancelled wait did not lead to a second.
    EXPECT_EQ(CountRequests(site, kUploadPath), 1u);
}

TEST_F(UploaderSite, CancelWhileSending) {
    testsupport::FakeVideoSite& site = Site();
    Prepare(site, 600000);
    m_watcher.onReport = [this](const UploadReport& report) {
        // Cancels at the first progress report, when 262144 of the 600000 bytes have been
        // accepted. The second chunk is not sent, so the progress list keeps one entry.
        if (report.uTotal != 0) m_uploader->Cancel();
    };
    Run();
    EXPECT_EQ(ProgressSeen(), (Progress{{UploaderImpl::kChunkUnit, 600000}}));
    EXPECT_EQ(ReportsSeen().back(), std::pair(int{STAGE_SENDDATA}, int{STATE_CANCELED}));
    ASSERT_EQ(site.Videos().size(), 1u);
    // The site still lists the upload it was sent part of, but as unfinished, and the uploader has
    // no player address to give.
    EXPECT_FALSE(site.Videos()[0].complete);
    EXPECT_STREQ(m_uploader->GetVideoUrl(), "");
}

// A pause from the first chunk's report holds the worker at its check point until Resume.
TEST_F(UploaderSite, PauseHoldsTheSendingUntilResume) {
    testsupport::FakeVideoSite& site = Site();
    const std::string& video = Prepare(site, 1000000);
    std::promise<void> paused;
    m_watcher.onReport = [&](const UploadReport& report) {
        // Matches the first chunk's report alone, as later reports carry higher counts. The
        // promise is therefore fulfilled once, after the pause has been requested.
        if (report.uTotal != 0 && report.uSent == UploaderImpl::kChunkUnit) {
            m_uploader->Pause();
            paused.set_value();
        }
    };
    m_uploader->StartUpload();
    paused.get_future().wait();
    // The worker cannot get beyond its check point here, so the count stays at one until Resume.
    EXPECT_EQ(ProgressSeen().size(), 1u);
    m_uploader->Resume();
    m_uploader->WaitForFinish();
    EXPECT_GT(ProgressSeen().size(), 1u);
    EXPECT_EQ(ProgressSeen().back(), std::pair(std::uint32_t{1000000}, std::uint32_t{1000000}));
    ASSERT_EQ(site.Videos().size(), 1u);
    EXPECT_EQ(site.Videos()[0].bytes, video);
}

namespace {

// A site on loopback http whose answers a test lists in advance, one per request; it keeps each
// request's head and body size.
class ScriptedSite {
public:
    std::string Url(std::string_view path) const {
        return "http://127.0.0.1:" + m_server.Port() + std::string(path);
    }
    // Builds a whole response whose Content-Length is taken from the body. Each extra header must
    // bring its own line end, as the blank line follows directly. "Connection: close" fits Serve,
    // which handles one request per connection.
    static std::string Answer(int status, std::string_view headers = {},
                              std::string_view body = {}) {
        return "HTTP/1.1 " + std::to_string(status) +
               " X\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\nConnection: close\r\n" + std::string(headers) + "\r\n" + std::string(body);
    }
    void Add(std::string answer) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(std::move(answer));
    }
    // "VERB path Content-Range body-bytes" per request.
    std::vector<std::string> Requests() const {
        // Returns a copy made under the lock, because connections add to the list from the
        // server's side.
        std::lock_guard lock(m_mutex);
        return m_requests;
    }

private:
    // Handles one connection: reads a request, notes it and sends the next listed answer. If the
    // head or the body does not arrive in full, nothing is noted and no answer is used up, which
    // keeps the script in step with the requests.
    void Serve(testsupport::ServerConnection& connection) {
        std::string head;
        if (!connection.ReceiveUntil("\r\n\r\n", head)) return;
        const auto header = [&head](std::string_view name) {
            const std::size_t at = head.find("\r\n" + std::string(name) + ": ");
            if (at == std::string::npos) return std::string("-");
            // Skips the line break, the name, the colon and the space: 4 characters plus the name,
            // so 18 for Content-Length. The search is case-sensitive, and "-" stands for a header
            // that is absent.
            const std::size_t begin = at + name.size() + 4;
            return head.substr(begin, head.find("\r\n", begin) - begin);
        };
        const std::string length = header("Content-Length");
        std::string body;
        // The tests for "-" and "0" come first, since "-" is no number and std::stoul would throw
        // on it.
        if (length != "-" && length != "0" && !connection.ReceiveExactly(std::stoul(length), body))
            return;
        // Used when the list has run out, so an unexpected request gets a failure instead of no
        // answer.
        std::string answer = Answer(500);
        {
            // Noting the request and taking its answer under one lock keeps both lists in the same
            // order. The lock is released before sending.
            std::lock_guard lock(m_mutex);
            m_requests.push_back(head.substr(0, head.find(" HTTP/1.1")) + " " +
                                 header("Content-Range") + " " + std::to_string(body.size()));
            if (!m_answers.empty()) {
                answer = m_answers.front();
                m_answers.erase(m_answers.begin());
            }
        }
        connection.Send(answer);
    }

    // Mutable so that the const Requests can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_answers;
    std::vector<std::string> m_requests;
    // Declared last because its handler uses the mutex and both lists: they exist before the
    // server starts and are destroyed after it.
    testsupport::LoopbackServer m_server{
        [this](testsupport::ServerConnection& connection) { Serve(connection); },
        {.maxConnections = 16}};
};

}  // namespace

// After a PUT whose answer was lost (500), the range query decides how the next attempt goes.
TEST_F(UploaderSite, RangeAnswersAfterALostFinalAnswer) {
    const std::string player = "<entry><media:player url='https://site.test/watch?v=7'/></entry>";
    // Status 308 without a Range header means that nothing is held, so the same session gets all
    // 1000 bytes again. A 201 means the upload was complete and only its answer was lost. A range
    // of 0-4999 claims 5000 bytes of a 1000-byte file, so that session is given up and a new one
    // is opened.
    const struct {
        const char* name;
        std::vector<std::string> answers;   // from the range query on; "opened" and "created"
                                            // stand for those answers
        std::vector<std::string> requests;  // from the range query on
    } cases[] = {
        {"nothing held yet: the same session from 0",
         {ScriptedSite::Answer(308), "created"},
         {"PUT /s?id=1 bytes */* 0", "PUT /s?id=1 - 1000"}},
        {"the whole file held: nothing more is sent",
         {ScriptedSite::Answer(201, {}, player)},
         {"PUT /s?id=1 bytes */* 0"}},
        {"a range past the file: a new session",
         {ScriptedSite::Answer(308, "Range: bytes=0-4999\r\n"), "opened", "created"},
         {"PUT /s?id=1 bytes */* 0", "POST /up - ", "PUT /s?id=1 - 1000"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSite site;
        const std::string created = ScriptedSite::Answer(201, {}, player);
        const std::string opened =
            ScriptedSite::Answer(200, "Location: " + site.Url("/s?id=1") + "\r\n");
        // These three open every case: the sign-in, the new session, and a 500 for the PUT that
        // carries the whole file. The token is one of the strings TearDown searches for.
        for (const std::string& answer :
             {ScriptedSite::Answer(200, {}, "Auth=t0k3n\nYouTubeUser=me\n"), opened,
              ScriptedSite::Answer(500)})
            site.Add(answer);
        // The "opened" answer contains the server's port, known only once this site exists, so the
        // table names it with a word that is replaced here.
        for (const std::string& answer : c.answers)
            site.Add(answer == "opened" ? opened : answer == "created" ? created : answer);
        m_video = Bytes(1000);
        const std::filesystem::path path = m_scratch.Path() / "v.mp4";
        std::ofstream(path, std::ios::binary) << m_video;
        // Set up by hand because the fixture's Uploader takes a FakeVideoSite. The plain http
        // addresses are accepted as they are on loopback.
        m_uploader = std::make_unique<UploaderImpl>();
        m_uploader->SetCallBack(&m_watcher, Watch);
        m_uploader->SetRetry(5000, 1, 3);
        m_uploader->SetFileName(win::Utf8ToUtf16(path.string()).c_str());
        ASSERT_TRUE(m_uploader->SetServiceUrls(win::Utf8ToUtf16(site.Url("/login")).c_str(),
                                               win::Utf8ToUtf16(site.Url("/up")).c_str()));
        m_watcher.recorder.Clear();
        Run();
        std::vector<std::string> requests = site.Requests();
        // Stops the test here if fewer requests came, since the index and the erase below need
        // three.
        ASSERT_GE(requests.size(), 3u);
        EXPECT_EQ(requests[2], "PUT /s?id=1 - 1000");
        requests.erase(requests.begin(), requests.begin() + 3);
        // The size of the POST body depends on the video's details, so it is cut off: "POST /up -
        // 123" becomes "POST /up - ", with the last space kept as in the table.
        for (std::string& request : requests)
            if (request.starts_with("POST")) request = request.substr(0, request.rfind(' ') + 1);
        EXPECT_EQ(requests, c.requests);
        EXPECT_EQ(ReportsSeen().back(), std::pair(int{STAGE_ENDREQUEST}, int{STATE_DONE}));
        // Holds for the second case too, where the range query alone told the uploader that the
        // whole file had arrived.
        EXPECT_EQ(ProgressSeen().back(), std::pair(std::uint32_t{1000}, std::uint32_t{1000}));
        // The address comes from whichever answer reported the finished upload: that of the
        // repeated PUT, or in the second case that of the range query.
        EXPECT_STREQ(m_uploader->GetVideoUrl(), "https://site.test/watch?v=7");
    }
}
