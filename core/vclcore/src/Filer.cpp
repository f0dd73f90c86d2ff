/*
 * Writes and reads property values in a binary form where a one-byte type code comes first and
 * little-endian data follows. TWriter picks the code from the value, and TReader uses the code to
 * decide how many bytes to take, raising EReadError when it does not fit the request. Names and
 * set members go through WriteStr and ReadStr, which have no type code. Persistents describe their
 * extra properties once through the TFiler interface; the writer, the reader and the finder each
 * use that description differently.
 */
#include "vcl/Filer.h"

#include <QLocale>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "vcl/SysUtils.h"

namespace {

const QString kInvalidPropertyValue = QStringLiteral("Invalid property value");

[[noreturn]] void RaiseReadValueError() {
    throw EReadError(kInvalidPropertyValue);
}

// Collects the read and write routines of one name while a persistent defines its properties.
class TDefinedPropertyFinder : public TFiler {
public:
    TDefinedPropertyFinder(const QString& name, TDefinedProperty& found)
        : m_name(name), m_found(found) {}

    void DefineProperty(const QString& name, TReaderProc readData, TWriterProc writeData,
                        bool hasData) override {
        if (!Matches(name)) return;
        m_found.ReadData = readData;
        m_found.WriteData = writeData;
        m_found.HasData = hasData;
    }
    void DefineBinaryProperty(const QString& name, TStreamProc readData, TStreamProc writeData,
                              bool hasData) override {
        // IsBinary is set only here, so the caller can tell which pair of routines was filled in.
        if (!Matches(name)) return;
        m_found.ReadBinary = readData;
        m_found.WriteBinary = writeData;
        m_found.IsBinary = true;
        m_found.HasData = hasData;
    }
    bool Find(TPersistent& object) {
        DefinePropertiesOf(object, *this);
        return m_matched;
    }

private:
    // The first definition of the name wins.
    bool Matches(const QString& name) {
        if (m_matched || !SameText(name, m_name)) return false;
        m_matched = true;
        // Drops whatever the caller had in the result, so routines of the other kind cannot
        // linger. Without a match the result is left alone.
        m_found = TDefinedProperty{};
        return true;
    }

