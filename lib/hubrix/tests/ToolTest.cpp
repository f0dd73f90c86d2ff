// project-tool open, run as a reviewer would.
#include "HubrixFixture.h"
#include "testsupport/RunProgram.h"

namespace hubrixtest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::RunProgram;

// Runs the tool as a program of its own and reads what it printed from a file. The expected lines
// may stand anywhere among others, but each must be followed directly by a line break, so extra
// text at its end fails.
TEST_F(HubrixTest, ToolPrintsTheOpenedStoryboardAndTracks) {
    WriteTheme(StandardTheme(), "Standard");
    const fs::path output = m_scratch / "out.txt";
    ASSERT_EQ(RunProgram(PROJECT_TOOL, {"open", ThemeFolder("Standard").string()}, output), 0);
    const std::string shown = ReadFileBytes(output);
    for (const std::string line : {
             "storyboard: 2 items",
             "  0  caption  -  group 0 type 0  at 0 ms  length 3000 ms  slot 2500 ms  preview "
             "1500 ms  mark 0",
             "  1  caption  -  group 3 type 2  at 3000 ms  length 3000 ms  slot 2000 ms  preview "
             "4000 ms  mark 0",
             "track 0: 2 clips",
             "  picture at 0 ms, trims 0-3000 ms, GroupIndex 0, GroupType 0",
             "track 7: 1 clips",
             "  sound   at 0 ms, trims 0-6000 ms, Default 1, fades 1000/1000 ms, volume 100",
             "length: 6000 ms",
         })
        EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line << "\n" << shown;
}

// The exit code tells the outcomes apart: 1 for a theme that does not open or a folder that does
// not exist, 2 for an unknown command.
TEST_F(HubrixTest, ToolExplainsAThemeThatDoesNotOpen) {
    Theme theme = StandardTheme();
    theme.timelineAttributes = {{"MetaData", 1}};
    WriteTheme(theme, "NoMetaData");
    const fs::path output = m_scratch / "out.txt";
    EXPECT_EQ(RunProgram(PROJECT_TOOL, {"open", ThemeFolder("NoMetaData").string()}, output), 1);
    // Read before the next runs, which write to the same file.
    EXPECT_EQ(ReadFileBytes(output), "");
    EXPECT_EQ(RunProgram(PROJECT_TOOL, {"open", (m_scratch / "nowhere").string()}, output), 1);
    EXPECT_EQ(RunProgram(PROJECT_TOOL, {"close"}, output), 2);
}

}  // namespace
}  // namespace hubrixtest
