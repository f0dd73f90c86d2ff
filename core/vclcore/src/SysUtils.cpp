/*
 * Builds text from a pattern with typed arguments, and offers helpers for comparing text, checking
 * identifiers, scaling and rounding numbers and reading a millisecond clock. Format runs a
 * FormatReader once over the pattern: plain characters are copied, and each specifier is parsed,
 * given an argument, converted by its type letter and padded. The parsing steps share m_at and
 * m_nextArgument, so their order decides which argument goes where. A malformed specifier, a
 * missing argument or one of the wrong type throws EConvertError and no partial text is returned.
 */
#include "vcl/SysUtils.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "vcl/Exceptions.h"

namespace {

[[noreturn]] void RaiseFormatError(const QString& format) {
    throw EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(format));
}

// One "%..." specifier as parsed.
struct Specifier {
    bool leftAlign = false;
    int width = -1;
    // -1 means not given, which differs from 0: "%f" prints two decimals and "%.0f" none.
    int precision = -1;
    char16_t type = 0;
};

class FormatReader {
public:
    FormatReader(const QString& format, std::initializer_list<TVarRec> arguments)
        : m_format(format), m_arguments(arguments) {}

    QString Run();

private:
    const TVarRec& NextArgument();
    int ReadNumber();
    int ReadCount();
    Specifier ReadSpecifier();
    QString Convert(const Specifier& spec, const TVarRec& argument);

    // Held by reference, so the string must outlive the reader; Format uses the reader within a
    // single expression.
    const QString& m_format;
    std::vector<TVarRec> m_arguments;
    qsizetype m_at = 0;
    std::size_t m_nextArgument = 0;
};

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

int FormatReader::ReadNumber() {
    int value = 0;
    while (m_at < m_format.size() && IsDigit(m_format[m_at])) {
        // Checked before each further digit, which keeps the value at 1000009 or less and so
        // within an int. With no digits at all the result is 0.
        if (value > 100000) RaiseFormatError(m_format);
        value = value * 10 + (m_format[m_at++].unicode() - u'0');
    }
    return value;
}

const TVarRec& FormatReader::NextArgument() {
    if (m_nextArgument >= m_arguments.size()) RaiseFormatError(m_format);
    return m_arguments[m_nextArgument++];
}

// A width or precision: digits, or "*" for the next argument (an integer).
int FormatReader::ReadCount() {
    if (m_at < m_format.size() && m_format[m_at] == u'*') {
        ++m_at;
        // The star draws from the same sequence as the values: "%*d" with 5 and 42 takes 5 as the
        // width and prints 42 after three spaces.
        const auto* value = std::get_if<std::int64_t>(&NextArgument().Value());
        if (!value || *value < 0 || *value > 100000) RaiseFormatError(m_format);
        return static_cast<int>(*value);
    }
    return ReadNumber();
}

Specifier FormatReader::ReadSpecifier() {
    Specifier spec;
    const qsizetype start = m_at;
    // A leading number may be an argument index or a width, and only a colon after it tells which.
    // "%1:d" picks the second argument, and later specifiers carry on from there; for "%12d" the
    // position is rewound and the digits are read again as the width.
    const int index = ReadNumber();
    if (m_at < m_format.size() && m_format[m_at] == u':' && m_at > start) {
        ++m_at;
        m_nextArgument = static_cast<std::size_t>(index);
    } else {
        m_at = start;
    }
    if (m_at < m_format.size() && m_format[m_at] == u'-') {
        spec.leftAlign = true;
        ++m_at;
    }
    if (m_at < m_format.size() && (IsDigit(m_format[m_at]) || m_format[m_at] == u'*')) {
        spec.width = ReadCount();
    }
    if (m_at < m_format.size() && m_format[m_at] == u'.') {
        ++m_at;
        spec.precision = ReadCount();
    }
    if (m_at >= m_format.size()) RaiseFormatError(m_format);
    spec.type = m_format[m_at++].toLower().unicode();
    return spec;
}

QString Digits(std::uint64_t value, int base) {
    // Room enough for base 10 and base 16: the largest 64-bit value has 20 decimal digits.
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, base);
    return QString::fromLatin1(buffer, result.ptr - buffer).toUpper();
}

