// The command line of quellary-upload, the site's two service addresses made from --site, and
// the secret files (password, developer key) read without ever showing their content.
#pragma once

#include <optional>
#include <string>

namespace quellaryupload {

struct UploadOptions {
    std::string file;
    std::string site;  // https://HOST:PORT
    std::string account;
    std::string passwordFile;
    std::string developerKeyFile;  // empty: the program's built-in key
    std::string title;
    std::string description;
    std::string keywords;
    std::string category;
    bool isPrivate = false;
    bool loginOnly = false;
    bool wrapper = false;
    std::string categoriesUrl;  // --categories: only the feed is loaded
    // The uploader's retry policy; each unset one keeps the library's default.
    std::optional<int> timeout, retryDelay, retries;
};

extern const char* const kUsage;

// Fills `options` from the arguments; false with the reason in `error` when they do not make a
// run (unknown or repeated switch, missing value or required switch, a bad number or address).
bool ParseUploadOptions(int argc, char** argv, UploadOptions& options, std::string& error);

// The sign-in and upload-service addresses of the site "https://HOST:PORT" (a trailing "/"
// allowed): its scheme and authority followed by the service paths. Nothing when the site is not
// an http(s) address of a host alone.
struct ServiceUrls {
    std::string login;
    std::string upload;
};
std::optional<ServiceUrls> SiteServiceUrls(const std::string& site);

// The first line of the file, without its line end (LF or CR LF). False with a message naming
// the file (never its content) when it is missing, not a regular file, unreadable or empty.
bool ReadSecretFile(const std::string& path, std::string& secret, std::string& error);

}  // namespace quellaryupload
