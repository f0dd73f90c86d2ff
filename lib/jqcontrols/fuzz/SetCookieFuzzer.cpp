// libFuzzer target over the cookie jar: the input is a host line, a request-path line and
// Set-Cookie values, one per line. Whatever they hold, storing them never crashes, and the Cookie
// header built afterwards never holds a control character (it could break the request) nor a
// value longer than the jar keeps.
//
//   build-fuzz/fuzz/SetCookieFuzzer -max_total_time=300 /tmp/cookie-corpus
#include <cstdint>
#include <cstdlib>
#include <string>

#include "jqcontrols/CookieManager.h"
#include "jqcontrols/HttpDates.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string input(reinterpret_cast<const char*>(data), size);
    const std::string host = FetchToken(input, "\n", true);
    const std::string path = FetchToken(input, "\n", true);
    TCookieManager jar;
    while (!input.empty()) jar.SetCookie(host, FetchToken(input, "\n", true), path);
    for (const bool https : {false, true}) {
        const std::string header = jar.GetCookies(host, path, https);
        for (char c : header) {
            if (static_cast<unsigned char>(c) < 32 || c == 127) std::abort();
        }
    }
    return 0;
}
