// Numbers as the library's XML holds them: printf-style text in the C locale ("%d", "%u",
// "%lld", "%0.8f", "%f"), whatever the user's locale.
#pragma once

#include <cstdarg>
#include <string>

#include "win/wideformat.h"

inline std::u16string FormatText(const char16_t* format, ...) {
    char16_t buffer[128];
    va_list args;
    va_start(args, format);
    const int length = FormatWideStringV(buffer, sizeof buffer / sizeof buffer[0], format, args);
    va_end(args);
    return std::u16string(buffer, static_cast<std::size_t>(length > 0 ? length : 0));
}
