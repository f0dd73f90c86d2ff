// The pieces of timeline-file text: numbers in the C locale, element lines, and the descriptions
// of other libraries' objects laid out one element per line.
#pragma once

#include <charconv>
#include <string>
#include <string_view>

#include "win/comlite.h"

// A decimal integer that fills the whole text (an optional '-' and digits, nothing else) and fits
// the type; false otherwise.
template <class Integer>
bool ParseDecimal(std::u16string_view text, Integer& value) {
    std::string narrow;
    for (char16_t unit : text) {
        if (unit > 0x7F) return false;
        narrow += static_cast<char>(unit);
    }
    if (narrow.empty() || narrow.front() == '+') return false;
    const char* end = narrow.data() + narrow.size();
    Integer parsed{};
    const auto [stop, error] = std::from_chars(narrow.data(), end, parsed);
    if (error != std::errc{} || stop != end) return false;
    value = parsed;
    return true;
}

template <class Integer>
std::u16string DecimalText(Integer value) {
    char digits[24];
    const auto [end, error] = std::to_chars(digits, digits + sizeof digits, value);
    return std::u16string(digits, end);
}

// One element's start: `<Name` followed by attributes appended with Attribute, ended by
// CloseEmpty (`/>` and CR LF) or CloseStart (`>` and CR LF).
class CElementLine {
public:
    explicit CElementLine(std::u16string_view name);
    CElementLine& Attribute(std::u16string_view name, std::u16string_view value);
    template <class Integer>
    CElementLine& Number(std::u16string_view name, Integer value) {
        return Attribute(name, DecimalText(value));
    }
    std::u16string CloseEmpty() const;
    std::u16string CloseStart() const;

private:
    std::u16string m_text;
};

// `<Name>text</Name>` and CR LF, the text escaped.
std::u16string TextElementLine(std::u16string_view name, std::u16string_view text);
// `</Name>` and CR LF.
std::u16string EndLine(std::u16string_view name);

// Another library's description (one XML element) laid out one element per line, each followed
// by CR LF: an XML declaration is left out, and the spaces between two tags become one line
// break (a tag right after a tag starts a new line), except between the start and end tags of an
// element without children. Every other text (the elements' data) stays as it is, so reading
// the laid-out text gives the same values; laying it out again gives the same text.
std::u16string DescriptionLines(std::u16string_view description);
