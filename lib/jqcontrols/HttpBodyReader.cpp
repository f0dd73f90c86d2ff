/*
 * Pulls one response body from the source and pushes it into the decoder. Read picks the path:
 * ReadPlain loops over blocks, while ReadChunked alternates size line, data and line break until a
 * zero size leads to the trailer. Size lines, breaks and trailer fields pass through m_ahead; bulk
 * data goes through m_buffer, after whatever part of the chunk m_ahead already caught. Deliver
 * counts each body byte in m_received. The counters are not reset between calls, so a reader
 * serves a single body.
 */
#include "jqcontrols/HttpBodyReader.h"

#include <algorithm>

#include "jqcontrols/ChunkSize.h"
#include "jqcontrols/HttpResponseHeaders.h"

namespace {

constexpr int kDefaultBufferSize = 8192;
// A line around chunk data (the break after it, a trailer field) longer than this is refused.
constexpr std::size_t kMaxFramingLine = 8192;

}  // namespace

THttpBodyReader::THttpBodyReader(THttpBodySource& source, int timeout, int bufferSize,
                                 Progress progress)
    : m_source(source),
      m_timeout(timeout),
      m_progress(std::move(progress)),
      m_buffer(static_cast<std::size_t>(bufferSize > 0 ? bufferSize : kDefaultBufferSize)) {}

THttpBodyOutcome THttpBodyReader::Read(const THttpBodyFraming& framing,
                                       THttpContentDecoder& decoder) {
    // Chunked framing wins over any length. For a plain body an unknown length of -1 becomes a
    // total of 0, while ReadPlain still gets the -1.
    if (framing.chunked) return ReadChunked(decoder);
    m_total = std::max<std::int64_t>(framing.contentLength, 0);
    return ReadPlain(framing.contentLength, decoder);
}

// Leaves `outcome` alone when bytes arrive, so callers preset it to Complete. `count` must not
// exceed the size of m_buffer.
int THttpBodyReader::ReceiveBlock(int count, THttpBodyOutcome& outcome) {
    const int got = m_source.Receive(m_buffer.data(), count, m_timeout);
    if (got == 0) outcome = THttpBodyOutcome::Incomplete;
    if (got < 0) {
        outcome = m_source.Stalled() ? THttpBodyOutcome::TimedOut : THttpBodyOutcome::Incomplete;
    }
    return got;
}

bool THttpBodyReader::Deliver(const char* bytes, std::size_t size, THttpContentDecoder& decoder) {
    // Counted before decoding: a block the decoder refuses is part of Received() but gets no
    // progress call.
    m_received += static_cast<std::int64_t>(size);
    if (!decoder.Feed(bytes, size)) return false;
    if (m_progress) m_progress(m_received, m_total);
    return true;
}

THttpBodyOutcome THttpBodyReader::ReadPlain(std::int64_t contentLength,
                                            THttpContentDecoder& decoder) {
    const bool bounded = contentLength >= 0;
    while (!bounded || m_received < contentLength) {
        std::int64_t want = static_cast<std::int64_t>(m_buffer.size());
        // Stops the last receive at the body's end: with 8192-byte blocks and a length of 10000, a
        // full first block leaves 1808 to ask for. A length of 0 skips the loop and waits for
        // nothing.
        if (bounded) want = std::min(want, contentLength - m_received);
        THttpBodyOutcome ended = THttpBodyOutcome::Complete;
        const int got = ReceiveBlock(static_cast<int>(want), ended);
        // Without a length the body ends where the data does: at the close or the time-out.
        if (got <= 0) return bounded ? ended : THttpBodyOutcome::Complete;
        if (!Deliver(m_buffer.data(), static_cast<std::size_t>(got), decoder)) {
            return THttpBodyOutcome::Invalid;
        }
    }
    return THttpBodyOutcome::Complete;
}

THttpBodyOutcome THttpBodyReader::FillAhead(int count) {
    THttpBodyOutcome ended = THttpBodyOutcome::Complete;
    const int most = std::min<int>(kChunkSizePeek, static_cast<int>(m_buffer.size()));
    // Fewer bytes than asked still count as Complete, so callers parse again and loop.
    const int got = ReceiveBlock(std::min(count, most), ended);
    if (got > 0) m_ahead.append(m_buffer.data(), static_cast<std::size_t>(got));
    return ended;
}

