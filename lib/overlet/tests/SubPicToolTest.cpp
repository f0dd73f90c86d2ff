// The reviewers' sub-picture tool, run as a reviewer runs it from the program folder.
#include <gtest/gtest.h>

#include "OverletFixtures.h"
#include "overlet/Overlet.h"
#include "testsupport/QueryAs.h"
#include "testsupport/RunProgram.h"

using namespace overlettest;
using testsupport::QueryAs;

namespace {

// Runs the subpic-tool program as a separate process and judges it by its exit code, its output
// and the pictures it writes. The render tests write a small orange photo, run the tool on it with
// various options and read pixels from the numbered frames. The round trip test saves a
// sub-picture through the library first and then has the tool read that file. An exit code of 0
// means the work was done, and 2 is expected when the arguments or files are refused.
const fs::path kProgramFolder = QUELLARY_PROGRAM_FOLDER;

// Returns the tool's exit code and sends what it prints to the given file, so a test can look at
// the text afterwards.
int RunTool(const std::vector<std::string>& arguments, const fs::path& output) {
    return testsupport::RunProgram(kProgramFolder / "subpic-tool", arguments, output);
}

}  // namespace

TEST(SubPicTool, RendersFramesWithMaskBorderShadowAndMotion) {
    SubPicFolder folder;
    WritePicture(folder.Scratch() / "photo.png", 64, 48, 0xFFFF8000);
    OwnedPicture mask = SolidPicture(16, 16, 0xFFFFFFFF);
    // Makes rows 6 to 10 transparent in columns 0 to 7 of 16: a band across the left half, near
    // the middle in height. The right half stays whole, which gives the pixel checks a cut side
    // and an uncut side.
    for (int row = 6; row < 11; ++row)
        for (int x = 0; x < 8; ++x) SetPixel(mask.get(), x, row, 0x00FFFFFF);
    WritePicture(folder.Scratch() / "Cut.png", mask.get());
    const fs::path pattern = folder.Scratch() / "out-%03d.png";
    ASSERT_EQ(
        RunTool({"render", folder.Resource().string(), (folder.Scratch() / "photo.png").string(),
                 "--mask", (folder.Scratch() / "Cut.png").string(), "--border", "6", "--shadow",
                 "10,7", "--motion", "{CEE69BBB-01BB-406A-940B-122BCD800F3F}", "--ratio",
                 "0.25,0.25", "6", pattern.string()},
                folder.Scratch() / "log.txt"),
        0);
    // The pattern's number starts at 0, so six frames are out-000.png to out-005.png.
    for (int frame = 0; frame < 6; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "out-%03d.png", frame);
        OwnedPicture written(PixCreate());
        ASSERT_TRUE(PixLoad(written.get(), testsupport::WidePath(folder.Scratch() / name).c_str()));
        EXPECT_EQ(PixWidth(written.get()), 1280);
        // The picture in the middle, cut by the mask's transparent band left of the middle.
        EXPECT_EQ(PixelAt(written.get(), 720, 382) & 0xFFFFFF, 0xFF8000u) << frame;
        // Column 560 is left of the middle column, 640, and so falls in the cut band. The photo's
        // red is 0xFF, so a value under 0x10 means the dark canvas shows instead.
        EXPECT_LT((PixelAt(written.get(), 560, 382) >> 16) & 0xFF, 0x10u) << frame;
        EXPECT_EQ(PixelAt(written.get(), 720, 300) & 0xFFFFFF, 0xFF8000u) << frame;
        // At a ratio of 0.25 the picture stays well away from this corner, which must remain
        // black.
        EXPECT_EQ(PixelAt(written.get(), 5, 5) & 0xFFFFFF, 0u) << frame;
    }
    EXPECT_EQ(RunTool({"render", folder.Resource().string(), "photo.png", "--shadow", "x", "6",
                       pattern.string()},
                      folder.Scratch() / "log.txt"),
              2);
}

