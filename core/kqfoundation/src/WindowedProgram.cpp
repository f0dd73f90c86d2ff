#include "kqcontrols/WindowedProgram.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kqcontrols/WideFileUtils.h"

namespace {

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// Qt's own option that names the platform, which it reads from the command line.
bool NamesPlatform(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return true;
    return false;
}

// A window system Qt can be given: a display, or a platform chosen by name (offscreen among them).
bool HasWindowSystem(int argc, char** argv) {
    return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM") ||
           NamesPlatform(argc, argv);
}

int TellNoDisplay(const TWindowedProgram& program) {
    const char* without =
        program.Offscreen ? "run it under xvfb-run -a, or offscreen with QT_QPA_PLATFORM=offscreen"
                          : "start it on a desktop, or without a screen under xvfb-run -a";
    std::fprintf(stderr,
                 "%s: shows windows and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY "
                 "is set: %s\n",
                 program.Name, without);
    return 1;
}

}  // namespace

std::optional<int> AnswerBeforeWindows(const TWindowedProgram& program, int argc, char** argv) {
    const char* first = argc > 1 ? argv[1] : "";
    if (std::strcmp(first, "--help") == 0) {
        std::printf("%s\n", program.Usage);
        return 0;
    }
    if (std::strcmp(first, "--version") == 0) {
        const QString version = GetFileVersionText(QStringLiteral("/proc/self/exe"));
        std::printf("%s %s\n", program.Name,
                    version.isEmpty() ? "(no version note)" : version.toUtf8().constData());
        return 0;
    }
    if (HasWindowSystem(argc, argv)) return std::nullopt;
    return TellNoDisplay(program);
}
