// quellary-upload run as a reviewer runs it, against the test program fake-video-site on
// 127.0.0.1 trusted through SSL_CERT_FILE: uploads through the library's exports and through the
// upload client, a resumed upload, a sign-in alone, a refused password, the category feed,
// Ctrl-C in the middle of an upload, and bad usage.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/FakeVideoSiteProgram.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

const std::string kAccount = "me@example.com";
// Holds characters that URL form encoding has to escape, and bytes outside ASCII.
const std::string kPassword = "s3cr&t pw+\xC3\xA9";
const std::string kWrongPassword = "Wr0ng&Pass";

struct ToolRun {
    int code = -1;
    std::string out, err;
};

// The progress reports of a run's output ("report 5 2 SENT TOTAL" with a total), in order.
std::string ProgressReports(const std::string& out) {
    std::string reports;
    for (std::size_t at = out.find("report 5 2 "); at != std::string::npos;
         at = out.find("report 5 2 ", at + 1)) {
        // When the last line has no line end, `find` gives npos and the length wraps round to a
        // huge value, which `substr` cuts down to the rest of the text.
        const std::string line = out.substr(at, out.find('\n', at) + 1 - at);
        if (!line.ends_with(" 0 0\n")) reports += line;
    }
    return reports;
}

std::string LastLine(const std::string& text) {
    // For "a\nbc\n", `end` is 4, the search backwards from 3 finds the LF at 1, and two characters
    // from 2 give "bc". Without an earlier LF the text is taken from its start, since npos + 1 is
    // 0.
    const std::size_t end = text.ends_with('\n') ? text.size() - 1 : text.size();
    const std::size_t start = text.rfind('\n', end == 0 ? 0 : end - 1);
    return text.substr(start == std::string::npos ? 0 : start + 1, end - (start + 1));
}

// Gives each test its own scratch folder, a site to talk to and ways to run the tool. The usual
// order is `MakeVideo`, `StartSite`, then `Upload` or `Account` for the arguments, because these
// ask the running site for its address. `scratch` is declared before `m_site`, so the site object
// is destroyed first, while the folder object still exists.
class QuellaryUploadToolTest : public ::testing::Test {
protected:
    // Starts the site with `faults` and trusts its authority in the tools started afterwards.
    void StartSite(const std::vector<std::string>& faults = {}) {
        std::vector<std::string> arguments = {"--account", kAccount + ":" + kPassword};
        arguments.insert(arguments.end(), faults.begin(), faults.end());
        // Ends the old site object before the new one is built; the assignment alone would do it
        // in the other order. The counter gives each site its own folder ("site1", "site2"), so a
        // request log or video of an earlier case cannot satisfy a later one.
        m_site.reset();
        m_site = std::make_unique<testsupport::FakeVideoSiteProgram>(
            FAKE_VIDEO_SITE, scratch / ("site" + std::to_string(++m_sites)), arguments);
        ASSERT_TRUE(m_site->Ready()) << m_site->Errors();
        // Must precede the start of a tool, which takes its environment from this process. A
        // certificate folder set by the developer's own shell is removed, so it adds no further
        // authorities.
        setenv("SSL_CERT_FILE", m_site->File("ca.pem").c_str(), 1);
        unsetenv("SSL_CERT_DIR");
    }

    std::string Site() const { return m_site->Url(); }
    std::string RequestLog() const { return ReadFileBytes(m_site->File("requests.log")); }
    // The bytes the site stored for the video whose address ends `out`.
    std::string StoredVideo(const std::string& out) const {
        const std::string line = LastLine(out);
        // An address ending "?v=QV0001" leads to "videos/QV0001.video". Without an address the
        // result is empty and so cannot equal a video that has bytes.
        const std::size_t id = line.find("?v=");
        if (id == std::string::npos) return {};
        return ReadFileBytes(m_site->File("videos") / (line.substr(id + 3) + ".video"));
    }

