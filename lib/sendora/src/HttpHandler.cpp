/*
 * Carries one HTTP request at a time over an owned exchange object, behind calls and log lines
 * shaped like the platform's WinINet functions. OpenInternet comes first, then StartHttpRequest
 * prepares the connection and headers, SendHttpRequest and SendHttpRequestData send,
 * EndHttpRequest waits for the answer, and the status, header and body calls read it. The steps
 * share an atomic status that BeginStep checks on entry and the failure helpers set. A cancel
 * stays in that status and refuses further steps until ClearCancel, whereas an error is wiped by
 * the next step.
 */
#include "HttpHandler.h"

#include <cstdlib>
#include <cstring>
#include <optional>

#include "SiteAddress.h"
#include "UploaderUtilities.h"
#include "jqcontrols/AsciiText.h"
#include "jqcontrols/HttpText.h"
#include "jqcontrols/KQTCPProxy.h"
#include "win/codepage.h"

namespace {

// The platform's error numbers the handler reports.
constexpr std::uint32_t kErrorInvalidParameter = 87;
constexpr std::uint32_t kErrorInsufficientBuffer = 122;
constexpr std::uint32_t kErrorTimeout = 12002;
constexpr std::uint32_t kErrorInvalidUrl = 12005;
constexpr std::uint32_t kErrorCancelled = 12017;
constexpr std::uint32_t kErrorIncorrectHandleState = 12019;
constexpr std::uint32_t kErrorCannotConnect = 12029;
constexpr std::uint32_t kErrorConnectionAborted = 12030;
constexpr std::uint32_t kErrorConnectionReset = 12031;
constexpr std::uint32_t kErrorHeaderNotFound = 12150;
constexpr std::uint32_t kErrorInvalidServerResponse = 12152;
constexpr std::uint32_t kErrorSecureChannel = 12157;
// The query number of the Location header.
constexpr std::uint32_t kQueryLocation = 33;

// The length of the record a completion reports (a result and an error number).
struct AsyncResult {
    std::uintptr_t dwResult;
    std::uint32_t dwError;
};
// Appears in trace lines only. With 8-byte pointers the record is padded to 16 bytes, not 12.
constexpr int kAsyncResultSize = static_cast<int>(sizeof(AsyncResult));
constexpr int kHandleSize = static_cast<int>(sizeof(void*));

// Connection events are traced under this one name, whichever method writes the line.
constexpr const char* kStatusFunction = "HttpHandler::HandleWinINetStatusCallback";

// The size test comes first because the subtraction would wrap around for a text shorter than the
// tail.
bool EndsWithNoCase(std::string_view text, std::string_view tail) {
    return text.size() >= tail.size() &&
           SameTextAscii(text.substr(text.size() - tail.size()), tail);
}

// The result is a view into the caller's text and must not outlive it.
std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// A header line for a trace line: the values that carry credentials, tokens or keys show as "***".
std::u16string HeaderForTrace(const std::string& name, const std::string& value) {
    // Names are compared without regard to case, so "cookie" is masked just like "Cookie".
    bool secret = false;
    for (const char* field :
         {"Authorization", "Proxy-Authorization", "Cookie", "Set-Cookie", "X-GData-Key"})
        secret = secret || SameTextAscii(name, field);
    return win::Utf8ToUtf16(name + ": " + (secret ? std::string("***") : value));
}

// A path for a trace line: its query may carry a token or a key, so only its presence shows.
std::u16string PathForTrace(const std::u16string& path) {
    // For example, "/a?b=c" is traced as "/a?***".
    const std::size_t query = path.find(u'?');
    return query == std::u16string::npos ? path : path.substr(0, query) + u"?***";
}

// A variable that is set but empty counts as unset, so the upper-case name is tried next. A null
// `upper` switches that second try off.
std::string Environment(const char* lower, const char* upper) {
    const char* value = std::getenv(lower);
    if ((!value || !*value) && upper) value = std::getenv(upper);
    return value ? value : "";
}

// Turns "%41" into "A" (4 * 16 + 1 = 65). A percent sign without two hex digits after it is kept
// as it stands, so malformed text passes through unchanged.
std::string PercentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto hex = [](char c) {
            if (c >= '0' && c <= '9') return c - '0';
            if (c >= 'a' && c <= 'f') return c - 'a' + 10;
            if (c >= 'A' && c <= 'F') return c - 'A' + 10;
            return -1;
        };
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 &&
            hex(text[i + 2]) >= 0) {
            decoded += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            decoded += text[i];
        }
    }
    return decoded;
}

