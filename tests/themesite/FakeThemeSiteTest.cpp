// The fake theme site through the program's own HTTP client: the program and the folder it
// leaves, the lists and what they name, the comment page and its posts, and each theme's package
// as the package installer judges it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "jqcontrols/HTTPClient.h"
#include "jqcontrols/SSLInterface.h"
#include "testsupport/FakeThemeSite.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"
#include "testsupport/TestCertificates.h"
#include "theme/package/PackageInstaller.h"

namespace fs = std::filesystem;
using testsupport::FakeThemeSite;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace {

// Checks the fake theme site from both sides: as a separate program reached over HTTPS, and as an
// object in this process that hands out package bytes. The fixture first writes a small theme
// called Lakes, and both tests give that folder to the site as the source of what it serves. The
// first test waits for the program's port file, trusts its authority, fetches and posts, then
// stops the program and reads its logs. The second skips the network and feeds each package to
// UnzipPackage.
constexpr char kDescription[] =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Template><Alians>Lakes</Alians>"
    "<GUID>{11111111-2222-3333-4444-555555555555}</GUID><Type>2</Type>"
    "<TypeCaption>Nature</TypeCaption></Template>\r\n";

class FakeThemeSiteTest : public ::testing::Test {
protected:
    // The theme must be complete on disk before a test body runs, because the site is started or
    // built from this folder.
    void SetUp() override {
        fs::create_directories(Theme() / "Pictures");
        WriteFileBytes(Theme() / "Template.ini", kDescription);
        WriteFileBytes(Theme() / "Template.xml", "<TimeLineProgram/>\n");
        WriteFileBytes(Theme() / "Video.wmv", SampleVideo());
        WriteFileBytes(Theme() / "Pictures" / "a.jpg", "picture");
        SetSSLLibraryPath(SEALINK_LIBRARY);
    }
    void TearDown() override { UnloadSSLFunctions(); }
    fs::path Theme() const { return m_scratch / "Lakes"; }
    // Bytes that pack about as tightly as a video does, so the theme's package unpacks within
    // the installer's limit on how much larger than itself a package may grow.
    static std::string SampleVideo() {
        // The seed is fixed, so each call gives the same 50000 bytes; the first test relies on
        // this when it compares a download with a fresh call. Unsigned arithmetic wraps at 32 bits
        // and the top eight bits become the byte: the first step takes 12345 to 87628868, which
        // gives the byte 5.
        std::string bytes(50000, '\0');
        std::uint32_t state = 12345;
        for (char& byte : bytes) {
            state = state * 1664525u + 1013904223u;
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    }

    // A GET, or a POST of `form`: the status and the body.
    static std::pair<int, std::string> Fetch(const std::string& url, const std::string& form = {}) {
        // A new client for each call, so no status or setting carries over from one request to the
        // next.
        THTTPClient client;
        client.Timeout = 10000;
        std::string body;
        client.RequestText(url, form, body);
        return {client.StatusCode, body};
    }

    testsupport::ScratchFolder m_scratch;
};

TEST_F(FakeThemeSiteTest, ProgramServesListsCommentsAndLogsThem) {
    const fs::path folder = m_scratch / "site";
    // The limit of 20 seconds also ends the program by itself if an assertion leaves the test
    // before the signal is sent.
    const pid_t child = testsupport::StartProgram(
        FAKE_THEME_SITE, {"--dir", folder.string(), "--from", Theme().string(), "--seconds", "20"},
        m_scratch / "out.txt", m_scratch / "errors.txt");
    ASSERT_GT(child, 0);
    // Waits at most 400 times 25 ms, ten seconds. The program writes the port file last, after
    // ca.pem, so once it exists the site can be reached.
    for (int i = 0; i < 400 && !fs::exists(folder / "port"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::string port = ReadFileBytes(folder / "port");
    ASSERT_FALSE(port.empty()) << ReadFileBytes(m_scratch / "errors.txt");
    // The file holds the port and a line feed, which would otherwise end up inside every URL.
    port.pop_back();
    // OpenSSL takes its default trusted certificates from these two variables, so they are set
    // before the first request. The folder does not exist, which leaves the site's own authority
    // as the only one trusted.
    setenv("SSL_CERT_FILE", (folder / "ca.pem").c_str(), 1);
    setenv("SSL_CERT_DIR", (folder / "no-such-folder").c_str(), 1);
    const std::string base = "https://127.0.0.1:" + port;
    const std::string list = base +
                             "/interface.php?m=online_res&mode=res_list&product_id=1001"
                             "&type_id=27&category_id=";

    const auto [themeStatus, themes] = Fetch(list + "93");
    EXPECT_EQ(themeStatus, 200);
    EXPECT_NE(themes.find("<item group_name=\"" + FakeThemeSite::Theme(501).guid +
                          "\" id=\"501\"><preview>" + base + "/themes/501/Thumbnail.jpg"),
              std::string::npos)
        << themes;
    const auto [sampleStatus, samples] = Fetch(list + "95");
    EXPECT_EQ(sampleStatus, 200);
    EXPECT_NE(samples.find("<src>" + base + "/samples/502.wmv</src>"), std::string::npos);
    // The position found must equal the length of the XML declaration with its line feed, 39, so
    // the template element has to follow it directly.
    EXPECT_EQ(Fetch(base + "/themes/501/detail.xml")
                  .second.find("<template><guid>" + FakeThemeSite::Theme(501).guid +
                               "</guid><alians>Alpine &amp; "
                               "Lakes</alians>"),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n").size());
    // A JPEG starts with these two bytes.
    EXPECT_EQ(Fetch(base + "/themes/502/Thumbnail.jpg").second.substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(Fetch(base + "/samples/503.wmv").second, SampleVideo());

    const std::string page = base + "/interface/templateView/index.php";
    // The form decodes to "Alpine & Lakes" and to a comment with a line feed between its two
    // lines.
    EXPECT_EQ(
        Fetch(page, "zeb_id=501&t_name=Alpine+%26+Lakes&comment=Lovely+lakes%0Aand+hills").first,
        200);
    EXPECT_EQ(Fetch(page, "zeb_id=999&t_name=Nothing&comment=Lost").first, 404);
    const auto [pageStatus, html] = Fetch(page + "?zeb_id=501&t_name=Alpine+%26+Lakes&email=");
    EXPECT_EQ(pageStatus, 200);
    // The ampersand must come back escaped for HTML, while the posted line feed stays as it is.
    for (const char* part : {"<script>", "<form method=\"post\"", "Comments on Alpine &amp; Lakes",
                             "<li>Lovely lakes\nand hills</li>"})
        EXPECT_NE(html.find(part), std::string::npos) << part;

    // The signal only sets a flag that the program's loop looks at every 50 ms, so it leaves main
    // normally with 0. The logs are read after that, when nothing writes to them any more.
    kill(child, SIGTERM);
    EXPECT_EQ(testsupport::WaitForProgram(child), 0);
    // The refused post is logged too, and the line feed inside the comment is written as a
    // backslash and an n, so each post keeps to one line.
    EXPECT_EQ(ReadFileBytes(folder / "comments.log"),
              "200\tzeb_id=501\tt_name=Alpine & Lakes\tcomment=Lovely lakes\\nand hills\n"
              "404\tzeb_id=999\tt_name=Nothing\tcomment=Lost\n");
    const std::string requests = ReadFileBytes(folder / "requests.log");
    // Position 0 means the log opens with the first list request, so waiting for the port file
    // sent none.
    EXPECT_EQ(requests.find("GET\t/interface.php?m=online_res&mode=res_list&product_id=1001"
                            "&type_id=27&category_id=93\t200\n"),
              0U)
        << requests;
    EXPECT_NE(requests.find("POST\t/interface/templateView/index.php\t404\n"), std::string::npos);
}

// Good packages install as their theme; each faulty one is refused for its fault.
TEST_F(FakeThemeSiteTest, PackagesInstallOrAreRefusedForTheirFault) {
    fs::create_directories(m_scratch / "certificates");
    testsupport::TestCertificates certificates(m_scratch / "certificates");
    FakeThemeSite site(certificates, {Theme()});
    const fs::path templates = m_scratch / "Templates";
    fs::create_directories(templates);
    InstallOptions options;
    // Asks only for Template.xml, which keeps this check from hiding the fault a package was made
    // for.
    options.isValidTemplate = [](const std::string& folder) {
        return fs::exists(fs::path(folder) / "Template.xml");
    };
    const struct {
        int id;
        PackageError error;
    } cases[] = {{501, PackageError::None},         {502, PackageError::None},
                 {503, PackageError::BadEntryName}, {504, PackageError::SpecialEntry},
                 {505, PackageError::SizeMismatch}, {506, PackageError::BadAlias}};
    for (const auto& c : cases) {
        const testsupport::FakeTheme& theme = FakeThemeSite::Theme(c.id);
        // Each case overwrites the same zip, while the Templates folder is shared, so the themes
        // that install are still there for the checks after the loop.
        WriteFileBytes(m_scratch / "Template.zip", site.PackageBytes(c.id));
        const PackageResult result =
            UnzipPackage((m_scratch / "Template.zip").string(), templates.string(), theme.alias,
                         theme.guid, options);
        EXPECT_EQ(result.error, c.error) << theme.alias << ": " << PackageErrorText(result.error);
    }
    // The source description says Lakes; the installed one must carry the alias, escaped for XML,
    // and the GUID of theme 501.
    const std::string description = ReadFileBytes(templates / "Alpine & Lakes" / "Template.ini");
    EXPECT_NE(description.find("<Alians>Alpine &amp; Lakes</Alians><GUID>" +
                               FakeThemeSite::Theme(501).guid + "</GUID>"),
              std::string::npos)
        << description;
    EXPECT_EQ(ReadFileBytes(templates / "Garden" / "Pictures" / "a.jpg"), "picture");
    // This path lies beside Templates, so a file here would mean that an entry was unpacked
    // outside the target folder.
    EXPECT_FALSE(fs::exists(m_scratch / "escaped.txt"));
}

}  // namespace
