// fake-theme-site: the tests' theme web service as a program of its own, for the theme page's
// screenshots and hand checks. It makes a certificate authority, serves the site on 127.0.0.1
// for a number of seconds and leaves in its folder what a client needs to reach it (ca.pem,
// port), then the request log and the comments posted to it.
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>

#include "testsupport/FakeThemeSite.h"
#include "testsupport/TestCertificates.h"

namespace {

volatile std::sig_atomic_t g_stop = 0;

void Stop(int) {
    g_stop = 1;
}

int Usage() {
    std::cerr << "usage: fake-theme-site --dir D --from THEME_FOLDER [--slow MS] [--seconds S]\n";
    return 2;
}

bool Number(const char* text, long long low, long long high, long long& value) {
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= low && value <= high;
}

// Written beside and renamed, so that a reader never sees a half-written file.
void WriteFile(const std::filesystem::path& path, const std::string& bytes) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    std::ofstream(temporary, std::ios::binary) << bytes;
    std::filesystem::rename(temporary, path);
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
        } else if (flag == "--slow" && Number(value, 0, 60000, number)) {
            options.slowMilliseconds = static_cast<int>(number);
        } else if (flag == "--seconds" && Number(value, 1, 24 * 3600, number)) {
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
        std::signal(SIGINT, Stop);
        std::signal(SIGTERM, Stop);
        WriteFile(folder / "port", site.Port() + "\n");  // last: its presence means ready
        std::cout << "service " << site.ServiceUrl() << "\nthemes "
                  << site.ListUrl(testsupport::FakeThemeSite::kThemeCategory) << "\nsamples "
                  << site.ListUrl(testsupport::FakeThemeSite::kSampleCategory) << std::endl;

        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!g_stop && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    } catch (const std::exception& error) {
        std::cerr << "fake-theme-site: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