// True when a no_proxy list (names, domains with or without a leading dot, addresses, each with
// an optional port, or "*") covers `host`.
bool ProxyExcepted(std::string_view list, std::string_view host) {
    // Entries are separated by commas or spaces; two separators in a row give an empty entry,
    // which is skipped.
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t end = list.find_first_of(", ", start);
        if (end == std::string_view::npos) end = list.size();
        std::string_view entry = list.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        if (entry == "*") return true;
        // A bracketed IPv6 entry loses its brackets and whatever follows them, port included,
        // because `host` is given without brackets.
        if (entry.front() == '[') {
            const std::size_t close = entry.find(']');
            entry = close == std::string_view::npos ? entry.substr(1) : entry.substr(1, close - 1);
        } else if (entry.find(':') == entry.rfind(':') && entry.find(':') != entry.npos) {
            entry = entry.substr(0, entry.find(':'));  // a name or IPv4 address with a port
        }
        while (!entry.empty() && entry.front() == '.') entry.remove_prefix(1);
        if (entry.empty()) continue;
        if (SameTextAscii(host, entry)) return true;
        if (host.size() > entry.size() && EndsWithNoCase(host, entry) &&
            host[host.size() - entry.size() - 1] == '.')
            return true;
    }
    return false;
}

// The proxy the environment names for a request to `host`: https_proxy for secure requests,
// http_proxy for plain ones (only in lower case: the upper-case name can come from a web
// request's "Proxy" header), none when no_proxy covers the host. "socks5://" and "socks5h://"
// name a SOCKS5 proxy, "http://" or no scheme an HTTP one; any other scheme is a proxy the
// connection cannot use, so the request fails rather than go around it.
TKQProxyInfo EnvironmentProxy(const std::string& host, bool secure) {
    TKQProxyInfo info;
    std::string url =
        secure ? Environment("https_proxy", "HTTPS_PROXY") : Environment("http_proxy", nullptr);
    // An info returned without a change to Kind means no proxy, both when no variable is set and
    // when the host is excepted.
    if (url.empty() || ProxyExcepted(Environment("no_proxy", "NO_PROXY"), host)) return info;
    std::string_view rest = url;
    // Kind is 1 for an HTTP proxy, 2 for SOCKS5 and 255 for one that cannot be used.
    info.Kind = 1;
    if (const std::size_t scheme = rest.find("://"); scheme != std::string_view::npos) {
        const std::string_view name = rest.substr(0, scheme);
        if (SameTextAscii(name, "socks5") || SameTextAscii(name, "socks5h")) {
            info.Kind = 2;
        } else if (!SameTextAscii(name, "http")) {
            info.Kind = 255;
        }
        rest.remove_prefix(scheme + 3);
    }
    // Anything from the first slash on is dropped before the credentials are split off, so a slash
    // in a user name or password has to be written as "%2F".
    rest = rest.substr(0, rest.find('/'));
    if (const std::size_t at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view credentials = rest.substr(0, at);
        const std::size_t colon = credentials.find(':');
        info.UserName = PercentDecoded(credentials.substr(0, colon));
        if (colon != std::string_view::npos)
            info.Password = PercentDecoded(credentials.substr(colon + 1));
        rest.remove_prefix(at + 1);
    }
    std::string_view port;
    if (!rest.empty() && rest.front() == '[') {
        const std::size_t close = rest.find(']');
        if (close == std::string_view::npos) {
            // An unclosed bracket marks the proxy unusable instead of returning no proxy, which
            // would send the request directly.
            info.Kind = 255;
            return info;
        }
        info.Host = std::string(rest.substr(1, close - 1));
        if (close + 1 < rest.size() && rest[close + 1] == ':') port = rest.substr(close + 2);
    } else {
        const std::size_t colon = rest.find(':');
        info.Host = std::string(rest.substr(0, colon));
        if (colon != std::string_view::npos) port = rest.substr(colon + 1);
    }
    // The port 1080 stands in for a missing one with either kind of proxy.
    info.Port = port.empty() ? "1080" : std::string(port);
    if (info.Host.empty()) info.Kind = 255;
    return info;
}

