// The text stream: byte-order marks and code pages, push-back, positions, indentation, and the
// reading of character and entity references.
#include <gtest/gtest.h>

#include <string>

#include "kqcontrols/KQXmlException.h"
#include "kqcontrols/KQXmlReader.h"
#include "kqcontrols/KQXmlTextStream.h"
#include "vcl/Stream.h"

namespace {

// The bytes of a literal, zeros included.
template <std::size_t N>
std::string Bytes(const char (&literal)[N]) {
    // N counts the literal's terminating zero, so N - 1 drops just that one. Passing the length
    // keeps zeros inside the text, where construction from a plain pointer would stop at the
    // first.
    return std::string(literal, N - 1);
}

// Members are destroyed in reverse order, so text is released while the memory stream it points to
// still exists. Keep bytes declared first.
struct ReadStream {
    TMemoryStream bytes;
    XmlPtr<TXMLTextStream> text;

    ReadStream(const std::string& input, std::int32_t codePage) {
        bytes.WriteBuffer(input.data(), static_cast<std::int64_t>(input.size()));
        // Writing leaves the position at the end of the data, so without this rewind the text
        // stream would find nothing to read.
        bytes.SetPosition(0);
        text = XmlPtr<TXMLTextStream>(
            new TXMLTextStream(&bytes, codePage, TXMLTextStream::Mode::Read));
    }

