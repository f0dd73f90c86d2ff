// The libraries' one-line trace log. A logging point writes
//
//   TRACE_LINE(u"Initialize folder %s, result %08X", folder, hr);
//
// and the logging library receives "<source file>(<line>)_<Class::Operation>()_<message>\r\n",
// the source file named without folder and extension, the message formatted first into 2048
// units (a longer one is cut to 2047). Tracing never
// changes the outcome of an operation.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "win/comlite.h"

inline constexpr std::size_t kTraceMessageCapacity = 2048;

// "Class::Operation" from a compiler's pretty function name: the last two scope components of
// the function name, without return type and parameters.
std::string QualifiedOperationName(std::string_view prettyFunction);

// Formats the message and hands the line to the logging library; does nothing when the library
// has no trace log open.
void TraceLine(const char* sourceFile, unsigned line, const char* prettyFunction,
               const char16_t* format, ...);

#define TRACE_LINE(...) ::TraceLine(__FILE__, __LINE__, __PRETTY_FUNCTION__, __VA_ARGS__)

// True when trace lines of the debug level are wanted: the environment variable
// QUELLARY_TRACE_DEBUG is set to anything but an empty value or "0".
bool TraceDebugEnabled();

// A trace line of the debug level, for what happens again and again in normal work (every
// hand-out of a process-wide manager): written only when TraceDebugEnabled().
#define TRACE_DEBUG(...) (TraceDebugEnabled() ? TRACE_LINE(__VA_ARGS__) : void())
