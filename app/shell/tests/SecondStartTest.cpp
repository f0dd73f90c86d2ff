// A second start of the program while the first copy is stopped (SIGSTOP): the system still
// takes the second's connection and message, but nobody reads them. The second start says that
// the running copy does not answer and ends with 1; once the first copy goes on, a second start
// hands its project over and ends with 0. Headless: on Qt's offscreen platform no message box is
// shown, only the line on standard error.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "CoreToolRun.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileBytes;

// quellary-core serving as the first copy, and the program itself as the second, in a home of
// their own.
class SecondStart : public CoreToolRun {};

TEST_F(SecondStart, AStoppedFirstCopyIsToldAndTheSecondStartEndsWithOne) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const fs::path project = folder / "Trip.vxp";
    testsupport::WriteFileBytes(project, "<project/>");

    const pid_t first =
        testsupport::StartProgram(QUELLARY_CORE, {"instance", "serve", "--seconds", "120"},
                                  folder / "first.out", folder / "first.err");
    ASSERT_GT(first, 0);
    for (int i = 0;
         i < 400 && ReadFileBytes(folder / "first.out").find("serving") == std::string::npos; ++i)
        usleep(10000);
    ASSERT_EQ(ReadFileBytes(folder / "first.out"), "serving\n");

    const auto secondStart = [&] {
        const pid_t second = testsupport::StartProgram(
            QUELLARY_PROGRAM, {project.string()}, folder / "second.out", folder / "second.err");
        return testsupport::WaitForProgram(second);
    };
    kill(first, SIGSTOP);
    const int stopped = secondStart();
    const std::string told = ReadFileBytes(folder / "second.err");
    kill(first, SIGCONT);
    const int going = secondStart();
    for (int i = 0;
         i < 400 && ReadFileBytes(folder / "first.out").find("received") == std::string::npos; ++i)
        usleep(10000);
    kill(first, SIGTERM);
    testsupport::WaitForProgram(first);

    EXPECT_EQ(stopped, 1);
    EXPECT_NE(told.find("Quellary is already running but does not answer."), std::string::npos)
        << told;
    EXPECT_EQ(going, 0) << ReadFileBytes(folder / "second.err");
    EXPECT_NE(ReadFileBytes(folder / "first.out").find("received " + project.string()),
              std::string::npos)
        << ReadFileBytes(folder / "first.out");
}

}  // namespace
