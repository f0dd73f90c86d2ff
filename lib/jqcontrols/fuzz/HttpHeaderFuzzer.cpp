// libFuzzer target over a response's header block: the input is split into lines as the client
// reads them; whatever they hold, adding them and every lookup the client makes (status,
// Content-Length, chunked, keep-alive and its time-out, content coding, Last-Modified, cookies)
// never crash and keep their ranges.
//
//   build-fuzz/fuzz/HttpHeaderFuzzer -max_total_time=300 /tmp/header-corpus
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "jqcontrols/HttpResponseHeaders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);
    THttpResponseHeaders headers;
    std::size_t added = 0;
    while (!input.empty()) {
        const std::size_t end = input.find("\r\n");
        const std::string_view line = input.substr(0, end);
        if (headers.Add(line)) ++added;
        input.remove_prefix(end == std::string_view::npos ? input.size() : end + 2);
    }
    if (headers.Lines().size() != added || added > THttpResponseHeaders::kMaxLines) std::abort();
    for (int kind = 0; kind <= static_cast<int>(THttpHeader::LastModified); ++kind) {
        headers.GetHeader(static_cast<THttpHeader>(kind));
        if (headers.GetHeaderInt(static_cast<THttpHeader>(kind), -7) < -7) std::abort();
    }
    const int status = headers.StatusCode();
    if (status != 0 && (status < 100 || status > 999)) std::abort();
    std::int64_t length = 0;
    if (headers.ContentLength(length) && length < -1) std::abort();
    if (headers.KeepAliveTimeout() < 0) std::abort();
    headers.IsChunked();
    headers.IsKeepAlive();
    headers.ContentEncoding();
    headers.LastModified();
    headers.SetCookies();
    return 0;
}
