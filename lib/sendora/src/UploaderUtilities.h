// The library's log lines, assertions and small helpers shared by every class of the library.
//
// A log line is "file(line) : Class::Method() - message\r\n": the source file without its folder,
// the line and the function where the failure was found. It goes to the process-wide log function
// and, when QUELLARY_TRACE is set, to the trace log as "LOG: line". A broken contract (a null
// argument, a system call that cannot fail failing) is an assertion: the log line
// "Assert failure: condition", the same line on stderr, and the end of the process.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "sendora/Sendoraer.h"

// Where a log line or assertion comes from.
struct LogSite {
    const char* file;      // source file name without its folder
    unsigned line;         // source line
    const char* function;  // Class::Method
};

// The file name of a source path: the text after its last '/'.
constexpr const char* SourceFileName(const char* path) {
    const char* name = path;
    for (const char* p = path; *p; ++p) {
        if (*p == '/') name = p + 1;
    }
    return name;
}

#define SENDORA_SITE(function)                       \
    LogSite {                                        \
        SourceFileName(__FILE__), __LINE__, function \
    }

// A log line with a printf-style message (FormatWideString rules), cut at kMaxLogMessage units.
#define SENDORA_LOG(function, ...) WriteLog(SENDORA_SITE(function), __VA_ARGS__)

// Ends the process with "Assert failure: condition" when the condition does not hold.
#define SENDORA_ASSERT(function, condition)                                      \
    do {                                                                         \
        if (!(condition)) AssertFailure(SENDORA_SITE(function), u"" #condition); \
    } while (0)

// The same, for a check whose condition is worded apart from the code that tests it.
#define SENDORA_ASSERT_AS(function, condition, text)                   \
    do {                                                               \
        if (!(condition)) AssertFailure(SENDORA_SITE(function), text); \
    } while (0)

// A trace line "function() (line) - message" with a printf-style message cut at kMaxTraceMessage
// units: written to the trace log only when QUELLARY_TRACE is set, never to the log function.
// Callers keep passwords, tokens and keys out of it.
#define SENDORA_TRACE(function, ...) WriteTraceLine(SENDORA_SITE(function), __VA_ARGS__)

// The longest message of a trace line, in UTF-16 units.
inline constexpr std::size_t kMaxTraceMessage = 511;

// The longest message of a log line, in UTF-16 units; the line itself is never cut.
inline constexpr std::size_t kMaxLogMessage = 2047;

// The whole log line for a message.
std::u16string FormatLogLine(const LogSite& site, std::u16string_view message);

void WriteLog(const LogSite& site, const char16_t* format, ...);

void WriteTraceLine(const LogSite& site, const char16_t* format, ...);

[[noreturn]] void AssertFailure(const LogSite& site, const char16_t* condition);

// The process-wide receiver of log lines; null keeps the previous one and answers false.
bool SetLogFunction(SendoraLogFunction fnLog);

// The application name for an executable's path: the file name, cut at its last '.' when it has
// one ("/opt/Apps/my.tool.exe" gives "my.tool").
std::u16string AppNameFromPath(std::string_view executablePath);

// The running executable's application name.
std::u16string GetThisAppName();

// True for an address ParseSiteAddress takes: https with a host, or http to this computer
// (127.0.0.0/8, [::1], localhost): the only addresses the library sends an account's password to.
bool IsServiceUrlAllowed(std::u16string_view url);
