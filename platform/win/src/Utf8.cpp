// The strict UTF-8 codec and the surrogate-aware helpers of UTF-16 text. Written out rather than
// left to iconv: XML files and paths are mostly plain ASCII, which this decodes eight bytes at a
// time, and the rules for invalid input must be the same wherever text is read.
#include <cstring>

#include "win/codepage.h"

namespace win {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// The sequence that starts at in[i]: its length and value, or length 0 when it is invalid.
std::size_t ReadSequence(const unsigned char* in, std::size_t i, std::size_t size,
                         char32_t& value) {
    const unsigned lead = in[i];
    std::size_t length = 0;
    // The smallest value that needs this length. Anything below it is an overlong form, such as C0
    // 80 for zero, and is refused.
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    // Length 0 here means a stray continuation byte or a lead of F8 and up; the other test catches
    // a sequence cut off by the end of the input.
    if (length == 0 || i + length > size) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned next = in[i + k];
        if ((next & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: E2 82 AC goes 2, 0x82, 0x20AC.
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || IsSurrogate(value)) return 0;
    return length;
}

}  // namespace

// Needs i within the text, and moves it past the one or two units read. D83D DE00 gives 0x10000 +
// 0xF400 + 0x200 = 0x1F600.
char32_t ReadCodePoint(std::u16string_view text, std::size_t& i) {
    const char16_t unit = text[i++];
    if (!IsSurrogate(unit)) return unit;
    if (IsHighSurrogate(unit) && i < text.size() && IsLowSurrogate(text[i]))
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i++] - 0xDC00);
    // A lone surrogate uses up just its own unit, so the unit after it is read afresh.
    return kNoCodePoint;
}

bool DecodeUtf8(std::string_view bytes, std::u16string& text) {
    // Room enough for any input: a byte yields at most one unit, since four bytes make two units
    // and an invalid byte makes one. The writes below rely on this, and the text is cut to its
    // real length at the end.
    text.resize(bytes.size());
    char16_t* out = text.data();
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t size = bytes.size();
    bool valid = true;
    std::size_t i = 0;
    while (i < size) {
        while (i + 8 <= size) {  // a run of plain ASCII, eight bytes at a time
            std::uint64_t word;
            // Copied rather than read through a cast pointer, because in + i need not be aligned
            // for a 64-bit word.
            std::memcpy(&word, in + i, sizeof word);
            // One set top bit means a byte outside ASCII somewhere in the eight; the code below
            // then goes on one character at a time.
            if (word & 0x8080808080808080ull) break;
            for (int k = 0; k < 8; ++k) out[k] = in[i + k];
            out += 8;
            i += 8;
        }
        if (i >= size) break;
        if (in[i] < 0x80) {
            *out++ = static_cast<char16_t>(in[i++]);
            continue;
        }
        char32_t value = 0;
        const std::size_t length = ReadSequence(in, i, size, value);
        if (length == 0) {
            valid = false;
            *out++ = kReplacementCharacter;
            // Steps over one byte only, so valid text after a broken sequence is kept: E2 82 41
            // becomes two replacement characters and "A".
            ++i;
            continue;
        }
        if (value >= 0x10000) {
            // The 20 bits left are split in two halves: 0x1F600 leaves 0xF600, giving D83D and
            // DE00.
            value -= 0x10000;
            *out++ = static_cast<char16_t>(0xD800 + (value >> 10));
            *out++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
        } else {
            *out++ = static_cast<char16_t>(value);
        }
        i += length;
    }
    text.resize(static_cast<std::size_t>(out - text.data()));
    return valid;
}

bool EncodeUtf8(std::u16string_view text, std::string& bytes) {
    bytes.clear();
    // A first estimate of one and a half bytes per unit; text that needs up to three makes the
    // string grow.
    bytes.reserve(text.size() + text.size() / 2);
    bool lossless = true;
    for (std::size_t i = 0; i < text.size();) {
        const char32_t value = ReadCodePoint(text, i);
        if (value == kNoCodePoint) {
            // A lone surrogate has no UTF-8 form, so it becomes a question mark and the result
            // reports the loss.
            bytes.push_back('?');
            lossless = false;
        } else if (value < 0x80) {
            bytes.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (value >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
            // Four, six and six bits: 0x20AC becomes E2 82 AC.
            bytes.push_back(static_cast<char>(0xE0 | (value >> 12)));
            bytes.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else {
            bytes.push_back(static_cast<char>(0xF0 | (value >> 18)));
            bytes.push_back(static_cast<char>(0x80 | ((value >> 12) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | ((value >> 6) & 0x3F)));
            bytes.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        }
    }
    return lossless;
}

// Expects a value up to 0x10FFFF and does not check it; a surrogate value is appended as it
// stands.
void AppendUtf16(char32_t value, std::u16string& out) {
    if (value < 0x10000) {
        out.push_back(static_cast<char16_t>(value));
        return;
    }
    value -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (value >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (value & 0x3FF)));
}

std::size_t CutLength(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) return text.size();
    // Never parts a surrogate pair: "a" followed by D83D DE00, cut at 2 units, keeps only the "a".
    if (maxUnits > 0 && IsHighSurrogate(text[maxUnits - 1]) && IsLowSurrogate(text[maxUnits]))
        return maxUnits - 1;
    return maxUnits;
}

std::size_t CutLength(std::string_view bytes, std::size_t maxBytes) {
    if (bytes.size() <= maxBytes) return bytes.size();
    // Looks at the first byte to be left out and steps back while it continues a character. For
    // "a" followed by E2 82 AC and a limit of 3, the length goes 3, 2, 1. It can reach 0 when the
    // first character does not fit.
    std::size_t length = maxBytes;
    while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) --length;
    return length;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string text;
    // The verdict is dropped: invalid bytes show up only as replacement characters.
    DecodeUtf8(bytes, text);
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string bytes;
    EncodeUtf8(text, bytes);
    return bytes;
}

// Uses the same sequence check as DecodeUtf8, so both agree on what is valid, but stops at the
// first error and builds no text. Empty input is valid.
bool IsValidUtf8(std::string_view bytes) {
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.data());
    for (std::size_t i = 0; i < bytes.size();) {
        if (in[i] < 0x80) {
            ++i;
            continue;
        }
        char32_t value = 0;
        const std::size_t length = ReadSequence(in, i, bytes.size(), value);
        if (length == 0) return false;
        i += length;
    }
    return true;
}

}  // namespace win