    // A file of `size` bytes that differ from their neighbours.
    std::string MakeVideo(std::size_t size) {
        std::string bytes(size, '\0');
        // Neighbours differ by 131 or 132, modulo 256. The second term breaks the repeat every 256
        // bytes that the first alone would have: byte 0 is 0 and byte 256 is 1. Bytes lost,
        // doubled or shifted in a resumed upload therefore show up in a comparison.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 131 + i / 251);
        testsupport::WriteFileBytes(scratch / "clip.mp4", bytes);
        return bytes;
    }
    // The switches of a sign-in with `password` (a password file whose second line is no part
    // of it).
    std::vector<std::string> Account(const std::string& password = kPassword) {
        // Each call rewrites the same two files, so the password of the latest call is the one the
        // next run reads.
        testsupport::WriteFileBytes(scratch / "password", password + "\nnot the password\n");
        testsupport::WriteFileBytes(scratch / "key", "fake-developer-key\n");
        return {"--site",
                Site(),
                "--account",
                kAccount,
                "--password-file",
                (scratch / "password").string(),
                "--developer-key-file",
                (scratch / "key").string()};
    }
    std::vector<std::string> Upload(const std::vector<std::string>& extra = {}) {
        std::vector<std::string> arguments = Account();
        // FILE goes to index 0 and the account switches follow it; the wrong-password test relies
        // on these positions. The title holds characters that XML has to escape.
        arguments.insert(arguments.begin(), (scratch / "clip.mp4").string());
        for (const char* text : {"--title", "Tom & Jerry's 1<2", "--category", "Film",
                                 "--description", "A day out", "--keywords", "sea, sun"})
            arguments.emplace_back(text);
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return arguments;
    }

    // Returns while the tool is still running, which lets a test send it a signal. The runs of one
    // test share the two output files, so each has to be finished before the next starts.
    pid_t Start(const std::vector<std::string>& arguments) {
        return testsupport::StartProgram(QUELLARY_UPLOAD, arguments, scratch / "out.txt",
                                         scratch / "err.txt");
    }
    ToolRun Finish(pid_t tool) {
        ToolRun run;
        // Waiting comes first, so the files are read only when the tool has written all its
        // output.
        run.code = testsupport::WaitForProgram(tool);
        run.out = ReadFileBytes(scratch / "out.txt");
        run.err = ReadFileBytes(scratch / "err.txt");
        return run;
    }
    ToolRun Run(const std::vector<std::string>& arguments) { return Finish(Start(arguments)); }

    testsupport::ScratchFolder scratch;

private:
    std::unique_ptr<testsupport::FakeVideoSiteProgram> m_site;
    int m_sites = 0;
};

TEST_F(QuellaryUploadToolTest, RunsEndAsTheSiteAnswers) {
    const std::string video = MakeVideo(200000);
    // In the dropped-connection case the site keeps 70000 of 200000 bytes, so the second PUT must
    // carry the range 70000-199999, which is 130000 bytes, and the progress must be reported at
    // 70000 and at 200000. An empty `progress` leaves the reports unchecked.
    const struct Case {
        const char* what;
        std::vector<std::string> faults;
        bool upload;
        std::vector<std::string> extra;
        int code;
        std::string lastLine;    // a prefix
        std::string inOut;       // what stdout must hold besides
        std::string inRequests;  // what the request log must hold
        std::string progress;    // the progress reports: the bytes the site held at each
    } cases[] = {
        {"exports",
         {},
         true,
         {},
         0,
         "video: https://127.0.0.1:",
         "report 6 1 0 0\n",
         "PUT\t/upload/session/QV0001?upload_id=QV0001&kind=video\t-\t200000\n",
         "report 5 2 200000 200000\n"},
        {"a dropped connection resumes after the bytes the site kept",
         {"--drop-after", "70000"},
         true,
         {"--retry-delay", "20"},
         0,
         "video: https://127.0.0.1:",
         "report 7 0 0 0\n",
         "\tbytes */*\t0\nPUT\t/upload/session/QV0001?upload_id=QV0001&kind=video\t"
         "bytes 70000-199999/200000\t130000\n",
         "report 5 2 70000 200000\nreport 5 2 200000 200000\n"},
        {"the upload client",
         {},
         true,
         {"--wrapper", "--private"},
         0,
         "video: https://127.0.0.1:",
         "event login\n",
         "\t-\t200000\n",
         ""},
        {"sign-in only",
         {},
         false,
         {"--login-only"},
         0,
         "signed in",
         "report 3 1 0 0\n",
         "POST\t/youtube/accounts/ClientLogin\t-\t",
         ""},
        {"sign-in only through the client",
         {},
         false,
         {"--login-only", "--wrapper"},
         0,
         "signed in",
         "event login\n",
         "POST\t/youtube/accounts/ClientLogin\t-\t",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartSite(c.faults);
        std::vector<std::string> arguments = c.upload ? Upload(c.extra) : Account();
        // `Upload` has already added the extra switches; `Account` takes only a password, so a
        // sign-in gets them here.
        if (!c.upload) arguments.insert(arguments.end(), c.extra.begin(), c.extra.end());
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.code, c.code) << run.out << run.err;
        EXPECT_TRUE(LastLine(run.out).starts_with(c.lastLine)) << run.out;
        EXPECT_NE(run.out.find(c.inOut), std::string::npos) << run.out;
        if (!c.progress.empty()) {
            // Compares the whole sequence, so a missing, extra or repeated report fails as well as
            // a wrong number.
            EXPECT_EQ(ProgressReports(run.out), c.progress) << run.out;
        }
        EXPECT_NE(RequestLog().find(c.inRequests), std::string::npos) << RequestLog();
        if (c.upload) {
            // Compared inside EXPECT_TRUE because EXPECT_EQ would print both videos on a failure.
            EXPECT_TRUE(StoredVideo(run.out) == video) << "the site holds the file unchanged";
        } else {
            // The path of the upload service ends in "uploads", so its absence from the log shows
            // that a sign-in alone stopped before that service.
            EXPECT_EQ(RequestLog().find("uploads"), std::string::npos) << RequestLog();
        }
        EXPECT_EQ((run.out + run.err).find(kPassword), std::string::npos);
    }
}

