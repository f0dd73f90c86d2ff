/*
 * Runs the kqfile program as a separate process and checks what it prints and the exit status it
 * returns. The fixture sends the output to a file in a scratch folder and reads it back, so the
 * tests compare whole texts. The files the tests examine are made in that same folder, apart from
 * the program itself, whose own version is read.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::ScratchFolder;
using testsupport::WriteFileBytes;

class KqFileTool : public ::testing::Test {
protected:
    // The tool's standard output; `status` receives its exit status.
    std::string Run(const std::vector<std::string>& arguments, int* status = nullptr) {
        const int result = RunProgram(KQFILE_TOOL, arguments, scratch / "out.txt");
        if (status) *status = result;
        return ReadFileBytes(scratch / "out.txt");
    }
    ScratchFolder scratch;
};

TEST_F(KqFileTool, ReadsTheVersionStampedIntoItself) {
    // KQFILE_VERSION is joined to the line end at compile time, so it must be defined as a string
    // literal.
    EXPECT_EQ(Run({"version", KQFILE_TOOL}), KQFILE_VERSION "\n");
    int status = 0;
    WriteFileBytes(scratch / "plain", "text");
    EXPECT_EQ(Run({"version", (scratch / "plain").string()}, &status), "none\n");
    EXPECT_EQ(status, 1);
}

TEST_F(KqFileTool, FindsSwitchesOnItsOwnCommandLine) {
    // What follows the matched name is the value: "/makelangres:x.dat" matches despite its case
    // and leaves ":x.dat". An empty argument does not stop the search, and "+" is not a switch
    // character.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"switch", "MakeLangRes", "/makelangres:x.dat"}, "found :x.dat\n"},
        {{"switch", "MakeLangRes", "", "-MakeLangResX"}, "found X\n"},
        {{"switch", "MakeLangRes", "+MakeLangRes"}, "not found\n"},
    };
    for (const auto& [arguments, expected] : cases) EXPECT_EQ(Run(arguments), expected);
}

TEST_F(KqFileTool, SetsAWriteTimeThatTimesAndFindShow) {
    // The fixture has a folder of its own, apart from the tool's output.
    std::filesystem::create_directory(scratch / "data");
    WriteFileBytes(scratch / "data/clip.txt", "12345");
    const std::string file = (scratch / "data/clip.txt").string();
    const std::string shown = Run({"settime", file, "2021-03-04 05:06:08"});
    EXPECT_NE(shown.find("write    2021-03-04 05:06:08.000\n"), std::string::npos) << shown;
    // settime ends by printing the times, so a separate run must show the same text.
    EXPECT_EQ(Run({"times", file}), shown);
    // The DOS form: 2021 - 1980 = 41, month 3, day 4 in the high word; 5 hours, 6 minutes and 8 /
    // 2 = 4 in the low word, giving 526428C4. Seconds are kept in steps of two, so the test uses
    // an even one.
    const unsigned dosTime = ((41u << 9 | 3 << 5 | 4) << 16) | (5 << 11 | 6 << 5 | 4);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%08X            5 20 clip.txt\n", dosTime);
    EXPECT_EQ(Run({"find", (scratch / "data/*.txt").string()}), expected);
    int status = 0;
    Run({"settime", file, "yesterday"}, &status);
    EXPECT_EQ(status, 2);
    Run({"times", scratch.Path().string()}, &status);
    EXPECT_EQ(status, 1);
}

}  // namespace
