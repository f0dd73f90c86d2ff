// timeline-tool, run as a user runs it, over files the engine wrote.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "EngineFixture.h"
#include "testsupport/HugePng.h"
#include "testsupport/RunProgram.h"

namespace enginortest {
namespace {

using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::WriteFileBytes;

// The largest magnitude of the 16-bit samples of a 44100 Hz stereo WAVE file's data between two
// times (in ms), past its 44-byte header.
int PeakBetween(const std::string& wave, int fromMs, int toMs) {
    // A frame is two 16-bit samples, 4 bytes, and 44100 Hz makes 441 frames in 10 ms. So 2000 ms
    // begins at 44 + 4 * 441 * 2000 / 10 = 352844. Times should be multiples of 10 ms: 5 ms would
    // give 882 bytes, which is half a frame off.
    const std::size_t frameBytes = 4, header = 44;
    const std::size_t from = header + frameBytes * 441 * static_cast<std::size_t>(fromMs) / 10;
    // Held to the end of the file, so that a file shorter than expected gives a peak of 0 for the
    // part it lacks and no read goes past the data.
    const std::size_t to =
        std::min(wave.size(), header + frameBytes * 441 * static_cast<std::size_t>(toMs) / 10);
    int peak = 0;
    for (std::size_t at = from; at + 2 <= to; at += 2) {
        std::int16_t sample = 0;
        // Copied out because the bytes of a string need not be aligned for a 16-bit read.
        std::memcpy(&sample, wave.data() + at, 2);
        // Widened to int first, since the magnitude of -32768 does not fit into 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(sample)));
    }
    return peak;
}

TEST_F(EditEngineTest, TheToolShowsTracksDroppedClipsAndMissingFilesAndRewritesFiles) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ComPtr<IClip> music = MediaClip(CLIP_SOUND, SoundFile("music.wav", 2000));
    music->SetIntAttribute(u"GroupIndex", 4);
    Track(timeline.Get(), 7)->InsertClip(music.Get(), 500);
    timeline->SetIntAttribute(u"MetaData", 1);
    std::string text = SavedBytes(timeline.Get(), "saved.xml");
    const std::string gone =
        "<Clip Kind=\"1\" Position=\"0\" TrimIn=\"0\" TrimOut=\"10\">\r\n<Source>gone.wav</Source>"
        "\r\n</Clip>\r\n";
    // Tracks without clips are self-closed, so the first closing Track tag is that of track 7, the
    // only one with a clip.
    text.insert(text.find("</Track>"), gone);
    WriteFileBytes(m_scratch / "with-gone.xml", text);

    // Exit status 2 means that the timeline was shown but clips were dropped. A complete one gives
    // 0, and a file that cannot be read or a wrong command line gives 1.
    const fs::path tool = TIMELINE_TOOL;
    EXPECT_EQ(RunProgram(tool, {"info", (m_scratch / "with-gone.xml").string()}, m_scratch / "out"),
              2);
    // Read before the next run, because the runs share this output file.
    const std::string shown = ReadFileBytes(m_scratch / "out");
    // The length is the clip's position of 500 ms plus its 2000 ms of sound. The missing clip is
    // not counted on its track but appears in the last two lines.
    for (const std::string& line :
         {std::string("attribute MetaData: 1"), std::string("track 7 (type 2): 1 clips"),
          std::string("  sound    at 500 ms, source 0-2000 ms, GroupIndex 4"),
          std::string("length: 2500 ms"), std::string("dropped clips: 1"),
          "unusable: " + (m_scratch / "gone.wav").string() + ": there is no such file"})
        EXPECT_NE(shown.find(line + "\n"), std::string::npos) << line << "\n" << shown;

