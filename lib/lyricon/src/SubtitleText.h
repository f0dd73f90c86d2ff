// The text rules the subtitle readers and writers share: space handling, the number rules of
// time and style fields, time texts, and copying text into the fixed run fields.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lyricon/SubtitleRecords.h"

std::u16string RemoveSpaces(std::u16string_view text);
// The text without its override blocks ("{\\an8}", "{\\i1}"): each '{' up to the next '}' is
// removed and the text on both sides kept, so "left{\\an7}" stays "left". A '{' without a
// closing '}' after it is text.
std::u16string WithoutOverrideBlocks(std::u16string_view text);
// Without leading and trailing spaces and tabs.
std::u16string_view TrimSpaces(std::u16string_view text);
// True when the text holds nothing but spaces, tabs, CR and LF.
bool IsBlank(std::u16string_view text);
// The stretches of text between CR and LF characters that hold more than spaces.
std::vector<std::u16string_view> VisibleLines(std::u16string_view text);

// The number rule of time and style fields: an optional '-', then the decimal digits up to the
// first other character (none: 0). Values past the int32 range stop at its limit.
INT ReadNumber(std::u16string_view text);
// A style field: "&H" (either case) followed by hexadecimal digits is a colour AABBGGRR whose alpha
// is dropped, giving 0x00BBGGRR; anything else follows ReadNumber.
INT ReadStyleNumber(std::u16string_view text);
// A clock from a time text and the positions of its three separators: hours before the first,
// minutes and seconds between them, the fraction after the third; each part read by ReadNumber
// from at most maxPartUnits units.
SubtitleClock ReadClockParts(std::u16string_view text, std::size_t firstSeparator,
                             std::size_t secondSeparator, std::size_t thirdSeparator,
                             std::size_t maxPartUnits);
// A decimal number with an optional fraction ("100.0000"); 0 when the text holds none.
double ReadDecimal(std::u16string_view text);

// A time text: hours and minutes as "0%d:" from 0 to 9 and "%d:" otherwise, seconds the same
// with `separator` in place of ':', then the fraction as "%d" ("01:02:03,45").
std::u16string FormatClock(const SubtitleClock& clock, char16_t separator);
// An item's start and end as clocks; times held in milliseconds are converted with
// `fractionsPerSecond` (1000 for SRT, 100 for SSA/ASS).
SubtitleClock ItemStartClock(const SubtitleItem& item, INT fractionsPerSecond);
SubtitleClock ItemEndClock(const SubtitleItem& item, INT fractionsPerSecond);