    // Both members refer to the arguments of FindDefinedProperty, so the finder must not outlive
    // that call.
    const QString& m_name;
    TDefinedProperty& m_found;
    bool m_matched = false;
};

template <class Integer>
void StoreLittleEndian(Integer value, unsigned char* bytes) {
    // Unsigned bits keep the two's complement pattern while shifting: -2 as a 16-bit integer
    // becomes FE FF.
    auto bits = static_cast<std::make_unsigned_t<Integer>>(value);
    for (std::size_t index = 0; index < sizeof(Integer); ++index) {
        bytes[index] = static_cast<unsigned char>(bits & 0xFF);
        bits >>= 8;
    }
}

template <class Integer>
Integer LoadLittleEndian(const unsigned char* bytes) {
    std::make_unsigned_t<Integer> bits = 0;
    // Starts at the highest byte, and the cast back restores the sign: FE FF becomes 0xFFFE, which
    // is -2 as a 16-bit integer.
    for (std::size_t index = sizeof(Integer); index-- > 0;) bits = (bits << 8) | bytes[index];
    return static_cast<Integer>(bits);
}

// The 80-bit extended real: 64 bits of mantissa with its integer bit, then 15 bits of exponent
// (bias 16383) and the sign.
constexpr int kExtendedBias = 16383;
constexpr std::uint16_t kExtendedMaxExponent = 0x7FFF;

std::array<unsigned char, 10> EncodeExtended(double value) {
    std::uint64_t mantissa = 0;
    std::uint16_t exponent = 0;
    if (std::isnan(value)) {
        // The top bit is the integer bit; the bit below it is what tells a NaN from an infinity.
        mantissa = 0xC000000000000000ull;
        exponent = kExtendedMaxExponent;
    } else if (std::isinf(value)) {
        mantissa = 0x8000000000000000ull;
        exponent = kExtendedMaxExponent;
    } else if (value != 0) {
        int binaryExponent = 0;
        const double fraction = std::frexp(std::fabs(value), &binaryExponent);
        // frexp gives a fraction from 0.5 up to but not including 1, so the product fits 64 bits
        // and has its top bit set. For 1.0 the fraction is 0.5 and the binary exponent 1, giving
        // mantissa 2^63 and exponent 16383.
        mantissa = static_cast<std::uint64_t>(std::ldexp(fraction, 64));
        exponent = static_cast<std::uint16_t>(binaryExponent - 1 + kExtendedBias);
    }
    // signbit also sees the sign of -0.0, which a comparison with zero would lose.
    if (std::signbit(value)) exponent |= 0x8000;
    std::array<unsigned char, 10> bytes{};
    StoreLittleEndian(mantissa, bytes.data());
    StoreLittleEndian(exponent, bytes.data() + 8);
    return bytes;
}

double DecodeExtended(const std::array<unsigned char, 10>& bytes) {
    const auto mantissa = LoadLittleEndian<std::uint64_t>(bytes.data());
    const auto signAndExponent = LoadLittleEndian<std::uint16_t>(bytes.data() + 8);
    const int exponent = signAndExponent & kExtendedMaxExponent;
    double magnitude = 0;
    if (exponent == kExtendedMaxExponent) {
        // The shift drops the integer bit; any bit left over means NaN.
        magnitude = (mantissa << 1) == 0 ? std::numeric_limits<double>::infinity()
                                         : std::numeric_limits<double>::quiet_NaN();
    } else {
        // The mantissa is read as a whole number, so 63 more is taken off the exponent: 2^63 with
        // exponent 16383 gives 2^63 * 2^-63 = 1. Conversion to double rounds the mantissa to 53
        // bits, and magnitudes beyond a double's range end as infinity or zero.
        magnitude = std::ldexp(static_cast<double>(mantissa), exponent - kExtendedBias - 63);
    }
    return (signAndExponent & 0x8000) ? -magnitude : magnitude;
}

// 0 to 15 for a hexadecimal digit of either case, -1 for anything else.
int HexDigitValue(char16_t digit) {
    if (digit >= u'0' && digit <= u'9') return digit - u'0';
    const char16_t lower = FoldAscii(digit);
    if (lower >= u'a' && lower <= u'f') return lower - u'a' + 10;
    return -1;
}

bool IsStringValue(TValueType type) {
    return type == vaString || type == vaLString || type == vaWString || type == vaUTF8String;
}

bool IsIntegerValue(TValueType type) {
    return type == vaInt8 || type == vaInt16 || type == vaInt32 || type == vaInt64;
}

}  // namespace

// Only collects the routines; none of them is called and no data moves.
bool FindDefinedProperty(TPersistent& object, const QString& name, TDefinedProperty& found) {
    return TDefinedPropertyFinder(name, found).Find(object);
}

// --- TWriter ---

void TWriter::DefineProperty(const QString& name, TReaderProc, TWriterProc writeData,
                             bool hasData) {
    // A property without data leaves no trace in the stream, not even its name.
    if (!hasData || !writeData) return;
    WriteStr(name);
    writeData(this);
}

void TWriter::DefineBinaryProperty(const QString& name, TStreamProc, TStreamProc writeData,
                                   bool hasData) {
    if (!hasData || !writeData) return;
    WriteStr(name);
    WriteBinary(writeData);
}

// The size stands before the bytes, so the routine writes to memory first to make it known.
void TWriter::WriteBinary(TStreamProc writeData) {
    TMemoryStream data;
    writeData(&data);
    // fromRawData does not copy, so the memory stream must live until the call returns.
    WriteBinary(QByteArray::fromRawData(static_cast<const char*>(data.Memory()),
                                        static_cast<qsizetype>(data.Size())));
}

void TWriter::WriteBinary(const QByteArray& bytes) {
    WriteValue(vaBinary);
    unsigned char size[4];
    StoreLittleEndian(static_cast<std::uint32_t>(bytes.size()), size);
    WriteBytes(size, 4);
    WriteBytes(bytes.constData(), bytes.size());
}

void TWriter::WriteValue(TValueType value) {
    const auto code = static_cast<unsigned char>(value);
    WriteBytes(&code, 1);
}

// Takes the narrowest width that holds the value: 100 needs one byte after the code, 200 is above
// 127 and needs two, 40000 needs four.
void TWriter::WriteInteger(std::int32_t value) {
    unsigned char bytes[4];
    if (value >= INT8_MIN && value <= INT8_MAX) {
        WriteValue(vaInt8);
        StoreLittleEndian(static_cast<std::int8_t>(value), bytes);
        WriteBytes(bytes, 1);
    } else if (value >= INT16_MIN && value <= INT16_MAX) {
        WriteValue(vaInt16);
        StoreLittleEndian(static_cast<std::int16_t>(value), bytes);
        WriteBytes(bytes, 2);
    } else {
        WriteValue(vaInt32);
        StoreLittleEndian(value, bytes);
        WriteBytes(bytes, 4);
    }
}

