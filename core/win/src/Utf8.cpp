// The strict UTF-8 codec and the surrogate-aware helpers of UTF-16 text. Written out rather than
// left to iconv: XML files and paths are mostly plain ASCII, which the decoder widens 16 or 32
// bytes at a time, and the rules for invalid input must be the same wherever text is read.
#include <immintrin.h>

#include <algorithm>

#include "win/codepage.h"

namespace win {
namespace {

constexpr char16_t kReplacementCharacter = 0xFFFD;

// The sequence that starts at in[i]: its length and value, or length 0 when it is invalid.
std::size_t ReadSequence(const unsigned char* in, std::size_t i, std::size_t size,
                         char32_t& value) {
    const unsigned lead = in[i];
    std::size_t length = 0;
    char32_t minimum = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, minimum = 0x10000;
    }
    if (length == 0 || i + length > size) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const unsigned next = in[i + k];
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    if (value < minimum || value > 0x10FFFF || IsSurrogate(value)) return 0;
    return length;
}

// Where a decoder stands in the bytes and in the text it writes.
struct Utf8Cursor {
    const unsigned char* in;
    std::size_t i;     // the next byte to read
    std::size_t size;  // all the bytes: a sequence may run past the end of a chunk up to here
    char16_t* out;     // the next unit to write
    bool valid;        // no invalid byte met so far
};

// Decodes the sequences that start before `end`.
using ChunkDecoder = void (*)(Utf8Cursor& cursor, std::size_t end);

// Bytes decoded per step of DecodeUtf8: their text stays in the cache while it is written.
constexpr std::size_t kChunkBytes = 1 << 15;
constexpr std::size_t kLongestSequence = 4;

void WriteCodePoint(char32_t value, char16_t*& out) {
    if (value < 0x10000) {
        *out++ = static_cast<char16_t>(value);
        return;
    }
    value -= 0x10000;
    *out++ = static_cast<char16_t>(0xD800 + (value >> 10));
    *out++ = static_cast<char16_t>(0xDC00 + (value & 0x3FF));
}

void WriteInvalidByte(Utf8Cursor& cursor) {
    cursor.valid = false;
    *cursor.out++ = kReplacementCharacter;
    ++cursor.i;
}

// Every byte on its own through ReadSequence: the reference the vector paths are tested against.
void DecodeChunkPlain(Utf8Cursor& cursor, std::size_t end) {
    while (cursor.i < end) {
        if (cursor.in[cursor.i] < 0x80) {
            *cursor.out++ = cursor.in[cursor.i++];
            continue;
        }
        char32_t value = 0;
        const std::size_t length = ReadSequence(cursor.in, cursor.i, cursor.size, value);
        if (length == 0) {
            WriteInvalidByte(cursor);
            continue;
        }
        WriteCodePoint(value, cursor.out);
        cursor.i += length;
    }
}

bool IsContinuation(unsigned byte) {
    return (byte & 0xC0) == 0x80;
}

// The sequence at the cursor, which starts with a byte of 0x80 or more, judged as ReadSequence
// judges it: the lead byte alone picks the length and the range of values, so lead bytes that
// only start overlong forms or values past U+10FFFF (C0, C1, F5 to FF) and stray continuation
// bytes fail at once.
inline void DecodeSequence(Utf8Cursor& cursor) {
    const unsigned char* p = cursor.in + cursor.i;
    const std::size_t left = cursor.size - cursor.i;
    const unsigned lead = p[0];
    char32_t value = 0;
    std::size_t length = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (left >= 2 && IsContinuation(p[1])) {
            value = (lead & 0x1F) << 6 | (p[1] & 0x3F);
            length = 2;
        }
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        if (left >= 3 && IsContinuation(p[1]) && IsContinuation(p[2])) {
            value = (lead & 0x0F) << 12 | (p[1] & 0x3F) << 6 | (p[2] & 0x3F);
            if (value >= 0x800 && !IsSurrogate(value)) length = 3;
        }
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        if (left >= 4 && IsContinuation(p[1]) && IsContinuation(p[2]) && IsContinuation(p[3])) {
            value = (lead & 0x07) << 18 | (p[1] & 0x3F) << 12 | (p[2] & 0x3F) << 6 | (p[3] & 0x3F);
            if (value >= 0x10000 && value <= 0x10FFFF) length = 4;
        }
    }
    if (length == 0) {
        WriteInvalidByte(cursor);
        return;
    }
    WriteCodePoint(value, cursor.out);
    cursor.i += length;
}

// Both vector paths widen a whole vector of bytes to units and store it even when it holds
// non-ASCII bytes, then move past its ASCII start only: what was stored after that is written
// over. A vector is loaded only when it ends inside the chunk, so it never writes past the units
// the chunk may fill (each byte gives at most one unit).
void DecodeChunkSse2(Utf8Cursor& cursor, std::size_t end) {
    const __m128i zero = _mm_setzero_si128();
    while (cursor.i < end) {
        if (cursor.in[cursor.i] >= 0x80) {
            DecodeSequence(cursor);
            continue;
        }
        if (cursor.i + 16 > end) {
            *cursor.out++ = cursor.in[cursor.i++];
            continue;
        }
        const __m128i bytes =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(cursor.in + cursor.i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cursor.out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(cursor.out + 8),
                         _mm_unpackhi_epi8(bytes, zero));
        const auto nonAscii = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        const std::size_t ascii = nonAscii ? static_cast<std::size_t>(__builtin_ctz(nonAscii)) : 16;
        cursor.i += ascii;
        cursor.out += ascii;
    }
}

