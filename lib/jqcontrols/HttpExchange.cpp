/*
 * Runs an HTTP/1.1 request and its reply over m_connection, in steps kept in m_step. Begin checks
 * and sends the head and moves to Body, Write sends pieces of the announced length, Finish waits
 * for the final status and moves to Reply, and ReadBody decodes the body into a string and returns
 * to Idle. Write, Finish and ReadBody refuse to run in the wrong step. Failures of these steps go
 * through Fail, which closes the connection and resets the step. A connection is kept when both
 * sides agreed to it and the reply was read to its exact end.
 */
#include "jqcontrols/HttpExchange.h"

#include <algorithm>
#include <limits>

#include "AsciiText.h"
#include "jqcontrols/HttpBodyReader.h"
#include "jqcontrols/HttpConnectionSource.h"
#include "jqcontrols/HttpContentDecoder.h"
#include "jqcontrols/HttpText.h"

namespace {

// Body bytes are read in blocks of this size.
constexpr int kBodyBlock = 16384;
// The most bytes one send call is given.
constexpr std::size_t kSendBlock = 1 << 20;

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

THttpHeaderList::iterator FindNamed(THttpHeaderList& list, std::string_view name) {
    return std::find_if(list.begin(), list.end(),
                        [name](const auto& header) { return SameTextAscii(header.first, name); });
}

}  // namespace

THttpExchange::THttpExchange() {
    SetTimeout(m_timeout);
    // The head and each piece of the body are sends of their own: with Nagle's algorithm a small
    // body (a form, an entry) would wait for the server's delayed acknowledgement of the head,
    // 40 ms on Linux, in every request.
    m_connection.Socket().NoDelay = true;
}

THttpExchange::~THttpExchange() {
    m_connection.Close();
}

void THttpExchange::SetTimeout(int milliseconds) {
    // The socket takes a receive time-out of 0 for no limit, so 1 ms is the least.
    m_timeout = std::max(milliseconds, 1);
    TTcpClientEx& socket = m_connection.Socket();
    socket.ConnectTimeout = m_timeout;
    socket.SendTimeout = m_timeout;
    socket.ReceiveTimeout = m_timeout;
}

void THttpExchange::Cancel() {
    // Set before the connection is interrupted, so that a call woken by the interruption finds the
    // flag in Fail and reports Cancelled.
    m_cancelled = true;
    m_connection.Cancel();
}

bool THttpExchange::Fail(THttpExchangeError error) {
    m_error = m_cancelled ? THttpExchangeError::Cancelled : error;
    m_step = Step::Idle;
    m_connection.Close();
    return false;
}

// Asks the live socket why a receive failed, so it has to run before Fail closes the connection;
// in Finish it does, as Fail's argument.
THttpExchangeError THttpExchange::ReceiveFailure() {
    if (m_cancelled || m_connection.Socket().Cancelled()) return THttpExchangeError::Cancelled;
    THttpConnectionSource source(m_connection);
    return source.Stalled() ? THttpExchangeError::TimedOut : THttpExchangeError::Receive;
}

