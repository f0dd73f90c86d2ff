/*
 * Turns the command line of the upload tool into a checked set of options, builds the two service
 * addresses of a site, and reads one-line secrets from files. Parsing runs in two passes: a loop
 * over the arguments stores values and refuses unknown, repeated or incomplete switches, then
 * checks on the whole set decide whether the switches fit together. Failures go through one helper
 * that stores a message and returns false, so the first problem found is the one reported. The
 * options keep only the paths of the secret files; reading them is a separate call.
 */
#include "UploadOptions.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>

#include "ToolSupport.h"

namespace quellaryupload {

const char* const kUsage =
    "usage: quellary-upload FILE --site https://HOST:PORT --account A --password-file F\n"
    "           --title T --category TERM [--description D] [--keywords K] [--private]\n"
    "           [--developer-key-file F]\n"
    "           [--timeout MS] [--retry-delay MS] [--retries N] | [--wrapper]\n"
    "       quellary-upload --login-only --site https://HOST:PORT --account A --password-file F\n"
    "           [--developer-key-file F] [--timeout MS | --wrapper]\n"
    "       quellary-upload --categories URL\n";

namespace {

constexpr std::size_t kSecretLimit = 64 * 1024;

bool Fail(std::string& error, std::string text) {
    error = std::move(text);
    return false;
}

bool ParsePositive(const std::string& flag, const std::string& text, std::optional<int>& value,
                   std::string& error) {
    int number = 0;
    if (!toolsupport::ParseNumber(text, number) || number < 1)
        return Fail(error, flag + " needs a whole number of at least 1, not \"" + text + "\"");
    value = number;
    return true;
}

}  // namespace

// Writes straight into `options` while it reads, so a failed call can leave it partly filled. It
// expects a fresh object: a `file` that is already set would make the first FILE count as a second
// one.
bool ParseUploadOptions(int argc, char** argv, UploadOptions& options, std::string& error) {
    const std::map<std::string, std::string*> texts = {
        {"--site", &options.site},
        {"--account", &options.account},
        {"--password-file", &options.passwordFile},
        {"--developer-key-file", &options.developerKeyFile},
        {"--title", &options.title},
        {"--description", &options.description},
        {"--keywords", &options.keywords},
        {"--category", &options.category},
        {"--categories", &options.categoriesUrl},
    };
    const std::map<std::string, std::optional<int>*> numbers = {
        {"--timeout", &options.timeout},
        {"--retry-delay", &options.retryDelay},
        {"--retries", &options.retries},
    };
    const std::map<std::string, bool*> flags = {
        {"--private", &options.isPrivate},
        {"--login-only", &options.loginOnly},
        {"--wrapper", &options.wrapper},
    };
    std::map<std::string, int> seen;
    bool anyUploadSwitch = false;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // A lone "-" is too short to be a switch and is taken as FILE.
        if (argument.size() < 2 || argument.front() != '-') {
            if (!options.file.empty()) return Fail(error, "more than one FILE: " + argument);
            options.file = argument;
            anyUploadSwitch = true;
            continue;
        }
        // The count is 0 at the first sight of a switch and 1 at the second, so `--title a --title
        // b` stops at the second `--title`, before its value is read.
        if (seen[argument]++ > 0) return Fail(error, argument + " given twice");
        if (argument != "--categories") anyUploadSwitch = true;
        if (const auto flag = flags.find(argument); flag != flags.end()) {
            *flag->second = true;
            continue;
        }
        const auto text = texts.find(argument);
        const auto number = numbers.find(argument);
        if (text == texts.end() && number == numbers.end())
            return Fail(error, "unknown switch " + argument);
        if (i + 1 >= argc) return Fail(error, argument + " needs a value");
        // The next argument is the value whatever it looks like, so a title may begin with "-".
        // Advancing `i` keeps the loop from reading it again as a switch.
        const std::string value = argv[++i];
        if (text != texts.end()) {
            *text->second = value;
        } else if (!ParsePositive(argument, value, *number->second, error)) {
            return false;
        }
    }