TEST_F(QuellaryUploadToolTest, AWrongPasswordFailsTheSignInAndIsNeverShown) {
    MakeVideo(1000);
    StartSite();
    // `--private` stands for a run through the library's exports, `--wrapper` for one through the
    // upload client, whose last line carries no stage or status.
    for (const char* mode : {"--private", "--wrapper"}) {
        std::vector<std::string> arguments = Upload({mode});
        // Has to follow `Upload`, which writes the right password to the same file. The copy
        // starts at index 1 to leave FILE in place.
        const std::vector<std::string> wrong = Account(kWrongPassword);
        std::copy(wrong.begin(), wrong.end(), arguments.begin() + 1);
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.code, 1) << mode;
        EXPECT_EQ(LastLine(run.out),
                  mode == std::string("--wrapper")
                      ? "failed"
                      : "failed: stage 3: the site answered 403 (Error=BadAuthentication)")
            << run.out;
        EXPECT_EQ((run.out + run.err).find(kWrongPassword), std::string::npos)
            << run.out << run.err;
    }
    // One site serves both modes, so this covers both runs: neither went on to the upload service
    // after the refused sign-in.
    EXPECT_EQ(RequestLog().find("uploads"), std::string::npos);
}

std::size_t Occurrences(const std::string& text, const std::string& word) {
    std::size_t count = 0;
    // Moves on by one character, so overlapping matches count too.
    for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1))
        ++count;
    return count;
}

// A request the site refuses as wrong (400) or not allowed (403) would be refused again: the run
// ends at once, naming the site's status and its reason, with no wait and no second attempt.
TEST_F(QuellaryUploadToolTest, ARefusedUploadNamesTheSitesAnswerAndIsNotRetried) {
    MakeVideo(1000);
    StartSite();
    const struct {
        const char* what;
        const char* option;
        const char* value;
        std::string lastLine;
    } cases[] = {
        {"a category the site does not take", "--category", "Nonsense",
         "failed: stage 4: the site answered 400 (unknown or unassignable category)"},
        {"a developer key the site does not know", "--developer-key-file", "wrong-key",
         "failed: stage 4: the site answered 403 (Error=InvalidDeveloperKey)"},
    };
    // Both cases use one site and its log keeps growing, so each run is measured against the count
    // before it: 1 after the first, 2 after the second.
    std::size_t requests = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Kept apart from the file "key", which `Upload` fills with the accepted key on each call.
        testsupport::WriteFileBytes(scratch / "wrong-key", "not-the-key\n");
        std::vector<std::string> arguments = Upload();
        const auto option = std::find(arguments.begin(), arguments.end(), c.option);
        // Stops the test before the next statement would write past the end of the list.
        ASSERT_NE(option, arguments.end());
        *(option + 1) = std::string(c.option) == "--category" ? std::string(c.value)
                                                              : (scratch / c.value).string();
        const ToolRun run = Run(arguments);
        EXPECT_EQ(run.code, 1) << run.out << run.err;
        EXPECT_EQ(LastLine(run.out), c.lastLine) << run.out;
        EXPECT_EQ(run.out.find("report 7 "), std::string::npos) << "no wait for a retry\n"
                                                                << run.out;
        // The tab ends the path in a log line, so only requests to the service address itself
        // count, not the PUTs to an upload session.
        const std::size_t now = Occurrences(RequestLog(), "/default/uploads\t");
        EXPECT_EQ(now, requests + 1) << "one request to the upload service\n" << RequestLog();
        requests = now;
    }
}

