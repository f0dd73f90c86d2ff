/*
 * Checks the binary form that TWriter produces and TReader takes back, in which each value starts
 * with a type code byte. Some tests compare exact bytes, others read back what was written, and
 * one feeds damaged input that must end in EReadError. The later tests cover defined properties,
 * where an object streams data of its own under a name: TBlob and TStringList supply the
 * callbacks, and FindDefinedProperty, WriteDefined and ReadDefined find and run them.
 */
#include "vcl/Filer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "vcl/Strings.h"
#include "vcltest/QtPrinters.h"

namespace {

// A persistent that streams a block of bytes ("Data") and a number ("Number") itself.
class TBlob : public TPersistent {
public:
    QByteArray bytes;
    std::int32_t number = 0;
    // Serves reading and writing alike: the filer gets both callbacks for each name and uses the
    // one it needs. The last argument tells whether there is data, so empty bytes or a zero number
    // are not written.
    void DefineProperties(TFiler* filer) override {
        filer->DefineBinaryProperty(QStringLiteral("Data"), TStreamProc(this, &TBlob::ReadBytes),
                                    TStreamProc(this, &TBlob::WriteBytes), !bytes.isEmpty());
        filer->DefineProperty(QStringLiteral("Number"), TReaderProc(this, &TBlob::ReadNumber),
                              TWriterProc(this, &TBlob::WriteNumber), number != 0);
    }

private:
    void ReadBytes(TStream* stream) {
        // The stream holds just this property's data, so its size is the length of the block.
        bytes.resize(static_cast<qsizetype>(stream->Size()));
        stream->ReadBuffer(bytes.data(), bytes.size());
    }
    void WriteBytes(TStream* stream) { stream->WriteBuffer(bytes.constData(), bytes.size()); }
    void ReadNumber(TReader* reader) { number = reader->ReadInteger(); }
    void WriteNumber(TWriter* writer) { writer->WriteInteger(number); }
};

std::vector<unsigned char> Written(const std::function<void(TWriter&)>& write) {
    TMemoryStream stream;
    TWriter writer(stream);
    write(writer);
    const auto* bytes = static_cast<const unsigned char*>(stream.Memory());
    // Copies the bytes out before the memory stream that owns them is destroyed.
    return {bytes, bytes + stream.Size()};
}

// A stream over the given bytes, positioned at 0.
struct TBytesReader {
    explicit TBytesReader(const std::vector<unsigned char>& bytes) {
        // The write leaves the position at the end, so it must be set back before the reader
        // starts.
        stream.WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        stream.SetPosition(0);
    }
    // Must stay declared before reader, which is built on it; members are initialised in order of
    // declaration.
    TMemoryStream stream;
    TReader reader{stream};
};

TEST(TWriter, WritesTheShortestIntegerCodeAndLittleEndianValues) {
    struct Case {
        std::int64_t value;
        std::vector<unsigned char> bytes;
    };
    // The values sit at the edges of the ranges: 127 still fits one byte while 128 needs two, and
    // -32769 is one below the 16-bit minimum. As 32 bits it is 0xFFFF7FFF, stored low byte first
    // as FF 7F FF FF.
    const Case cases[] = {
        {-128, {vaInt8, 0x80}},
        {127, {vaInt8, 0x7F}},
        {128, {vaInt16, 0x80, 0x00}},
        {-32769, {vaInt32, 0xFF, 0x7F, 0xFF, 0xFF}},
        {0x12345678, {vaInt32, 0x78, 0x56, 0x34, 0x12}},
        {0x100000000, {vaInt64, 0, 0, 0, 0, 1, 0, 0, 0}},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.value);
        EXPECT_EQ(Written([&](TWriter& writer) { writer.WriteInt64(entry.value); }), entry.bytes);
        TBytesReader read(entry.bytes);
        EXPECT_EQ(read.reader.ReadInt64(), entry.value);
    }
}

