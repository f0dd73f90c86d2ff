/*
 * Drives the media factory, its probe and its decoding streams through their interfaces, on small
 * files written for the test at hand. The fixture sets up the trace path and the factory; its
 * helpers write a file, probe it or open its streams. Many video tests read a frame number back
 * out of the luma plane, which shows which picture really came out, independently of time stamps
 * and Position. The failure tests seed out-pointers with garbage to see them cleared, and look for
 * new text in the trace file.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileResource.h"
#include "TestMedia.h"
#include "avkit/Avkit.h"
#include "base/com/Bstr.h"
#include "base/com/ComPtr.h"
#include "base/media/MediaInfoRecords.h"
#include "testsupport/ScratchFolder.h"

namespace {

using testmedia::FileResource;

// One frame lasts 0.04 s, which is the 400000 units of 100 ns that the tests below multiply by the
// frame index.
constexpr double kFrameRate = 25.0;

// A factory, a scratch folder and the trace file the stand-in writes to.
class AvkitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the factory is created. The last argument replaces a value left by an earlier
        // test, so the trace goes to this test's folder.
        setenv("QUELLARY_TRACE", (m_scratch / "trace.txt").c_str(), 1);
        // A fatal failure here makes GoogleTest skip the test body, so the tests can use m_factory
        // without checking it.
        ASSERT_EQ(CreateMediaStreamFactoryInstance(m_factory.Put()), S_OK);
    }

    std::filesystem::path Video(const std::string& name, const testmedia::VideoSpec& spec) {
        const auto path = m_scratch / name;
        const std::string error = testmedia::WriteVideo(path.string(), spec);
        // EXPECT and not ASSERT, because ASSERT can be used only in functions returning void.
        // After a failed write the path is still returned and the test goes on.
        EXPECT_EQ(error, "");
        return path;
    }
    std::filesystem::path Sound(const std::string& name, const testmedia::SoundSpec& spec) {
        const auto path = m_scratch / name;
        const std::string error = testmedia::WriteSound(path.string(), spec);
        EXPECT_EQ(error, "");
        return path;
    }

    // Returns an empty pointer when the probe fails, so callers assert on it before use. The
    // resource is gone on return, so the info has to work without it.
    ComPtr<IMediaInfo> Probe(const std::filesystem::path& path) {
        FileResource resource(path);
        ComPtr<IMediaInfo> info;
        EXPECT_EQ(m_factory->GetMediaInfo(&resource, info.Put()), S_OK);
        return info;
    }

    // The file's streams; each out receives null when the file has none.
    void Streams(const std::filesystem::path& path, IMediaStream** video, IMediaStream** audio) {
        // CreateStream takes the sound pointer before the video one, the reverse of this helper's
        // own order.
        FileResource resource(path);
        EXPECT_EQ(m_factory->CreateStream(&resource, audio, video), S_OK);
    }

    // Reads the whole trace so far, so a test can compare sizes before and after a call or search
    // for a name.
    std::string Trace() { return testsupport::ReadFileBytes(m_scratch / "trace.txt"); }

    // Declared before the factory and therefore destroyed after it: the folder with the trace file
    // is still there while the factory is released.
    testsupport::ScratchFolder m_scratch;
    ComPtr<IMediaStreamFactory> m_factory;
};

// The first program's first stream of a kind; empty when there is none.
ComPtr<IStreamInfo> FirstStream(const ComPtr<IMediaInfo>& info, bool video) {
    // A failure at any step leaves `stream` empty. That is how tests see that a kind is absent,
    // since the program answers with a failure code and no list.
    ComPtr<IProgramInfos> programs;
    ComPtr<IProgramInfo> program;
    ComPtr<IStreamInfos> streams;
    ComPtr<IStreamInfo> stream;
    if (SUCCEEDED(info->GetPrograms(programs.Put())) &&
        SUCCEEDED(programs->Item(0, program.Put()))) {
        const HRESULT hr = video ? program->GetVideoStreams(streams.Put())
                                 : program->GetAudioStreams(streams.Put());
        if (SUCCEEDED(hr)) streams->Item(0, stream.Put());
    }
    return stream;
}

int FrameNumber(const MediaSample* sample) {
    // -2 matches no expected frame and is also below the -1 from which the cut-file test starts,
    // so a missing sample fails the comparison without a crash.
    if (!sample) return -2;
    const PlanarFrame& frame = sample->planar;
    return testmedia::ReadFrameNumber(frame.y, frame.yStride, frame.width, frame.height);
}

// Every sample of a sound stream from its current position: the number of sample frames, and
// whether each buffer's time stamp follows the one before.
struct SoundRead {
    int64_t frames = 0;
    // Stays true when there are fewer than two buffers, so tests check the frame count as well.
    bool contiguous = true;
};

SoundRead ReadAllSound(const ComPtr<IMediaStream>& stream) {
    SoundRead read;
    // -1 means that no buffer has been seen yet; the first one may start at any time, for example
    // after a seek.
    LONGLONG expectedTime = -1;
    // GetSample does not move the stream on, Next does. The loop therefore ends either on a null
    // sample or when Next finds nothing more.
    for (MediaSample* sample = stream->GetSample(); sample; sample = stream->GetSample()) {
        const SoundBuffer& sound = sample->sound;
        // One unit of 100 ns is allowed for rounding: 1024 samples at 48000 Hz last 213333.33
        // units, so a rounded time plus a rounded duration can miss the next time by one.
        if (expectedTime >= 0 && std::llabs(sample->time - expectedTime) > 1)
            read.contiguous = false;
        expectedTime = sample->time + sample->duration;
        // The length is in bytes. With 2 channels of 16 bits a sample frame takes 4 bytes, so 4096
        // bytes count as 1024.
        read.frames += sound.length / (sound.channels * sound.bits / 8);
        if (!stream->Next()) break;
    }
    return read;
}

TEST_F(AvkitTest, ProbeDescribesVideoWithSound) {
    testmedia::VideoSpec spec;
    spec.withSound = true;
    const auto path = Video("clip.mp4", spec);
    const ComPtr<IMediaInfo> info = Probe(path);
    ASSERT_TRUE(info);
    // Looser than the check of the video stream below, because the file's length takes in the
    // sound too, which need not end exactly with the pictures.
    EXPECT_NEAR(info->GetLength(), 3.0, 0.03);
    // A FourCC keeps its first letter in the lowest byte. The shifts bind tighter than the ors, so
    // no inner brackets are needed.
    EXPECT_EQ(info->GetFourCC(), static_cast<UINT>('m' | 'o' << 8 | 'v' << 16 | ' ' << 24));
    Bstr name;
    ASSERT_EQ(info->GetFileName(name.Put()), S_OK);
    EXPECT_EQ(name.Text(), win::Utf8ToUtf16(path.string()));

    const ComPtr<IStreamInfo> video = FirstStream(info, true);
    ASSERT_TRUE(video);
    EXPECT_EQ(video->GetType(), STREAM_TYPE_VIDEO);
    // This is the container's own tag for the stored video, while Compression below names the
    // layout of the decoded samples.
    EXPECT_EQ(video->GetFourCC(), static_cast<INT>('a' | 'v' << 8 | 'c' << 16 | '1' << 24));
    const VideoInfo* format = video->GetVideoInfo();
    EXPECT_EQ(format->Width, 160);
    EXPECT_EQ(format->Height, 120);
    EXPECT_DOUBLE_EQ(format->FrameRate, kFrameRate);
    // Three seconds at 25 frames a second.
    EXPECT_EQ(format->TotalFrame, 75);
    EXPECT_EQ(format->Compression, static_cast<INT>('Y' | 'V' << 8 | '1' << 16 | '2' << 24));
    EXPECT_EQ(format->BitsDepth, 12);
    // Zero means both that the file can be sought in and that its length is known.
    EXPECT_EQ(format->CapsFlag, 0);
    EXPECT_NEAR(video->GetLength(), 3.0, 0.001);

    const ComPtr<IStreamInfo> audio = FirstStream(info, false);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->GetType(), STREAM_TYPE_AUDIO);
    const AudioInfo* sound = audio->GetAudioInfo();
    EXPECT_EQ(sound->SampleRate, 48000);
    EXPECT_EQ(sound->Channels, 2);
    EXPECT_EQ(sound->Bitspersample, 16);
    // 48000 samples * 2 channels * 2 bytes.
    EXPECT_EQ(sound->Bytespersecond, 192000);
    EXPECT_NEAR(sound->Length, 3.0, 0.03);
    EXPECT_EQ(sound->CapsFlag, 0);
}

TEST_F(AvkitTest, VideoGivesEveryFrameInOrderWithTimes) {
    // 160 pixels are narrower than the decoder's rows, so frames are copied; 256 pixels fit its
    // row alignment exactly, so its own planes are handed out.
    for (const auto& [width, height] : {std::pair{160, 120}, std::pair{256, 144}}) {
        testmedia::VideoSpec spec;
        spec.width = width;
        spec.height = height;
        const auto path = Video("clip" + std::to_string(width) + ".mp4", spec);
        ComPtr<IMediaStream> video;
        Streams(path, video.Put(), nullptr);
        ASSERT_TRUE(video);
        for (int index = 0; index < 75; ++index) {
            const MediaSample* sample = video->GetSample();
            ASSERT_NE(sample, nullptr) << index;
            EXPECT_EQ(sample->kind, SAMPLE_KIND_VIDEO);
            EXPECT_EQ(sample->planar.layout, SAMPLE_LAYOUT_PLANAR);
            EXPECT_EQ(sample->planar.width, width);
            EXPECT_EQ(sample->planar.yStride, width);
            EXPECT_EQ(sample->planar.uStride, width / 2);
            EXPECT_EQ(sample->planar.vStride, width / 2);
            // 128 is neutral chroma. Reading it shows that the chroma pointer leads to a chroma
            // plane, whether the planes are copied or lent.
            EXPECT_EQ(sample->planar.u[0], 128);
            EXPECT_EQ(FrameNumber(sample), index);
            EXPECT_EQ(sample->time, index * 400000LL);
            EXPECT_EQ(sample->time2, sample->time);
            EXPECT_EQ(sample->duration, 400000);
            EXPECT_EQ(video->Position(), index);
            // Next answers 0 on frame 74 because no frame follows it. That call also puts the
            // stream at its end, which the checks after the loop rely on.
            EXPECT_EQ(video->Next(), index < 74 ? 1 : 0) << index;
        }
        EXPECT_EQ(video->GetSample(), nullptr);
        EXPECT_EQ(video->Next(), 0);
    }
}

TEST_F(AvkitTest, SeekLandsOnTheExactFrame) {
    testmedia::VideoSpec spec;
    // 100 frames last 4.0 s, so the last one, 99, starts at 3.96 s.
    spec.frames = 100;
    const auto path = Video("clip.mp4", spec);
    ComPtr<IMediaStream> video;
    Streams(path, video.Put(), nullptr);
    ASSERT_TRUE(video);
    // Forwards inside a key-frame group, across groups, backwards, to the first and last frame,
    // and between two frames (the nearer one wins; a tie goes to the later one).
    const struct {
        double seconds;
        int frame;
    } cases[] = {{1.0, 25}, {1.52, 38}, {1.6, 40},  {3.2, 80},  {0.49, 12}, {0.5, 13},
                 {0.0, 0},  {3.96, 99}, {2.03, 51}, {2.01, 50}, {0.04, 1}};
    // The cases run on one stream, so each starts where the one before stopped and their order
    // decides which seeks go forwards or backwards. Frames 12 and 13 start at 0.48 and 0.52 s:
    // 0.49 is nearer to 12, and 0.5 lies halfway and gives 13.
    for (const auto& c : cases) {
        // Seek returns the time of the frame reached, not the time asked: 2.03 gives 2.04, the
        // start of frame 51.
        const double reached = video->Seek(c.seconds, 0);
        EXPECT_DOUBLE_EQ(reached, c.frame / kFrameRate) << c.seconds;
        EXPECT_EQ(video->Position(), c.frame) << c.seconds;
        const MediaSample* sample = video->GetSample();
        EXPECT_EQ(FrameNumber(sample), c.frame) << c.seconds;
        EXPECT_EQ(sample->time, c.frame * 400000LL) << c.seconds;
    }
    // After a seek, reading goes on from the frame reached.
    ASSERT_EQ(video->Next(), 1);
    // The last case above left the stream on frame 1.
    EXPECT_EQ(FrameNumber(video->GetSample()), 2);
    // 4.0 is the length itself. Frame 99 ends there, so this is already past the end.
    EXPECT_EQ(video->Seek(4.0, 0), -1.0);
    EXPECT_EQ(video->Seek(60.0, 0), -1.0);
}

TEST_F(AvkitTest, MpegTwoProgramStreamDecodesAndSeeksExactly) {
    testmedia::VideoSpec spec;
    spec.container = "mpeg";
    spec.codec = "mpeg2video";
    // With a key frame every 12 frames, a seek to frame 50 or 31 has to decode forward from an
    // earlier key frame.
    spec.keyFrameInterval = 12;
    spec.withSound = true;
    const auto path = Video("clip.mpg", spec);
    const ComPtr<IMediaInfo> info = Probe(path);
    ASSERT_TRUE(info);
    const ComPtr<IStreamInfo> stream = FirstStream(info, true);
    ASSERT_TRUE(stream);
    Bstr name;
    ASSERT_EQ(stream->GetName(name.Put()), S_OK);
    // Taken from FFmpeg's codec descriptor, not from the container's tag.
    EXPECT_EQ(name.Text(), u"mpeg2video");
    EXPECT_NEAR(info->GetLength(), 3.0, 0.1);

    ComPtr<IMediaStream> video;
    Streams(path, video.Put(), nullptr);
    ASSERT_TRUE(video);
    // The program stream's sound starts a little before its pictures, and times count from the
    // earlier of the two, so that both stay in step.
    const double start = video->GetSample()->time / 1e7;
    // A start above zero shows that the pictures keep their delay behind the sound and are not
    // moved to zero.
    EXPECT_GT(start, 0.0);
    EXPECT_LT(start, 0.1);
    int frames = 0;
    for (const MediaSample* sample = video->GetSample(); sample; sample = video->GetSample()) {
        EXPECT_EQ(FrameNumber(sample), frames);
        ++frames;
        if (!video->Next()) break;
    }
    EXPECT_EQ(frames, 75);
    // These times count from the first picture, so `start` is added for Seek, which works on the
    // file's time line. Frame numbers count from the first picture too and need no such shift:
    // 1.24 s is frame 31 in both checks.
    for (double seconds : {2.0, 0.6, 1.24, 0.0, 2.8}) {
        // Rounded, because a product that falls just short of a whole number would otherwise be
        // cut to the frame before.
        const int frame = static_cast<int>(std::lround(seconds * kFrameRate));
        EXPECT_NEAR(video->Seek(start + seconds, 0), start + seconds, 0.001) << seconds;
        EXPECT_EQ(FrameNumber(video->GetSample()), frame) << seconds;
        EXPECT_EQ(video->Position(), frame) << seconds;
    }
}

TEST_F(AvkitTest, SoundOfAVideoIsAsLongAsItsPicturesAndSeeksToTheSample) {
    testmedia::VideoSpec spec;
    spec.withSound = true;
    const auto path = Video("clip.mp4", spec);
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
    Streams(path, video.Put(), audio.Put());
    ASSERT_TRUE(video);
    ASSERT_TRUE(audio);
    const MediaSample* first = audio->GetSample();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->kind, SAMPLE_KIND_AUDIO);
    EXPECT_EQ(first->sound.sampleRate, 48000);
    EXPECT_EQ(first->sound.channels, 2);
    EXPECT_EQ(first->sound.bits, 16);
    EXPECT_EQ(first->time, 0);
    // The sample fetched above is counted again here, since no Next came between.
    const SoundRead read = ReadAllSound(audio);
    EXPECT_TRUE(read.contiguous);
    // 3 s at 48000 Hz are 144000 sample frames. The 1024 allowed either way are about 21 ms.
    EXPECT_NEAR(read.frames, 144000, 1024);
    EXPECT_EQ(audio->GetSample(), nullptr);

    // The stream has just been read to its end, so this also checks that a seek brings it back.
    // 1.5 s is exactly sample 72000, hence the exact comparison.
    EXPECT_DOUBLE_EQ(audio->Seek(1.5, 0), 1.5);
    EXPECT_DOUBLE_EQ(audio->Position(), 1.5);
    EXPECT_EQ(audio->GetSample()->time, 15000000);
    EXPECT_DOUBLE_EQ(audio->Seek(0.25, 0), 0.25);
    EXPECT_EQ(audio->GetSample()->time, 2500000);
    // Half a second past the end of the sound.
    EXPECT_EQ(audio->Seek(3.5, 0), -1.0);
}

TEST_F(AvkitTest, WaveLengthAndSamplesAreExact) {
    testmedia::SoundSpec spec;
    // 88323 samples, a little over two seconds, so a length rounded to whole seconds would be
    // noticed.
    spec.samples = 44100 * 2 + 123;
    const auto path = Sound("tone.wav", spec);
    const ComPtr<IMediaInfo> info = Probe(path);
    ASSERT_TRUE(info);
    const double length = spec.samples / 44100.0;
    EXPECT_NEAR(info->GetLength(), length, 1e-4);
    EXPECT_FALSE(FirstStream(info, true));

    // The video out-pointer starts as garbage, which the factory must clear.
    IMediaStream* video = reinterpret_cast<IMediaStream*>(this);
    ComPtr<IMediaStream> audio;
    Streams(path, &video, audio.Put());
    EXPECT_EQ(video, nullptr);
    ASSERT_TRUE(audio);
    // Compared without tolerance, unlike the MP3 and the sound of the MP4: here each sample must
    // come out once.
    EXPECT_EQ(ReadAllSound(audio).frames, spec.samples);
    EXPECT_DOUBLE_EQ(audio->Seek(1.0, 0), 1.0);
    // The seek skips exactly one second, 44100 samples, which leaves 44223.
    EXPECT_EQ(ReadAllSound(audio).frames, spec.samples - 44100);

    // Asked for the video alone, a sound file answers with no stream and success.
    FileResource resource(path);
    video = reinterpret_cast<IMediaStream*>(this);
    EXPECT_EQ(m_factory->CreateStream(&resource, nullptr, &video), S_OK);
    EXPECT_EQ(video, nullptr);
}

TEST_F(AvkitTest, VariableRateMp3LengthComesFromItsFramesNotItsBitRate) {
    testmedia::SoundSpec spec;
    spec.container = "mp3";
    spec.codec = "libmp3lame";
    spec.variableBitRate = true;
    // Without this header the container can only estimate the length from the bit rate, which
    // makes MeasureStreamLengths read the packets' time stamps.
    spec.lengthHeader = false;
    spec.samples = 44100 * 6;
    const auto path = Sound("vbr.mp3", spec);
    const ComPtr<IMediaInfo> info = Probe(path);
    ASSERT_TRUE(info);
    // The encoder adds up to two frames of delay and padding (1152 samples each).
    EXPECT_NEAR(info->GetLength(), 6.0, 0.06);
    const ComPtr<IStreamInfo> stream = FirstStream(info, false);
    ASSERT_TRUE(stream);
    // Two frames of 1152 samples at 44100 Hz are 0.052 s, just inside the tolerance.
    EXPECT_NEAR(stream->GetAudioInfo()->Length, 6.0, 0.06);

    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
    Streams(path, video.Put(), audio.Put());
    ASSERT_TRUE(audio);
    // The decoded sound is held to the same two frames, so the reported length and what can really
    // be read agree.
    EXPECT_NEAR(static_cast<double>(ReadAllSound(audio).frames), 44100 * 6, 2 * 1152);
    EXPECT_NEAR(audio->Seek(4.0, 0), 4.0, 1e-9);
}

TEST_F(AvkitTest, TurnedPhoneVideoComesOutUpright) {
    testmedia::VideoSpec spec;
    // Only the first picture is looked at, so a few frames are enough.
    spec.frames = 5;
    spec.displayRotation = 90;
    // Dark pictures with a bright square in the stored top-left corner.
    spec.paint = [](int, uint8_t* luma, int stride, int width, int height) {
        // 235 and 16 are white and black in studio range. The limits of 200 and 40 below leave
        // room for coding loss.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) luma[y * stride + x] = x < 24 && y < 24 ? 235 : 16;
    };
    const auto path = Video("portrait.mp4", spec);
    const ComPtr<IMediaInfo> info = Probe(path);
    ASSERT_TRUE(info);
    const ComPtr<IStreamInfo> stream = FirstStream(info, true);
    ASSERT_TRUE(stream);
    // The stored 160x120 picture turns sideways, so the probe has to report the two sizes swapped.
    EXPECT_EQ(stream->GetVideoInfo()->Width, 120);
    EXPECT_EQ(stream->GetVideoInfo()->Height, 160);

    ComPtr<IMediaStream> video;
    Streams(path, video.Put(), nullptr);
    ASSERT_TRUE(video);
    const MediaSample* sample = video->GetSample();
    ASSERT_NE(sample, nullptr);
    const PlanarFrame& frame = sample->planar;
    ASSERT_EQ(frame.width, 120);
    ASSERT_EQ(frame.height, 160);
    // The rows must fit the turned width; a stride of 160 would mean that the stored layout had
    // leaked through.
    EXPECT_EQ(frame.yStride, 120);
    EXPECT_EQ(frame.uStride, 60);
    // Turned a quarter clockwise, the stored top-left corner is shown at the top right.
    EXPECT_GT(frame.y[10 * frame.yStride + 110], 200);
    // The bright square now covers columns 96 to 119 of the top 24 rows. It would still be here,
    // at the top left, if the picture had not been turned.
    EXPECT_LT(frame.y[10 * frame.yStride + 10], 40);
    // A half turn would have put the square at the bottom right.
    EXPECT_LT(frame.y[150 * frame.yStride + 110], 40);
}

TEST_F(AvkitTest, SubtitlesAreListedAsSubPictureStreams) {
    testmedia::VideoSpec spec;
    spec.container = "matroska";
    spec.subtitleLanguage = "eng";
    spec.frames = 25;
    const ComPtr<IMediaInfo> info = Probe(Video("subtitled.mkv", spec));
    ASSERT_TRUE(info);
    ComPtr<IProgramInfos> programs;
    ASSERT_EQ(info->GetPrograms(programs.Put()), S_OK);
    ComPtr<IProgramInfo> program;
    ASSERT_EQ(programs->Item(0, program.Put()), S_OK);
    ComPtr<ISubPicStreamInfos> subPictures;
    ASSERT_EQ(program->GetSubPicStreams(subPictures.Put()), S_OK);
    ASSERT_EQ(subPictures->Count(), 1);
    ComPtr<ISubPicStreamInfo> subPicture;
    ASSERT_EQ(subPictures->Item(0, subPicture.Put()), S_OK);
    EXPECT_EQ(subPicture->GetType(), SUBPIC_TYPE_TEXT);
    // Stream 0 is the video, so the subtitles come second in the file.
    EXPECT_EQ(subPicture->GetStreamID(), 1);
    Bstr text;
    ASSERT_EQ(subPicture->GetLanguage(text.Put()), S_OK);
    EXPECT_EQ(text.Text(), u"eng");
    ComPtr<IStreamInfos> audio;
    // A kind that the program lacks gives a failure code, not an empty list. FirstStream depends
    // on this.
    EXPECT_EQ(program->GetAudioStreams(audio.Put()), E_FAIL);
    EXPECT_EQ(program->GetTimeStampReferenceStreamID(), 0);
}

TEST_F(AvkitTest, SoundFileWithCoverPictureIsSoundOnly) {
    testmedia::SoundSpec spec;
    spec.container = "mp3";
    spec.codec = "libmp3lame";
    // FFmpeg presents an attached cover as a video stream, so both the probe and the factory have
    // to leave it out.
    spec.coverPicture = true;
    const auto path = Sound("song.mp3", spec);
    const ComPtr<IMediaInfo> info = Probe(path);
    ASSERT_TRUE(info);
    EXPECT_FALSE(FirstStream(info, true));
    EXPECT_TRUE(FirstStream(info, false));
    IMediaStream* video = reinterpret_cast<IMediaStream*>(this);  // garbage, to be cleared
    ComPtr<IMediaStream> sound;
    Streams(path, &video, sound.Put());
    EXPECT_EQ(video, nullptr);
    EXPECT_TRUE(sound);
}

TEST_F(AvkitTest, PipeIsMarkedAsNotSeekable) {
    testmedia::SoundSpec spec;
    spec.channels = 1;
    spec.rate = 22050;
    spec.samples = 6000;  // small enough to fit the pipe's buffer
    // The file is first written in the ordinary way, and its bytes are then fed through the pipe.
    const std::string bytes = testsupport::ReadFileBytes(Sound("tone.wav", spec));
    const auto pipe = m_scratch / "pipe.wav";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    // Writing to a pipe whose reader has closed raises SIGPIPE, which would end the whole test
    // program. Ignored, it becomes a failed write that the check in the thread reports.
    std::signal(SIGPIPE, SIG_IGN);
    // Opening a named pipe for writing waits until a reader opens it, so this needs a thread of
    // its own beside the probe.
    std::thread writer([&] {
        const int fd = open(pipe.c_str(), O_WRONLY);
        if (fd < 0) return;
        // One call must take the whole file, which works because it fits the pipe's buffer even if
        // the probe reads only part of it.
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(fd);
    });
    const ComPtr<IMediaInfo> info = Probe(pipe);
    // Lets the writer finish even when the probe never opened the pipe.
    const int unblock = open(pipe.c_str(), O_RDONLY | O_NONBLOCK);
    // Joined only after the extra reader is open, else a writer still waiting in open would block
    // this line for good.
    writer.join();
    // Kept open until the writer is done, so that it has a reader to the end.
    close(unblock);
    ASSERT_TRUE(info);
    const ComPtr<IStreamInfo> audio = FirstStream(info, false);
    ASSERT_TRUE(audio);
    // Tested as a single bit, since other flags such as CAPS_LENGTH_UNKNOWN may be set beside it.
    EXPECT_TRUE(audio->GetAudioInfo()->CapsFlag & CAPS_CANNOT_SEEK);
}

TEST_F(AvkitTest, BadFilesFailWithoutCrashing) {
    const auto good = Video("good.mp4", {});
    const std::string goodBytes = testsupport::ReadFileBytes(good);
    std::string absurd = goodBytes;
    // The picture size of the H.264 sample entry: 65535 x 65535.
    const std::size_t entry = absurd.find("avc1", absurd.find("stsd"));
    // Without this check a missing entry would make the replacement position meaningless.
    ASSERT_NE(entry, std::string::npos);
    // `entry` points at the type letters. The 16-bit width and height start 28 bytes further on,
    // and four FF bytes make both 65535.
    absurd.replace(entry + 28, 4, "\xFF\xFF\xFF\xFF");
    // A fixed seed gives the same noise on every run, so a failure can be repeated.
    std::mt19937 random(7);
    std::string noise(64 * 1024, '\0');
    for (char& byte : noise) byte = static_cast<char>(random());

    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty.mp4", ""},
        {"truncated.mp4", goodBytes.substr(0, goodBytes.size() / 2)},
        {"text.mp4", std::string(2000, 'a') + "\nThis is not a video.\n"},
        {"random.mp4", noise},
        {"absurd.mp4", absurd},
    };
    for (const auto& c : cases) {
        const auto path = m_scratch / c.name;
        testsupport::WriteFileBytes(path, c.bytes);
        FileResource resource(path);
        // The trace grows from case to case, so its size is taken afresh here. Finding some text
        // in it at the end would not show that this case wrote anything.
        const std::size_t traceBefore = Trace().size();
        // The garbage pointers are not followed; they only show whether the failing call really
        // stored null.
        IMediaInfo* info = reinterpret_cast<IMediaInfo*>(this);
        // Which failure code comes back is left open, because the cases fail at different stages.
        EXPECT_TRUE(FAILED(m_factory->GetMediaInfo(&resource, &info))) << c.name;
        EXPECT_EQ(info, nullptr) << c.name;
        IMediaStream* video = reinterpret_cast<IMediaStream*>(this);
        IMediaStream* audio = reinterpret_cast<IMediaStream*>(this);
        EXPECT_TRUE(FAILED(m_factory->CreateStream(&resource, &audio, &video))) << c.name;
        EXPECT_EQ(video, nullptr) << c.name;
        EXPECT_EQ(audio, nullptr) << c.name;
        EXPECT_GT(Trace().size(), traceBefore) << c.name;
    }
}

TEST_F(AvkitTest, FileCutShortAfterItsIndexEndsEarly) {
    testmedia::VideoSpec spec;
    // With the index in front, cutting off the end removes picture and sound data but leaves the
    // file openable.
    spec.indexFirst = true;
    spec.withSound = true;
    const auto whole = Video("whole.mp4", spec);
    const std::string bytes = testsupport::ReadFileBytes(whole);
    const auto path = m_scratch / "cut.mp4";
    // Keeps the first 60 percent: of 1000 bytes, 600 remain.
    testsupport::WriteFileBytes(path, bytes.substr(0, bytes.size() * 6 / 10));
    ComPtr<IMediaStream> video;
    ComPtr<IMediaStream> audio;
    FileResource resource(path);
    ASSERT_EQ(m_factory->CreateStream(&resource, audio.Put(), video.Put()), S_OK);
    ASSERT_TRUE(video);
    ASSERT_TRUE(audio);
    // The index promises three seconds; what is there decodes in order (frames whose data was
    // cut off are missing), and then the stream ends.
    int frames = 0;
    // One below the first frame number, so frame 0 passes the check in the loop.
    int last = -1;
    for (const MediaSample* sample = video->GetSample(); sample; sample = video->GetSample()) {
        // Numbers must rise but may skip, since frames without data are missing.
        EXPECT_GT(FrameNumber(sample), last);
        last = FrameNumber(sample);
        ++frames;
        if (!video->Next()) break;
    }
    EXPECT_GT(frames, 20);
    // Frame 74 is the last that the index promises, and its data must have been cut off.
    EXPECT_LT(last, 74);
    EXPECT_EQ(video->GetSample(), nullptr);
    // 2.9 lies inside the promised three seconds, so the length does not rule it out; the seek
    // fails because decoding finds no frame there.
    EXPECT_EQ(video->Seek(2.9, 0), -1.0);
    // A failed seek leaves the stream at its end and does not go back to the frame held before.
    EXPECT_EQ(video->GetSample(), nullptr);
    // The end is not final: a seek to a part that is still there starts the stream again.
    EXPECT_DOUBLE_EQ(video->Seek(0.0, 0), 0.0);
    EXPECT_EQ(FrameNumber(video->GetSample()), 0);
    // The sound of the whole file would be about 144000 sample frames.
    EXPECT_LT(ReadAllSound(audio).frames, 144000);
}

TEST_F(AvkitTest, FileThatVanishesAfterProbeFailsTheStream) {
    const auto path = Video("gone.mp4", {});
    // Shows that the file was good, so the later failure comes from its removal.
    ASSERT_TRUE(Probe(path));
    std::filesystem::remove(path);
    FileResource resource(path);
    ComPtr<IMediaStream> video;
    EXPECT_TRUE(FAILED(m_factory->CreateStream(&resource, nullptr, video.Put())));
    EXPECT_FALSE(video);
    // The trace has to name the file, so that the failure can be matched to it.
    EXPECT_NE(Trace().find("gone.mp4"), std::string::npos);
}

TEST_F(AvkitTest, StreamKeepsOneDescriptionAndRefusesFormats) {
    const auto path = Video("clip.mp4", {});
    ComPtr<IMediaStream> video;
    Streams(path, video.Put(), nullptr);
    ASSERT_TRUE(video);
    ComPtr<IStreamInfo> first;
    ComPtr<IStreamInfo> second;
    ASSERT_EQ(video->GetStreamInfo(first.Put()), S_OK);
    ASSERT_EQ(video->GetStreamInfo(second.Put()), S_OK);
    // Compares addresses: the stream hands out one object again, not an equal copy.
    EXPECT_EQ(first.Get(), second.Get());
    EXPECT_EQ(first->GetVideoInfo()->TotalFrame, 75);
    EXPECT_EQ(video->GetStreamInfo(nullptr), E_INVALIDARG);
    EXPECT_EQ(video->SetFormat(1), E_NOTIMPL);
    FileResource resource(path);
    // Leaving out one of the two streams is allowed, as other tests do, but asking for neither is
    // an error.
    EXPECT_EQ(m_factory->CreateStream(&resource, nullptr, nullptr), E_POINTER);
    IMediaInfo* info = reinterpret_cast<IMediaInfo*>(this);  // garbage, to be cleared
    // Even when the resource is refused at once, the out-pointer has to be cleared first.
    EXPECT_EQ(m_factory->GetMediaInfo(nullptr, &info), E_POINTER);
    EXPECT_EQ(info, nullptr);
}

}  // namespace