bool THttpExchange::SendAll(std::string_view bytes) {
    while (!bytes.empty()) {
        // The cap keeps the count within int; a send that takes just part of the bytes is followed
        // by another for the rest.
        const auto count = static_cast<int>(std::min(bytes.size(), kSendBlock));
        const int sent = m_connection.Send(bytes.data(), count);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

bool THttpExchange::Begin(std::string_view method, std::string_view authority,
                          std::string_view path, const THttpHeaderList& headers,
                          std::int64_t length) {
    // A step left half done leaves the connection with bytes nobody will read.
    if (m_step != Step::Idle) m_connection.Close();
    m_step = Step::Idle;
    m_error = THttpExchangeError::None;
    m_headers.Clear();
    m_status = 0;
    m_length = length < 0 ? -1 : length;
    m_written = 0;
    m_headRequest = method == "HEAD";
    // A space or line break in these parts would change the shape of the request: "/a b" would
    // give the request line a fourth field.
    if (!IsHttpToken(method) || path.empty() || HasControlCharacter(path) ||
        path.find(' ') != std::string_view::npos || authority.empty() ||
        HasControlCharacter(authority)) {
        return Fail(THttpExchangeError::Refused);
    }
    // Defaults that the caller's headers may override by name, ignoring case: a value replaces the
    // line, an empty value removes it, and a new name is added. So ("Connection", "keep-alive")
    // replaces "close".
    THttpHeaderList lines{{"Host", std::string(authority)}};
    if (m_length >= 0) lines.emplace_back("Content-Length", std::to_string(m_length));
    lines.emplace_back("Connection", "close");
    for (const auto& [name, value] : headers) {
        if (!IsHttpToken(name) || HasControlCharacter(value))
            return Fail(THttpExchangeError::Refused);
        const auto named = FindNamed(lines, name);
        if (value.empty()) {
            if (named != lines.end()) lines.erase(named);
        } else if (named != lines.end()) {
            named->second = value;
        } else {
            lines.emplace_back(name, value);
        }
    }
    const auto connection = FindNamed(lines, "Connection");
    // With the Connection line removed by the caller, the connection is not kept.
    m_keepWanted = connection != lines.end() && !SameTextAscii(connection->second, "close");
    std::string request = std::string(method) + " " + std::string(path) + " HTTP/1.1\r\n";
    for (const auto& [name, value] : lines) request += name + ": " + value + "\r\n";
    request += "\r\n";

    // A connection kept from the previous exchange is used as it is, unless that was cancelled.
    // (Closed before the flag is read: a cancel that comes after the close holds on the socket.)
    if (m_connection.Socket().Cancelled()) m_connection.Close();
    if (m_cancelled) return Fail(THttpExchangeError::Cancelled);
    bool connected = false;
    try {
        connected = m_connection.Connect();
    } catch (const ESocksProxyError&) {
        connected = false;
    }
    if (!connected) return Fail(THttpExchangeError::Connect);
    if (!SendAll(request)) return Fail(THttpExchangeError::Send);
    m_step = Step::Body;
    return true;
}

bool THttpExchange::Write(std::string_view piece) {
    // With a length of 10 and 6 bytes written, a piece of 5 exceeds the remaining 4 and ends the
    // exchange.
    if (m_step != Step::Body || m_length < 0 ||
        static_cast<std::int64_t>(piece.size()) > m_length - m_written) {
        return Fail(THttpExchangeError::Refused);
    }
    if (m_cancelled) return Fail(THttpExchangeError::Cancelled);
    if (!SendAll(piece)) return Fail(THttpExchangeError::Send);
    m_written += static_cast<std::int64_t>(piece.size());
    return true;
}

int THttpExchange::Finish() {
    // The server waits for every byte the request announced.
    if (m_step != Step::Body || m_written != std::max<std::int64_t>(m_length, 0)) {
        Fail(THttpExchangeError::Refused);
        return 0;
    }
    // Up to kMaxInterimReplies interim replies are read and dropped; one more is a bad reply.
    // m_headers is cleared each round so that their fields do not mix with the final reply's.
    for (int interim = 0;; ++interim) {
        m_headers.Clear();
        if (m_cancelled) {
            Fail(THttpExchangeError::Cancelled);
            return 0;
        }
        if (!m_connection.WaitForData(m_timeout)) {
            Fail(ReceiveFailure());
            return 0;
        }
        if (!ReadResponseHead(m_connection, m_headers, m_timeout)) {
            // ReadResponseHead gives the same false for several causes; a stored first line that
            // is not HTTP sets a bad reply apart from a failed receive.
            const bool notHttp =
                !m_headers.Empty() && !StartsWithNoCase(m_headers.Lines().front(), "HTTP/");
            Fail(notHttp ? THttpExchangeError::BadReply : ReceiveFailure());
            return 0;
        }
        const int status = m_headers.StatusCode();
        if (status >= 200 && status <= 599) {
            m_status = status;
            m_step = Step::Reply;
            return status;
        }
        // An interim reply (100 Continue, 103 Early Hints) has no body; the final one follows.
        if (status < 100 || status > 199 || interim == kMaxInterimReplies) {
            Fail(THttpExchangeError::BadReply);
            return 0;
        }
    }
}

std::string THttpExchange::Header(std::string_view name) const {
    std::string value;
    // m_status stays 0 until Finish accepts a final reply, so fields of interim replies are not
    // shown. A missing field gives an empty text as well.
    if (m_status == 0 || !m_headers.FindField(name, value)) return {};
    return value;
}

// `cap` limits the decoded bytes. Past it, `cut` decides: true keeps the first `cap` bytes and
// succeeds, false empties `body` and fails with TooLarge.
bool THttpExchange::ReadBody(std::string& body, std::int64_t cap, bool cut) {
    body.clear();
    if (m_step != Step::Reply || cap < 0) return Fail(THttpExchangeError::Refused);
    const std::string said = m_headers.GetHeader(THttpHeader::Connection);
    // HTTP/1.1 keeps the connection unless the reply says close; other versions have to ask for
    // it, which IsKeepAlive tells.
    const bool serverKeeps =
        m_headers.IsKeepAlive() ||
        (StartsWithNoCase(m_headers.Lines().front(), "HTTP/1.1") && !SameTextAscii(said, "close"));
    const bool keep = m_keepWanted && serverKeeps;
    // Replies that never carry a body.
    if (m_headRequest || m_status == 204 || m_status == 304) {
        // A HEAD reply may announce the length of a body that does not follow; reading for it
        // would wait in vain.
        m_step = Step::Idle;
        if (!keep) m_connection.Close();
        return true;
    }
    THttpBodyFraming framing;
    framing.chunked = m_headers.IsChunked();
    std::int64_t length = -1;
    if (!framing.chunked && !m_headers.ContentLength(length)) {
        return Fail(THttpExchangeError::BadReply);
    }
    framing.contentLength = framing.chunked ? -1 : length;
    // An early exit on the announced, still coded size; the sink below checks the decoded size,
    // which can be larger.
    if (framing.contentLength > cap && !cut) return Fail(THttpExchangeError::TooLarge);

    bool tooLarge = false;
    // The decoder's own limit is set out of reach because the sink has to tell an oversized body
    // from a bad one and keep the part that fits.
    THttpContentDecoder decoder(m_headers.ContentEncoding(),
                                std::numeric_limits<std::int64_t>::max(),
                                [&](const char* bytes, std::size_t size) {
                                    // body.size() stays at or below `cap`, so this cannot wrap:
                                    // with a cap of 100 and 90 bytes held, a block of 16 finds
                                    // room for 10.
                                    const auto room = static_cast<std::size_t>(cap) - body.size();
                                    if (size > room) {
                                        if (cut) body.append(bytes, room);
                                        tooLarge = true;
                                        return false;
                                    }
                                    body.append(bytes, size);
                                    return true;
                                });
    THttpConnectionSource source(m_connection);
    THttpBodyReader reader(source, m_timeout, kBodyBlock, nullptr);
    THttpBodyOutcome outcome = reader.Read(framing, decoder);
    // A body without a length ends only with the connection: one that went quiet or failed
    // instead is cut.
    if (outcome == THttpBodyOutcome::Complete && !framing.chunked && framing.contentLength < 0 &&
        !source.PeerClosed()) {
        outcome = source.Stalled() ? THttpBodyOutcome::TimedOut : THttpBodyOutcome::Incomplete;
    }
    // The sink's refusal shows up as Invalid, so a wanted cut must be picked out before the
    // outcome is judged. The rest of the reply may be unread, hence the close.
    if (tooLarge && cut) {
        m_step = Step::Idle;
        m_connection.Close();
        return true;
    }
    const bool whole = outcome == THttpBodyOutcome::Complete && decoder.Finish();
    if (!whole) {
        body.clear();
        if (tooLarge) return Fail(THttpExchangeError::TooLarge);
        switch (outcome) {
            case THttpBodyOutcome::TimedOut:
                return Fail(THttpExchangeError::TimedOut);
            case THttpBodyOutcome::Incomplete:
                return Fail(THttpExchangeError::Receive);
            default:
                // Also reached with Complete, when all bytes came but the coded stream inside them
                // stopped early.
                return Fail(THttpExchangeError::BadReply);
        }
    }
    m_step = Step::Idle;
    // Only a body whose end the reply told, read to exactly that end, leaves a connection to keep.
    if (!keep || reader.LeftOver() || (!framing.chunked && framing.contentLength < 0)) {
        m_connection.Close();
    }
    return true;
}
