// fake-theme-site: the tests' theme web service as a program of its own, for the theme page's
// screenshots and hand checks. It makes a certificate authority, serves the site on 127.0.0.1
// for a number of seconds and leaves in its folder what a client needs to reach it (ca.pem,
// port), then the request log and the comments posted to it.
#include <filesystem>
#include <iostream>
#include <string>

#include "testsupport/FakeThemeSite.h"
#include "testsupport/SiteProgram.h"
#include "testsupport/TestCertificates.h"

namespace {

int Usage() {
    std::cerr << "usage: fake-theme-site --dir D --from THEME_FOLDER [--slow MS] [--seconds S]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::FakeThemeSiteOptions options;
    std::filesystem::path folder;
    long long seconds = 60;
    for (int i = 1; i < argc; i += 2) {
        if (i + 1 == argc) return Usage();
        const std::string flag = argv[i];
        const char* value = argv[i + 1];
        long long number = 0;
        if (flag == "--dir") {
            folder = value;
        } else if (flag == "--from") {
            options.themeFolder = value;
        } else if (flag == "--slow" && testsupport::ParseProgramNumber(value, 0, 60000, number)) {
            options.slowMilliseconds = static_cast<int>(number);
        } else if (flag == "--seconds" &&
                   testsupport::ParseProgramNumber(value, 1, 24 * 3600, number)) {
            seconds = number;
        } else {
            return Usage();
        }
    }
    if (folder.empty() || options.themeFolder.empty()) return Usage();

    try {
        std::filesystem::create_directories(folder / "certificates");
        const testsupport::TestCertificates certificates(folder / "certificates");
        options.folder = folder;
        // The server outlives the announced time a little, so a request at its end still ends.
        options.lifetime = std::chrono::seconds(seconds + 5);
        testsupport::FakeThemeSite site(certificates, options);
        std::filesystem::copy_file(certificates.AuthorityFile(), folder / "ca.pem",
                                   std::filesystem::copy_options::overwrite_existing);
        testsupport::CatchStopSignals();
        testsupport::WriteFileWhole(folder / "port",
                                    site.Port() + "\n");  // last: its presence means ready
        std::cout << "service " << site.ServiceUrl() << "\nthemes "
                  << site.ListUrl(testsupport::FakeThemeSite::kThemeCategory) << "\nsamples "
                  << site.ListUrl(testsupport::FakeThemeSite::kSampleCategory) << std::endl;
        testsupport::ServeUntilStopped(seconds);
    } catch (const std::exception& error) {
        std::cerr << "fake-theme-site: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
