// HTTP dates and the small token helpers of the HTTP code. Dates are TDateTime values; a time-zone
// offset is a signed day fraction (east of Greenwich positive). All functions are pure apart from
// the reading of the local time zone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/DateTime.h"

// The local time zone's offset from UTC now.
double LocalTimeOffset();
TDateTime LocalToGMT(TDateTime localTime);

// "SUN, 06 Nov 1994 08:49:37 GMT": the date-time as given (callers convert local time first).
std::string FormatHttpDate(TDateTime dateTime);
// FormatHttpDate of the local date-time turned into GMT (the form of If-Modified-Since).
std::string LocalToHttpDate(TDateTime localTime);

// Reads an RFC 1123, RFC 850 or C library date and time from `text` and leaves what follows
// (the zone) in it. 0 for an empty or unreadable text or an impossible date or time.
TDateTime ParseHttpDate(std::string& text);
// "+hhmm" or "-hhmm" as a day fraction; anything else 0.
double ParseZoneOffset(std::string_view text);
// A date as a server writes it, in local time; 0 for an empty or unreadable text.
TDateTime HttpDateToLocal(std::string_view text);

// 1-12 and 1-7 (Sunday 1) for the upper-cased three-letter names, else 0.
int MonthFromName(std::string_view text);
int DayFromName(std::string_view text);

// The text before the first `delimiter` (all of it when there is none); with `remove`, that part
// and the delimiter are taken off `text`.
std::string FetchToken(std::string& text, std::string_view delimiter, bool remove);
// The index of the first entry equal to `text`, -1 when none.
int IndexOfText(std::string_view text, const std::vector<std::string>& entries, bool caseSensitive);

// Whitespace helpers of the HTTP code: characters up to the space (code 32) count as blank.
std::string Trim(std::string_view text);
std::string TrimLeft(std::string_view text);
