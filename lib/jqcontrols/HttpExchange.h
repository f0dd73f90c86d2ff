// THttpExchange: one HTTP/1.1 request and its reply, step by step, over the exchange's own
// connection (a TKQTCPClient: plain or TLS, through the proxy of the process settings when there
// is one), for callers that need what THTTPClient does not give: any method (PUT), headers of
// their own, a body sent in pieces, and every reply status answered as it is.
//
//   Begin    connects when needed and sends the request line and headers
//   Write    sends a piece of the body, whole (Begin's length, in as many pieces as the caller has)
//   Finish   reads the reply's status line and headers, skipping interim (1xx) replies; answers
//            the status, whatever it is: redirects are never followed
//   Header   a reply header's value
//   ReadBody the reply body (Content-Length, chunked, or to the end of the connection), up to a cap
//
// Headers: Begin sends "Host" (the authority), "Content-Length" (when a body length is given) and
// "Connection: close", then the caller's headers in their order. A header replaces a default or an
// earlier one of the same name (ASCII case ignored) in its place; one with an empty value removes
// it. A method, path, header name or value holding a control character (CR and LF among them), a
// method or path holding a space, or a name holding a colon is refused before anything is sent.
// Cookies are neither sent (unless the caller gives one) nor kept.
//
// Time-outs: SetTimeout bounds the connect, the TLS handshake, each send and each wait for reply
// data. Cancel (from any thread) ends the present wait at once; every later step fails until
// ClearCancel. Any failure closes the connection. The connection is kept for the next Begin only
// when the caller asked for it (a "Connection" header other than "close"), the server did not
// close it, and the reply body was read to the end its headers announced.
//
// The exchange belongs to the thread that runs it; only Cancel may be called from another.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "jqcontrols/HttpResponseHeaders.h"
#include "jqcontrols/KQTCPClient.h"

// Why the last failed step failed.
enum class THttpExchangeError {
    None,
    Refused,    // bad arguments, or a step out of order: nothing was sent
    Connect,    // the connection (or the proxy, or the TLS handshake) could not be made
    Send,       // a send failed or ran out of time
    Receive,    // the server closed the connection before the reply (or its body) was complete
    TimedOut,   // no reply data within the time-out
    Cancelled,  // Cancel was called
    BadReply,   // the reply is not HTTP or breaks its framing
    TooLarge,   // the reply body is longer than the caller's cap
};

using THttpHeaderList = std::vector<std::pair<std::string, std::string>>;

class THttpExchange {
public:
    // At most this many interim replies are skipped before a final one.
    static constexpr int kMaxInterimReplies = 20;

    THttpExchange();
    ~THttpExchange();
    THttpExchange(const THttpExchange&) = delete;
    THttpExchange& operator=(const THttpExchange&) = delete;

    // Where requests go: set its host, port and UseTLS before Begin.
    TKQTCPClient& Connection() { return m_connection; }
    // Milliseconds for the connect, the handshake, each send and each wait for reply data
    // (0: no limit); 30000 when the exchange is made.
    void SetTimeout(int milliseconds);
    int Timeout() const { return m_timeout; }

    // Sends "<method> <path> HTTP/1.1" and the headers. `length` is the body's size in bytes
    // (Content-Length), or negative for a request without a body. False, with nothing sent, for
    // refused text; false after a failed connect or send.
    bool Begin(std::string_view method, std::string_view authority, std::string_view path,
               const THttpHeaderList& headers, std::int64_t length);
    // Sends the whole piece; false when it would pass the announced length, or the send fails,
    // times out or is cancelled.
    bool Write(std::string_view piece);
    // After the whole body: the final reply's status code, or 0 on failure.
    int Finish();
    int Status() const { return m_status; }
    // The value of the reply header `name` (ASCII case ignored), trimmed; empty when there is none.
    std::string Header(std::string_view name) const;
    const THttpResponseHeaders& Headers() const { return m_headers; }
    // Reads the reply body (decoded when the server applied a content coding) into `body`; false
    // when it breaks off, times out, is cancelled, or passes `cap` bytes. Once per reply.
    // With `cut`, a longer body is not a failure: its first `cap` bytes are kept and the
    // connection, with the rest unread, is closed.
    bool ReadBody(std::string& body, std::int64_t cap, bool cut = false);

    // Any thread: ends the present step and fails the later ones until ClearCancel.
    void Cancel();
    void ClearCancel() { m_cancelled = false; }
    THttpExchangeError LastError() const { return m_error; }

private:
    enum class Step { Idle, Body, Reply };

    bool Fail(THttpExchangeError error);
    // The reason of a failed receive: a cancel, a time-out, or the server's close.
    THttpExchangeError ReceiveFailure();
    bool SendAll(std::string_view bytes);

    TKQTCPClient m_connection;
    THttpResponseHeaders m_headers;
    int m_timeout = 30000;
    Step m_step = Step::Idle;
    std::int64_t m_length = -1;
    std::int64_t m_written = 0;
    int m_status = 0;
    bool m_headRequest = false;
    bool m_keepWanted = false;
    std::atomic<bool> m_cancelled{false};
    THttpExchangeError m_error = THttpExchangeError::None;
};
