// The frame-rate stage over generated frames whose brightness tells their number.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "StageFixture.h"
#include "TestStream.h"

namespace {

// Frame k has luma 16 + k everywhere, so one pixel identifies the input frame. The value is
// narrowed to a byte, which limits a stream to 240 distinct frames (16 + 239 = 255).
ComPtr<CTestStream> NumberedFrames(INT count, double frameRate) {
    return CTestStream::Planar(8, 8, count, frameRate, [](INT frame, INT, INT) {
        return Yuv{static_cast<BYTE>(16 + frame), 128, 128};
    });
}

// One pulled output sample: the input frame it came from, and the stamps the stage gave it.
struct Shown {
    INT inputFrame;
    LONGLONG time;
    INT duration;
};

// What the output shows for `count` frames from where it stands.
std::vector<Shown> Pull(IMediaStream* output, int count) {
    std::vector<Shown> shown;
    for (int i = 0; i < count; ++i) {
        const MediaSample* sample = output->GetSample();
        // A missing sample ends the pull early, so callers must expect fewer entries than they
        // asked for.
        if (!sample) break;
        // The values are copied out before Next, since the sample belongs to the stream and may
        // change once it moves on. Taking 16 off the luma gives the input frame's number back.
        shown.push_back({sample->planar.y[0] - 16, sample->time, sample->duration});
        output->Next();
    }
    return shown;
}

std::vector<INT> InputFrames(const std::vector<Shown>& shown) {
    std::vector<INT> frames;
    for (const Shown& one : shown) frames.push_back(one.inputFrame);
    return frames;
}

}  // namespace

TEST(VideoSlider, RetimesByDroppingOrRepeatingInputFrames) {
    struct Case {
        double inputRate, outputRate;
        std::vector<INT> frames;
    };
    // Output frame n shows input frame n * inputRate / outputRate, rounded to the nearest with
    // halves going up. From 30 to 25 the positions 0, 1.2, 2.4, 3.6, 4.8, 6 give 0, 1, 2, 4, 5, 6,
    // dropping frame 3. From 25 to 50 the positions 0, 0.5, 1, 1.5, 2, 2.5 give 0, 1, 1, 2, 2, 3.
    for (const Case& c :
         {Case{30.0, 25.0, {0, 1, 2, 4, 5, 6}}, Case{25.0, 50.0, {0, 1, 1, 2, 2, 3}}}) {
        SCOPED_TRACE(testing::Message() << c.inputRate << " -> " << c.outputRate);
        ComPtr<CTestStream> stream = NumberedFrames(60, c.inputRate);
        Slider slider;
        ASSERT_EQ(slider.input->SetInput(stream.Get()), S_OK);
        ASSERT_EQ(slider.settings->SetFrameRate(c.outputRate), S_OK);
        const std::vector<Shown> shown = Pull(slider.output.Get(), 6);
        EXPECT_EQ(InputFrames(shown), c.frames);
        for (std::size_t n = 0; n < shown.size(); ++n) {
            // Stamps are in units of 100 ns and follow the output index, not the input frame's own
            // time. At 25 frames per second, frame 3 starts at 1,200,000 and lasts 400,000.
            EXPECT_EQ(shown[n].time, std::llround(n * 1e7 / c.outputRate));
            EXPECT_EQ(shown[n].duration, std::llround(1e7 / c.outputRate));
        }
        EXPECT_EQ(slider.output->Position(), 6.0);
        // The stage offers its rate to the input in thousandths of a frame per second, 25000 for
        // 25. This input has not been told to accept it, so the stage retimes by itself.
        EXPECT_EQ(stream->OfferedFormat(), std::lround(c.outputRate * 1000));
    }
}

TEST(VideoSlider, SeeksTheInputAndCountsFromThere) {
    ComPtr<CTestStream> stream = NumberedFrames(60, 30.0);
    Slider slider;
    ASSERT_EQ(slider.input->SetInput(stream.Get()), S_OK);
    ASSERT_EQ(slider.settings->SetFrameRate(25.0), S_OK);
    Pull(slider.output.Get(), 3);
    EXPECT_EQ(slider.output->Seek(1.0, 0), 1.0);
    // Position counts output frames: one second is frame 25 here, though the input stands at its
    // frame 30. The next pulls land on 30, 31.2 and 32.4, hence 30, 31 and 32.
    EXPECT_EQ(slider.output->Position(), 25.0);
    const std::vector<Shown> shown = Pull(slider.output.Get(), 3);
    EXPECT_EQ(InputFrames(shown), (std::vector<INT>{30, 31, 32}));
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0].time, 10000000);
    // The input lasts 60 / 30 = 2 seconds, so 5 seconds lies outside it.
    EXPECT_EQ(slider.output->Seek(5.0, 0), -1.0);  // past the input's end: its answer
}

