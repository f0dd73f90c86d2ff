#include "base/xml/Base64.h"

namespace {

constexpr char16_t kAlphabet[] =
    u"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int kLineCharacters = 80;

unsigned SextetOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<unsigned>(c - u'A');
    if (c >= u'a' && c <= u'z') return static_cast<unsigned>(c - u'a' + 26);
    if (c >= u'0' && c <= u'9') return static_cast<unsigned>(c - u'0' + 52);
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return 0;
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
