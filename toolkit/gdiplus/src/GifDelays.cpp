/*
 * Walks a GIF's blocks with a bounds-checked cursor and collects the delay of each image, leaving
 * the pixels undecoded. A graphic control extension sets a pending delay, and the next image takes
 * it and resets it to 0. The walk ends at the trailer, at an unknown block or where the bytes run
 * out, and the delays gathered so far are returned.
 */
#include "GifDelays.h"

namespace gdiplus {

namespace {

// Reads a GIF's blocks without decoding pixels; every read is checked against the bytes present.
class GifWalker {
public:
    explicit GifWalker(std::string_view bytes) : m_bytes(bytes) {}

    bool Skip(std::size_t count) {
        // The position never passes the end, so this subtraction cannot wrap, as position plus a
        // huge count could.
        if (count > m_bytes.size() - m_position) return false;
        m_position += count;
        return true;
    }
    bool Byte(unsigned& value) {
        if (m_position >= m_bytes.size()) return false;
        value = static_cast<unsigned char>(m_bytes[m_position++]);
        return true;
    }
    // Skips a chain of data sub-blocks up to and including its terminator.
    bool SkipSubBlocks() {
        unsigned length = 0;
        while (Byte(length) && length != 0) {
            if (!Skip(length)) return false;
        }
        return length == 0 && m_position <= m_bytes.size();
    }
    const unsigned char* Here() const {
        return reinterpret_cast<const unsigned char*>(m_bytes.data()) + m_position;
    }
    std::size_t Left() const { return m_bytes.size() - m_position; }

private:
    std::string_view m_bytes;
    std::size_t m_position = 0;
};

constexpr unsigned kExtension = 0x21;
constexpr unsigned kImage = 0x2C;
constexpr unsigned kTrailer = 0x3B;
constexpr unsigned kGraphicControl = 0xF9;

// Three bytes a colour, 2 to 256 colours: flags 0x82 give 3 << 3 = 24 bytes for eight colours.
std::size_t ColourTableBytes(unsigned flags) {
    return (flags & 0x80) ? 3u << ((flags & 7) + 1) : 0;
}

}  // namespace

std::vector<int> GifFrameDelays(std::string_view bytes) {
    std::vector<int> delays;
    GifWalker walker(bytes);
    if (walker.Left() < 13 || !walker.Skip(10)) return delays;
    unsigned screenFlags = 0;
    if (!walker.Byte(screenFlags) || !walker.Skip(2 + ColourTableBytes(screenFlags))) return delays;
    int pendingDelay = 0;
    unsigned block = 0;
    while (walker.Byte(block) && block != kTrailer) {
        if (block == kExtension) {
            unsigned label = 0;
            if (!walker.Byte(label)) break;
            // Only peeked at, so SkipSubBlocks still starts on the length byte. The delay is
            // little-endian: 04 00 0A 00 gives 10.
            if (label == kGraphicControl && walker.Left() >= 4 && walker.Here()[0] >= 4)
                pendingDelay = walker.Here()[2] | (walker.Here()[3] << 8);
            if (!walker.SkipSubBlocks()) break;
        } else if (block == kImage) {
            unsigned imageFlags = 0;
            // Position and size fill the eight bytes; the extra one after the colour table is the
            // LZW code size.
            if (!walker.Skip(8) || !walker.Byte(imageFlags) ||
                !walker.Skip(ColourTableBytes(imageFlags) + 1) || !walker.SkipSubBlocks()) {
                break;
            }
            delays.push_back(pendingDelay);
            pendingDelay = 0;
        } else {
            break;
        }
    }
    return delays;
}

}  // namespace gdiplus