TEST(VideoSlider, DescribesTheNewRateAndFrameCount) {
    ComPtr<CTestStream> stream = NumberedFrames(60, 30.0);
    Slider slider;
    ASSERT_EQ(slider.input->SetInput(stream.Get()), S_OK);
    ASSERT_EQ(slider.settings->SetFrameRate(25.0), S_OK);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(slider.output->GetStreamInfo(info.Put()), S_OK);
    ASSERT_NE(info->GetVideoInfo(), nullptr);
    EXPECT_EQ(info->GetVideoInfo()->FrameRate, 25.0);
    // The length in time is kept: 60 frames at 30 last 2 seconds, which is 50 frames at 25.
    EXPECT_EQ(info->GetVideoInfo()->TotalFrame, 50);
    EXPECT_EQ(info->GetVideoInfo()->Width, 8);
}

TEST(VideoSlider, PassesThroughWhenThereIsNothingToRetime) {
    struct Case {
        const char* name;
        double inputRate;
        double setRate;  // 0: none set
        bool inputAccepts;
    };
    for (const Case& c :
         {Case{"no rate set", 30.0, 0.0, false}, Case{"rates agree", 30.0, 30.0005, false},
          Case{"input rate unknown", 0.0, 25.0, false},
          Case{"input renders at the rate", 30.0, 25.0, true}}) {
        SCOPED_TRACE(c.name);
        ComPtr<CTestStream> stream = NumberedFrames(10, 30.0);
        // Only the description changes; the frames themselves were generated at 30 per second.
        stream->Description().VideoInfo.FrameRate = c.inputRate;
        if (c.inputAccepts) stream->AcceptFormats();
        Slider slider;
        ASSERT_EQ(slider.input->SetInput(stream.Get()), S_OK);
        if (c.setRate > 0.0) {
            ASSERT_EQ(slider.settings->SetFrameRate(c.setRate), S_OK);
        }
        for (int i = 0; i < 4; ++i) {
            // The same sample pointer must come back on every step, which also shows that Next on
            // the stage moves the input by exactly one frame.
            EXPECT_EQ(slider.output->GetSample(), stream->GetSample());
            EXPECT_EQ(slider.output->Next(), 1);
        }
        EXPECT_EQ(slider.output->Position(), 4.0);
    }
}

TEST(VideoSlider, RefusesRatesOutsideOneToAThousand) {
    Slider slider;
    // The values just outside each limit, and NaN, which fails every ordered comparison: a test
    // for "below 1 or above 1000" would let it in.
    for (const double bad :
         {0.0, 0.999, 1000.001, -25.0, std::nan(""), std::numeric_limits<double>::infinity()})
        EXPECT_EQ(slider.settings->SetFrameRate(bad), E_INVALIDARG) << bad;
    EXPECT_EQ(slider.settings->SetFrameRate(1.0), S_OK);
    EXPECT_EQ(slider.settings->SetFrameRate(1000.0), S_OK);
}

TEST(VideoSlider, RetimingAnotherSampleKindGivesNoSampleAndOneTraceLine) {
    TraceLines trace;
    ComPtr<CTestStream> sound = CTestStream::Sound(8000, 1, 80, 10, [](INT, INT) { return 7; });
    // A known input rate that differs from the set one is what makes the stage retime. With a rate
    // of 0 the sound would pass through instead.
    sound->Description().VideoInfo.FrameRate = 30.0;
    Slider slider;
    ASSERT_EQ(slider.input->SetInput(sound.Get()), S_OK);
    ASSERT_EQ(slider.settings->SetFrameRate(25.0), S_OK);
    EXPECT_EQ(slider.output->GetSample(), nullptr);
    EXPECT_EQ(trace.Count(), 1);
}
