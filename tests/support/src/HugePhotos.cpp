#include "testsupport/HugePhotos.h"

#include <algorithm>

namespace testsupport {
namespace {

std::string BigEndian16(std::uint32_t value) {
    return {static_cast<char>(value >> 8), static_cast<char>(value)};
}

// A JPEG marker segment: the marker and its length (which counts itself), then the data.
std::string Segment(char marker, const std::string& data) {
    return std::string{'\xFF', marker} + BigEndian16(static_cast<std::uint32_t>(data.size() + 2)) +
           data;
}

// The bits of a JPEG scan, the first in the highest bit of a byte; a byte of eight 1s is followed
// by a 0 byte, and the last byte is filled with 1s.
class BitWriter {
public:
    void Zeros(std::uint64_t count) {
        for (; m_used != 0 && count > 0; --count) Bit(0);
        m_bytes.append(static_cast<std::size_t>(count / 8), '\0');
        for (count %= 8; count > 0; --count) Bit(0);
    }
    // A Huffman code of `length` bits and `extraBits` bits of `extra` after it.
    void Code(std::uint32_t code, int length, int extraBits, std::uint64_t extra) {
        for (int i = length - 1; i >= 0; --i) Bit((code >> i) & 1);
        for (int i = extraBits - 1; i >= 0; --i) Bit((extra >> i) & 1);
    }
    std::string Finish() {
        while (m_used != 0) Bit(1);
        return m_bytes;
    }

private:
    void Bit(std::uint32_t bit) {
        m_byte = static_cast<std::uint8_t>(m_byte << 1 | bit);
        if (++m_used < 8) return;
        m_bytes += static_cast<char>(m_byte);
        if (m_byte == 0xFF) m_bytes += '\0';
        m_byte = 0;
        m_used = 0;
    }
    std::string m_bytes;
    std::uint8_t m_byte = 0;
    int m_used = 0;
};

void PutLittle(std::string& bytes, std::size_t at, std::uint32_t value, int count) {
    for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A TIFF directory entry of `type` (3 SHORT, 4 LONG) and `count` values: one value held in the
// entry itself, or the offset of the values.
std::string Entry(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
                  std::uint32_t valueOrOffset) {
    std::string entry(12, '\0');
    PutLittle(entry, 0, tag, 2);
    PutLittle(entry, 2, type, 2);
    PutLittle(entry, 4, count, 4);
    PutLittle(entry, 8, valueOrOffset, type == 3 && count == 1 ? 2 : 4);
    return entry;
}

}  // namespace

std::string GreyProgressiveJpeg(std::uint32_t width, std::uint32_t height) {
    // Every quantiser 1; every coefficient 0, which is 128 in each of Y, Cb and Cr.
    const std::string quantisers = std::string(1, '\0') + std::string(64, '\1');
    const std::string frame =
        std::string(1, '\x08') + BigEndian16(height) + BigEndian16(width) +
        std::string{'\x03', '\x01', '\x22', '\0', '\x02', '\x11', '\0', '\x03', '\x11', '\0'};
    std::string file =
        std::string{'\xFF', '\xD8'} + Segment('\xDB', quantisers) + Segment('\xC2', frame);
    // The first scan, of the averages: DC table 0 with one code of one bit, "0", for the
    // difference category 0; one bit a block, minimum coded unit by unit.
    file += Segment('\xC4', std::string(1, '\0') + std::string(1, '\1') + std::string(15, '\0') +
                                std::string(1, '\0'));
    file += Segment(
        '\xDA', std::string{'\x03', '\x01', '\0', '\x02', '\0', '\x03', '\0', '\0', '\0', '\0'});
    const std::uint64_t units = ((width + 15) / 16) * ((height + 15) / 16);
    BitWriter averages;
    averages.Zeros(units * 6);  // four blocks of brightness, one of each colour plane
    file += averages.Finish();
    // Then one scan of each component's other 63 coefficients, all 0: runs of blocks that end at
    // once, as many as a code says (EOBRUN), so that the picture's scans are complete.
    for (int component = 1; component <= 3; ++component) {
        const std::uint64_t side = component == 1 ? 8 : 16;  // pixels a block's side covers
        const std::uint64_t blocks = ((width + side - 1) / side) * ((height + side - 1) / side);
        // The longest run a code gives, 2^14 + 16383, coded "0"; the rest of 2^r + n, coded "10".
        constexpr std::uint64_t kLongest = (1 << 15) - 1;
        const std::uint64_t rest = blocks % kLongest;
        int restBits = 0;
        while (rest >> (restBits + 1)) ++restBits;
        file += Segment('\xC4', std::string(1, '\x10') + std::string{'\1', '\1'} +
                                    std::string(14, '\0') +
                                    std::string{'\xE0', static_cast<char>(restBits << 4)});
        file += Segment(
            '\xDA', std::string{'\x01', static_cast<char>(component), '\0', '\x01', '\x3F', '\0'});
        BitWriter runs;
        for (std::uint64_t run = 0; run < blocks / kLongest; ++run) runs.Code(0, 1, 14, 16383);
        if (rest > 0) runs.Code(2, 2, restBits, rest - (std::uint64_t{1} << restBits));
        file += runs.Finish();
    }
    return file + std::string{'\xFF', '\xD9'};
}

std::string GreyTiff(std::uint32_t width, std::uint32_t height, std::uint32_t rowsPerStrip) {
    // A row of 3 x width bytes of 128: runs of 128 (the header byte -127), then the rest.
    std::string row;
    const std::uint32_t rowBytes = 3 * width;
    for (std::uint32_t left = rowBytes; left > 0;) {
        const std::uint32_t run = left < 128 ? left : 128;
        row += static_cast<char>(run == 1 ? 0 : 257 - run);
        row += '\x80';
        left -= run;
    }
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    constexpr std::uint16_t kEntries = 10;
    const std::uint32_t directory = 8;
    const std::uint32_t bitsAt = directory + 2 + 12 * kEntries + 4;
    const std::uint32_t offsetsAt = bitsAt + 6;
    const std::uint32_t countsAt = offsetsAt + 4 * strips;
    const std::uint32_t dataAt = countsAt + 4 * strips;
    std::string file("II*\0", 4);
    file += std::string(4, '\0');
    PutLittle(file, 4, directory, 4);
    file += std::string{static_cast<char>(kEntries), '\0'};
    file += Entry(256, 4, 1, width) + Entry(257, 4, 1, height) + Entry(258, 3, 3, bitsAt) +
            Entry(259, 3, 1, 32773) + Entry(262, 3, 1, 2) + Entry(273, 4, strips, offsetsAt) +
            Entry(277, 3, 1, 3) + Entry(278, 4, 1, rowsPerStrip) + Entry(279, 4, strips, countsAt) +
            Entry(284, 3, 1, 1);
    file += std::string(4, '\0');  // no next directory
    file += std::string{'\x08', '\0', '\x08', '\0', '\x08', '\0'};
    std::string offsets(4 * strips, '\0'), bytes(4 * strips, '\0');
    std::uint32_t at = dataAt;
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        const std::uint32_t rows = std::min(rowsPerStrip, height - strip * rowsPerStrip);
        const std::uint32_t size = rows * static_cast<std::uint32_t>(row.size());
        PutLittle(offsets, 4 * strip, at, 4);
        PutLittle(bytes, 4 * strip, size, 4);
        at += size;
    }
    file += offsets + bytes;
    if (strips == 1) {  // one value is held in its entry itself
        file.replace(directory + 2 + 12 * 5 + 8, 4, offsets);
        file.replace(directory + 2 + 12 * 8 + 8, 4, bytes);
    }
    file.reserve(at);
    for (std::uint32_t y = 0; y < height; ++y) file += row;
    return file;
}

}  // namespace testsupport
