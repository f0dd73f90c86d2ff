// The sound streams: the timeline's mix and a sound clip's own stream, over WAVE files of known
// values made by the tests (constants and ramps) and a short compressed file.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "EngineFixture.h"
#include "TestMedia.h"
#include "base/com/Unknown.h"
#include "sonivar/WaveFile.h"
#include "testsupport/QueryAs.h"
#include "testsupport/RunProgram.h"

namespace enginortest {
namespace {

using testsupport::QueryAs;
using testsupport::ReadFileBytes;
using testsupport::RunProgram;
using testsupport::WriteFileBytes;

// Frame counts are 64-bit because they get multiplied by 10000000 in the time checks: 110250
// frames already make a product of about 1.1e12, far over 32 bits.
constexpr std::int64_t kRate = 44100;
// A full buffer is 40 ms: 1764 / 44100 = 0.04 s, or 7056 bytes at four bytes per stereo frame. One
// second is therefore exactly 25 buffers, and half a second ends in the middle of one.
constexpr int kBufferFrames = 1764;

// A source's value at a frame and channel.
using Wave = std::function<std::int16_t(std::int64_t frame, int channel)>;

// The lambda copies both values, so the returned wave can outlive this call. Any channel other
// than 0 gives the right value.
Wave Constant(std::int16_t left, std::int16_t right) {
    return [=](std::int64_t, int channel) { return channel == 0 ? left : right; };
}

// Left rises by one per frame (wrapping at 30000), right falls: a value tells its frame.
std::int16_t RampValue(std::int64_t frame, int channel) {
    // Wrapping at 30000 keeps the value within 16 bits for both signs. Frame 30000 reads 0 again,
    // so two places a multiple of 30000 frames apart look the same.
    const auto value = static_cast<std::int16_t>(frame % 30000);
    return channel == 0 ? value : static_cast<std::int16_t>(-value);
}

// What a stream gave from its start: the interleaved values and each buffer's frames.
struct Mixed {
    std::vector<std::int16_t> values;
    std::vector<int> bufferFrames;

