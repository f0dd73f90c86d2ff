// quellary-update against the fake site program: the printed reply, a verified download, the
// refusals (a tampered setup, the program's own key, which did not sign the site's setup) that
// leave no file, and the update window pictured.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/FakeVideoSiteProgram.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

// The fake site program, serving until it is freed; a tampered one serves a setup that does not
// match its signature.
struct SiteProgram : testsupport::FakeVideoSiteProgram {
    // Both arms of the choice are spelled out as vectors of strings because the conditional needs
    // one common type; the plain site gets an empty argument list.
    SiteProgram(const fs::path& folder, bool tamper)
        : FakeVideoSiteProgram(
              FAKE_VIDEO_SITE, folder,
              tamper ? std::vector<std::string>{"--tamper-setup"} : std::vector<std::string>{}) {}
    // Holds the three "%s" that the tool fills with the product, the version and an empty text; an
    // address without a "%" would be asked as it stands.
    std::string Pattern() const { return Url() + "/update?product=%s&version=%s&extra=%s"; }
};

struct ToolRun {
    int status;
    std::string output;
};

// Gives each test its own scratch folder, under which the site's files, the tool's outputs and the
// downloads lie side by side.
class QuellaryUpdateToolTest : public ::testing::Test {
protected:
    // Runs the tool to its end and reads back what it wrote. The counter goes up before use, so
    // the first run writes tool1.out, the second tool2.out, and a later run in the same test never
    // reads an earlier one's output.
    ToolRun Tool(const std::vector<std::string>& arguments) {
        const fs::path output = m_scratch / ("tool" + std::to_string(++m_runs) + ".out");
        const int status = testsupport::RunProgram(QUELLARY_UPDATE, arguments, output);
        return {status, ReadFileBytes(output)};
    }
    // A missing folder counts as empty, because the iterator would throw on it. Directories are
    // left out, so a download folder that remains without its file still passes as "no file".
    static std::vector<fs::path> FilesIn(const fs::path& folder) {
        std::vector<fs::path> files;
        if (!fs::exists(folder)) return files;
        for (const auto& entry : fs::recursive_directory_iterator(folder))
            if (!entry.is_directory()) files.push_back(entry.path());
        return files;
    }

    testsupport::ScratchFolder m_scratch;
    int m_runs = 0;
};

TEST_F(QuellaryUpdateToolTest, PrintsTheReplyAndKeepsOnlyAVerifiedSetup) {
    SiteProgram site(m_scratch / "site", false);
    // An assertion rather than an expectation: the site's address and key file are used from here
    // on, so the test stops if the site did not start.
    ASSERT_TRUE(site.Ready());
    ::setenv("SSL_CERT_FILE", site.File("ca.pem").c_str(), 1);
    ::setenv("SSL_CERT_DIR", (m_scratch / "no-such-folder").c_str(), 1);
    const std::string key = site.File("update.pub").string();

    const ToolRun check = Tool({"--check", site.Pattern(), "--version", "2.0.1.9", "--key", key});
    EXPECT_EQ(check.status, 0) << check.output;
    // Searching backwards from position 0 can match only at the very start, so this checks that
    // the output begins with these lines in this order.
    EXPECT_EQ(check.output.rfind("current: 2.0.1.9\nlatest: 2.1.0.0\nnewer: yes\n"
                                 "what's new in 2.1.0.0:\n  - ",
                                 0),
              0u)
        << check.output;
    EXPECT_NE(Tool({"--check", site.Pattern(), "--version", "2.1.0.0"}).output.find("newer: no\n"),
              std::string::npos);

    const fs::path downloads = m_scratch / "downloads";
    const ToolRun good = Tool({"--check", site.Pattern(), "--key", key, "--download", downloads});
    EXPECT_EQ(good.status, 0) << good.output;
    std::smatch verified;
    // The closing "\n$" makes the verified line the last one printed. The first group takes the
    // path, the second the 64 hex digits of a SHA-256. The matches point into the run's output,
    // which must outlive them.
    ASSERT_TRUE(std::regex_search(good.output, verified,
                                  std::regex("\nverified: (.+) sha256=([0-9a-f]{64})\n$")))
        << good.output;
    const fs::path setup = verified[1].str();
    // Two levels up, because the tool puts the setup into a fresh folder of its own inside the
    // download folder.
    EXPECT_EQ(setup.parent_path().parent_path(), downloads);
    EXPECT_EQ(setup.filename(), "QuellarySetup-2.1.0.0.run");
    EXPECT_EQ(FilesIn(downloads), std::vector<fs::path>{setup});
    struct stat info {};
    ASSERT_EQ(::stat(setup.c_str(), &info), 0);
    // The mask drops the file type bits from the mode. What is left, 0600, lets the owner read and
    // write and gives nobody the right to execute.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    EXPECT_EQ(ReadFileBytes(setup).rfind("#!/bin/sh\n", 0), 0u);

    // The program's own key did not sign the site's setup.
    const fs::path others = m_scratch / "others";
    // With no --key the tool falls back on its built-in key. The reply still arrives, so the
    // status 1 comes from the download step.
    const ToolRun builtIn = Tool({"--check", site.Pattern(), "--download", others});
    EXPECT_EQ(builtIn.status, 1);
    EXPECT_NE(builtIn.output.find("\nrefused: signature does not verify\n"), std::string::npos)
        << builtIn.output;
    EXPECT_TRUE(FilesIn(others).empty());

    // The window as a manual check shows the offer, pictured offscreen.
    const fs::path shot = m_scratch / "window.png";
    const ToolRun pictured = Tool(
        {"--check", site.Pattern(), "--version", "2.0.1.9", "--key", key, "--shot", shot.string()});
    EXPECT_EQ(pictured.status, 0) << pictured.output;
    EXPECT_NE(pictured.output.find("\nshot: " + shot.string() + "\n"), std::string::npos)
        << pictured.output;
    // A missing picture becomes an empty string, so it fails the two expectations below instead of
    // the read.
    const std::string png = fs::exists(shot) ? ReadFileBytes(shot) : std::string();
    // The eight bytes that open every PNG file.
    EXPECT_EQ(png.rfind("\x89PNG\r\n\x1a\n", 0), 0u);
    EXPECT_GT(png.size(), 2000u);

    // Bad usage and a key file that holds no key.
    EXPECT_EQ(Tool({"--check"}).status, 2);
    // The key file is read before the service is asked, so this too ends with 2, not with the 1 of
    // a failed check.
    EXPECT_EQ(Tool({"--check", site.Pattern(), "--key", site.File("port")}).status, 2);
}

