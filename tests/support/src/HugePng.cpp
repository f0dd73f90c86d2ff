#include "testsupport/HugePng.h"

namespace testsupport {
namespace {

// Bits written into bytes as deflate packs them: the first bit in the lowest bit of a byte.
class BitWriter {
public:
    // Writes `count` bits of `value`, its lowest bit first (deflate's numbers).
    void Number(std::uint32_t value, int count) {
        for (int i = 0; i < count; ++i) Bit((value >> i) & 1);
    }
    // Writes a Huffman code of `count` bits, its highest bit first.
    void Code(std::uint32_t code, int count) {
        for (int i = count - 1; i >= 0; --i) Bit((code >> i) & 1);
    }
    std::string& Bytes() { return m_bytes; }

private:
    void Bit(std::uint32_t bit) {
        if (m_used == 0) m_bytes.push_back(0);
        m_bytes.back() = static_cast<char>(m_bytes.back() | (bit << m_used));
        m_used = (m_used + 1) % 8;
    }
    std::string m_bytes;
    int m_used = 0;
};

std::uint32_t Crc32(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<std::uint8_t>(byte);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

std::string BigEndian32(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
            static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
    return BigEndian32(static_cast<std::uint32_t>(data.size())) + type + data +
           BigEndian32(Crc32(type + data));
}

}  // namespace

std::string TransparentPng(std::uint32_t width, std::uint32_t height) {
    const std::uint64_t rowBytes = 1 + std::uint64_t{width} * 4;  // a filter byte and the pixels
    const std::uint64_t total = rowBytes * height;
    BitWriter deflate;
    deflate.Number(1, 1);   // the last block,
    deflate.Number(1, 2);   // of fixed codes
    deflate.Code(0x30, 8);  // literal 0
    for (std::uint64_t copied = 1; copied + 258 <= total; copied += 258) {
        deflate.Code(0xC5, 8);  // length 258 (symbol 285)
        deflate.Code(0, 5);     // distance 1
    }
    for (std::uint64_t left = (total - 1) % 258; left > 0; --left) deflate.Code(0x30, 8);
    deflate.Code(0, 7);  // end of block
    const std::uint32_t adler = static_cast<std::uint32_t>(total % 65521) << 16 | 1;
    const std::string header = BigEndian32(width) + BigEndian32(height) + "\x08\x06" +
                               std::string(3, '\0');  // 8 bits, RGBA, deflate, no interlace
    return "\x89PNG\r\n\x1A\n" + Chunk("IHDR", header) +
           Chunk("IDAT", "\x78\x01" + deflate.Bytes() + BigEndian32(adler)) + Chunk("IEND", "");
}

}  // namespace testsupport
