#include "base/com/Trace.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>

#include "base/com/FileName.h"
#include "journa/Journa.h"
#include "win/codepage.h"
#include "win/guard.h"
#include "win/wideformat.h"

namespace {

// The position of the '(' that opens the parameter list: the first one outside template
// arguments (so "operator()" and lambdas in templates are handled well enough for a log).
std::size_t ParameterListStart(std::string_view name) {
    int depth = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>' && depth > 0) --depth;
        if (name[i] == '(' && depth == 0) return i;
    }
    return name.size();
}

// The source-file field: the file's name without folder and without extension, so a line from
// KQTemplateMgrObj.cpp names "KQTemplateMgrObj".
std::u16string SourceFileField(const char* sourceFile) {
    std::u16string name = GetFileNamePart(win::Utf8ToUtf16(sourceFile));
    const std::size_t dot = name.rfind(u'.');
    if (dot != std::u16string::npos && dot > 0) name.resize(dot);
    return name;
}

}  // namespace

std::string QualifiedOperationName(std::string_view prettyFunction) {
    std::string_view name = prettyFunction.substr(0, ParameterListStart(prettyFunction));
    // Drop the return type: everything up to the last space outside template arguments.
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] == '<') ++depth;
        if (name[i] == '>' && depth > 0) --depth;
        if (name[i] == ' ' && depth == 0) start = i + 1;
    }
    name = name.substr(start);
    // Keep the class and the operation: the last two scope components.
    const std::size_t last = name.rfind("::");
    if (last == std::string_view::npos || last == 0) return std::string(name);
    const std::size_t before = name.rfind("::", last - 1);
    return std::string(before == std::string_view::npos ? name : name.substr(before + 2));
}

void TraceLine(const char* sourceFile, unsigned line, const char* prettyFunction,
               const char16_t* format, ...) {
    // Formatting costs far more than the check, and without a log the line would be dropped.
    if (!TraceLogOpen()) return;
    char16_t message[kTraceMessageCapacity];
    va_list args;
    va_start(args, format);
    FormatWideStringV(message, kTraceMessageCapacity, format, args);
    va_end(args);
    // Tracing never changes the outcome of an operation.
    win::GuardedCall([&] {
        const std::u16string file = SourceFileField(sourceFile);
        const std::u16string operation = win::Utf8ToUtf16(QualifiedOperationName(prettyFunction));
        WriteTrace(u"%s(%u)_%s()_%s\r\n", file.c_str(), line, operation.c_str(), message);
    });
}

bool TraceDebugEnabled() {
    const char* wanted = std::getenv("QUELLARY_TRACE_DEBUG");
    return wanted && *wanted && std::strcmp(wanted, "0") != 0;
}