// The "Host" value: the host (an IPv6 address in brackets), with the port unless it is the
// scheme's default.
std::string Authority(const std::string& host, std::uint16_t port, bool secure) {
    // Host "a.test" with port 443 gives "a.test" for a secure request and "a.test:443" for a plain
    // one, whose default is 80.
    std::string authority;
    if (host.find(':') != std::string::npos) {
        authority.append(1, '[').append(host).append(1, ']');
    } else {
        authority = host;
    }
    if (port != (secure ? 443 : 80)) authority.append(1, ':').append(std::to_string(port));
    return authority;
}

// The host goes into the "Host" header and the connection settings, so characters that would end
// it or start another part of an address are refused. A colon is let through because IPv6
// addresses need it; their brackets are not, since Authority adds them.
bool HostAcceptable(std::string_view host) {
    if (host.empty() || HasControlCharacter(host)) return false;
    return host.find_first_of(" /?#@[]\\") == std::string_view::npos;
}

}  // namespace

// On failure `info` is left untouched. On success only the security, host, path and port are
// replaced; the verb and the accepted types stay as the caller set them.
bool RequestInfoFromUrl(std::u16string_view url, HttpRequestInfo& info) {
    const std::optional<SiteAddress> address = ParseSiteAddress(win::Utf16ToUtf8(url));
    if (!address) return false;
    info.secure = address->secure;
    info.host = win::Utf8ToUtf16(address->host);
    info.path = win::Utf8ToUtf16(address->path);
    info.port = address->port;
    return true;
}

// The connection's events are bound to this object's address, so the handler must stay where it
// was built for as long as they are attached.
HttpHandler::HttpHandler(std::uint32_t uTimeout) : m_uTimeout(uTimeout) {
    m_exchange.SetTimeout(static_cast<int>(m_uTimeout));
    TKQTCPClient& connection = m_exchange.Connection();
    connection.OnConnect = TNotifyEvent(this, &HttpHandler::ConnectionOpened);
    connection.OnDisconnect = TNotifyEvent(this, &HttpHandler::ConnectionClosed);
    connection.OnReceive = TSocketDataEvent(this, &HttpHandler::BytesReceived);
}

// The request is closed while the events are still attached, so closing can be traced. They are
// detached afterwards so that the connection cannot call into an object that is being destroyed.
HttpHandler::~HttpHandler() {
    CloseHttpRequest();
    TKQTCPClient& connection = m_exchange.Connection();
    connection.OnConnect = nullptr;
    connection.OnDisconnect = nullptr;
    connection.OnReceive = nullptr;
}

void HttpHandler::SetTimeout(std::uint32_t uTimeout) {
    SENDORA_ASSERT("HttpHandler::SetTimeout", uTimeout > 0);
    // The exchange counts in int milliseconds; a larger value is as good as no limit.
    m_uTimeout = std::min<std::uint32_t>(uTimeout, 0x7fffffff);
    m_exchange.SetTimeout(static_cast<int>(m_uTimeout));
}

std::int32_t HttpHandler::OpenInternet(std::u16string_view agent) {
    // A second call succeeds without effect, and the agent name from the first one stays.
    if (m_bSession) return 0;
    const std::string name = win::Utf16ToUtf8(agent);
    // The name becomes a User-Agent header, where a line break would start another header.
    if (HasControlCharacter(name)) {
        SENDORA_LOG("HttpHandler::OpenInternet", u"InternetOpen() Failed.[%d]",
                    kErrorInvalidParameter);
        return -1;
    }
    m_agent = name;
    m_bSession = true;
    return 0;
}

