// The upload library's HTTP layer: one request at a time, each step a blocking call with the
// library's result convention (0 or a count for success, -1 for failure, one log line per
// failure), over JQNet's THttpExchange. TLS always checks the server's certificate and name; a
// proxy comes from the environment (https_proxy for secure requests, http_proxy for plain ones,
// no_proxy excepting hosts); redirects are answered as they are, never followed.
//
// Every wait is bounded by the time-out (connect, TLS handshake, each send, each wait for reply
// data) and ended at once by Cancel from any thread. A cancel holds until ClearCancel, so a step
// begun after it fails too ("Failed status [2].").
//
// Trace lines (QUELLARY_TRACE) mark the connection's moments: name lookup and connect, each block
// of reply bytes, the connection's close. They hold host names, paths without their query, and
// the headers added, with the values that carry credentials, tokens or keys shown as "***".
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "jqcontrols/HttpExchange.h"
#include "win/comlite.h"

// One request, filled by the protocol code.
struct HttpRequestInfo {
    std::u16string host;  // server name or address ([::1] without brackets)
    std::u16string path;  // path and query
    std::u16string verb;  // "POST", "PUT", ...
    bool secure = false;  // HTTPS
    const char16_t* const* acceptTypes = nullptr;  // null-ended media types for "Accept", or null
    std::u16string user;      // not used: requests make no authentication of their own
    std::u16string password;  // not used, never sent nor traced
    std::uint16_t port = 0;   // 0: the scheme's default, written back (443 or 80)
};

// Fills host, port (the scheme's default when the address has none), path (with the query) and
// secure from an address such as a Location header's, by the site-address rule (https, or http
// to this computer only); verb and the rest are left as they are. False for anything else.
bool RequestInfoFromUrl(std::u16string_view url, HttpRequestInfo& info);

class HttpHandler {
public:
    // Reply bytes ReadHttpRespData keeps; its buffer holds one more, always zero.
    static constexpr std::int32_t kMaxReply = 65535;
    static constexpr std::int32_t kReplyBuffer = kMaxReply + 1;
    // The longest header value QueryHttpRespHeader answers, in UTF-16 units.
    static constexpr std::size_t kMaxHeaderValue = 1023;

    // Status values of the last step.
    static constexpr std::int32_t kStatusSuccess = 0;
    static constexpr std::int32_t kStatusError = 1;
    static constexpr std::int32_t kStatusCancelled = 2;

    explicit HttpHandler(std::uint32_t uTimeout = 30000);
    ~HttpHandler();
    HttpHandler(const HttpHandler&) = delete;
    HttpHandler& operator=(const HttpHandler&) = delete;

    // Milliseconds for the connect, the handshake, each send and each wait for reply data.
    void SetTimeout(std::uint32_t uTimeout);
    // Opens the session once: `agent` becomes the requests' User-Agent. 0 or -1.
    std::int32_t OpenInternet(std::u16string_view agent);
    // Closes any previous request and prepares this one (its port 0 becomes 443 or 80). 0 or -1.
    std::int32_t StartHttpRequest(HttpRequestInfo& info);
    // Header lines "Name: value" joined by CR LF (no final one); each replaces a header of the
    // same name or is added. TRUE on success; FALSE, with nothing added, for a malformed line.
    BOOL AddHttpRequestHeader(std::u16string_view text);
    // Connects and sends the request head announcing `total` body bytes. 0 or -1.
    std::int32_t SendHttpRequest(std::uint64_t total);
    // Sends body bytes: `length` on success, -1 on failure or for a length of 0.
    std::int32_t SendHttpRequestData(const void* bytes, std::uint32_t length);
    // Waits for the reply's status line and headers. 0 or -1.
    std::int32_t EndHttpRequest();
    // The reply's status code, or -1 before a reply.
    std::int32_t GetHttpRespStatusCode();
    // Fills `buffer` (kReplyBuffer bytes) with the reply body, cut at kMaxReply bytes and followed
    // by zero bytes: the count read, or -1. A second call for the same reply reads 0 bytes.
    std::int32_t ReadHttpRespData(char* buffer);
    // The reply header `name` ("Location" or any other) as text: 0, or -1 when the reply has none
    // or its value is longer than kMaxHeaderValue units.
    std::int32_t QueryHttpRespHeader(std::u16string_view name, std::u16string& value);
    // Ends the current request and its connection.
    void CloseHttpRequest();

    // Any thread: fails the present step and every later one until ClearCancel. TRUE.
    BOOL Cancel();
    // Before a run: the handler works again.
    void ClearCancel();

    std::int32_t Status() const { return m_nStatus.load(); }
    std::uint32_t Timeout() const { return m_uTimeout; }

private:
    // The outcome of a failed exchange step: a cancel, or an error (traced with its number);
    // logs "Failed status [n]." and answers -1.
    std::int32_t FailedCompletion(const char* function);
    // A failed exchange step: `ownLine` (with `refusedError`) when the exchange refused it, else
    // as FailedCompletion.
    std::int32_t StepFailed(const char* function, const char16_t* ownLine,
                            std::uint32_t refusedError);
    // Starts a step: false (after the log line) when a cancel holds.
    bool BeginStep(const char* function, std::int32_t nStep);
    // The platform's number for the exchange's last error.
    std::uint32_t ExchangeErrorNumber() const;
    void ConnectionOpened(TObject* sender);
    void ConnectionClosed(TObject* sender);
    void BytesReceived(TObject* sender, const void* bytes, int count);

    THttpExchange m_exchange;
    THttpHeaderList m_headers;
    std::string m_agent;
    std::string m_verb;
    std::string m_path;
    std::string m_authority;
    bool m_bSession = false;
    bool m_bConnect = false;
    bool m_bRequest = false;
    bool m_bReplyRead = false;
    bool m_bTlsConnected = false;
    std::atomic<std::int32_t> m_nStatus{kStatusSuccess};
    std::int32_t m_nStep = 0;
    std::uint32_t m_uTimeout;
};
