/*
 * Turns a URL and optional body streams into one HTTP exchange, then decodes the answer into a
 * caller's stream, a string or a file. A request passes from Request through RequestHop, Connect
 * and SendRequest to Exchange, which sends the header and body and reads the response head; a
 * redirect enters RequestHop again. ReadBody is a separate second step, valid only after an
 * accepted response, and the convenience calls at the end join the two. The steps share the
 * connection, the response headers, m_bodyPending and m_announcedLength, and these decide whether
 * the connection may serve the next request. Position and ContentLength count upload bytes while a
 * multipart body is sent and response bytes afterwards.
 */
#include "jqcontrols/HTTPClient.h"

#include <QByteArray>
#include <cmath>
#include <filesystem>
#include <optional>

#include "AsciiText.h"
#include "jqcontrols/CookieManager.h"
#include "jqcontrols/HttpConnectionSource.h"
#include "jqcontrols/HttpDates.h"
#include "jqcontrols/HttpText.h"
#include "kqcontrols/AnsiStringStream.h"
#include "kqcontrols/WideFileUtils.h"
#include "win/debugoutput.h"
#include "win/filecontents.h"

namespace {

const std::string kBoundary = "---------------------------7d7da1b60556";

void DebugOutput(const std::string& text) {
    const QString wide = QString::fromUtf8(text.data(), static_cast<int>(text.size()));
    // utf16() points into `wide`, so the string must stay alive until the call returns.
    OutputDebugStringW(reinterpret_cast<const char16_t*>(wide.utf16()));
}

// The size test comes first, so a text shorter than the prefix never matches.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && SameTextAscii(text.substr(0, prefix.size()), prefix);
}

// The Host header of a host and port: the port only when it is not the scheme's own.
std::string AuthorityOf(const std::string& host, const std::string& port, bool https) {
    // A colon inside the host marks an IPv6 address, which needs brackets to keep it apart from
    // the port: "::1" with port 8080 gives "[::1]:8080", and with port 443 over https just
    // "[::1]".
    const std::string name = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    const bool defaultPort = port.empty() || port == (https ? "443" : "80");
    return defaultPort ? name : name + ":" + port;
}

// Counts from the current position, not from the start: size 100 at position 40 gives 60. A
// position past the end gives 0, never a negative length.
std::int64_t BytesLeft(TStream& stream) {
    return std::max<std::int64_t>(0, stream.Size() - stream.Position());
}

// The part of a multipart body that heads one part's data.
std::string PartHeader(const TMultiPartFormData& part) {
    // WriteBody calls this once to add up the length and again to send, so the same part must give
    // the same bytes both times.
    std::string header = "Content-Disposition: form-data; name=\"" + HTMLEncode(part.Name) + "\"";
    if (!part.FileName.empty()) {
        header += "; filename=\"" + HTMLEncode(part.FileName) + "\"\r\nContent-Type:file";
    }
    return header + "\r\n\r\n";
}

// One part without a name is a plain body; one named part, or two parts of whatever kind, make a
// multipart body. SendRequest and WriteBody both ask here, so the header announced and the body
// sent agree on the form.
bool IsMultipart(const std::vector<TMultiPartFormData>& parts) {
    return parts.size() > 1 || (!parts.empty() && !parts.front().Name.empty());
}

// A file being replaced, written as a stream: reads give nothing, seeks only report the size
// written so far.
class TReplacementStream : public TStream {
public:
    explicit TReplacementStream(win::ReplacementFile& file) : m_file(file) {}
    std::int64_t Read(void*, std::int64_t) override { return 0; }
    std::int64_t Write(const void* buffer, std::int64_t count) override {
        if (count <= 0) return 0;
        // A failed write reports 0 bytes. The sink in ReadBody compares that with the count it
        // passed and fails the body, so DownloadToFile never reaches Commit.
        if (m_file.Write({static_cast<const char*>(buffer), static_cast<std::size_t>(count)}) != 0)
            return 0;
        m_written += count;
        return count;
    }
    std::int64_t Seek(std::int64_t, TSeekOrigin) override { return m_written; }

private:
    win::ReplacementFile& m_file;
    std::int64_t m_written = 0;
};

