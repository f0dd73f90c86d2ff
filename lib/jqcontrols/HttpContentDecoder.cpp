#include "jqcontrols/HttpContentDecoder.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kOutputBlock = 64 * 1024;
// zlib's window bits: a zlib wrapper, raw deflate, and a gzip member (header, CRC-32, length).
constexpr int kZlibWindow = MAX_WBITS;
constexpr int kRawWindow = -MAX_WBITS;
constexpr int kGzipWindow = 16 + MAX_WBITS;

// RFC 1950: method 8 in the low bits of the first byte and a header that is a multiple of 31.
bool IsZlibHeader(unsigned char first, unsigned char second) {
    return (first & 0x0f) == 8 && ((first << 8) | second) % 31 == 0;
}

}  // namespace

struct THttpContentDecoder::Inflater {
    z_stream stream{};
    std::vector<unsigned char> output = std::vector<unsigned char>(kOutputBlock);
    ~Inflater() { inflateEnd(&stream); }
};

THttpContentDecoder::THttpContentDecoder(TContentCoding coding, std::int64_t maxOutput, Sink sink)
    : m_coding(coding), m_maxOutput(maxOutput), m_sink(std::move(sink)) {
    if (coding == TContentCoding::Unknown) m_failed = true;
    if (coding == TContentCoding::Gzip) StartInflate(kGzipWindow);
}

THttpContentDecoder::~THttpContentDecoder() = default;

bool THttpContentDecoder::Emit(const char* bytes, std::size_t size) {
    if (size == 0) return true;
    if (m_output + static_cast<std::int64_t>(size) > m_maxOutput || !m_sink(bytes, size)) {
        return Fail();
    }
    m_output += static_cast<std::int64_t>(size);
    return true;
}

bool THttpContentDecoder::StartInflate(int windowBits) {
    m_inflater = std::make_unique<Inflater>();
    if (inflateInit2(&m_inflater->stream, windowBits) != Z_OK) {
        m_inflater.reset();
        m_failed = true;
    }
    return !m_failed;
}

bool THttpContentDecoder::Fail() {
    m_failed = true;
    return false;
}

bool THttpContentDecoder::Inflate(const char* bytes, std::size_t size) {
    z_stream& stream = m_inflater->stream;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes));
    stream.avail_in = static_cast<uInt>(size);
    for (;;) {
        // Bytes after the end of the coded stream are garbage, not more content.
        if (m_ended) return stream.avail_in == 0 || Fail();
        stream.next_out = m_inflater->output.data();
        stream.avail_out = static_cast<uInt>(m_inflater->output.size());
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (result == Z_BUF_ERROR && stream.avail_in == 0) return true;
        if (result != Z_OK && result != Z_STREAM_END) return Fail();
        const std::size_t produced = m_inflater->output.size() - stream.avail_out;
        if (!Emit(reinterpret_cast<const char*>(m_inflater->output.data()), produced)) return false;
        if (result == Z_STREAM_END) {
            m_ended = true;
        } else if (stream.avail_in == 0 && stream.avail_out > 0) {
            return true;  // everything taken, nothing more to give out
        }
    }
}

bool THttpContentDecoder::Feed(const char* bytes, std::size_t size) {
    if (m_failed) return false;
    if (size == 0) return true;
    if (m_coding == TContentCoding::Identity) return Emit(bytes, size);
    if (m_coding == TContentCoding::Deflate && !m_inflater) {
        // The first two bytes decide between the zlib wrapper and raw deflate.
        while (m_pendingCount < 2 && size > 0) {
            m_pending[m_pendingCount++] = *bytes++;
            --size;
        }
        if (m_pendingCount < 2) return true;
        const bool wrapped = IsZlibHeader(static_cast<unsigned char>(m_pending[0]),
                                          static_cast<unsigned char>(m_pending[1]));
        if (!StartInflate(wrapped ? kZlibWindow : kRawWindow)) return false;
        if (!Inflate(m_pending, 2)) return false;
    }
    return Inflate(bytes, size);
}

bool THttpContentDecoder::Finish() {
    if (m_failed) return false;
    if (m_coding == TContentCoding::Identity) return true;
    // A coded body must hold a whole coded stream; an empty one holds none.
    return m_ended;
}
