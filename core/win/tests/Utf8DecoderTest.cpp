// The UTF-8 decoder's vector paths (SSE2 and AVX2) against the plain path that decodes every byte
// on its own: the same text and the same answer on valid, random and hostile bytes, at every
// alignment of the input and around the ends of the vectors and of the decoder's 32 KB steps.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "win/codepage.h"

using namespace win;

namespace {

const VectorWidth kVectorWidths[] = {VectorWidth::k128, VectorWidth::k256};

// Sequences that are invalid or easy to get wrong, each on its own.
const char* const kHostile[] = {
    "\xC3",              // cut short
    "\xE2\x82",          // cut short
    "\xF0\x9F\x8E",      // cut short
    "\x80",              // stray continuation byte
    "\xBF\xBF",          // stray continuation bytes
    "\xC0\xAF",          // overlong '/'
    "\xC1\xBF",          // overlong
    "\xE0\x80\xAF",      // overlong
    "\xE0\x9F\xBF",      // overlong, just below U+0800
    "\xF0\x80\x80\xAF",  // overlong
    "\xF0\x8F\xBF\xBF",  // overlong, just below U+10000
    "\xED\xA0\x80",      // high surrogate
    "\xED\xBF\xBF",      // low surrogate
    "\xF4\x90\x80\x80",  // past U+10FFFF
    "\xF5\x80\x80\x80",  // lead byte of values past U+10FFFF
    "\xF8\x88\x80\x80\x80",
    "\xFE",
    "\xFF",
    "\xC3\x28",          // lead byte without its continuation
    "\xE2\x28\xA1",      // broken in the middle
    "\xF0\x9F\x28\xAC",  // broken in the middle
    "\xDF\xBF",          // U+07FF, the last two-byte value
    "\xEF\xBF\xBF",      // U+FFFF
    "\xEE\x80\x80",      // U+E000, just past the surrogates
    "\xF4\x8F\xBF\xBF",  // U+10FFFF
    "\xF0\x90\x80\x80",  // U+10000
};

void ExpectSameAsPlain(std::string_view bytes, const std::string& what) {
    std::u16string expected;
    const bool expectedValid = DecodeUtf8(bytes, expected, VectorWidth::kNone);
    for (VectorWidth width : kVectorWidths) {
        std::u16string text = u"left over";
        const bool valid = DecodeUtf8(bytes, text, width);
        ASSERT_EQ(valid, expectedValid) << what << " width " << static_cast<int>(width);
        ASSERT_EQ(text, expected) << what << " width " << static_cast<int>(width);
    }
}

// Random pieces: ASCII runs as long as several vectors, valid sequences of every length, hostile
// ones and random bytes.
std::string RandomBytes(std::mt19937& random, std::size_t pieces) {
    std::string bytes;
    for (std::size_t n = 0; n < pieces; ++n) {
        switch (random() % 5) {
            case 0:
                bytes.append(random() % 70, static_cast<char>('a' + random() % 26));
                break;
            case 1: {
                std::u16string unit{static_cast<char16_t>(0x80 + random() % 0xD780)};
                bytes += Utf16ToUtf8(unit);
                break;
            }
            case 2:
                bytes += "\xF0\x9F\x8E\xAC";
                break;
            case 3:
                bytes += kHostile[random() % std::size(kHostile)];
                break;
            default:
                bytes.push_back(static_cast<char>(random()));
        }
    }
    return bytes;
}

}  // namespace

TEST(Utf8Decoder, WidthsGiveTheSameTextOnRandomBytesAtEveryAlignment) {
    std::mt19937 random(16);
    for (int round = 0; round < 400; ++round) {
        const std::string bytes = RandomBytes(random, 1 + random() % 40);
        for (std::size_t offset = 0; offset < 32; ++offset) {
            const std::string shifted = std::string(offset, 'x') + bytes;
            ExpectSameAsPlain(
                std::string_view(shifted).substr(offset),
                "round " + std::to_string(round) + " offset " + std::to_string(offset));
        }
    }
}

TEST(Utf8Decoder, WidthsGiveTheSameTextForHostileSequencesAtEveryPositionOfAVector) {
    for (const char* hostile : kHostile) {
        for (std::size_t before = 0; before <= 70; ++before) {
            for (std::size_t after : {0, 1, 15, 16, 17, 31, 32, 33}) {
                const std::string bytes =
                    std::string(before, 'a') + hostile + std::string(after, 'b');
                ExpectSameAsPlain(bytes, std::string("before ") + std::to_string(before) +
                                             " after " + std::to_string(after));
            }
        }
    }
}

TEST(Utf8Decoder, WidthsGiveTheSameTextAcrossTheDecodersSteps) {
    constexpr std::size_t kStep = 1 << 15;
    std::mt19937 random(7);
    for (const char* hostile : kHostile) {
        for (std::size_t at = kStep - 6; at <= kStep + 2; ++at) {
            std::string bytes = std::string(at, 'a') + hostile + "\xC3\xA9";
            bytes += std::string(kStep - 40, 'b') + RandomBytes(random, 30);
            ExpectSameAsPlain(bytes, std::string("at ") + std::to_string(at));
        }
    }
}

TEST(Utf8Decoder, EveryWidthDecodesTheSameKnownText) {
    struct Case {
        std::string bytes;
        std::u16string text;
        bool valid;
    };
    const std::string ascii40(40, 'a');
    const std::u16string ascii40Text(40, u'a');
    const std::u16string bad2 = {0xFFFD, 0xFFFD};
    const std::u16string bad3 = {0xFFFD, 0xFFFD, 0xFFFD};
    const std::u16string bad4 = {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD};
    const Case cases[] = {
        {ascii40 + "\xC3\xA9" + ascii40, ascii40Text + u"\u00E9" + ascii40Text, true},
        {ascii40 + "\xF0\x9F\x8E\xAC", ascii40Text + u"\U0001F3AC", true},
        {ascii40 + "\xC0\xAF", ascii40Text + bad2, false},
        {ascii40 + "\xED\xA0\x80", ascii40Text + bad3, false},
        {ascii40 + "\xF4\x90\x80\x80", ascii40Text + bad4, false},
        {ascii40 + "\xF0\x9F\x8E", ascii40Text + bad3, false},
        {ascii40 + "\xE2\x28\xA1" + ascii40,
         ascii40Text + char16_t{0xFFFD} + u"(" + char16_t{0xFFFD} + ascii40Text, false},
    };
    for (const Case& c : cases) {
        for (VectorWidth width : {VectorWidth::kNone, VectorWidth::k128, VectorWidth::k256}) {
            std::u16string text;
            EXPECT_EQ(DecodeUtf8(c.bytes, text, width), c.valid);
            EXPECT_EQ(text, c.text) << "width " << static_cast<int>(width);
        }
    }
}