// The whole part of a TDateTime is the day and the fraction the time, so 45000.2 and 45000.9 are
// the same day.
bool IsToday(TDateTime date) {
    return std::floor(date) == std::floor(Now());
}

}  // namespace

THTTPClient::THTTPClient() {
    m_connection.SetPort("80");
}

THTTPClient::~THTTPClient() {
    Cancelled = true;
    m_connection.Close();
}

void THTTPClient::Cancel() {
    // The flag is set before the connection is cancelled, so a request thread that wakes with a
    // failed exchange already sees it and does not resend in SendRequest.
    Cancelled = true;
    State = hsClosed;
    m_connection.Cancel();
}

void THTTPClient::Disconnect() {
    Cancel();
}

int THTTPClient::KeepAliveRemaining() {
    if (!m_connection.Connected() || m_connection.Socket().Cancelled()) return 0;
    // TDateTime counts days, so 86400 turns the difference into seconds. With a time-out of 15 and
    // 4.4 seconds idle, idle rounds to 4 and 11 seconds are left.
    const double idle = std::round((Now() - m_connection.LastActivity()) * 86400.0);
    return std::max(0, m_keepAliveTimeout - static_cast<int>(idle));
}

void THTTPClient::ResetResponse() {
    m_headers.Clear();
    ContentLength = 0;
    StatusCode = 0;
}

// Prepares the connection for one hop: keeps an open one if it is still usable, otherwise closes
// it, then clears the previous response and connects.
bool THTTPClient::Connect(const std::string& host, const std::string& port, bool https) {
    State = hsBusy;
    // Cancelled since the request began: the cancel holds. A cancel left on the socket by an
    // earlier request (even one that came before its socket opened) ends with it.
    if (Cancelled) return false;
    if (m_connection.Socket().Cancelled()) m_connection.Close();
    m_connection.SetHost(host);
    m_connection.SetPort(port);
    if (m_connection.Connected()) {
        // A body left unread, a change of scheme or a keep-alive time that ran out each end the
        // kept connection.
        const double idle = std::round((Now() - m_connection.LastActivity()) * 86400.0);
        // This must run before SetUseTLS below, while UseTLS still tells the scheme the open
        // connection was made with. A time-out of 0 always closes, since idle is then at least as
        // large unless the clock went back.
        if (m_bodyPending || m_connection.UseTLS() != https || idle >= m_keepAliveTimeout) {
            m_connection.Close();
        }
    }
    m_bodyPending = false;
    m_connection.SetUseTLS(https);
    // Read after the checks above, so it is true only when a kept connection survived them.
    // SendRequest allows its single resend on this flag.
    Reused = m_connection.Connected();
    ResetResponse();
    return m_connection.Connect();
}

bool THTTPClient::Request(const std::string& url, const std::vector<TMultiPartFormData>& parts,
                          TDateTime ifModifiedSince, const THttpRange* range) {
    // Cleared here and not in RequestHop, because redirects call RequestHop directly: a cancel
    // that arrives between two hops still stops the next one in Connect.
    Cancelled = false;
    return RequestHop(url, parts, ifModifiedSince, range, 0);
}

bool THTTPClient::RequestHop(const std::string& url, const std::vector<TMultiPartFormData>& parts,
                             TDateTime ifModifiedSince, const THttpRange* range, int redirects) {
    // Redirect targets pass through here too, so a Location value gets the same check as the
    // caller's URL.
    if (url.empty() || HasControlCharacter(url)) {
        State = hsSendFailed;
        return false;
    }
    TParsedURL parsed;
    std::string host;
    std::string port;
    std::string authority;
    std::string path;
    bool https;
    if (ParseURL(url, parsed)) {
        // Filled only while empty, and it stays set: later requests of this client send the same
        // Referer until the caller changes it.
        if (AutoReferer && Referer.empty()) Referer = ExtractURLDir(url);
        https = StartsWithNoCase(url, "https://");
        host = parsed.host.empty() ? m_connection.Host() : parsed.host;
        port = parsed.port.empty() ? "80" : parsed.port;
        authority = parsed.authority.empty() ? AuthorityOf(host, port, https) : parsed.authority;
        path = parsed.path;
    } else {
        // A path on the current server, over the current scheme.
        if (m_connection.Host().empty()) return false;
        https = m_connection.UseTLS();
        host = m_connection.Host();
        port = m_connection.Port();
        authority = AuthorityOf(host, port, https);
        // "list.txt" becomes "/list.txt". A redirect whose Location is only a path also takes this
        // branch and so stays on the current host and scheme.
        path = url.front() == '/' ? url : "/" + url;
    }
    if (!Connect(host, port, https)) return false;
    return SendRequest(authority, path, https, parts, ifModifiedSince, range, redirects);
}

