// The theme web service on the loopback interface, for the theme page's and the sample window's
// tests and the fake-theme-site program: the theme list and the sample list, each theme's detail
// document, thumbnail (a JPEG drawn in the theme's own colour), package (a zip made with libzip)
// and download notice, the sample videos, and the comment page that takes comments as posted
// forms. Everything is served over TLS with the tests' certificate authority at
// https://127.0.0.1:PORT, which is also the address every reply names.
//
// The themes: "Alpine & Lakes" (501) and "Garden" (502) are good packages: the files of the
// given theme folder, its description ("Template.ini") naming the theme's own GUID and name.
// The others carry one fault each: "Slip" (503) an entry "../../escaped.txt", "Link" (504) a
// symbolic link entry, "Bomb" (505) an entry holding more bytes than it declares, "../Up" (506)
// a name that cannot be a folder name. Each theme's sample is the theme folder's "Video.wmv";
// /samples/broken.wmv is text that no player opens, /samples/missing.wmv is not there.
//
// The comment page (/interface/templateView/index.php) is an HTML page with a script and a form;
// a POST of "zeb_id=N&t_name=T&comment=C" with a known id and a comment is accepted (200), any
// other form refused (400, or 404 for an unknown id). Every form posted is kept, decoded.
#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "testsupport/LoopbackServer.h"
#include "testsupport/TestCertificates.h"

namespace testsupport {

struct FakeThemeSiteOptions {
    std::filesystem::path themeFolder;  // an installed theme: the good packages' files
    std::filesystem::path folder{};     // when set: requests.log and comments.log go there
    int slowMilliseconds = 0;           // pause before each 8 KiB of an answer's body
    std::chrono::seconds lifetime{20};  // the server's watchdog
};

struct FakeTheme {
    int id = 0;
    std::string alias;  // the theme's name, as its detail document gives it
    std::string guid;   // "{...}"
};

// One request as the site answered it.
struct ThemeSiteRequest {
    std::string method;
    std::string target;  // path and query as sent
    int status = 0;
};

// One posted form: its fields decoded, in order, and the answer's status.
struct ThemeSiteComment {
    std::vector<std::pair<std::string, std::string>> fields;
    int status = 0;
    std::string Field(const std::string& name) const;
};

class FakeThemeSite {
public:
    static constexpr int kProductId = 1001;
    static constexpr int kThemeCategory = 93;
    static constexpr int kSampleCategory = 95;

    // Reads the theme folder and makes every answer; throws std::runtime_error when the folder
    // has no "Template.ini" or "Video.wmv", or the server cannot start.
    FakeThemeSite(const TestCertificates& certificates, FakeThemeSiteOptions options);
    ~FakeThemeSite();
    FakeThemeSite(const FakeThemeSite&) = delete;
    FakeThemeSite& operator=(const FakeThemeSite&) = delete;

    static const std::vector<FakeTheme>& Themes();
    static const FakeTheme& Theme(int id);

    std::string Port() const;
    // "https://127.0.0.1:PORT": the service address ([Online] ServiceUrl).
    std::string ServiceUrl() const;
    std::string ListUrl(int category) const;
    std::string SampleUrl(int id) const;
    std::string BrokenSampleUrl() const;
    std::string MissingSampleUrl() const;
    std::string CommentUrl() const;  // the comment page without its query

    // What the site serves: a theme's package, and the sample video.
    std::string PackageBytes(int id) const;
    std::string SampleBytes() const;

    std::vector<ThemeSiteRequest> Requests() const;
    std::vector<ThemeSiteComment> Comments() const;

    struct State;

private:
    std::shared_ptr<State> m_state;
    std::unique_ptr<LoopbackServer> m_server;
};

}  // namespace testsupport
