// The VCL's filers: TFiler, through which a persistent declares data it streams itself beside its
// published properties (DefineProperty: a name, a read routine, a write routine and whether there
// is anything to write; DefineBinaryProperty: the same for a block of bytes handed over as a
// stream), and TWriter and TReader, which write and read single values of the VCL's
// binary form format (a type code byte, then the value in little-endian order) on a stream.
//
// A string list, for example, defines "Strings" and writes its lines as a list of strings; a form
// reader that meets a "Strings" entry asks the list to define its properties and hands the value
// to the list's read routine. Every length and type code read is checked against the stream, so
// a damaged stream raises EReadError and never reads past its end.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "vcl/Exceptions.h"
#include "vcl/Method.h"
#include "vcl/Object.h"
#include "vcl/Stream.h"

// The type codes of the binary form format.
enum TValueType : std::uint8_t {
    vaNull = 0,
    vaList = 1,
    vaInt8 = 2,
    vaInt16 = 3,
    vaInt32 = 4,
    vaExtended = 5,
    vaString = 6,
    vaIdent = 7,
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,
    vaSet = 11,
    vaLString = 12,
    vaNil = 13,
    vaCollection = 14,
    vaSingle = 15,
    vaCurrency = 16,
    vaDate = 17,
    vaWString = 18,
    vaInt64 = 19,
    vaUTF8String = 20,
    vaDouble = 21,
};

VCL_EXCEPTION_CLASS(EFilerError, EStreamError);
VCL_EXCEPTION_CLASS(EClassNotFound, EFilerError);

class TReader;
class TWriter;

// procedure (Reader: TReader) of object, the writer's counterpart, and the routines of binary
// data, which read from and write to a stream of their own.
using TReaderProc = TMethodEvent<void(TReader*)>;
using TWriterProc = TMethodEvent<void(TWriter*)>;
using TStreamProc = TMethodEvent<void(TStream*)>;

class TFiler : public TObject {
public:
    // Called by a persistent's DefineProperties for each datum it streams itself; `hasData` is
    // false when there is nothing to write.
    virtual void DefineProperty(const QString& name, TReaderProc readData, TWriterProc writeData,
                                bool hasData) = 0;
    virtual void DefineBinaryProperty(const QString& name, TStreamProc readData,
                                      TStreamProc writeData, bool hasData) = 0;

protected:
    // Lets a filer ask any persistent for its defined properties.
    static void DefinePropertiesOf(TPersistent& object, TFiler& filer) {
        object.DefineProperties(&filer);
    }
};

// The read and write routines a persistent defines under one name (ASCII letters without case):
// value routines, or, for binary data, stream routines.
struct TDefinedProperty {
    TReaderProc ReadData;
    TWriterProc WriteData;
    TStreamProc ReadBinary;
    TStreamProc WriteBinary;
    bool IsBinary = false;
    bool HasData = false;
};
// Asks `object` for the defined property `name`; false when it defines none of that name.
bool FindDefinedProperty(TPersistent& object, const QString& name, TDefinedProperty& found);

class TWriter : public TFiler {
public:
    explicit TWriter(TStream& stream) : m_stream(stream) {}

    // Writes the name, then the value through the write routine, when there is data.
    void DefineProperty(const QString& name, TReaderProc readData, TWriterProc writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const QString& name, TStreamProc readData, TStreamProc writeData,
                              bool hasData) override;
    // Writes every defined property of `object` that has data, each as its name and its value.
    void WriteDefined(TPersistent& object) { DefinePropertiesOf(object, *this); }

    void WriteValue(TValueType value);
    // The shortest of vaInt8, vaInt16 and vaInt32 that holds the value.
    void WriteInteger(std::int32_t value);
    // vaInt64 unless the value fits 32 bits.
    void WriteInt64(std::int64_t value);
    // vaWString: a 32-bit count of UTF-16 units, then the units.
    void WriteString(const QString& text);
    // "True", "False", "nil" and "Null" (ASCII letters without case) as their own codes, any
    // other word as vaIdent (a length byte and at most 255 bytes of UTF-8).
    void WriteIdent(const QString& ident);
    void WriteBoolean(bool value) { WriteValue(value ? vaTrue : vaFalse); }
    // vaExtended: the 80-bit extended real.
    void WriteFloat(double value);
    // vaCurrency: the value in ten-thousandths, as a 64-bit integer.
    void WriteCurrency(double value);
    // vaDate: the TDateTime as a double.
    void WriteDate(double value);
    // vaSet: each member as a short string, then an empty one.
    void WriteSet(const QStringList& members);
    // vaBinary: a 32-bit byte count, then the bytes `writeData` writes to a stream, or the
    // bytes given.
    void WriteBinary(TStreamProc writeData);
    void WriteBinary(const QByteArray& bytes);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    // A collection: vaCollection, then its items, each ended like a list, then vaNull.
    void WriteCollectionBegin() { WriteValue(vaCollection); }

    // A short string: a length byte and at most 255 bytes of UTF-8 (a property's name).
    void WriteStr(const QString& text);

private:
    void WriteBytes(const void* bytes, std::int64_t count) { m_stream.WriteBuffer(bytes, count); }

    TStream& m_stream;
};

class TReader : public TFiler {
public:
    explicit TReader(TStream& stream) : m_stream(stream) {}

    // Hands the reader (or, for binary data, a stream of the bytes) to `readData` when `name` is
    // the property being read (ReadDefined).
    void DefineProperty(const QString& name, TReaderProc readData, TWriterProc writeData,
                        bool hasData) override;
    void DefineBinaryProperty(const QString& name, TStreamProc readData, TStreamProc writeData,
                              bool hasData) override;
    // Reads the value at the position into `object`'s defined property `name`; false, reading
    // nothing, when the object defines no such property with a read routine.
    bool ReadDefined(TPersistent& object, const QString& name);

    // The next type code; an unknown code raises EReadError.
    TValueType ReadValue();
    // The next type code without moving past it.
    TValueType NextValue();
    bool EndOfList() { return NextValue() == vaNull; }
    void ReadListBegin() { CheckValue(vaList); }
    void ReadListEnd() { CheckValue(vaNull); }

    // The value's type must fit the call, else EReadError "Invalid property value".
    std::int32_t ReadInteger();
    std::int64_t ReadInt64();
    QString ReadString();
    QString ReadIdent();
    bool ReadBoolean();
    double ReadFloat();
    double ReadCurrency();
    double ReadDate();
    QStringList ReadSet();
    // A short string as WriteStr writes it.
    QString ReadStr();
    // The bytes of a vaBinary value, replacing what `data` held, positioned at 0.
    void ReadBinary(TMemoryStream& data);
    // Any one value as text: integers in decimal, strings as they are, identifiers as words, a
    // set as "[a,b]", binary data as upper-case hexadecimal, a list of such values as their texts,
    // one per line (a list inside a list raises EReadError).
    QString ReadValueText();

private:
    // One value that is not a list.
    QString ReadScalarText();
    void CheckValue(TValueType expected);
    QString ReadUtf8(std::int64_t length);
    std::int64_t ReadLength(std::int64_t unitSize);
    std::int64_t ReadIntegerOf(TValueType type);
    void ReadBytes(void* bytes, std::int64_t count) { m_stream.ReadBuffer(bytes, count); }

    TStream& m_stream;
    QString m_definedName;
    bool m_definedRead = false;
};

// Binary data as form files write them: two hexadecimal digits per byte. Decoding skips blanks
// and control characters before each pair and stops at the first pair that is not two digits.
QString BytesToHexText(const QByteArray& bytes);
QByteArray HexTextToBytes(QStringView text);
