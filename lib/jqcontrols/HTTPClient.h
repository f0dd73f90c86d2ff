// THTTPClient: the main program's HTTP/1.1 client. It fetches the online theme and sample lists,
// thumbnails and packages, the video-site category feed and the live-update files as GET requests
// of absolute URLs. One client owns one connection (TKQTCPClient) and runs one request at a time
// on the thread that calls it (a download worker of the pool, or the theme download thread);
// only Cancel and Disconnect may be called from another thread.
//
// It keeps the connection open while the server allows it, sends the cookies of the process-wide
// jar, follows 302 redirects (at most kMaxRedirects, never from https to http), decodes chunked,
// gzip and deflate bodies while they arrive (HttpBodyReader.h, HttpContentDecoder.h), reports
// progress on its own thread, and downloads to a file only when the server has a newer copy.
//
// Requests are refused before connecting when the URL holds a control character (it would
// inject header lines). TLS follows each request's scheme. A response whose body is not read
// to its end closes the connection, so a later request never reads an old body. Files are
// written to a temporary file beside the target and renamed over it only on success.
//
// The debugger output (OutputDebugStringW) receives "Http Request Host: %s, URL: %s", each
// response's status line and "Http Redirect to: %s"; that is the client's whole log.
#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "jqcontrols/HttpBodyReader.h"
#include "jqcontrols/HttpResponseHeaders.h"
#include "jqcontrols/KQTCPClient.h"
#include "vcl/DateTime.h"
#include "vcl/Method.h"
#include "vcl/Object.h"
#include "vcl/Stream.h"

// procedure (Sender: TObject; Position, Total: Int64) of object
using THttpProgressEvent =
    TMethodEvent<void(TObject* sender, std::int64_t position, std::int64_t total)>;

// One part of a request body: a named form field, a file (with FileName), or, alone and without
// a name, the plain body. Parts without a stream are skipped. The client does not own the stream.
struct TMultiPartFormData {
    std::string Name;
    std::string FileName;
    TStream* Stream = nullptr;
};

// A byte range of the body: from Start, Count bytes (0 or less: to the end).
struct THttpRange {
    std::int64_t Start = 0;
    std::int64_t Count = 0;
};

// The client's State values.
enum THttpState : std::uint8_t {
    hsCompleted = 0,  // the last request completed
    hsSendFailed = 1,
    hsTimedOut = 2,  // no response data within Timeout
    hsClosed = 3,    // closed or cancelled
    hsBusy = 4,
};

class THTTPClient : public TObject {
public:
    static constexpr int kMaxRedirects = 10;
    // The longest decoded body RequestToStream and RequestText take by default, and the one
    // DownloadToFile takes by default.
    static constexpr std::int64_t kMaxMemoryBody = std::int64_t(256) << 20;
    static constexpr std::int64_t kMaxFileBody = std::int64_t(1) << 30;

    THTTPClient();
    ~THTTPClient() override;
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    // One request; the decoded body goes into `target`. True when the whole body arrived; State
    // is then 0. `ifModifiedSince` (local time) is sent when not 0; `range` when given.
    bool RequestToStream(const std::string& url, const std::string& postText, TStream& target,
                         TDateTime ifModifiedSince = 0, const THttpRange* range = nullptr);
    // A GET (or a POST of `postText`) whose body becomes 8-bit text.
    bool RequestText(const std::string& url, const std::string& postText, std::string& text);
    bool GetText(const std::string& url, std::string& text) { return RequestText(url, {}, text); }
    // Downloads to `fileName`. With either if-newer flag, a file whose last access was today is
    // taken as current without a request, else If-Modified-Since carries its last-write time; a
    // 304 keeps the file and sets its last-access time to now. The target is replaced only when
    // the whole body arrived; a failure leaves the old file as it was.
    bool DownloadToFile(const std::string& url, const std::string& postText,
                        const QString& fileName, bool ifNewer, bool ifNewerToo,
                        const THttpRange* range = nullptr);
    bool DownloadFile(const std::string& url, const QString& fileName, bool ifNewer,
                      bool ifNewerToo, const THttpRange* range = nullptr) {
        return DownloadToFile(url, {}, fileName, ifNewer, ifNewerToo, range);
    }
    // The URL level without the body: connects, sends, reads the headers and follows
    // redirects. The body that follows a success must be read (ReadBody) before the next
    // request, else that request opens a new connection.
    bool Request(const std::string& url, const std::vector<TMultiPartFormData>& parts,
                 TDateTime ifModifiedSince, const THttpRange* range);
    // Reads the accepted response's body into `target`, decoded; true when it arrived whole.
    bool ReadBody(TStream& target);

    // Any thread: sets Cancelled, State 3, and ends the connection; the running request fails.
    void Cancel();
    void Disconnect();
    std::uint8_t GetState() const { return State.load(); }
    // Seconds left of the open connection's keep-alive time (0 when closed).
    int KeepAliveRemaining();

    const THttpResponseHeaders& Headers() const { return m_headers; }
    const std::vector<std::string>& ResponseHeaders() const { return m_headers.Lines(); }
    TKQTCPClient& Connection() { return m_connection; }

    std::string Referer;
    std::string Accept = "*/*";
    std::string UserAgent = "Mozilla/4.0 (compatible; MSIE 6.00)";
    int Timeout = 60000;
    std::int64_t Position = 0;
    std::int64_t ContentLength = 0;
    THttpProgressEvent OnProgress;
    std::atomic<bool> Cancelled{false};
    int StatusCode = 0;
    std::atomic<std::uint8_t> State{hsCompleted};
    int BufferSize = 8192;
    int MinorVersion = 1;
    bool AutoReferer = false;
    bool KeepAlive = true;
    bool Reused = false;
    bool AcceptCompressed = true;
    // The most decoded body bytes one request writes to its target, and one download to a file
    // (a longer body fails the request).
    std::int64_t MaxBodySize = kMaxMemoryBody;
    std::int64_t MaxFileBodySize = kMaxFileBody;

private:
    bool RequestWithText(const std::string& url, const std::string& postText,
                         TDateTime ifModifiedSince, const THttpRange* range);
    bool RequestHop(const std::string& url, const std::vector<TMultiPartFormData>& parts,
                    TDateTime ifModifiedSince, const THttpRange* range, int redirects);
    bool Connect(const std::string& host, const std::string& port, bool https);
    void ResetResponse();
    bool SendRequest(const std::string& authority, const std::string& path, bool https,
                     const std::vector<TMultiPartFormData>& parts, TDateTime ifModifiedSince,
                     const THttpRange* range, int redirects);
    bool Exchange(const std::string& header, const std::vector<TMultiPartFormData>& parts,
                  const std::vector<std::int64_t>& starts);
    bool WriteBody(const std::vector<TMultiPartFormData>& parts);
    bool SendPartData(TStream& stream);
    bool ReadHeaders();
    bool WaitResponse();
    void StoreCookies(const std::string& host, const std::string& path);
    void DoProgress();

    TKQTCPClient m_connection;
    THttpResponseHeaders m_headers;
    // The keep-alive time-out of the previous response, in seconds.
    int m_keepAliveTimeout = 0;
    // A response was accepted whose body has not been read to its end.
    bool m_bodyPending = false;
    // The accepted response's Content-Length, -1 when it has none.
    std::int64_t m_announcedLength = -1;
};