// Integers keep the 32-bit view of a negative value for the unsigned and hexadecimal types.
std::uint64_t AsUnsigned(const TVarRec& argument, const QString& format) {
    if (const auto* value = std::get_if<std::uint64_t>(&argument.Value())) return *value;
    const auto* value = std::get_if<std::int64_t>(&argument.Value());
    if (!value) RaiseFormatError(format);
    // So -1 prints as 4294967295 with "%u" and FFFFFFFF with "%x", while values below the 32-bit
    // range show all 64 bits.
    if (*value < 0 && *value >= std::numeric_limits<std::int32_t>::min()) {
        return static_cast<std::uint32_t>(*value);
    }
    return static_cast<std::uint64_t>(*value);
}

QString PadDigits(QString digits, int precision) {
    if (precision > digits.size()) digits.prepend(QString(precision - digits.size(), u'0'));
    return digits;
}

QString Integer(const TVarRec& argument, const Specifier& spec, const QString& format) {
    if (const auto* value = std::get_if<std::uint64_t>(&argument.Value())) {
        return PadDigits(Digits(*value, 10), spec.precision);
    }
    const auto* value = std::get_if<std::int64_t>(&argument.Value());
    if (!value) RaiseFormatError(format);
    // Negated as unsigned because the smallest 64-bit integer has no positive counterpart. The
    // sign is added after the zeros, so -7 with precision 3 gives -007.
    const std::uint64_t magnitude =
        *value < 0 ? 0 - static_cast<std::uint64_t>(*value) : static_cast<std::uint64_t>(*value);
    QString text = PadDigits(Digits(magnitude, 10), spec.precision);
    return *value < 0 ? u'-' + text : text;
}

QString GroupThousands(const QString& fixed) {
    const qsizetype point = fixed.indexOf(u'.');
    const qsizetype integerEnd = point < 0 ? fixed.size() : point;
    const qsizetype integerStart = fixed.startsWith(u'-') ? 1 : 0;
    QString out = fixed.left(integerStart);
    for (qsizetype i = integerStart; i < integerEnd; ++i) {
        // A comma goes where the digits still to come are a multiple of three, but never before
        // the first: -1234567.50 becomes -1,234,567.50.
        if (i > integerStart && (integerEnd - i) % 3 == 0) out += u',';
        out += fixed[i];
    }
    return out + fixed.mid(integerEnd);
}

// Delphi writes exponents as "E+ddd" (at least three digits).
QString WidenExponent(QString text) {
    // "1.5e+07" becomes "1.5E+007". Text without an exponent passes unchanged, so Real can send
    // fixed notation through here too.
    const qsizetype e = text.indexOf(u'e');
    if (e < 0) return text;
    text[e] = u'E';
    qsizetype digits = e + 1;
    if (digits < text.size() && (text[digits] == u'+' || text[digits] == u'-')) ++digits;
    while (text.size() - digits < 3) text.insert(digits, u'0');
    return text;
}

QString Real(const TVarRec& argument, const Specifier& spec, const QString& format) {
    const auto* value = std::get_if<double>(&argument.Value());
    if (!value) RaiseFormatError(format);
    if (!std::isfinite(*value)) return std::isnan(*value) ? "NAN" : (*value < 0 ? "-INF" : "INF");
    char buffer[400];
    std::to_chars_result result{};
    switch (spec.type) {
        case u'e':
            // Precision counts all significant digits here, so the one before the point is taken
            // off: 1234.5 with precision 3 gives 1.23E+003.
            result =
                std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::scientific,
                              spec.precision < 0 ? 14 : std::max(spec.precision - 1, 0));
            break;
        case u'g':
            result =
                std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::general,
                              spec.precision < 0 ? 15 : spec.precision);
            break;
        default:
            // Fixed notation writes out every integer digit. Below this limit there are at most
            // 300, which with a sign, a point and 18 decimals fit the buffer.
            if (std::fabs(*value) >= 1e300) RaiseFormatError(format);
            result = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed,
                                   spec.precision < 0 ? 2 : std::min(spec.precision, 18));
            break;
    }
    if (result.ec != std::errc()) RaiseFormatError(format);
    const QString text = QString::fromLatin1(buffer, result.ptr - buffer);
    return spec.type == u'n' ? GroupThousands(text) : WidenExponent(text);
}

