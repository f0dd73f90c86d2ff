/*
 * Checks the conversions between UTF-16 and UTF-8, Windows-1252 and encodings chosen by name, and
 * the cutting of text to a length. Invalid input is expected to be replaced, with conversion going
 * on after it. The table kConversions feeds two tests that first record the result of each entry,
 * then demand the same result after other conversions and from several threads.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "win/codepage.h"

using namespace win;

TEST(CodePage, Utf8RoundTripsAllPlanes) {
    const std::string utf8 = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xAC";  // A é € 🎬
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    // U+1F3AC less 0x10000 is 0xF3AC: its upper ten bits, 0x3C, give 0xD83C and its lower ten,
    // 0x3AC, give 0xDFAC.
    EXPECT_EQ(utf16, (std::u16string{u'A', 0xE9, 0x20AC, 0xD83C, 0xDFAC}));
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(CodePage, InvalidUtf8BecomesReplacementCharacterAndDecodingGoesOn) {
    // The literal is split because \xFFb would be read as one hexadecimal escape.
    EXPECT_EQ(Utf8ToUtf16("a\xFF"
                          "b"),
              (std::u16string{u'a', 0xFFFD, u'b'}));
    // A sequence cut short is replaced byte by byte: the lead lacks its third byte, then 0x82 is a
    // stray continuation, hence two replacements.
    EXPECT_EQ(Utf8ToUtf16("a\xE2\x82"), (std::u16string{u'a', 0xFFFD, 0xFFFD}));
}

TEST(CodePage, AnsiIsWindows1252) {
    EXPECT_EQ(AnsiToUtf16("\x80\xE9"), (std::u16string{0x20AC, 0xE9}));
    bool lossy = true;
    EXPECT_EQ(Utf16ToAnsi(u"\u20AC\u00E9", &lossy), "\x80\xE9");
    EXPECT_FALSE(lossy);
}

TEST(CodePage, UnencodableCharactersBecomeQuestionMarksAndSetLossFlag) {
    bool lossy = false;
    // A Cyrillic letter, a character outside the BMP (one '?' for its pair) and a lone surrogate.
    const std::u16string text{u'a', 0x0416, u'b', 0xD83C, 0xDFAC, u'c', 0xDC00, u'd'};
    EXPECT_EQ(Utf16ToAnsi(text, &lossy), "a?b?c?d");
    EXPECT_TRUE(lossy);
}

TEST(CodePage, UnknownEncodingNameIsReported) {
    // Starts filled to show that a failed call empties it.
    std::u16string text = u"keep";
    EXPECT_FALSE(DecodeText("NO-SUCH-ENCODING", "abc", text));
    EXPECT_TRUE(text.empty());
    std::string bytes;
    EXPECT_FALSE(EncodeText("NO-SUCH-ENCODING", u"abc", bytes));
}

TEST(CodePage, LongTextCrossesConversionChunks) {
    std::string utf8;
    for (int i = 0; i < 5000; ++i) utf8 += "\xE2\x82\xAC";
    const std::u16string utf16 = Utf8ToUtf16(utf8);
    EXPECT_EQ(utf16.size(), 5000u);
    EXPECT_EQ(Utf16ToUtf8(utf16), utf8);
}

TEST(CodePage, ValidUtf8Check) {
    struct Case {
        const char* bytes;
        bool valid;
    };
    // The overlong, surrogate and too large sequences have well-formed bytes but decode to 0x2F,
    // 0xD800 and 0x110000, so the range check in ReadSequence is what rejects them.
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF0\x9F\x8E\xAC", true},
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // past U+10FFFF
        {"\xE2\x82", false},          // cut short
        {"\x80", false},              // stray continuation byte
    };
    for (const Case& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(CodePage, Utf8CodecReportsWhatItReplaced) {
    std::u16string text;
    // 31 bytes, too short for the 32-byte loop: one step of 16, then 13 ASCII bytes singly, then
    // the two-byte sequence.
    EXPECT_TRUE(DecodeUtf8("plain ASCII over eight bytes \xC3\xA9", text));
    EXPECT_EQ(text, u"plain ASCII over eight bytes \u00E9");
    EXPECT_FALSE(DecodeUtf8("0123456789\xC0\xAF", text));  // overlong, after an ASCII run
    EXPECT_EQ(text, (std::u16string(u"0123456789") + char16_t{0xFFFD} + char16_t{0xFFFD}));

    std::string bytes;
    EXPECT_TRUE(EncodeUtf8(u"\u00E9\U0001F3AC", bytes));
    EXPECT_EQ(bytes, "\xC3\xA9\xF0\x9F\x8E\xAC");
    EXPECT_FALSE(EncodeUtf8(std::u16string{u'a', 0xDC00, u'b', 0xD800}, bytes));
    EXPECT_EQ(bytes, "a?b?");
}

TEST(CodePage, CutLengthNeverSplitsASurrogatePair) {
    const std::u16string pair{u'a', 0xD83C, 0xDFAC, u'b'};  // a 🎬 b
    const std::u16string lone{u'a', 0xD83C, u'b'};
    struct Case {
        const std::u16string* text;
        std::size_t maxUnits;
        std::size_t length;
    };
    // Cutting the pair text at 2 would fall between 0xD83C and 0xDFAC, so the length drops to 1.
    const Case cases[] = {
        {&pair, 10, 4}, {&pair, 4, 4}, {&pair, 3, 3}, {&pair, 2, 1},
        {&pair, 1, 1},  {&pair, 0, 0}, {&lone, 2, 2},  // a lone high surrogate is no pair
    };
    for (const Case& c : cases)
        EXPECT_EQ(CutLength(*c.text, c.maxUnits), c.length) << "max " << c.maxUnits;
}

TEST(CodePage, CutLengthNeverEndsInsideAUtf8Sequence) {
    const std::string text =
        "a\xE2\x82\xAC"
        "b";  // a € b
    // Indexed by the limit: 2 and 3 fall inside the euro sign, which fills bytes 1 to 3, and step
    // back to 1; 6 exceeds the five bytes.
    const std::size_t lengths[] = {0, 1, 1, 1, 4, 5, 5};
    for (std::size_t maxBytes = 0; maxBytes < std::size(lengths); ++maxBytes)
        EXPECT_EQ(CutLength(text, maxBytes), lengths[maxBytes]) << "max " << maxBytes;
}

// Conversions keep their converters open between calls: a converter handed on must start again
// from the initial state, whatever the conversion before it left (a UTF-7 text cut off inside
// a shifted run, bytes that are not text), and converters used by several threads at once must
// each convert their own text.
namespace {

// The two fields are separate inputs and need not match: the Windows-1252 entry encodes a letter
// its bytes do not contain.
struct Conversion {
    const char* encoding;
    std::string bytes;    // decoded
    std::u16string text;  // encoded
};

std::u16string Decoded(const Conversion& c) {
    std::u16string text;
    EXPECT_TRUE(DecodeText(c.encoding, c.bytes, text)) << c.encoding;
    return text;
}

std::string Encoded(const Conversion& c) {
    std::string bytes;
    // A replaced character is no failure here: the Windows-1252 text holds U+0416, which that
    // encoding lacks.
    EXPECT_TRUE(EncodeText(c.encoding, c.text, bytes)) << c.encoding;
    return bytes;
}

// In UTF-7, AOk is base64 for 18 bits: the first 16 are 0x00E9, the last two are filler.
const Conversion kConversions[] = {
    {"UTF-7", "+AOk", u"\u00E9"},       // a shifted run cut off at the end
    {"UTF-7", "a+AOk-b", u"a\u00E9b"},  // a shifted run ended
    {"UTF-7", "ab", u"ab"},             // nothing shifted
    {"WINDOWS-1252", "\x80\x81\xE9", u"\u20AC\u00E9\u0416"},
    {"ISO-8859-5", "\xB6", u"\u0416"},
};

}  // namespace

TEST(CodePage, ConversionsGiveTheSameResultAfterAnyOtherConversion) {
    std::vector<std::u16string> decoded;
    std::vector<std::string> encoded;
    for (const Conversion& c : kConversions) {
        decoded.push_back(Decoded(c));
        encoded.push_back(Encoded(c));
    }
    // Fixed values for some entries, since the comparisons below only show that results stay the
    // same.
    EXPECT_EQ(decoded[1], u"a\u00E9b");
    EXPECT_EQ(decoded[2], u"ab");
    EXPECT_EQ(encoded[1], "a+AOk-b");
    for (std::size_t before = 0; before < std::size(kConversions); ++before) {
        for (std::size_t after = 0; after < std::size(kConversions); ++after) {
            // Results are dropped: these calls only put the converters to use before the pair's
            // second entry, for all 25 ordered pairs.
            Decoded(kConversions[before]);
            Encoded(kConversions[before]);
            EXPECT_EQ(Decoded(kConversions[after]), decoded[after]) << before << " " << after;
            EXPECT_EQ(Encoded(kConversions[after]), encoded[after]) << before << " " << after;
        }
    }
}

TEST(CodePage, ThreadsConvertingAtOnceEachGetTheirOwnResult) {
    std::vector<std::u16string> decoded;
    std::vector<std::string> encoded;
    for (const Conversion& c : kConversions) {
        decoded.push_back(Decoded(c));
        encoded.push_back(Encoded(c));
    }
    constexpr int kThreads = 6;
    constexpr int kRounds = 200;
    // One counter per thread, so no two threads write the same element and no lock is needed; it
    // is read after the joins.
    std::vector<int> wrong(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < kRounds; ++round) {
                // In the same round neighbouring threads take different entries, while threads 0
                // and 5 share one, so both mixed and equal encodings are tried.
                const std::size_t i = static_cast<std::size_t>(t + round) % std::size(kConversions);
                std::u16string text;
                std::string bytes;
                DecodeText(kConversions[i].encoding, kConversions[i].bytes, text);
                EncodeText(kConversions[i].encoding, kConversions[i].text, bytes);
                if (text != decoded[i] || bytes != encoded[i]) ++wrong[static_cast<std::size_t>(t)];
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(kThreads, 0));
}
