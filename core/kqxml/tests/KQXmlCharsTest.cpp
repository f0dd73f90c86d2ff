// Character classes and text routines of the document model.
#include <gtest/gtest.h>

#include "kqcontrols/KQXmlChars.h"
#include "kqcontrols/KQXmlText.h"

namespace {

TEST(XMLCharClasses, ClassBytesFollowAppendixB) {
    struct Case {
        char16_t character;
        std::uint8_t classByte;
    };
    // Many rows sit at the edge of a range: the first and last surrogate with the character after
    // them, 0xFFFD next to 0xFFFE, and the control characters around tab and line feed. A change
    // to a class boundary shows up here first.
    const Case cases[] = {
        {0x0000, 0x00}, {0x0008, 0x00}, {0x0009, 0x40}, {0x000A, 0x40}, {0x000B, 0x00},
        {0x000D, 0x40}, {0x001F, 0x00}, {u' ', 0x40},   {u'-', 0xC0},   {u'.', 0xC0},
        {u':', 0xC0},   {u'_', 0xC0},   {u'/', 0x40},   {u'0', 0xC4},   {u'A', 0xD1},
        {u'z', 0xD1},   {0x00B7, 0xE0}, {0x0300, 0xC2}, {0x4E00, 0xD8}, {0x3007, 0xD8},
        {0x0E50, 0xC4}, {0xD800, 0x00}, {0xDFFF, 0x00}, {0xE000, 0x40}, {0xFFFD, 0x40},
        {0xFFFE, 0x00}, {0xFFFF, 0x00}, {0x00D7, 0x40}, {0x00C0, 0xD1}, {0x3005, 0xE0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XMLCharClass(c.character), c.classByte) << std::hex << int(c.character);
}

// The flag of XMLIsName asks about the first position of a name: a hyphen or a digit is refused
// there but accepted further on, while colon and underscore pass in both roles.
TEST(XMLCharClasses, NameAndCharacterTests) {
    EXPECT_TRUE(XMLIsName(u':', true));
    EXPECT_TRUE(XMLIsName(u'_', true));
    EXPECT_FALSE(XMLIsName(u'-', true));
    EXPECT_TRUE(XMLIsName(u'-', false));
    EXPECT_FALSE(XMLIsName(u'1', true));
    EXPECT_TRUE(XMLIsName(u'1', false));
    EXPECT_FALSE(XMLIsChar(0xFFFE));
    // Every surrogate is tried, and the assertion stops at the first failure instead of reporting
    // up to 2048 of them.
    for (char32_t c = 0xD800; c <= 0xDFFF; ++c) ASSERT_FALSE(XMLIsChar(static_cast<char16_t>(c)));
    EXPECT_TRUE(XMLIsLetter(0x4E00));
    EXPECT_FALSE(XMLIsLetter(0x0300));
    const char16_t white[] = {u'\t', u'\n', u'\r', u' '};
    for (char16_t c : white) EXPECT_TRUE(XMLIsWhiteSpace(c));
    // The no-break space is no XML white space, so trimming must keep it; the vertical tab is none
    // either.
    EXPECT_FALSE(XMLIsWhiteSpace(0x00A0));
    EXPECT_FALSE(XMLIsWhiteSpace(0x000B));
}

TEST(XMLTextRoutines, EscapeText) {
    struct Case {
        QString input;
        bool apostrophe;
        QString expected;
    };
    // The break rows pin the pairing rule: CR LF and LF LF each give one reference, but LF CR LF
    // gives two, because only one following break is absorbed. The first two rows differ in the
    // flag alone.
    const Case cases[] = {
        {u"a'b"_qs, true, u"a&apos;b"_qs},
        {u"a'b"_qs, false, u"a'b"_qs},
        {u"<a & \"b\">"_qs, false, u"&lt;a &amp; &quot;b&quot;&gt;"_qs},
        {u"x\r\ny"_qs, true, u"x&#10;y"_qs},
        {u"x\n\ny"_qs, true, u"x&#10;y"_qs},
        {u"x\n\r\ny"_qs, true, u"x&#10;&#10;y"_qs},
        {u"x\ry"_qs, true, u"x&#10;y"_qs},
        {QString(), true, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(XMLEscapeText(c.input, c.apostrophe), c.expected);
}

TEST(XMLTextRoutines, LineBreaksAndTrim) {
    // The first CR stands by itself and the second forms a pair with the LF, hence two line feeds
    // and not three.
    EXPECT_EQ(XMLNormalizeLineBreaks(u"a\r\r\nb"_qs), u"a\n\nb"_qs);
    EXPECT_EQ(XMLNormalizeLineBreaks(u"a\rb\r\nc\n"_qs), u"a\nb\nc\n"_qs);
    EXPECT_EQ(XMLExpandLineBreaks(u"a\nb\n"_qs), u"a\r\nb\r\n"_qs);
    EXPECT_EQ(XMLTrim(u" \t\r\n a b \n"_qs), u"a b"_qs);
    EXPECT_EQ(XMLTrim(u" \t\n "_qs), QString());
    EXPECT_EQ(XMLTrim(u"\u00A0a"_qs), u"\u00A0a"_qs);
}

TEST(XMLTextRoutines, EntitiesMatchExactly) {
    struct Case {
        const char* name;
        bool found;
        char16_t character;
    };
    // "AMP" fails on case alone, and "euro" lies outside the Latin-1 range that the table covers.
    // "nbsp" and "yuml" are the two ends of that table, so an offset error would show at one of
    // them.
    const Case cases[] = {{"amp", true, u'&'},  {"quot", true, u'"'},   {"apos", true, u'\''},
                          {"lt", true, u'<'},   {"gt", true, u'>'},     {"nbsp", true, 0xA0},
                          {"yuml", true, 0xFF}, {"eacute", true, 0xE9}, {"Eacute", true, 0xC9},
                          {"AMP", false, 0},    {"euro", false, 0},     {"", false, 0}};
    for (const Case& c : cases) {
        char16_t character = 0;
        EXPECT_EQ(XMLLookupEntity(QString::fromLatin1(c.name), character), c.found) << c.name;
        // Rows that are not found carry 0 only as a filler, so it is not compared.
        if (c.found) {
            EXPECT_EQ(character, c.character) << c.name;
        }
    }
}

TEST(XMLTextRoutines, EncodingNamesIgnoreCase) {
    struct Case {
        const char* name;
        std::int32_t codePage;
    };
    const Case cases[] = {{"UTF-8", 65001},       {"utf-8", 65001},       {"Windows-1252", 1252},
                          {"WINDOWS-1252", 1252}, {"shift-jis", 932},     {"utf-16", 1200},
                          {"ISO-8859-9", 28599},  {"iso-2022-jp", 50220}, {"EUC-JP", 51932},
                          {"windows-1250", 1250}, {"windows-1258", 1258}, {"iso-8859-1", 28591}};
    for (const Case& c : cases) {
        // No encoding has the value -7, so it tells a written result from an untouched one; the
        // second loop relies on it to show that a miss leaves the argument alone.
        std::int32_t codePage = -7;
        EXPECT_TRUE(EncodingToCodePage(QString::fromLatin1(c.name), codePage)) << c.name;
        EXPECT_EQ(codePage, c.codePage) << c.name;
    }
    // Near misses: common short forms are not aliases, and 1259 is one past the last Windows page
    // in the table.
    for (const char* unknown : {"utf8", "latin1", "windows-1259", ""}) {
        std::int32_t codePage = -7;
        EXPECT_FALSE(EncodingToCodePage(QString::fromLatin1(unknown), codePage)) << unknown;
        EXPECT_EQ(codePage, -7);
    }
}

TEST(XMLTextRoutines, NamesCompareWithoutAsciiCase) {
    EXPECT_TRUE(XMLSameName(u"LanguageResource"_qs, u"languageRESOURCE"_qs));
    // Capital and small e-acute stay different, since only A to Z are folded.
    EXPECT_FALSE(XMLSameName(u"\u00C9"_qs, u"\u00E9"_qs));
    EXPECT_FALSE(XMLSameName(u"ab"_qs, u"abc"_qs));
}

}  // namespace