// Sets up the connection and the request without sending anything; the exchange begins in
// SendHttpRequest. Any earlier request is closed first, and each failure closes again, so no
// half-prepared request is left. A pending cancel is not looked at here but shows up in the next
// step.
std::int32_t HttpHandler::StartHttpRequest(HttpRequestInfo& info) {
    SENDORA_ASSERT_AS("HttpHandler::StartHttpRequest", m_bSession, u"m_hiSession != NULL");
    CloseHttpRequest();
    // The default port is written back into the caller's `info`.
    if (info.port == 0) info.port = info.secure ? 443 : 80;

    const std::u16string hostTrace = info.host;
    SENDORA_TRACE("HttpHandler::StartHttpRequest", u"InternetConnect() To %s", hostTrace.c_str());
    // Step 1 is preparing the connection; from opening the request onwards the step is 2.
    m_nStep = 1;
    const std::string host = win::Utf16ToUtf8(info.host);
    if (!HostAcceptable(host)) {
        SENDORA_LOG("HttpHandler::StartHttpRequest", u"InternetConnect to %s failed: [%d]",
                    info.host.c_str(), kErrorInvalidUrl);
        CloseHttpRequest();
        return -1;
    }
    TKQTCPClient& connection = m_exchange.Connection();
    connection.Close();
    connection.SetHost(host);
    connection.SetPort(std::to_string(info.port));
    connection.SetUseTLS(info.secure);
    // The environment is read again for each request, since the proxy depends on the host and on
    // whether the request is secure.
    connection.Proxy().Assign(EnvironmentProxy(host, info.secure));
    m_authority = Authority(host, info.port, info.secure);
    m_bConnect = true;
    SENDORA_TRACE(kStatusFunction, u"HANDLE_CREATED : Connection Created.");

    const std::u16string pathTrace = PathForTrace(info.path);
    SENDORA_TRACE("HttpHandler::StartHttpRequest", u"HttpOpenRequest() To %s", pathTrace.c_str());
    m_nStep = 2;
    const std::string verb = win::Utf16ToUtf8(info.verb);
    const std::string path = win::Utf16ToUtf8(info.path);
    // Verb and path end up in the request line, whose parts are separated by spaces; a space or
    // control character in the path would break that line apart.
    if (!IsHttpToken(verb) || path.empty() || path.front() != '/' || HasControlCharacter(path) ||
        path.find(' ') != std::string::npos) {
        SENDORA_LOG("HttpHandler::StartHttpRequest", u"HttpOpenRequest to %s failed: [%d]",
                    pathTrace.c_str(), kErrorInvalidParameter);
        CloseHttpRequest();
        return -1;
    }
    m_verb = verb;
    m_path = path;
    m_headers.clear();
    if (!m_agent.empty()) m_headers.emplace_back("User-Agent", m_agent);
    if (info.acceptTypes) {
        std::string accept;
        for (const char16_t* const* type = info.acceptTypes; *type; ++type)
            accept += (accept.empty() ? "" : ", ") + win::Utf16ToUtf8(*type);
        if (!accept.empty() && !HasControlCharacter(accept))
            m_headers.emplace_back("Accept", accept);
    }
    // Always a fresh answer, never one from a cache on the way.
    m_headers.emplace_back("Cache-Control", "no-cache");
    m_headers.emplace_back("Pragma", "no-cache");
    m_bRequest = true;
    // Without this reset, ReadHttpRespData would take the new reply for one already read and
    // return 0.
    m_bReplyRead = false;
    SENDORA_TRACE(kStatusFunction, u"HANDLE_CREATED (%d)", kAsyncResultSize);
    m_exchange.SetTimeout(static_cast<int>(m_uTimeout));
    return 0;
}

// Takes one or more "Name: value" lines separated by CR LF. They are all parsed before any is
// stored, so one bad line returns FALSE and leaves the request's headers unchanged. The text must
// not end in CR LF: the empty line after it has no colon and counts as bad.
BOOL HttpHandler::AddHttpRequestHeader(std::u16string_view text) {
    SENDORA_ASSERT_AS("HttpHandler::AddHttpRequestHeader", m_bRequest, u"m_hiRequest != NULL");
    const std::string lines = win::Utf16ToUtf8(text);
    THttpHeaderList parsed;
    std::size_t start = 0;
    while (start <= lines.size()) {
        std::size_t end = lines.find("\r\n", start);
        if (end == std::string::npos) end = lines.size();
        const std::string_view line = std::string_view(lines).substr(start, end - start);
        start = end + 2;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) return FALSE;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = Trimmed(line.substr(colon + 1));
        if (!IsHttpToken(name) || HasControlCharacter(value)) return FALSE;
        parsed.emplace_back(std::string(name), std::string(value));
    }
    for (auto& [name, value] : parsed) {
        const std::u16string traced = HeaderForTrace(name, value);
        SENDORA_TRACE("HttpHandler::AddHttpRequestHeader", u"%s", traced.c_str());
        // A name already present, in any case, gets the new value in its old place, so callers can
        // override defaults such as "Cache-Control" without sending them twice.
        auto same = m_headers.begin();
        while (same != m_headers.end() && !SameTextAscii(same->first, name)) ++same;
        if (same != m_headers.end()) {
            same->second = std::move(value);
        } else {
            m_headers.emplace_back(std::move(name), std::move(value));
        }
    }
    return TRUE;
}

