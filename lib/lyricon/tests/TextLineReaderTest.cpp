// How subtitle file images are split into lines.
#include <gtest/gtest.h>

#include "SubtitleTestSupport.h"
#include "TextLineReader.h"

namespace {

// Collects lines as UTF-8 until ReadLine answers false. The failing call adds nothing, so an empty
// file gives no lines while a lone break gives one empty line.
std::vector<std::string> AllLines(std::string_view bytes) {
    CTextLineReader reader(bytes);
    std::vector<std::string> lines;
    std::u16string line;
    while (reader.ReadLine(line)) lines.push_back(win::Utf16ToUtf8(line));
    return lines;
}

}  // namespace

TEST(TextLineReader, SplitsAtEveryLineEndInEveryEncoding) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* name;
        std::string bytes;
        Lines lines;
    };
    // Inputs holding NUL bytes are built with an explicit length, since a plain literal would end
    // at the first NUL; the count must follow an edit to the bytes. In the big-endian case it is
    // 10: two bytes of mark and four two-byte units. In the empty-lines case, "\n", "\r\n" and
    // "\r" after the first line each end one empty line, so CR LF counts as one break.
    const Case cases[] = {
        {"CR LF, LF and CR", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"empty lines are lines", "a\n\n\r\n\rb\n", {"a", "", "", "", "b"}},
        {"last line without a break", "a\nlast", {"a", "last"}},
        {"empty file", "", {}},
        {"only a break", "\n", {""}},
        {"UTF-8 byte-order mark is skipped",
         "\xEF\xBB\xBF"
         "a\nb",
         {"a", "b"}},
        {"invalid UTF-8 is Windows-1252", "caf\xE9\n\x80", {"caf\xC3\xA9", "\xE2\x82\xAC"}},
        {"UTF-16LE, LF only",
         subtitletest::Utf16LeFile("first\nsecond\nthird"),
         {"first", "second", "third"}},
        {"UTF-16LE, CR LF", subtitletest::Utf16LeFile("first\r\nsecond\r\n"), {"first", "second"}},
        {"UTF-16BE", std::string("\xFE\xFF\x00h\x00i\x00\n\x00!", 10), {"hi", "!"}},
        {"UTF-16 odd last byte is ignored", std::string("\xFF\xFEh\x00i\x00\x0A", 7), {"hi"}},
        {"UTF-16 byte-order mark only", "\xFF\xFE", {}},
        {"NUL characters are dropped", std::string("a\0b\n\0\0\n", 7), {"ab", ""}},
    };
    for (const Case& c : cases) EXPECT_EQ(AllLines(c.bytes), c.lines) << c.name;
}

TEST(TextLineReader, ReportsUtf16Files) {
    // The mark alone settles the answer: no text follows it and no line has been read.
    EXPECT_TRUE(CTextLineReader("\xFF\xFE").IsWide());
    EXPECT_TRUE(CTextLineReader("\xFE\xFF").IsWide());
    EXPECT_FALSE(CTextLineReader("\xEF\xBB\xBF").IsWide());
}

TEST(TextLineReader, LongLinesContinueAndKeepSurrogatePairsWhole) {
    const std::string clef = "\xF0\x9D\x84\x9E";  // one character, two UTF-16 units
    // A piece holds at most 1023 UTF-16 units. After 1022 letters one unit is left, but the clef
    // needs two, so the first piece stops at 1022 and the clef opens the next. The 2100 letters
    // split into 1023, 1023 and 54.
    const std::string bytes = std::string(1022, 'a') + clef + "b\n" + std::string(2100, 'c');
    const auto lines = AllLines(bytes);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], std::string(1022, 'a'));
    EXPECT_EQ(lines[1], clef + "b");
    EXPECT_EQ(lines[2], std::string(1023, 'c'));
    EXPECT_EQ(lines[3], std::string(1023, 'c'));
    EXPECT_EQ(lines[4], std::string(54, 'c'));
}

TEST(TextLineReader, PutBackRepeatsTheLastLine) {
    CTextLineReader reader("one\r\ntwo\nthree");
    std::u16string line;
    ASSERT_TRUE(reader.ReadLine(line));
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, u"two");
    // Only the latest line comes back: the next read gives "two" again, and the one after goes on
    // to "three".
    reader.PutBack();
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, u"two");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, u"three");
    EXPECT_FALSE(reader.ReadLine(line));
    // A read at the end clears the string, so "three" does not linger in it.
    EXPECT_TRUE(line.empty());
}

// Files saved in their author's Windows code page read as the author wrote them; text no code
// page fits better reads as Windows-1252.
TEST(TextLineReader, EightBitFilesReadInTheCodePageTheyWereWrittenIn) {
    struct Case {
        // Used to encode the sample and label failures; the reader gets only the bytes and has to
        // find the code page from them.
        const char* codePage;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"WINDOWS-1251",
         {"1", "00:00:01,000 --> 00:00:03,000",
          "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82, \xD0\xBA\xD0\xB0\xD0\xBA \xD1\x83 "
          "\xD1\x82\xD0\xB5\xD0\xB1\xD1\x8F \xD0\xB4\xD0\xB5\xD0\xBB\xD0\xB0 "
          "\xD1\x81\xD0\xB5\xD0\xB3\xD0\xBE\xD0\xB4\xD0\xBD\xD1\x8F?",
          "\xD0\xAF \xD0\xB4\xD1\x83\xD0\xBC\xD0\xB0\xD1\x8E, \xD1\x87\xD1\x82\xD0\xBE "
          "\xD0\xBC\xD1\x8B \xD0\xBF\xD0\xBE\xD0\xB9\xD0\xB4\xD1\x91\xD0\xBC \xD0\xB2 "
          "\xD0\xBA\xD0\xB8\xD0\xBD\xD0\xBE."}},
        {"GB18030",
         {"1", "00:00:01,000 --> 00:00:03,000",
          "\xE4\xBD\xA0\xE5\xA5\xBD\xEF\xBC\x8C\xE4\xBB\x8A\xE5\xA4\xA9\xE8\xBF\x87\xE5\xBE\x97"
          "\xE6\x80\x8E\xE4\xB9\x88\xE6\xA0\xB7\xEF\xBC\x9F",
          "\xE6\x88\x91\xE4\xBB\xAC\xE6\x99\x9A\xE4\xB8\x8A\xE4\xB8\x80\xE8\xB5\xB7\xE5\x8E\xBB"
          "\xE7\x9C\x8B\xE7\x94\xB5\xE5\xBD\xB1\xE5\x90\xA7\xE3\x80\x82"}},
        {"WINDOWS-1252",
         {"Caf\xC3\xA9 au lait, s'il vous pla\xC3\xAEt.", "O\xC3\xB9 est la gare?"}},
    };
    for (const Case& c : cases) {
        std::string text;
        // The last line gets a break too, which must not produce an extra empty line.
        for (const std::string& line : c.lines) text += line + "\n";
        std::string bytes;
        ASSERT_TRUE(win::EncodeText(c.codePage, win::Utf8ToUtf16(text), bytes)) << c.codePage;
        // Bytes that happened to be valid UTF-8 would not exercise the choice of a code page.
        ASSERT_FALSE(win::IsValidUtf8(bytes)) << c.codePage;
        EXPECT_EQ(AllLines(bytes), c.lines) << c.codePage;
    }
}
