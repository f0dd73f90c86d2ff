// libFuzzer target over body reading and decoding, fed from a fake connection: the first byte
// picks the framing (chunked, a Content-Length, or to the end of the connection) and the content
// coding (identity, deflate, gzip), the second how many bytes each receive hands out; the rest is
// what the server sent after the headers. Whatever it holds, reading never crashes, never takes
// more bytes than were sent, never decodes more than the cap, and a complete identity body of a
// given length is exactly that long.
//
//   build-fuzz/fuzz/HttpBodyFuzzer -max_total_time=300 /tmp/body-corpus
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "jqcontrols/HttpBodyReader.h"

namespace {

constexpr std::int64_t kCap = 1 << 20;

// A connection that has `bytes` and then closes, handing out at most `piece` bytes a receive.
class FakeConnection : public THttpBodySource {
public:
    FakeConnection(std::string_view bytes, int piece) : m_bytes(bytes), m_piece(piece) {}
    int Receive(void* buffer, int count, int) override {
        const std::size_t give =
            std::min({static_cast<std::size_t>(count), static_cast<std::size_t>(m_piece),
                      m_bytes.size() - m_at});
        std::memcpy(buffer, m_bytes.data() + m_at, give);
        m_at += give;
        return static_cast<int>(give);
    }
    bool Stalled() override { return false; }
    std::size_t Taken() const { return m_at; }

private:
    std::string_view m_bytes;
    int m_piece;
    std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int choice = data[0];
    const int piece = 1 + data[1] % 64 * 37;
    const std::string_view sent(reinterpret_cast<const char*>(data + 2), size - 2);
    THttpBodyFraming framing;
    framing.chunked = choice % 3 == 0;
    if (choice % 3 == 1) framing.contentLength = static_cast<std::int64_t>(sent.size() / 2);
    const TContentCoding coding = static_cast<TContentCoding>(choice / 3 % 3);
    std::int64_t decoded = 0;
    THttpContentDecoder decoder(coding, kCap, [&](const char*, std::size_t count) {
        decoded += static_cast<std::int64_t>(count);
        return true;
    });
    FakeConnection connection(sent, piece);
    std::int64_t lastPosition = 0;
    THttpBodyReader reader(connection, 0, 8192, [&](std::int64_t position, std::int64_t) {
        if (position < lastPosition) std::abort();
        lastPosition = position;
    });
    const THttpBodyOutcome outcome = reader.Read(framing, decoder);
    const bool whole = outcome == THttpBodyOutcome::Complete && decoder.Finish();
    if (connection.Taken() > sent.size() ||
        reader.Received() > static_cast<std::int64_t>(sent.size())) {
        std::abort();
    }
    if (decoded > kCap || decoded != decoder.Output()) std::abort();
    if (whole && coding == TContentCoding::Identity && framing.contentLength >= 0 &&
        decoded != framing.contentLength) {
        std::abort();
    }
    return 0;
}
