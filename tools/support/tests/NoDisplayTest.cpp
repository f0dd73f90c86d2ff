// The programs that show windows, started where they cannot show them: from a text console or an
// SSH session without forwarding (neither DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM set),
// from a Wayland session without XWayland (WAYLAND_DISPLAY only), or with a DISPLAY that names no
// X server that answers (a stale SSH display). --help and --version are answered, and any other
// start ends with one line that says why and how to run the program without a display, and exit
// status 1, not with Qt's abort.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "testsupport/LoopbackServer.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = QUELLARY_PROGRAM_FOLDER;
const char* const kDisplayVariables[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};

struct WindowedProgram {
    std::string name;
    // A start that shows windows where there is a display.
    std::vector<std::string> start;
    // How the line says to run it without a display.
    std::string without;
};

const WindowedProgram kPrograms[] = {
    {"Quellary", {}, "xvfb-run -a"},
    {"quellary-shots", {"--shots", "shots"}, "QT_QPA_PLATFORM=offscreen"},
    {"control-gallery", {"--script", "script.cgs", "--log", "-"}, "QT_QPA_PLATFORM=offscreen"},
    {"form-gallery", {}, "QT_QPA_PLATFORM=offscreen"},
    {"vcl-gallery", {}, "QT_QPA_PLATFORM=offscreen"},
    {"listview-gallery", {"."}, "QT_QPA_PLATFORM=offscreen"},
    {"quellary-play",
     {"--audio", "null", "--frames", "1", (kProgram / "Templates/Simple/Thumbnail.jpg").string()},
     "QT_QPA_PLATFORM=offscreen"},
};

// Where the windows cannot be shown: the display variables set (the others unset) and what the
// line says.
struct Place {
    std::string name;
    std::vector<std::pair<std::string, std::string>> variables;
    std::string says;
};

struct Outcome {
    int code;
    std::string output;
    std::string errors;
};

// A port of 127.0.0.1 that refuses every connection while the object lives: bound, so that no
// one else takes it, but not listening.
class RefusingPort {
public:
    RefusingPort() : m_socket(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_socket, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_port = ntohs(address.sin_port);
    }
    ~RefusingPort() { close(m_socket); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;

    int Port() const { return m_port; }

private:
    int m_socket;
    int m_port = 0;
};

// An X display on 127.0.0.1 is served at port 6000 + its number.
constexpr int kFirstXPort = 6000;

std::string TcpDisplay(int port) {
    return "127.0.0.1:" + std::to_string(port - kFirstXPort);
}

// A local display number below those xvfb-run -a takes (99 on) with no X server on it: neither
// its lock file nor its socket exists.
std::string UnservedLocalDisplay() {
    for (int number = 90; number < 99; ++number) {
        const std::string n = std::to_string(number);
        if (!fs::exists("/tmp/.X" + n + "-lock") && !fs::exists("/tmp/.X11-unix/X" + n))
            return ":" + n;
    }
    return {};
}

class NoDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kDisplayVariables) unsetenv(name);
    }
    void TearDown() override {
        for (const char* name : kDisplayVariables) unsetenv(name);
    }

    Outcome Run(const std::string& program, const std::vector<std::string>& arguments) {
        const fs::path output = m_scratch / "output", errors = m_scratch / "errors";
        const pid_t child =
            testsupport::StartProgram(kProgram / program, arguments, output, errors);
        const int code = testsupport::WaitForProgram(child);
        return {code, testsupport::ReadFileBytes(output), testsupport::ReadFileBytes(errors)};
    }

    // Starts the program at the place: it ends with exit status 1 and one line on standard error
    // that names the program, says what the place says and how to run without a display.
    void ExpectRefusedStart(const WindowedProgram& program, const Place& place) {
        SCOPED_TRACE(program.name + " " + place.name);
        for (const char* name : kDisplayVariables) unsetenv(name);
        for (const auto& [name, value] : place.variables) setenv(name.c_str(), value.c_str(), 1);
        const Outcome start = Run(program.name, program.start);
        EXPECT_EQ(start.code, 1) << start.errors;
        EXPECT_EQ(start.output, "");
        EXPECT_TRUE(start.errors.starts_with(program.name + ": ")) << start.errors;
        EXPECT_EQ(start.errors.find('\n'), start.errors.size() - 1) << start.errors;
        EXPECT_NE(start.errors.find(place.says), std::string::npos) << start.errors;
        EXPECT_NE(start.errors.find("xvfb-run -a"), std::string::npos) << start.errors;
        EXPECT_NE(start.errors.find(program.without), std::string::npos) << start.errors;
    }

    testsupport::ScratchFolder m_scratch;
};

