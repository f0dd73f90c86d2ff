#include "base/xml/Base64.h"

#include <array>

namespace {

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineCharacters = 80;

// Each character's value in the alphabet, kNotInAlphabet for every other one below 256.
constexpr unsigned char kNotInAlphabet = 0xFF;
constexpr auto kSextets = [] {
    std::array<unsigned char, 256> sextets{};
    sextets.fill(kNotInAlphabet);
    for (unsigned value = 0; value < 64; ++value) sextets[kAlphabet[value]] = value;
    return sextets;
}();

unsigned SextetValue(char16_t c) {
    return c < kSextets.size() ? kSextets[c] : kNotInAlphabet;
}

// A character outside the alphabet counts as 0 in a group.
unsigned SextetOf(char16_t c) {
    const unsigned value = SextetValue(c);
    return value == kNotInAlphabet ? 0 : value;
}

// Decodes whole groups of four alphabet characters from text[i] on, and the line ends between
// them, while their three bytes fit below the last byte of `out`: the bulk of a text, done without
// the per-character steps. Returns the index of the first character not decoded.
INT DecodeWholeGroups(const WCHAR* text, INT i, INT length, BYTE* out, std::size_t capacity,
                      std::size_t& written) {
    while (written + 3 < capacity) {
        // A line end between groups is skipped, as anywhere.
        while (i < length && (text[i] == u'\r' || text[i] == u'\n')) ++i;
        if (i + 4 > length) break;
        const unsigned first = SextetValue(text[i]);
        const unsigned second = SextetValue(text[i + 1]);
        const unsigned third = SextetValue(text[i + 2]);
        const unsigned fourth = SextetValue(text[i + 3]);
        // A value of the alphabet has six bits; kNotInAlphabet has more.
        if ((first | second | third | fourth) > 63) break;
        const unsigned value = first << 18 | second << 12 | third << 6 | fourth;
        out[written++] = static_cast<BYTE>(value >> 16);
        out[written++] = static_cast<BYTE>(value >> 8);
        out[written++] = static_cast<BYTE>(value);
        i += 4;
    }
    return i;
}

}  // namespace

INT Base64Encode(INT count, const BYTE* bytes, WCHAR* out) {
    if (count < 0) count = 0;
    if (!out) return 4 * ((count + 2) / 3) + 2 * (4 * (count / 3) / 76) + 3;
    WCHAR* p = out;
    int line = 0;
    INT i = 0;
    for (; i + 3 <= count; i += 3) {
        const unsigned group = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        *p++ = kAlphabet[(group >> 18) & 63];
        *p++ = kAlphabet[(group >> 12) & 63];
        *p++ = kAlphabet[(group >> 6) & 63];
        *p++ = kAlphabet[group & 63];
        line += 4;
        if (line >= kLineCharacters) {
            *p++ = u'\r';
            *p++ = u'\n';
            line = 0;
        }
    }
    const INT rest = count - i;
    if (rest > 0) {
        const unsigned group = (bytes[i] << 16) | (rest == 2 ? bytes[i + 1] << 8 : 0);
        *p++ = kAlphabet[(group >> 18) & 63];
        *p++ = kAlphabet[(group >> 12) & 63];
        *p++ = rest == 2 ? kAlphabet[(group >> 6) & 63] : u'=';
        *p++ = u'=';
    }
    *p = 0;
    return static_cast<INT>(p - out);
}

std::size_t Base64DecodedCapacity(INT length) {
    return length <= 0 ? 1 : (static_cast<std::size_t>(length) + 3) / 4 * 3 + 1;
}

INT Base64Decode(BYTE* out, std::size_t capacity, const WCHAR* text, INT length) {
    if (!out || capacity == 0) return 0;
    std::size_t written = 0;
    auto put = [&](unsigned byte) {
        if (written + 1 < capacity) out[written++] = static_cast<BYTE>(byte);
    };
    if (text && length > 0) {
        WCHAR group[4];
        int filled = 0;
        for (INT i = 0; i < length; ++i) {
            if (filled == 0) {
                i = DecodeWholeGroups(text, i, length, out, capacity, written);
                if (i >= length) break;
            }
            const WCHAR c = text[i];
            if (c == u'\r' || c == u'\n') continue;
            group[filled++] = c;
            if (filled < 4) continue;
            filled = 0;
            const unsigned value = SextetOf(group[0]) << 18 | SextetOf(group[1]) << 12 |
                                   SextetOf(group[2]) << 6 | SextetOf(group[3]);
            put(value >> 16);
            if (group[2] == u'=') continue;
            put((value >> 8) & 0xFF);
            if (group[3] == u'=') continue;
            put(value & 0xFF);
        }
        // An unpadded last group: two characters give one byte, three give two.
        if (filled >= 2) {
            const unsigned value = SextetOf(group[0]) << 18 | SextetOf(group[1]) << 12 |
                                   (filled == 3 ? SextetOf(group[2]) << 6 : 0);
            put(value >> 16);
            if (filled == 3 && group[2] != u'=') put((value >> 8) & 0xFF);
        }
    }
    out[written] = 0;
    return static_cast<INT>(written);
}
