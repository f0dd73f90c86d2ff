/*
 * Reads argument lists and finds switches in them. The Wide functions, except for index 0 of
 * WideParamStr, read the process's arguments afresh on each call and pass them through Parameters,
 * so counting, indexing and switch lookup all work on the same filtered list. FindSwitch takes its
 * list from the caller and so works on other lists too.
 */
#include "kqcontrols/CommandLine.h"

#include <filesystem>
#include <string>

#include "kqcontrols/SystemText.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/SysUtils.h"
#include "win/filecontents.h"

namespace commandline {

namespace {

// The longest command line read; the kernel's own limit for all arguments is about the same.
constexpr std::size_t kMaxCommandLine = 8u << 20;

// Skips the first character without checking it, which is the caller's task. A parameter too short
// for the name yields a shorter candidate and does not match.
bool SwitchMatches(const QString& parameter, const QString& name, bool ignoreCase) {
    const QString candidate = parameter.mid(1, name.size());
    return ignoreCase ? SameText(candidate, name) : candidate == name;
}

}  // namespace

QStringList Parameters(const QStringList& arguments) {
    QStringList parameters;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].isEmpty()) parameters.append(arguments[i]);
    }
    return parameters;
}

QStringList ProgramArguments() {
    std::string bytes;
    if (win::ReadFileContents("/proc/self/cmdline", kMaxCommandLine, bytes) != 0) return {};
    QStringList arguments;
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\0', start);
        // Each argument ends at a null byte, and a last one without it runs to the end. Two nulls
        // in a row give an empty argument, kept here and dropped by Parameters.
        if (end == std::string::npos) end = bytes.size();
        arguments.append(
            systemtext::FromSystem(std::string_view(bytes).substr(start, end - start)));
        start = end + 1;
    }
    return arguments;
}

bool FindSwitch(const QStringList& parameters, const QString& name, const QString& switchChars,
                bool ignoreCase, QString& value) {
    for (const QString& parameter : parameters) {
        const QChar first = parameter.isEmpty() ? QChar() : parameter[0];
        // A character from 256 up does not count as a switch character, even when listed.
        const bool candidate =
            switchChars.isEmpty() || (first.unicode() < 256 && switchChars.contains(first));
        if (!candidate || !SwitchMatches(parameter, name, ignoreCase)) continue;
        // For the name "skin", "-skin:blue" gives ":blue". When nothing matches, value keeps what
        // it held.
        value = parameter.mid(1 + name.size());
        return true;
    }
    return false;
}

}  // namespace commandline

int WideParamCount() {
    return static_cast<int>(commandline::Parameters(commandline::ProgramArguments()).size());
}

QString WideParamStr(int index) {
    if (index == 0) {
        std::error_code ignored;
        return systemtext::FromSystem(
            std::filesystem::read_symlink("/proc/self/exe", ignored).string());
    }
    const QStringList parameters = commandline::Parameters(commandline::ProgramArguments());
    return index > 0 && index <= parameters.size() ? parameters[index - 1] : QString();
}

bool WideFindCmdLineSwitch(const QString& name, const QString& switchChars, bool ignoreCase,
                           QString& value) {
    return commandline::FindSwitch(commandline::Parameters(commandline::ProgramArguments()), name,
                                   switchChars, ignoreCase, value);
}