TEST(TWriter, WritesOneAsTheExtendedRealWithItsIntegerBit) {
    // The 80-bit real has a 64-bit mantissa, low byte first, whose top bit is the explicit integer
    // bit, hence the 0x80. The sign and exponent word follows: 0x3FFF is the bias 16383, so the
    // exponent is 0 and the value 1.0.
    const std::vector<unsigned char> one = {vaExtended, 0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
    EXPECT_EQ(Written([](TWriter& writer) { writer.WriteFloat(1.0); }), one);
}

TEST(TReader, ReadsBackEveryValueKindItsWriterWrites) {
    // Includes values that a careless conversion to 80 bits and back would lose: negative zero,
    // the smallest denormal and infinity.
    const double reals[] = {0.1,
                            -0.0,
                            1e300,
                            -2.5,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::infinity()};
    const auto bytes = Written([&](TWriter& writer) {
        for (const double real : reals) writer.WriteFloat(real);
        // The last character lies outside the basic plane and takes two UTF-16 units, so a count
        // of characters in place of units would cut it.
        writer.WriteString(QStringLiteral("Grüße \U0001F600"));
        writer.WriteIdent(QStringLiteral("clBtnFace"));
        // Comes back through ReadBoolean below, so the writer turns the names of the truth values
        // into their own codes, whatever the case.
        writer.WriteIdent(QStringLiteral("TRUE"));
        writer.WriteBoolean(false);
        writer.WriteSet({QStringLiteral("fsBold"), QStringLiteral("fsItalic")});
        writer.WriteCurrency(-12.3456);
        writer.WriteDate(45000.75);
        writer.WriteCurrency(0.5);
        // A list has no count; its items simply follow each other up to the end mark.
        writer.WriteListBegin();
        writer.WriteInteger(5);
        writer.WriteString(QStringLiteral("x"));
        writer.WriteListEnd();
    });
    TBytesReader read(bytes);
    for (const double real : reals) {
        const double back = read.reader.ReadFloat();
        // Compares bits, since == would accept 0.0 for -0.0.
        EXPECT_EQ(std::memcmp(&back, &real, sizeof real), 0) << real;
    }
    EXPECT_EQ(read.reader.ReadString(), QStringLiteral("Grüße \U0001F600"));
    EXPECT_EQ(read.reader.ReadIdent(), QStringLiteral("clBtnFace"));
    EXPECT_TRUE(read.reader.ReadBoolean());
    // The reverse of the case above: a stored boolean can also be read as an identifier, spelled
    // with a capital.
    EXPECT_EQ(read.reader.ReadIdent(), QStringLiteral("False"));
    EXPECT_EQ(read.reader.ReadSet(), QStringList({"fsBold", "fsItalic"}));
    EXPECT_EQ(read.reader.ReadCurrency(), -12.3456);
    EXPECT_EQ(read.reader.ReadDate(), 45000.75);
    EXPECT_EQ(read.reader.ReadValueText(), QStringLiteral("0.5"));
    // A list is given as text with its items joined by CR LF and none after the last.
    EXPECT_EQ(read.reader.ReadValueText(), QStringLiteral("5\r\nx"));
    // Every byte was consumed, so no reader call took too little or too much.
    EXPECT_EQ(read.stream.Position(), read.stream.Size());
}

TEST(TReader, RejectsDamagedAndMismatchedValuesWithoutReadingPastTheEnd) {
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        std::function<void(TReader&)> read;
        const char* message;
    };
    const auto readString = [](TReader& reader) { reader.ReadString(); };
    // Three kinds of damage: a code that is unknown or of the wrong type gives "Invalid property
    // value", and data that end too soon give "Stream read error". The wide string claims
    // 0x7FFFFFFF characters and holds one, so its length has to be checked against the stream. A
    // 64-bit code is refused for a 32-bit integer even when its value, here 0, would fit.
    const Case cases[] = {
        {"unknown code",
         {0x7F},
         [](TReader& reader) { reader.ReadValue(); },
         "Invalid property value"},
        {"empty stream", {}, [](TReader& reader) { reader.ReadValue(); }, "Stream read error"},
        {"wide string longer than the stream",
         {vaWString, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0},
         readString,
         "Stream read error"},
        {"long string longer than the stream",
         {vaLString, 9, 0, 0, 0, 'a'},
         readString,
         "Stream read error"},
        {"short string cut", {vaString, 5, 'a', 'b'}, readString, "Stream read error"},
        {"integer for a string", {vaInt8, 1}, readString, "Invalid property value"},
        {"string for an integer",
         {vaString, 0},
         [](TReader& reader) { reader.ReadInteger(); },
         "Invalid property value"},
        {"64-bit integer for a 32-bit one",
         {vaInt64, 0, 0, 0, 0, 0, 0, 0, 0},
         [](TReader& reader) { reader.ReadInteger(); },
         "Invalid property value"},
        {"list inside a list",
         {vaList, vaList, vaNull, vaNull},
         [](TReader& reader) { reader.ReadValueText(); },
         "Invalid property value"},
        {"list without its end",
         {vaList, vaInt8, 1},
         [](TReader& reader) { reader.ReadValueText(); },
         "Stream read error"},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.what);
        TBytesReader read(entry.bytes);
        try {
            entry.read(read.reader);
            // Reached only when the read did not throw; it records a failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "no error";
        } catch (const EReadError& error) {
            EXPECT_EQ(error.Message(), QString::fromLatin1(entry.message));
        }
        // Even after a failed read the position stays within the stream.
        EXPECT_LE(read.stream.Position(), read.stream.Size());
    }
}