// Builds the request header, runs the exchange with at most one resend, and judges the status.
// True means the response head was accepted and ReadBody may follow.
bool THTTPClient::SendRequest(const std::string& authority, const std::string& path, bool https,
                              const std::vector<TMultiPartFormData>& parts,
                              TDateTime ifModifiedSince, const THttpRange* range, int redirects) {
    State = hsBusy;
    const std::string encodedPath = EncodeSpaces(path);
    ResetResponse();
    std::string header = (parts.empty() ? "GET " : "POST ") + encodedPath + " HTTP/1." +
                         std::to_string(MinorVersion) + "\r\n";
    header += "Host: " + authority + "\r\n";
    header += "Accept: " + Accept + "\r\n";
    header += "Pragma: no-cache\r\nCache-Control: no-cache\r\n";
    // Start 100 with Count 50 gives "bytes=100-149"; with Count 0 it gives "bytes=100-", open to
    // the end.
    if (range && range->Start > 0) {
        // HTTP ranges name their last byte.
        header += "Range: bytes=" + std::to_string(range->Start) + "-" +
                  (range->Count > 0 ? std::to_string(range->Start + range->Count - 1) : "") +
                  "\r\n";
    }
    if (!Referer.empty()) header += "Referer: " + Referer + "\r\n";
    if (!UserAgent.empty()) header += "User-Agent: " + UserAgent + "\r\n";
    // The encoded path is matched here and handed to StoreCookies later, so cookies are set and
    // looked up under the same spelling.
    const std::string cookies = GetCookieManager().GetCookies(authority, encodedPath, https);
    if (!cookies.empty()) header += "Cookie: " + cookies + "\r\n";
    header += KeepAlive ? "Connection: Keep-Alive\r\n" : "Connection: close\r\n";
    if (AcceptCompressed) header += "Accept-Encoding: gzip,deflate\r\n";
    if (ifModifiedSince != 0)
        header += "If-Modified-Since:" + LocalToHttpDate(ifModifiedSince) + "\r\n";
    if (parts.empty()) {
        header += "\r\n";
    } else if (!IsMultipart(parts)) {
        TStream& body = *parts.front().Stream;
        header +=
            dynamic_cast<TAnsiStringStream*>(&body)
                ? "Content-Type:application/x-www-form-urlencoded; charset=UTF-8\r\n"
                : "Content-Type:application/octet-stream\r\nContent-Transfer-Encoding: binary\r\n";
        header += "Content-Length: " + std::to_string(BytesLeft(body)) + "\r\n\r\n";
    } else {
        // No blank line yet: the header is left open on purpose, and WriteBody adds Content-Length
        // and the empty line that ends it once it has summed the parts.
        header += "Content-Type:multipart/form-data; boundary=" + kBoundary + "\r\n";
    }

    // Where each body stream starts, so that a resend sends the same body.
    std::vector<std::int64_t> starts;
    // Taken before the first exchange moves the streams. Parts without a stream get a 0 so that
    // the indexes still match `parts`.
    for (const TMultiPartFormData& part : parts)
        starts.push_back(part.Stream ? part.Stream->Position() : 0);
    DebugOutput("Http Request Host: " + authority + ", URL: " + encodedPath);
    bool exchanged = Exchange(header, parts, starts);
    // A failure on a fresh connection is final. Reused is cleared before the second try, and a
    // cancelled request is not sent again.
    if (!exchanged && Reused && !Cancelled) {
        // The server closed the kept connection in the meantime: once more on a fresh one.
        Reused = false;
        m_connection.Close();
        if (m_connection.Connect()) {
            DebugOutput("Http Request Host: " + authority + ", URL: " + encodedPath);
            exchanged = Exchange(header, parts, starts);
        }
    }
    if (!exchanged) {
        m_connection.Close();
        if (State != hsSendFailed) State = hsClosed;
        return false;
    }
    DebugOutput(m_headers.Lines().front());
    StatusCode = m_headers.StatusCode();
    std::int64_t length = -1;
    if (!m_headers.ContentLength(length)) {
        m_connection.Close();
        return false;
    }
    // Kept for the next request: Connect compares it with the idle time to decide whether this
    // connection may be used again.
    m_keepAliveTimeout = m_headers.KeepAliveTimeout();
    switch (StatusCode) {
        case 200:
        case 206:
            StoreCookies(authority, encodedPath);
            break;
        case 304:
            // Only an answer to If-Modified-Since; one without it is refused, not sent again.
            if (ifModifiedSince == 0) {
                m_connection.Close();
                return false;
            }
            break;
        case 302: {
            const std::string location = m_headers.FindHeader("Location", ':');
            DebugOutput("Http Redirect to: " + location);
            // The redirect's own body is never read.
            m_connection.Close();
            // The counter starts at 0 in Request and grows by one each hop, so ten redirects are
            // followed and an eleventh fails.
            if (redirects >= kMaxRedirects || location.empty()) return false;
            if (https && StartsWithNoCase(location, "http://")) return false;
            // The parts are passed on unchanged, so a redirected POST is sent as a POST again, and
            // the range and date conditions go along too.
            return RequestHop(location, parts, ifModifiedSince, range, redirects + 1);
        }
        default:
            m_connection.Close();
            return false;
    }
    // ReadBody needs to tell "no length given" (-1) from an empty body (0), while the public
    // ContentLength shows 0 for both.
    m_announcedLength = length;
    ContentLength = std::max<std::int64_t>(length, 0);
    // A 304 has no body, so the connection can be used again without a ReadBody.
    m_bodyPending = StatusCode != 304;
    return true;
}

