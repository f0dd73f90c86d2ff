// The sound format stage over generated tones.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "StageFixture.h"
#include "TestStream.h"

namespace {

constexpr INT kInputRate = 44100;
constexpr INT kBufferFrames = 4410;  // a tenth of a second

// The channel is ignored, so every channel carries the same tone.
std::int16_t Tone(INT frame, INT) {
    return static_cast<std::int16_t>(8000.0 * std::sin(frame * 2.0 * M_PI * 440.0 / kInputRate));
}

// The values of all pulled samples joined end to end, with one time and one Next answer per
// sample; the format is that of the last sample.
struct Pulled {
    std::vector<std::int16_t> values;
    std::vector<LONGLONG> times;
    std::vector<INT> nextAnswers;
    INT channels = 0;
    INT sampleRate = 0;
    std::size_t Frames() const { return channels ? values.size() / channels : 0; }
};

// Pulls until GetSample gives null, not until Next answers 0, so a sample given after that answer
// would be counted too. The guard ends the loop if the stage never runs dry.
Pulled PullAll(IMediaStream* output) {
    Pulled pulled;
    for (int guard = 0; guard < 1000; ++guard) {
        const MediaSample* sample = output->GetSample();
        if (!sample) break;
        pulled.channels = sample->sound.channels;
        pulled.sampleRate = sample->sound.sampleRate;
        const std::size_t start = pulled.values.size();
        pulled.values.resize(start + sample->sound.length / 2);
        // memcpy must not be given a null pointer even for zero bytes, so an empty sample is
        // skipped.
        if (sample->sound.length)
            std::memcpy(pulled.values.data() + start, sample->sound.data, sample->sound.length);
        pulled.times.push_back(sample->time);
        pulled.nextAnswers.push_back(output->Next());
    }
    return pulled;
}

}  // namespace

// Ten buffers of 4410 frames at 44100 Hz are exactly one second, so exactly 48000 frames are due:
// none lost inside the conversion, none added.
TEST(AudioProcess, ConvertsASecondOfMonoToAsLongAStereoAtTheNewRate) {
    ComPtr<CTestStream> stream = CTestStream::Sound(kInputRate, 1, kBufferFrames, 10, Tone);
    AudioProcess stage;
    ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
    ASSERT_EQ(stage.settings->SetSampleRate(48000), S_OK);
    ASSERT_EQ(stage.settings->SetChannels(2), S_OK);
    const Pulled pulled = PullAll(stage.output.Get());
    EXPECT_EQ(pulled.channels, 2);
    EXPECT_EQ(pulled.sampleRate, 48000);
    EXPECT_EQ(pulled.Frames(), 48000u);
    // One sample per input buffer and the remainder, announced by Next.
    ASSERT_EQ(pulled.nextAnswers.size(), 11u);
    // Answer 9 follows the tenth and last input buffer and is still 1, because the remainder comes
    // as an eleventh sample.
    EXPECT_EQ(pulled.nextAnswers[9], 1);
    EXPECT_EQ(pulled.nextAnswers[10], 0);
    double energy = 0.0;
    for (std::size_t frame = 0; frame < pulled.Frames(); ++frame) {
        // The source is mono, so left and right must be identical.
        ASSERT_EQ(pulled.values[2 * frame], pulled.values[2 * frame + 1]) << "frame " << frame;
        energy += std::abs(pulled.values[2 * frame]);
    }
    // A sine with a peak of 8000 has a mean absolute value of about 5093 (8000 x 2 / pi), so 2000
    // leaves room for conversion losses.
    EXPECT_GT(energy / pulled.Frames(), 2000.0);  // the tone is there, not silence
    EXPECT_EQ(pulled.times.front(), 0);
    for (std::size_t i = 1; i < pulled.times.size(); ++i)
        EXPECT_GT(pulled.times[i], pulled.times[i - 1]);
}