void TWriter::WriteInt64(std::int64_t value) {
    // Values that fit 32 bits get the shorter codes, which ReadInteger accepts too; it refuses
    // vaInt64.
    if (value >= INT32_MIN && value <= INT32_MAX) {
        WriteInteger(static_cast<std::int32_t>(value));
        return;
    }
    WriteValue(vaInt64);
    unsigned char bytes[8];
    StoreLittleEndian(value, bytes);
    WriteBytes(bytes, 8);
}

void TWriter::WriteString(const QString& text) {
    WriteValue(vaWString);
    unsigned char bytes[4];
    // The length counts UTF-16 units, not bytes: "Hi" is stored as 02 00 00 00 48 00 69 00.
    StoreLittleEndian(static_cast<std::int32_t>(text.size()), bytes);
    WriteBytes(bytes, 4);
    for (const QChar unit : text) {
        StoreLittleEndian(unit.unicode(), bytes);
        WriteBytes(bytes, 2);
    }
}

// These four words have type codes of their own and are stored without text, so ReadIdent returns
// them in its fixed spelling.
void TWriter::WriteIdent(const QString& ident) {
    if (SameText(ident, QStringLiteral("False"))) return WriteValue(vaFalse);
    if (SameText(ident, QStringLiteral("True"))) return WriteValue(vaTrue);
    if (SameText(ident, QStringLiteral("nil"))) return WriteValue(vaNil);
    if (SameText(ident, QStringLiteral("Null"))) return WriteValue(vaNull);
    WriteValue(vaIdent);
    WriteStr(ident);
}

void TWriter::WriteFloat(double value) {
    WriteValue(vaExtended);
    const auto bytes = EncodeExtended(value);
    WriteBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
}

void TWriter::WriteCurrency(double value) {
    WriteValue(vaCurrency);
    unsigned char bytes[8];
    // Stored as a whole number of ten-thousandths, so digits past the fourth decimal are rounded:
    // 12.34567 becomes 123457 and reads back as 12.3457.
    StoreLittleEndian(static_cast<std::int64_t>(std::llround(value * 10000)), bytes);
    WriteBytes(bytes, 8);
}

void TWriter::WriteDate(double value) {
    WriteValue(vaDate);
    unsigned char bytes[8];
    // The bits of the double are stored unchanged, so a date returns exactly.
    StoreLittleEndian(std::bit_cast<std::uint64_t>(value), bytes);
    WriteBytes(bytes, 8);
}

void TWriter::WriteSet(const QStringList& members) {
    WriteValue(vaSet);
    for (const QString& member : members) WriteStr(member);
    // An empty string ends the set, so a member must not be empty itself.
    WriteStr(QString());
}

void TWriter::WriteStr(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    // One byte holds the length, so the UTF-8 form is cut at 255 bytes.
    if (utf8.size() > 255) utf8.truncate(255);
    const auto length = static_cast<unsigned char>(utf8.size());
    WriteBytes(&length, 1);
    WriteBytes(utf8.constData(), utf8.size());
}

// --- TReader ---

void TReader::DefineProperty(const QString& name, TReaderProc readData, TWriterProc, bool) {
    // The first definition that matches and can read takes the value. A later one must not run,
    // because the data is already consumed.
    if (m_definedRead || !readData || !SameText(name, m_definedName)) return;
    m_definedRead = true;
    readData(this);
}

void TReader::DefineBinaryProperty(const QString& name, TStreamProc readData, TStreamProc, bool) {
    if (m_definedRead || !readData || !SameText(name, m_definedName)) return;
    m_definedRead = true;
    TMemoryStream data;
    // The whole block leaves the main stream before the routine runs, so the reader stands after
    // it however much the routine uses.
    ReadBinary(data);
    readData(&data);
}

// Has the object describe its properties to this reader, which reads when the name comes up. False
// means no routine was run, so the value is still in the stream for the caller to handle.
bool TReader::ReadDefined(TPersistent& object, const QString& name) {
    m_definedName = name;
    m_definedRead = false;
    DefinePropertiesOf(object, *this);
    m_definedName.clear();
    return m_definedRead;
}

