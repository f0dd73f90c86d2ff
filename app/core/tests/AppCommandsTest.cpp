#include <gtest/gtest.h>

#include <unistd.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "CoreToolRun.h"

namespace {

// Runs quellary-core's application commands in a home of their own, as a user would.
class AppCommandsTest : public CoreToolRun {
protected:
    std::string DataFolder() const { return (folder / "Documents/Corvanta Quellary/").string(); }

    // The dynamic loader's record of the files a run with the arguments opened (LD_DEBUG=files),
    // read and removed; the run must succeed and the record name Qt's core library.
    std::string OpenedLibraries(const std::vector<std::string>& arguments) {
        const std::filesystem::path record = folder / "loader";
        setenv("LD_DEBUG", "files", 1);
        setenv("LD_DEBUG_OUTPUT", record.c_str(), 1);
        const int code = Run(arguments);
        unsetenv("LD_DEBUG");
        unsetenv("LD_DEBUG_OUTPUT");
        EXPECT_EQ(code, 0) << errors;
        std::string opened;
        std::vector<std::filesystem::path> records;
        for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
            if (entry.path().filename().string().rfind("loader.", 0) == 0)
                records.push_back(entry.path());
        for (const std::filesystem::path& file : records) {
            opened += testsupport::ReadFileBytes(file);
            std::filesystem::remove(file);
        }
        EXPECT_NE(opened.find("libQt6Core"), std::string::npos) << "no loader record";
        return opened;
    }
};

TEST_F(AppCommandsTest, EveryRunStartsAndEndsAsTheProgramDoes) {
    ASSERT_EQ(Run({"info"}), 0) << errors;
    for (const std::string& line :
         {"ini: " + (folder / "Quellary.ini").string(), "data: " + DataFolder(),
          "projects: " + DataFolder() + "Projects/", "temp: " + DataFolder() + "Temp/",
          "log: " + DataFolder() + "log/log0.txt", std::string("language: ENG")})
        EXPECT_NE(printed.find(line + "\n"), std::string::npos) << line << "\n" << printed;
    const std::size_t version = printed.find("version: ");
    ASSERT_NE(version, std::string::npos);
    const std::string number =
        printed.substr(version + 9, printed.find('\n', version) - version - 9);
    EXPECT_EQ(std::count(number.begin(), number.end(), '.'), 3) << number;
    EXPECT_NE(printed.find("managers:"), std::string::npos);

    // The exit saved the records; the next run rotates the log and empties the temp folder.
    EXPECT_NE(testsupport::ReadFileBytes(folder / "Quellary.ini").find("[Output]"),
              std::string::npos);
    testsupport::WriteFileBytes(DataFolder() + "Temp/left.bin", "x");
    ASSERT_EQ(Run({"recent"}), 0) << errors;
    EXPECT_TRUE(std::filesystem::exists(DataFolder() + "log/log1.txt"));
    EXPECT_NE(testsupport::ReadFileBytes(DataFolder() + "log/log0.txt").find("Quellary Start"),
              std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(DataFolder() + "Temp/left.bin"));
    EXPECT_EQ(printed, "");
}

TEST_F(AppCommandsTest, ALaterStartHandsItsProjectToTheServingOne) {
    const std::filesystem::path project = folder / "Trip.VXP";
    testsupport::WriteFileBytes(project, "<project/>");
    EXPECT_EQ(Run({"instance", "open", project.string()}), 3);
    EXPECT_EQ(printed, "no running instance\n");

    const pid_t server =
        testsupport::StartProgram(QUELLARY_CORE, {"instance", "serve", "--seconds", "120"},
                                  folder / "serve.out", folder / "serve.err");
    ASSERT_GT(server, 0);
    for (int i = 0; i < 400; ++i) {
        if (testsupport::ReadFileBytes(folder / "serve.out").find("serving") != std::string::npos)
            break;
        usleep(10000);
    }
    EXPECT_EQ(Run({"instance", "serve", "--seconds", "1"}), 3);
    EXPECT_EQ(Run({"instance", "open", project.string()}), 0) << errors;
    EXPECT_EQ(printed, "handed over\n");
    EXPECT_EQ(Run({"instance", "send", "relative.vxp"}), 0) << errors;
    // The hand-overs are printed as they arrive; the server is stopped once both are in.
    for (int i = 0; i < 400; ++i) {
        if (testsupport::ReadFileBytes(folder / "serve.out").find("refused") != std::string::npos)
            break;
        usleep(10000);
    }
    kill(server, SIGTERM);
    testsupport::WaitForProgram(server);
    EXPECT_EQ(
        testsupport::ReadFileBytes(folder / "serve.out"),
        "serving\nreceived " + project.string() + "\nrefused relative.vxp: not an absolute path\n");
}

// The core without windows lists the resources but plays and decodes no media: FFmpeg's
// libraries (loaded on first use) are never mapped. The dynamic loader's own record of the files
// it opened tells.
TEST_F(AppCommandsTest, InfoMapsNoMediaLibrary) {
    const std::string opened = OpenedLibraries({"info"});
    for (const char* library : {"libavutil", "libswresample", "libavcodec", "libavformat"})
        EXPECT_EQ(opened.find(library), std::string::npos) << library << " was mapped";
}

// Nor does it read a TIFF picture or a password: the image library's TIFF reader and the
// password store's Secret Service library (with libsecret, GIO and GObject) are loaded when a
// TIFF picture or a password is first asked for.
TEST_F(AppCommandsTest, InfoMapsNoTiffNorSecretServiceLibrary) {
    const std::string opened = OpenedLibraries({"info"});
    for (const char* library :
         {"libtiff", "libPixaraTiff", "libKeyring", "libsecret", "libgio-2.0", "libgobject-2.0"})
        EXPECT_EQ(opened.find(library), std::string::npos) << library << " was mapped";
}

// The commands that only read and write files and print start no window system: no platform
// plug-in is loaded (nor, at the end, the fonts such a plug-in looks for).
TEST_F(AppCommandsTest, CommandsThatDrawNothingLoadNoPlatformPlugin) {
    const std::vector<std::vector<std::string>> commands{
        {"info"},
        {"recent"},
        {"saved"},
        {"links"},
        {"ini", "get", "Output", "Nothing", "none"},
        {"cipher", "encrypt", "text"}};
    for (const std::vector<std::string>& command : commands) {
        const std::string opened = OpenedLibraries(command);
        EXPECT_EQ(opened.find("plugins/platforms/"), std::string::npos)
            << command.front() << " loaded a platform plug-in";
    }
}

}  // namespace
