// THttpBodyReader: moves one HTTP response body from a connection into a content decoder: by
// Content-Length, to the end of the connection, or chunk by chunk. The HTTP client runs it after
// it has accepted a response's status and headers; it reads from any THttpBodySource, so the
// framing code runs under a fuzzer over a fake connection as well.
//
// Chunk-size lines and the line breaks around chunk data are read into a small read-ahead buffer
// (a size line may arrive in pieces, or split over TLS records); chunk data and plain bodies go
// from the connection to the decoder in BufferSize blocks. After the body the read-ahead buffer
// must be empty: bytes past the end of a body mean the connection cannot be trusted for another
// response (LeftOver).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "jqcontrols/HttpContentDecoder.h"

// What the body reader needs of a connection.
class THttpBodySource {
public:
    // Receives up to `count` bytes, waiting at most `milliseconds` for the first of them: the
    // bytes received, 0 when the peer closed, negative on time-out, cancel or error.
    virtual int Receive(void* buffer, int count, int milliseconds) = 0;
    // After a failed Receive: whether it ran out of time with the connection still open.
    virtual bool Stalled() = 0;

protected:
    ~THttpBodySource() = default;
};

struct THttpBodyFraming {
    bool chunked = false;
    std::int64_t contentLength = -1;  // -1: the body runs to the end of the connection
};

enum class THttpBodyOutcome {
    Complete,  // the whole body arrived (or, without a length, the connection ended or went quiet)
    Incomplete,  // the connection closed before the announced end
    TimedOut,    // no data within the time-out before the announced end
    Invalid,     // a broken chunk framing, or the decoder refused the content
};

class THttpBodyReader {
public:
    // Called after every block with the raw body bytes so far and the total known so far (the
    // Content-Length, or the sum of the chunk sizes read).
    using Progress = std::function<void(std::int64_t position, std::int64_t total)>;

    THttpBodyReader(THttpBodySource& source, int timeout, int bufferSize, Progress progress);

    THttpBodyOutcome Read(const THttpBodyFraming& framing, THttpContentDecoder& decoder);
    // Raw body bytes received (chunk data without its framing).
    std::int64_t Received() const { return m_received; }
    std::int64_t Total() const { return m_total; }
    // Bytes read past the body's end.
    bool LeftOver() const { return !m_ahead.empty(); }

private:
    THttpBodyOutcome ReadPlain(std::int64_t contentLength, THttpContentDecoder& decoder);
    THttpBodyOutcome ReadChunked(THttpContentDecoder& decoder);
    THttpBodyOutcome ReadChunkSize(std::uint64_t& size);
    THttpBodyOutcome ReadChunkData(std::uint64_t size, THttpContentDecoder& decoder);
    THttpBodyOutcome ReadLine(std::string& line);
    THttpBodyOutcome ReadTrailer();
    // Receives up to `count` more bytes into the read-ahead buffer.
    THttpBodyOutcome FillAhead(int count);
    // Receives into the block buffer; `outcome` tells why nothing came.
    int ReceiveBlock(int count, THttpBodyOutcome& outcome);
    bool Deliver(const char* bytes, std::size_t size, THttpContentDecoder& decoder);

    THttpBodySource& m_source;
    int m_timeout;
    Progress m_progress;
    std::vector<char> m_buffer;
    std::string m_ahead;
    std::int64_t m_received = 0;
    std::int64_t m_total = 0;
};
