// A bounded printf-style formatter over char16_t text. Numbers are formatted in the C locale with
// std::to_chars, whatever the user's locale, so traces and identifiers read the same everywhere.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

#include "win/wideformat.h"

namespace {

// Writes into a caller's buffer, cutting what does not fit and keeping room for the terminator.
class BoundedWriter {
public:
    BoundedWriter(char16_t* buffer, std::size_t capacity)
        : m_buffer(buffer), m_capacity(capacity) {}

    // The last slot stays free for the terminator: a capacity of 4 keeps three units and drops the
    // rest, and a capacity of 0 keeps none.
    void Put(char16_t unit) {
        if (m_length + 1 < m_capacity) m_buffer[m_length++] = unit;
    }
    void Repeat(char16_t unit, int count) {
        for (int i = 0; i < count; ++i) Put(unit);
    }
    // Returns the number of units kept, not the length the uncut text would have had, as snprintf
    // does.
    int Finish() {
        if (m_capacity > 0) m_buffer[m_length] = 0;
        return static_cast<int>(m_length);
    }

private:
    char16_t* m_buffer;
    std::size_t m_capacity;
    std::size_t m_length = 0;
};

struct Spec {
    bool leftAlign = false;
    bool zeroPad = false;
    int width = 0;
    int precision = -1;
    int lengthBits = 32;  // h: 16, l: 32 (LONG is 32-bit), ll: 64
};

// Width is a minimum: longer text is not cut to it.
int Padding(const Spec& spec, std::size_t length) {
    return spec.width > int(length) ? spec.width - int(length) : 0;
}

// Writes 8-bit number text padded to the field width; zero padding goes after a leading sign.
void WriteNarrow(BoundedWriter& out, const Spec& spec, std::string_view text) {
    const int padding = Padding(spec, text.size());
    if (!spec.leftAlign && !spec.zeroPad) out.Repeat(u' ', padding);
    std::size_t i = 0;
    // The sign goes out before the zeros: -42 in a width of 6 gives -00042. Left alignment
    // overrides zero padding.
    if (!spec.leftAlign && spec.zeroPad) {
        if (!text.empty() && (text[0] == '-' || text[0] == '+')) out.Put(char16_t(text[i++]));
        out.Repeat(u'0', padding);
    }
    for (; i < text.size(); ++i) out.Put(static_cast<char16_t>(text[i]));
    if (spec.leftAlign) out.Repeat(u' ', padding);
}

void WriteWide(BoundedWriter& out, const Spec& spec, const char16_t* text) {
    if (!text) text = u"(null)";
    std::size_t length = 0;
    while (text[length] != 0 && (spec.precision < 0 || length < std::size_t(spec.precision)))
        ++length;
    const int padding = Padding(spec, length);
    if (!spec.leftAlign) out.Repeat(u' ', padding);
    for (std::size_t i = 0; i < length; ++i) out.Put(text[i]);
    if (spec.leftAlign) out.Repeat(u' ', padding);
}

// The list comes by reference, so the argument taken here is gone for the caller's next conversion
// as well.
void WriteInteger(BoundedWriter& out, const Spec& spec, char conversion, va_list& args) {
    // Enough for 64 bits in base 10: at most 20 characters, sign included.
    char digits[32];
    char* end = digits;
    const int base = (conversion == 'x' || conversion == 'X') ? 16 : 10;
    if (conversion == 'd' || conversion == 'i') {
        // Shorter arguments reach a variadic function as int, so an h value is read as int and
        // narrowed afterwards: 65535 under %hd prints -1.
        std::int64_t value = spec.lengthBits == 64 ? va_arg(args, long long) : va_arg(args, int);
        if (spec.lengthBits == 16) value = static_cast<std::int16_t>(value);
        end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    } else {
        std::uint64_t value =
            spec.lengthBits == 64 ? va_arg(args, unsigned long long) : va_arg(args, unsigned int);
        if (spec.lengthBits == 16) value = static_cast<std::uint16_t>(value);
        end = std::to_chars(digits, digits + sizeof digits, value, base).ptr;
    }
    if (conversion == 'X') {
        for (char* p = digits; p != end; ++p)
            if (*p >= 'a' && *p <= 'f') *p = static_cast<char>(*p - 'a' + 'A');
    }
    std::string_view text(digits, static_cast<std::size_t>(end - digits));
    if (spec.precision >= 0) {
        // A precision gives the minimum number of digits.
        const bool negative = !text.empty() && text[0] == '-';
        const std::string_view magnitude = negative ? text.substr(1) : text;
        // The sign is not counted as a digit: -42 under %.5d gives -00042.
        std::string padded = negative ? "-" : "";
        if (magnitude.size() < std::size_t(spec.precision))
            padded.append(std::size_t(spec.precision) - magnitude.size(), '0');
        padded.append(magnitude);
        Spec noZero = spec;
        // A precision switches zero padding off: 5 under %08.3d is 005 after five spaces.
        noZero.zeroPad = false;
        WriteNarrow(out, noZero, padded);
        return;
    }
    WriteNarrow(out, spec, text);
}

void WriteFloat(BoundedWriter& out, const Spec& spec, double value) {
    // The largest double has 309 digits before the point; with a sign, the point and the 100
    // decimals allowed below, that makes 411 characters.
    char digits[512];
    const int precision = spec.precision < 0 ? 6 : std::min(spec.precision, 100);
    const auto result =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, precision);
    const std::size_t length = result.ec == std::errc{} ? std::size_t(result.ptr - digits) : 0;
    WriteNarrow(out, spec, std::string_view(digits, length));
}

