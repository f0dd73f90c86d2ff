// THttpContentDecoder: decodes a response body's content coding (gzip, or deflate in its zlib or
// raw form) with zlib while the body arrives, handing the decoded bytes to a sink, so a coded body
// is never held whole in memory. An identity body passes through unchanged.
//
// It is strict where a silently shortened file would do harm: gzip's CRC-32 and length are
// checked, and any decoding error, a coded stream that ends early, bytes after its end, or more
// decoded output than the cap fail the body.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "jqcontrols/HttpResponseHeaders.h"

class THttpContentDecoder {
public:
    // Takes `size` decoded bytes; false stops the decoding (the target could not take them).
    using Sink = std::function<bool(const char* bytes, std::size_t size)>;

    THttpContentDecoder(TContentCoding coding, std::int64_t maxOutput, Sink sink);
    ~THttpContentDecoder();
    THttpContentDecoder(const THttpContentDecoder&) = delete;
    THttpContentDecoder& operator=(const THttpContentDecoder&) = delete;

    // False once the body is known to be bad (every later call is false too).
    bool Feed(const char* bytes, std::size_t size);
    // True when the body ended exactly where its coded stream did.
    bool Finish();
    std::int64_t Output() const { return m_output; }

private:
    bool Emit(const char* bytes, std::size_t size);
    bool Fail();
    bool StartInflate(int windowBits);
    bool Inflate(const char* bytes, std::size_t size);

    struct Inflater;
    TContentCoding m_coding;
    std::int64_t m_maxOutput;
    Sink m_sink;
    std::unique_ptr<Inflater> m_inflater;
    // The first byte of a deflate body, kept until the second tells zlib from raw deflate.
    char m_pending[2] = {};
    std::size_t m_pendingCount = 0;
    std::int64_t m_output = 0;
    bool m_ended = false;
    bool m_failed = false;
};
