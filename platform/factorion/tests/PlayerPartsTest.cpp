// The player's pure parts: the displayed size and letterbox, the view's triple buffer, the clock
// generations and the frame drawer's placement.
#include <gtest/gtest.h>

#include <vector>

#include "FrameDrawer.h"
#include "FrameTripleBuffer.h"
#include "PlayerClock.h"
#include "PlayerGeometry.h"
#include "TestStream.h"

TEST(PlayerGeometry, DisplaySizeStretchesToThePictureAspect) {
    struct Case {
        INT width, height, xratio, yratio;
        PictureSize expected;
    };
    const std::vector<Case> cases = {
        {720, 480, 16, 9, {853, 480}},       // 16 x 480 / 9 = 853.3
        {640, 480, 4, 3, {640, 480}},        // the coded width itself
        {1000, 600, 504, 300, {1000, 600}},  // 1008: within 1 % above the coded width
        {1000, 600, 506, 300, {1012, 600}},  // 1012: beyond it
        {720, 576, 4, 3, {768, 576}},       {720, 480, 4, 3, {640, 480}},  // narrower than coded
        {480, 480, 9, 16, {480, 853}},  // tall: the height follows the width
        {320, 240, 0, 3, {320, 240}},   // no aspect: square pixels
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplaySize(c.width, c.height, c.xratio, c.yratio), c.expected)
            << c.width << "x" << c.height << " " << c.xratio << ":" << c.yratio;
}

TEST(PlayerGeometry, LetterboxCentresThePictureWithEqualBars) {
    struct Case {
        INT viewWidth, viewHeight;
        PictureSize picture;
        FrameRect expected;
    };
    const std::vector<Case> cases = {
        {1280, 720, {1920, 1080}, {0, 0, 1280, 720}},
        {640, 480, {853, 480}, {0, 60, 640, 360}},   // 640 / (853 / 480) = 360.1
        {800, 450, {640, 480}, {100, 0, 600, 450}},  // 800 - 4 / 3 x 450 = 200
        {801, 450, {640, 480}, {100, 0, 601, 450}},  // odd rest: the right bar is wider
        {0, 450, {640, 480}, {0, 0, 0, 450}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LetterboxRect(c.viewWidth, c.viewHeight, c.picture), c.expected)
            << c.viewWidth << "x" << c.viewHeight;
}

TEST(FrameTripleBuffer, WindowKeepsItsFrameWhileTheEngineDrawsOn) {
    FrameTripleBuffer buffer;
    VideoFrameView view{};
    EXPECT_FALSE(buffer.Lock(&view));
    const auto draw = [&](std::uint8_t value) {
        FrameSlot& slot = buffer.DrawingSlot();
        slot.width = slot.height = 1;
        slot.pixels.assign(4, value);
        buffer.Publish();
    };
    draw(1);
    ASSERT_TRUE(buffer.Lock(&view));
    const std::uint8_t* held = view.pixels;
    draw(2);
    draw(3);
    EXPECT_EQ(held[0], 1);  // untouched while held
    buffer.Unlock();
    ASSERT_TRUE(buffer.Lock(&view));
    EXPECT_EQ(view.pixels[0], 3);  // the newest, not the one between
    buffer.Unlock();
    ASSERT_TRUE(buffer.Lock(&view));
    EXPECT_EQ(view.pixels[0], 3);  // nothing newer: the same again
    buffer.Unlock();
}

TEST(PlayerClock, FrozenClockIgnoresAnchorsOfAnEarlierRun) {
    PlayerClock clock;
    const std::uint64_t first = clock.Run(2.0);
    EXPECT_GE(clock.Now(), 2.0);
    clock.Freeze(5.0);
    clock.Anchor(1.0, first);
    EXPECT_EQ(clock.Now(), 5.0);
    const std::uint64_t second = clock.Run(5.0);
    clock.Anchor(9.0, first);
    EXPECT_LT(clock.Now(), 9.0);
    clock.Anchor(9.0, second);
    EXPECT_GE(clock.Now(), 9.0);
}

TEST(FrameDrawer, DrawsThePictureIntoItsPlaceOnBlack) {
    // Left half white, right half a mid grey.
    ComPtr<CTestStream> stream = CTestStream::Planar(16, 8, 1, 25.0, [](INT, INT x, INT) {
        return Yuv{BYTE(x < 8 ? 235 : 126), 128, 128};
    });
    MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    FrameDrawer drawer;
    FrameSlot slot;
    // A 2:1 picture in a 16 x 16 view: bars of 4 rows above and below.
    ASSERT_TRUE(drawer.DrawLetterboxed(*sample, {16, 8}, 16, 16, slot));
    ASSERT_EQ(slot.width, 16);
    ASSERT_EQ(slot.height, 16);
    const auto pixel = [&](INT x, INT y) {
        const std::uint8_t* at = slot.pixels.data() + y * slot.Stride() + x * 4;
        return std::vector<int>{at[0], at[1], at[2], at[3]};
    };
    EXPECT_EQ(pixel(3, 0), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(3, 15), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(pixel(3, 4), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_NEAR(pixel(12, 8)[1], 128, 3);
    MediaSample audio{};
    audio.kind = SAMPLE_KIND_AUDIO;
    EXPECT_FALSE(drawer.DrawLetterboxed(audio, {16, 8}, 16, 16, slot));
}