// Every step that uses the network enters here. A cancel is kept and refuses the step, while an
// error left by an earlier step is cleared so that the handler can be used for another attempt.
bool HttpHandler::BeginStep(const char* function, std::int32_t nStep) {
    m_nStep = nStep;
    if (m_nStatus.load() == kStatusCancelled) {
        WriteLog(LogSite{SourceFileName(__FILE__), __LINE__, function}, u"Failed status [%d].",
                 kStatusCancelled);
        return false;
    }
    m_nStatus.store(kStatusSuccess);
    return true;
}

std::uint32_t HttpHandler::ExchangeErrorNumber() const {
    switch (m_exchange.LastError()) {
        case THttpExchangeError::Connect:
            // The flag is set once a TLS connection has opened, so a connect error after that
            // point belongs to the secure channel and not to reaching the server.
            return m_bTlsConnected ? kErrorSecureChannel : kErrorCannotConnect;
        case THttpExchangeError::Send:
            return kErrorConnectionReset;
        case THttpExchangeError::Receive:
            return kErrorConnectionAborted;
        case THttpExchangeError::TimedOut:
            return kErrorTimeout;
        case THttpExchangeError::Cancelled:
            return kErrorCancelled;
        case THttpExchangeError::BadReply:
        case THttpExchangeError::TooLarge:
            return kErrorInvalidServerResponse;
        case THttpExchangeError::Refused:
            return kErrorInvalidParameter;
        case THttpExchangeError::None:
            break;
    }
    return kErrorIncorrectHandleState;
}

std::int32_t HttpHandler::FailedCompletion(const char* function) {
    // A cancel that raced the failure wins: the run was asked to stop.
    std::int32_t expected = kStatusSuccess;
    // The exchange succeeds only while the status is still "success". If Cancel has stored its
    // value in the meantime, the comparison fails and the result stays "cancelled", so a stopped
    // run is not reported as a network error.
    if (m_exchange.LastError() != THttpExchangeError::Cancelled &&
        m_nStatus.compare_exchange_strong(expected, kStatusError)) {
        SENDORA_TRACE(kStatusFunction, u"REQUEST_COMPLETE (%d) Error (%d) encountered",
                      kAsyncResultSize, static_cast<int>(ExchangeErrorNumber()));
    } else {
        m_nStatus.store(kStatusCancelled);
    }
    WriteLog(LogSite{SourceFileName(__FILE__), __LINE__, function}, u"Failed status [%d].",
             m_nStatus.load());
    return -1;
}

std::int32_t HttpHandler::StepFailed(const char* function, const char16_t* ownLine,
                                     std::uint32_t refusedError) {
    // Refused before anything was sent: the step's own line. Otherwise the exchange ran and
    // failed on the way, which the waiting step reports as its completion's status.
    if (m_exchange.LastError() != THttpExchangeError::Refused) return FailedCompletion(function);
    WriteLog(LogSite{SourceFileName(__FILE__), __LINE__, function}, ownLine, refusedError);
    return -1;
}

std::int32_t HttpHandler::SendHttpRequest(std::uint64_t total) {
    SENDORA_ASSERT_AS("HttpHandler::SendHttpRequest", m_bRequest, u"m_hiRequest != NULL");
    if (!BeginStep("HttpHandler::SendHttpRequest", 2)) return -1;
    // The exchange takes a signed length, in which a larger total would turn negative.
    if (total > static_cast<std::uint64_t>(INT64_MAX)) {
        SENDORA_LOG("HttpHandler::SendHttpRequest", u"SendHttpRequest failed: [%d]",
                    kErrorInvalidParameter);
        return -1;
    }
    // Cleared for each request, so that ExchangeErrorNumber does not judge a failure by an earlier
    // connection.
    m_bTlsConnected = false;
    TKQTCPClient& connection = m_exchange.Connection();
    if (!connection.Connected()) {
        // The traced size counts the terminating zero: "a.test" shows as 7.
        const int nameSize = static_cast<int>(connection.Host().size() + 1);
        SENDORA_TRACE(kStatusFunction, u"RESOLVING_NAME (%d)", nameSize);
        SENDORA_TRACE(kStatusFunction, u"CONNECTING_TO_SERVER (%d)", nameSize);
    }
    if (m_exchange.Begin(m_verb, m_authority, m_path, m_headers,
                         static_cast<std::int64_t>(total))) {
        return 0;
    }
    return StepFailed("HttpHandler::SendHttpRequest", u"SendHttpRequest failed: [%d]",
                      kErrorInvalidParameter);
}

