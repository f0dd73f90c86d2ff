// How subtitle file images are split into lines.
#include <gtest/gtest.h>

#include "SubtitleTestSupport.h"
#include "TextLineReader.h"

namespace {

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
    EXPECT_TRUE(CTextLineReader("\xFF\xFE").IsWide());
    EXPECT_TRUE(CTextLineReader("\xFE\xFF").IsWide());
    EXPECT_FALSE(CTextLineReader("\xEF\xBB\xBF").IsWide());
}

TEST(TextLineReader, LongLinesContinueAndKeepSurrogatePairsWhole) {
    const std::string clef = "\xF0\x9D\x84\x9E";  // one character, two UTF-16 units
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
    reader.PutBack();
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, u"two");
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, u"three");
    EXPECT_FALSE(reader.ReadLine(line));
    EXPECT_TRUE(line.empty());
}
