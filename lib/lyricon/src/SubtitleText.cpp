/*
 * Turns pieces of subtitle text into numbers, clocks and cleaned lines, and clocks back into text.
 * The parsing is lenient: a number ends at the first character that does not belong to it, an
 * absent one is zero, and no function here reports an error, so callers check the shape of a line
 * themselves. The functions keep no state, and those returning views point into the caller's text,
 * which must outlive them.
 */
#include "SubtitleText.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "win/codepage.h"

namespace {

bool IsSpace(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}

int HexDigitValue(char16_t unit) {
    if (unit >= u'0' && unit <= u'9') return unit - u'0';
    if (unit >= u'a' && unit <= u'f') return unit - u'a' + 10;
    if (unit >= u'A' && unit <= u'F') return unit - u'A' + 10;
    return -1;
}

void AppendTwoDigitField(std::u16string& text, INT value, char16_t separator) {
    // Only 0 to 9 get the extra zero: 5 gives "05", 12 gives "12" and -5 gives "-5".
    if (value >= 0 && value <= 9) text += u'0';
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    text.append(digits, result.ptr);
    if (separator) text += separator;
}

SubtitleClock ClockFromMilliseconds(INT milliseconds, INT fractionsPerSecond) {
    // Negative times count as zero. For example, 3723045 ms becomes 1:02:03 with fraction 45 at
    // 1000 per second, or 4 at 100, since the division truncates.
    const LONGLONG total = milliseconds > 0 ? milliseconds : 0;
    SubtitleClock clock{};
    clock.hours = static_cast<INT>(total / 3600000);
    clock.minutes = static_cast<INT>(total / 60000 % 60);
    clock.seconds = static_cast<INT>(total / 1000 % 60);
    clock.fraction = static_cast<INT>(total % 1000 * fractionsPerSecond / 1000);
    return clock;
}

}  // namespace

std::u16string RemoveSpaces(std::u16string_view text) {
    std::u16string result;
    result.reserve(text.size());
    for (char16_t unit : text) {
        // Removes spaces everywhere, also between digits, but leaves tabs, unlike TrimSpaces.
        if (unit != u' ') result += unit;
    }
    return result;
}

std::u16string_view TrimSpaces(std::u16string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool IsBlank(std::u16string_view text) {
    for (char16_t unit : text) {
        if (!IsSpace(unit) && unit != u'\r' && unit != u'\n') return false;
    }
    return true;
}

std::vector<std::u16string_view> VisibleLines(std::u16string_view text) {
    std::vector<std::u16string_view> lines;
    while (!text.empty()) {
        // Without a line break the search gives npos, which the minimum turns into the rest of the
        // text.
        const std::size_t end = std::min(text.find_first_of(u"\r\n"), text.size());
        if (!IsBlank(text.substr(0, end))) lines.push_back(text.substr(0, end));
        // Steps over one break character; the empty stretch inside a CR LF pair is then dropped as
        // blank. The clamp covers a last line without a break.
        text.remove_prefix(std::min(end + 1, text.size()));
    }
    return lines;
}

INT ReadNumber(std::u16string_view text) {
    const bool negative = !text.empty() && text.front() == u'-';
    if (negative) text.remove_prefix(1);
    constexpr LONGLONG kLimit = std::numeric_limits<INT>::max();
    LONGLONG value = 0;
    for (char16_t unit : text) {
        if (unit < u'0' || unit > u'9') break;
        value = value * 10 + (unit - u'0');
        // Clamping after each digit keeps the 64-bit value from overflowing however long the
        // digits run. The lowest result is -2147483647.
        if (value > kLimit) value = kLimit;
    }
    return static_cast<INT>(negative ? -value : value);
}

INT ReadStyleNumber(std::u16string_view text) {
    if (text.size() < 2 || text[0] != u'&' || (text[1] != u'H' && text[1] != u'h'))
        return ReadNumber(text);
    UINT value = 0;
    for (char16_t unit : text.substr(2)) {
        const int digit = HexDigitValue(unit);
        if (digit < 0) break;
        // Unsigned arithmetic lets extra leading digits fall off the top without undefined
        // behaviour. "&H80FF8040" ends as 0x00FF8040 once the mask drops the alpha.
        value = value * 16 + static_cast<UINT>(digit);
    }
    return static_cast<INT>(value & 0x00FFFFFFu);
}

SubtitleClock ReadClockParts(std::u16string_view text, std::size_t firstSeparator,
                             std::size_t secondSeparator, std::size_t thirdSeparator,
                             std::size_t maxPartUnits) {
    // Needs the separators in ascending order within the text: "01:02:03,45" has them at 2, 5 and
    // 8. The fraction is read as a plain number, so ",5" is 5.
    const auto part = [&](std::size_t start, std::size_t end) {
        return ReadNumber(text.substr(start, std::min(end - start, maxPartUnits)));
    };
    SubtitleClock clock;
    clock.hours = part(0, firstSeparator);
    clock.minutes = part(firstSeparator + 1, secondSeparator);
    clock.seconds = part(secondSeparator + 1, thirdSeparator);
    clock.fraction = part(thirdSeparator + 1, text.size());
    return clock;
}

double ReadDecimal(std::u16string_view text) {
    std::string ascii;
    for (char16_t unit : TrimSpaces(text)) {
        if (unit > 0x7F) break;
        ascii += static_cast<char>(unit);
    }
    double value = 0.0;
    // A failed conversion leaves the value untouched, so the result is then 0. The conversion
    // ignores the locale, so the decimal sign is a point everywhere.
    std::from_chars(ascii.data(), ascii.data() + ascii.size(), value);
    return value;
}

std::u16string FormatClock(const SubtitleClock& clock, char16_t separator) {
    std::u16string text;
    AppendTwoDigitField(text, clock.hours, u':');
    AppendTwoDigitField(text, clock.minutes, u':');
    AppendTwoDigitField(text, clock.seconds, separator);
    char digits[16];
    const auto result = std::to_chars(digits, digits + sizeof digits, clock.fraction);
    text.append(digits, result.ptr);
    return text;
}

SubtitleClock ItemStartClock(const SubtitleItem& item, INT fractionsPerSecond) {
    if (item.timeForm == SUBTITLE_TIME_MILLISECONDS)
        return ClockFromMilliseconds(item.start.hours, fractionsPerSecond);
    return item.start;
}

SubtitleClock ItemEndClock(const SubtitleItem& item, INT fractionsPerSecond) {
    // The millisecond form keeps its end time in the minutes field of the start clock, not in the
    // end clock.
    if (item.timeForm == SUBTITLE_TIME_MILLISECONDS)
        return ClockFromMilliseconds(item.start.minutes, fractionsPerSecond);
    return item.end;
}

std::u16string WithoutOverrideBlocks(std::u16string_view text) {
    std::u16string kept;
    for (;;) {
        const std::size_t open = text.find(u'{');
        // Searching from the '{' leaves an earlier '}' as text: "a}b{x}c" becomes "a}bc". With no
        // '{' left, the npos is passed on and ends the loop.
        const std::size_t close = open == std::u16string_view::npos ? open : text.find(u'}', open);
        if (close == std::u16string_view::npos) break;
        kept.append(text.substr(0, open));
        text.remove_prefix(close + 1);
    }
    kept.append(text);
    return kept;
}
