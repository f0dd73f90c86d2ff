// TDateTime, the VCL's date-time: days since 30 December 1899 (the whole part) plus the fraction
// of the day, in local time. For a negative value the fraction still counts forward from
// midnight of the whole part's day, as Delphi reads it.
#pragma once

#include <cstdint>

using TDateTime = double;

struct TDateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0, millisecond = 0;
};

// False for a date outside 1..9999 or an impossible day or time; `value` is then unchanged.
bool TryEncodeDate(int year, int month, int day, TDateTime& value);
bool TryEncodeTime(int hour, int minute, int second, int millisecond, TDateTime& value);
// As the Try forms, raising EConvertError "Invalid argument to date encode" / "... time encode".
TDateTime EncodeDate(int year, int month, int day);
TDateTime EncodeTime(int hour, int minute, int second, int millisecond);
TDateTime EncodeDateTime(const TDateTimeParts& parts);
// The parts of a value, the time rounded to the millisecond.
TDateTimeParts DecodeDateTime(TDateTime value);

// Now in local time.
TDateTime Now();
