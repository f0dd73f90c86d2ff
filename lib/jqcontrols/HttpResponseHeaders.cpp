/*
 * Keeps the header lines of a response in arrival order and answers lookups by scanning them from
 * the front, so the first match wins when a header is repeated. FindHeader and FindField pull out
 * the text, GetHeader chooses between them, and the typed getters interpret what it returns. Add
 * only appends and its byte count accumulates, so Clear has to come before the lines of another
 * response.
 */
#include "jqcontrols/HttpResponseHeaders.h"

#include <charconv>
#include <limits>

#include "AsciiText.h"
#include "HttpNumbers.h"
#include "jqcontrols/HttpDates.h"
#include "jqcontrols/HttpText.h"

namespace {

bool StartsWithAscii(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

const char* HeaderName(THttpHeader kind) {
    switch (kind) {
        case THttpHeader::Status:
            return "HTTP/";
        case THttpHeader::Connection:
            return "Connection";
        case THttpHeader::ContentLength:
            return "Content-Length";
        case THttpHeader::ContentRange:
            return "Content-Range";
        case THttpHeader::TransferEncoding:
            return "Transfer-Encoding";
        case THttpHeader::Date:
            return "Date";
        case THttpHeader::ContentEncoding:
            return "Content-Encoding";
        case THttpHeader::KeepAlive:
            return "Keep-Alive";
        case THttpHeader::LastModified:
            return "Last-Modified";
    }
    return "";
}

// Digits only, no sign, and the value fits.
bool ReadUnsigned(std::string_view digits, std::int64_t& value) {
    if (digits.empty()) return false;
    // from_chars accepts a leading minus for a signed type, so "-5" has to be turned away here.
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
    }
    // The digits may still overflow: 9223372036854775808 is one past the largest value, and
    // from_chars then reports an error and leaves value as it was.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return error == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

void THttpResponseHeaders::Clear() {
    m_lines.clear();
    m_bytes = 0;
}

bool THttpResponseHeaders::Add(std::string_view line) {
    // The size counted is that of the line before trimming. A refused line changes neither the
    // list nor the count.
    if (m_lines.size() >= kMaxLines || m_bytes + line.size() > kMaxBytes) return false;
    m_bytes += line.size();
    m_lines.push_back(Trim(line));
    return true;
}

std::string THttpResponseHeaders::FindHeader(std::string_view name, char delimiter) const {
    for (const std::string& line : m_lines) {
        // Only the prefix is compared, which suits the status line, where the version follows
        // "HTTP/" directly. FindField is the lookup that insists on the whole name.
        if (StartsWithAscii(line, name)) {
            return TextAfterChar(line, static_cast<int>(name.size()) + 1, delimiter);
        }
    }
    return {};
}

bool THttpResponseHeaders::FindField(std::string_view name, std::string& value) const {
    for (const std::string& line : m_lines) {
        if (!StartsWithAscii(line, name)) continue;
        // The name must be followed by its colon (blanks allowed between): "Content-Length2"
        // is another header.
        const std::string rest = TrimLeft(std::string_view(line).substr(name.size()));
        // A mismatch moves on to the next line, so a longer name earlier in the block does not
        // hide the real header. "Content-Length : 5" leaves ": 5" here and yields "5".
        if (rest.empty() || rest.front() != ':') continue;
        value = Trim(std::string_view(rest).substr(1));
        return true;
    }
    return false;
}

std::string THttpResponseHeaders::GetHeader(THttpHeader kind) const {
    if (kind == THttpHeader::Status) return FindHeader("HTTP/", ' ');
    std::string value;
    // The result is ignored because a miss leaves value empty; callers of GetHeader therefore
    // cannot tell an absent header from an empty one.
    FindField(HeaderName(kind), value);
    return value;
}

std::int64_t THttpResponseHeaders::GetHeaderInt(THttpHeader kind, std::int64_t fallback) const {
    std::int64_t value;
    // For a status text of "404 Not Found" the digit run is "404". When reading fails, value is
    // never used, so it needs no initial value.
    return ReadUnsigned(FirstDigitRun(GetHeader(kind), 1), value) ? value : fallback;
}

int THttpResponseHeaders::StatusCode() const {
    const std::int64_t status = GetHeaderInt(THttpHeader::Status, 0);
    // Anything outside three digits, such as 99 or 1000, answers 0 just like a missing status
    // line.
    return status >= 100 && status <= 999 ? static_cast<int>(status) : 0;
}

bool THttpResponseHeaders::ContentLength(std::int64_t& length) const {
    // Set first so that an absent header (true, -1) differs from an announced empty body (true,
    // 0). It also stays -1 when the value is refused.
    length = -1;
    std::string value;
    if (!FindField("Content-Length", value)) return true;
    return ReadUnsigned(value, length);
}

bool THttpResponseHeaders::IsChunked() const {
    return SameTextAscii(GetHeader(THttpHeader::TransferEncoding), "chunked");
}

bool THttpResponseHeaders::IsKeepAlive() const {
    return SameTextAscii(GetHeader(THttpHeader::Connection), "Keep-Alive");
}

TContentCoding THttpResponseHeaders::ContentEncoding() const {
    const std::string coding = GetHeader(THttpHeader::ContentEncoding);
    if (coding.empty() || SameTextAscii(coding, "identity")) return TContentCoding::Identity;
    if (SameTextAscii(coding, "deflate")) return TContentCoding::Deflate;
    if (SameTextAscii(coding, "gzip") || SameTextAscii(coding, "x-gzip")) {
        return TContentCoding::Gzip;
    }
    // A coding not recognised, or a list such as "gzip, br", is kept apart from Identity so the
    // caller can tell that the body is not plain.
    return TContentCoding::Unknown;
}

int THttpResponseHeaders::KeepAliveTimeout() const {
    // The leading :: is needed: inside the class the bare name finds this member, which takes no
    // argument.
    return ::KeepAliveTimeout(GetHeader(THttpHeader::KeepAlive));
}

TDateTime THttpResponseHeaders::LastModified() const {
    const std::string value = GetHeader(THttpHeader::LastModified);
    return value.empty() ? 0 : HttpDateToLocal(value);
}

std::vector<std::string> THttpResponseHeaders::SetCookies() const {
    std::vector<std::string> cookies;
    for (const std::string& line : m_lines) {
        // Unlike the other lookups this one collects every matching line, since a server sends one
        // line per cookie. The 11 is the ten characters of the name plus one, the same position
        // FindHeader computes.
        if (StartsWithAscii(line, "SET-COOKIE")) cookies.push_back(TextAfterChar(line, 11, ':'));
    }
    return cookies;
}

int KeepAliveTimeout(std::string_view keepAlive) {
    std::size_t start = 0;
    while (start < keepAlive.size()) {
        // Either character ends an entry. In "max=100, timeout=15" the first entry ends at 7, the
        // blank at 8 gives an empty entry that is skipped, and the one starting at 9 answers 15.
        std::size_t end = keepAlive.find_first_of(", ", start);
        if (end == std::string_view::npos) end = keepAlive.size();
        const std::string_view entry = keepAlive.substr(start, end - start);
        const std::size_t equals = entry.find('=');
        if (equals != std::string_view::npos && SameTextAscii(entry.substr(0, equals), "timeout")) {
            const int seconds = DecimalOr(entry.substr(equals + 1), 0);
            // The first timeout entry decides, even when its number is unreadable or negative and
            // the answer is 0.
            return seconds > 0 ? seconds : 0;
        }
        start = end + 1;
    }
    return 0;
}