THttpBodyOutcome THttpBodyReader::ReadChunked(THttpContentDecoder& decoder) {
    for (;;) {
        std::uint64_t size = 0;
        THttpBodyOutcome outcome = ReadChunkSize(size);
        if (outcome != THttpBodyOutcome::Complete) return outcome;
        if (size == 0) return ReadTrailer();
        // Raised before the data is read, so the position reported to the progress callback stays
        // within the total.
        m_total += static_cast<std::int64_t>(size);
        outcome = ReadChunkData(size, decoder);
        if (outcome != THttpBodyOutcome::Complete) return outcome;
    }
}

THttpBodyOutcome THttpBodyReader::ReadChunkSize(std::uint64_t& size) {
    for (;;) {
        std::size_t consumed = 0;
        // Parses m_ahead from its start each round, since a size line may have come in part; bytes
        // behind a found line stay for ReadChunkData.
        switch (ParseChunkSize(m_ahead.data(), m_ahead.size(), size, consumed)) {
            case TChunkSizeLine::Found:
                m_ahead.erase(0, consumed);
                return THttpBodyOutcome::Complete;
            case TChunkSizeLine::Invalid:
                return THttpBodyOutcome::Invalid;
            case TChunkSizeLine::Incomplete:
                break;
        }
        const THttpBodyOutcome filled =
            FillAhead(kChunkSizePeek - static_cast<int>(m_ahead.size()));
        if (filled != THttpBodyOutcome::Complete) return filled;
    }
}

THttpBodyOutcome THttpBodyReader::ReadChunkData(std::uint64_t size, THttpContentDecoder& decoder) {
    std::uint64_t left = size;
    // What the read-ahead buffer already holds of this chunk first.
    const std::size_t buffered =
        static_cast<std::size_t>(std::min<std::uint64_t>(left, m_ahead.size()));
    // With size 5 and m_ahead holding "hello", a line break and the next size line, "hello" is
    // delivered from here, `left` drops to 0 and ReadLine finds the break at position 0.
    if (buffered > 0) {
        const std::string head = m_ahead.substr(0, buffered);
        m_ahead.erase(0, buffered);
        left -= buffered;
        if (!Deliver(head.data(), head.size(), decoder)) return THttpBodyOutcome::Invalid;
    }
    while (left > 0) {
        // Limited to the chunk's remainder, so m_buffer never takes in the line break or the next
        // size line.
        const auto want = static_cast<int>(std::min<std::uint64_t>(left, m_buffer.size()));
        THttpBodyOutcome ended = THttpBodyOutcome::Complete;
        const int got = ReceiveBlock(want, ended);
        if (got <= 0) return ended;
        left -= static_cast<std::uint64_t>(got);
        if (!Deliver(m_buffer.data(), static_cast<std::size_t>(got), decoder)) {
            return THttpBodyOutcome::Invalid;
        }
    }
    // The data ends with a line break and nothing else.
    std::string line;
    const THttpBodyOutcome outcome = ReadLine(line);
    if (outcome != THttpBodyOutcome::Complete) return outcome;
    return line.empty() ? THttpBodyOutcome::Complete : THttpBodyOutcome::Invalid;
}

THttpBodyOutcome THttpBodyReader::ReadLine(std::string& line) {
    for (;;) {
        const std::size_t end = m_ahead.find("\r\n");
        if (end != std::string::npos) {
            line = m_ahead.substr(0, end);
            m_ahead.erase(0, end + 2);
            return THttpBodyOutcome::Complete;
        }
        if (m_ahead.size() > kMaxFramingLine) return THttpBodyOutcome::Invalid;
        const THttpBodyOutcome filled = FillAhead(kChunkSizePeek);
        if (filled != THttpBodyOutcome::Complete) return filled;
    }
}

// Trailer fields after the last chunk are read and dropped, up to the empty line that ends the
// response, so that a kept connection starts the next response clean.
THttpBodyOutcome THttpBodyReader::ReadTrailer() {
    // The bound leaves room for kMaxLines fields and the empty line after them.
    for (std::size_t lines = 0; lines <= THttpResponseHeaders::kMaxLines; ++lines) {
        std::string line;
        const THttpBodyOutcome outcome = ReadLine(line);
        if (outcome != THttpBodyOutcome::Complete) return outcome;
        if (line.empty()) return THttpBodyOutcome::Complete;
    }
    return THttpBodyOutcome::Invalid;
}
