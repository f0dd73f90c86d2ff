/*
 * Converts between TDateTime values and the date texts of HTTP headers. Parsing works by
 * consumption: ParseHttpDate trims a copy, ReadDate takes day, month and year off it, ReadTime the
 * clock, and what is left goes back to the caller as the zone. HttpDateToLocal turns that zone
 * into an offset and shifts the result to local time. Formatting goes the other way, from local
 * time through LocalToGMT to FormatHttpDate.
 */
#include "jqcontrols/HttpDates.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <limits>

#include "AsciiText.h"
#include "HttpNumbers.h"

namespace {

using namespace std::chrono;

// Sunday comes first, to match both the 0-based weekday of FormatHttpDate and the 1-based result
// of DayFromName. The upper-case form serves for writing and for lookup alike; months have a table
// for each.
constexpr const char* kDayNames[] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
constexpr const char* kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr const char* kMonthKeys[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                      "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

bool IsBlank(char c) {
    // Without the cast, bytes above 127 would be negative where char is signed and count as blank.
    return static_cast<unsigned char>(c) <= ' ';
}

int IndexIn(std::string_view text, const char* const* names, int count) {
    const std::string upper = UpperAscii(text);
    for (int i = 0; i < count; ++i) {
        if (upper == names[i]) return i + 1;
    }
    return 0;
}

}  // namespace

std::string Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
    return std::string(text);
}

std::string TrimLeft(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return std::string(text);
}

int MonthFromName(std::string_view text) {
    return IndexIn(text, kMonthKeys, 12);
}

int DayFromName(std::string_view text) {
    return IndexIn(text, kDayNames, 7);
}

std::string FetchToken(std::string& text, std::string_view delimiter, bool remove) {
    // An empty delimiter is treated as not found: the whole text is the token, and `remove`
    // empties `text`.
    const std::size_t at = delimiter.empty() ? std::string::npos : text.find(delimiter);
    std::string token = text.substr(0, at);
    if (remove) text = at == std::string::npos ? std::string() : text.substr(at + delimiter.size());
    return token;
}