    EXPECT_EQ(RunProgram(tool,
                         {"roundtrip", (m_scratch / "saved.xml").string(),
                          (m_scratch / "again.xml").string()},
                         m_scratch / "out"),
              0);
    // The round trip uses the file without the missing clip, so nothing is dropped and the bytes
    // have to be the same.
    EXPECT_EQ(ReadFileBytes(m_scratch / "again.xml"), ReadFileBytes(m_scratch / "saved.xml"));
    EXPECT_EQ(RunProgram(tool, {"info", (m_scratch / "absent.xml").string()}, m_scratch / "out"),
              1);
    EXPECT_EQ(RunProgram(tool, {"info"}, m_scratch / "out"), 1);
}

TEST_F(EditEngineTest, TheToolBuildsASlideshowAndRendersItsFrames) {
    const fs::path tool = TIMELINE_TOOL;
    const std::string slideshow = (m_scratch / "slideshow.xml").string();
    // The music is 9000 ms long, more than the slides need, so that trimming it can be seen below.
    ASSERT_EQ(
        RunProgram(tool,
                   {"slideshow", slideshow, "--caption", "Hello", "--music",
                    SoundFile("music.wav", 9000).string(), PictureFile("a.png", 64, 48).string(),
                    PictureFile("b.png", 48, 64).string()},
                   m_scratch / "out"),
        0);
    EXPECT_EQ(RunProgram(tool, {"info", slideshow}, m_scratch / "out"), 0);
    const std::string shown = ReadFileBytes(m_scratch / "out");
    EXPECT_NE(shown.find("length: 7000 ms\n"), std::string::npos)
        << "two 4 s slides overlapping by 1 s, the longer music trimmed to them\n"
        << shown;
    EXPECT_NE(shown.find("track 7 (type 2): 1 clips\n  sound    at 0 ms, source 0-7000 ms"),
              std::string::npos)
        << shown;

    const std::string wave = (m_scratch / "mix.wav").string();
    ASSERT_EQ(RunProgram(tool, {"mix", slideshow, "-o", wave}, m_scratch / "out"), 0);
    const std::string sound = ReadFileBytes(wave);
    // The header's 44 bytes and 7 s of 4-byte frames make 1234844 bytes, so the mix ends with the
    // slides.
    EXPECT_EQ(sound.size(), 44u + 4u * 44100u * 7u) << "7 s of stereo 16-bit sound";
    // Measured well away from both ends, to have a level without a fade to compare with.
    const int loud = PeakBetween(sound, 2000, 3000);
    EXPECT_GT(loud, 1000) << "the music plays";
    // Halfway through a straight fade the level would be about half. Three quarters leaves room
    // for its shape and for the music's own peaks, while the last 20 ms have to be almost silent.
    EXPECT_LT(PeakBetween(sound, 6000, 6500), loud * 3 / 4) << "fading out over the last 2 s";
    EXPECT_LT(PeakBetween(sound, 6980, 7000), loud / 20);

    const std::string y4m = (m_scratch / "out.y4m").string();
    ASSERT_EQ(RunProgram(tool,
                         {"render", slideshow, "--size", "64x36", "--fps", "10", "--range", "1:3",
                          "-o", y4m},
                         m_scratch / "out"),
              0);
    const std::string video = ReadFileBytes(y4m);
    // The rate is written as a fraction, 10000 over 1000 for 10 frames a second.
    const std::string header = "YUV4MPEG2 W64 H36 F10000:1000 Ip A1:1 C420jpeg\n";
    ASSERT_EQ(video.compare(0, header.size(), header), 0) << video.substr(0, 60);
    // Six bytes for the FRAME line, one byte a pixel for brightness, and two colour planes of half
    // the width and height: 6 + 2304 + 1152 = 3462 bytes. The range from 1 to 3 s holds 20 such
    // frames.
    const std::size_t frameBytes = 6 + 64 * 36 + 2 * 32 * 18;
    EXPECT_EQ(video.size(), header.size() + 20 * frameBytes) << "frames 10 to 29";

    const std::string pictures = (m_scratch / "frame-%02d.png").string();
    // The range runs past the end at 7 s and is cut there. Without --fps the rate is 25, so 6.92 s
    // is frame 173 and 7 s would be frame 175, which leaves two. The files are numbered from 0,
    // not by the frame's place in the timeline.
    ASSERT_EQ(
        RunProgram(tool,
                   {"render", slideshow, "--size", "32x18", "--range", "6.92:7.5", "-o", pictures},
                   m_scratch / "out"),
        0);
    EXPECT_TRUE(fs::exists(m_scratch / "frame-00.png"));
    EXPECT_TRUE(fs::exists(m_scratch / "frame-01.png")) << "frames 173 and 174, the last";
    EXPECT_FALSE(fs::exists(m_scratch / "frame-02.png"));

    // Each command line has one thing wrong: a size too small, a rate of 0, a range that runs
    // backwards, a picture name without a place for the number, and no output at all.
    for (const std::vector<std::string>& wrong :
         {std::vector<std::string>{"render", slideshow, "--size", "8x8", "-o", y4m},
          {"render", slideshow, "--fps", "0", "-o", y4m},
          {"render", slideshow, "--range", "3:1", "-o", y4m},
          {"render", slideshow, "-o", (m_scratch / "frames.png").string()},
          {"render", slideshow, "--size", "64x36"}})
        EXPECT_EQ(RunProgram(tool, wrong, m_scratch / "out"), 1) << wrong.back();
}

// No output is written over the file the tool reads or a media file its clips read, however
// the output's path reaches it (another spelling, a link): one line naming both, exit status 1,
// the input as it was.
TEST_F(EditEngineTest, TheToolWritesNoOutputOverTheFilesItReads) {
    const fs::path tool = TIMELINE_TOOL;
    const fs::path music = SoundFile("music.wav", 3000);
    // The name is what the pattern frame-%d.png gives for the first picture, so a render with that
    // pattern would land on the photo.
    const fs::path photo = PictureFile("frame-0.png", 64, 48);
    const std::string slideshow = (m_scratch / "slideshow.xml").string();
    ASSERT_EQ(RunProgram(tool, {"slideshow", slideshow, "--music", music.string(), photo.string()},
                         m_scratch / "out"),
              0);
    // The folder has to exist, or the path through it and back would not lead to the slideshow.
    fs::create_directory(m_scratch / "sub");
    fs::create_symlink(photo, m_scratch / "link-0.png");
    const std::string again = (m_scratch / "sub" / ".." / "slideshow.xml").string();
    // The message is expected to name the output as it was typed, or as the pattern makes it, and
    // the input as the timeline or command line names it. The two differ when the path goes
    // through a folder or a link.
    const struct {
        std::vector<std::string> arguments;
        std::string output;
        std::string input;
    } cases[] = {
        {{"roundtrip", slideshow, again}, again, slideshow},
        {{"mix", slideshow, "-o", music.string()}, music.string(), music.string()},
        {{"render", slideshow, "--size", "32x18", "-o", (m_scratch / "frame-%d.png").string()},
         photo.string(),
         photo.string()},
        {{"render", slideshow, "--size", "32x18", "-o", (m_scratch / "link-%d.png").string()},
         (m_scratch / "link-0.png").string(),
         photo.string()},
        {{"slideshow", photo.string(), photo.string()}, photo.string(), photo.string()},
        {{"slideshow", (m_scratch / "link-0.png").string(), "--music", music.string(),
          photo.string()},
         (m_scratch / "link-0.png").string(),
         photo.string()},
    };
    // The contents are taken before all the cases, so that damage done by one of them stays
    // visible in those after it.
    const std::string before[] = {ReadFileBytes(slideshow), ReadFileBytes(music),
                                  ReadFileBytes(photo)};
    for (const auto& c : cases) {
        // Started this way to have the error output in a file of its own. It is compared as a
        // whole, so a second line would fail the test.
        const pid_t child =
            testsupport::StartProgram(tool, c.arguments, m_scratch / "out", m_scratch / "errors");
        EXPECT_EQ(testsupport::WaitForProgram(child), 1) << c.output;
        EXPECT_EQ(ReadFileBytes(m_scratch / "errors"), "timeline-tool: " + c.output +
                                                           ": it would be written over " + c.input +
                                                           ", a file the timeline uses\n");
        // Reading the photo under its own name also shows a write that went through the link.
        const std::string after[] = {ReadFileBytes(slideshow), ReadFileBytes(music),
                                     ReadFileBytes(photo)};
        // This form of std::equal takes the second array's length on trust, so both have to list
        // the same three files in the same order.
        EXPECT_TRUE(std::equal(std::begin(before), std::end(before), std::begin(after)))
            << c.output;
    }
}

// A small crop of a 16000 x 16000 photo (a gigabyte of pixels) renders, as a reviewer runs the
// tool, in a process whose peak memory the system counts: the photo is decoded reduced to a
// bounded box, not whole, and the process stays far below the 400 MB any photo may cost.
TEST_F(EditEngineTest, ASmallCropOfAHugePhotoRendersInBoundedMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's shadow memory counts in the resident set";
#endif
    const fs::path photo = m_scratch / "huge.png";
    WriteFileBytes(photo, testsupport::TransparentPng(16000, 16000));
    const fs::path tool = TIMELINE_TOOL;
    const std::string slideshow = (m_scratch / "slideshow.xml").string();
    ASSERT_EQ(RunProgram(tool, {"slideshow", slideshow, photo.string()}, m_scratch / "out"), 0);
    // The slideshow is made without a crop, so the Video element is put into its file by hand,
    // right after the photo's Source.
    std::string text = ReadFileBytes(slideshow);
    const std::string source = "</Source>";
    const std::size_t at = text.find(source);
    // Has to end the test: the insertion point is worked out from this position, and npos would
    // give a wrong one.
    ASSERT_NE(at, std::string::npos) << text;
    // The crop is 160 x 90 pixels out of 16000 x 16000, small enough that decoding the photo large
    // enough to keep the crop's detail would ask for far more than the bound allows.
    text.insert(at + source.size(),
                "\n<Video CropL=\"8000\" CropT=\"8000\" CropR=\"8160\" CropB=\"8090\"/>");
    WriteFileBytes(slideshow, text);
    const pid_t render = testsupport::StartProgram(
        tool,
        {"render", slideshow, "--range", "1:1.1", "-o", (m_scratch / "frame-%02d.png").string()},
        m_scratch / "out", m_scratch / "errors");
    long peakKilobytes = 0;
    // Waiting also fills in the child's own peak, so the memory this test used to make the photo
    // is not counted.
    ASSERT_EQ(testsupport::WaitForProgram(render, peakKilobytes), 0)
        << ReadFileBytes(m_scratch / "errors");
    EXPECT_TRUE(fs::exists(m_scratch / "frame-00.png"));
    EXPECT_LT(peakKilobytes, 400 * 1024) << "KiB at the peak";
}

}  // namespace
}  // namespace enginortest