    // The checked at() makes a frame past the end throw, so a stream that came out too short fails
    // the test instead of reading stray memory.
    std::int16_t At(std::int64_t frame, int channel) const {
        return values.at(static_cast<std::size_t>(frame * 2 + channel));
    }
    std::int64_t Frames() const { return static_cast<std::int64_t>(values.size() / 2); }
};

// Checks the fields of a sound buffer at `frame`; its frame count.
int CheckBuffer(const MediaSample& sample, std::int64_t frame) {
    EXPECT_EQ(sample.kind, SAMPLE_KIND_AUDIO);
    EXPECT_EQ(sample.sound.sampleRate, 44100);
    EXPECT_EQ(sample.sound.channels, 2);
    EXPECT_EQ(sample.sound.bits, 16);
    EXPECT_EQ(sample.sound.capacity, kBufferFrames * 4);
    EXPECT_EQ(sample.sound.length % 4, 0);
    const int frames = sample.sound.length / 4;
    // Times are in units of 100 ns, truncated from the frame index: frame 1764 is 400000, frame 1
    // is 226.
    EXPECT_EQ(sample.time, frame * 10000000 / kRate) << frame;
    EXPECT_EQ(sample.time2, sample.time);
    // The duration is the difference of two truncated times, not a truncated length of its own, so
    // a buffer ends exactly where the next one begins and rounding can't add up. For the last 1500
    // of 98520 frames it is 22340136 - 22000000 = 340136.
    EXPECT_EQ(sample.duration, (frame + frames) * 10000000 / kRate - sample.time);
    return frames;
}

// Rewinds first, so a stream that has already been played can be passed in. The values are copied
// out of each sample before Next is called, and the result doesn't depend on the stream's own
// buffer.
Mixed ReadAll(IMediaStream* stream) {
    Mixed mixed;
    EXPECT_EQ(stream->Seek(0.0, 0), 0.0);
    std::int64_t frame = 0;
    // There are two ways out: no sample at all, as for an empty stream, or Next returning 0 after
    // the last buffer. In both cases the stream must then be at its end, which the two checks
    // below the loop confirm.
    for (MediaSample* sample = stream->GetSample(); sample; sample = stream->GetSample()) {
        // GetSample must not move the position: it stays at the start of the current buffer until
        // Next.
        EXPECT_DOUBLE_EQ(stream->Position(), static_cast<double>(frame) / kRate);
        const int frames = CheckBuffer(*sample, frame);
        const auto* data = reinterpret_cast<const std::int16_t*>(sample->sound.data);
        mixed.values.insert(mixed.values.end(), data, data + std::ptrdiff_t(frames) * 2);
        mixed.bufferFrames.push_back(frames);
        frame += frames;
        if (!stream->Next()) break;
    }
    EXPECT_EQ(stream->GetSample(), nullptr) << "past the end";
    EXPECT_EQ(stream->Next(), 0);
    return mixed;
}

// The buffer sizes of a stream of `frames` frames: full buffers, the last one shorter.
std::vector<int> ExpectedBuffers(std::int64_t frames) {
    // Parentheses choose the count-and-value constructor; braces would ask for a list of two
    // elements. For 110250 frames this gives 62 buffers of 1764 and then one of 882; for 44100 it
    // gives 25 and no short one.
    std::vector<int> sizes(static_cast<std::size_t>(frames / kBufferFrames), kBufferFrames);
    if (frames % kBufferFrames != 0) sizes.push_back(static_cast<int>(frames % kBufferFrames));
    return sizes;
}

class SoundStreamTest : public EditEngineTest {
protected:
    // A 16-bit PCM WAVE file of the wave's values.
    fs::path WaveFile(const std::string& name, int rate, int channels, std::int64_t frames,
                      const Wave& wave) {
        // The header states the size of the data, so it is worked out from the frame count before
        // any value is written: two bytes per value and channel.
        std::string bytes = sonivar::PcmWaveHeader(
            static_cast<std::uint32_t>(frames * channels * 2), static_cast<std::uint32_t>(rate),
            static_cast<std::uint16_t>(channels), 16);
        for (std::int64_t frame = 0; frame < frames; ++frame)
            for (int channel = 0; channel < channels; ++channel) {
                // Going through an unsigned type keeps the shift below free of sign bits. WAVE
                // data is little-endian, so the low byte goes first: -2 is 0xFFFE and is written
                // as FE FF.
                const auto value = static_cast<std::uint16_t>(wave(frame, channel));
                bytes.push_back(static_cast<char>(value & 0xFF));
                bytes.push_back(static_cast<char>(value >> 8));
            }
        WriteFileBytes(m_scratch / name, bytes);
        return m_scratch / name;
    }

    // A sound clip over a stereo 44100 Hz file of `milliseconds`, placed on a track.
    ComPtr<IClip> PlaceSound(ITimeline* timeline, INT track, LONGLONG position,
                             LONGLONG milliseconds, const Wave& wave) {
        // The number gives each clip a file of its own. The fixture is built anew for each test,
        // so the first clip placed in a test is sound0.wav, a name the decoder test relies on.
        const std::string name = "sound" + std::to_string(m_files++) + ".wav";
        // The frame count is rounded down: 1234 ms is 54419.4 frames and the file gets 54419.
        ComPtr<IClip> clip =
            MediaClip(CLIP_SOUND, WaveFile(name, kRate, 2, milliseconds * kRate / 1000, wave));
        EXPECT_EQ(Track(timeline, track)->InsertClip(clip.Get(), position), S_OK);
        return clip;
    }

    static ComPtr<IMediaStream> AudioStream(ITimeline* timeline) {
        ComPtr<IMediaStream> stream;
        EXPECT_EQ(timeline->GetAudioStream(stream.Put()), S_OK);
        return stream;
    }

    static ComPtr<IMediaStream> ClipStream(IClip* clip) {
        return QueryAs<IMediaStream>(clip, IID_IMediaStream);
    }

    static ComPtr<IAudioClipProcessor> Processor(IClip* clip) {
        return QueryAs<IAudioClipProcessor>(clip, IID_IAudioClipProcessor);
    }

