#include "kqcontrols/WindowedProgram.h"

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include "kqcontrols/WideFileUtils.h"

namespace {

// How long an X server is given to take the connection and answer its greeting: a local server
// answers at once, a remote one over a slow line well within it, and a host that drops the
// packets (a stale SSH display) would hold the start for minutes.
constexpr std::chrono::seconds kServerAnswerWait{10};

bool IsSet(const char* name) {
    const char* value = std::getenv(name);
    return value && *value;
}

// The platform named by Qt's own option on the command line (which Qt prefers), else by
// QT_QPA_PLATFORM; empty when neither names one.
std::string NamedPlatform(int argc, char** argv) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "-platform") == 0 || std::strcmp(argv[i], "--platform") == 0)
            return argv[i + 1];
    return IsSet("QT_QPA_PLATFORM") ? std::getenv("QT_QPA_PLATFORM") : "";
}

// Whether Qt will show the windows on an X server: with xcb named (with or without its options),
// or with no platform named, where Qt takes xcb (before it, Wayland only with its Wayland
// plug-in, which the programs do not use). Any other named platform (offscreen, a list) is left
// to Qt.
bool RunsOnX(const std::string& platform) {
    return platform.empty() || platform == "xcb" || platform.starts_with("xcb:");
}

// What became of a connection to the X server DISPLAY names.
enum class TServerAnswer { Answered, Refused, Silent };

// Tries a connection to the X server DISPLAY names (the socket, the greeting and the
// authorisation) and waits for it kServerAnswerWait at most. The connection is tried on a thread
// of its own, as the library gives no time limit; one left waiting ends with the process.
TServerAnswer AskXServer() {
    auto answer = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = answer->get_future();
    std::thread([answer] {
        xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
        const bool connected = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        answer->set_value(connected);
    }).detach();
    if (answered.wait_for(kServerAnswerWait) != std::future_status::ready)
        return TServerAnswer::Silent;
    return answered.get() ? TServerAnswer::Answered : TServerAnswer::Refused;
}

// Says in one line why the program cannot show its windows (`why`, after the program's name) and
// how to run it without a display; answers the exit code.
int TellNoDisplay(const TWindowedProgram& program, const std::string& why) {
    const char* without =
        program.Offscreen ? "run it under xvfb-run -a, or offscreen with QT_QPA_PLATFORM=offscreen"
                          : "start it on a desktop, or without a screen under xvfb-run -a";
    std::fprintf(stderr, "%s: %s: %s\n", program.Name, why.c_str(), without);
    return 1;
}

// Why the windows cannot be shown on the platform named, or nothing when they can (as far as can
// be told before Qt starts).
std::optional<std::string> DisplayFault(const std::string& platform) {
    const bool wayland = IsSet("WAYLAND_DISPLAY");
    if (platform.empty() && !IsSet("DISPLAY") && !wayland)
        return "shows windows and needs a display, but neither DISPLAY nor WAYLAND_DISPLAY is set";
    if (!RunsOnX(platform)) return std::nullopt;
    if (!IsSet("DISPLAY"))
        return wayland ? "shows windows on an X server, but only WAYLAND_DISPLAY is set, not "
                         "DISPLAY (a Wayland session without XWayland)"
                       : "shows windows on an X server, but DISPLAY is not set";
    const TServerAnswer answer = AskXServer();
    if (answer == TServerAnswer::Answered) return std::nullopt;
    return std::string("the display DISPLAY=") + std::getenv("DISPLAY") + " cannot be reached (" +
           (answer == TServerAnswer::Refused
                ? std::string("no X server there accepts the connection")
                : "no X server there answered within " + std::to_string(kServerAnswerWait.count()) +
                      " seconds") +
           ")";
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
    if (const auto fault = DisplayFault(NamedPlatform(argc, argv)))
        return TellNoDisplay(program, *fault);
    return std::nullopt;
}
