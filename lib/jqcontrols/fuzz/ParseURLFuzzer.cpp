// libFuzzer target over ParseURL: whatever the text, it answers true or false without a crash,
// and a URL it accepts splits consistently: the path starts with "/", the authority is the text
// between the scheme and the path less any user information ending in "@", the host lies inside
// the authority.
//
//   build-fuzz/fuzz/ParseURLFuzzer -max_total_time=300 /tmp/url-corpus
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jqcontrols/HttpText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string url(reinterpret_cast<const char*>(data), size);
    TParsedURL parts;
    if (!ParseURL(url, parts)) return 0;
    if (parts.path.empty() || parts.path.front() != '/') std::abort();
    if (parts.authority.find('/') != std::string::npos) std::abort();
    if (parts.authority.find(parts.host) == std::string::npos) std::abort();
    const std::string_view afterScheme = std::string_view(url).substr(url.find("//") + 2);
    const std::string_view between = afterScheme.substr(0, afterScheme.find('/'));
    if (!between.ends_with(parts.authority)) std::abort();
    const std::size_t userSize = between.size() - parts.authority.size();
    if (userSize != 0 && between[userSize - 1] != '@') std::abort();
    return 0;
}
