// fake-video-site: the tests' video site as a program of its own, for tools and hand checks of
// the upload client. It makes a certificate authority, serves the site on 127.0.0.1 for a number
// of seconds and leaves in its folder what a client needs to reach it: ca.pem, port and
// update.pub, then the request log and the uploaded videos.
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

#include "testsupport/FakeVideoSite.h"
#include "testsupport/SiteProgram.h"
#include "testsupport/TestCertificates.h"

namespace {

int Usage() {
    std::cerr << "usage: fake-video-site --dir D [--account A:P] [--drop-after N] [--fail-5xx N]\n"
                 "       [--slow MS] [--expire-token] [--redirect] [--crlf] [--update-version V]\n"
                 "       [--tamper-setup] [--seconds S]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    testsupport::FakeVideoSiteOptions options;
    std::filesystem::path folder;
    long long seconds = 60;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        long long number = 0;
        if (flag == "--expire-token") {
            options.expireToken = true;
        } else if (flag == "--tamper-setup") {
            options.tamperSetup = true;
        } else if (flag == "--redirect") {
            options.redirectSessions = true;
        } else if (flag == "--crlf") {
            options.crlfLines = true;
        } else if (!value) {
            return Usage();
        } else if (flag == "--dir") {
            folder = value, ++i;
        } else if (flag == "--account") {
            const std::string account = value;
            const std::size_t colon = account.find(':');
            if (colon == std::string::npos || colon == 0) return Usage();
            options.account = account.substr(0, colon);
            options.password = account.substr(colon + 1);
            ++i;
        } else if (flag == "--update-version") {
            options.updateVersion = value, ++i;
        } else if (flag == "--drop-after" &&
                   testsupport::ParseProgramNumber(value, 1, 1LL << 40, number)) {
            options.dropAfter = static_cast<std::size_t>(number), ++i;
        } else if (flag == "--fail-5xx" &&
                   testsupport::ParseProgramNumber(value, 0, 1000000, number)) {
            options.fail5xx = static_cast<int>(number), ++i;
        } else if (flag == "--slow" && testsupport::ParseProgramNumber(value, 0, 60000, number)) {
            options.slowMilliseconds = static_cast<int>(number), ++i;
        } else if (flag == "--seconds" &&
                   testsupport::ParseProgramNumber(value, 1, 24 * 3600, number)) {
            seconds = number, ++i;
        } else {
            return Usage();
        }
    }
    if (folder.empty() || options.updateVersion.empty()) return Usage();

    try {
        std::filesystem::create_directories(folder / "certificates");
        const testsupport::TestCertificates certificates(folder / "certificates");
        options.folder = folder;
        // The servers outlive the announced time a little, so a request at its end still ends.
        options.lifetime = std::chrono::seconds(seconds + 5);
        testsupport::FakeVideoSite site(certificates, options);
        std::filesystem::copy_file(certificates.AuthorityFile(), folder / "ca.pem",
                                   std::filesystem::copy_options::overwrite_existing);
        testsupport::CatchStopSignals();
        testsupport::WriteFileWhole(folder / "update.pub", site.UpdatePublicKey());
        testsupport::WriteFileWhole(folder / "port",
                                    site.Port() + "\n");  // last: its presence means ready
        std::cout << "login " << site.LoginUrl() << "\nupload " << site.UploadUrl() << "\nfeed "
                  << site.FeedUrl() << "\nupdate " << site.UpdateUrl() << std::endl;
        testsupport::ServeUntilStopped(seconds);
    } catch (const std::exception& error) {
        std::cerr << "fake-video-site: " << error.what() << "\n";
        return 1;
    }
    return 0;
}
