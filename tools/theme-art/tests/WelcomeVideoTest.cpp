// The welcome video the welcome window plays from the program folder: a 20 to 30 second
// 1280 x 720 H.264 video with AAC sound that, after its title and first step, shows the four
// shipped themes' covers one after another.
#include <gtest/gtest.h>

#include <cstdlib>
#include <numeric>

#include "ShippedThemes.h"

namespace themetest {
namespace {

const fs::path kWelcome = fs::path(QUELLARY_PROGRAM_FOLDER) / "Welcome.mp4";
constexpr int kFramesPerSecond = 25;
// The middle of each cover's part, in seconds: after the title (4 s) and the first step (3.5 s)
// the covers follow each other every 3.5 s; the middle is clear of the cross-fades.
constexpr double kCoverMiddles[] = {9.25, 12.75, 16.25, 19.75};

double MeanLuma(const LumaFrame& frame) {
    return std::accumulate(frame.luma.begin(), frame.luma.end(), 0.0) /
           static_cast<double>(frame.luma.size());
}

// The mean difference of two frames of one size, 0..255.
double MeanDifference(const LumaFrame& a, const LumaFrame& b) {
    double sum = 0;
    for (std::size_t i = 0; i < a.luma.size(); ++i) sum += std::abs(a.luma[i] - b.luma[i]);
    return sum / static_cast<double>(a.luma.size());
}

TEST(WelcomeVideo, IsAShortHdVideoWithSound) {
    ASSERT_TRUE(fs::is_regular_file(kWelcome)) << kWelcome;
    const VideoFacts video = ProbeVideo(kWelcome);
    EXPECT_EQ(video.videoCodec, "h264");
    EXPECT_EQ(video.audioCodec, "aac");
    EXPECT_EQ(video.width, 1280);
    EXPECT_EQ(video.height, 720);
    EXPECT_GE(video.seconds, 20.0);
    EXPECT_LE(video.seconds, 30.0);
    EXPECT_NEAR(video.frames, video.seconds * kFramesPerSecond, kFramesPerSecond);
    // Its sound is the welcome's music, heard from the start.
    const DecodedSound sound = DecodeSound(kWelcome);
    ASSERT_GT(sound.rate, 0);
    float peak = 0;
    for (std::size_t i = 0; i < std::size_t(sound.rate) * 2 * 5 && i < sound.samples.size(); ++i)
        peak = std::max(peak, std::abs(sound.samples[i]));
    EXPECT_GT(peak, 0.1f);
}

TEST(WelcomeVideo, ShowsEachThemesCoverInTurn) {
    std::vector<int> middles;
    for (double middle : kCoverMiddles)
        middles.push_back(static_cast<int>(middle * kFramesPerSecond));
    const std::vector<LumaFrame> covers = DecodeLumaFrames(kWelcome, middles);
    for (std::size_t at = 0; at < covers.size(); ++at) {
        ASSERT_EQ(covers[at].luma.size(), 1280u * 720u) << middles[at];
        // A lit picture, not the dark backdrop alone.
        EXPECT_GT(MeanLuma(covers[at]), 50.0) << middles[at];
    }
    for (std::size_t a = 0; a < covers.size(); ++a)
        for (std::size_t b = a + 1; b < covers.size(); ++b)
            EXPECT_GT(MeanDifference(covers[a], covers[b]), 20.0) << a << " " << b;
}

}  // namespace
}  // namespace themetest
