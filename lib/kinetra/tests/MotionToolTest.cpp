// motion-tool as a reviewer runs it on the shipped motions: the listing, rendered frames and the
// round trip of a motion file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "MotionFixtures.h"
#include "testsupport/RunProgram.h"

using namespace motiontest;
namespace fs = std::filesystem;

namespace {

// The tests run the built motion-tool and judge it by its exit status and the files it leaves: 0
// for success, 1 for a motion or motion file it cannot use, 2 for a command line it does not
// accept. The fixture gives each test its own copy of the Resource folder, and RunTool sends
// standard output to a file in the same scratch folder, which the test then reads back.
const fs::path kProgramFolder = QUELLARY_PROGRAM_FOLDER;
const std::string kPanLeft = "{E2A91E8C-2CA7-4124-B765-8D109556AA93}";

// Runs the tool with `arguments`, its standard output into `output`; the exit status.
int RunTool(const std::vector<std::string>& arguments, const fs::path& output) {
    return testsupport::RunProgram(kProgramFolder / "motion-tool", arguments, output);
}

class MotionTool : public ::testing::Test {
protected:
    // The recursive option is needed because the motion files lie in subfolders such as
    // Motion/Template, which a plain directory copy would skip.
    void SetUp() override {
        fs::copy(kProgramFolder / "Resource", m_scratch / "Resource", fs::copy_options::recursive);
    }
    std::string Root() const { return (m_scratch / "Resource" / "Motion").string(); }
    testsupport::ScratchFolder m_scratch;
};

}  // namespace

TEST_F(MotionTool, ListsTheShippedMotions) {
    ASSERT_EQ(RunTool({"list", Root()}, m_scratch / "list.txt"), 0);
    const std::string listing = testsupport::ReadFileBytes(m_scratch / "list.txt");
    // rfind with position 0 can match only at the very start, so a result of 0 means the listing
    // begins with this line.
    EXPECT_EQ(listing.rfind("9 motions (9 shipped), thumbnails 80 x 60\n", 0), 0u) << listing;
    EXPECT_NE(listing.find(kPanLeft + "  Pan left"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("(missing)"), std::string::npos) << listing;
}

TEST_F(MotionTool, RendersEveryFrameAtThePictureSize) {
    const fs::path picture = m_scratch / "picture.png";
    OwnedPicture source = SolidImage(64, 36, 0xFF3080C0);
    ASSERT_TRUE(PixSave(source.get(), Wide(picture.string()).c_str()));
    const std::string pattern = (m_scratch / "frame-%03d.png").string();
    ASSERT_EQ(RunTool({"render", Root(), kPanLeft, picture.string(), "6", pattern},
                      m_scratch / "out.txt"),
              0);
    for (int frame = 0; frame < 6; ++frame) {
        char name[32];
        std::snprintf(name, sizeof name, "frame-%03d.png", frame);
        OwnedPicture drawn(PixCreate());
        ASSERT_TRUE(PixLoad(drawn.get(), Wide((m_scratch / name).string()).c_str())) << name;
        EXPECT_EQ(PixWidth(drawn.get()), 64);
        // The source is one solid colour, so the centre pixel keeps its exact value wherever the
        // pan has moved the picture, as long as it still covers the centre.
        EXPECT_EQ(PixelAt(drawn.get(), 32, 18), 0xFF3080C0u);
    }
    // Six frames are numbered 0 to 5, so frame-005.png is the last and a frame-006.png would be
    // one too many.
    EXPECT_FALSE(fs::exists(m_scratch / "frame-006.png"));
    EXPECT_EQ(RunTool({"render", Root(), "{00000000-0000-0000-0000-000000000000}", picture.string(),
                       "6", pattern},
                      m_scratch / "out.txt"),
              1);
    // An output pattern without a frame number field counts as a usage error, hence 2 and not 1.
    EXPECT_EQ(RunTool({"render", Root(), kPanLeft, picture.string(), "6", "frame.png"},
                      m_scratch / "out.txt"),
              2);
}

TEST_F(MotionTool, RoundTripsAMotionFile) {
    const fs::path file = fs::path(Root()) / "Template" / (kPanLeft + ".xml");
    ASSERT_EQ(RunTool({"roundtrip", file.string()}, m_scratch / "out.xml"), 0);
    const std::string text = testsupport::ReadFileBytes(m_scratch / "out.xml");
    EXPECT_NE(text.find("<MotionAlians>Pan left</MotionAlians>"), std::string::npos) << text;
    testsupport::WriteFileBytes(m_scratch / "broken.xml", "<MoxMotion><Motion>");
    EXPECT_EQ(RunTool({"roundtrip", (m_scratch / "broken.xml").string()}, m_scratch / "out.xml"),
              1);
    // The program finds a motion file only under its GUID's name; a renamed copy is not one.
    fs::copy_file(file, m_scratch / "renamed.xml");
    // The bytes equal those of the file accepted above, so only the name can cause this refusal.
    EXPECT_EQ(RunTool({"roundtrip", (m_scratch / "renamed.xml").string()}, m_scratch / "out.xml"),
              1);
    EXPECT_EQ(RunTool({"unknown"}, m_scratch / "out.xml"), 2);
}