TValueType TReader::ReadValue() {
    unsigned char code = 0;
    ReadBytes(&code, 1);
    // vaDouble is the highest code accepted, so the cast below gets no larger number.
    if (code > vaDouble) RaiseReadValueError();
    return static_cast<TValueType>(code);
}

TValueType TReader::NextValue() {
    const TValueType value = ReadValue();
    // Steps back over the one-byte code, so the next read sees it again; the stream must be able
    // to seek.
    m_stream.Seek(-1, soCurrent);
    return value;
}

void TReader::CheckValue(TValueType expected) {
    if (ReadValue() != expected) RaiseReadValueError();
}

// Expects the type code to be consumed already. Narrow values are widened with their sign, so FF
// under vaInt8 gives -1.
std::int64_t TReader::ReadIntegerOf(TValueType type) {
    unsigned char bytes[8];
    switch (type) {
        case vaInt8:
            ReadBytes(bytes, 1);
            return LoadLittleEndian<std::int8_t>(bytes);
        case vaInt16:
            ReadBytes(bytes, 2);
            return LoadLittleEndian<std::int16_t>(bytes);
        case vaInt32:
            ReadBytes(bytes, 4);
            return LoadLittleEndian<std::int32_t>(bytes);
        case vaInt64:
            ReadBytes(bytes, 8);
            return LoadLittleEndian<std::int64_t>(bytes);
        default:
            RaiseReadValueError();
    }
}

std::int32_t TReader::ReadInteger() {
    const TValueType type = ReadValue();
    // Refused by its code, whatever the value, so the cast below cannot lose bits.
    if (type == vaInt64) RaiseReadValueError();
    return static_cast<std::int32_t>(ReadIntegerOf(type));
}

std::int64_t TReader::ReadInt64() {
    return ReadIntegerOf(ReadValue());
}

std::int64_t TReader::ReadLength(std::int64_t unitSize) {
    unsigned char bytes[4];
    ReadBytes(bytes, 4);
    const auto length = static_cast<std::int64_t>(LoadLittleEndian<std::uint32_t>(bytes));
    // Compared with what is left before the callers allocate memory: 10 units of 2 bytes need 20
    // bytes in the stream. The product fits 64 bits, as the length has at most 32.
    if (length * unitSize > m_stream.Size() - m_stream.Position()) {
        throw EReadError(QStringLiteral("Stream read error"));
    }
    return length;
}

QString TReader::ReadUtf8(std::int64_t length) {
    QByteArray bytes(static_cast<qsizetype>(length), Qt::Uninitialized);
    ReadBytes(bytes.data(), length);
    return QString::fromUtf8(bytes);
}

QString TReader::ReadStr() {
    unsigned char length = 0;
    ReadBytes(&length, 1);
    return ReadUtf8(length);
}

QString TReader::ReadString() {
    const TValueType type = ReadValue();
    if (type == vaString) return ReadStr();
    // The long forms differ from vaString only in their four-byte length; all three are decoded as
    // UTF-8.
    if (type == vaLString || type == vaUTF8String) return ReadUtf8(ReadLength(1));
    if (type != vaWString) RaiseReadValueError();
    // Counted in units of two bytes, as WriteString stores them.
    const std::int64_t length = ReadLength(2);
    QString text(static_cast<qsizetype>(length), Qt::Uninitialized);
    unsigned char bytes[2];
    for (QChar& unit : text) {
        ReadBytes(bytes, 2);
        unit = QChar(LoadLittleEndian<std::uint16_t>(bytes));
    }
    return text;
}

QString TReader::ReadIdent() {
    switch (ReadValue()) {
        case vaIdent:
            return ReadStr();
        case vaFalse:
            return QStringLiteral("False");
        case vaTrue:
            return QStringLiteral("True");
        case vaNil:
            return QStringLiteral("nil");
        case vaNull:
            return QStringLiteral("Null");
        default:
            RaiseReadValueError();
    }
}

bool TReader::ReadBoolean() {
    const TValueType type = ReadValue();
    if (type != vaTrue && type != vaFalse) RaiseReadValueError();
    return type == vaTrue;
}

