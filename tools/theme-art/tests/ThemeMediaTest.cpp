// What a person sees and hears first of each shipped theme: its music (a 60 to 90 second piece,
// 44.1 kHz stereo, never clipped, audible throughout and fading out cleanly), its five-second
// WMV preview rendered from the theme, and a thumbnail that is a picture, not a flat colour.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "ShippedThemes.h"
#include "pixara/Pixara.h"
#include "testsupport/ScratchFolder.h"

namespace themetest {
namespace {

// Root mean square of both channels over [from, to) seconds.
double Loudness(const DecodedSound& sound, double from, double to) {
    const auto first = static_cast<std::size_t>(from * sound.rate) * 2;
    const auto last = std::min(sound.samples.size(), static_cast<std::size_t>(to * sound.rate) * 2);
    double sum = 0;
    for (std::size_t i = first; i < last; ++i) sum += double(sound.samples[i]) * sound.samples[i];
    return last > first ? std::sqrt(sum / double(last - first)) : 0;
}

class ThemeMedia : public ::testing::TestWithParam<ShippedTheme> {
protected:
    fs::path Folder() const { return ShippedRoot() / GetParam().folder; }
};

TEST_P(ThemeMedia, MusicIsAFullPieceThatFadesOutCleanly) {
    const DecodedSound music = DecodeSound(Folder() / "Music.mp3");
    ASSERT_EQ(music.rate, 44100);
    EXPECT_EQ(music.channels, 2);
    const double seconds = double(music.samples.size()) / 2 / music.rate;
    EXPECT_GE(seconds, 60.0);
    EXPECT_LE(seconds, 90.0);
    float peak = 0;
    for (float sample : music.samples) peak = std::max(peak, std::abs(sample));
    EXPECT_LT(peak, 1.0f);
    EXPECT_GT(peak, 0.5f);
    // Every ten seconds of the body is clearly audible; the last moments are silent.
    for (double at = 0; at + 10 < seconds - 5; at += 10)
        EXPECT_GT(Loudness(music, at, at + 10), 0.03) << at;
    EXPECT_LT(Loudness(music, seconds - 0.3, seconds), 0.002);
}

TEST_P(ThemeMedia, PreviewIsAFiveSecondWindowsMediaVideoWithSound) {
    const VideoFacts preview = ProbeVideo(Folder() / "Video.wmv");
    EXPECT_EQ(preview.videoCodec, "wmv2");
    EXPECT_EQ(preview.audioCodec, "wmav2");
    EXPECT_EQ(preview.width, 320);
    EXPECT_EQ(preview.height, 180);
    EXPECT_EQ(preview.frames, 125);
    EXPECT_NEAR(preview.seconds, 5.0, 0.25);
    // It is rendered from the theme: the opening's title at first, a sample photo in its place
    // by the end, so a good part of the picture changes.
    const LumaFrame first = DecodeLumaFrame(Folder() / "Video.wmv", 0);
    const LumaFrame last = DecodeLumaFrame(Folder() / "Video.wmv", 124);
    ASSERT_FALSE(first.luma.empty());
    ASSERT_EQ(last.luma.size(), first.luma.size());
    std::size_t changed = 0;
    for (std::size_t i = 0; i < first.luma.size(); ++i)
        if (std::abs(int(first.luma[i]) - int(last.luma[i])) > 40) ++changed;
    EXPECT_GT(changed, first.luma.size() / 10);
}

TEST_P(ThemeMedia, ThumbnailIsADrawnPicture) {
    OwnedPicture thumbnail(PixCreate());
    ASSERT_TRUE(
        PixLoad(thumbnail.get(), testsupport::WidePath(Folder() / "Thumbnail.jpg").c_str()));
    ASSERT_EQ(PixWidth(thumbnail.get()), 160);
    ASSERT_EQ(PixHeight(thumbnail.get()), 120);
    std::set<std::uint32_t> shades;  // colours to 4 bits a channel
    const BYTE* bits = PixBits(thumbnail.get());
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) {
            const BYTE* pixel = bits + y * PixStride(thumbnail.get()) + x * 4;
            shades.insert(pixel[0] >> 4 | (pixel[1] >> 4) << 4 | (pixel[2] >> 4) << 8);
        }
    EXPECT_GT(shades.size(), 100u);
}

INSTANTIATE_TEST_SUITE_P(Shipped, ThemeMedia, ::testing::ValuesIn(kShippedThemes),
                         [](const auto& info) { return TestName(info.param.folder); });

}  // namespace
}  // namespace themetest