    std::u16string ReadAll() {
        std::u16string result;
        // Collects UTF-16 units, not code points: U+1F600 arrives through two ReadChar calls as a
        // surrogate pair.
        for (char16_t c = 0; text->ReadChar(c);) result += c;
        return result;
    }
};

std::string Written(std::int32_t codePage, std::uint8_t format, void (*write)(IXMLTextStream*)) {
    TMemoryStream bytes;
    // These 12 bytes are there to be lost: the exact comparisons in the tests hold only if opening
    // in Write mode discards them.
    bytes.WriteBuffer("old contents", 12);
    {
        XmlPtr<TXMLTextStream> text(
            new TXMLTextStream(&bytes, codePage, TXMLTextStream::Mode::Write));
        text->SetOutputFormat(format);
        write(text.Get());
        text->Flush();
    }
    // The explicit size matters because UTF-16 and UTF-32 output contains zero bytes.
    return std::string(static_cast<const char*>(bytes.Memory()),
                       static_cast<std::size_t>(bytes.Size()));
}

TEST(XMLTextStream, ByteOrderMarksDecideTheEncoding) {
    struct Case {
        std::string bytes;
        std::int32_t callerCodePage;
        std::u16string text;
        std::int32_t codePage;
    };
    // A mark overrides the caller's code page; without one the caller's stays, even 0. FF FE 00 00
    // also begins with the UTF-16 mark, so all four bytes must be examined before choosing 1200
    // over 12000. A UTF-8 sequence cut off by the end of input yields U+FFFD. Some literals are
    // split because a hex escape would swallow a following letter a as another digit.
    const Case cases[] = {
        {Bytes("\xFF\xFE"
               "a\0\xE9\0"),
         65001, u"a\u00E9", 1200},
        {Bytes("\xFE\xFF\0a\0\xE9"), 65001, u"a\u00E9", 1201},
        {"\xEF\xBB\xBF"
         "a\xC3\xA9",
         1252, u"a\u00E9", 65001},
        {std::string("\xFF\xFE\0\0a\0\0\0\x00\xF6\x01\0", 12), 65001, u"a\U0001F600", 12000},
        {"a\xC3\xA9", 65001, u"a\u00E9", 65001},
        {"a\xE9\x80", 1252, u"a\u00E9\u20AC", 1252},
        {"a\xE9", 0, u"a\u00E9", 0},
        {"a\xE9", 65001, u"a\uFFFD", 65001},
        {"\xF0\x9F\x98\x80", 65001, u"\U0001F600", 65001},
    };
    for (const Case& c : cases) {
        ReadStream stream(c.bytes, c.callerCodePage);
        EXPECT_EQ(stream.ReadAll(), c.text) << c.bytes;
        EXPECT_EQ(stream.text->GetCodePage(), c.codePage) << c.bytes;
    }
}

TEST(XMLTextStream, CodePageSwitchesMidStream) {
    ReadStream stream("ab\xC3\xA9|\xC3\xA9", 65001);
    char16_t c = 0;
    // Four characters take five bytes here, since C3 A9 is one character in UTF-8.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(stream.text->ReadChar(c));
    EXPECT_EQ(c, u'|');
    // The same two bytes now decode as two characters. This works only if nothing after the bar
    // was already decoded under the old code page.
    stream.text->SetCodePage(1252);
    EXPECT_EQ(stream.ReadAll(), u"\u00C3\u00A9");
}

// Five bytes: the mark, one whole unit for a, and a lone b that has no second half.
TEST(XMLTextStream, OddTrailingByteOfUtf16BecomesReplacement) {
    ReadStream stream(std::string("\xFF\xFE"
                                  "a\0b",
                                  5),
                      65001);
    EXPECT_EQ(stream.ReadAll(), u"a\uFFFD");
}

TEST(XMLTextStream, PushBackAndPositions) {
    ReadStream stream("ab\ncd", 65001);
    char16_t c = 0;
    ASSERT_TRUE(stream.text->ReadChar(c));
    ASSERT_TRUE(stream.text->ReadChar(c));
    EXPECT_EQ(stream.text->GetPosition(), 2);
    stream.text->UndoRead();
    stream.text->UndoRead();  // counts as one
    EXPECT_EQ(stream.text->GetPosition(), 1);
    ASSERT_TRUE(stream.text->ReadChar(c));
    EXPECT_EQ(c, u'b');
    // The b just read had itself been pushed back. Pushing it back again is accepted here, and the
    // error comes only from the next read.
    stream.text->UndoRead();
    EXPECT_THROW(stream.text->ReadChar(c), EXMLException);

    ReadStream lines("ab\ncd", 65001);
    // The reads take a, b, the line break and c, so one break has passed and one character of the
    // second line is consumed. The unread d is therefore absent from CurrentLineText.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(lines.text->ReadChar(c));
    EXPECT_EQ(lines.text->Line(), 1);
    EXPECT_EQ(lines.text->Column(), 1);
    EXPECT_EQ(lines.text->CurrentLineText(), u"c"_qs);
}

TEST(XMLTextStream, OnlyOneUndoLevelErrorCarriesItsCodes) {
    ReadStream stream("a", 65001);
    try {
        // Nothing has been read yet, so there is no previous character to return.
        stream.text->GetPreviousChar();
        FAIL();
    } catch (const EXMLException& error) {
        EXPECT_EQ(error.DOMCode(), 5);
        EXPECT_EQ(error.ErrorCode(), 23);
        EXPECT_EQ(error.Message(), u"Internal error: Only one undo level is supported"_qs);
    }
}

TEST(XMLTextStream, WritingTruncatesAndWritesMarks) {
    // The lambda captures nothing, which lets it convert to the plain function pointer Written
    // takes.
    auto write = [](IXMLTextStream* text) { text->WriteString(u"a\u00E9"_qs); };
    EXPECT_EQ(Written(65001, 0, write),
              "\xEF\xBB\xBF"
              "a\xC3\xA9");
    EXPECT_EQ(Written(1200, 0, write), std::string("\xFF\xFE"
                                                   "a\0\xE9\0",
                                                   6));
    // Code pages 1252 and 0 get no mark, only one byte per character.
    EXPECT_EQ(Written(1252, 0, write), "a\xE9");
    EXPECT_EQ(Written(0, 0, write), "a\xE9");
    EXPECT_EQ(Written(12000, 0, write), std::string("\xFF\xFE\0\0a\0\0\0\xE9\0\0\0", 12));
}

TEST(XMLTextStream, WriteIndentPerOutputFormat) {
    auto atLevelThree = [](IXMLTextStream* text) {
        for (int i = 0; i < 4; ++i) text->IncreaseIndent();  // from -1 to 3
        text->WriteIndent(false);
    };
    const std::string mark = "\xEF\xBB\xBF";
    // Format 0 writes nothing, 1 only the line break, and 2 adds two spaces per level, so level 3
    // gives six.
    EXPECT_EQ(Written(65001, 0, atLevelThree), mark);
    EXPECT_EQ(Written(65001, 1, atLevelThree), mark + "\r\n");
    EXPECT_EQ(Written(65001, 2, atLevelThree), mark + "\r\n      ");
    auto backAtTop = [](IXMLTextStream* text) {
        text->IncreaseIndent();  // -1 to 0: the top level, no break before the first child
        text->WriteIndent(false);
        text->IncreaseIndent();
        text->DecreaseIndent();  // back to 0: a break is due, without indentation
        text->WriteIndent(false);
        text->WriteIndent(true);
    };
    // Three WriteIndent calls give two breaks, because the first one writes nothing.
    EXPECT_EQ(Written(65001, 2, backAtTop), mark + "\r\n\r\n");
}

TEST(XMLTextStream, BufferCollectsAndRemembersTheLastTake) {
    ReadStream stream("", 65001);
    // The range covers the literal's whole array, terminating zero included, so the zero has to be
    // skipped.
    for (char16_t c : u"name")
        if (c) stream.text->AppendToBuffer(c);
    EXPECT_EQ(stream.text->BufferLength(), 4);
    QString taken;
    stream.text->TakeBuffer(taken);
    EXPECT_EQ(taken, u"name"_qs);
    EXPECT_EQ(stream.text->BufferLength(), 0);
    EXPECT_EQ(stream.text->PreviousBuffer(), u"name"_qs);
    // After a take the count starts again from 0, and the buffer must still accept a long run.
    for (int i = 0; i < 1000; ++i) stream.text->AppendToBuffer(u'x');
    EXPECT_EQ(stream.text->BufferLength(), 1000);
}

// An errorCode of -1 means success with exactly one code point in character. Otherwise character
// is empty, and a non-empty argument must appear in the error message.
struct ReferenceCase {
    const char* input;  // after the "&"
    std::u32string_view character;
    std::int32_t errorCode;
    QString argument;
};

TEST(XMLCharReference, ResultsAndErrors) {
    // Several numbers probe limits. 65601 is 0x10041, which cut to 16 bits would wrongly give A;
    // 1114112 is 0x110000, one past the last code point; 55296 is the surrogate 0xD800. The twenty
    // nines exceed 64 bits, so the running value must not wrap into a valid character.
    const ReferenceCase cases[] = {
        {"#65;", U"A", -1, {}},
        {"#x41;", U"A", -1, {}},
        {"#X41;", U"", 19, {}},
        {"#x110000;", U"", 36, {}},
        {"#xD800;", U"", 36, {}},
        {"#xFFFE;", U"", 36, {}},
        {"amp;", U"&", -1, {}},
        {"eacute;", U"\u00E9", -1, {}},
        {"AMP;", U"", 91, u"AMP"_qs},
        {"#6 5;", U"", 24, {}},
        {"#x4 1;", U"", 24, {}},
        {" amp;", U"", 24, {}},
        {"# 65;", U"", 24, {}},
        {"#6a;", U"", 34, {}},
        {"#x4g;", U"", 35, {}},
        {"1;", U"", 9, {}},
        {"am+;", U"", 18, {}},
        {"#;", U"", 19, {}},
        // Values past the 16-bit range are whole code points in both radixes.
        {"#x1F600;", U"\U0001F600", -1, {}},
        {"#128512;", U"\U0001F600", -1, {}},
        {"#1114112;", U"", 36, {}},
        {"#65601;", U"\U00010041", -1, {}},
        {"#55296;", U"", 36, {}},
        {"#99999999999999999999;", U"", 36, {}},
        // The input ends inside the reference: a space.
        {"#6", U" ", -1, {}},
        {"am", U" ", -1, {}},
        {"", U" ", -1, {}},
    };
    for (const ReferenceCase& c : cases) {
        ReadStream stream(c.input, 65001);
        try {
            const char32_t character = XMLReadCharReference(stream.text.Get());
            // Reached only when nothing was thrown, so a case that expects an error fails here. In
            // the handler, an unexpected error fails likewise, by comparing its code with -1.
            EXPECT_EQ(c.errorCode, -1) << c.input;
            EXPECT_EQ(std::u32string(1, character), c.character) << c.input;
        } catch (const EXMLException& error) {
            EXPECT_EQ(error.ErrorCode(), c.errorCode) << c.input;
            EXPECT_EQ(error.DOMCode(), 5) << c.input;
            if (!c.argument.isEmpty()) {
                EXPECT_TRUE(error.Message().contains(c.argument)) << c.input;
            }
        }
    }
}

}  // namespace