TEST_F(QuellaryUpdateToolTest, ARelativeDownloadFolderIsTakenFromTheCurrentFolder) {
    SiteProgram site(m_scratch / "site", false);
    ASSERT_TRUE(site.Ready());
    ::setenv("SSL_CERT_FILE", site.File("ca.pem").c_str(), 1);
    ::setenv("SSL_CERT_DIR", (m_scratch / "no-such-folder").c_str(), 1);
    // The current folder belongs to the whole process. It is put back right after the run, ahead
    // of the assertions, since a failing one would leave the test with the folder still changed.
    const fs::path before = fs::current_path();
    fs::current_path(m_scratch.Path());
    const ToolRun run = Tool(
        {"--check", site.Pattern(), "--key", site.File("update.pub"), "--download", "downloads"});
    fs::current_path(before);
    EXPECT_EQ(run.status, 0) << run.output;
    std::smatch verified;
    ASSERT_TRUE(std::regex_search(run.output, verified, std::regex("\nverified: (.+) sha256=")))
        << run.output;
    EXPECT_EQ(fs::path(verified[1].str()).parent_path().parent_path(), m_scratch / "downloads");
    EXPECT_EQ(FilesIn(m_scratch / "downloads").size(), 1u);
}

TEST_F(QuellaryUpdateToolTest, ATamperedSetupIsRefusedAndLeavesNoFile) {
    SiteProgram site(m_scratch / "site", true);
    ASSERT_TRUE(site.Ready());
    ::setenv("SSL_CERT_FILE", site.File("ca.pem").c_str(), 1);
    ::setenv("SSL_CERT_DIR", (m_scratch / "no-such-folder").c_str(), 1);
    const fs::path downloads = m_scratch / "downloads";
    const ToolRun run = Tool(
        {"--check", site.Pattern(), "--key", site.File("update.pub"), "--download", downloads});
    EXPECT_EQ(run.status, 1);
    // The reply itself is good; only the setup fetched after it is refused.
    EXPECT_NE(run.output.find("newer: yes\n"), std::string::npos) << run.output;
    // The reason differs from the wrong key's "signature does not verify", which tells the two
    // refusals apart.
    EXPECT_NE(run.output.find("\nrefused: digest mismatch\n"), std::string::npos) << run.output;
    EXPECT_TRUE(FilesIn(downloads).empty());
}

TEST_F(QuellaryUpdateToolTest, AnUntrustedSiteGivesNoReply) {
    SiteProgram site(m_scratch / "site", false);
    ASSERT_TRUE(site.Ready());
    ::setenv("SSL_CERT_FILE", (m_scratch / "no-such-file.pem").c_str(), 1);
    ::setenv("SSL_CERT_DIR", (m_scratch / "no-such-folder").c_str(), 1);
    // Neither certificate setting names anything that exists, so the site's certificate cannot be
    // verified and the check ends without a reply.
    const ToolRun run = Tool({"--check", site.Pattern(), "--download", m_scratch / "downloads"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output.rfind("failed: no reply", 0), 0u) << run.output;
    // Stricter than finding no files: the tool gives up before its download step, so not even the
    // folder is made.
    EXPECT_FALSE(fs::exists(m_scratch / "downloads"));
}

}  // namespace
