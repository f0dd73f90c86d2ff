// The programs that show windows, started where there is no display, as from a text console or
// an SSH session (neither DISPLAY nor WAYLAND_DISPLAY nor QT_QPA_PLATFORM set): --help and
// --version are answered, and any other start ends with one line that says a display is needed
// and how to run the program without one, and exit status 1, not with Qt's abort.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

const fs::path kProgram = QUELLARY_PROGRAM_FOLDER;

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

struct Outcome {
    int code;
    std::string output;
    std::string errors;
};

class NoDisplay : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) unsetenv(name);
    }

    Outcome Run(const std::string& program, const std::vector<std::string>& arguments) {
        const fs::path output = m_scratch / "output", errors = m_scratch / "errors";
        const pid_t child =
            testsupport::StartProgram(kProgram / program, arguments, output, errors);
        const int code = testsupport::WaitForProgram(child);
        return {code, testsupport::ReadFileBytes(output), testsupport::ReadFileBytes(errors)};
    }

    testsupport::ScratchFolder m_scratch;
};

TEST_F(NoDisplay, ProgramsThatShowWindowsAnswerHelpAndVersionAndSayWhyTheyCannotStart) {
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

        const Outcome start = Run(program.name, program.start);
        EXPECT_EQ(start.code, 1) << start.errors;
        EXPECT_EQ(start.output, "");
        EXPECT_TRUE(start.errors.starts_with(program.name + ": ")) << start.errors;
        EXPECT_EQ(start.errors.find('\n'), start.errors.size() - 1) << start.errors;
        EXPECT_NE(start.errors.find("xvfb-run -a"), std::string::npos) << start.errors;
        EXPECT_NE(start.errors.find(program.without), std::string::npos) << start.errors;
    }
    // Qt's own option names the platform too: the start goes on to read its arguments (one
    // missing here, so the usage and exit status 2).
    const Outcome platform = Run("vcl-gallery", {"-platform", "offscreen", "--script"});
    EXPECT_EQ(platform.code, 2) << platform.errors;
    EXPECT_TRUE(platform.errors.starts_with("vcl-gallery: usage: ")) << platform.errors;
}

}  // namespace