// Loud sound is pulled first so that the stage has some to hold back; the seek then lands in the
// silent part, where any value other than 0 must be left over from before it.
TEST(AudioProcess, GivesNothingFromBeforeASeek) {
    // Loud for the first half second, silent after it.
    ComPtr<CTestStream> stream = CTestStream::Sound(
        kInputRate, 2, kBufferFrames, 10,
        [](INT frame, INT channel) { return frame < kInputRate / 2 ? Tone(frame, channel) : 0; });
    AudioProcess stage;
    ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
    ASSERT_EQ(stage.settings->SetSampleRate(22050), S_OK);
    ASSERT_NE(stage.output->GetSample(), nullptr);
    stage.output->Next();
    ASSERT_NE(stage.output->GetSample(), nullptr);
    // 0.6 s is input frame 26460, the exact start of the seventh buffer and past the loud part,
    // which ends at frame 22050.
    ASSERT_EQ(stage.output->Seek(0.6, 0), 0.6);
    const Pulled pulled = PullAll(stage.output.Get());
    // Four of the ten buffers remain, 0.4 s, which makes 8820 frames at 22050 Hz.
    EXPECT_EQ(pulled.Frames(), 22050u * 4 / 10);
    for (const std::int16_t value : pulled.values) ASSERT_EQ(value, 0);
    ASSERT_FALSE(pulled.times.empty());
    EXPECT_EQ(pulled.times.front(), 6000000);
}

TEST(AudioProcess, PassesThroughWhenTheFormatAgrees) {
    ComPtr<CTestStream> stream = CTestStream::Sound(kInputRate, 2, kBufferFrames, 3, Tone);
    AudioProcess stage;
    ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
    // Pointers are compared, so the stage must hand on the input's own sample and not an equal
    // copy, first with no format set and then with one that matches the input.
    EXPECT_EQ(stage.output->GetSample(), stream->GetSample());
    ASSERT_EQ(stage.settings->SetSampleRate(kInputRate), S_OK);
    ASSERT_EQ(stage.settings->SetChannels(2), S_OK);
    EXPECT_EQ(stage.output->GetSample(), stream->GetSample());
    EXPECT_EQ(stage.output->Next(), 1);
    // Position is in seconds here: one buffer of 4410 frames at 44100 Hz.
    EXPECT_DOUBLE_EQ(stage.output->Position(), 0.1);
}

TEST(AudioProcess, DescribesTheNewFormat) {
    ComPtr<CTestStream> stream = CTestStream::Sound(kInputRate, 1, kBufferFrames, 3, Tone);
    AudioProcess stage;
    ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
    // Only the channels are set, so the described rate must stay the input's.
    ASSERT_EQ(stage.settings->SetChannels(2), S_OK);
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stage.output->GetStreamInfo(info.Put()), S_OK);
    const AudioInfo* audio = info->GetAudioInfo();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->SampleRate, kInputRate);
    EXPECT_EQ(audio->Channels, 2);
    EXPECT_EQ(audio->Bitspersample, 16);
    // Two channels of 2 bytes each make 4 bytes a frame.
    EXPECT_EQ(audio->Bytespersecond, kInputRate * 4);
}

TEST(AudioProcess, RefusesFormatsOutOfRangeAndSoundItCannotRead) {
    TraceLines trace;
    AudioProcess stage;
    for (const INT bad : {7999, 192001, 0, -44100})
        EXPECT_EQ(stage.settings->SetSampleRate(bad), E_INVALIDARG) << bad;
    for (const INT bad : {0, 9, -1}) EXPECT_EQ(stage.settings->SetChannels(bad), E_INVALIDARG);
    EXPECT_EQ(stage.settings->Unused4(), E_NOTIMPL);

    ComPtr<CTestStream> stream = CTestStream::Sound(kInputRate, 1, kBufferFrames, 1, Tone);
    // Marks the stream's own sample as 8-bit. SetInput still succeeds; the refusal shows only when
    // a sample is pulled.
    stream->GetSample()->sound.bits = 8;
    ASSERT_EQ(stage.input->SetInput(stream.Get()), S_OK);
    // A rate other than the input's rules out the pass-through of a matching format.
    ASSERT_EQ(stage.settings->SetSampleRate(48000), S_OK);
    EXPECT_EQ(stage.output->GetSample(), nullptr);
    // One line in all, so the refused settings above traced nothing.
    EXPECT_EQ(trace.Count(), 1);
}