QString FormatReader::Convert(const Specifier& spec, const TVarRec& argument) {
    switch (spec.type) {
        case u'd':
            return Integer(argument, spec, m_format);
        case u'u':
            return PadDigits(Digits(AsUnsigned(argument, m_format), 10), spec.precision);
        case u'x':
            return PadDigits(Digits(AsUnsigned(argument, m_format), 16), spec.precision);
        case u's': {
            const auto* text = std::get_if<QString>(&argument.Value());
            if (!text) RaiseFormatError(m_format);
            // For text, precision is a maximum length: "%.3s" turns "abcdef" into "abc".
            return spec.precision >= 0 ? text->left(spec.precision) : *text;
        }
        case u'f':
        case u'e':
        case u'g':
        case u'n':
            return Real(argument, spec, m_format);
        default:
            RaiseFormatError(m_format);
    }
}

QString FormatReader::Run() {
    QString out;
    while (m_at < m_format.size()) {
        const QChar c = m_format[m_at++];
        if (c != u'%') {
            out += c;
            continue;
        }
        if (m_at < m_format.size() && m_format[m_at] == u'%') {
            out += u'%';
            ++m_at;
            continue;
        }
        const Specifier spec = ReadSpecifier();
        // The specifier is read in a statement of its own, so that arguments taken by stars are
        // used up before the value is fetched.
        QString text = Convert(spec, NextArgument());
        // Width is a minimum; longer text is kept whole.
        if (spec.width > text.size()) {
            const QString padding(spec.width - text.size(), u' ');
            text = spec.leftAlign ? text + padding : padding + text;
        }
        out += text;
    }
    return out;
}

}  // namespace

QString Format(const QString& format, std::initializer_list<TVarRec> arguments) {
    return FormatReader(format, arguments).Run();
}

int CompareText(const QString& a, const QString& b) {
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        const char16_t x = FoldAscii(a[i].unicode());
        const char16_t y = FoldAscii(b[i].unicode());
        if (x != y) return x < y ? -1 : 1;
    }
    // When one text begins with the other, the shorter sorts first: "ab" comes before "abc".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

bool IsValidIdent(QStringView text) {
    const auto isAlpha = [](char16_t c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
    };
    // The empty test must come first, as front() needs a character. Digits are accepted only after
    // the first position.
    if (text.isEmpty() || !isAlpha(text.front().unicode())) return false;
    return std::all_of(text.begin(), text.end(), [&isAlpha](QChar c) {
        return isAlpha(c.unicode()) || (c >= u'0' && c <= u'9');
    });
}

bool SameText(const QString& a, const QString& b) {
    return a.size() == b.size() && CompareText(a, b) == 0;
}

std::int32_t MulDiv(std::int32_t value, std::int32_t numerator, std::int32_t denominator) {
    if (denominator == 0) return -1;
    // The product of two 32-bit values always fits in 64 bits, so only the final quotient needs a
    // range check.
    const std::int64_t product = std::int64_t{value} * numerator;
    std::int64_t quotient = product / denominator;
    const std::int64_t remainder = product % denominator;
    // Half away from zero: twice the remainder reaches the denominator.
    if (2 * (remainder < 0 ? -remainder : remainder) >=
        (denominator < 0 ? -std::int64_t{denominator} : denominator)) {
        // The sign comes from the operands because the truncated quotient may be 0: for -1 * 1 / 2
        // it is 0 with remainder -1, and the result is -1. Likewise 7 * 1 / 2 goes from 3 to 4.
        quotient += (product < 0) == (denominator < 0) ? 1 : -1;
    }
    if (quotient > std::numeric_limits<std::int32_t>::max() ||
        quotient < std::numeric_limits<std::int32_t>::min()) {
        // The same -1 stands for a zero denominator, and it can also be a true result, so callers
        // cannot tell these apart.
        return -1;
    }
    return static_cast<std::int32_t>(quotient);
}

std::int64_t Round(double value) {
    // Follows the current rounding mode; in the default one halves go to the even neighbour, so
    // 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(value);
    // Written as a negated range so that NaN fails it as well. The upper bound is excluded because
    // 2^63 is one more than the largest 64-bit integer.
    if (!(rounded >= -9223372036854775808.0 && rounded < 9223372036854775808.0)) {
        throw EConvertError(QStringLiteral("Invalid floating point operation"));
    }
    return static_cast<std::int64_t>(rounded);
}

std::uint64_t GetTickCount64() {
    // The steady clock never runs backwards, but its starting point is unspecified, so only
    // differences between readings mean anything.
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return static_cast<std::uint64_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

std::uint32_t GetTickCount() {
    // Keeps the low 32 bits, so it wraps to 0 about every 49.7 days; unsigned subtraction still
    // gives the right interval across one wrap.
    return static_cast<std::uint32_t>(GetTickCount64());
}