TEST(SubPicTool, NamesAShippedMaskAndRefusesAMissingOne) {
    SubPicFolder folder;
    WritePicture(folder.Scratch() / "photo.png", 64, 48, 0xFFFF8000);
    const fs::path pattern = folder.Scratch() / "out-%03d.png";
    // The mask is the one thing that varies between runs. Five frames is the smallest number the
    // tool accepts with a motion, which keeps the run short.
    const auto render = [&](const std::string& mask) {
        return RunTool(
            {"render", folder.Resource().string(), (folder.Scratch() / "photo.png").string(),
             "--mask", mask, "--motion", "{CEE69BBB-01BB-406A-940B-122BCD800F3F}", "--ratio", "1,1",
             "5", pattern.string()},
            folder.Scratch() / "log.txt");
    };
    // Given by bare name, without a folder or extension, unlike the full path to Cut.png in the
    // test above.
    ASSERT_EQ(render("Oval"), 0);
    OwnedPicture written(PixCreate());
    ASSERT_TRUE(
        PixLoad(written.get(), testsupport::WidePath(folder.Scratch() / "out-000.png").c_str()));
    // The oval keeps the middle of the frame-filling picture and cuts its corners away.
    EXPECT_EQ(PixelAt(written.get(), 640, 360) & 0xFFFFFF, 0xFF8000u);
    EXPECT_EQ(PixelAt(written.get(), 5, 5) & 0xFFFFFF, 0u);
    EXPECT_EQ(render("NoSuchMask"), 2);
}

// A sub-picture moves by a motion (its own, or the one --motion names), which needs five frames:
// fewer are refused with a message that says so, and nothing is written.
TEST(SubPicTool, FewerThanFiveFramesAreRefusedWithTheReason) {
    SubPicFolder folder;
    WritePicture(folder.Scratch() / "photo.png", 64, 48, 0xFFFF8000);
    const std::string photo = (folder.Scratch() / "photo.png").string();
    const std::string pattern = (folder.Scratch() / "out-%03d.png").string();
    // One case relies on the sub-picture's own motion and the other names one, with 1 and 4
    // frames. The 4 sits just under the limit of five.
    const std::vector<std::string> cases[] = {
        {"render", folder.Resource().string(), photo, "1", pattern},
        {"render", folder.Resource().string(), photo, "--motion",
         "{CEE69BBB-01BB-406A-940B-122BCD800F3F}", "4", pattern},
    };
    const fs::path errors = folder.Scratch() / "errors.txt";
    for (const std::vector<std::string>& arguments : cases) {
        // Started with a separate file for the error text, so the message can be compared without
        // other output mixed in. Waiting for the exit comes before reading that file, which is
        // complete only then.
        const pid_t tool = testsupport::StartProgram(kProgramFolder / "subpic-tool", arguments,
                                                     folder.Scratch() / "log.txt", errors);
        EXPECT_EQ(testsupport::WaitForProgram(tool), 2) << arguments[3];
        // The whole text is compared, final newline included, so rewording the tool's message
        // means changing this too. Both cases use the same file, so it must hold just the latest
        // run's message.
        EXPECT_EQ(testsupport::ReadFileBytes(errors),
                  "subpic-tool: give at least 5 frames: a sub-picture moves by a motion, which "
                  "needs that many\n");
        EXPECT_FALSE(fs::exists(folder.Scratch() / "out-000.png"));
    }
}

TEST(SubPicTool, RoundTripsASavedSubPicture) {
    SubPicFolder folder;
    auto manager = StartSubPicManager(folder);
    auto subPicture = WhiteSubPicture(folder, *manager.Get(), 10, 10);
    // The last argument, 6, is the gradient type; it is the value looked for as GradType in the
    // tool's output.
    subPicture->SetBorder(1, 4, 1, 90, 0x102030, 0x405060, 6);
    manager->Add(subPicture.Get());
    // Clearing empties the manager's list but leaves the saved folder on disk, where the tool then
    // finds Template.xml.
    manager->Clear();
    const fs::path file = folder.SubPicture() / "MyPinPObj_0" / "Template.xml";
    ASSERT_TRUE(fs::exists(file));
    const fs::path output = folder.Scratch() / "text.xml";
    EXPECT_EQ(RunTool({"roundtrip", file.string()}, output), 0);
    EXPECT_NE(testsupport::ReadFileBytes(output).find("<GradType>6</GradType>"), std::string::npos);
    // A file that does not exist is refused with exit code 2, not treated as an empty sub-picture.
    EXPECT_EQ(RunTool({"roundtrip", (folder.Scratch() / "none.xml").string()}, output), 2);
}