// Reads a decimal number or '*' (taken from the arguments) at `format`.
int ReadCount(const char16_t*& format, va_list& args) {
    if (*format == u'*') {
        ++format;
        return va_arg(args, int);
    }
    int value = 0;
    while (*format >= u'0' && *format <= u'9') {
        // Once the value has six digits, further ones are skipped but not added, which keeps it
        // from overflowing: 1234567 counts as 123456.
        if (value < 100000) value = value * 10 + (*format - u'0');
        ++format;
    }
    return value;
}

}  // namespace

extern "C" {

int FormatWideStringV(char16_t* buffer, std::size_t capacity, const char16_t* format,
                      va_list argsIn) {
    BoundedWriter out(buffer, capacity);
    if (!format) return out.Finish();
    va_list args;
    // Reading moves a list on, so the work is done on a copy. The copy can also be passed as
    // va_list&, while on x86-64 a va_list parameter is only a pointer.
    va_copy(args, argsIn);
    while (*format) {
        if (*format != u'%') {
            out.Put(*format++);
            continue;
        }
        const char16_t* start = format++;
        Spec spec;
        // Both flags may come in any order and repeat. Another flag, such as '+', ends up in the
        // default case below.
        for (;; ++format) {
            if (*format == u'-') {
                spec.leftAlign = true;
            } else if (*format == u'0') {
                spec.zeroPad = true;
            } else {
                break;
            }
        }
        spec.width = ReadCount(format, args);
        // A negative width from '*' means left alignment: -5 becomes a width of 5.
        if (spec.width < 0) {
            spec.leftAlign = true;
            spec.width = -spec.width;
        }
        if (*format == u'.') {
            ++format;
            // No digits after the point give 0, so %.f prints no decimals; a negative '*' counts
            // as no precision.
            spec.precision = ReadCount(format, args);
        }
        if (*format == u'h') {
            spec.lengthBits = 16, ++format;
        } else if (format[0] == u'l' && format[1] == u'l') {
            // Tested before the single l, which would otherwise match first and leave the second l
            // as the conversion.
            spec.lengthBits = 64, format += 2;
        } else if (*format == u'l') {
            ++format;
        }
        const char16_t conversion = *format;
        switch (conversion) {
            case u'%':
                out.Put(u'%');
                break;
            case u's':
                WriteWide(out, spec, va_arg(args, const char16_t*));
                break;
            case u'c': {
                // A char16_t is passed as int. Going through WriteWide gives the unit its width; a
                // zero unit ends the text at once and leaves only padding.
                const char16_t unit[2] = {static_cast<char16_t>(va_arg(args, int)), 0};
                WriteWide(out, spec, unit);
                break;
            }
            case u'd':
            case u'i':
            case u'u':
            case u'x':
            case u'X':
                WriteInteger(out, spec, static_cast<char>(conversion), args);
                break;
            case u'f':
                WriteFloat(out, spec, va_arg(args, double));
                break;
            default:
                // Unknown or cut-off conversion: copy it as it stands.
                for (const char16_t* p = start; p != format; ++p) out.Put(*p);
                // At the end of the format there is no conversion to copy: 50% comes out as it is.
                if (conversion) out.Put(conversion);
                break;
        }
        // Stepping over the terminator would let the loop read past the format.
        if (conversion) ++format;
    }
    va_end(args);
    return out.Finish();
}

int FormatWideString(char16_t* buffer, std::size_t capacity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = FormatWideStringV(buffer, capacity, format, args);
    va_end(args);
    return length;
}

}  // extern "C"
