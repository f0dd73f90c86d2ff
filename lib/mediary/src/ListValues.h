// Values of the media-list file: every value is the text of its own element, numbers in decimal
// (C locale). Writers append elements in order after the current one; readers look each key up
// by name among the children of the element they have entered, so keys may stand in any order.
#pragma once

#include <string>
#include <string_view>

#include "base/xml/XmlHandle.h"

// Decimal text of a number.
std::u16string DecimalText(long long value);

// A decimal integer from the start of a text: leading white space and a sign allowed, reading
// stops at the first other character; no digits give 0. Values beyond 2^40 are clamped there.
long long ParseDecimal(std::u16string_view text);

// A 32-bit field read back from its decimal text, written either as a signed ("%d") or as an
// unsigned ("%u") number: the value is taken modulo 2^32.
INT ReadField(CXmlHandle& xml, LPCWSTR name);
std::u16string ReadText(CXmlHandle& xml, LPCWSTR name);

// Appends (or, when one follows, sets) the next element of that name after the current one.
bool WriteNumber(CXmlHandle& xml, LPCWSTR name, long long value);
bool WriteText(CXmlHandle& xml, LPCWSTR name, const std::u16string& text);

// A value in thousandths (seconds as milliseconds, frame rates times 1000), truncated, in the
// range of a 32-bit field (0 for a value that is not a number); Unsigned for "%u" fields.
long long ThousandthsField(double value);
long long UnsignedThousandthsField(double value);
// A 64-bit count of 100-ns units as truncated milliseconds in the range of a 32-bit field.
long long TicksToMillisecondsField(LONGLONG ticks);