// One full try: puts the body streams back to their starting positions, sends header and body,
// then reads the response head. The body is not sent when the header went out short.
bool THTTPClient::Exchange(const std::string& header, const std::vector<TMultiPartFormData>& parts,
                           const std::vector<std::int64_t>& starts) {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].Stream) parts[i].Stream->SetPosition(starts[i]);
    }
    if (m_connection.Send(header.data(), static_cast<int>(header.size())) !=
            static_cast<int>(header.size()) ||
        (!parts.empty() && !WriteBody(parts))) {
        State = hsSendFailed;
        return false;
    }
    return ReadHeaders();
}

// Sends a plain body from its current position, matching the BytesLeft count already announced. A
// multipart body is instead sent whole, each stream from position 0, with its length worked out
// here first.
bool THTTPClient::WriteBody(const std::vector<TMultiPartFormData>& parts) {
    if (!IsMultipart(parts)) return m_connection.SendStream(*parts.front().Stream) >= 0;
    Position = 0;
    ContentLength = 0;
    std::vector<const TMultiPartFormData*> sent;
    for (const TMultiPartFormData& part : parts) {
        if (!part.Stream) continue;
        part.Stream->SetPosition(0);
        // The sum of the data alone, for progress; the length on the wire, with part headers and
        // delimiters, is added up separately below.
        ContentLength += part.Stream->Size();
        sent.push_back(&part);
    }
    const std::string delimiter = "--" + kBoundary + "\r\n";
    const std::string closing = "--" + kBoundary + "--\r\n";
    // Must equal the bytes sent after the blank line, or the server misjudges where the body ends.
    // For two parts with 10 and 20 data bytes: delimiter, header 1, 10, 2 for the line break,
    // delimiter, header 2, 20, 2, closing.
    std::int64_t length = static_cast<std::int64_t>(delimiter.size());
    for (std::size_t i = 0; i < sent.size(); ++i) {
        length += static_cast<std::int64_t>(PartHeader(*sent[i]).size()) + sent[i]->Stream->Size() +
                  2 + static_cast<std::int64_t>((i + 1 < sent.size() ? delimiter : closing).size());
    }
    // Ends the request header that SendRequest left open and starts the body with the first
    // delimiter; later delimiters go out as each part's tail.
    const std::string head = "Content-Length:" + std::to_string(length) + "\r\n\r\n" + delimiter;
    if (m_connection.SendText(head, "") != static_cast<int>(head.size())) return false;
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const std::string partHeader = PartHeader(*sent[i]);
        const std::string tail = "\r\n" + (i + 1 < sent.size() ? delimiter : closing);
        if (m_connection.SendText(partHeader, "") != static_cast<int>(partHeader.size()) ||
            !SendPartData(*sent[i]->Stream) ||
            m_connection.SendText(tail, "") != static_cast<int>(tail.size())) {
            return false;
        }
    }
    return true;
}

