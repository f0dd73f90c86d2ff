/*
 * Turns numbers into decimal element text and back for the media list. The field functions first
 * bring a value into the range of a 32-bit field, WriteNumber stores it as text, and ReadField
 * parses the text and folds it into 32 bits.
 */
#include "ListValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace {

constexpr long long kParseLimit = 1LL << 40;

long long ClampToRange(double value, double low, double high) {
    // Clamping does not change a NaN, and converting one to an integer is undefined, so it is
    // handled first.
    if (std::isnan(value)) return 0;
    return static_cast<long long>(std::clamp(std::trunc(value), low, high));
}

}  // namespace

std::u16string DecimalText(long long value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    return std::u16string(digits, end);
}

long long ParseDecimal(std::u16string_view text) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || (text[i] >= u'\t' && text[i] <= u'\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    long long value = 0;
    // Clamping after each digit keeps value * 10 + 9 far inside 64 bits, however long the text is.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        value = std::min(value * 10 + (text[i] - u'0'), kParseLimit);
    return negative ? -value : value;
}

INT ReadField(CXmlHandle& xml, LPCWSTR name) {
    const long long value = ParseDecimal(xml.GetElementDataByName(name));
    // Both "-1" and "4294967295" come back as -1.
    return static_cast<INT>(static_cast<std::uint32_t>(value));
}

std::u16string ReadText(CXmlHandle& xml, LPCWSTR name) {
    return xml.GetElementDataByName(name);
}

bool WriteNumber(CXmlHandle& xml, LPCWSTR name, long long value) {
    return xml.SetNextElementData(name, DecimalText(value).c_str());
}

bool WriteText(CXmlHandle& xml, LPCWSTR name, const std::u16string& text) {
    return xml.SetNextElementData(name, text.c_str());
}

long long ThousandthsField(double value) {
    // 1.2345 becomes 1234.5 and is cut to 1234.
    return ClampToRange(value * 1000.0, INT32_MIN, INT32_MAX);
}

long long UnsignedThousandthsField(double value) {
    return ClampToRange(value * 1000.0, 0, UINT32_MAX);
}

long long TicksToMillisecondsField(LONGLONG ticks) {
    // 400000 ticks become 40.
    return std::clamp<long long>(ticks / 10000, INT32_MIN, INT32_MAX);
}