TEST_F(QuellaryUploadToolTest, ListsTheCategoriesAUserMayChoose) {
    StartSite();
    const ToolRun run = Run({"--categories", Site() + "/categories.cat"});
    EXPECT_EQ(run.code, 0) << run.err;
    // The first column is the term that `--category` takes, such as the "Film" used by `Upload`;
    // the second is the label. The whole output is compared, so an additional category or a
    // changed order fails.
    EXPECT_EQ(run.out,
              "Film\tFilm & Animation\nMusic\tMusic\nComedy\tComedy\nEducation\tEducation\n");

    const ToolRun missing = Run({"--categories", Site() + "/no-such-feed"});
    // A feed that cannot be had is a failed run, code 1, and is reported on stdout; bad usage
    // gives 2 and writes to stderr.
    EXPECT_EQ(missing.code, 1);
    EXPECT_EQ(missing.out, "failed: no categories\n");
}

TEST_F(QuellaryUploadToolTest, CtrlCCancelsTheUploadFromTheMainThread) {
    const std::string video = MakeVideo(4 << 20);
    StartSite({"--slow", "200"});
    const pid_t tool = Start(Upload());
    // `kill` with 0 or a negative number signals whole groups of processes, the test's own among
    // them, so a failed start must end the test here.
    ASSERT_GT(tool, 0);
    // Waits for the first progress report, so that the signal arrives with the upload under way,
    // but for no more than 800 sleeps of 25 ms, about 20 seconds.
    for (int i = 0;
         i < 800 && ReadFileBytes(scratch / "out.txt").find("report 5 2 ") == std::string::npos;
         ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    kill(tool, SIGINT);
    const ToolRun run = Finish(tool);
    // 130 is the shell's convention for a program ended by SIGINT: 128 plus signal number 2.
    EXPECT_EQ(run.code, 130) << run.out << run.err;
    EXPECT_TRUE(LastLine(run.out).starts_with("cancelled: stage ")) << run.out;
    EXPECT_NE(run.err.find("User canceled uploading."), std::string::npos) << run.err;
    // The folder is "site1" because this test starts a single site. A stored video shorter than
    // the 4194304 bytes sent shows that the upload was cut off and did not finish before the
    // signal.
    EXPECT_LT(ReadFileBytes(scratch / "site1" / "videos" / "QV0001.video").size(), video.size());
}

// Needs no site, as each run must end before a connection matters. Several cases break more than
// one rule, and the expected message fixes which check answers first: `--retries 0` also lacks
// `--site`, but numbers are checked while the arguments are read and required switches only
// afterwards.
TEST_F(QuellaryUploadToolTest, BadUsageSaysWhatIsWrong) {
    // A folder can be opened for reading like a file, so this case reaches the check for a regular
    // file and not the failed open.
    fs::create_directory(scratch / "folder");
    testsupport::WriteFileBytes(scratch / "empty", "");
    const struct Case {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{}, "missing --site"},
        {{"--login-only", "--site", "https://127.0.0.1:9", "--account", "a", "--password-file",
          (scratch / "none").string()},
         "password file: cannot open " + (scratch / "none").string() + ": No such file"},
        {{"--login-only", "--site", "https://127.0.0.1:9", "--account", "a", "--password-file",
          (scratch / "folder").string()},
         "is not a regular file"},
        {{"--login-only", "--site", "https://127.0.0.1:9", "--account", "a", "--password-file",
          (scratch / "empty").string()},
         "the first line is empty"},
        {{"clip.mp4", "--site", "https://127.0.0.1:9/path", "--account", "a", "--password-file",
          "p", "--title", "t"},
         "--site must be an https address"},
        {{"clip.mp4", "--site", "https://h", "--account", "a", "--password-file", "p"},
         "missing --title"},
        {{"clip.mp4", "--site", "https://h", "--account", "a", "--password-file", "p", "--title",
          "t", "--description", "d"},
         "missing --category TERM (quellary-upload --categories URL lists the site's terms)"},
        {{"--login-only", "--wrapper", "--timeout", "5", "--site", "https://h", "--account", "a",
          "--password-file", "p"},
         "--wrapper takes no --timeout"},
        {{"--retries", "0"}, "--retries needs a whole number of at least 1"},
        {{"--categories", "https://h/c", "--private"}, "--categories takes no other switch"},
        {{"--title", "a", "--title", "b"}, "--title given twice"},
        {{"--frobnicate"}, "unknown switch --frobnicate"},
    };
    for (const Case& c : cases) {
        const ToolRun run = Run(c.arguments);
        EXPECT_EQ(run.code, 2) << c.message;
        EXPECT_TRUE(run.err.starts_with("quellary-upload: ")) << run.err;
        // Looks for a part of the text only, since the usage cases may be followed by more output
        // and the system's error text is given just by its beginning.
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
    }
}

}  // namespace