double TReader::ReadFloat() {
    const TValueType type = ReadValue();
    // A whole number is accepted where a real one is wanted.
    if (IsIntegerValue(type)) return static_cast<double>(ReadIntegerOf(type));
    if (type == vaDouble) {
        unsigned char bytes[8];
        ReadBytes(bytes, 8);
        return std::bit_cast<double>(LoadLittleEndian<std::uint64_t>(bytes));
    }
    if (type == vaSingle) {
        unsigned char bytes[4];
        ReadBytes(bytes, 4);
        return std::bit_cast<float>(LoadLittleEndian<std::uint32_t>(bytes));
    }
    if (type != vaExtended) RaiseReadValueError();
    std::array<unsigned char, 10> bytes{};
    ReadBytes(bytes.data(), static_cast<std::int64_t>(bytes.size()));
    return DecodeExtended(bytes);
}

double TReader::ReadCurrency() {
    CheckValue(vaCurrency);
    unsigned char bytes[8];
    ReadBytes(bytes, 8);
    return static_cast<double>(LoadLittleEndian<std::int64_t>(bytes)) / 10000;
}

double TReader::ReadDate() {
    CheckValue(vaDate);
    unsigned char bytes[8];
    ReadBytes(bytes, 8);
    return std::bit_cast<double>(LoadLittleEndian<std::uint64_t>(bytes));
}

QStringList TReader::ReadSet() {
    CheckValue(vaSet);
    QStringList members;
    // Stops at the empty string and consumes it, so the reader ends up after the set.
    for (QString member = ReadStr(); !member.isEmpty(); member = ReadStr()) {
        members.append(member);
    }
    return members;
}

void TReader::ReadBinary(TMemoryStream& data) {
    CheckValue(vaBinary);
    const std::int64_t size = ReadLength(1);
    // Memory() must have room for the whole block before the bytes are read straight into it.
    data.SetSize(size);
    ReadBytes(data.Memory(), size);
    // Back to the start, so whoever gets the stream reads from the first byte.
    data.SetPosition(0);
}

QString TReader::ReadValueText() {
    // The code is only looked at, since the method that reads the value consumes it itself.
    if (NextValue() != vaList) return ReadScalarText();
    ReadListBegin();
    QStringList items;
    while (!EndOfList()) items.append(ReadScalarText());
    ReadListEnd();
    // A list becomes one text with a line per item. A list inside the list is not a scalar and
    // ends in the read error of ReadIdent.
    return items.join(QStringLiteral("\r\n"));
}

QString TReader::ReadScalarText() {
    const TValueType type = NextValue();
    if (IsIntegerValue(type)) return QString::number(ReadInt64());
    if (IsStringValue(type)) return ReadString();
    if (type == vaExtended || type == vaDouble || type == vaSingle) {
        // Uses the fewest digits that still read back as the same double.
        return QString::number(ReadFloat(), 'g', QLocale::FloatingPointShortest);
    }
    if (type == vaCurrency || type == vaDate) {
        const double value = type == vaCurrency ? ReadCurrency() : ReadDate();
        // A date appears as its day number, so 1.5 gives "1.5" and not a calendar date.
        return QString::number(value, 'g', QLocale::FloatingPointShortest);
    }
    if (type == vaSet) return u'[' + ReadSet().join(u',') + u']';
    if (type == vaBinary) {
        TMemoryStream data;
        ReadBinary(data);
        const auto* bytes = static_cast<const char*>(data.Memory());
        return BytesToHexText(QByteArray(bytes, static_cast<qsizetype>(data.Size())));
    }
    // Takes identifiers, booleans, nil and Null; any other code raises the read error there.
    return ReadIdent();
}

QString BytesToHexText(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Reads pairs of digits with blanks or line breaks allowed between pairs, and returns what it has
// at the first thing that does not fit, without an error.
QByteArray HexTextToBytes(QStringView text) {
    QByteArray bytes;
    qsizetype position = 0;
    while (true) {
        while (position < text.size() && text[position].unicode() <= u' ') ++position;
        // A single digit at the end is dropped: "0A1" gives just the byte 0A.
        if (position + 1 >= text.size()) break;
        const int high = HexDigitValue(text[position].unicode());
        const int low = HexDigitValue(text[position + 1].unicode());
        // A blank inside a pair also ends the reading, as it is no digit: "0A 1 F" gives only 0A.
        if (high < 0 || low < 0) break;
        bytes.append(static_cast<char>(high * 16 + low));
        position += 2;
    }
    return bytes;
}
