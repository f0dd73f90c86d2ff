// stage-tool as a reviewer runs it, on media files encoded for the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "TestMedia.h"
#include "testsupport/RunProgram.h"
#include "testsupport/ScratchFolder.h"

namespace {

// Runs the built program, whose path is the STAGE_TOOL macro, with its printed text going to the
// file `output`, and returns its exit status.
int RunTool(const std::vector<std::string>& arguments, const std::string& output) {
    return testsupport::RunProgram(STAGE_TOOL, arguments, output);
}

// A file that cannot be opened gives an empty list, so callers check the size before indexing. A
// final newline adds no empty line.
std::vector<std::string> LinesOf(const std::string& path) {
    std::ifstream file(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
}

// A PNG file's width and height from its header chunk.
std::pair<std::uint32_t, std::uint32_t> PngSize(const std::string& bytes) {
    // PNG numbers are big-endian: bytes 00 00 01 40 give 320. The cast to an unsigned byte keeps
    // values from 0x80 up from being sign-extended into the higher bits.
    const auto word = [&](std::size_t at) {
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < 4; ++i)
            value = value << 8 | static_cast<std::uint8_t>(bytes[at + i]);
        return value;
    };
    // Width and height lie at offsets 16 and 20, after the 8-byte signature and the header chunk's
    // length and type, so 24 bytes are needed. The letters "PNG" start at byte 1 of the signature.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    return {word(16), word(20)};
}

}  // namespace

TEST(StageTool, SlideShowsWhichInputFrameEachOutputFrameShows) {
    testsupport::ScratchFolder scratch;
    testmedia::VideoSpec spec;
    spec.framesPerSecond = 30;
    spec.frames = 30;
    const std::string video = scratch / "clip.mp4";
    ASSERT_EQ(testmedia::WriteVideo(video, spec), "");
    ASSERT_EQ(RunTool({"slide", "25", video, "6"}, scratch / "slide.txt"), 0);
    const std::vector<std::string> lines = LinesOf(scratch / "slide.txt");
    // One heading and six frames; this has to hold before lines[n + 1] is read below.
    ASSERT_EQ(lines.size(), 7u);
    // Output frame n falls on input position n x 30 / 25, that is 0, 1.2, 2.4, 3.6, 4.8 and 6, and
    // the nearest input frame is expected. Input frame 3 is the one dropped.
    const int expected[] = {0, 1, 2, 4, 5, 6};
    for (int n = 0; n < 6; ++n) {
        std::istringstream line(lines[n + 1]);
        int number = -1, input = -1;
        long long stamp = -1;
        line >> number >> input >> stamp;
        EXPECT_EQ(number, n);
        EXPECT_EQ(input, expected[n]) << lines[n + 1];
        // At 25 frames per second a frame lasts 40 ms, which is 400000 units of 100 ns.
        EXPECT_EQ(stamp, n * 400000LL);
    }
}

TEST(StageTool, ResizeWritesTheFrameAtTheAskedSize) {
    testsupport::ScratchFolder scratch;
    const std::string video = scratch / "clip.mp4";
    ASSERT_EQ(testmedia::WriteVideo(video, testmedia::VideoSpec{}), "");
    const std::string picture = scratch / "frame.png";
    ASSERT_EQ(RunTool({"resize", "320x180", "--style", "fit", video, "3", picture},
                      scratch / "resize.txt"),
              0);
    EXPECT_EQ(PngSize(testsupport::ReadFileBytes(picture)), std::make_pair(320u, 180u));
    // An unknown style is refused while the arguments are parsed, before the video is opened, so
    // the tool exits with the usage status.
    EXPECT_NE(RunTool({"resize", "320x180", "--style", "squash", video, "3", picture},
                      scratch / "refused.txt"),
              0);
}

// Mono goes in and stereo comes out, yet the total stays 48000 because a frame holds one value for
// each channel.
TEST(StageTool, AudioConvertsASecondToAsLongASecond) {
    testsupport::ScratchFolder scratch;
    testmedia::SoundSpec spec;
    spec.channels = 1;
    const std::string sound = scratch / "tone.wav";
    ASSERT_EQ(testmedia::WriteSound(sound, spec), "");
    ASSERT_EQ(RunTool({"audio", "48000", "2", sound}, scratch / "audio.txt"), 0);
    const std::vector<std::string> lines = LinesOf(scratch / "audio.txt");
    ASSERT_FALSE(lines.empty());
    // Only the end of the summary is matched, since the number of samples the sound is split into
    // does not matter here. The leading comma and space make 48000 match as a whole number, not as
    // the tail of 148000.
    EXPECT_NE(lines.back().find(", 48000 frames at 48000 Hz x 2"), std::string::npos)
        << lines.back();
}
