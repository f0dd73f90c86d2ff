// THttpResponseHeaders: the header block of one HTTP response as the client keeps it (the status
// line first, then every header line, each trimmed) and the lookups the client makes in it.
// Pure text work, so it runs under the sanitizers and a fuzzer without a connection.
//
// A server may not make the program hold an endless header block: Add refuses the line past
// kMaxLines or past kMaxBytes of header text, and the response then fails.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/DateTime.h"

// The headers GetHeader knows, in their numbering.
enum class THttpHeader {
    Status = 0,
    Connection = 1,
    ContentLength = 2,
    ContentRange = 3,
    TransferEncoding = 4,
    Date = 5,
    ContentEncoding = 6,
    KeepAlive = 7,
    LastModified = 8,
};

// Content codings of a body: ContentEncoding's answer.
enum class TContentCoding { Identity = 0, Deflate = 1, Gzip = 2, Unknown = -1 };

class THttpResponseHeaders {
public:
    static constexpr std::size_t kMaxLines = 200;
    static constexpr std::size_t kMaxBytes = 256 * 1024;

    void Clear();
    // Trims and keeps the line; false (keeping nothing) past the limits.
    bool Add(std::string_view line);
    const std::vector<std::string>& Lines() const { return m_lines; }
    bool Empty() const { return m_lines.empty(); }

    // The trimmed text after `delimiter` in the first line that begins with `name` (ASCII case
    // ignored); empty when there is none.
    std::string FindHeader(std::string_view name, char delimiter) const;
    // The status line's text after "HTTP/x.y " for Status, else the named header's value.
    std::string GetHeader(THttpHeader kind) const;
    // The first run of digits of GetHeader as a number; `fallback` when there is none or it
    // does not fit.
    std::int64_t GetHeaderInt(THttpHeader kind, std::int64_t fallback) const;
    // The status of a line that begins "HTTP/"; 0 when the block has none.
    int StatusCode() const;

    // Content-Length: true with no header (length -1) or with one that is all digits and fits;
    // false for a negative or unreadable value.
    bool ContentLength(std::int64_t& length) const;
    bool IsChunked() const;
    bool IsKeepAlive() const;
    TContentCoding ContentEncoding() const;
    // Seconds of the Keep-Alive header's "timeout" entry; 0 when absent or not a number.
    int KeepAliveTimeout() const;
    // Last-Modified in local time; 0 when absent or unreadable.
    TDateTime LastModified() const;
    // Every Set-Cookie value, in order.
    std::vector<std::string> SetCookies() const;

    // The value of the first line that is `name`, blanks and a colon (ASCII case ignored), trimmed;
    // false when none is.
    bool FindField(std::string_view name, std::string& value) const;

private:
    std::vector<std::string> m_lines;
    std::size_t m_bytes = 0;
};

// The timeout of a Keep-Alive value such as "timeout=15, max=100": its entries are split at
// commas and spaces; 0 when there is no readable timeout entry.
int KeepAliveTimeout(std::string_view keepAlive);