TEST(TStrings, StreamsItsLinesAsTheDefinedPropertyStrings) {
    TStringList source;
    source.SetText(QStringLiteral("one\ntwo"));
    TDefinedProperty defined;
    // The name is found without regard to case, and the result carries the callbacks bound to
    // source.
    ASSERT_TRUE(FindDefinedProperty(source, QStringLiteral("STRINGS"), defined));
    EXPECT_TRUE(defined.HasData);
    EXPECT_FALSE(FindDefinedProperty(source, QStringLiteral("Lines"), defined));

    TMemoryStream stream;
    TWriter writer(stream);
    defined.WriteData(&writer);
    stream.SetPosition(0);
    TStringList target;
    // An old line, to show that reading replaces the content and does not append to it.
    target.Add(QStringLiteral("old"));
    TReader reader(stream);
    ASSERT_TRUE(reader.ReadDefined(target, QStringLiteral("Strings")));
    // Text ends each line with CR LF, including the last, although the source was set with bare
    // line feeds.
    EXPECT_EQ(target.Text(), QStringLiteral("one\r\ntwo\r\n"));

    TStringList empty;
    ASSERT_TRUE(FindDefinedProperty(empty, QStringLiteral("Strings"), defined));
    // The property is known even for an empty list; HasData alone tells that there is nothing to
    // write.
    EXPECT_FALSE(defined.HasData);
}

TEST(TStrings, KeepsItsLinesWhenItsStreamedDataAreDamaged) {
    // The first string is whole, but the second promises 9 characters and holds one. The line "a"
    // has thus been read when the error comes, and still must not reach the target.
    const std::vector<unsigned char> cut = {vaList, vaString, 1, 'a', vaString, 9, 'b'};
    TBytesReader read(cut);
    TStringList target;
    target.Add(QStringLiteral("kept"));
    EXPECT_THROW(read.reader.ReadDefined(target, QStringLiteral("Strings")), EReadError);
    EXPECT_EQ(target.Text(), QStringLiteral("kept\r\n"));
}

TEST(TFiler, StreamsBinaryAndValueDataUnderTheirNames) {
    TBlob source;
    // The explicit length is needed because the data start with a zero byte, which would otherwise
    // end the text.
    source.bytes = QByteArray("\x00\x7F\xFF", 3);
    source.number = -300;
    const auto bytes = Written([&](TWriter& writer) { writer.WriteDefined(source); });
    // Each property is its name, as a length byte and characters, followed by the value. Data is a
    // binary block with a four-byte length of 3. Number is -300, which needs 16 bits: 0xFED4,
    // stored as D4 FE.
    const std::vector<unsigned char> expected = {4,   'D', 'a',  't',  'a',     vaBinary, 3,   0,
                                                 0,   0,   0x00, 0x7F, 0xFF,    6,        'N', 'u',
                                                 'm', 'b', 'e',  'r',  vaInt16, 0xD4,     0xFE};
    EXPECT_EQ(bytes, expected);

    TBlob target;
    TBytesReader read(bytes);
    for (int property = 0; property < 2; ++property) {
        // The name has to be taken from the stream first, because ReadDefined expects to stand at
        // the value.
        const QString name = read.reader.ReadStr();
        EXPECT_TRUE(read.reader.ReadDefined(target, name)) << name.toStdString();
    }
    EXPECT_EQ(target.bytes, source.bytes);
    EXPECT_EQ(target.number, -300);
    TDefinedProperty defined;
    ASSERT_TRUE(FindDefinedProperty(target, QStringLiteral("data"), defined));
    EXPECT_TRUE(defined.IsBinary);
    // A binary property has only the stream callbacks, so the one taking a TReader is empty.
    EXPECT_FALSE(defined.ReadData);
}

TEST(TFiler, DecodesHexadecimalTextAsFormFilesWriteBinaryData) {
    struct Case {
        const char16_t* text;
        QByteArray bytes;
    };
    // Blanks and line breaks between pairs are skipped, but decoding stops at the first pair that
    // is not two adjacent hex digits. In "0A F 10" the F is followed by a blank, so only 0A is
    // kept and the 10 is not reached; a lone last digit is dropped in the same way.
    const Case cases[] = {
        {u"0AfF10", QByteArray("\x0A\xFF\x10", 3)},
        {u"  0A\r\n\tFF 10", QByteArray("\x0A\xFF\x10", 3)},
        {u"0A F 10", QByteArray("\x0A", 1)},
        {u"0AZZ10", QByteArray("\x0A", 1)},
        {u"0A1", QByteArray("\x0A", 1)},
        {u"", QByteArray()},
    };
    for (const Case& entry : cases) {
        EXPECT_EQ(HexTextToBytes(QStringView(entry.text)), entry.bytes)
            << QString::fromUtf16(entry.text).toStdString();
    }
    EXPECT_EQ(BytesToHexText(QByteArray("\x0A\xFF", 2)), QStringLiteral("0AFF"));
}

TEST(TWriter, WritesDefinedDataUnderTheirNameOnlyWhenThereIsData) {
    TStringList lines;
    // With no lines not even the name is written.
    EXPECT_TRUE(Written([&](TWriter& writer) { writer.WriteDefined(lines); }).empty());
    lines.Add(QStringLiteral("a"));
    // The 7 is the length of the name. The list holds one wide string with a four-byte count of 1
    // and the character as two bytes, and vaNull closes the list.
    const std::vector<unsigned char> named = {
        7, 'S', 't', 'r', 'i', 'n', 'g', 's', vaList, vaWString, 1, 0, 0, 0, 'a', 0, vaNull};
    EXPECT_EQ(Written([&](TWriter& writer) { writer.WriteDefined(lines); }), named);
}

}  // namespace
