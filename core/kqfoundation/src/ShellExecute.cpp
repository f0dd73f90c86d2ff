// WideShellExecute: the shell's "open" on this platform is xdg-open, started with an argument
// vector (never a shell string) and given exactly one argument: an http or https address, or an
// existing absolute path. Everything else is refused. A tool may put its own opener in place of
// xdg-open (SetShellOpener).
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <string>
#include <thread>
#include <utility>

#include "kqcontrols/SystemText.h"
#include "kqcontrols/WideFileUtils.h"
#include "vcl/SysUtils.h"

extern char** environ;

namespace {

// The shell's answers: above 32 is success.
constexpr std::intptr_t kStarted = 33;
constexpr std::intptr_t kFileNotFound = 2;
constexpr std::intptr_t kRefused = 5;
constexpr std::intptr_t kNotStarted = 0;

bool IsWebAddress(const QString& file) {
    for (const QString& scheme : {QStringLiteral("http://"), QStringLiteral("https://")}) {
        if (file.size() > scheme.size() && SameText(file.left(scheme.size()), scheme)) return true;
    }
    return false;
}

// Addresses may hold no blank; neither addresses nor paths a control character.
bool HasForbiddenCharacter(const QString& text, bool address) {
    for (const QChar c : text) {
        if (c.unicode() < 32 || c.unicode() == 127 || (address && c.unicode() == 32)) return true;
    }
    return false;
}

// Starts xdg-open with the one argument; a detached thread collects its exit.
bool StartOpener(const std::string& argument) {
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(argument.c_str()), nullptr};
    pid_t child = 0;
    if (::posix_spawnp(&child, "xdg-open", nullptr, nullptr, argv, environ) != 0) return false;
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

TShellOpener& ReplacedOpener() {
    static TShellOpener opener;
    return opener;
}

}  // namespace

TShellOpener SetShellOpener(TShellOpener opener) {
    return std::exchange(ReplacedOpener(), std::move(opener));
}

std::intptr_t WideShellExecute(std::intptr_t, const QString& operation, const QString& file,
                               const QString& parameters, const QString&, int) {
    if (!operation.isEmpty() && !SameText(operation, QStringLiteral("open"))) return kRefused;
    const bool address = IsWebAddress(file);
    if (!parameters.isEmpty() || HasForbiddenCharacter(file, address)) return kRefused;
    std::string argument;
    if (!systemtext::ToSystemPath(file, argument)) return kRefused;
    if (!address) {
        if (!file.startsWith(u'/')) return kRefused;
        struct stat info {};
        if (::stat(argument.c_str(), &info) != 0) return kFileNotFound;
    }
    const TShellOpener& opener = ReplacedOpener();
    return (opener ? opener(argument) : StartOpener(argument)) ? kStarted : kNotStarted;
}
