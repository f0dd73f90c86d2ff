// The small routines of the VCL's SysUtils and Windows units that the main program calls:
// Format over a typed argument list, ASCII case-insensitive text comparison, MulDiv, Round and
// the millisecond tick count. Numbers are formatted in the C locale, whatever the user's locale.
#pragma once

#include <QString>
#include <cstdint>
#include <initializer_list>
#include <variant>

// One argument of Format: an integer, an unsigned integer, a real or a text.
class TVarRec {
public:
    TVarRec(int value) : m_value(std::int64_t{value}) {}
    TVarRec(long long value) : m_value(std::int64_t{value}) {}
    TVarRec(long value) : m_value(std::int64_t{value}) {}
    TVarRec(unsigned value) : m_value(std::uint64_t{value}) {}
    TVarRec(unsigned long value) : m_value(std::uint64_t{value}) {}
    TVarRec(unsigned long long value) : m_value(std::uint64_t{value}) {}
    TVarRec(double value) : m_value(value) {}
    TVarRec(QString value) : m_value(std::move(value)) {}
    TVarRec(const char16_t* value) : m_value(QString::fromUtf16(value)) {}
    TVarRec(const char* value) : m_value(QString::fromUtf8(value)) {}

    const std::variant<std::int64_t, std::uint64_t, double, QString>& Value() const {
        return m_value;
    }

private:
    std::variant<std::int64_t, std::uint64_t, double, QString> m_value;
};

// Delphi's Format: "%" [index ":"] ["-"] [width] ["." precision] type, with the types d
// (integer; precision is the least number of digits), u, x (upper-case hexadecimal), s (text,
// precision cuts it), f, e, g and n (reals; n with thousands separators ","), and "%%". A width or
// precision may be "*", taken from the next argument. A specifier that does not fit its argument,
// a missing argument or an unknown type raises EConvertError.
QString Format(const QString& format, std::initializer_list<TVarRec> arguments);
inline QString Format(const char16_t* format, std::initializer_list<TVarRec> arguments) {
    return Format(QString::fromUtf16(format), arguments);
}

// The character with A-Z folded to a-z; every other character as it is.
constexpr char16_t FoldAscii(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
}

// Text comparison that folds only the ASCII letters A-Z to a-z (names of components, switches,
// properties); every other character compares by its code.
bool SameText(const QString& a, const QString& b);
// <0, 0 or >0 as a sorts before, with or after b under the same folding.
int CompareText(const QString& a, const QString& b);
// Whether the text is an identifier: an ASCII letter or "_", then ASCII letters, digits or "_".
bool IsValidIdent(QStringView text);

// value * numerator / denominator in 64 bits, rounded half away from zero; -1 when the
// denominator is 0 or the result does not fit 32 bits.
std::int32_t MulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator);

// The nearest integer, halves to even (the FPU's default rounding). Values outside the 64-bit
// range raise EConvertError.
std::int64_t Round(double value);

// Milliseconds of the monotonic clock, wrapping at 2^32 like the system's tick count.
std::uint32_t GetTickCount();
// The same without the wrap.
std::uint64_t GetTickCount64();