bool THTTPClient::SendPartData(TStream& stream) {
    // A BufferSize of 0 or less falls back to 8192, since an empty block could never move any
    // data.
    std::vector<char> block(static_cast<std::size_t>(BufferSize > 0 ? BufferSize : 8192));
    std::int64_t left = BytesLeft(stream);
    while (left > 0) {
        const std::int64_t count = stream.Read(
            block.data(), std::min<std::int64_t>(left, static_cast<std::int64_t>(block.size())));
        // A stream that ends before its reported size fails the request, because the announced
        // Content-Length can no longer be met.
        if (count <= 0) return false;
        if (m_connection.Send(block.data(), static_cast<int>(count)) != count) return false;
        left -= count;
        // Runs on across the parts: with parts of 10 and 20 bytes it ends at 30, equal to the
        // ContentLength set in WriteBody.
        Position += count;
        DoProgress();
    }
    return true;
}

bool THTTPClient::WaitResponse() {
    if (m_connection.WaitForData(Timeout)) return true;
    THttpConnectionSource source(m_connection);
    if (source.Stalled()) State = hsTimedOut;
    return false;
}

bool THTTPClient::ReadHeaders() {
    // Clears the upload total that WriteBody left in ContentLength, as well as headers from an
    // earlier try.
    ResetResponse();
    return WaitResponse() && ReadResponseHead(m_connection, m_headers, Timeout);
}

void THTTPClient::StoreCookies(const std::string& host, const std::string& path) {
    TCookieManager& jar = GetCookieManager();
    for (const std::string& cookie : m_headers.SetCookies()) jar.SetCookie(host, cookie, path);
}

void THTTPClient::DoProgress() {
    // With no known length ContentLength stays 0, so once data has arrived Position exceeds it and
    // no progress is reported.
    if (OnProgress && Position <= ContentLength) OnProgress(this, Position, ContentLength);
}

bool THTTPClient::ReadBody(TStream& target) {
    Position = 0;
    if (StatusCode == 304) {
        if (OnProgress) OnProgress(this, 100, 100);
        return true;
    }
    if (!m_bodyPending) return false;
    // Cleared before reading, so a second call for the same response returns false instead of
    // reading past its body.
    m_bodyPending = false;
    THttpBodyFraming framing;
    framing.chunked = m_headers.IsChunked();
    // Chunked framing wins: a Content-Length sent beside it is ignored. Without either, -1 leaves
    // the end of the body unannounced.
    framing.contentLength = framing.chunked ? -1 : m_announcedLength;
    // The size limit is taken when the decoder is made, so MaxBodySize must be set before ReadBody
    // is called. A short write to the target counts as a failure.
    THttpContentDecoder decoder(m_headers.ContentEncoding(), MaxBodySize,
                                [&target](const char* bytes, std::size_t size) {
                                    const auto count = static_cast<std::int64_t>(size);
                                    return target.Write(bytes, count) == count;
                                });
    THttpConnectionSource source(m_connection);
    THttpBodyReader reader(
        source, Timeout, BufferSize,
        [this, chunked = framing.chunked](std::int64_t position, std::int64_t total) {
            Position = position;
            if (chunked) ContentLength = total;
            DoProgress();
        });
    const THttpBodyOutcome outcome = reader.Read(framing, decoder);
    // Both are needed: the framing may be complete while the compressed data inside it is cut
    // short.
    const bool whole = outcome == THttpBodyOutcome::Complete && decoder.Finish();
    // Only a body whose end the response told, read whole, leaves a connection to keep.
    const bool keep = whole && m_headers.IsKeepAlive() && !reader.LeftOver() &&
                      (framing.chunked || framing.contentLength >= 0);
    if (!keep) {
        m_connection.Close();
        // Stays set after a body that ended the connection, even a whole one, until the next
        // Request clears it.
        Cancelled = true;
        State = outcome == THttpBodyOutcome::TimedOut && m_headers.IsKeepAlive() ? hsTimedOut
                                                                                 : hsClosed;
    }
    return whole;
}

