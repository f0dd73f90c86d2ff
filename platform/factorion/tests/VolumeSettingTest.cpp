// The volume stage over a generated tone.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "StageFixture.h"
#include "TestStream.h"

namespace {

// Walks through the whole 16-bit range in large steps and wraps around, so both signs and large
// values occur. The channels differ by 5, so swapped channels would show: frame 0 gives -32768 and
// -32763.
std::int16_t Ramp(INT frame, INT channel) {
    return static_cast<std::int16_t>((frame * 997 + channel * 5) % 65536 - 32768);
}

std::vector<std::int16_t> ValuesOf(const MediaSample& sample) {
    // The sample's length is in bytes, two for each value.
    std::vector<std::int16_t> values(static_cast<std::size_t>(sample.sound.length) / 2);
    // An empty vector's data pointer may be null, which memcpy must not be given even for a length
    // of 0.
    if (!values.empty()) std::memcpy(values.data(), sample.sound.data, values.size() * 2);
    return values;
}

}  // namespace

TEST(VolumeSetting, ScalesEachValueTowardZeroAndLeavesTheInputUntouched) {
    ComPtr<CTestStream> stream = CTestStream::Sound(44100, 2, 441, 2, Ramp);
    const std::vector<BYTE> before = stream->Data(0);
    for (const INT volume : {50, 33, 0}) {
        SCOPED_TRACE(volume);
        Volume stage;
        ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
        // The three stages share one input, so it is put back to its first frame, which the
        // expected values are worked out from.
        ASSERT_EQ(stream->Seek(0.0, 0), 0.0);
        ASSERT_EQ(stage.settings->SetVolume(volume), S_OK);
        const MediaSample* sample = stage.output->GetSample();
        ASSERT_NE(sample, nullptr);
        ASSERT_NE(sample, stream->GetSample());
        EXPECT_EQ(sample->sound.channels, 2);
        EXPECT_EQ(sample->time, stream->GetSample()->time);
        const std::vector<std::int16_t> scaled = ValuesOf(*sample);
        ASSERT_EQ(scaled.size(), 882u);
        for (std::size_t i = 0; i < scaled.size(); ++i) {
            const INT original = Ramp(static_cast<INT>(i / 2), static_cast<INT>(i % 2));
            // Integer division cuts toward zero. At volume 33, -32763 becomes -1081179 / 100 =
            // -10811, where rounding down would give -10812.
            ASSERT_EQ(scaled[i], original * volume / 100) << "value " << i;
        }
        EXPECT_EQ(stream->Data(0), before);
    }
}

TEST(VolumeSetting, FullVolumePassesTheInputsSampleThrough) {
    ComPtr<CTestStream> stream = CTestStream::Sound(8000, 1, 80, 1, Ramp);
    Volume stage;
    ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
    // No volume is set, so this relies on a new stage starting at 100. The pointers being equal
    // means that no copy was made.
    EXPECT_EQ(stage.output->GetSample(), stream->GetSample());
}

TEST(VolumeSetting, ClampsToPercentAndStartsAtFull) {
    Volume stage;
    // Starts at a value the stage never keeps, so a GetVolume that wrote nothing would be noticed.
    INT volume = -1;
    ASSERT_EQ(stage.settings->GetVolume(&volume), S_OK);
    EXPECT_EQ(volume, 100);
    EXPECT_EQ(stage.settings->GetVolume(nullptr), E_POINTER);
    struct Case {
        INT set, kept;
    };
    for (const Case c : {Case{150, 100}, Case{-20, 0}, Case{42, 42}}) {
        EXPECT_EQ(stage.settings->SetVolume(c.set), S_OK);
        ASSERT_EQ(stage.settings->GetVolume(&volume), S_OK);
        EXPECT_EQ(volume, c.kept);
    }
}

TEST(VolumeSetting, SoundThatIsNot16BitGivesNoSampleAndOneTraceLineEach) {
    TraceLines trace;
    ComPtr<CTestStream> stream = CTestStream::Sound(8000, 1, 80, 1, Ramp);
    // Changes the stream's own sample in place, so the stage meets the 8-bit label when it pulls.
    stream->GetSample()->sound.bits = 8;
    Volume stage;
    ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
    // Below 100 the stage has to work on the samples; at full volume it would pass them on.
    ASSERT_EQ(stage.settings->SetVolume(50), S_OK);
    EXPECT_EQ(stage.output->GetSample(), nullptr);
    ComPtr<CTestStream> video = CTestStream::Planar(4, 4, 1, 25.0, [](INT, INT, INT) {
        return Yuv{1, 2, 3};
    });
    ASSERT_EQ(stage.input->SetInput(video.Get()), S_OK);
    EXPECT_EQ(stage.output->GetSample(), nullptr);
    // One line for the 8-bit sound and one for the picture.
    EXPECT_EQ(trace.Count(), 2);
}