    int m_files = 0;
};

// Position, length and fades are in milliseconds and the volume is in percent. The defaults leave
// the source unchanged, so a case names only what it changes.
struct VoiceSpec {
    INT track;
    LONGLONG position;
    LONGLONG milliseconds;
    std::int16_t left;
    std::int16_t right;
    INT volume = 100;
    INT fadeIn = 0;
    INT fadeOut = 0;
};

// The frame counts from the start of the timeline, not of the clip.
struct Expected {
    std::int64_t frame;
    int left;
    int right;
};

TEST_F(SoundStreamTest, MixesVolumesFadesAndTracksAndSaturatesTheSum) {
    struct Case {
        const char* name;
        std::vector<VoiceSpec> voices;
        std::vector<Expected> expected;
    };
    // At 22050 a 1000 ms fade-in is half done: 20000 x 0.5 = 10000. At 66150, 1500 ms, the
    // fade-out has 500 of its 1000 ms left, so 20000 at volume 50 gives 5000. In the saturation
    // case the sum of 60000 must stop at 32767; wrapping would give -5536. In the last case the
    // clip covers frames 44100 to 66149, the end being exclusive, and the silent 3000 ms voice
    // only makes the mix long enough to look behind it.
    const Case cases[] = {
        {"volume 50 halves",
         {{6, 0, 1000, 10000, -6000, 50}},
         {{0, 5000, -3000}, {44099, 5000, -3000}}},
        {"fade-in from 0, midpoint 0.5",
         {{7, 0, 2000, 20000, -20000, 100, 1000}},
         {{0, 0, 0}, {22050, 10000, -10000}, {44100, 20000, -20000}, {88199, 20000, -20000}}},
        {"fade-out to 0, midpoint 0.5, with volume",
         {{7, 0, 2000, 20000, 20000, 50, 0, 1000}},
         {{0, 10000, 10000}, {66150, 5000, 5000}, {88199, 0, 0}}},
        {"tracks 6-8 sum",
         {{6, 0, 1000, 1000, -100, 100}, {7, 0, 1000, 2000, -200}, {8, 0, 1000, 3000, -300}},
         {{100, 6000, -600}}},
        {"the sum saturates",
         {{6, 0, 1000, 30000, -30000}, {7, 0, 1000, 30000, -30000}},
         {{1000, 32767, -32768}}},
        {"a clip sounds only at its place; silence around it",
         {{6, 1000, 500, 7000, 7000}, {7, 0, 3000, 0, 0}},
         {{44099, 0, 0}, {44100, 7000, 7000}, {66149, 7000, 7000}, {66150, 0, 0}, {130000, 0, 0}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ComPtr<ITimeline> timeline = NewTimeline();
        for (const VoiceSpec& voice : test.voices) {
            ComPtr<IClip> clip = PlaceSound(timeline.Get(), voice.track, voice.position,
                                            voice.milliseconds, Constant(voice.left, voice.right));
            // Volume and fades are set after the clip is on its track but before the stream is
            // opened.
            Processor(clip.Get())->SetVolume(voice.volume);
            Processor(clip.Get())->SetFades(voice.fadeIn, voice.fadeOut);
        }
        const Mixed mixed = ReadAll(AudioStream(timeline.Get()).Get());
        for (const Expected& expected : test.expected) {
            // One step of tolerance covers rounding, and also the last frame of a fade-out, where
            // a gain of 1/44100 leaves about 0.2 of 10000.
            EXPECT_NEAR(mixed.At(expected.frame, 0), expected.left, 1) << expected.frame;
            EXPECT_NEAR(mixed.At(expected.frame, 1), expected.right, 1) << expected.frame;
        }
    }
}

TEST_F(SoundStreamTest, ATimelineWithoutSoundIsSilentOverTheLengthOfItsVideo) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ASSERT_EQ(LoadText(timeline.Get(), "colour.xml",
                       "<TimeLineProgram><Track Index=\"0\"><Clip Kind=\"3\" Position=\"0\" "
                       "TrimIn=\"0\" TrimOut=\"2500\" Color=\"255\"/></Track></TimeLineProgram>"),
              S_OK);
    // The inactive clip has a loud constant, so any of it leaking into the mix would spoil the
    // count of zeros below. At 1000 ms it is shorter than the video and has no bearing on the
    // length.
    ComPtr<IClip> inactive = PlaceSound(timeline.Get(), 7, 0, 1000, Constant(9000, 9000));
    EXPECT_EQ(inactive->SetActive(0), S_OK);

    ComPtr<IMediaStream> stream = AudioStream(timeline.Get());
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_DOUBLE_EQ(info->GetLength(), 2.5);
    const Mixed mixed = ReadAll(stream.Get());
    EXPECT_EQ(mixed.bufferFrames, ExpectedBuffers(110250));
    // 2.5 s are 110250 frames, which is 62 full buffers and half of another.
    EXPECT_EQ(mixed.bufferFrames.back(), 882);
    EXPECT_EQ(std::count(mixed.values.begin(), mixed.values.end(), 0),
              static_cast<std::ptrdiff_t>(mixed.values.size()));

    // The timeline is a temporary whose reference is dropped at the end of this statement, so the
    // stream has to answer the calls below without the caller holding the timeline.
    ComPtr<IMediaStream> empty = AudioStream(NewTimeline().Get());
    ASSERT_EQ(empty->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetLength(), 0.0);
    EXPECT_EQ(empty->GetSample(), nullptr);
    EXPECT_EQ(empty->Next(), 0);
}

TEST_F(SoundStreamTest, DescribesItselfAnewAtEachCallAndStampsItsBuffers) {
    ComPtr<ITimeline> timeline = NewTimeline();
    PlaceSound(timeline.Get(), 6, 0, 1000, Constant(100, 100));
    ComPtr<IMediaStream> stream = AudioStream(timeline.Get());
    ComPtr<IMediaStream> other = AudioStream(timeline.Get());
    EXPECT_NE(stream.Get(), other.Get()) << "a new stream per call";
    EXPECT_EQ(stream->GetStreamInfo(nullptr), E_INVALIDARG);
    EXPECT_EQ(stream->SetFormat(0), E_NOTIMPL);

    ComPtr<IStreamInfo> first, second;
    ASSERT_EQ(stream->GetStreamInfo(first.Put()), S_OK);
    EXPECT_EQ(first->GetType(), 3);
    const AudioInfo* audio = first->GetAudioInfo();
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->SampleRate, 44100);
    EXPECT_EQ(audio->Channels, 2);
    EXPECT_EQ(audio->Bitspersample, 16);
    // 44100 frames x 2 channels x 2 bytes.
    EXPECT_EQ(audio->Bytespersecond, 176400);
    EXPECT_DOUBLE_EQ(audio->Length, 1.0);
    EXPECT_DOUBLE_EQ(first->GetLength(), 1.0);

    // The stream was opened before this clip was placed, and still has to report the new end: 1000
    // + 1234 = 2234 ms.
    PlaceSound(timeline.Get(), 8, 1000, 1234, Constant(100, 100));
    ASSERT_EQ(stream->GetStreamInfo(second.Put()), S_OK);
    EXPECT_NE(first.Get(), second.Get());
    EXPECT_DOUBLE_EQ(second->GetLength(), 2.234);
    EXPECT_DOUBLE_EQ(first->GetLength(), 1.0) << "a description handed out stays as it was";
    // 2234 ms end at frame ceil(2234 x 44.1) = 98520 (98519.4 rounded up).
    EXPECT_EQ(ReadAll(stream.Get()).bufferFrames, ExpectedBuffers(98520));
}

TEST_F(SoundStreamTest, SeekReachesTheSameBuffersAsNext) {
    ComPtr<ITimeline> timeline = NewTimeline();
    // The file is 3000 ms long; with 250 ms trimmed off its start, 2750 ms remain, and from 500 ms
    // on they end at 3250 ms.
    ComPtr<IClip> clip = PlaceSound(timeline.Get(), 7, 500, 3000, RampValue);
    ASSERT_EQ(clip->SetTrimIn(250), S_OK);  // plays source 250..3000 from 500 ms on
    ComPtr<IMediaStream> stream = AudioStream(timeline.Get());
    const Mixed sequential = ReadAll(stream.Get());
    ASSERT_EQ(sequential.Frames(), 143325);  // 3250 ms
    EXPECT_EQ(sequential.At(22049, 0), 0);
    EXPECT_EQ(sequential.At(22050, 0), RampValue(11025, 0)) << "trim-in + (t - position)";
    // Timeline frame 50000 is source frame 38975, which wraps to 8975, so the right channel holds
    // -8975.
    EXPECT_EQ(sequential.At(50000, 1), RampValue(50000 - 22050 + 11025, 1));

    // 1.0 and 2.0 fall on buffer boundaries of the sequential read. The others fall inside a
    // buffer, such as 0.77 s at frame 33957, 19.25 buffers in, so a seek must start its buffer at
    // the exact frame and not at the nearest boundary.
    const double positions[] = {1.0, 0.5, 0.77, 2.0, 0.1};  // forward and backward jumps
    for (double seconds : positions) {
        SCOPED_TRACE(seconds);
        // Rounds instead of truncating, because a product such as 0.77 x 44100 may come out a hair
        // under the whole number.
        const std::int64_t frame = std::llround(seconds * kRate);
        EXPECT_DOUBLE_EQ(stream->Seek(seconds, 0), static_cast<double>(frame) / kRate);
        EXPECT_DOUBLE_EQ(stream->Position(), static_cast<double>(frame) / kRate);
        const MediaSample* sample = stream->GetSample();
        ASSERT_NE(sample, nullptr);
        const int frames = CheckBuffer(*sample, frame);
        EXPECT_EQ(frames, kBufferFrames);
        const auto* data = reinterpret_cast<const std::int16_t*>(sample->sound.data);
        // The odd step alternates between even and odd places, so left and right values are both
        // compared, 37 in each buffer.
        for (int at = 0; at < frames * 2; at += 97)
            ASSERT_EQ(data[at], sequential.values[std::size_t(frame * 2 + at)]) << at;
    }

    // A negative time is taken as the start, whereas one past the length is refused with -1. The
    // length itself, 3.25, is accepted and leaves the stream with nothing to give.
    EXPECT_EQ(stream->Seek(-3.0, 0), 0.0);
    EXPECT_EQ(stream->Seek(3.3, 0), -1.0) << "past the length";
    EXPECT_EQ(stream->Position(), 0.0) << "a refused seek does not move";
    EXPECT_DOUBLE_EQ(stream->Seek(3.25, 0), 3.25);
    EXPECT_EQ(stream->GetSample(), nullptr) << "at the end";
}

TEST_F(SoundStreamTest, AClipStreamPlaysTheClipAloneAndFollowsItsSettings) {
    ComPtr<ITimeline> timeline = NewTimeline();
    // The clip sits at 3000 ms, but its own stream starts at 0: the place on the timeline plays no
    // part there, only the trims 500 to 1500, which give one second.
    ComPtr<IClip> clip = PlaceSound(timeline.Get(), 7, 3000, 2000, RampValue);
    ASSERT_EQ(clip->SetTrimIn(500), S_OK);
    ASSERT_EQ(clip->SetTrimOut(1500), S_OK);

    ComPtr<IMediaStream> stream = ClipStream(clip.Get());
    ASSERT_TRUE(stream);
    EXPECT_NE(ClipStream(clip.Get()).Get(), stream.Get()) << "a new stream per query";
    // COM identity: two interfaces belong to one object when both give the same IUnknown. The
    // stream can therefore be asked for the clip's other interfaces, as the next check does.
    EXPECT_TRUE(IsSameObject(stream.Get(), clip.Get())) << "its IUnknown is the clip's";
    EXPECT_TRUE(QueryAs<IAudioClipProcessor>(stream.Get(), IID_IAudioClipProcessor));
    ComPtr<IStreamInfo> info;
    ASSERT_EQ(stream->GetStreamInfo(info.Put()), S_OK);
    EXPECT_EQ(info->GetType(), 3);
    EXPECT_DOUBLE_EQ(info->GetLength(), 1.0);

    const Mixed alone = ReadAll(stream.Get());
    ASSERT_EQ(alone.Frames(), 44100);
    // The trim-in of 500 ms is source frame 22050. Frame 30000 of the stream is source frame
    // 52050, past the ramp's wrap.
    for (std::int64_t frame : {0, 1, 30000, 44099})
        EXPECT_EQ(alone.At(frame, 0), RampValue(22050 + frame, 0)) << frame;

    // The media editor changes the volume while the stream plays: the next buffer hears it, and
    // the buffer asked again is made again.
    ASSERT_EQ(stream->Seek(0.0, 0), 0.0);
    const MediaSample* sample = stream->GetSample();
    ASSERT_NE(sample, nullptr);
    const auto* data = reinterpret_cast<const std::int16_t*>(sample->sound.data);
    // Index 200 is the left value of frame 100 in the buffer, so source frame 22050 + 100.
    EXPECT_EQ(data[200], RampValue(22150, 0));
    ASSERT_EQ(Processor(clip.Get())->SetVolume(50), S_OK);
    // No Next comes between the two calls: the same place is asked for again and must come back at
    // half volume, 11075 instead of 22150.
    sample = stream->GetSample();
    data = reinterpret_cast<const std::int16_t*>(sample->sound.data);
    EXPECT_NEAR(data[200], RampValue(22150, 0) / 2, 1);
    ASSERT_EQ(stream->Next(), 1);
    data = reinterpret_cast<const std::int16_t*>(stream->GetSample()->sound.data);
    EXPECT_NEAR(data[200], RampValue(22150 + kBufferFrames, 0) / 2, 1);

    ASSERT_EQ(Processor(clip.Get())->SetFades(1000, 0), S_OK);
    data = reinterpret_cast<const std::int16_t*>(stream->GetSample()->sound.data);
    // Frame 1864 of the clip is 42.27 ms into the 1000 ms fade, a gain of about 0.0423, which
    // turns the halved value 11957 into about 505. The fade is set without a Next, so this buffer
    // too has to be made again.
    const double fade = (kBufferFrames + 100) * 1000.0 / kRate / 1000.0;
    EXPECT_NEAR(data[200], RampValue(22150 + kBufferFrames, 0) / 2 * fade, 1);

    // Source 500 to 1000 ms is left, half a second or 22050 frames.
    ASSERT_EQ(clip->SetTrimOut(1000), S_OK);
    EXPECT_EQ(ReadAll(stream.Get()).Frames(), 22050) << "the trims are read anew";
}

TEST_F(SoundStreamTest, ASoundClipHasNoThumbnail) {
    ComPtr<IClip> clip = MediaClip(CLIP_SOUND, SoundFile("tone.wav", 500));
    // Both start as null, so the check on the header shows that the refused call left it alone.
    const BITMAPINFOHEADER* header = nullptr;
    const BYTE* bits = nullptr;
    EXPECT_EQ(clip->GetThumbnail(&header, &bits), E_FAIL);
    EXPECT_EQ(header, nullptr);
}

TEST_F(SoundStreamTest, ResamplesOtherRatesAndPlaysMonoOnBothSides) {
    ComPtr<ITimeline> timeline = NewTimeline();
    // 48000 frames at 48 kHz last one second, so the mix must have 44100. The source is constant,
    // so correct resampling keeps its value wherever the new frames fall.
    const fs::path mono = WaveFile("mono48k.wav", 48000, 1, 48000, Constant(8000, 8000));
    ComPtr<IClip> clip = MediaClip(CLIP_SOUND, mono);
    ASSERT_EQ(Track(timeline.Get(), 6)->InsertClip(clip.Get(), 0), S_OK);
    const Mixed mixed = ReadAll(AudioStream(timeline.Get()).Get());
    ASSERT_EQ(mixed.Frames(), 44100);
    // Both ends are left out, since a resampling filter may be unsettled at the edges of the
    // sound.
    for (std::int64_t frame = 1000; frame < 43000; frame += 1001) {
        EXPECT_NEAR(mixed.At(frame, 0), 8000, 8) << frame;
        EXPECT_NEAR(mixed.At(frame, 1), 8000, 8) << frame;
    }
}

TEST_F(SoundStreamTest, PlaysCompressedSoundAndAVideosSoundWithSilenceAfterIt) {
    testmedia::SoundSpec spec;
    spec.container = "mp3";
    spec.codec = "libmp3lame";
    spec.rate = 48000;
    spec.samples = 48000;
    ASSERT_EQ(testmedia::WriteSound((m_scratch / "short.mp3").string(), spec), "");
    // Both carry FFmpeg's test tone at half scale: 48 kHz, MP3 and the AAC of an MP4 video.
    for (const fs::path& file : {m_scratch / "short.mp3", VideoFile("film.mp4", true)}) {
        SCOPED_TRACE(file.string());
        ComPtr<ITimeline> timeline = NewTimeline();
        ComPtr<IClip> clip = MediaClip(CLIP_SOUND, file);
        ASSERT_EQ(Track(timeline.Get(), 8)->InsertClip(clip.Get(), 0), S_OK);
        // A silent voice of 4000 ms stretches the mix to 176400 frames, so there is room after the
        // tone to check for silence.
        PlaceSound(timeline.Get(), 6, 0, 4000, Constant(0, 0));
        const Mixed mixed = ReadAll(AudioStream(timeline.Get()).Get());
        ASSERT_EQ(mixed.Frames(), 176400);
        LONGLONG out = 0;
        clip->GetTrimOut(&out);
        // The trim-out in milliseconds times 44.1, rounded up in whole numbers: 1045 ms is 46084.5
        // frames and gives 46085, the first frame after the clip.
        const std::int64_t end = (out * 441 + 9) / 10;
        // Reads the left channel only, and needs `to` to be greater than `from` because it divides
        // by the difference.
        const auto level = [&](std::int64_t from, std::int64_t to) {  // root mean square
            double squares = 0.0;
            for (std::int64_t frame = from; frame < to; ++frame) {
                const double value = mixed.At(frame, 0);
                squares += value * value;
            }
            return std::sqrt(squares / static_cast<double>(to - from));
        };
        // A sine with a peak of 16384 has a root mean square of about 11585. Only the middle half
        // of the clip is measured, away from the start and end of the compressed sound.
        EXPECT_NEAR(level(end / 4, end * 3 / 4), 16384 / std::sqrt(2.0), 1000)
            << "the tone at half scale";
        // The level is exactly 0 only if no value in the range differs from 0, so a single stray
        // one after the clip fails this.
        EXPECT_EQ(level(end, mixed.Frames()), 0.0) << "silence after it";
    }
}

TEST_F(SoundStreamTest, ADecoderStaysOpenWhileItsClipPlaysAndClosesTwoSecondsAfterItLeft) {
    ComPtr<ITimeline> timeline = NewTimeline();
    // Must be the first clip placed, because the trace is searched for sound0.wav. The silent clip
    // of 6000 ms keeps the timeline running long after this one ends at 1 s.
    PlaceSound(timeline.Get(), 6, 0, 1000, RampValue);
    PlaceSound(timeline.Get(), 7, 0, 6000, Constant(0, 0));
    const std::string opened =
        "Decode File [" + (m_scratch / "sound0.wav").string() + "] Succeeded";
    // Counts the openings by reading the trace file afresh at each call, so the number covers the
    // whole test so far.
    const auto opens = [&] {
        const std::string trace = ReadFileBytes(m_scratch / "trace.txt");
        int count = 0;
        for (std::size_t at = trace.find(opened); at != std::string::npos;
             at = trace.find(opened, at + 1))
            ++count;
        return count;
    };
    ComPtr<IMediaStream> stream = AudioStream(timeline.Get());
    // Asks for each buffer before stepping on, so the sound is really made and not just skipped.
    // Playing starts from wherever the stream stands, and stops early if there are no more
    // samples.
    const auto playTo = [&](double seconds) {
        while (stream->Position() < seconds && stream->GetSample()) stream->Next();
    };
    playTo(1.0);
    EXPECT_EQ(opens(), 1) << "one decoder reads the whole clip";
    playTo(2.5);
    // Going back to 0.2 s makes the clip sound again: if its decoder had been closed at 2.5 s,
    // this GetSample would add a second opening to the trace.
    stream->Seek(0.2, 0);
    ASSERT_NE(stream->GetSample(), nullptr);
    EXPECT_EQ(opens(), 1) << "still open 1.5 s after its clip left";
    // Plays on from 0.2 s, through the rest of the clip and to 2.5 s past its end, beyond the
    // two-second limit.
    playTo(3.5);
    stream->Seek(0.2, 0);
    ASSERT_NE(stream->GetSample(), nullptr);
    EXPECT_EQ(opens(), 2) << "closed 2 s after its clip left, so opened again";
}

TEST_F(SoundStreamTest, TwoStreamsOfOneTimelineReadOnTwoThreadsWhileItChanges) {
    ComPtr<ITimeline> timeline = NewTimeline();
    PlaceSound(timeline.Get(), 6, 0, 3000, RampValue);
    ComPtr<IClip> faded = PlaceSound(timeline.Get(), 7, 500, 2000, Constant(5000, -5000));
    Processor(faded.Get())->SetFades(700, 700);
    PlaceSound(timeline.Get(), 8, 1500, 2000, RampValue);
    // Read on this thread alone before the edits begin, so it is the undisturbed mix the two
    // others are held against.
    const Mixed reference = ReadAll(AudioStream(timeline.Get()).Get());

    Mixed results[2];
    // Each thread opens its own stream and writes only its own element of `results`, so no lock is
    // needed here. The index is captured by value because the loop goes on changing it.
    std::thread readers[2];
    for (int index = 0; index < 2; ++index)
        readers[index] = std::thread(
            [&, index] { results[index] = ReadAll(AudioStream(timeline.Get()).Get()); });
    // Edits that leave the sound as it is still make the streams take new plans.
    for (INT value = 0; value < 200; ++value) faded->SetIntAttribute(u"Mark", value);
    // The results may be read only after both joins. The threads also use locals of this test by
    // reference, and destroying a thread that is still joinable would end the program.
    for (std::thread& reader : readers) reader.join();
    for (const Mixed& result : results) EXPECT_EQ(result.values, reference.values);
}

TEST_F(SoundStreamTest, TheToolMixesATimelineIntoAWaveFile) {
    ComPtr<ITimeline> timeline = NewTimeline();
    ComPtr<IClip> clip = PlaceSound(timeline.Get(), 7, 200, 1000, RampValue);
    Processor(clip.Get())->SetVolume(80);
    // The tool works from this saved file, so volume, position and source must all survive saving
    // and loading for the two mixes to agree.
    SavedBytes(timeline.Get(), "mix.xml");
    const Mixed mixed = ReadAll(AudioStream(timeline.Get()).Get());

    const fs::path tool = TIMELINE_TOOL;
    const fs::path wave = m_scratch / "mix.wav";
    // The program's output goes to the file `out`, which is shown if the exit code is not 0.
    ASSERT_EQ(RunProgram(tool, {"mix", (m_scratch / "mix.xml").string(), "-o", wave.string()},
                         m_scratch / "out"),
              0)
        << ReadFileBytes(m_scratch / "out");
    const std::string bytes = ReadFileBytes(wave);
    const std::size_t dataBytes = mixed.values.size() * 2;
    // The file must be the header and the values with nothing after them: 1200 ms are 52920
    // frames, or 211680 bytes of data.
    ASSERT_EQ(bytes.size(), sonivar::kWaveHeaderBytes + dataBytes);
    EXPECT_EQ(bytes.substr(0, sonivar::kWaveHeaderBytes),
              sonivar::PcmWaveHeader(static_cast<std::uint32_t>(dataBytes), 44100, 2, 16));
    // Compares memory with file bytes directly, which works where the machine stores 16-bit values
    // low byte first, as WAVE does.
    EXPECT_EQ(std::memcmp(bytes.data() + sonivar::kWaveHeaderBytes, mixed.values.data(), dataBytes),
              0);
    // The same command without -o must be turned down with exit code 1.
    EXPECT_EQ(RunProgram(tool, {"mix", (m_scratch / "mix.xml").string(), wave.string()},
                         m_scratch / "out"),
              1)
        << "usage";
}

}  // namespace
}  // namespace enginortest