bool THTTPClient::RequestWithText(const std::string& url, const std::string& postText,
                                  TDateTime ifModifiedSince, const THttpRange* range) {
    if (postText.empty()) return Request(url, {}, ifModifiedSince, range);
    TAnsiStringStream body(QByteArray::fromStdString(postText));
    // The part has neither name nor file name, so IsMultipart treats it as a plain form-encoded
    // body. `body` lives on this stack frame, which suffices because the request is sent in full,
    // resends and redirects included, before the call returns.
    return Request(url, {TMultiPartFormData{{}, {}, &body}}, ifModifiedSince, range);
}

bool THTTPClient::RequestToStream(const std::string& url, const std::string& postText,
                                  TStream& target, TDateTime ifModifiedSince,
                                  const THttpRange* range) {
    if (!RequestWithText(url, postText, ifModifiedSince, range) || !ReadBody(target)) return false;
    // Set last, because ReadBody leaves hsClosed when a whole body arrived on a connection that is
    // not kept.
    State = hsCompleted;
    return true;
}

bool THTTPClient::RequestText(const std::string& url, const std::string& postText,
                              std::string& text) {
    TAnsiStringStream body;
    const bool done = RequestToStream(url, postText, body);
    // Assigned on failure too, so `text` then holds whatever part of the body was decoded, perhaps
    // nothing; check the result before using it.
    text = body.DataString().toStdString();
    return done;
}

bool THTTPClient::DownloadToFile(const std::string& url, const std::string& postText,
                                 const QString& fileName, bool ifNewer, bool ifNewerToo,
                                 const THttpRange* range) {
    const std::string path = fileName.toStdString();
    TDateTime since = 0;
    std::error_code error;
    if ((ifNewer || ifNewerToo) && std::filesystem::is_regular_file(path, error)) {
        TDateTime creation;
        TDateTime lastAccess;
        TDateTime lastWrite;
        if (GetFileTimes(fileName, creation, lastAccess, lastWrite)) {
            // Fetched or confirmed today: current for the rest of the day.
            if (IsToday(lastAccess)) return true;
            // Normally the server's own Last-Modified date, stored by the last line of a previous
            // download, so the server compares its own time and not the local download time.
            since = lastWrite;
        }
    }
    win::ReplacementFile replacement;
    if (replacement.Open(path) != 0) return false;
    TReplacementStream stream(replacement);
    const std::int64_t limit = MaxBodySize;
    // Swapped only for this request and put back before the result is looked at, so a failed
    // download does not leave the file limit on later in-memory requests.
    MaxBodySize = MaxFileBodySize;
    const bool done = RequestToStream(url, postText, stream, since, range);
    MaxBodySize = limit;
    if (!done) return false;
    // Checked before Commit: nothing was written to the replacement, and committing it would put
    // an empty file in place of the current one.
    if (StatusCode == 304) {
        // Not modified: the file stays, and counts as confirmed for today.
        SetFileTimes(fileName, std::nullopt, Now(), std::nullopt);
        return true;
    }
    if (replacement.Commit() != 0) return false;
    const TDateTime lastModified = m_headers.LastModified();
    // Must follow Commit, since only then does the name stand for the new file. A response without
    // the date leaves the time of writing.
    if (lastModified != 0) SetFileTimes(fileName, std::nullopt, std::nullopt, lastModified);
    return true;
}