WIN_AVX2 void DecodeChunkAvx2(Utf8Cursor& cursor, std::size_t end) {
    while (cursor.i + 32 <= end) {
        if (cursor.in[cursor.i] >= 0x80) {
            DecodeSequence(cursor);
            continue;
        }
        const __m256i bytes =
            _mm256_loadu_si256(reinterpret_cast<const __m256i*>(cursor.in + cursor.i));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cursor.out),
                            _mm256_cvtepu8_epi16(_mm256_castsi256_si128(bytes)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(cursor.out + 16),
                            _mm256_cvtepu8_epi16(_mm256_extracti128_si256(bytes, 1)));
        const auto nonAscii = static_cast<unsigned>(_mm256_movemask_epi8(bytes));
        const std::size_t ascii = nonAscii ? static_cast<std::size_t>(__builtin_ctz(nonAscii)) : 32;
        cursor.i += ascii;
        cursor.out += ascii;
    }
    DecodeChunkSse2(cursor, end);
}

}  // namespace

char32_t ReadCodePoint(std::u16string_view text, std::size_t& i) {
    const char16_t unit = text[i++];
    if (!IsSurrogate(unit)) return unit;
    if (IsHighSurrogate(unit) && i < text.size() && IsLowSurrogate(text[i]))
        return 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (text[i++] - 0xDC00);
    return kNoCodePoint;
}

bool DecodeUtf8(std::string_view bytes, std::u16string& text, VectorWidth width) {
    width = std::min(width, WidestVectorWidth());
    const ChunkDecoder decode = width == VectorWidth::k256   ? DecodeChunkAvx2
                                : width == VectorWidth::k128 ? DecodeChunkSse2
                                                             : DecodeChunkPlain;
    Utf8Cursor cursor{reinterpret_cast<const unsigned char*>(bytes.data()), 0, bytes.size(),
                      nullptr, true};
    text.clear();
    text.reserve(bytes.size());
    // The text grows by one chunk at a time, so the units it is padded with while a chunk is
    // decoded are still in the cache when the decoder overwrites them.
    while (cursor.i < cursor.size) {
        const std::size_t used = text.size();
        const std::size_t end = std::min(cursor.size, cursor.i + kChunkBytes);
        text.resize(used + std::min(cursor.size - cursor.i, end - cursor.i + kLongestSequence));
        cursor.out = text.data() + used;
        decode(cursor, end);
        text.resize(static_cast<std::size_t>(cursor.out - text.data()));
    }
    return cursor.valid;
}

bool DecodeUtf8(std::string_view bytes, std::u16string& text) {
    return DecodeUtf8(bytes, text, WidestVectorWidth());
}

namespace {

// Appends the run of ASCII units that starts at text[i] as its bytes, in one step rather than a
// sequence at a time (XML text is mostly ASCII), and returns the index after the run.
std::size_t AppendAsciiRun(std::u16string_view text, std::size_t i, std::string& bytes) {
    const auto start = text.begin() + static_cast<std::ptrdiff_t>(i);
    const auto end = std::find_if(start, text.end(), [](char16_t unit) { return unit >= 0x80; });
    const std::size_t used = bytes.size();
    bytes.resize(used + static_cast<std::size_t>(end - start));
    std::transform(start, end, bytes.begin() + static_cast<std::ptrdiff_t>(used),
                   [](char16_t unit) { return static_cast<char>(unit); });
    return static_cast<std::size_t>(end - text.begin());
}

}  // namespace

bool EncodeUtf8(std::u16string_view text, std::string& bytes) {
    bytes.clear();
    bytes.reserve(text.size() + text.size() / 2);
    bool lossless = true;
    for (std::size_t i = 0; i < text.size();) {
        if (text[i] < 0x80) {
            i = AppendAsciiRun(text, i, bytes);
            continue;
        }
        const char32_t value = ReadCodePoint(text, i);
        if (value == kNoCodePoint) {
            bytes.push_back('?');
            lossless = false;
        } else if (value < 0x80) {
            bytes.push_back(static_cast<char>(value));
        } else if (value < 0x800) {
            bytes.push_back(static_cast<char>(0xC0 | (value >> 6)));
            bytes.push_back(static_cast<char>(0x80 | (value & 0x3F)));
        } else if (value < 0x10000) {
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

void AppendUtf16(char32_t value, std::u16string& out) {
    char16_t units[2];
    char16_t* end = units;
    WriteCodePoint(value, end);
    out.append(units, end);
}

std::size_t CutLength(std::u16string_view text, std::size_t maxUnits) {
    if (text.size() <= maxUnits) return text.size();
    if (maxUnits > 0 && IsHighSurrogate(text[maxUnits - 1]) && IsLowSurrogate(text[maxUnits]))
        return maxUnits - 1;
    return maxUnits;
}

std::size_t CutLength(std::string_view bytes, std::size_t maxBytes) {
    if (bytes.size() <= maxBytes) return bytes.size();
    std::size_t length = maxBytes;
    while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80) --length;
    return length;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
    std::u16string text;
    DecodeUtf8(bytes, text);
    return text;
}

std::string Utf16ToUtf8(std::u16string_view text) {
    std::string bytes;
    EncodeUtf8(text, bytes);
    return bytes;
}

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