    // Asks `seen` and not the address, so that `--categories ""` gets the message about the
    // address. This mode returns before the checks for site and account, which it does not need.
    if (seen.count("--categories")) {
        if (anyUploadSwitch) return Fail(error, "--categories takes no other switch or FILE");
        if (options.categoriesUrl.empty()) return Fail(error, "--categories needs an address");
        return true;
    }
    for (const auto& [flag, value] :
         {std::pair{"--site", &options.site}, std::pair{"--account", &options.account},
          std::pair{"--password-file", &options.passwordFile}}) {
        if (value->empty()) return Fail(error, std::string("missing ") + flag);
    }
    if (!SiteServiceUrls(options.site))
        return Fail(error,
                    "--site must be an https address of a host alone, such as "
                    "https://upload.example or https://127.0.0.1:8443");
    if (options.loginOnly) {
        // `seen` also catches a switch given with an empty value. `--timeout` and
        // `--developer-key-file` are left out of the list because a sign-in alone accepts them.
        for (const char* uploadOnly : {"--title", "--description", "--keywords", "--category",
                                       "--private", "--retry-delay", "--retries"}) {
            if (seen.count(uploadOnly))
                return Fail(error, std::string("--login-only takes no ") + uploadOnly);
        }
        if (!options.file.empty()) return Fail(error, "--login-only takes no FILE");
    } else {
        if (options.file.empty()) return Fail(error, "missing FILE");
        if (options.title.empty()) return Fail(error, "missing --title");
        // The site takes no video without one of its assignable categories.
        if (options.category.empty())
            return Fail(error,
                        "missing --category TERM (quellary-upload --categories URL lists the "
                        "site's terms)");
    }
    // The wrapper runs the uploader as the program does, with the library's retry policy.
    if (options.wrapper) {
        for (const char* policy : {"--timeout", "--retry-delay", "--retries"}) {
            if (seen.count(policy)) return Fail(error, std::string("--wrapper takes no ") + policy);
        }
    }
    return true;
}

std::optional<ServiceUrls> SiteServiceUrls(const std::string& site) {
    std::string base = site;
    if (base.ends_with('/')) base.pop_back();
    std::size_t hostStart = 0;
    for (const char* scheme : {"https://", "http://"}) {
        if (base.starts_with(scheme)) hostStart = std::strlen(scheme);
    }
    if (hostStart == 0 || base.size() == hostStart) return std::nullopt;
    // A host and port alone: no path, query, fragment, user information or white space.
    if (base.find_first_of("/?#@ \t\r\n\\", hostStart) != std::string::npos) return std::nullopt;
    return ServiceUrls{base + "/youtube/accounts/ClientLogin",
                       base + "/resumable/feeds/api/users/default/uploads"};
}

bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error) {
    secret.clear();
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the check for a regular
    // file then refuses it. That check uses the open descriptor, so it concerns the very file that
    // is read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return Fail(error, path + " is not a regular file");
    }
    std::string bytes(kSecretLimit, '\0');
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        const ssize_t count = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) {
            // Saved first because `close` may change errno.
            const int reason = errno;
            ::close(fd);
            return Fail(error, "cannot read " + path + ": " + std::strerror(reason));
        }
        if (count == 0) break;
        filled += static_cast<std::size_t>(count);
    }
    ::close(fd);
    bytes.resize(filled);
    const std::size_t end = bytes.find('\n');
    // A full buffer without a line end may hold only part of the line, so it is refused rather
    // than cut. A file of exactly 65536 bytes with no LF is refused too; a shorter one without LF
    // is used whole.
    if (end == std::string::npos && filled == kSecretLimit)
        return Fail(error, path + ": the first line is too long");
    secret = bytes.substr(0, end);
    if (secret.ends_with('\r')) secret.pop_back();
    std::fill(bytes.begin(), bytes.end(), '\0');
    if (secret.empty()) return Fail(error, path + ": the first line is empty");
    return true;
}

}  // namespace quellaryupload
