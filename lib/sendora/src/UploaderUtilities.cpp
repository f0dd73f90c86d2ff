/*
 * Builds and routes the library's log and trace lines, ends the process on a broken contract, and
 * holds small helpers for application names and site addresses. Log lines and assertion failures
 * share one delivery step, which copies them to the trace log when tracing is on and then hands
 * them to the process-wide receiver. Trace messages skip that receiver.
 */
#include "UploaderUtilities.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "SiteAddress.h"
#include "journa/Journa.h"
#include "win/codepage.h"
#include "win/wideformat.h"

namespace {

// Atomic because one thread may log while another sets the receiver. Null until SetLogFunction
// first stores one.
std::atomic<SendoraLogFunction> g_fnLog{nullptr};

// The cast through unsigned char stops sign extension: byte 0xE9 becomes U+00E9, not 0xFFE9.
void AppendAscii(std::u16string& text, std::string_view ascii) {
    for (char c : ascii) text += static_cast<char16_t>(static_cast<unsigned char>(c));
}

// Trace lines go to the trace log only when the user asked for one.
bool TraceEnabled() {
    const char* trace = std::getenv("QUELLARY_TRACE");
    return trace && *trace;
}

void Deliver(const std::u16string& line) {
    if (TraceEnabled()) WriteTrace(u"LOG: %s", line.c_str());
    // One load serves both the test and the call, so a concurrent change cannot come between them.
    if (const SendoraLogFunction fnLog = g_fnLog.load()) fnLog(line.c_str());
}

}  // namespace

std::u16string FormatLogLine(const LogSite& site, std::u16string_view message) {
    std::u16string line;
    AppendAscii(line, site.file);
    AppendAscii(line, "(");
    AppendAscii(line, std::to_string(site.line));
    AppendAscii(line, ") : ");
    AppendAscii(line, site.function);
    AppendAscii(line, "() - ");
    line += message;
    line += u"\r\n";
    return line;
}

void WriteLog(const LogSite& site, const char16_t* format, ...) {
    char16_t message[kMaxLogMessage + 1];
    va_list args;
    va_start(args, format);
    const int length = FormatWideStringV(message, sizeof message / sizeof message[0], format, args);
    va_end(args);
    // Logging never fails its caller.
    try {
        Deliver(FormatLogLine(site, std::u16string_view(message, std::size_t(length))));
    } catch (...) {
    }
}

void WriteTraceLine(const LogSite& site, const char16_t* format, ...) {
    // Tested before formatting, so an untraced run spends nothing on the message.
    if (!TraceEnabled()) return;
    char16_t message[kMaxTraceMessage + 1];
    va_list args;
    va_start(args, format);
    FormatWideStringV(message, sizeof message / sizeof message[0], format, args);
    va_end(args);
    const std::u16string function = win::Utf8ToUtf16(site.function);
    WriteTrace(u"%s() (%u) - %s", function.c_str(), site.line, message);
}

void AssertFailure(const LogSite& site, const char16_t* condition) {
    const std::u16string line =
        FormatLogLine(site, u"Assert failure: " + std::u16string(condition));
    Deliver(line);
    std::fputs(win::Utf16ToUtf8(line).c_str(), stderr);
    // abort() need not flush streams, so the line is pushed out first.
    std::fflush(stderr);
    std::abort();
}

bool SetLogFunction(SendoraLogFunction fnLog) {
    if (!fnLog) return false;
    g_fnLog.store(fnLog);
    return true;
}

std::u16string AppNameFromPath(std::string_view executablePath) {
    // Without a slash, rfind gives npos, and npos + 1 wraps to 0: the whole path is the name.
    std::string_view name = executablePath.substr(executablePath.rfind('/') + 1);
    if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos)
        name = name.substr(0, dot);
    return win::Utf8ToUtf16(name);
}

std::u16string GetThisAppName() {
    std::error_code error;
    // The error_code overload does not throw on a failed read; the failure becomes length 0, which
    // the assertion below turns into the end of the process.
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const std::size_t dwRet = error ? 0 : path.size();
    SENDORA_ASSERT("GetThisAppName", dwRet > 0);
    return AppNameFromPath(path);
}

bool IsServiceUrlAllowed(std::u16string_view url) {
    return ParseSiteAddress(win::Utf16ToUtf8(url)).has_value();
}