TEST_F(NoDisplay, ProgramsThatShowWindowsAnswerHelpAndVersionAndSayWhyTheyCannotStart) {
    const std::string local = UnservedLocalDisplay();
    ASSERT_FALSE(local.empty()) << "every display from :90 to :98 has an X server";
    const RefusingPort refusing;
    ASSERT_GT(refusing.Port(), kFirstXPort);
    const Place places[] = {
        {"nowhere", {}, "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"Wayland only", {{"WAYLAND_DISPLAY", "wayland-0"}}, "only WAYLAND_DISPLAY is set"},
        {"xcb named", {{"QT_QPA_PLATFORM", "xcb"}}, "DISPLAY is not set"},
        {"no X server", {{"DISPLAY", local}}, "DISPLAY=" + local + " cannot be reached"},
        {"a refused port",
         {{"DISPLAY", TcpDisplay(refusing.Port())}, {"WAYLAND_DISPLAY", "wayland-0"}},
         "DISPLAY=" + TcpDisplay(refusing.Port()) + " cannot be reached"},
    };
    for (const WindowedProgram& program : kPrograms) {
        SCOPED_TRACE(program.name);
        const Outcome help = Run(program.name, {"--help"});
        EXPECT_EQ(help.code, 0) << help.errors;
        EXPECT_TRUE(help.output.starts_with("usage: " + program.name + " ")) << help.output;

        const Outcome version = Run(program.name, {"--version"});
        EXPECT_EQ(version.code, 0) << version.errors;
        EXPECT_TRUE(
            std::regex_match(version.output, std::regex(program.name + R"( \d+\.\d+\.\d+\.\d+\n)")))
            << version.output;

        for (const Place& place : places) ExpectRefusedStart(program, place);
    }
}

// An X server that takes the connection but never answers (as a host that drops the packets
// never completes it) holds the start no longer than the check waits: the line says so.
TEST_F(NoDisplay, AStartEndsWhenTheXServerDoesNotAnswer) {
    testsupport::LoopbackServer silent(
        testsupport::Script().HoldOpen().Handler(),
        testsupport::ServerOptions{.watchdog = std::chrono::seconds(120)});
    const int port = std::stoi(silent.Port());
    ASSERT_GT(port, kFirstXPort);
    const WindowedProgram& gallery = kPrograms[4];
    ASSERT_EQ(gallery.name, "vcl-gallery");
    ExpectRefusedStart(gallery,
                       {"a silent server",
                        {{"DISPLAY", TcpDisplay(port)}},
                        "cannot be reached (no X server there answered within 10 seconds)"});
}

// Qt's own option names the platform too, and a platform other than xcb is Qt's to start: the
// start goes on to read its arguments (one missing here, so the usage and exit status 2) though
// DISPLAY names no X server.
TEST_F(NoDisplay, ANamedPlatformOtherThanXGoesOnWithoutAnXServer) {
    const Outcome platform = Run("vcl-gallery", {"-platform", "offscreen", "--script"});
    EXPECT_EQ(platform.code, 2) << platform.errors;
    EXPECT_TRUE(platform.errors.starts_with("vcl-gallery: usage: ")) << platform.errors;

    setenv("DISPLAY", UnservedLocalDisplay().c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const Outcome offscreen = Run("vcl-gallery", {"--script"});
    EXPECT_EQ(offscreen.code, 2) << offscreen.errors;
    EXPECT_TRUE(offscreen.errors.starts_with("vcl-gallery: usage: ")) << offscreen.errors;
}

}  // namespace
