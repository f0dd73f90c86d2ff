// A bounded printf-style formatter over char16_t text, for trace lines and identifiers.
//
// Conversions: %s (const char16_t*; null prints "(null)"), %c (a char16_t passed as int), %d %i
// %u %x %X (with the l, ll and h length modifiers), %f (with precision), %%; flags '-' and '0',
// a width and a precision, each also as '*'. An unknown conversion is copied as it stands.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "win/comlite.h"

extern "C" {
// Formats into `buffer` of `capacity` units; output that does not fit is cut, and the buffer is
// always terminated when capacity > 0. Returns the number of units written, without the
// terminator.
WIN_API int FormatWideString(char16_t* buffer, std::size_t capacity, const char16_t* format, ...);
WIN_API int FormatWideStringV(char16_t* buffer, std::size_t capacity, const char16_t* format,
                              va_list args);
}
