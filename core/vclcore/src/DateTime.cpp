/*
 * Converts between calendar parts and TDateTime, a double whose whole part counts days from day 0
 * and whose fraction is the time of day. The Try functions check the ranges and leave the value
 * alone on failure, while the Encode functions call them and throw instead. Before day 0 the
 * fraction is subtracted when encoding, and decoding takes its absolute value.
 */
#include "vcl/DateTime.h"

#include <QDate>
#include <QDateTime>
#include <cmath>

#include "vcl/Exceptions.h"

namespace {

// QDate's Julian day of 30 December 1899, day 0 of TDateTime.
constexpr std::int64_t kDayZero = 2415019;
constexpr double kMillisecondsPerDay = 86400000.0;

}  // namespace

bool TryEncodeDate(int year, int month, int day, TDateTime& value) {
    if (year < 1 || year > 9999 || !QDate::isValid(year, month, day)) return false;
    // 1 January 1900 is Julian day 2415021, which gives 2.
    value = static_cast<double>(QDate(year, month, day).toJulianDay() - kDayZero);
    return true;
}

bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        millisecond < 0 || millisecond > 999) {
        return false;
    }
    // 18:00 is 64800000 ms of 86400000, so 0.75.
    value = (((hour * 60.0 + minute) * 60.0 + second) * 1000.0 + millisecond) / kMillisecondsPerDay;
    return true;
}

TDateTime EncodeDate(int year, int month, int day) {
    TDateTime value = 0;
    if (!TryEncodeDate(year, month, day, value)) {
        throw EConvertError(QStringLiteral("Invalid argument to date encode"));
    }
    return value;
}

TDateTime EncodeTime(int hour, int minute, int second, int millisecond) {
    TDateTime value = 0;
    if (!TryEncodeTime(hour, minute, second, millisecond, value)) {
        throw EConvertError(QStringLiteral("Invalid argument to time encode"));
    }
    return value;
}

TDateTime EncodeDateTime(const TDateTimeParts& parts) {
    const TDateTime date = EncodeDate(parts.year, parts.month, parts.day);
    const TDateTime time = EncodeTime(parts.hour, parts.minute, parts.second, parts.millisecond);
    // The time grows away from zero on negative days: 29 December 1899 at 06:00 is -1 - 0.25 =
    // -1.25.
    return date < 0 ? date - time : date + time;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
    TDateTimeParts parts;
    // Values that are not finite or lie too far out give default parts, not an exception. The
    // limit lies beyond the last day of year 9999, which is 2958465.
    if (!std::isfinite(value) || std::fabs(value) > 3000000.0) return parts;
    double whole = std::trunc(value);
    auto milliseconds =
        static_cast<std::int64_t>(std::llround(std::fabs(value - whole) * kMillisecondsPerDay));
    // Rounding can fill the day: 0.9999999999 gives 86400000 ms, which becomes day 1 at 00:00.
    if (milliseconds >= 86400000) {
        milliseconds -= 86400000;
        whole += value < 0 ? -1 : 1;
    }
    const QDate date = QDate::fromJulianDay(static_cast<std::int64_t>(whole) + kDayZero);
    parts.year = date.year();
    parts.month = date.month();
    parts.day = date.day();
    parts.millisecond = static_cast<int>(milliseconds % 1000);
    parts.second = static_cast<int>(milliseconds / 1000 % 60);
    parts.minute = static_cast<int>(milliseconds / 60000 % 60);
    parts.hour = static_cast<int>(milliseconds / 3600000);
    return parts;
}

TDateTime Now() {
    // Read once, so date and time belong to the same instant even around midnight.
    const QDateTime now = QDateTime::currentDateTime();
    const QTime time = now.time();
    return EncodeDate(now.date().year(), now.date().month(), now.date().day()) +
           EncodeTime(time.hour(), time.minute(), time.second(), time.msec());
}