// Returns the full length or -1; a partial write is never reported. An empty block also gives -1,
// without a log line, so callers must stop at the end of the file and not pass on a read of zero
// bytes.
std::int32_t HttpHandler::SendHttpRequestData(const void* bytes, std::uint32_t length) {
    SENDORA_ASSERT_AS("HttpHandler::SendHttpRequestData", m_bRequest, u"m_hiRequest != NULL");
    m_nStep = 2;
    if (length == 0) return -1;
    // The length is returned as a signed 32-bit number, so a larger block could not be told from a
    // failure.
    if (!bytes || length > 0x7fffffffu) {
        SENDORA_LOG("HttpHandler::SendHttpRequestData", u"InternetWriteFile failed: [%d]",
                    kErrorInvalidParameter);
        return -1;
    }
    if (!BeginStep("HttpHandler::SendHttpRequestData", 2)) return -1;
    if (m_exchange.Write(std::string_view(static_cast<const char*>(bytes), length)))
        return static_cast<std::int32_t>(length);
    return StepFailed("HttpHandler::SendHttpRequestData", u"InternetWriteFile failed: [%d]",
                      kErrorIncorrectHandleState);
}

// Must follow the last block of data: it finishes the exchange's sending side and obtains the
// answer that the status, header and body calls rely on.
std::int32_t HttpHandler::EndHttpRequest() {
    SENDORA_ASSERT_AS("HttpHandler::EndHttpRequest", m_bRequest, u"m_hiRequest != NULL");
    if (!BeginStep("HttpHandler::EndHttpRequest", 2)) return -1;
    SENDORA_TRACE(kStatusFunction, u"RECEIVING_RESPONSE (%d)", 0);
    if (m_exchange.Finish() != 0) return 0;
    return StepFailed("HttpHandler::EndHttpRequest", u"HttpEndRequest failed: [%d]",
                      kErrorIncorrectHandleState);
}

// A status of 0 in the exchange means there is no answer yet, and is reported as -1.
std::int32_t HttpHandler::GetHttpRespStatusCode() {
    SENDORA_ASSERT_AS("HttpHandler::GetHttpRespStatusCode", m_bRequest, u"m_hiRequest != NULL");
    const int status = m_exchange.Status();
    if (status != 0) return status;
    SENDORA_TRACE("HttpHandler::GetHttpRespStatusCode", u"HttpQueryInfo() Failed.[%u]",
                  kErrorIncorrectHandleState);
    return -1;
}

// Fits a loop that reads until it gets 0: the first call delivers the whole body, the next one
// returns 0, and -1 means failure. An empty body gives 0 at once.
std::int32_t HttpHandler::ReadHttpRespData(char* buffer) {
    SENDORA_ASSERT_AS("HttpHandler::ReadHttpRespData", m_bRequest, u"m_hiRequest != NULL");
    SENDORA_ASSERT("HttpHandler::ReadHttpRespData", buffer != NULL);
    // The caller must supply kReplyBuffer bytes, since all of them are cleared, even when the step
    // then fails. A body shorter than the buffer is thus followed by a zero.
    std::memset(buffer, 0, kReplyBuffer);
    if (!BeginStep("HttpHandler::ReadHttpRespData", 2)) return -1;
    // The whole body went to the first read: a later one finds the end at once.
    if (m_bReplyRead) return 0;
    if (m_exchange.Status() == 0) {
        SENDORA_LOG("HttpHandler::ReadHttpRespData", u"Read Resp Data Failed: [%d]",
                    kErrorIncorrectHandleState);
        return -1;
    }
    SENDORA_TRACE(kStatusFunction, u"RECEIVING_RESPONSE (%d)", 0);
    std::string body;
    if (!m_exchange.ReadBody(body, kMaxReply, true)) {
        return FailedCompletion("HttpHandler::ReadHttpRespData");
    }
    m_bReplyRead = true;
    // The copy has no length check of its own; it relies on ReadBody's limit, so kMaxReply must
    // not be raised above kReplyBuffer.
    std::memcpy(buffer, body.data(), body.size());
    return static_cast<std::int32_t>(body.size());
}

