// morphis-tool as a reviewer runs it: the catalogue listing and a rendered sheet.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "PngFile.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

using morphistool::Bitmap;

// Runs the tool with `arguments`, its standard output into `output`; the exit status.
int RunTool(const std::vector<std::string>& arguments, const std::string& output) {
    return testsupport::RunProgram(MORPHIS_TOOL, arguments, output);
}

// Colours are packed as 0xAARRGGBB, so 0xFF0000FF is opaque blue and 0xFF00FF00 opaque green.
Bitmap Solid(std::int32_t width, std::int32_t height, std::uint32_t colour) {
    return {width, height, std::vector<std::uint32_t>(std::size_t(width) * height, colour)};
}

TEST(MorphisTool, ListsEveryTransitionWithItsType) {
    testsupport::ScratchFolder scratch;
    ASSERT_EQ(RunTool({"list"}, scratch / "list.txt"), 0);
    std::ifstream listing(scratch / "list.txt");
    std::string line;
    std::getline(listing, line);
    EXPECT_EQ(line, "index\tID\ttype\tname\tparam1\tparam2");
    std::getline(listing, line);
    EXPECT_EQ(line, "0\t-1\t-\tNone\t0\t0");
    // The header and the first two rows are read one by one, so the loop below sees only the rows
    // from index 2 on.
    std::getline(listing, line);
    EXPECT_EQ(line, "1\t0\tAlpha\tCross-Fade\t0\t0");
    bool sawCube = false;
    // The tabs around the searched text pin whole columns, so an ID such as 1600 cannot match.
    while (std::getline(listing, line))
        sawCube |= line.find("\t600\tD3D\tCube Turn Left\t") != line.npos;
    EXPECT_TRUE(sawCube);
}

TEST(MorphisTool, RendersTheAskedPositionsIntoOneSheet) {
    testsupport::ScratchFolder scratch;
    std::string error;
    ASSERT_TRUE(morphistool::WritePng(scratch / "a.png", Solid(20, 10, 0xFF0000FFu), error));
    // B of another size is fitted into A's: 10 x 10 becomes 10 x 10 centred on black.
    ASSERT_TRUE(morphistool::WritePng(scratch / "b.png", Solid(10, 10, 0xFF00FF00u), error));
    // A sheet written over a private file stays private.
    testsupport::WriteFileBytes(scratch / "sheet.png", "old");
    // The mode is set explicitly because the one a new file gets depends on the process's umask.
    ASSERT_EQ(chmod((scratch / "sheet.png").c_str(), 0600), 0);
    // The 0 is Cross-Fade's ID, not index 0, which is None. Positions 0, 2 and 4 of 4 are the
    // start, the halfway point and the end.
    ASSERT_EQ(RunTool({"render", "0", scratch / "a.png", scratch / "b.png", "4", "0", "2", "4",
                       "-o", scratch / "sheet.png"},
                      scratch / "out.txt"),
              0);
    // The struct keyword is needed because the function stat hides the type of the same name.
    struct stat written {};
    ASSERT_EQ(stat((scratch / "sheet.png").c_str(), &written), 0);
    // The mask drops the file type bits and keeps the permission and set-ID bits.
    EXPECT_EQ(written.st_mode & 07777, 0600u);
    Bitmap sheet;
    ASSERT_TRUE(morphistool::ReadPng(scratch / "sheet.png", sheet, error)) << error;
    // Three cells of A's width with 8-pixel gaps make 76, so cell k starts at column 28 * k.
    ASSERT_EQ(sheet.width, 3 * 20 + 2 * 8);
    ASSERT_EQ(sheet.height, 10);
    EXPECT_EQ(sheet.Row(5)[3], 0xFF0000FFu);            // frame 0: A
    // B covers columns 5 to 14 of its 20-pixel cell, so column 10 is B and column 2 is black.
    EXPECT_EQ(sheet.Row(5)[2 * 28 + 10], 0xFF00FF00u);  // frame 2: B in the middle
    EXPECT_EQ(sheet.Row(5)[2 * 28 + 2], 0xFF000000u);   // ... with black beside it
    const std::uint32_t halfway = sheet.Row(5)[28 + 10];
    // An even blend leaves about 127 of A's blue in the low byte and of B's green in the next; 100
    // leaves room for rounding.
    EXPECT_GT(halfway & 0xFF, 100u);
    EXPECT_GT((halfway >> 8) & 0xFF, 100u);
}

// Exit status 1 stands for a well-formed request that cannot be carried out, 2 for a malformed
// command line.
TEST(MorphisTool, ReportsBadRequestsWithoutWritingASheet) {
    testsupport::ScratchFolder scratch;
    std::string error;
    ASSERT_TRUE(morphistool::WritePng(scratch / "a.png", Solid(4, 4, 0xFF0000FFu), error));
    // A correct PNG signature followed by junk, so the failure has to come from decoding and not
    // from a missing file.
    testsupport::WriteFileBytes(scratch / "broken.png", "\x89PNG\r\n\x1a\nnot really");
    const std::string sheet = scratch / "sheet.png";
    const std::string a = scratch / "a.png";
    const std::string out = scratch / "out.txt";
    EXPECT_EQ(RunTool({"render", "0", a, scratch / "missing.png", "4", "1", "-o", sheet}, out), 1);
    EXPECT_EQ(RunTool({"render", "0", a, scratch / "broken.png", "4", "1", "-o", sheet}, out), 1);
    EXPECT_EQ(RunTool({"render", "12345", a, a, "4", "1", "-o", sheet}, out), 1);
    EXPECT_EQ(RunTool({"render", "0", a, a, "four", "1", "-o", sheet}, out), 2);
    EXPECT_EQ(RunTool({"render", "0", a, a, "4", "1"}, out), 2);
    EXPECT_EQ(RunTool({"shuffle"}, out), 2);
    // One check at the end serves every run above, since those that name an output share this
    // path.
    EXPECT_FALSE(std::filesystem::exists(sheet));
}

}  // namespace