int IndexOfText(std::string_view text, const std::vector<std::string>& entries,
                bool caseSensitive) {
    const std::string wanted = caseSensitive ? std::string(text) : UpperAscii(text);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if ((caseSensitive ? entries[i] : UpperAscii(entries[i])) == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

double LocalTimeOffset() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (!localtime_r(&now, &local)) return 0;
    // tm_gmtoff is in seconds east of UTC, daylight saving included: 7200 / 86400 = 0.0833 of a
    // day.
    return static_cast<double>(local.tm_gmtoff) / 86400.0;
}

TDateTime LocalToGMT(TDateTime localTime) {
    return localTime - LocalTimeOffset();
}

std::string FormatHttpDate(TDateTime dateTime) {
    const TDateTimeParts parts = DecodeDateTime(dateTime);
    const sys_days date = sys_days(year(parts.year) / parts.month / parts.day);
    const unsigned weekday = year_month_weekday{date}.weekday().c_encoding();
    char text[64];
    std::snprintf(text, sizeof text, "%s, %.2d %s %.4d %.2d:%.2d:%.2d GMT", kDayNames[weekday],
                  parts.day, kMonthNames[parts.month - 1], parts.year, parts.hour, parts.minute,
                  parts.second);
    return text;
}

std::string LocalToHttpDate(TDateTime localTime) {
    return FormatHttpDate(LocalToGMT(localTime));
}

namespace {

// Steps 2-7 of the reading: the day, month and year, taken off `rest`.
bool ReadDate(std::string& rest, TDateTime& date) {
    if (rest.size() >= 3 && DayFromName(rest.substr(0, 3)) != 0) {
        // Makes "Sun,06 Nov 1994" into "Sun, 06 Nov 1994", since the next step drops everything up
        // to the first space.
        if (rest.size() > 4 && rest[3] == ',' && rest[4] != ' ')
            rest = rest.substr(0, 4) + ' ' + rest.substr(4);
        FetchToken(rest, " ", true);
        rest = TrimLeft(rest);
    }
    const std::size_t dash = rest.find('-');
    const std::size_t space = rest.find(' ');
    // A dash separates the fields when it comes before the first space, as in "06-Nov-94
    // 08:49:37"; in "06 Nov 1994 08:49:37 -0500" it belongs to the zone.
    const std::string separator =
        dash != std::string::npos && dash >= 1 && dash < space ? "-" : " ";
    int dayNumber, monthNumber;
    // Looks at the first token without taking it: "06" is no month, so the day leads; "Nov" marks
    // the C library order, "Nov  6 08:49:37 1994".
    if (MonthFromName(FetchToken(rest, separator, false)) == 0) {
        dayNumber = DecimalOr(FetchToken(rest, separator, true), 1);
        rest = TrimLeft(rest);
        monthNumber = MonthFromName(FetchToken(rest, separator, true));
    } else {
        monthNumber = MonthFromName(FetchToken(rest, separator, true));
        rest = TrimLeft(rest);
        dayNumber = DecimalOr(FetchToken(rest, separator, true), 1);
    }
    rest = TrimLeft(rest);
    std::string yearToken = FetchToken(rest, " ", true);
    constexpr int kNoNumber = std::numeric_limits<int>::min();
    int yearNumber = DecimalOr(yearToken, kNoNumber);
    // In the C library order the clock stands where the year was expected: the year is then read
    // from what remains, and the clock is put back for ReadTime.
    if (yearNumber == kNoNumber) {
        yearNumber = DecimalOr(Trim(rest), 1900);
        rest = yearToken;
    }
    // Two-digit years pivot at 80: 79 becomes 2079, 80 becomes 1980, and 1994 stays.
    if (yearNumber < 80) {
        yearNumber += 2000;
    } else if (yearNumber < 100) {
        yearNumber += 1900;
    }
    return TryEncodeDate(yearNumber, monthNumber, dayNumber, date);
}

// Steps 8-9: the time of day, taken off `rest`.
bool ReadTime(std::string& rest, TDateTime& fraction) {
    fraction = 0;
    enum { kAsIs, kMorning, kAfternoon } half = kAsIs;
    if (const std::size_t at = rest.find("AM"); at != std::string::npos) {
        rest.resize(at);
        half = kMorning;
    } else if (const std::size_t pm = rest.find("PM"); pm != std::string::npos) {
        rest.resize(pm);
        half = kAfternoon;
    }
    // A date without a clock is valid and means midnight.
    if (rest.find(':') == std::string::npos) return true;
    std::string clock = FetchToken(rest, " ", true);
    rest = TrimLeft(rest);
    int hours = DecimalOr(FetchToken(clock, ":", true), 0);
    const int minutes = DecimalOr(FetchToken(clock, ":", true), 0);
    const int seconds = DecimalOr(clock, 0);
    // 12 AM is hour 0 and 12 PM stays 12, while 1 PM becomes 13.
    if (half == kMorning && hours == 12) hours = 0;
    if (half == kAfternoon && hours < 12) hours += 12;
    return TryEncodeTime(hours, minutes, seconds, 0, fraction);
}

}  // namespace

TDateTime ParseHttpDate(std::string& text) {
    std::string rest = Trim(text);
    TDateTime date = 0, time = 0;
    if (rest.empty() || !ReadDate(rest, date) || !ReadTime(rest, time)) {
        text = TrimLeft(rest);
        return 0;
    }
    text = TrimLeft(rest);
    return date + time;
}

double ParseZoneOffset(std::string_view text) {
    const std::string zone = Trim(text).substr(0, 5);
    if (zone.empty() || (zone[0] != '+' && zone[0] != '-')) return 0;
    const int hours = DecimalOr(zone.substr(1, 2), 0);
    const int minutes = zone.size() > 3 ? DecimalOr(zone.substr(3, 2), 0) : 0;
    if (hours > 23 || minutes > 59) return 0;
    // "-0530" gives (5 * 60 + 30) / 1440 = 0.2292, returned negative.
    const double offset = (hours * 60 + minutes) / 1440.0;
    return zone[0] == '-' ? -offset : offset;
}

TDateTime HttpDateToLocal(std::string_view text) {
    std::string rest(text);
    const TDateTime date = ParseHttpDate(rest);
    if (date == 0) return 0;
    // A full signed zone has five characters; a shorter rest such as "GMT" counts as UTC.
    const double offset = rest.size() > 4 ? ParseZoneOffset(rest) : 0;
    // Subtracting the zone gives UTC: 08:49 at +0200 is 06:49, and a local offset of one hour then
    // makes it 07:49.
    return date - offset + LocalTimeOffset();
}