// `value` changes only on success. Callers get -1 for every failure, and the reason (no answer
// yet, no such header, or a value too long) appears only in the trace.
std::int32_t HttpHandler::QueryHttpRespHeader(std::u16string_view name, std::u16string& value) {
    SENDORA_ASSERT_AS("HttpHandler::QueryHttpRespHeader", m_bRequest, u"m_hiRequest != NULL");
    const std::string field = win::Utf16ToUtf8(name);
    const bool location = SameTextAscii(field, "Location");
    std::string found;
    std::uint32_t error = kErrorHeaderNotFound;
    if (m_exchange.Status() == 0) {
        error = kErrorIncorrectHandleState;
    } else if (m_exchange.Headers().FindField(field, found)) {
        std::u16string text = win::Utf8ToUtf16(found);
        // The limit counts UTF-16 units. A longer value is refused, not cut, since a shortened
        // address would lead elsewhere.
        if (text.size() <= kMaxHeaderValue) {
            value = std::move(text);
            return 0;
        }
        error = kErrorInsufficientBuffer;
    }
    if (location) {
        SENDORA_TRACE("HttpHandler::QueryHttpRespHeader", u"HttpQueryInfo(%u) Failed.[%u]",
                      kQueryLocation, error);
    } else {
        const std::u16string nameText(name);
        SENDORA_TRACE("HttpHandler::QueryHttpRespHeader", u"HttpQueryInfo(%s) Failed.[%u]",
                      nameText.c_str(), error);
    }
    return -1;
}

// May be called at any time, also twice in a row: the flags limit the closing traces to what was
// really opened. The session and agent name stay, so another StartHttpRequest can follow directly.
void HttpHandler::CloseHttpRequest() {
    TKQTCPClient& connection = m_exchange.Connection();
    if (connection.Connected())
        SENDORA_TRACE(kStatusFunction, u"INTERNET_STATUS_CLOSING_CONNECTION");
    connection.Close();
    if (m_bRequest) SENDORA_TRACE(kStatusFunction, u"HANDLE_CLOSING (%d)", kHandleSize);
    if (m_bConnect) SENDORA_TRACE(kStatusFunction, u"HANDLE_CLOSING (%d)", kHandleSize);
    m_bRequest = false;
    m_bConnect = false;
    m_headers.clear();
}

// Meant to come from another thread while a step is waiting. The stored status refuses the steps
// that follow, and the exchange's own cancel ends the one in progress.
BOOL HttpHandler::Cancel() {
    m_nStatus.store(kStatusCancelled);
    m_exchange.Cancel();
    return TRUE;
}

// Needed before the handler is used again after a cancel, since both the exchange and the status
// would otherwise keep refusing.
void HttpHandler::ClearCancel() {
    m_exchange.ClearCancel();
    m_nStatus.store(kStatusSuccess);
}

// Runs inside the exchange when the connection opens, and records whether TLS was asked for so
// that a later connect error can be classified.
void HttpHandler::ConnectionOpened(TObject*) {
    m_bTlsConnected = m_exchange.Connection().UseTLS();
    const int nameSize = static_cast<int>(m_exchange.Connection().Host().size() + 1);
    SENDORA_TRACE(kStatusFunction, u"NAME_RESOLVED (%d)", nameSize);
    SENDORA_TRACE(kStatusFunction, u"CONNECTED_TO_SERVER (%d)", nameSize);
}

void HttpHandler::ConnectionClosed(TObject*) {
    SENDORA_TRACE(kStatusFunction, u"CONNECTION_CLOSED (%d)", 0);
}

// Only the count is traced; the received bytes themselves stay out of the log.
void HttpHandler::BytesReceived(TObject*, const void*, int count) {
    SENDORA_TRACE(kStatusFunction, u"RESPONSE_RECEIVED [%u bytes received]",
                  static_cast<unsigned>(count));
}
